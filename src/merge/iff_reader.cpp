#include "merge/iff_reader.h"

bool ReadDescriptionLine(RunContext& run, FileNumber file, std::string& line) {
  line.clear();
  const int noted = run.LastError;
  run.LastError = 0;
  char c;
  const bool got = run.ReadByte(file, c);
  if (!got && run.LastError != 0) return false;  // not the end: the read failed
  run.LastError = noted;
  if (!got) run.TrapOnFile(file, dos::kPastEnd);  // throws: 62 is never absorbed
  for (;;) {
    char next;
    if (c == '\r') {
      if (run.PeekByte(file, next) && next == '\n') run.ReadByte(file, next);
      break;
    }
    if (c == '\n') {
      line += c;
      if (run.PeekByte(file, next) && next == '\r') {
        run.ReadByte(file, next);
        line += next;
      }
    } else if (c != '\0') {
      line += c;
    }
    if (!run.ReadByte(file, c)) break;
  }
  return true;
}
