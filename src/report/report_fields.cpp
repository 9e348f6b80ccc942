#include "report/report_fields.h"

#include "dif/dif_file.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>

#include "dif/short_bytes.h"
#include "lib/s_str.h"

std::size_t FixedFieldBytes(std::string_view text, std::size_t width) {
  if (text.size() <= width) return text.size();
  // The w-th byte is a lead byte when a character starts there with it.
  const char* p = text.data();
  if (width > 0 && IsLeadByte(static_cast<unsigned char>(p[width - 1])) && CharacterStartsAt(p, width - 1)) {
    return width - 1;
  }
  return width;
}

void AppendFixedField(std::string& line, std::string_view text, std::size_t width) {
  const std::size_t taken = FixedFieldBytes(text, width);
  line.append(text.data(), taken).append(width - taken, ' ');
}

void AppendCountField(std::string& line, long count) {
  std::string digits = std::to_string(count);
  if (digits.size() < 5) line.append(5 - digits.size(), ' ');
  line.append(digits);
}

namespace {

// How many of the first `cut` bytes of a text are left when the ASCII and
// full-width spaces that end them are taken off, character by character. A
// lead byte left alone by the cut is no space, and neither is a trail byte
// 0x81 followed by "@".
std::size_t TrimmedCut(const char* p, std::size_t cut) {
  // Only a character whose last byte is " " or "@" can be a space: any
  // other last byte ends the trimming before it starts.
  if (cut == 0 || (p[cut - 1] != ' ' && p[cut - 1] != '\x40')) return cut;
  std::size_t end = cut;
  while (end > 0 && CharacterStartsAt(p, end)) {
    if (end >= 2 && IsLeadByte(static_cast<unsigned char>(p[end - 2])) && CharacterStartsAt(p, end - 2)) {
      if (p[end - 2] != '\x81' || p[end - 1] != '\x40') break;
      end -= 2;
    } else {
      if (p[end - 1] != ' ') break;
      end -= 1;
    }
  }
  return end;
}

// The bytes of a text that RemoveChar(text, tab) looks at: a lead byte that
// ends the text goes, like the tabs.
std::size_t WithoutLoneLeadByte(const char* p, std::size_t n) {
  return n > 0 && !CharacterStartsAt(p, n) ? n - 1 : n;
}

// Puts up to `room` of the n bytes at `from` (which may be where they are
// put, or after it); how many it put.
std::size_t PutPart(char* out, const char* from, std::size_t n, std::size_t room) {
  const std::size_t take = n < room ? n : room;
  CopyBytes(out, from, take);
  return take;
}

// Puts up to n bytes of RemoveChar(text, tab) at `out`; how many it put.
// `out` may be where the text is.
std::size_t PutWithoutTabs(char* out, std::string_view text, std::size_t n) {
  const char* const p = text.data();
  const std::size_t size = WithoutLoneLeadByte(p, text.size());
  std::size_t put = 0;
  std::size_t from = 0;  // the first byte not yet put
  for (std::size_t window = 0; window < size && put < n; window += 64) {
    std::uint64_t tabs = ByteMask(p + window, std::min<std::size_t>(size - window, 64), '\t');
    for (; tabs != 0 && put < n; tabs &= tabs - 1) {
      const std::size_t tab = window + std::countr_zero(tabs);
      if (!CharacterStartsAt(p, tab)) continue;  // the second byte of a character
      put += PutPart(out + put, p + from, tab - from, n - put);
      from = tab + 1;
    }
  }
  return put + PutPart(out + put, p + from, size - from, n - put);
}

// The title cut of `text` put at `out` (room for n bytes); how many bytes
// it has.
std::size_t PutTitleCut(char* out, std::string_view text, std::size_t n) {
  return TrimmedCut(out, PutPart(out, text.data(), text.size(), n));
}

// The same of the text without its tabs. What is put is walked by
// characters as the text is: the tabs taken out are whole characters.
std::size_t PutTitleCutWithoutTabs(char* out, std::string_view text, std::size_t n) {
  return TrimmedCut(out, PutWithoutTabs(out, text, n));
}

}  // namespace

void AppendTitleCut(std::string& line, std::string_view text, std::size_t n) {
  const std::size_t at = line.size();
  line.resize(at + std::min(text.size(), n));
  line.resize(at + PutTitleCut(line.data() + at, text, n));
}

void AppendTitleCutWithoutTabs(std::string& line, std::string_view text, std::size_t n) {
  const std::size_t at = line.size();
  line.resize(at + std::min(text.size(), n));
  line.resize(at + PutTitleCutWithoutTabs(line.data() + at, text, n));
}

void RemoveTabs(std::string& text) { text.resize(PutWithoutTabs(text.data(), text, text.size())); }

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
  char line[kFooterLineRoom];
  return std::string(line, PutFooterLine(line, count));
}

std::size_t PutFooterLine(char* line, long count) {
  std::memcpy(line, "File number: ", 13);
  char digits[20];
  const std::size_t n = static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, count).ptr - digits);
  const std::size_t pad = n < 5 ? 5 - n : 0;
  std::memset(line + 13, ' ', pad);
  std::memcpy(line + 13 + pad, digits, n);
  return 13 + pad + n;
}

std::size_t PutTableLine(char* line, const DifRecord& record, bool omitAttributes,
                         std::size_t titleWidth, Tabs tabs) {
  // The fixed part: spaces and bars, then each field put over them.
  static constexpr char kFixed[] = "            |     |";
  const std::size_t fixed = omitAttributes ? 13 : 19;
  std::memcpy(line, kFixed, 19);
  CopyBytes(line, record.EntryName.data(), FixedFieldBytes(record.EntryName, 8));
  CopyBytes(line + 8, record.EntryExtension.data(), FixedFieldBytes(record.EntryExtension, 4));
  if (!omitAttributes) PutAttributeColumn(record.FlagByte, line + 13);
  char* const title = line + fixed;
  return fixed + (tabs == Tabs::kRemoved ? PutTitleCutWithoutTabs(title, record.EntryTitle, titleWidth)
                                         : PutTitleCut(title, record.EntryTitle, titleWidth));
}
