// Threads that take no signal: the STOP key and the other signals are
// noted on the thread that runs the program, never on a helper thread.
#pragma once

namespace dos {

// While one lives, threads started by this thread begin with every signal
// blocked; this thread's own signals are as before once it is gone.
class QuietThreadStart {
 public:
  QuietThreadStart();
  ~QuietThreadStart();
  QuietThreadStart(const QuietThreadStart&) = delete;
  QuietThreadStart& operator=(const QuietThreadStart&) = delete;

 private:
  alignas(8) unsigned char saved_[128];
};

}  // namespace dos
