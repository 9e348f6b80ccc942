#include "merge/name_index.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "lib/s_find2.h"

namespace {

int Lookup(const std::vector<std::string>& names, const std::string& key) {
  NameIndex index;
  BuildNameIndex(names, static_cast<int>(names.size()) - 1, index);
  return FindCandidate(index, key);
}

TEST(NameIndexTest, FirstContainingNameInListOrder) {
  struct Case {
    const char* what;
    std::vector<std::string> names;
    std::string key;
    int want;
  };
  const std::vector<Case> cases = {
      {"contained", {"", "ABC.IFF"}, "AB", 1},
      {"earlier name wins", {"", "XAB.IFF", "ABC.IFF"}, "AB", 1},
      {"earlier non-match skipped", {"", "XYZ.IFF", "ABC.IFF"}, "AB", 2},
      {"key folded", {"", "ABC.IFF"}, "ab", 1},
      {"name folded", {"", "abc.iff"}, "AB", 1},
      {"full-width letters folded", {"", "\x82\x60\x82\x61.IFF"}, "\x82\x81\x82\x82", 1},
      {"second byte not folded", {"", "\x88" "a.IFF"}, "a", -1},
      {"run starting at a second byte", {"", "\x95\\A.IFF"}, "\\A", 1},
      {"empty key", {"", "ABC.IFF"}, "", -1},
      {"no match", {"", "ABC.IFF"}, "ABD", -1},
      {"key longer than the indexed runs", {"", "LONGNAME1.IFF", "LONGNAME2.IFF"}, "LONGNAME2", 2},
      {"long key, first holder of its start lacks the rest", {"", "ABCDEFGHX.IFF", "ZABCDEFGHIJ.IFF"}, "abcdefghij", 2},
      {"long key nowhere", {"", "ABCDEFGHIJ.IFF"}, "ABCDEFGHIK", -1},
      {"whole name as key", {"", "A.IFF", "AB.IFF"}, "ab.iff", 2},
      {"no names", {""}, "AB", -1},
      {"same suffix in several names", {"", "XAB.IFF", "YAB.IFF", "AB.IFF"}, "B.IFF", 1},
      {"key holding a NUL", {"", "AB.IFF", std::string("A\0B.IFF", 7)}, std::string("a\0b", 3), 2},
      {"name holding a NUL", {"", "XB.IFF", std::string("A\0B.IFF", 7)}, "A", 2},
      {"NUL key against the end of a name", {"", "AB", "ABC"}, std::string("B\0", 2), -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Lookup(c.names, c.key), c.want) << c.what;
  }
}

TEST(NameIndexTest, OnlyTheFirstCountNamesTakePart) {
  NameIndex index;
  BuildNameIndex({"", "XYZ.IFF", "ABC.IFF"}, 1, index);
  EXPECT_EQ(FindCandidate(index, "AB"), -1);
}

// The index answers exactly as the list lookup does, over names and keys
// drawn from a small alphabet of letters, lead bytes and second bytes.
TEST(NameIndexTest, AgreesWithTheListLookup) {
  const std::string alphabet = std::string("aAbB.\x82\x60\x81\x88\\", 10);
  std::mt19937 random(6);
  auto text = [&](int most) {
    std::string s;
    for (int n = static_cast<int>(random() % (most + 1)); n > 0; --n) s += alphabet[random() % alphabet.size()];
    return s;
  };
  for (int round = 0; round < 200; ++round) {
    std::vector<std::string> names(1);
    for (int n = 1 + static_cast<int>(random() % 30); n > 0; --n) names.push_back(text(14));
    NameIndex index;
    const int count = static_cast<int>(names.size()) - 1;
    BuildNameIndex(names, count, index);
    for (int k = 0; k < 50; ++k) {
      // Half the keys are cut from a name, so that long keys match too.
      std::string key = text(12);
      const std::string& name = names[1 + random() % count];
      if (k % 2 == 0 && !name.empty()) {
        const std::size_t start = random() % name.size();
        key = name.substr(start, 1 + random() % (name.size() - start));
      }
      ASSERT_EQ(FindCandidate(index, key), FindInList(names, key, 1, static_cast<int16_t>(count), 1, 0))
          << "key " << key;
    }
  }
}

// Many names sharing a long start, as a folder of numbered description
// files has: the run of suffixes a key finds spans many blocks of the
// minimum table, and the first name in list order must still win wherever
// it stands in the run.
TEST(NameIndexTest, ManyNamesWithALongCommonStart) {
  std::vector<std::string> names(1);
  std::mt19937 random(13);
  for (int i = 0; i < 3000; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "record_%07u.iff", static_cast<unsigned>(random() % 5000));
    names.push_back(name);
  }
  NameIndex index;
  const int count = static_cast<int>(names.size()) - 1;
  BuildNameIndex(names, count, index);
  const std::vector<std::string> keys = {"RECORD_", "record_0001", "ORD_00042", "7.IFF", "RECORD_0004999",
                                         "RECORD_00050000", "D_000", "0", "F", "RECORD_0001234.IFFX"};
  for (const std::string& key : keys) {
    EXPECT_EQ(FindCandidate(index, key), FindInList(names, key, 1, static_cast<int16_t>(count), 1, 0)) << key;
  }
  for (int k = 0; k < 300; ++k) {
    const std::string& name = names[1 + random() % count];
    const std::size_t start = random() % name.size();
    const std::string key = name.substr(start, 1 + random() % (name.size() - start));
    ASSERT_EQ(FindCandidate(index, key), FindInList(names, key, 1, static_cast<int16_t>(count), 1, 0)) << key;
  }
}

// Names far longer than usual that share all but their last bytes, so that
// the sort of their suffixes goes deeper than its partitions do.
TEST(NameIndexTest, LongNamesSharingAllButTheirEnds) {
  std::vector<std::string> names(1);
  std::mt19937 random(21);
  const std::string common(300, 'q');
  for (int i = 0; i < 200; ++i) names.push_back(common + std::to_string(random() % 150) + ".iff");
  NameIndex index;
  const int count = static_cast<int>(names.size()) - 1;
  BuildNameIndex(names, count, index);
  for (int k = 0; k < 300; ++k) {
    const std::string& name = names[1 + random() % count];
    const std::size_t start = random() % name.size();
    const std::string key = name.substr(start, 1 + random() % (name.size() - start));
    ASSERT_EQ(FindCandidate(index, key), FindInList(names, key, 1, static_cast<int16_t>(count), 1, 0)) << key;
  }
}

}  // namespace
