#include "lib/s_time.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Case {
  std::string text;
  double seconds;
  std::string textAfter;
};

TEST(TimeToSecondsTest, Cases) {
  const std::vector<Case> cases = {
      {"23:59:58", 86398, "23:59:58"},
      {"00:00:00", 0, "00:00:00"},
      {"9:05:30", 32730, "09:05:30"},   // widened in place
      {"09:05", 32700, "09:05:00"},
      {"9:05", 32700, "09:05:00"},
      {"", 0, "0:00"},
      {" 9:05", 32700, " 9:05:00"},     // a piece with a leading blank
      {"10:75:00", 40500, "10:75:00"},  // minute 75 is not refused
      {"5", 18000, "05:00"},
      {"12", 3600, "012:00"},           // hours "01", minutes ":0", seconds "00"
      {"AB:CD:EF", 0, "AB:CD:EF"},
      {"12:34:.5", 45240.5, "12:34:.5"},  // pieces are not rounded
      {"1.5:00:00", 3900, "01.5:00:00:00"},  // 9 bytes: widened twice, minutes "5:"
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    EXPECT_DOUBLE_EQ(TimeToSeconds(text), c.seconds) << c.text;
    EXPECT_EQ(text, c.textAfter) << c.text;
  }
}

}  // namespace
