// An export into a reader that takes nothing (a pipe nobody reads): the
// STOP key or a signal still ends the run at once, by that signal, with
// nothing of the run left behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "testkit/dif_bytes.h"
#include "testkit/drives.h"
#include "testkit/run.h"
#include "testkit/scratch.h"
#include "tree/tree_fixtures.h"

namespace {

using fixture::DifHeaderBytes;
using fixture::DifRecordBytes;
using fixture::TreeFile;

// Waits up to `bound` for the child to end; its wait status, or -1 when it
// is still running.
int WaitAtMost(pid_t pid, std::chrono::milliseconds bound) {
  const auto until = std::chrono::steady_clock::now() + bound;
  for (;;) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return status;
    if (std::chrono::steady_clock::now() > until) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Signals the child and expects it to end by that signal, with nothing on
// standard error; a bound against a hang, far above what the run takes.
void ExpectEndedBySignal(const StartedChild& child, int signal, const std::filesystem::path& err) {
  SignalChild(child, signal);
  const int status = WaitAtMost(child.pid, std::chrono::seconds(5));
  if (status == -1) {
    kill(child.pid, SIGKILL);
    waitpid(child.pid, nullptr, 0);
  }
  ASSERT_NE(status, -1) << "still running 5 s after the signal";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "wait status " << status;
  EXPECT_EQ(ReadBytesOf(err), "");
}

TEST(ExportStopE2E, ASignalEndsAnExportIntoAReaderThatTakesNothing) {
  ScratchDrives drives(false);
  std::string dif = DifHeaderBytes("Big");
  for (int i = 0; i < 20000; ++i) dif += DifRecordBytes("F" + std::to_string(i), "TXT", SJ("写真の題") + " x", 1, 3);
  WriteBytes(drives.drive + "/KORU.DIF", dif);
  WriteBytes(drives.drive + "/KORUTREE.DAT", TreeFile({{"ROOT", 0}}));
  struct Case {
    std::vector<std::string> args;
    int signal;
  } cases[] = {
      {{"--export=jsonl"}, SIGINT},       {{"--export=csv"}, SIGINT},       {{"--export=html"}, SIGINT},
      {{"--export=jsonl", "/T=C"}, SIGINT}, {{"--export=csv", "/T=C"}, SIGTERM}, {{"--export=html", "/T=C"}, SIGHUP},
  };
  for (const Case& c : cases) {
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "") + " signal " + std::to_string(c.signal) +
                   " round " + std::to_string(round));
      int ends[2];
      ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
      const StartedChild child = StartBinary(c.args, drives.drive, drives.ChildEnv(),
                                             "/dev/fd/" + std::to_string(ends[1]), drives.scratch / "err");
      close(ends[1]);
      // The pipe fills, and nobody reads it.
      const int capacity = fcntl(ends[0], F_GETPIPE_SZ);
      int held = 0;
      for (int wait = 0; wait < 2000 && held < capacity; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ioctl(ends[0], FIONREAD, &held);
      }
      EXPECT_EQ(held, capacity) << "the export did not fill the pipe";
      ExpectEndedBySignal(child, c.signal, drives.scratch / "err");
      close(ends[0]);
      EXPECT_EQ(ListNames(drives.temp), std::vector<std::string>{});
    }
  }
}

// The console lines of the other modes wait for a reader that takes nothing
// the same way: a verification that finds thousands of files the catalogue
// never named fills the pipe with its lines, and a signal still ends it.
TEST(ExportStopE2E, ASignalEndsARunWhoseConsoleReaderTakesNothing) {
  ScratchDrives drives(false);
  WriteBytes(drives.drive + "/KORU.DIF", DifHeaderBytes("Empty"));
  for (int i = 0; i < 8000; ++i) WriteBytes(drives.drive + "/EXTRA" + std::to_string(i) + ".TXT", "");
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    const StartedChild child = StartBinary({"--verify"}, drives.drive, drives.ChildEnv(),
                                           "/dev/fd/" + std::to_string(ends[1]), drives.scratch / "err");
    close(ends[1]);
    // Lines fill the pipe's pages only in part: full is when it takes no
    // more for a while.
    const int capacity = fcntl(ends[0], F_GETPIPE_SZ);
    int held = 0, still = 0;
    for (int wait = 0; wait < 2000 && still < 40; ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      const int before = held;
      ioctl(ends[0], FIONREAD, &held);
      still = held == before && held > capacity / 2 ? still + 1 : 0;
    }
    EXPECT_EQ(still, 40) << "the verification did not fill the pipe";
    EXPECT_EQ(waitpid(child.pid, nullptr, WNOHANG), 0) << "the run ended before it was signalled";
    ExpectEndedBySignal(child, SIGINT, drives.scratch / "err");
    close(ends[0]);
  }
}

}  // namespace
