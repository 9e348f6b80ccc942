/*
 * Runs the program under test, either inside this process or as a forked child, and hands back its
 * status and output in a RunResult. The in-process way calls RunProgram over the caller's platform
 * and copies what that captured. Both child ways set up descriptors 1 and 2 after fork, then go
 * through ExecProgram. RunBinary reads two pipes to their end and reaps the child, while
 * StartBinary returns at once and needs a later FinishBinary to reap it and read its files.
 */
#include "testkit/run.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "main/frame.h"
#include "runtime/runtime.h"
#include "testkit/scratch.h"

extern char** environ;

RunResult RunInProcess(FaultPlatform& platform, const std::vector<std::string>& args) {
  dos::Host().Reset();
  platform.console.clear();
  platform.errors.clear();
  platform.output.clear();
  std::vector<std::string> store;
  store.push_back("devazu");
  store.insert(store.end(), args.begin(), args.end());
  // The pointers are taken once `store` is full, because a later push_back could move the strings.
  // The closing null is not counted: one argument gives a count of 2 and three pointers.
  std::vector<char*> argv;
  for (auto& s : store) argv.push_back(s.data());
  argv.push_back(nullptr);
  RunResult r;
  RunContext run;
  r.status = RunProgram(run, static_cast<int>(store.size()), argv.data());
  r.treeListPath = run.TreeListPath;
  r.out = platform.console;
  r.err = platform.errors;
  r.data = platform.output;
  return r;
}

std::string DevazuBinary() {
  if (const char* bin = std::getenv("DEVAZU_BIN")) return bin;
#ifdef DEVAZU_BINARY
  return DEVAZU_BINARY;
#else
  throw std::runtime_error("DEVAZU_BIN is not set");
#endif
}

namespace {

using Env = std::map<std::string, std::optional<std::string>>;

// In the child: standard input from /dev/null, the environment, limits and
// working folder set, then the program run. Never returns.
[[noreturn]] void ExecProgram(const std::string& binary, const std::vector<std::string>& args, const std::string& cwd,
                              const Env& env, const ChildLimits& limits) {
  int devnull = open("/dev/null", O_RDONLY);
  if (devnull >= 0) dup2(devnull, 0);
  for (const auto& [name, value] : env) {
    if (value) setenv(name.c_str(), value->c_str(), 1);
    else unsetenv(name.c_str());
  }
  if (limits.fileSize >= 0) {
    // Soft and hard limit are the same, and both survive execv. Zero is a real limit; only a
    // negative size means none.
    const rlimit limit{static_cast<rlim_t>(limits.fileSize), static_cast<rlim_t>(limits.fileSize)};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(kChildCannotStart);
  }
  if (limits.unprivileged && geteuid() == 0) {
    constexpr uid_t kNobody = 65534;
    // Groups and gid go first, since after setuid the process no longer has the right to change
    // them.
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(kChildCannotStart);
    if (access(binary.c_str(), X_OK) != 0) _exit(kChildCannotStart);
  }
  if (chdir(cwd.c_str()) != 0) _exit(kChildCannotStart);
  std::vector<std::string> store{binary};
  store.insert(store.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : store) argv.push_back(s.data());
  argv.push_back(nullptr);
  execv(binary.c_str(), argv.data());
  // Reached only when execv fails. _exit skips the exit handlers and stdio buffers copied from the
  // parent.
  _exit(127);
}

// The status of a child as a shell tells it.
int ShellStatus(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

// Standard output or error of a started child on the file `path`.
void Redirect(int fd, const std::string& path) {
  const int to = path.empty() ? open("/dev/null", O_WRONLY) : open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (to < 0) _exit(kChildCannotStart);
  dup2(to, fd);
}

}  // namespace

StartedChild StartBinary(const std::vector<std::string>& args, const std::string& cwd, const Env& env,
                         const std::string& out, const std::string& err) {
  StartedChild child{-1, out, err};
  // Looked up before fork, so that a throw happens in the parent.
  const std::string binary = DevazuBinary();
  child.pid = fork();
  if (child.pid < 0) throw std::runtime_error("fork failed");
  if (child.pid == 0) {
    // Opened before ExecProgram changes folder, so relative names count from the caller's working
    // folder.
    Redirect(1, out);
    Redirect(2, err);
    ExecProgram(binary, args, cwd, env, {});
  }
  return child;
}

void SignalChild(const StartedChild& child, int signal) { kill(child.pid, signal); }

RunResult FinishBinary(const StartedChild& child) {
  int status = 0;
  waitpid(child.pid, &status, 0);
  RunResult r;
  r.status = ShellStatus(status);
  if (!child.out.empty()) r.out = ReadBytesOf(child.out);
  if (!child.err.empty()) r.err = ReadBytesOf(child.err);
  return r;
}

RunResult RunBinary(const std::vector<std::string>& args, const std::string& cwd,
                    const std::map<std::string, std::optional<std::string>>& env, int interruptAfterMs,
                    const ChildLimits& limits, const ChildIo& io) {
  std::string binary = DevazuBinary();
  int outPipe[2], errPipe[2];
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0) throw std::runtime_error("pipe failed");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(outPipe[1], 1);
    if (!io.standardOutput.empty()) {
      int out = open(io.standardOutput.c_str(), O_WRONLY);
      if (out < 0) _exit(kChildCannotStart);
      dup2(out, 1);
    }
    dup2(errPipe[1], 2);
    close(outPipe[0]);
    close(errPipe[0]);
    ExecProgram(binary, args, cwd, env, limits);
  }
  // The parent's write ends must go, or read would never report the end and the loop below would
  // not finish.
  close(outPipe[1]);
  close(errPipe[1]);
  RunResult r;
  auto start = std::chrono::steady_clock::now();
  // True means no signal is left to send, which holds from the start when none was asked for.
  bool interrupted = interruptAfterMs < 0 && !io.signalAtFirstOutput;
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  int open = 2;
  while (open > 0) {
    int timeout = -1;
    // poll gets what is left of the delay, worked out anew each round because output wakes it
    // early: with 200 asked and 150 gone it waits 50.
    if (!interrupted && interruptAfterMs >= 0) {
      auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
      timeout = elapsed >= interruptAfterMs ? 0 : static_cast<int>(interruptAfterMs - elapsed);
    }
    int n = poll(fds, 2, timeout);
    if (!interrupted && n == 0) {
      kill(pid, io.signal);
      interrupted = true;
      continue;
    }
    for (int i = 0; i < 2; ++i) {
      // poll skips negative descriptors, so -1 marks a finished stream. A hang-up still leads to
      // read, which drains the remaining bytes before it returns 0.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[65536];
      ssize_t got = read(fds[i].fd, buf, sizeof buf);
      if (got <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      } else {
        (i == 0 ? r.out : r.err).append(buf, static_cast<std::size_t>(got));
        if (i == 0 && !interrupted && io.signalAtFirstOutput) {
          kill(pid, io.signal);
          interrupted = true;
        }
        if (i == 0 && io.closeAfterFirstLine && r.out.find('\n') != std::string::npos) {
          // As `| head -1` does: the first line read, the reader is gone.
          r.out.resize(r.out.find('\n') + 1);
          close(fds[i].fd);
          fds[i].fd = -1;
          --open;
        }
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  r.status = ShellStatus(status);
  return r;
}
