#include "runtime/name_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every name comes back as it went in, empty ones, NULs and Shift-JIS
// bytes included, whatever stands next to it in the packed text.
TEST(NameTableTest, NamesComeBackAsTheyWentIn) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {""},
      {"", "", ""},
      {"", "*.IFF"},
      {"ABC.IFF", "", "SUB\\IN.IFF", std::string("A\0B", 3), "\x82\xA0\x5C.IFF", std::string(300, 'q')},
  };
  for (const std::vector<std::string>& names : cases) {
    const NameTable table(names);
    ASSERT_EQ(table.size(), names.size());
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
      EXPECT_EQ(table[i], names[i]) << i;
      bytes += names[i].size();
    }
    EXPECT_EQ(table.bytes(), bytes);

    NameTable grown(1);
    for (std::size_t i = 1; i < names.size(); ++i) grown.push_back(names[i]);
    if (!names.empty()) {
      EXPECT_EQ(grown == table, names[0].empty());
    }
  }
  NameTable table(2);
  EXPECT_EQ(table.size(), 2u);
  EXPECT_EQ(table[1], "");
  table.clear();
  EXPECT_TRUE(table.empty());
}

}  // namespace
