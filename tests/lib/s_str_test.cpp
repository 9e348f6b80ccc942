#include "lib/s_str.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

TEST(IsLeadByteTest, RangeEdges) {
  for (int b = 0; b < 256; ++b) {
    const bool expected = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    EXPECT_EQ(IsLeadByte(static_cast<unsigned char>(b)), expected) << b;
  }
}

TEST(CharCountTest, Cases) {
  struct Case {
    std::string text;
    int count;
  };
  const std::vector<Case> cases = {
      {"", 0},
      {"ABC", 3},
      {"\x82\xA0\x82\xA2", 2},        // two kana
      {"A\x82", 1},                   // lone lead byte at the end is not counted
      {"\x82", 0},
      {"\x82\x00"s "A", 2},           // a NUL after a lead byte is its second byte
      {"\xB1\xB2", 2},                // half-width katakana are single bytes
      {"\xE0\x40\xFC", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(CharCount(c.text), c.count) << c.text;
}

TEST(CharMidTest, Cases) {
  struct Case {
    std::string text;
    int start;
    int count;
    std::string result;
  };
  const std::string mixed = "A\x82\xA0" "B\x88\x9F";  // A, kana, B, kanji
  const std::vector<Case> cases = {
      {mixed, 1, 1, "A"},
      {mixed, 2, 1, "\x82\xA0"},
      {mixed, 2, 2, "\x82\xA0" "B"},
      {mixed, 4, 1, "\x88\x9F"},
      {mixed, 4, 5, "\x88\x9F"},
      {mixed, 5, 1, ""},
      {mixed, 1, 0, ""},
      {mixed, 1, INT_MAX, mixed},
      {"A\x82", 2, 1, "\x82"},         // a trailing lead byte is included when reached
      {"A\x82", 1, 5, "A\x82"},
      {"\x82\x5C" "A", 2, 1, "A"},     // 0x5C after a lead byte is no character of its own
      {"", 1, 1, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CharMid(c.text, c.start, c.count), c.result) << c.start << "," << c.count;
  }
}

TEST(CharMidTest, OutsideContractThrows) {
  EXPECT_THROW(CharMid("ABC", 0, 1), std::invalid_argument);
  EXPECT_THROW(CharMid("ABC", -3, 1), std::invalid_argument);
  EXPECT_THROW(CharMid("ABC", 1, -1), std::invalid_argument);
}

TEST(RemoveCharTest, Cases) {
  struct Case {
    std::string text;
    std::string ch;
    std::string result;
  };
  const std::vector<Case> cases = {
      {"A\tB\t", "\t", "AB"},
      {"\t\t", "\t", ""},
      {"A\tB\x82", "\t", "AB"},                          // trailing lead byte dropped too
      {"AB\x82", "\t", "AB"},                            // ... also when nothing matches
      {"\x82\t" "B\t", "\t", "\x82\t" "B"},              // a tab after a lead byte stays
      {"\x82\xA0X\x82\xA0", "\x82\xA0", "X"},            // double-byte ch
      {"\x95\\A\\", "\\", "\x95\\A"},                    // second bytes are not characters
      {"ABAB", "AB", "ABAB"},                            // ch of two characters: no effect
      {"ABC", "", "ABC"},
      {"", "\t", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(RemoveChar(c.text, c.ch), c.result) << c.text;
}

TEST(TextBeforeTest, Cases) {
  struct Case {
    std::string text;
    std::string ch;
    std::string result;
  };
  const std::string nul(1, '\0');
  const std::vector<Case> cases = {
      {"ABC" + std::string(77, '\0'), nul, "ABC"},
      {"ABC", nul, "ABC"},
      {nul + "ABC", nul, ""},
      {"\x82"s + nul + "X" + nul, nul, "\x82"s + nul + "X"},  // NUL as second byte
      {"AB\x82", nul, "AB\x82"},                           // no match: the text whole
      {"\x82", "\x82", "\x82"},                            // a lone lead byte is never reached
      {"A\x82\xA0" "B", "\x82\xA0", "A"},
      {"ABC", "", "ABC"},
      {"", nul, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextBefore(c.text, c.ch), c.result) << c.text.size();
    if (c.ch.size() == 1 && c.ch[0] == '\0') {
      EXPECT_EQ(BytesBefore(c.text, '\0'), c.result.size()) << c.text.size();
    }
  }
}

// A NUL found far in is taken only where a character begins: the run of
// lead-byte values before it decides, however long it is.
TEST(TextBeforeTest, NulAfterRunsOfLeadByteValues) {
  const std::string nul(1, '\0');
  struct Case {
    std::string text;
    std::size_t kept;
  };
  const std::vector<Case> cases = {
      {"A\x82\x82\x82" + nul + "B" + nul, 6},       // \x82\x82, then \x82 NUL is one character
      {"A\x82\x82" + nul + "B", 3},                  // \x82\x82 whole: the NUL begins one
      {"\x88\x9F\x88\x9F\x88" + nul + nul, 6},      // kanji, kanji, \x88 NUL, then the NUL
      {std::string(64, 'x') + "\x81" + nul + nul, 66},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BytesBefore(c.text, '\0'), c.kept) << c.text.size();
    EXPECT_EQ(TextBefore(c.text, nul), c.text.substr(0, c.kept)) << c.text.size();
  }
}

TEST(IntegerHelpersTest, IncrementAndDecrementWrap) {
  struct Case {
    int16_t n;
    int16_t incremented;
    int16_t decremented;
  };
  const std::vector<Case> cases = {
      {0, 1, -1},
      {32767, -32768, 32766},
      {-32768, -32767, 32767},
      {-1, 0, -2},
  };
  for (const Case& c : cases) {
    int16_t up = c.n;
    int16_t down = c.n;
    Increment(up);
    Decrement(down);
    EXPECT_EQ(up, c.incremented) << c.n;
    EXPECT_EQ(down, c.decremented) << c.n;
  }
}

TEST(IntegerHelpersTest, SortPairDescending) {
  int16_t a = -5;
  int16_t b = 3;
  SortPairDescending(a, b);
  EXPECT_EQ(a, 3);
  EXPECT_EQ(b, -5);
  SortPairDescending(a, b);
  EXPECT_EQ(a, 3);
  EXPECT_EQ(b, -5);
}

TEST(DropLeadingTest, Cases) {
  struct Case {
    int n;
    std::string result;
  };
  const std::vector<Case> cases = {{1, "ABCDE"}, {3, "CDE"}, {5, "E"}, {6, ""}, {INT_MAX, ""}};
  for (const Case& c : cases) {
    std::string text = "ABCDE";
    DropLeading(text, c.n);
    EXPECT_EQ(text, c.result) << c.n;
  }
  std::string text = "ABC";
  EXPECT_THROW(DropLeading(text, 0), std::invalid_argument);
  EXPECT_EQ(text, "ABC");
}

TEST(CaseRulesTest, UpperCase) {
  struct Case {
    std::string text;
    std::string result;
  };
  const std::vector<Case> cases = {
      {"abcxyz{`@", "ABCXYZ{`@"},
      {"\x82\x81\x82\x83\x82\x9A", "\x82\x60\x82\x62\x82\x79"},  // full-width a, c, z
      {"\x82\x80\x82\x9B", "\x82\x80\x82\x9B"},                  // just outside the letters
      {"\x81\x46\xB1\x88\x9F", "\x81\x46\xB1\x88\x9F"},          // colon, katakana, kanji
      {"\x88" "a", "\x88" "a"},                                  // second byte never touched
      {"\x83\x82\x82\x83", "\x83\x82\x82\x62"},                  // 0x82 as a second byte
      {"a\x82", "A\x82"},                                        // trailing lead byte kept
      {"", ""},
      // Eight single-byte characters at a time, and around them.
      {"c:\\dir00002\\koru.dif@[`{", "C:\\DIR00002\\KORU.DIF@[`{"},
      {"abcdefgh\x88" "abcdefgh\x82\x81zz", "ABCDEFGH\x88" "aBCDEFGH\x82\x60ZZ"},
      {"\x7F\x60\x7B\x40\x5B\x41\x5A\x61\x7A", "\x7F\x60\x7B\x40\x5B\x41\x5A\x41\x5A"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    UpperCaseText(text);
    EXPECT_EQ(text, c.result) << c.text;
  }
}

TEST(CaseRulesTest, LowerCase) {
  struct Case {
    std::string text;
    std::string result;
  };
  const std::vector<Case> cases = {
      {"ABCXYZ[@", "abcxyz[@"},
      {"\x82\x60\x82\x79", "\x82\x81\x82\x9A"},
      {"\x82\x5F\x82\x7A", "\x82\x5F\x82\x7A"},
      {"\x88" "A", "\x88" "A"},
      {"A\x82", "a\x82"},
      {"C:\\DIR00002\\KORU.DIF@[`{", "c:\\dir00002\\koru.dif@[`{"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    LowerCaseText(text);
    EXPECT_EQ(text, c.result) << c.text;
  }
}

TEST(AppendTextTest, Appends) {
  std::string text = "AB";
  AppendText(text, "\x82\xA0");
  EXPECT_EQ(text, "AB\x82\xA0");
}

TEST(LeadingNumberTest, Cases) {
  struct Case {
    std::string text;
    double value;
  };
  const std::vector<Case> cases = {
      {"", 0},     {"5", 5},      {" 5", 5},     {"5/", 5},     {"\t 7", 7},  {"007", 7},
      {"-3", -3},  {"+3", 3},     {"A5", 0},     {"/5", 0},     {"- 3", 0},   {"1.5", 1.5},
      {".5", 0.5}, {"5.", 5},     {".", 0},      {"-", 0},      {"1E2", 100}, {"1d2", 100},
      {"2e-1", 0.2}, {"1E", 1},   {"1E+", 1},    {"1EX", 1},    {"12 3", 12}, {"0x10", 0},
      {"1E-999", 0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(LeadingNumber(c.text), c.value) << c.text;
  EXPECT_TRUE(std::isinf(LeadingNumber("1E999")));
  EXPECT_LT(LeadingNumber("-1E999"), 0);
}

TEST(RoundToInt16Test, HalvesToEvenAndRangeEnds) {
  struct Case {
    double value;
    int16_t result;
  };
  const std::vector<Case> cases = {
      {0.5, 0},        {1.5, 2},        {2.5, 2},          {-0.5, 0},
      {-1.5, -2},      {-2.5, -2},      {1.4, 1},          {1.6, 2},
      {-1.6, -2},      {32767.5, 32767}, {40000, 32767},   {-32768.5, -32768},
      {-1e9, -32768},  {INFINITY, 32767}, {NAN, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(RoundToInt16(c.value), c.result) << c.value;
}

}  // namespace
