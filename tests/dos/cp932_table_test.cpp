// The table conversion of the exports against iconv over the whole text:
// every byte alone, every pair, and texts of random bytes.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "dos/cp932.h"

namespace {

void ExpectSameAsIconv(const std::string& sjis) {
  std::string table = "kept ";
  const bool exact = dos::AppendCp932AsUtf8(sjis, table);
  EXPECT_EQ(table, "kept " + dos::Cp932ToUtf8Lossy(sjis)) << testing::PrintToString(sjis);
  std::string strict, back;
  const bool roundTrips = dos::Cp932ToUtf8(sjis, strict) && dos::Utf8ToCp932(strict, back) && back == sjis;
  EXPECT_EQ(exact, roundTrips) << testing::PrintToString(sjis);
}

TEST(Cp932Table, EveryByteAndPairAsIconvConvertsThem) {
  for (int a = 0; a < 256; ++a) {
    ExpectSameAsIconv(std::string(1, static_cast<char>(a)));
    for (int b = 0; b < 256; ++b) {
      // With ASCII around it, so that a pair's first byte also stands
      // last but one, and a lone lead byte meets an ASCII byte.
      ExpectSameAsIconv(std::string{static_cast<char>(a), static_cast<char>(b), 'x'});
    }
  }
}

TEST(Cp932Table, RandomTextsAsIconvConvertsThem) {
  std::mt19937 random(932);
  // Mostly lead and second bytes, so that pairs, lone lead bytes and
  // unmapped pairs all come up.
  const std::string pool = "\x81\x82\x83\x85\x88\x95\x9f\xe0\xea\xeb\xf0\xfc\xfd\x40\x5c\x7f\x80\xa0\xa4\xdf\xfe\x41\x0a\x09";
  for (int n = 0; n < 20000; ++n) {
    std::string text;
    const int length = static_cast<int>(random() % 24);
    for (int i = 0; i < length; ++i) text += pool[random() % pool.size()];
    ExpectSameAsIconv(text);
  }
}

TEST(Cp932Table, Examples) {
  struct Case {
    std::string sjis, utf8;
    bool exact;
  };
  const Case cases[] = {
      {"", "", true},
      {"\x8e\xca\x90\x5e\tA", "写真\tA", true},
      {"A\x82", "A\xEF\xBF\xBD", false},                     // a lone lead byte at the end
      {"\x85\x40Z", "\xEF\xBF\xBD@Z", false},                 // an unmapped pair
      {"\xb1\xdd", "\xEF\xBD\xB1\xEF\xBE\x9D", true},         // half-width kana
      {"\x87\x90", "\xE2\x89\x92", false},                      // NEC's code of the sign U+2252
      {"\x81\xe0", "\xE2\x89\x92", true},                       // the sign's own code
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(dos::AppendCp932AsUtf8(c.sjis, out), c.exact);
    EXPECT_EQ(out, c.utf8);
  }
}

}  // namespace
