// The console, the environment and the STOP key on the host: standard
// output and standard error in the charset the settings and the terminal
// choose, the report charset, environment variables, and the signals that
// ask a run to stop.
#pragma once

#include <csignal>
#include <cstddef>
#include <optional>
#include <string>

#include "dos/platform.h"

namespace dos {

// Whether the locale's charset is UTF-8.
bool LocaleIsUtf8();

class HostConsole {
 public:
  // Forgets the charsets chosen and a console failure; the STOP request too.
  void Reset();
  void Write(const std::string& bytes);
  void ErrorWrite(const std::string& bytes);
  int Flush();
  int OutputWrite(std::span<const std::string_view> pieces);
  Charset ReportCharset();

 private:
  // Chooses the charsets, once after a reset; warns of a setting unknown.
  void Know();
  void NoteFailure(int err);
  // Writes the pieces to standard output whole, waiting for a reader that
  // takes nothing in a way that a request to stop ends.
  int WritePolled(std::span<const std::string_view> pieces);

  bool known_ = false;
  bool consoleUtf8_ = false, errorUtf8_ = false;
  int failure_ = kOk;
  bool terminal_ = false;
  std::size_t firstWrite_ = 0;  // console bytes still to come before the first write
  std::string pending_;         // console bytes not yet written
  Charset reportCharset_ = Charset::kCp932;
};

std::optional<std::string> HostEnv(const std::string& name);

// The STOP key and the signals that do as it does: the signal that asked the
// run to stop (SIGINT is the STOP key), or 0.
// Set from a signal handler, and by a write that finds its reader gone:
// lock-free, so a handler may.
extern StopFlag g_stopRequested;
// The first request to stop is the one kept.
inline void NoteStop(int signal) {
  int none = 0;
  g_stopRequested.compare_exchange_strong(none, signal);
}
void ArmStopSignals();
// Ends the process by the signal that asked it to stop; returns when none did.
void EndByStopSignal();

}  // namespace dos
