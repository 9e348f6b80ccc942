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
  std::size_t end = text.size() < n ? text.size() : n;
  for (;;) {
    if (end >= 1 && text[end - 1] == ' ') {
      --end;
    } else if (end >= 2 && text[end - 2] == '\x81' && text[end - 1] == '\x40') {
      end -= 2;
    } else {
      break;
    }
  }
  line.append(text, 0, end);
}
