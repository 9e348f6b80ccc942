#include "report/report_fields.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "lib/s_str.h"
#include "testkit/scratch.h"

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

// The title cut walked from the text's start, character by character: the
// first n bytes, then the spaces and full-width spaces that end them.
std::string NaiveTitleCut(const std::string& text, std::size_t n) {
  const std::string cut = text.substr(0, n);
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < cut.size(); i += IsLeadByte(static_cast<unsigned char>(cut[i])) ? 2 : 1) {
    starts.push_back(i);
  }
  std::size_t end = cut.size();
  while (!starts.empty()) {
    const std::string last = cut.substr(starts.back(), end - starts.back());
    if (last != " " && last != "\x81\x40") break;
    end = starts.back();
    starts.pop_back();
  }
  return cut.substr(0, end);
}

// Texts of the bytes that matter here (tabs, spaces, "@", lead bytes,
// 0x81), of every length up to well past the 64 bytes looked at at once,
// against the cut made the slow way.
TEST(TitleCutTest, SameAsTheCutWalkedFromTheStart) {
  const char alphabet[] = {'a', ' ', '\t', '@', '\x81', '\x82', '\xA0', '\x9F', '\xE0', '\xB1'};
  std::uint32_t seed = 7;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  for (int round = 0; round < 4000; ++round) {
    std::string text;
    const std::size_t length = next() % 150;
    // Mostly plain text with a few of the others, or any bytes at all.
    const bool dense = round % 4 == 0;
    for (std::size_t i = 0; i < length; ++i) {
      const unsigned pick = next() % (dense ? 10 : 40);
      text += pick < 10 ? alphabet[pick] : static_cast<char>('A' + pick % 26);
    }
    for (std::size_t n : {0u, 1u, 2u, 59u, 60u, 66u, 200u}) {
      // After what the line held already.
      std::string line(1, '|');
      AppendTitleCut(line, text, n);
      ASSERT_EQ(line.substr(1), NaiveTitleCut(text, n)) << round << " " << n;
      line.resize(1);
      AppendTitleCutWithoutTabs(line, text, n);
      ASSERT_EQ(line.substr(1), NaiveTitleCut(RemoveChar(text, "\t"), n)) << round << " " << n;
    }
    std::string removed = text;
    RemoveTabs(removed);
    ASSERT_EQ(removed, RemoveChar(text, "\t")) << round;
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
