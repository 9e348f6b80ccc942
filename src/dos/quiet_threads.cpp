/*
 * Blocks signals on the calling thread, whose mask new threads inherit, until destruction.
 */
#include "dos/quiet_threads.h"

#include <pthread.h>
#include <signal.h>

#include <cstring>

namespace dos {

static_assert(sizeof(sigset_t) <= 128, "the saved mask must fit");

QuietThreadStart::QuietThreadStart() {
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &before);
  std::memcpy(saved_, &before, sizeof before);
}

QuietThreadStart::~QuietThreadStart() {
  sigset_t before;
  std::memcpy(&before, saved_, sizeof before);
  // Must run on the constructing thread; the whole mask is replaced, so signals blocked beforehand
  // stay blocked.
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace dos
