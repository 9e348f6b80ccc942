// Replacements in one step on the host: the new file put in the place of
// the old, keeping the old one's host name, permission bits, owner and
// extended attributes, and never losing a write another program makes to
// the old file meanwhile (a lease tells of it).
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "dos/host_attributes.h"
#include "dos/host_files.h"
#include "dos/posix_failures.h"

namespace dos {

namespace {

// ReplaceWatched left the move to the plain rename.
constexpr int kNotExchanged = -1;

bool StatEqual(const struct stat& a, const struct stat& b) { return IdentityOf(a).Unchanged(IdentityOf(b)); }

// Watching a file for writers: a read lease. The kernel breaks it when
// another process opens the file for writing (or truncates it), holding
// that open back until the lease is let go, and tells the holder by SIGIO.
// The lease is the fact; the signal only lets a run let go early, so that
// the other program does not wait for the run's end.
std::atomic<int> g_leaseBroken{0};

void NoteLeaseBroken(int) { g_leaseBroken.store(1, std::memory_order_relaxed); }

void CatchLeaseBreaks() {
  static const bool caught = [] {
    struct sigaction sa {};
    sa.sa_handler = NoteLeaseBroken;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    return sigaction(SIGIO, &sa, nullptr) == 0;
  }();
  (void)caught;
}

// Whether the lease on `fd` is still whole: no writer has come for it.
bool LeaseHeld(int fd) { return ::fcntl(fd, F_GETLEASE) == F_RDLCK; }

bool TakeLease(int fd) { return ::fcntl(fd, F_SETLEASE, F_RDLCK) == 0; }

void DropLease(int fd) { (void)::fcntl(fd, F_SETLEASE, F_UNLCK); }

// A writer that looked the catalogue's name up just before the exchange
// still comes for the old file: the kernel checks the lease only later in
// its open, and a writer that reaches that check once the lease is let go
// writes into the removed file. No call shows such a writer on its way, so
// the lease is held a little longer after the exchange, long enough for an
// open that was under way to reach the lease even on a loaded machine; one
// that comes then is put back as any other. A writer held up inside its
// open for longer than that is the one case left.
constexpr int kGraceSteps = 10;
constexpr long kGraceStepNs = 1000 * 1000;

bool OldFileStaysUnwritten(int fd) {
  for (int step = 0; step < kGraceSteps; ++step) {
    if (!LeaseHeld(fd)) return false;
    struct timespec pause {0, kGraceStepNs};
    ::nanosleep(&pause, nullptr);
  }
  return LeaseHeld(fd);
}

}  // namespace

int HostFiles::WatchWriters(int handle) {
  OpenHostFile* const it = Find(handle);
  if (!it) return kBadName;
  CatchLeaseBreaks();
  // Refused (EINVAL: a file system without leases; EAGAIN: open for writing
  // already; EACCES: another user's file): the caller has only its check.
  if (!TakeLease(it->fd)) return ReadFailure(errno);
  it->watched = true;
  return kOk;
}

// A writer that came for a watched file is let go at once: it need not wait
// for the run, which will not replace that file any more.
void HostFiles::LetWritersGo() {
  if (g_leaseBroken.load(std::memory_order_relaxed) == 0) return;
  for (OpenHostFile& f : files_) {
    if (f.watched && !f.writerCame && !LeaseHeld(f.fd)) {
      f.writerCame = true;
      DropLease(f.fd);
    }
  }
}

// The two ends of a move: `from` an existing file, `to` a place a file may
// be made (which may already hold one).
int HostFiles::ResolveMove(const Path& from, const Path& to, Target& a, Target& b) {
  int rc = names_.ResolveTarget(from, false, a);
  if (rc != kOk) return rc;
  if (a.isFolder || !a.exists) return a.isFolder ? kAccess : kFileNotFound;
  return names_.ResolveTarget(to, true, b);
}

int HostFiles::Replace(const Path& from, const Path& to, const ReplaceOptions& options) {
  Target a, b;
  if (int rc = ResolveMove(from, to, a, b); rc != kOk) return rc;
  if (b.isFolder) return kAccess;
  const std::string target = b.HostPath();
  int src = ::open(a.HostPath().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (src < 0) return ReadFailure(errno);
  auto fail = [src](int failure) {
    ::close(src);
    return failure;
  };
  struct stat old {};
  const bool exists = ::lstat(target.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) return fail(ReadFailure(errno));
  if (options.expected && (!exists || !options.expected->Unchanged(IdentityOf(old)))) {
    return fail(kChangedMeanwhile);
  }
  if (exists && S_ISDIR(old.st_mode)) return fail(kAccess);
  if (exists && S_ISREG(old.st_mode)) {
    if (!HasWriteBit(old)) return fail(kFileExists);
    if (options.keepOwnership) {
      struct stat mine {};
      if (::fstat(src, &mine) == 0 && (mine.st_uid != old.st_uid || mine.st_gid != old.st_gid) &&
          ::fchown(src, old.st_uid, old.st_gid) != 0) {
        // Not allowed to give the file away: the group alone, if it may.
        (void)::fchown(src, static_cast<uid_t>(-1), old.st_gid);
      }
      if (int failure = CopyAttributes(target, src); failure != kOk) return fail(failure);
    }
    // After the owner. Only the permission bits: a set-uid, set-gid or
    // sticky bit another user put on the old file never reaches ours.
    if (::fchmod(src, old.st_mode & 0777) != 0) return fail(WriteFailure(errno));
  }
  if (options.durable && ::fsync(src) != 0 && errno != EINVAL && errno != EROFS) return fail(WriteFailure(errno));
  int fromDir = ::open(a.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int toDir = ::open(b.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  auto closeDirs = [&] {
    if (fromDir >= 0) ::close(fromDir);
    if (toDir >= 0) ::close(toDir);
  };
  if (fromDir < 0 || toDir < 0) {
    const int err = errno;  // before the closes, which may set it anew
    closeDirs();
    return fail(ReadFailure(err));
  }
  if (options.expected) {
    // As late as it can be looked at: the file is still the one the run read.
    struct stat now {};
    if (::fstatat(toDir, b.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !StatEqual(now, old)) {
      closeDirs();
      return fail(kChangedMeanwhile);
    }
  }
  names_.Forget(a.folder);
  names_.Forget(b.folder);
  int result = kNotExchanged;
  if (OpenHostFile* const w = options.watched != 0 ? Find(options.watched) : nullptr; w && w->watched) {
    LetWritersGo();
    if (w->writerCame || !LeaseHeld(w->fd)) {
      closeDirs();
      return fail(kChangedMeanwhile);
    }
    result = ReplaceWatched(fromDir, a.name, toDir, b.name, w->fd, src);
    if (result != kOk && result != kNotExchanged) {
      closeDirs();
      return fail(result);
    }
  }
  if (result == kNotExchanged && ::renameat(fromDir, a.name.c_str(), toDir, b.name.c_str()) != 0) {
    int err = errno;
    closeDirs();
    return fail(WriteFailure(err));
  }
  result = kOk;
  if (options.durable && ::fsync(toDir) != 0 && errno != EINVAL && errno != EROFS) result = WriteFailure(errno);
  closeDirs();
  ::close(src);
  return result;
}

// The new file takes the old one's place by an exchange of the two names,
// both files watched: a writer that came for the old file up to the exchange
// (held back by its lease) finds it put back in its place before it is let
// go, and one that came for the new file in that moment writes into it where
// it stays. The old file is removed only when no writer came for it.
int HostFiles::ReplaceWatched(int fromDir, const std::string& fromName, int toDir, const std::string& toName,
                              int oldFd, int newFd) {
  if (!TakeLease(newFd)) return kNotExchanged;
  auto letGo = [&] {
    DropLease(oldFd);
    DropLease(newFd);
  };
  if (::renameat2(fromDir, fromName.c_str(), toDir, toName.c_str(), RENAME_EXCHANGE) != 0) {
    const int err = errno;
    DropLease(newFd);
    // A file system that cannot exchange names: the plain rename.
    if (err == EINVAL || err == ENOSYS || err == ENOTSUP) return kNotExchanged;
    return WriteFailure(err);
  }
  if (OldFileStaysUnwritten(oldFd)) {
    // The replacement is made; an old file that cannot be removed is only a
    // leftover koru.tmp, which the next merge removes.
    (void)::unlinkat(fromDir, fromName.c_str(), 0);
    letGo();
    return kOk;
  }
  const bool putBack = ::renameat2(fromDir, fromName.c_str(), toDir, toName.c_str(), RENAME_EXCHANGE) == 0;
  const bool newUntouched = LeaseHeld(newFd);
  letGo();
  // Not put back, the old file and the other program's write are at `from`.
  return putBack && newUntouched ? kChangedMeanwhile : kWrittenAside;
}

}  // namespace dos
