// Running the program: in this process over a FaultPlatform, or the built
// binary as a child process.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "testkit/fault_platform.h"

struct RunResult {
  int status = -1;
  std::string out;  // standard output
  std::string err;  // standard error
  std::string data;  // in this process: the data bytes of an export on standard output
  dos::Path treeListPath;  // in this process: the name the run's tree list was made under
};

// One run of the program in this process with the given arguments, over
// `platform` (which captures the console), in a fresh run; the platform
// forgets what it learnt of the host first.
RunResult RunInProcess(FaultPlatform& platform, const std::vector<std::string>& args);

// How a child runs: with a limit on the size of the files it writes, and
// (`unprivileged`) as the user nobody when this process is root, so that
// permission bits hold for it.
struct ChildLimits {
  long fileSize = -1;  // bytes; -1 for no limit
  bool unprivileged = false;
};
// What the child is sent, and where its standard output goes.
struct ChildIo {
  int signal = 2;                    // what interruptAfterMs sends (SIGINT)
  std::string standardOutput;        // a file instead of the pipe
  bool closeAfterFirstLine = false;  // the reader goes away after one line
  // The signal is sent as soon as the first bytes of standard output come,
  // however fast the run: it is then surely still going if it has far more
  // to write than its first console write.
  bool signalAtFirstOutput = false;
};
// The exit status of a child that could not be set up as asked.
constexpr int kChildCannotStart = 125;

// The built program as a child process in folder `cwd`; `env` entries set
// (a value) or remove (nullopt) variables of this process's environment.
// With `interruptAfterMs` >= 0, a signal (SIGINT unless `limits` says
// otherwise) is sent that long after the start. The status of a child ended
// by a signal is 128 + the signal, as a shell tells it.
RunResult RunBinary(const std::vector<std::string>& args, const std::string& cwd,
                    const std::map<std::string, std::optional<std::string>>& env = {},
                    int interruptAfterMs = -1, const ChildLimits& limits = {}, const ChildIo& io = {});

// A run of the built program started and not waited for, its standard
// output and error going to the files `out` and `err` (to /dev/null where
// a name is empty).
struct StartedChild {
  int pid = -1;
  std::string out, err;
};
StartedChild StartBinary(const std::vector<std::string>& args, const std::string& cwd,
                         const std::map<std::string, std::optional<std::string>>& env = {},
                         const std::string& out = "", const std::string& err = "");
// Sends the started run a signal.
void SignalChild(const StartedChild& child, int signal);
// Waits for the started run to end: its status as RunBinary gives it and
// what it wrote to the files.
RunResult FinishBinary(const StartedChild& child);

// In a test: skipped when the child could not be set up as asked.
#define SKIP_UNLESS_RAN(result)                                                                   \
  if ((result).status == kChildCannotStart) {                                                     \
    GTEST_SKIP() << "the program cannot be run as the user nobody here (it must reach the "      \
                    "binary and the scratch folder), so permission bits cannot be tried as root"; \
  }

// The program under test: DEVAZU_BIN from the environment, else the one built.
std::string DevazuBinary();
