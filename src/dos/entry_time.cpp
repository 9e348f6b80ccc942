/*
 * Converts time stamps to the packed 16-bit time and date words of a directory entry, and such
 * words, held as two-byte strings, to text. Values too early or too late for the words are clamped
 * while packing.
 */
#include "dos/entry_time.h"

#include <ctime>

namespace {

// The last two digits of a value below 100, with a leading zero.
void AppendTwoDigits(std::string& out, unsigned value) {
  out += static_cast<char>('0' + value / 10 % 10);
  out += static_cast<char>('0' + value % 10);
}

// A missing byte counts as 0, so an empty string comes out as 00:00:00 or 1980/00/00.
unsigned LowByte(const std::string& word) { return word.size() > 0 ? static_cast<unsigned char>(word[0]) : 0; }
unsigned HighByte(const std::string& word) { return word.size() > 1 ? static_cast<unsigned char>(word[1]) : 0; }

}  // namespace

std::string EntryTimeText(const std::string& word) {
  const unsigned lo = LowByte(word), hi = HighByte(word);
  const unsigned seconds = (lo & 0x1F) * 2;
  // The minutes straddle both bytes: for the word 0x645C, 0x5C gives 2 and 0x64 gives 4 * 8, so
  // 34.
  const unsigned minutes = (lo & 0xE0) / 32 + (hi & 0x07) * 8;
  const unsigned hours = (hi & 0xF8) / 8;
  std::string text;
  text.reserve(8);
  AppendTwoDigits(text, hours);
  text += ':';
  AppendTwoDigits(text, minutes);
  text += ':';
  AppendTwoDigits(text, seconds);
  return text;
}

std::string EntryDateText(const std::string& word) {
  const unsigned lo = LowByte(word), hi = HighByte(word);
  const unsigned day = lo & 0x1F;
  const unsigned month = (lo & 0xE0) / 32 + (hi & 0x01) * 8;
  const unsigned year = (hi & 0xFE) / 2 + 1980;
  std::string text = std::to_string(year);
  text.reserve(10);
  text += '/';
  AppendTwoDigits(text, month);
  text += '/';
  AppendTwoDigits(text, day);
  return text;
}

void PackEntryTime(std::int64_t modified, std::uint16_t& timeWord, std::uint16_t& dateWord) {
  const time_t t = static_cast<time_t>(modified);
  struct tm tm {};
  const bool known = localtime_r(&t, &tm) != nullptr;  // fails only far outside the range
  // After a failed localtime_r there is no year to test, so the sign of t tells which end to clamp
  // to.
  if (known ? tm.tm_year + 1900 < 1980 : t < 0) {
    timeWord = 0;
    dateWord = (1 << 5) | 1;
    return;
  }
  if (!known || tm.tm_year + 1900 > 2107) {
    timeWord = static_cast<std::uint16_t>((23 << 11) | (59 << 5) | 29);
    dateWord = static_cast<std::uint16_t>((127 << 9) | (12 << 5) | 31);
    return;
  }
  // Seconds are kept in steps of two, so an odd second is rounded down.
  timeWord = static_cast<std::uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
  dateWord = static_cast<std::uint16_t>(((tm.tm_year + 1900 - 1980) << 9) | ((tm.tm_mon + 1) << 5) |
                                        tm.tm_mday);
}
