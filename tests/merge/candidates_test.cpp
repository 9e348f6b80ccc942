/*
 * Checks how search patterns in a table are replaced by the names they match on a disk in memory.
 * The table counts from 1: entry 0 is a placeholder, and the count, passed by reference, is the
 * number of patterns on the way in and the number of names on the way out. Expected names are
 * mostly taken from the folder's own listing through ListedIff, so the tests follow the host's
 * order instead of fixing one. ExpandNewerPatterns is checked in the same way, with a reference
 * day and time as a further filter.
 */
#include "merge/candidates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/s_date.h"
#include "lib/s_time.h"
#include "runtime/runtime.h"
#include "merge/merge_fixture.h"
#include "testkit/fault_platform.h"
#include "testkit/memory_platform.h"

namespace {

using merge_fixture::ListedOrder;
using merge_fixture::LocalStamp;

// The listed names that end in ".IFF", in listed order.
std::vector<std::string> ListedIff(const MemoryPlatform& disk, const std::string& folder,
                                   const std::string& prefix = "") {
  // Starts with one empty name, so the result lines up with a table whose entry 0 is not a
  // candidate.
  std::vector<std::string> names(1);
  for (const std::string& n : ListedOrder(disk, folder)) {
    if (n.size() > 4 && n.compare(n.size() - 4, 4, ".IFF") == 0) names.push_back(prefix + n);
  }
  return names;
}

// Takes entry 0 and the counted names, count + 1 entries in all. The table must be at least that
// long.
std::vector<std::string> Head(const std::vector<std::string>& table, int count) {
  return std::vector<std::string>(table.begin(), table.begin() + count + 1);
}

TEST(ExpandPatternsTest, NamesInTheFolderOrderFoldersIncluded) {
  MemoryPlatform disk;
  FaultPlatform platform;
  dos::Host().Reset();
  for (const char* name : {"ABC.IFF", "xyz.iff", "NOTE.TXT", ".HIDDEN.IFF", "IFF", "A.IFF.BAK"}) disk.AddFile(name, "");
  disk.AddFolder("OLD.IFF");
  disk.AddFolder("SUB");
  disk.AddFile("SUB/IN.IFF", "");

  std::vector<std::string> table = {"", "*.IFF"};
  std::int16_t count = 1;
  ExpandPatterns(count, table);
  const std::vector<std::string> want = ListedIff(disk, ".");
  // The expectation comes from a helper, so its size is checked first: the empty entry 0 and three
  // names. The hidden file, IFF without a dot, A.IFF.BAK and the file inside SUB have to stay out,
  // while the folder OLD.IFF belongs in.
  ASSERT_EQ(want.size(), 4u);  // ABC.IFF, XYZ.IFF, OLD.IFF
  EXPECT_EQ(count, 3);
  EXPECT_EQ(Head(table, count), want);
}

TEST(ExpandPatternsTest, SeveralPatternsInPatternOrderWithTheirFolder) {
  MemoryPlatform disk;
  FaultPlatform platform;
  dos::Host().Reset();
  disk.AddFile("ABC.IFF", "");
  disk.AddFolder("SUB");
  disk.AddFile("SUB/IN.IFF", "");
  disk.AddFile("SUB/TWO.IFF", "");

  // The first pattern yields two names, one more than its own entry can hold. A name written to
  // entry 2 before that pattern was read would lose "*.IFF", so the patterns have to be read ahead
  // of the results. A folder that does not exist adds nothing and is no error.
  std::vector<std::string> table = {"", "SUB\\*.IFF", "*.IFF", "NONE\\*.IFF", "abc.iff", "*.XYZ"};
  std::int16_t count = 5;
  ExpandPatterns(count, table);
  std::vector<std::string> want = ListedIff(disk, "SUB", "SUB\\");
  want.push_back("ABC.IFF");  // by "*.IFF"
  want.push_back("ABC.IFF");  // and again by its own name
  EXPECT_EQ(count, 4);
  EXPECT_EQ(Head(table, count), want);
  EXPECT_EQ(table[5], "*.XYZ");  // above the count, left as it was
}

// The run's packed table gives the same names, and keeps its entry 0 and
// the entries above the count as they were.
TEST(ExpandPatternsTest, PackedTableAsTheList) {
  MemoryPlatform disk;
  FaultPlatform platform;
  dos::Host().Reset();
  disk.AddFile("ABC.IFF", "");
  disk.AddFolder("SUB");
  disk.AddFile("SUB/IN.IFF", "");
  disk.AddFile("SUB/TWO.IFF", "");

  const std::vector<std::string> patterns = {"zero", "SUB\\*.IFF", "*.IFF", "NONE\\*.IFF", "abc.iff", "*.XYZ"};
  // The counts cover no pattern at all, a list that grows (1 becomes 2) and one that shrinks (5
  // becomes 4). Whole tables are compared, so a stray write to entry 0 or above the count would
  // show.
  for (std::int16_t count : {0, 1, 2, 4, 5}) {
    std::vector<std::string> list = patterns;
    NameTable table(patterns);
    std::int16_t listCount = count, tableCount = count;
    ExpandPatterns(listCount, list);
    ExpandPatterns(tableCount, table);
    EXPECT_EQ(tableCount, listCount) << count;
    EXPECT_EQ(table, NameTable(list)) << count;
  }
}

TEST(ExpandPatternsTest, NothingToExpand) {
  MemoryPlatform disk;
  FaultPlatform platform;
  dos::Host().Reset();
  disk.AddFile("ABC.IFF", "");
  std::vector<std::string> table = {"", "*.IFF"};
  // With a count of 0 the pattern in entry 1 is not looked at, although ABC.IFF would match it.
  std::int16_t count = 0;
  ExpandPatterns(count, table);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(table, (std::vector<std::string>{"", "*.IFF"}));

  // A pattern without a match is dropped and does not stay behind as a name.
  count = 1;
  table = {"", "*.CPL"};
  ExpandPatterns(count, table);
  EXPECT_EQ(count, 0);
}

TEST(ExpandNewerPatternsTest, OnlyEntriesLaterThanTheReference) {
  MemoryPlatform disk;
  FaultPlatform platform;
  dos::Host().Reset();
  // Kept in variables because TimeToSeconds rewrites the text it is given. 12:00:00 becomes 43200
  // seconds.
  std::string date = "2020/06/15";
  std::string time = "12:00:00";
  std::int32_t referenceDay = DateToDayNumber(date);
  const double referenceSeconds = TimeToSeconds(time);
  struct Entry {
    const char* name;
    int day, hour, minute, second;
    bool newer;
  };
  // The day decides first and the time of day only when the days are equal; an equal time is not
  // later. NEXTDAY.IFF is therefore newer at 0 seconds, while DAYBEFORE.IFF is not at 86398.
  const std::vector<Entry> entries = {
      {"NEXTDAY.IFF", 16, 0, 0, 0, true},     // one day later, earlier time of day
      {"LATER.IFF", 15, 12, 0, 2, true},      // same day, one step later
      {"SAME.IFF", 15, 12, 0, 0, false},      // the same second
      {"EARLIER.IFF", 15, 11, 59, 58, false},  // same day, one step earlier
      {"DAYBEFORE.IFF", 14, 23, 59, 58, false},
  };
  for (const Entry& e : entries) {
    disk.AddFile(e.name, "", LocalStamp(2020, 6, e.day, e.hour, e.minute, e.second));
  }
  std::vector<std::string> want(1);
  for (const std::string& n : ListedIff(disk, ".")) {
    for (const Entry& e : entries) {
      if (n == e.name && e.newer) want.push_back(n);
    }
  }
  std::vector<std::string> table = {"", "*.IFF"};
  std::int16_t count = 1;
  ExpandNewerPatterns(count, table, referenceDay, referenceSeconds);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(Head(table, count), want);

  // The reference is now noon on the 16th. NEXTDAY.IFF falls on that day but at 0 seconds, below
  // 43200, so it drops out too.
  referenceDay += 1;  // now none is later
  table = {"", "*.IFF"};
  count = 1;
  ExpandNewerPatterns(count, table, referenceDay, referenceSeconds);
  EXPECT_EQ(count, 0);
}

// Beyond what a 16-bit count can hold, the list stops and says so.
TEST(ExpandPatternsTest, StopsAtTheLargestCount) {
  MemoryPlatform disk;
  FaultPlatform platform;
  dos::Host().Reset();
  // Creates one file more than the limit, so the last match has no place. The table then holds the
  // limit plus entry 0.
  for (int i = 0; i <= kMaxCandidates; ++i) disk.AddFile("F" + std::to_string(i) + ".IFF", "");
  std::vector<std::string> table = {"", "*.IFF"};
  std::int16_t count = 1;
  ExpandPatterns(count, table);
  EXPECT_EQ(count, kMaxCandidates);
  EXPECT_EQ(table.size(), static_cast<std::size_t>(kMaxCandidates) + 1);
  EXPECT_NE(platform.console.find("32767"), std::string::npos);
}

}  // namespace
