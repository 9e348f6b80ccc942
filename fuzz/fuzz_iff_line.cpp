// Description file bytes through ReadDescriptionLine, line after line up to
// the end, and one line past it.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "runtime/runtime.h"
#include "merge/iff_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzWrite("A.IFF", std::string(reinterpret_cast<const char*>(data), size));
  RunContext run;
  FileNumber file = FuzzOpen(run, "A.IFF");
  // A file smaller than the read-ahead is held whole, so what is left shows
  // that every line moves on.
  const bool whole = size < 32 * 1024;
  std::size_t left = size;
  std::string line;
  while (!run.AtEnd(file)) {
    if (!ReadDescriptionLine(run, file, line)) std::abort();
    // NULs are dropped, and a CR stays in a line only right after an LF.
    if (line.find('\0') != std::string::npos) std::abort();
    for (std::size_t i = line.find('\r'); i != std::string::npos; i = line.find('\r', i + 1)) {
      if (i == 0 || line[i - 1] != '\n') std::abort();
    }
    if (whole) {
      const std::size_t now = run.BufferedBytes(file).size();
      if (now >= left) std::abort();
      left = now;
    }
  }
  bool pastEnd = false;
  try {
    ReadDescriptionLine(run, file, line);
  } catch (const FatalFailure& f) {
    pastEnd = f.number == 62;
  }
  if (!pastEnd) std::abort();
  run.CloseAllFiles();
  return 0;
}
