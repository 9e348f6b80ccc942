// The archive's folding against the table every search of the archive is
// held to (tests/data/folding_cases.tsv).
#include "archive_store/folding.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

TEST(Folding, EveryCaseOfTheTable) {
  std::ifstream table(DEVAZU_SOURCE_DIR "/tests/data/folding_cases.tsv");
  ASSERT_TRUE(table.good());
  int cases = 0;
  for (std::string line; std::getline(table, line);) {
    if (line.empty() || line[0] == '#') continue;
    const std::size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    const std::string text = line.substr(0, tab), folded = line.substr(tab + 1);
    EXPECT_EQ(Folded(text), folded) << text;
    // Folded twice is folded once: a folded query finds what it folds to.
    EXPECT_EQ(Folded(folded), folded) << folded;
    ++cases;
  }
  EXPECT_GT(cases, 20);
}

TEST(Folding, BytesThatBeginNoCharacterStayAndNeverBecomeTheSeparators) {
  const std::string bytes("A\x80\xC3(\xE3\x81\xFF\xFE", 9);
  EXPECT_EQ(Folded(bytes), std::string("a\x80\xC3(\xE3\x81\xFF\xFE", 9));
  EXPECT_EQ(Folded(std::string("\xEF\xBD", 2)), std::string("\xEF\xBD", 2));  // cut inside ｶ
}

}  // namespace
