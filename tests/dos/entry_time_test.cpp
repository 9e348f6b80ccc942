/*
 * Checks the texts made from a two-byte packed word, read once as a time and once as a date. A
 * table gives exact texts for chosen words; a run over all 65536 words checks the form and packs
 * the digits back into the word.
 */
#include "dos/entry_time.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

struct Case {
  std::string word;  // low byte first
  const char* time;
  const char* date;
};

TEST(EntryTimeTest, WordsAsText) {
  // Words holding a zero byte pass their length, since the bare literal would end there.
  const std::vector<Case> cases = {
      {std::string("\x00\x00", 2), "00:00:00", "1980/00/00"},
      {std::string("\x21\x00", 2), "00:01:02", "1980/01/01"},
      {std::string("\x20\x00", 2), "00:01:00", "1980/01/00"},
      {std::string("\x00\x01", 2), "00:08:00", "1980/08/00"},
      {std::string("\x00\x08", 2), "01:00:00", "1984/00/00"},
      {"\xB5\x68", "13:05:42", "2032/05/21"},
      {"\x67\x1E", "03:51:14", "1995/03/07"},
      {"\x7D\xBF", "23:59:58", "2075/11/29"},
      {"\x9F\x31", "06:12:62", "2004/12/31"},  // fields are never validated
      {"\xFF\xFF", "31:63:62", "2107/15/31"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EntryTimeText(c.word), c.time) << c.time;
    EXPECT_EQ(EntryDateText(c.word), c.date) << c.date;
  }
}

// Every word, lead bytes included, gives digits at fixed places: no blank,
// no sign, no double-byte reading of the two bytes.
TEST(EntryTimeTest, EveryWordHasTheFixedForm) {
  // An int, as a 16-bit counter would wrap to 0 and never end the loop.
  for (int w = 0; w <= 0xFFFF; ++w) {
    const std::string word{static_cast<char>(w & 0xFF), static_cast<char>(w >> 8)};
    const std::string time = EntryTimeText(word);
    const std::string date = EntryDateText(word);
    ASSERT_EQ(time.size(), 8u) << w;
    ASSERT_EQ(date.size(), 10u) << w;
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(i == 2 || i == 5 ? time[i] == ':' : std::isdigit(static_cast<unsigned char>(time[i]))) << time;
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(i == 4 || i == 7 ? date[i] == '/' : std::isdigit(static_cast<unsigned char>(date[i]))) << date;
    // Seconds are stored halved: 13:05:42 gives 13 * 2048 + 5 * 32 + 21 = 26805, which is 0x68B5.
    ASSERT_EQ(std::stoi(time.substr(0, 2)) * 2048 + std::stoi(time.substr(3, 2)) * 32 +
                  std::stoi(time.substr(6, 2)) / 2,
              w);
    // Years count from 1980: 2032/05/21 gives 52 * 512 + 5 * 32 + 21, again 26805.
    ASSERT_EQ((std::stoi(date.substr(0, 4)) - 1980) * 512 + std::stoi(date.substr(5, 2)) * 32 +
                  std::stoi(date.substr(8, 2)),
              w);
  }
}

}  // namespace
