#include "merge/iff_reader.h"

#include <cstring>
#include <string>
#include <string_view>

namespace {

void AppendWithoutNuls(std::string& line, std::string_view bytes) {
  for (std::size_t nul; (nul = bytes.find('\0')) != std::string_view::npos; bytes.remove_prefix(nul + 1)) {
    line.append(bytes.data(), nul);
  }
  line.append(bytes);
}

}  // namespace

bool ReadDescriptionLine(RunContext& run, FileNumber file, std::string& line) {
  line.clear();
  const int noted = run.LastError;
  run.LastError = 0;
  std::string_view bytes = run.BufferedBytes(file);
  if (bytes.empty() && run.LastError != 0) return false;  // not the end: the read failed
  run.LastError = noted;
  if (bytes.empty()) run.TrapOnFile(file, dos::kPastEnd);  // throws: 62 is never absorbed
  // The read-ahead is taken a piece at a time, from CR to CR. A CR ends the
  // line unless the byte right before it is an LF; NULs are dropped.
  bool afterLf = false;
  while (!bytes.empty()) {
    for (std::size_t at = 0; at < bytes.size();) {
      const void* found = std::memchr(bytes.data() + at, '\r', bytes.size() - at);
      const std::size_t cr = found ? static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data()) : bytes.size();
      AppendWithoutNuls(line, bytes.substr(at, cr - at));
      if (cr > at) afterLf = bytes[cr - 1] == '\n';
      if (cr == bytes.size()) break;
      if (!afterLf) {
        run.SkipBytes(file, cr + 1);
        char next;
        if (run.PeekByte(file, next) && next == '\n') run.SkipBytes(file, 1);
        return true;
      }
      line += '\r';
      afterLf = false;
      at = cr + 1;
    }
    run.SkipBytes(file, bytes.size());
    bytes = run.BufferedBytes(file);
  }
  return true;
}
