#include "merge/iff_reader.h"

#include <string_view>

bool ReadDescriptionLine(RunContext& run, FileNumber file, std::string& line) {
  line.clear();
  const int noted = run.LastError;
  run.LastError = 0;
  std::string_view bytes = run.BufferedBytes(file);
  if (bytes.empty() && run.LastError != 0) return false;  // not the end: the read failed
  run.LastError = noted;
  if (bytes.empty()) run.TrapOnFile(file, dos::kPastEnd);  // throws: 62 is never absorbed
  // The read-ahead is taken a piece at a time. A CR ends the line unless an
  // LF came right before it.
  bool afterLf = false;
  while (!bytes.empty()) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const char c = bytes[i];
      if (c == '\r' && !afterLf) {
        run.SkipBytes(file, i + 1);
        char next;
        if (run.PeekByte(file, next) && next == '\n') run.SkipBytes(file, 1);
        return true;
      }
      if (c != '\0') line += c;
      afterLf = c == '\n';
    }
    run.SkipBytes(file, bytes.size());
    bytes = run.BufferedBytes(file);
  }
  return true;
}
