#include "dos/entry_time.h"

namespace {

// The last two digits of a value below 100, with a leading zero.
void AppendTwoDigits(std::string& out, unsigned value) {
  out += static_cast<char>('0' + value / 10 % 10);
  out += static_cast<char>('0' + value % 10);
}

unsigned LowByte(const std::string& word) { return word.size() > 0 ? static_cast<unsigned char>(word[0]) : 0; }
unsigned HighByte(const std::string& word) { return word.size() > 1 ? static_cast<unsigned char>(word[1]) : 0; }

}  // namespace

std::string EntryTimeText(const std::string& word) {
  const unsigned lo = LowByte(word), hi = HighByte(word);
  const unsigned seconds = (lo & 0x1F) * 2;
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
