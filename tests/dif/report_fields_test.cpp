#include "dif/report_fields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/s_str.h"
#include "support/scratch.h"

namespace {

TEST(FixedFieldTest, Cases) {
  struct Case {
    std::string text;
    std::size_t width;
    std::string field;
  };
  const std::vector<Case> cases = {
      {"", 8, "        "},
      {"ABC", 8, "ABC     "},
      {"ABCDEFGH", 8, "ABCDEFGH"},
      {"ABCDEFGHI", 8, "ABCDEFGH"},
      {"ABCDEFG\x82\xA0", 8, "ABCDEFG "},            // the 8th byte is a lead byte
      {"ABCDEF\x82\xA0Z", 8, "ABCDEF\x82\xA0"},       // the character ends at the 8th byte
      {"\x82\xA0\x82\xA0\x82\xA0\x82\xA0Z", 8, "\x82\xA0\x82\xA0\x82\xA0\x82\xA0"},
      {"A\x82\xA0\x82\xA0\x82\xA0\x82\xA0", 8, "A\x82\xA0\x82\xA0\x82\xA0 "},
      // 0x82 0x82 is one character: the second 0x82 is no lead byte here.
      {"ABCDEF\x82\x82Z", 8, "ABCDEF\x82\x82"},
      {"\xB1\xB2\xB3\xB4\xB5", 4, "\xB1\xB2\xB3\xB4"},  // half-width kana are single bytes
      {"ABC\x82\xA0", 4, "ABC "},
      {"ABC\x82", 4, "ABC\x82"},                      // 4 bytes: written whole
  };
  for (const Case& c : cases) {
    std::string line = "|";
    AppendFixedField(line, c.text, c.width);
    EXPECT_EQ(line, "|" + c.field) << c.text;
  }
}

TEST(CountFieldTest, RightAlignedInFive) {
  const std::vector<std::pair<long, std::string>> cases = {
      {0, "    0"}, {7, "    7"}, {12345, "12345"}, {32768, "32768"}, {100000, "100000"}};
  for (const auto& [count, field] : cases) {
    std::string line = "File number: ";
    AppendCountField(line, count);
    EXPECT_EQ(line, "File number: " + field);
  }
}

TEST(TitleCutTest, Cases) {
  struct Case {
    std::string text;
    std::size_t n;
    std::string cut;
  };
  const std::string a59(59, 'a');
  const std::vector<Case> cases = {
      {"", 60, ""},
      {"Notes", 60, "Notes"},
      {"Notes   ", 60, "Notes"},
      {"  ", 60, ""},
      {"Notes" + SJ("　　") + " " + SJ("　"), 60, "Notes"},
      {SJ("　表題　"), 60, SJ("　表題")},                    // leading spaces stay
      {a59 + "\x82\xA0" + "b", 60, a59 + "\x82"},            // byte cut leaves the lead byte
      {a59 + " x", 60, a59},                                 // spaces at the cut go
      {std::string(58, 'a') + "\x81\x40" + "b", 60, std::string(58, 'a')},
      {std::string(70, 'z'), 66, std::string(66, 'z')},
      // 0x88 0x81 is one character; the "@" after it is no half of a
      // full-width space.
      {"A\x88\x81@", 60, "A\x88\x81@"},
      {"A\x88\x81@ ", 60, "A\x88\x81@"},
      {"A\x81\x40\x81\x40", 60, "A"},
      {"A\x81", 60, "A\x81"},                                // a lone lead byte is kept
      {"A\x82 ", 60, "A\x82 "},                              // 0x82 0x20 is one character
      {"\x82\x82\x82 ", 60, "\x82\x82\x82 "},
      {"\x82\x82 ", 60, "\x82\x82"},
  };
  for (const Case& c : cases) {
    std::string line = "|";
    AppendTitleCut(line, c.text, c.n);
    EXPECT_EQ(line, "|" + c.cut) << c.text;
  }
}

TEST(RemoveTabsTest, SameAsRemoveChar) {
  struct Case {
    std::string text, removed;
  };
  const std::vector<Case> cases = {
      {"", ""},
      {"\t", ""},
      {"A\tB\t", "AB"},
      {"\t\t\x82\xA0\t\x82\xA0\t", "\x82\xA0\x82\xA0"},
      {"A\x82\tB", "A\x82\tB"},             // the tab is the kanji's second byte
      {"\x82\x82\tB\t", "\x82\x82" "B"},      // 0x82 0x82 is one character, the tab is one
      {"\x82\x82\x82\t", "\x82\x82\x82\t"},
      {"AB\x82", "AB"},                      // a lead byte ending the text goes
      {"A\t\x82", "A"},
      {"\x82\xA0\x82", "\x82\xA0"},
      {"\x82\x82\x82", "\x82\x82"},
      {"\x82\x82", "\x82\x82"},
      {"\xB1\t\xB2", "\xB1\xB2"},           // half-width kana are single bytes
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    RemoveTabs(text);
    EXPECT_EQ(text, c.removed) << c.text;
    EXPECT_EQ(text, RemoveChar(c.text, "\t")) << c.text;
  }
}

}  // namespace
