// Running the program: in this process over a FaultPlatform, or the built
// binary as a child process.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/fault_platform.h"

struct RunResult {
  int status = -1;
  std::string out;  // standard output
  std::string err;  // standard error
  std::string data;  // in this process: the data bytes of an export on standard output
};

// One run of the program in this process with the given arguments, over
// `platform` (which captures the console). Shared state is reset first.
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

// The program under test: DEVAZU_BIN from the environment, else the one built.
std::string DevazuBinary();
