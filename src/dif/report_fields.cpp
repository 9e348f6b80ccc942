#include "dif/report_fields.h"

#include <string>

#include "lib/s_str.h"

void AppendFixedField(std::string& line, const std::string& text, std::size_t width) {
  if (text.size() <= width) {
    line.append(text).append(width - text.size(), ' ');
    return;
  }
  std::size_t i = 0;
  while (i < width) {
    if (IsLeadByte(static_cast<unsigned char>(text[i]))) {
      if (i + 1 == width) {
        line.append(text, 0, width - 1).append(1, ' ');
        return;
      }
      i += 2;
    } else {
      ++i;
    }
  }
  line.append(text, 0, width);
}

void AppendCountField(std::string& line, long count) {
  std::string digits = std::to_string(count);
  if (digits.size() < 5) line.append(5 - digits.size(), ' ');
  line.append(digits);
}

void AppendTitleCut(std::string& line, const std::string& text, std::size_t n) {
  const std::size_t cut = text.size() < n ? text.size() : n;
  // Walk the cut by characters, so that a trail byte 0x81 followed by "@"
  // is not taken for a full-width space; `keep` ends the last character
  // that is no space. A lead byte left alone by the cut is a character.
  std::size_t keep = 0;
  std::size_t i = 0;
  while (i < cut) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if (IsLeadByte(b) && i + 1 < cut) {
      if (!(b == 0x81 && text[i + 1] == '\x40')) keep = i + 2;
      i += 2;
    } else {
      if (b != ' ') keep = i + 1;
      ++i;
    }
  }
  line.append(text, 0, keep);
}
