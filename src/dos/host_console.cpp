#include "dos/host_console.h"

#include <langinfo.h>
#include <poll.h>
#include <pthread.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dos/cp932.h"
#include "dos/posix_failures.h"

namespace dos {

StopFlag g_stopRequested{0};

namespace {

extern "C" void OnStopKey(int signal) { NoteStop(signal); }

// No byte with its high bit set, eight bytes at a time.
bool IsAscii(const std::string& bytes) {
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + i, sizeof word);
    if (word & 0x8080808080808080u) return false;
  }
  for (; i < bytes.size(); ++i) {
    if (bytes[i] & 0x80) return false;
  }
  return true;
}

std::string FoldAscii(const std::string& s) {
  std::string out = s;
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
  }
  return out;
}

bool SaysUtf8(const std::string& v) {
  std::string f = FoldAscii(v);
  return f == "UTF-8" || f == "UTF8";
}

bool SaysCp932(const std::string& v) {
  std::string f = FoldAscii(v);
  return f == "CP932" || f == "SJIS" || f == "SHIFT_JIS" || f == "SHIFT-JIS";
}

// The warning for a charset setting this program does not know.
std::string CharsetWarning(const char* variable, const char* value) {
  return Sjis("DEVAZU: 環境変数 ") + variable + Sjis(" の値 ") + value +
         Sjis(" は使えません。既定の文字コードで続けます。") + "\n";
}

}  // namespace

bool LocaleIsUtf8() {
  const char* old = std::setlocale(LC_CTYPE, nullptr);
  std::string saved = old ? old : "C";
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "")) {
    const char* codeset = nl_langinfo(CODESET);
    utf8 = codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  }
  std::setlocale(LC_CTYPE, saved.c_str());
  return utf8;
}

namespace {

// Whether the locale the environment asks for is C (or POSIX).
bool LocaleIsC() {
  const char* old = std::setlocale(LC_CTYPE, nullptr);
  const std::string saved = old ? old : "C";
  const char* now = std::setlocale(LC_CTYPE, "");
  const bool c = now == nullptr || std::strcmp(now, "C") == 0 || std::strcmp(now, "POSIX") == 0;
  std::setlocale(LC_CTYPE, saved.c_str());
  return c;
}

}  // namespace

void HostConsole::Reset() {
  known_ = false;
  g_stopRequested = 0;
  failure_ = kOk;
  std::clearerr(stdout);
}

void HostConsole::Know() {
  if (known_) return;
  known_ = true;
  const char* cc = std::getenv("DEVAZU_CONSOLE_CHARSET");
  if (cc && !*cc) cc = nullptr;
  bool localeUtf8 = LocaleIsUtf8();
  const bool terminal = isatty(STDOUT_FILENO);
  consoleUtf8_ = localeUtf8 && terminal;
  // A file or a pipe takes the console lines in large writes, after a first
  // small one: a reader that goes away after the first lines is still seen
  // while the run goes on. A terminal gets each line as it comes. Either
  // way the lines are written as the exports' data is, so that a reader
  // that takes nothing never holds up a request to stop.
  terminal_ = terminal;
  firstWrite_ = terminal ? 0 : 4096;
  errorUtf8_ = localeUtf8 && isatty(STDERR_FILENO);
  std::vector<const char*> unknown;
  if (cc && SaysUtf8(cc)) {
    consoleUtf8_ = errorUtf8_ = true;
  } else if (cc && SaysCp932(cc)) {
    consoleUtf8_ = errorUtf8_ = false;
  } else if (cc) {
    unknown.push_back("DEVAZU_CONSOLE_CHARSET");
  }
  const char* rc = std::getenv("DEVAZU_REPORT_CHARSET");
  if (rc && !*rc) rc = nullptr;
  reportCharset_ = Charset::kCp932;
  if (rc && SaysUtf8(rc)) {
    reportCharset_ = Charset::kUtf8;
  } else if (rc && !SaysCp932(rc)) {
    unknown.push_back("DEVAZU_REPORT_CHARSET");
  }
  for (const char* name : unknown) ErrorWrite(CharsetWarning(name, std::getenv(name)));
  // A C locale (cron, a service, a bare ssh) on a terminal that may well
  // show UTF-8: the console gets Shift-JIS bytes, and one line, in ASCII so
  // that it reads either way, says how to have UTF-8.
  if (!cc && terminal && !localeUtf8 && LocaleIsC()) {
    ErrorWrite("DEVAZU: the locale is C, so messages come as Shift-JIS bytes; "
               "DEVAZU_CONSOLE_CHARSET=utf-8 shows them in UTF-8.\n");
  }
}

void HostConsole::Write(const std::string& bytes) {
  Know();
  if (failure_ != kOk) return;
  // A line of ASCII bytes is the same in either charset. The program has
  // one thread, so standard output's own lock is not taken.
  if (!consoleUtf8_ || IsAscii(bytes)) {
    pending_ += bytes;
  } else {
    pending_ += Cp932ToUtf8Lossy(bytes);
  }
  constexpr std::size_t kConsoleBuffer = 64 * 1024;
  if (firstWrite_ > 0) {
    firstWrite_ = bytes.size() < firstWrite_ ? firstWrite_ - bytes.size() : 0;
    if (firstWrite_ == 0) Flush();
  } else if (terminal_ || pending_.size() >= kConsoleBuffer) {
    Flush();
  }
}

void HostConsole::ErrorWrite(const std::string& bytes) {
  Know();
  Flush();
  const std::string& out = errorUtf8_ ? Cp932ToUtf8Lossy(bytes) : bytes;
  std::fwrite(out.data(), 1, out.size(), stderr);
  std::fflush(stderr);
}

int HostConsole::Flush() {
  if (failure_ == kOk && !pending_.empty()) {
    const std::string_view all[] = {pending_};
    if (const int rc = WritePolled(all); rc != kOk) failure_ = rc;
    // A reader gone away asked the run to stop; what comes later is dropped.
    if (g_stopRequested == SIGPIPE) failure_ = kDeviceIo;
  }
  // Bytes that a request to stop kept from the console go with the run.
  pending_.clear();
  return failure_;
}

int HostConsole::OutputWrite(std::span<const std::string_view> pieces) {
  Know();
  // Console lines written so far go first.
  Flush();
  return WritePolled(pieces);
}

int HostConsole::WritePolled(std::span<const std::string_view> pieces) {
  // The pieces in one write: a file system takes one large write faster
  // than the same bytes in several.
  constexpr std::size_t kMost = 64;
  iovec io[kMost];
  std::size_t next = 0;  // the first piece not yet in `io`
  std::size_t count = 0;
  for (;;) {
    while (count < kMost && next < pieces.size()) {
      if (!pieces[next].empty()) {
        io[count++] = iovec{const_cast<char*>(pieces[next].data()), pieces[next].size()};
      }
      ++next;
    }
    if (count == 0) return kOk;
    // A reader that takes nothing (a pipe nobody reads) must not hold up a
    // request to stop: the wait is poll's, which a signal ends, and the STOP
    // flag is looked at between waits; the bytes not written are dropped
    // with the run. The short timeout covers a signal that comes between
    // the look and the wait.
    if (g_stopRequested != 0) return kOk;
    pollfd out{STDOUT_FILENO, POLLOUT, 0};
    const int ready = ::poll(&out, 1, 100);
    if (ready < 0 && errno != EINTR) return WriteFailure(errno);
    if (ready <= 0) continue;
    ssize_t w = ::writev(STDOUT_FILENO, io, static_cast<int>(count));
    if (w < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      if (errno != EPIPE) return WriteFailure(errno);
      // Nobody reads any more: a request to stop, as for the console.
      NoteStop(SIGPIPE);
      return kOk;
    }
    // What was written leaves `io`; a piece written in part stays, cut.
    std::size_t done = static_cast<std::size_t>(w), first = 0;
    while (first < count && done >= io[first].iov_len) done -= io[first++].iov_len;
    if (first < count) {
      io[first].iov_base = static_cast<char*>(io[first].iov_base) + done;
      io[first].iov_len -= done;
    }
    std::copy(io + first, io + count, io);
    count -= first;
  }
}

Charset HostConsole::ReportCharset() {
  Know();
  return reportCharset_;
}

// The console cannot take more: gone away (a closed pipe) is a request to
// stop; anything else is told at the end of the run.
void HostConsole::NoteFailure(int err) {
  if (err == EPIPE) {
    NoteStop(SIGPIPE);
    failure_ = kDeviceIo;
  } else {
    failure_ = WriteFailure(err);
  }
}

std::optional<std::string> HostEnv(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  if (!v) return std::nullopt;
  return std::string(v);
}

void ArmStopSignals() {
  struct sigaction sa {};
  sa.sa_handler = OnStopKey;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &sa, nullptr);
  // A console gone away is seen as EPIPE on a write, between operations.
  std::signal(SIGPIPE, SIG_IGN);
}

void EndByStopSignal() {
  const int signal = g_stopRequested;
  if (signal <= 0) return;
  std::fflush(stderr);
  struct sigaction sa {};
  sa.sa_handler = SIG_DFL;
  sigemptyset(&sa.sa_mask);
  sigaction(signal, &sa, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);  // well defined whatever threads a library starts
  std::raise(signal);
}

}  // namespace dos
