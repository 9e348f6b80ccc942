#include "merge/iff_reader.h"

bool ReadDescriptionLine(FileNumber file, std::string& line) {
  line.clear();
  const int noted = LastError;
  LastError = 0;
  char c;
  const bool got = ReadByte(file, c);
  if (!got && LastError != 0) return false;  // not the end: the read failed
  LastError = noted;
  if (!got) TrapOnFile(file, dos::kPastEnd);  // throws: 62 is never absorbed
  for (;;) {
    char next;
    if (c == '\r') {
      if (PeekByte(file, next) && next == '\n') ReadByte(file, next);
      break;
    }
    if (c == '\n') {
      line += c;
      if (PeekByte(file, next) && next == '\r') {
        ReadByte(file, next);
        line += next;
      }
    } else if (c != '\0') {
      line += c;
    }
    if (!ReadByte(file, c)) break;
  }
  return true;
}
