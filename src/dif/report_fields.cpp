#include "dif/report_fields.h"

#include "dif/dif_file.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "dif/byte_search.h"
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

// The next tab character in [from, end) of the text that starts at p, or
// end: a tab right after a lead byte is that character's second byte.
const char* NextTab(const char* p, const char* from, const char* end) {
  const char* tab = FindByte(from, end, '\t');
  while (tab != end && !CharacterStartsAt(p, tab - p)) tab = FindByte(tab + 1, end, '\t');
  return tab;
}

// The title cut of `text` put at `out` (room for n bytes); how many bytes
// it has.
std::size_t PutTitleCut(char* out, std::string_view text, std::size_t n) {
  const std::size_t cut = text.size() < n ? text.size() : n;
  std::memcpy(out, text.data(), cut);
  return TrimmedCut(out, cut);
}

// The same of the text without its tabs.
std::size_t PutTitleCutWithoutTabs(char* out, std::string_view text, std::size_t n) {
  const char* const p = text.data();
  const char* const end = p + WithoutLoneLeadByte(p, text.size());
  // The text between the tabs, up to n bytes. What is gathered is walked by
  // characters as the text is: the tabs taken out are whole characters.
  std::size_t put = 0;
  for (const char* from = p;; from += 1) {
    const char* tab = NextTab(p, from, end);
    const std::size_t take = std::min<std::size_t>(tab - from, n - put);
    std::memcpy(out + put, from, take);
    put += take;
    if (put == n || tab == end) break;
    from = tab;
  }
  return TrimmedCut(out, put);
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

void RemoveTabs(std::string& text) {
  char* const p = text.data();
  const char* const end = p + WithoutLoneLeadByte(p, text.size());
  std::size_t out = 0;
  for (const char* from = p;; ) {
    const char* tab = NextTab(p, from, end);
    std::memmove(p + out, from, tab - from);
    out += tab - from;
    if (tab == end) break;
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

void AppendTableLine(std::string& line, const DifRecordView& record, bool omitAttributes,
                     std::size_t titleWidth, Tabs tabs) {
  // Room for the longest line, spaces, then each field put over them.
  const std::size_t at = line.size();
  const std::size_t fixed = omitAttributes ? 13 : 19;
  line.resize(at + fixed + titleWidth, ' ');
  char* p = line.data() + at;
  std::memcpy(p, record.EntryName.data(), FixedFieldBytes(record.EntryName, 8));
  std::memcpy(p + 8, record.EntryExtension.data(), FixedFieldBytes(record.EntryExtension, 4));
  p[12] = '|';
  if (!omitAttributes) {
    PutAttributeColumn(record.FlagByte, p + 13);
    p[18] = '|';
  }
  const std::size_t title = tabs == Tabs::kRemoved
                                ? PutTitleCutWithoutTabs(p + fixed, record.EntryTitle, titleWidth)
                                : PutTitleCut(p + fixed, record.EntryTitle, titleWidth);
  line.resize(at + fixed + title);
}
