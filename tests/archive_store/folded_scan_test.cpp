// The folded block scan against std::string_view::find: every needle at
// every place of blocks around the vector widths, and random ones.
#include "archive_store/folded_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

TEST(FoldedScan, FindsWhatFindFindsAtEveryPlace) {
  std::mt19937 random(7);
  // A small alphabet, so that first and last bytes match often and the
  // middle decides.
  const std::string letters = "ab\xE3\x81\xFF";
  for (std::size_t size = 0; size < 80; ++size) {
    for (int round = 0; round < 40; ++round) {
      std::string block(size, 'a');
      for (char& c : block) c = letters[random() % letters.size()];
      const std::size_t n = 1 + random() % 6;
      std::string needle(n, 'a');
      for (char& c : needle) c = letters[random() % letters.size()];
      const std::size_t from = size == 0 ? 0 : random() % (size + 1);
      const std::size_t want = std::string_view(block).find(needle, from);
      EXPECT_EQ(FindFolded(block, from, needle), want == std::string_view::npos ? block.size() : want)
          << "size " << size << " from " << from << " needle " << needle;
    }
  }
}

TEST(FoldedScan, AHitAtTheVeryEndAndNonePastIt) {
  std::string block(100, 'x');
  block.replace(96, 4, "\xE8\xAD\xB0\xE4");
  EXPECT_EQ(FindFolded(block, 0, "\xE8\xAD\xB0\xE4"), 96u);
  EXPECT_EQ(FindFolded(block, 97, "\xE8\xAD\xB0\xE4"), 100u);
  EXPECT_EQ(FindFolded(block, 0, "\xE4x"), 100u);
  EXPECT_EQ(FindFolded(block, 100, "x"), 100u);
}

}  // namespace
