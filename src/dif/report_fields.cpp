#include "dif/report_fields.h"

#include "dif/dif_file.h"

#include <cstring>
#include <string>

#include "lib/s_str.h"

namespace {

// True when a character begins at byte `k` (0 < k <= size) of a text walked
// by characters from its start. Only the bytes just before k are looked at:
// a byte that cannot be a lead byte always ends a character, and the run of
// possible lead bytes after it pairs up from its first byte.
bool CharacterStartsAt(const char* p, std::size_t k) {
  std::size_t j = k;
  while (j > 0 && IsLeadByte(static_cast<unsigned char>(p[j - 1]))) --j;
  return (k - j) % 2 == 0;
}

}  // namespace

std::size_t FixedFieldBytes(const std::string& text, std::size_t width) {
  if (text.size() <= width) return text.size();
  // The w-th byte is a lead byte when a character starts there with it.
  const char* p = text.data();
  if (width > 0 && IsLeadByte(static_cast<unsigned char>(p[width - 1])) && CharacterStartsAt(p, width - 1)) {
    return width - 1;
  }
  return width;
}

void AppendFixedField(std::string& line, const std::string& text, std::size_t width) {
  const std::size_t taken = FixedFieldBytes(text, width);
  line.append(text, 0, taken).append(width - taken, ' ');
}

void AppendCountField(std::string& line, long count) {
  std::string digits = std::to_string(count);
  if (digits.size() < 5) line.append(5 - digits.size(), ' ');
  line.append(digits);
}

void AppendTitleCut(std::string& line, const std::string& text, std::size_t n) {
  const char* p = text.data();
  std::size_t end = text.size() < n ? text.size() : n;
  // Characters are taken off the end of the cut while they are spaces or
  // full-width spaces. A lead byte left alone by the cut is no space, and
  // neither is a trail byte 0x81 followed by "@".
  while (end > 0 && CharacterStartsAt(p, end)) {
    if (end >= 2 && IsLeadByte(static_cast<unsigned char>(p[end - 2])) && CharacterStartsAt(p, end - 2)) {
      if (p[end - 2] != '\x81' || p[end - 1] != '\x40') break;
      end -= 2;
    } else {
      if (p[end - 1] != ' ') break;
      end -= 1;
    }
  }
  line.append(text, 0, end);
}

void RemoveTabs(std::string& text) {
  char* p = text.data();
  const std::size_t n = text.size();
  // A lead byte that ends the text goes, like the tabs.
  const std::size_t end = n > 0 && !CharacterStartsAt(p, n) ? n - 1 : n;
  std::size_t out = 0;
  std::size_t from = 0;
  while (from < end) {
    const void* hit = std::memchr(p + from, '\t', end - from);
    std::size_t tab = hit ? static_cast<const char*>(hit) - p : end;
    // A tab right after a lead byte is that character's second byte.
    while (tab < end && !CharacterStartsAt(p, tab)) {
      hit = std::memchr(p + tab + 1, '\t', end - tab - 1);
      tab = hit ? static_cast<const char*>(hit) - p : end;
    }
    if (out != from) std::memmove(p + out, p + from, tab - from);
    out += tab - from;
    from = tab + 1;
  }
  text.resize(out);
}

namespace {

const char* const kHeaderWithAttributes = "Filename    |File |Title";
const char* const kHeaderWithoutAttributes = "Filename    |Title";
const char* const kRuleWithAttributes =
    "------------+-----+------------------------------------------------------------";
const char* const kRuleWithoutAttributes =
    "------------+------------------------------------------------------------------";

}  // namespace

const char* TableHeader(bool omitAttributes) {
  return omitAttributes ? kHeaderWithoutAttributes : kHeaderWithAttributes;
}

const char* TableRule(bool omitAttributes) {
  return omitAttributes ? kRuleWithoutAttributes : kRuleWithAttributes;
}

std::string FooterLine(long count) {
  std::string line = "File number: ";
  AppendCountField(line, count);
  return line;
}

void AppendTableLine(std::string& line, const DifRecord& record, bool omitAttributes,
                     std::size_t titleWidth) {
  // The fixed part in one go: spaces, then each field copied over them.
  const std::size_t at = line.size();
  line.append(omitAttributes ? 13 : 19, ' ');
  char* p = line.data() + at;
  std::memcpy(p, record.EntryName.data(), FixedFieldBytes(record.EntryName, 8));
  std::memcpy(p + 8, record.EntryExtension.data(), FixedFieldBytes(record.EntryExtension, 4));
  p[12] = '|';
  if (!omitAttributes) {
    PutAttributeColumn(record.FlagByte, p + 13);
    p[18] = '|';
  }
  AppendTitleCut(line, record.EntryTitle, titleWidth);
}

