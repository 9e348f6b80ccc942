/*
 * Checks DateToDayNumber against tables of exact day numbers and against a plain walk through the
 * calendar. Day 1 is 1600/01/01, and earlier dates give zero or less. The function may rewrite the
 * text it is given, so the tests pass copies and the tables also check the text left behind.
 */
#include "lib/s_date.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Case {
  std::string text;
  int32_t day;
  // Differs from text only for two-digit years: 00 to 50 become 20xx, 51 to 99 become 19xx.
  std::string textAfter;
};

TEST(DateToDayNumberTest, Cases) {
  // 1994/05/12 is 143906 days before 1994, 120 for January to April, and 12: 144038. Days are not
  // checked against the month, so 1994/02/40 gives 143906 + 31 + 40 = 143977.
  const std::vector<Case> cases = {
      {"1994/05/12", 144038, "1994/05/12"},
      {"94/05/12", 144038, "1994/05/12"},  // two-digit year widened in place
      {"50/01/01", 164361, "2050/01/01"},
      {"51/01/01", 128201, "1951/01/01"},
      {"00/01/01", 146098, "2000/01/01"},
      {"1600/01/01", 1, "1600/01/01"},
      {"1980/01/01", 138793, "1980/01/01"},
      {"2000/01/01", 146098, "2000/01/01"},
      {"2000/02/29", 146157, "2000/02/29"},
      {"2000/03/01", 146158, "2000/03/01"},
      {"1900/02/28", 109632, "1900/02/28"},
      {"1900/03/01", 109633, "1900/03/01"},  // 1900 is no leap year
      {"2107/12/31", 185543, "2107/12/31"},
      {"1599/12/31", 0, "1599/12/31"},
      {"1994-05-12", 144038, "1994-05-12"},   // separators are not looked at
      {"1994/ 5/12", 144038, "1994/ 5/12"},   // a piece with a leading blank
      {"1994/5/12", 144038, "1994/5/12"},     // 9 bytes: not widened, month piece "5/"
      {"1994/05/012", 144038, "1994/05/012"}, // 11 bytes: day from the last 2 bytes
      {"1994/13/01", 143907, "1994/13/01"},  // month 13 adds nothing
      {"1994/00/01", 143907, "1994/00/01"},
      {"1994/-1/01", 143907, "1994/-1/01"},
      {"2000/13/01", 146099, "2000/13/01"},   // leap year, month above 2
      {"1994/02/40", 143977, "1994/02/40"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(DateToDayNumber(text), c.day) << c.text;
    EXPECT_EQ(text, c.textAfter) << c.text;
  }
}

TEST(DateToDayNumberTest, RealPiecesRoundHalfToEven) {
  // Takes the text by value because the function needs a string it can change, which a literal is
  // not.
  auto day = [](std::string text) { return DateToDayNumber(text); };
  EXPECT_EQ(day("2.5/01/01"), day("0002/01/01"));  // 9 bytes, year piece "2.5/"
  EXPECT_EQ(day("3.5/01/01"), day("0004/01/01"));
  EXPECT_EQ(day("1994/05/1."), day("1994/05/01"));
}

TEST(DateToDayNumberTest, ShortTextsReadOnlyExistingBytes) {
  struct Short {
    std::string text;
    int32_t day;
  };
  // 1600 years of 365 days plus 388 leap days. The text "7" adds 7 * 365 + 2 + 7 = 2564 to it.
  const int32_t yearZero = -584388;  // year 0, month 0, day 0
  const std::vector<Short> cases = {
      {"", yearZero},
      {"7", -581824},  // year 7, no month, day 7
      {"ABCD/EF/GH", yearZero},
      {"1994", 144000},  // year 1994, no month, day "94"
      {"1994/5", 144026},  // month "5", day "/5" is 0
  };
  for (const Short& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(DateToDayNumber(text), c.day) << c.text;
    EXPECT_EQ(text, c.text);
  }
}

bool IsLeap(int y) { return y % 4 == 0 && (y % 400 == 0 || y % 100 != 0); }

TEST(DateToDayNumberTest, ConsecutiveDaysFrom1600To2107) {
  const int length[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Counted up one per date, independently of the function, so a skipped or doubled day fails at
  // once.
  int32_t expected = 1;
  char buffer[32];
  for (int y = 1600; y <= 2107; ++y) {
    for (int m = 1; m <= 12; ++m) {
      const int days = length[m - 1] + (m == 2 && IsLeap(y) ? 1 : 0);
      for (int d = 1; d <= days; ++d, ++expected) {
        std::snprintf(buffer, sizeof buffer, "%04d/%02d/%02d", y, m, d);
        std::string text = buffer;
        ASSERT_EQ(DateToDayNumber(text), expected) << buffer;
      }
    }
  }
  EXPECT_EQ(expected - 1, 185543);
}

}  // namespace
