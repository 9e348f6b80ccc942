#include "bench_kit.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

// The children are started by a small process forked before the benchmark
// builds its inputs: a child forked from the benchmark itself would count
// the benchmark's pages in its peak memory (the peak survives the exec).
struct Launcher {
  int toLauncher = -1, fromLauncher = -1;
};

// The length goes first, as four bytes in the machine's own order, so a text may be empty or hold
// any byte.
void SendText(int fd, const std::string& s) {
  const std::uint32_t n = static_cast<std::uint32_t>(s.size());
  if (write(fd, &n, sizeof n) != sizeof n || write(fd, s.data(), n) != static_cast<ssize_t>(n)) _exit(3);
}

// A pipe may hand over fewer bytes than asked for, hence the loop. False means the other end
// closed or the read failed, and the target may then be partly filled.
bool ReadFull(int fd, void* to, std::size_t n) {
  char* p = static_cast<char*>(to);
  while (n > 0) {
    const ssize_t r = read(fd, p, n);
    if (r <= 0) return false;
    p += r;
    n -= static_cast<std::size_t>(r);
  }
  return true;
}

bool ReceiveText(int fd, std::string& s) {
  std::uint32_t n = 0;
  if (!ReadFull(fd, &n, sizeof n)) return false;
  s.resize(n);
  return ReadFull(fd, s.data(), n);
}

// One run in the launcher: a request is cwd, stdout file, the number of
// environment entries and of arguments, then each; the answer is seconds,
// peak KiB and status.
void Serve(int in, int out) {
  for (;;) {
    std::string cwd, stdoutFile, count;
    // The read fails once the benchmark has ended and its end of the pipe is closed, which is how
    // the launcher comes to stop.
    if (!ReceiveText(in, cwd) || !ReceiveText(in, stdoutFile)) _exit(0);
    std::vector<std::string> env, argv;
    ReceiveText(in, count);
    // The count covers names and values separately, so one variable arrives as "2" and the loop in
    // the child takes them in pairs.
    env.resize(std::stoul(count));
    for (auto& e : env) ReceiveText(in, e);
    ReceiveText(in, count);
    argv.resize(std::stoul(count));
    for (auto& a : argv) ReceiveText(in, a);
    // The clock starts before the fork, so the time covers starting the program as well as running
    // it.
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
      // Opened before the chdir below, so a relative output path is taken from the launcher's
      // folder and not from cwd.
      int o = stdoutFile.empty() ? open("/dev/null", O_WRONLY)
                                 : open(stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int null = open("/dev/null", O_WRONLY);
      dup2(o, 1);
      dup2(null, 2);
      if (chdir(cwd.c_str()) != 0) _exit(126);
      for (std::size_t k = 0; k + 1 < env.size(); k += 2) setenv(env[k].c_str(), env[k + 1].c_str(), 1);
      std::vector<char*> args;
      for (auto& a : argv) args.push_back(a.data());
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
    int status = 0;
    struct rusage ru {};
    // wait4 gives the usage for this child, where getrusage over all children would keep the
    // highest peak of every run so far.
    wait4(pid, &status, 0, &ru);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A child ended by a signal is reported as 128, whichever signal it was.
    const long answer[2] = {static_cast<long>(ru.ru_maxrss), WIFEXITED(status) ? WEXITSTATUS(status) : 128};
    if (write(out, &seconds, sizeof seconds) != sizeof seconds || write(out, answer, sizeof answer) != sizeof answer) {
      _exit(3);
    }
  }
}

Launcher StartLauncher() {
  int down[2], up[2];
  if (pipe(down) != 0 || pipe(up) != 0) throw std::runtime_error("pipe failed");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Each side closes the ends it does not use. If the launcher kept this one, it would hold its
    // own request pipe open and never see it end.
    close(down[1]);
    close(up[0]);
    // Serve does not return, so the launcher never reaches main.
    Serve(down[0], up[1]);
  }
  close(down[0]);
  close(up[1]);
  return Launcher{down[1], up[0]};
}

// Started before main, while the benchmark is still small.
const Launcher g_launcher = StartLauncher();

}  // namespace

Measure RunMeasured(const std::vector<std::string>& argv, const std::string& cwd,
                    const std::map<std::string, std::string>& env, int repeat,
                    const std::string& stdoutFile) {
  Measure best;
  // Higher than a real run, so the first one replaces it. The rounds are not filled here but by
  // KeepBest.
  best.seconds = 1e30;
  for (int i = 0; i < repeat; ++i) {
    // What earlier runs and the generated inputs left to be written out is
    // written now, not while this run is timed.
    ::sync();
    const int to = g_launcher.toLauncher;
    SendText(to, cwd);
    SendText(to, stdoutFile);
    SendText(to, std::to_string(env.size() * 2));
    for (const auto& [k, v] : env) {
      SendText(to, k);
      SendText(to, v);
    }
    SendText(to, std::to_string(argv.size()));
    for (const auto& a : argv) SendText(to, a);
    double s = 0;
    long answer[2] = {};
    if (!ReadFull(g_launcher.fromLauncher, &s, sizeof s) || !ReadFull(g_launcher.fromLauncher, answer, sizeof answer)) {
      throw std::runtime_error("the launcher is gone");
    }
    if (s < best.seconds) best.seconds = s;
    // The launcher answers in KiB: 2048 becomes 2.0 MiB.
    const double mib = static_cast<double>(answer[0]) / 1024.0;
    if (mib > best.peakMiB) best.peakMiB = mib;
    best.status = static_cast<int>(answer[1]);
  }
  return best;
}

// The seconds in best have to start high, as RunMeasured's do: nothing is shorter than the 0 of a
// fresh Measure.
void KeepBest(Measure& best, const Measure& run) {
  if (run.seconds < best.seconds) best.seconds = run.seconds;
  if (run.peakMiB > best.peakMiB) best.peakMiB = run.peakMiB;
  best.status = run.status;
  best.rounds.push_back(run.seconds);
}

// Rounds are paired by index, and those without a partner are left out. Rounds of 1, 2 and 4 s
// against 2, 5 and 8 s give 2, 2.5 and 2, so the median is 2. With no pairs the result is 0, which
// PrintRow shows as "-".
double MedianRatio(const Measure& base, const Measure& other) {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < base.rounds.size() && i < other.rounds.size(); ++i) {
    ratios.push_back(other.rounds[i] / base.rounds[i]);
  }
  if (ratios.empty()) return 0;
  std::sort(ratios.begin(), ratios.end());
  const std::size_t n = ratios.size();
  return n % 2 ? ratios[n / 2] : (ratios[n / 2 - 1] + ratios[n / 2]) / 2;
}

// The command runs in "/", so the inputs and outFile should be absolute paths.
Measure CatBaseline(const std::vector<std::string>& inputs, const std::string& outFile, int repeat) {
  std::vector<std::string> argv{"cat"};
  argv.insert(argv.end(), inputs.begin(), inputs.end());
  // Long lists go through xargs so that the argument list never overflows.
  if (inputs.size() > 1000) {
    std::string list = outFile + ".list";
    std::ofstream l(list);
    // Names end in NUL to match xargs -0, so spaces and line breaks in them do no harm. If xargs
    // starts cat several times, the outputs follow one another in the same open file.
    for (const auto& f : inputs) l << f << '\0';
    // Closed here so that the whole list is on file before the child reads it.
    l.close();
    argv = {"sh", "-c", "xargs -0 cat < '" + list + "'"};
  }
  return RunMeasured(argv, "/", {}, repeat, outFile);
}

std::string DevazuPath(int argc, char** argv) {
  std::string p = argc > 1 ? argv[1] : "build-bench/devazu";
  // Made absolute because the child changes folder before it starts the program.
  return std::filesystem::absolute(p).string();
}

std::string MakeScratch(const std::string& tag) { return MakeScratchFolder("devazu-bench-" + tag + "-"); }

double TotalBytes(const std::vector<std::string>& files) {
  double total = 0;
  for (const auto& f : files) {
    // A file that stat cannot find adds nothing to the total.
    struct stat st {};
    if (stat(f.c_str(), &st) == 0) total += static_cast<double>(st.st_size);
  }
  return total;
}

namespace {

// The median of the turns' times, or the one time there is.
double MedianSeconds(const Measure& m) {
  if (m.rounds.empty()) return m.seconds;
  std::vector<double> t = m.rounds;
  std::sort(t.begin(), t.end());
  const std::size_t n = t.size();
  return n % 2 ? t[n / 2] : (t[n / 2 - 1] + t[n / 2]) / 2;
}

}  // namespace

void PrintRow(const std::string& scenario, const std::string& input, double bytes,
              const Measure& program, const Measure& baseline, double doublingRatio,
              const std::string& note) {
  static bool headed = false;
  if (!headed && !std::getenv("DEVAZU_BENCH_NO_HEADER")) {
    std::printf("%-26s %-36s %8s %8s %6s %7s %8s %8s %7s  %s\n", "scenario", "input", "devazu s", "ref s",
                "x ref", "MB/s", "MiB", "ref MiB", "x at 2x", "output");
    headed = true;
  }
  char ratio[32] = "-";
  if (doublingRatio > 0) std::snprintf(ratio, sizeof ratio, "%.2f", doublingRatio);
  const double seconds = MedianSeconds(program), refSeconds = MedianSeconds(baseline);
  // Turn by turn where there are turns: a slower stretch of the machine
  // slows both of a turn alike.
  const double overRef = program.rounds.empty() || baseline.rounds.empty() ? seconds / refSeconds
                                                                            : MedianRatio(baseline, program);
  std::printf("%-26s %-36s %8.3f %8.3f %6.2f %7.1f %8.1f %8.1f %7s  %s%s\n", scenario.c_str(), input.c_str(),
              seconds, refSeconds, overRef, bytes / 1e6 / seconds, program.peakMiB, baseline.peakMiB, ratio,
              note.c_str(), program.status == 0 ? "" : "  (exit status not 0)");
  std::fflush(stdout);
}

std::string ReferenceDoubling(const Measure& once, const Measure& twice) {
  char text[48];
  std::snprintf(text, sizeof text, "ref x at 2x %.2f", MedianRatio(once, twice));
  return text;
}

// Works from the path the benchmark was started by, taken from the current folder when relative.
std::string SiblingProgram(const char* argv0, const std::string& name) {
  return (std::filesystem::absolute(argv0).parent_path() / name).string();
}

bool SameBytes(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return false;
  // Sizes are compared first, so files of different length are not read.
  return sa.st_size == sb.st_size && ReadBytesOf(a) == ReadBytesOf(b);
}
