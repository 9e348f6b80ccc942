// The one-pass texts of the exports against the way they are made apart:
// converted by PutCp932AsUtf8, then escaped by RapidJSON's writer or with
// their double quotes doubled.
#include "export/text_put.h"

#include <gtest/gtest.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string>
#include <vector>

#include "dos/cp932.h"

namespace {

struct Made {
  std::string bytes;
  bool exact;
};

Made Apart(TextEscape escape, const std::string& sjis) {
  std::string utf8(sjis.size() * 3 + 3, '\0');
  bool exact;
  utf8.resize(dos::PutCp932AsUtf8(sjis, utf8.data(), exact));
  if (escape == TextEscape::kJson) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> json(buffer);
    json.String(utf8.data(), static_cast<rapidjson::SizeType>(utf8.size()));
    return {std::string(buffer.GetString() + 1, buffer.GetSize() - 2), exact};
  }
  std::string quoted;
  for (char c : utf8) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return {quoted, exact};
}

Made OnePass(TextEscape escape, const std::string& sjis) {
  // Guard bytes after the room show a write past it.
  std::vector<char> room(TextRoom(sjis.size()) + 16, '\x5A');
  bool exact = false;
  char* end = PutText(escape, sjis, room.data(), exact);
  for (std::size_t i = TextRoom(sjis.size()); i < room.size(); ++i) EXPECT_EQ(room[i], '\x5A');
  return {std::string(room.data(), end), exact};
}

void ExpectSame(const std::string& sjis) {
  for (TextEscape escape : {TextEscape::kJson, TextEscape::kCsv}) {
    const Made apart = Apart(escape, sjis), onePass = OnePass(escape, sjis);
    ASSERT_EQ(onePass.bytes, apart.bytes) << "escape " << static_cast<int>(escape) << " of " << ::testing::PrintToString(sjis);
    ASSERT_EQ(onePass.exact, apart.exact) << ::testing::PrintToString(sjis);
  }
}

TEST(TextPutTest, TrickyTexts) {
  const std::string cases[] = {
      "",
      "plain ascii",
      "a \"quoted\" word and a back\\slash",
      std::string("\x00\x01\x1F\x7F\t\n\r\b\f", 9),
      "\x82\xa0\x82\xa2",                 // kana
      "\x82",                             // a lone lead byte at the end
      "\x82\"",                           // a lead byte before a quote
      "\x82\\ and \x81\x5f",              // before a backslash; a 0x5C trail
      "\x81\x5c\x81\x5c",                 // pairs with a 0x5C trail byte
      "\xb1\xb2\xb3",                     // half-width kana
      "\x80\xa0\xfd\xfe\xff",             // bytes that are no character
      "\x87\x40\xed\x40\xfa\x40",         // NEC and IBM codes (one of two codes)
      "\x85\x40\xeb\x40",                 // unassigned pairs
      "The title of record 1 in folder 1\t\x82\xa0",
      "0123456789abcdef\"0123456789abcdef\\0123456789abcdef\t",
      "\x8e\xca\x90\x5e\x8b\x9e\x93\x73 1998 \t\x97\xb7\x8d\x73\x82\xcc\x8b\x4c\x98\x5e\x81\x40",
      "0123456789abcde\x82\xa0 0123456789abcde\x82",
  };
  for (const std::string& text : cases) ExpectSame(text);
}

TEST(TextPutTest, EveryByteAndEveryPair) {
  for (int b = 0; b < 256; ++b) {
    ExpectSame(std::string(1, static_cast<char>(b)));
    for (int t = 0; t < 256; ++t) {
      const std::string pair = {static_cast<char>(b), static_cast<char>(t)};
      ExpectSame(pair);
    }
  }
}

// Each awkward byte at every place of a text longer than the 16 bytes taken
// at a time, amid plain bytes and amid kanji.
TEST(TextPutTest, AwkwardBytesAtEveryPlace) {
  const std::string awkward[] = {"\"", "\\", std::string(1, '\0'), "\x1f", "\x7f", "\t", "\x82", "\x82\xa0", "\xff"};
  for (const std::string& around : {std::string(40, 'x'), std::string("\x8e\xca\x90\x5e").append(36, 'y')}) {
    for (const std::string& a : awkward) {
      for (std::size_t at = 0; at <= around.size(); ++at) ExpectSame(around.substr(0, at) + a + around.substr(at));
    }
  }
}

TEST(TextPutTest, HexAndDecimal) {
  char out[64];
  const std::string bytes("\x00\x10\xab\xff", 4);
  EXPECT_EQ(std::string(out, PutHex(bytes, out)), "0010abff");
  for (int v : {0, 9, 10, 99, 100, 255}) EXPECT_EQ(std::string(out, PutDecimal(static_cast<std::uint8_t>(v), out)), std::to_string(v));
}

}  // namespace
