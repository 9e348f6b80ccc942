/*
 * Checks FindInList, which returns the index of the first matching entry between first and last,
 * both included, or -1. A key matches by containment or, with wholeText, by equality, and
 * ignoreCase folds key and entry before they are compared. The tables and keys mix ASCII with
 * double-byte text, since folding goes by characters but the search goes by bytes.
 */
#include "lib/s_find2.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Case {
  const char* what;
  std::vector<std::string> table;  // index 0 is never used by the callers
  std::string key;
  // The bounds may lie outside the table: 1 to 32767 searches what exists, and a range wholly
  // outside it gives -1.
  int16_t first;
  int16_t last;
  int16_t ignoreCase;
  int16_t wholeText;
  int result;
};

TEST(FindInListTest, Cases) {
  const std::vector<std::string> names = {"", "XABCD.IFF", "ABC.IFF"};
  const std::vector<std::string> withEmpty = {"", "ABC.IFF", "", "X"};
  // An empty key is contained in nothing, but with wholeText it equals an empty entry. Folding
  // turns the key "a" into "A" and leaves the "a" after \x88 alone, as it is a second byte; so
  // that row matches only without folding.
  const std::vector<Case> cases = {
      {"first containing entry wins", names, "ABC", 1, 2, 0, 0, 1},
      {"later start", names, "ABC", 2, 2, 0, 0, 2},
      {"ignore case finds", {"", "ABC.IFF"}, "abc", 1, 1, 1, 0, 1},
      {"exact case does not", {"", "ABC.IFF"}, "abc", 1, 1, 0, 0, -1},
      {"entry folded too", {"", "abc.iff"}, "ABC", 1, 1, 1, 0, 1},
      {"whole text", names, "ABC.IFF", 1, 2, 0, 1, 2},
      {"whole text ignoring case", names, "abc.iff", 1, 2, 1, 1, 2},
      {"whole text needs equality", names, "ABC", 1, 2, 0, 1, -1},
      {"trailing space", names, "ABC.IFF ", 1, 2, 0, 1, -1},
      {"empty key containment", names, "", 1, 2, 0, 0, -1},
      {"empty key whole text", withEmpty, "", 1, 3, 0, 1, 2},
      {"empty key whole text, none empty", withEmpty, "", 3, 3, 0, 1, -1},
      {"empty entry contains nothing", withEmpty, "X", 2, 2, 0, 0, -1},
      {"first above last", names, "ABC", 2, 1, 0, 0, -1},
      {"byte search across characters", {"", "\x95\\" "A"}, "\\A", 1, 1, 0, 0, 1},
      {"full-width letters folded", {"", "\x82\x60\x82\x61"}, "\x82\x81\x82\x82", 1, 1, 1, 1, 1},
      {"second bytes not folded", {"", "\x88" "a"}, "a", 1, 1, 1, 0, -1},
      {"second bytes found without folding", {"", "\x88" "a"}, "a", 1, 1, 0, 0, 1},
      {"no match", names, "ZZZ", 1, 2, 1, 0, -1},
      {"last beyond the table", names, "ABC.IFF", 1, 32767, 0, 1, 2},
      {"first below the table", names, "XABCD.IFF", -32768, 2, 0, 1, 1},
      {"range wholly outside", names, "ABC", 3, 100, 0, 0, -1},
      {"empty table", {}, "ABC", 1, 5, 1, 0, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindInList(c.table, c.key, c.first, c.last, c.ignoreCase, c.wholeText), c.result)
        << c.what;
  }
}

TEST(FindInListTest, TableAndKeyUnchangedAfterFolding) {
  const std::vector<std::string> table = {"", "abc.iff", "xyz.iff"};
  // The search runs on a copy, so comparing it with table afterwards shows that folding did not
  // write into the caller's entries.
  std::vector<std::string> copy = table;
  std::string key = "xyz";
  EXPECT_EQ(FindInList(copy, key, 1, 2, 1, 0), 2);
  EXPECT_EQ(copy, table);
  EXPECT_EQ(key, "xyz");
  // A shorter key after a longer one must not see the rest of the old one.
  EXPECT_EQ(FindInList(copy, "ab", 1, 2, 1, 1), -1);
}

}  // namespace
