#include "dos/search.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "dos/platform.h"
#include "testkit/fault_platform.h"
#include "testkit/memory_platform.h"
#include "testkit/scratch.h"

namespace {

using namespace std::string_literals;

TEST(TextUpToNulTest, Cases) {
  struct Case {
    std::string text;
    int start;
    std::string result;
  };
  const std::vector<Case> cases = {
      {"ABC\0DEF"s, 1, "ABC"},
      {"ABC\0DEF"s, 2, "BC"},
      {"A\0B\0"s, 3, "B"},
      {"ABC", 1, ""},           // no NUL: nothing, not the bytes gathered
      {"AB\0CD"s, 4, ""},       // no NUL from the start on
      {"\0ABC"s, 1, ""},        // NUL at the start
      {"AB\0"s, 3, ""},
      {"AB\0"s, 4, ""},         // start beyond the end
      {"", 1, ""},
      {"\x95\\\0"s, 1, "\x95\\"},  // bytes, not characters
      {"AB\0"s, 0, "AB"},       // a start before the text scans from its first byte
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextUpToNul(c.text, c.start), c.result) << c.text << " from " << c.start;
  }
}

TEST(FolderPartTest, Cases) {
  struct Case {
    std::string path;
    std::string folder;
  };
  const std::vector<Case> cases = {
      {"A:\\DATA\\X*.IFF", "A:\\DATA\\"},
      {"A:X*.IFF", "A:"},
      {"X*.IFF", ""},
      {"", ""},
      {"SUB\\", "SUB\\"},
      {"\\*.IFF", "\\"},
      {"\x95\\" "A.IFF", "\x95\\"},  // a byte scan: the character is cut after its 0x5C
      {"SUB/X.IFF", ""},             // only ":" and "\" count
  };
  for (const Case& c : cases) EXPECT_EQ(FolderPart(c.path), c.folder) << c.path;
}

// Each test gets a fresh scratch folder as the working folder and a run
// that has forgotten earlier listings.
class SearchTest : public ::testing::Test {
 protected:
  SearchTest() {
    const char* tz = std::getenv("TZ");
    if (tz) savedTz_ = tz;
    SetTimeZone("UTC0");
    ResetSearches();
  }
  ~SearchTest() override {
    if (savedTz_) {
      setenv("TZ", savedTz_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    dos::Host().Reset();
  }

  static void SetTimeZone(const char* tz) {
    setenv("TZ", tz, 1);
    dos::Host().Reset();
  }

  // Every name the pattern finds, sorted (the host's order is its own); by
  // a search for the names alone when `namesOnly`.
  static std::vector<std::string> Names(const std::string& pattern, bool namesOnly = false) {
    std::vector<std::string> names;
    std::string name;
    std::int16_t r = namesOnly ? FindFirstName(pattern, name) : FindFirstEntry(pattern, name);
    for (; r == 0; r = FindNextEntry(name)) {
      names.push_back(name);
      if (names.size() > 100) {
        ADD_FAILURE() << "search does not end";
        break;
      }
    }
    RestoreTransferArea();
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string File(const std::string& name, std::time_t mtime = 0) {
    WriteBytes(dir / name, "x");
    if (mtime != 0) SetTime(name, mtime);
    return dir / name;
  }
  void SetTime(const std::string& name, std::time_t mtime) {
    struct utimbuf times {mtime, mtime};
    ASSERT_EQ(utime((dir / name).c_str(), &times), 0);
  }

  static std::time_t Utc(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm = CalendarTime(year, month, day, hour, minute, second);
    return timegm(&tm);
  }

  ScratchDir dir;
  std::optional<std::string> savedTz_;
};

TEST_F(SearchTest, FoldersFoundLikeFilesHiddenNamesNot) {
  File("new.iff");
  File("README");
  File(".x.IFF");
  File("notes.txt");
  MakeDirs(dir / "OLD.IFF");
  MakeDirs(dir / ".hidden.IFF");
  EXPECT_EQ(Names("*.IFF"), (std::vector<std::string>{"NEW.IFF", "OLD.IFF"}));
  EXPECT_EQ(Names("*.*"), (std::vector<std::string>{"NEW.IFF", "NOTES.TXT", "OLD.IFF", "README"}));
  EXPECT_EQ(Names("README"), (std::vector<std::string>{"README"}));
  EXPECT_EQ(Names("*"), (std::vector<std::string>{"README"}));  // no extension part
}

TEST_F(SearchTest, EightThreeMatching) {
  for (const char* name : {"A.TXT", "ab.txt", "ABC.TXT", "B.TXT", "A", "A.TX", "longname.text",
                           "x.y.txt", "description_file.iff"}) {
    File(name);
  }
  struct Case {
    const char* pattern;
    std::vector<std::string> names;
  };
  const std::vector<Case> cases = {
      {"A?.TXT", {"A.TXT", "AB.TXT"}},  // "?" also matches nothing at the end of a part
      {"?.TXT", {"A.TXT", "B.TXT"}},
      {"??.TXT", {"A.TXT", "AB.TXT", "B.TXT"}},
      {"A?C.TXT", {"ABC.TXT"}},
      {"a.txt", {"A.TXT"}},             // case ignored
      {"A", {"A"}},
      {"A.*", {"A", "A.TX", "A.TXT"}},
      {"A.T?", {"A.TX"}},
      {"A.T??", {"A.TX", "A.TXT"}},
      {"AB*X.TXT", {"AB.TXT", "ABC.TXT"}},  // what follows "*" in its part is ignored
      {"*.T*", {"A.TX", "A.TXT", "AB.TXT", "ABC.TXT", "B.TXT", "LONGNAME.TEXT", "X.Y.TXT"}},
      {"X.Y.*", {"X.Y.TXT"}},           // split at the last dot
      {"*.IFF", {"DESCRIPTION_FILE.IFF"}},  // names longer than 8.3 are whole
      {"LONGNAME.TEX", {}},
      {"*.NONE", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Names(c.pattern), c.names) << c.pattern;
}

TEST_F(SearchTest, NameWithoutWildcardsFindsOneEntry) {
  File("koru.dif");
  std::string name;
  ASSERT_EQ(FindFirstEntry("KORU.DIF", name), 0);
  EXPECT_EQ(name, "KORU.DIF");
  EXPECT_EQ(FindNextEntry(name), 1);
  RestoreTransferArea();
}

TEST_F(SearchTest, NoMatchReturnsOneAndRewritesOutputsFromTheRecord) {
  File("A.IFF", Utc(1995, 3, 7, 3, 51, 14));
  std::string name;
  ASSERT_EQ(FindFirstEntry("A.IFF", name), 0);
  FoundTime = FoundDate = name = "stale";
  EXPECT_EQ(FindFirstEntry("*.XYZ", name), 1);
  // The record still holds the entry read before.
  EXPECT_EQ(name, "A.IFF");
  EXPECT_EQ(FoundTime, "03:51:14");
  EXPECT_EQ(FoundDate, "1995/03/07");
  RestoreTransferArea();
}

TEST_F(SearchTest, FindNextAfterAFailedFindFirstResumesNothing) {
  File("A.IFF");
  File("B.IFF");
  std::string name;
  ASSERT_EQ(FindFirstEntry("*.IFF", name), 0);
  for (const char* pattern : {"*.XYZ", "NOPE\\*.IFF", "Q:*.IFF", ""}) {
    ASSERT_EQ(FindFirstEntry("*.IFF", name), 0);
    EXPECT_EQ(FindFirstEntry(pattern, name), 1) << pattern;
    EXPECT_EQ(FindNextEntry(name), 1) << pattern;
    EXPECT_EQ(FindNextEntry(name), 1) << pattern;
  }
  RestoreTransferArea();
}

TEST_F(SearchTest, TimeStampsAsPackedWords) {
  File("A.IFF", Utc(1995, 3, 7, 3, 51, 14));
  std::string name;
  ASSERT_EQ(FindFirstEntry("A.IFF", name), 0);
  EXPECT_EQ(SearchBuffer[22], 0x67);
  EXPECT_EQ(SearchBuffer[23], 0x1E);
  EXPECT_EQ(SearchBuffer[24], 0x67);
  EXPECT_EQ(SearchBuffer[25], 0x1E);
  EXPECT_EQ(FoundTime, "03:51:14");
  EXPECT_EQ(FoundDate, "1995/03/07");
  RestoreTransferArea();

  struct Case {
    std::time_t mtime;
    const char* time;
    const char* date;
  };
  const std::vector<Case> cases = {
      {Utc(2004, 12, 31, 6, 12, 59), "06:12:58", "2004/12/31"},  // odd seconds go down
      {Utc(1980, 1, 1, 0, 0, 0), "00:00:00", "1980/01/01"},
      {Utc(1979, 12, 31, 23, 59, 59), "00:00:00", "1980/01/01"},  // clamped
      {Utc(1970, 1, 2, 0, 0, 0), "00:00:00", "1980/01/01"},
      {Utc(2107, 12, 31, 23, 59, 59), "23:59:58", "2107/12/31"},
      {Utc(2108, 1, 1, 0, 0, 0), "23:59:58", "2107/12/31"},
      {Utc(3000, 6, 1, 12, 0, 0), "23:59:58", "2107/12/31"},
  };
  for (const Case& c : cases) {
    SetTime("A.IFF", c.mtime);
    ASSERT_EQ(FindFirstEntry("A.IFF", name), 0);
    EXPECT_EQ(FoundTime, c.time) << c.date;
    EXPECT_EQ(FoundDate, c.date) << c.date;
    RestoreTransferArea();
  }
}

TEST_F(SearchTest, TimeStampsInLocalTime) {
  File("A.IFF", Utc(1995, 3, 7, 20, 0, 0));
  SetTimeZone("JST-9");
  std::string name;
  ASSERT_EQ(FindFirstEntry("A.IFF", name), 0);
  EXPECT_EQ(FoundTime, "05:00:00");
  EXPECT_EQ(FoundDate, "1995/03/08");
  RestoreTransferArea();
}

TEST_F(SearchTest, HostNamesInShiftJis) {
  File("日本語.iff");
  File("ツ.iff");   // 0x83 0x63: the second byte is a lower-case "c"
  File("ソ.iff");   // 0x83 0x5C
  File("café.iff");  // does not convert: raw bytes
  File("¥.iff");     // would come back as "\": raw bytes
  EXPECT_EQ(Names(SJ("日本*.IFF")), (std::vector<std::string>{SJ("日本語.IFF")}));
  EXPECT_EQ(Names(SJ("?.IFF")), (std::vector<std::string>{"\x83\x5C.IFF", "\x83\x63.IFF"}));
  EXPECT_EQ(Names("CAF*.IFF"), (std::vector<std::string>{"CAF\xC3\xA9.IFF"}));
  const std::vector<std::string> yen = Names("\xC2\xA5.IFF");
  ASSERT_EQ(yen.size(), 1u);
  EXPECT_EQ(yen[0], "\xC2\xA5.IFF");
}

TEST_F(SearchTest, PatternWithAFolderPart) {
  MakeDirs(dir / "sub/deeper");
  File("sub/x.iff");
  File("sub/deeper/y.iff");
  File("top.iff");
  EXPECT_EQ(Names("SUB\\*.IFF"), (std::vector<std::string>{"X.IFF"}));  // the bare name
  EXPECT_EQ(Names("sub\\DEEPER\\*.*"), (std::vector<std::string>{"Y.IFF"}));
  EXPECT_EQ(Names(".\\SUB\\..\\*.IFF"), (std::vector<std::string>{"TOP.IFF"}));
  EXPECT_EQ(Names("NOPE\\*.IFF"), std::vector<std::string>{});
  EXPECT_EQ(Names("TOP.IFF\\*.*"), std::vector<std::string>{});  // a file is no folder
  EXPECT_EQ(Names("SUB\\"), std::vector<std::string>{});
}

TEST_F(SearchTest, PatternWithADrive) {
  MakeDirs(dir / "drive/data");
  File("drive/root.iff");
  File("drive/data/one.iff");
  setenv("DEVAZU_DRIVE_X", (dir / "drive").c_str(), 1);
  unsetenv("DEVAZU_DRIVE_Q");
  dos::Host().Reset();
  EXPECT_EQ(Names("X:\\DATA\\*.IFF"), (std::vector<std::string>{"ONE.IFF"}));
  EXPECT_EQ(Names("x:*.IFF"), (std::vector<std::string>{"ROOT.IFF"}));  // not the current drive: its root
  EXPECT_EQ(Names("Q:*.IFF"), std::vector<std::string>{});              // unmapped
  unsetenv("DEVAZU_DRIVE_X");
}

TEST_F(SearchTest, PipesAreNoFiles) {
  File("A.IFF");
  ASSERT_EQ(mkfifo((dir / "pipe.iff").c_str(), 0600), 0);
  EXPECT_EQ(Names("*.IFF"), (std::vector<std::string>{"A.IFF"}));
}

// A search for the names alone takes the kind of an entry from the
// listing where it can, and asks the host about the rest: it finds what the
// whole search finds, and leaves the time stamp's texts alone.
TEST_F(SearchTest, NamesAloneFindWhatTheWholeSearchFinds) {
  File("A.IFF");
  File("B.IFF", Utc(2001, 2, 3, 4, 5, 6));
  File("target.txt");
  MakeDirs(dir / "SUB.IFF");
  ASSERT_EQ(mkfifo((dir / "pipe.iff").c_str(), 0600), 0);
  ASSERT_EQ(symlink("target.txt", (dir / "LINK.IFF").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", (dir / "GONE.IFF").c_str()), 0);
  ASSERT_EQ(symlink("SUB.IFF", (dir / "TOSUB.IFF").c_str()), 0);
  const std::vector<std::string> whole = Names("*.IFF");
  EXPECT_EQ(whole, (std::vector<std::string>{"A.IFF", "B.IFF", "LINK.IFF", "SUB.IFF", "TOSUB.IFF"}));
  FoundTime = "kept";
  FoundDate = "kept too";
  EXPECT_EQ(Names("*.IFF", true), whole);
  EXPECT_EQ(FoundTime, "kept");
  EXPECT_EQ(FoundDate, "kept too");
  // A whole search after it gives the time stamps again.
  EXPECT_EQ(Names("B.IFF"), (std::vector<std::string>{"B.IFF"}));
  EXPECT_EQ(FoundDate, "2001/02/03");
  EXPECT_EQ(FoundTime, "04:05:06");
}

TEST_F(SearchTest, TransferAreaRecordedAndRestored) {
  std::uint16_t segment0, offset0, segment, offset;
  GetTransferArea(segment0, offset0);
  File("A.IFF");
  std::string name;
  ASSERT_EQ(FindFirstEntry("*.IFF", name), 0);
  std::uint16_t searchSegment, searchOffset;
  GetTransferArea(searchSegment, searchOffset);
  EXPECT_FALSE(searchSegment == segment0 && searchOffset == offset0);
  EXPECT_EQ(FindNextEntry(name), 1);
  RestoreTransferArea();
  GetTransferArea(segment, offset);
  EXPECT_EQ(segment, segment0);
  EXPECT_EQ(offset, offset0);

  // Two searches without a restore between them: the second records the
  // first one's area, SearchBuffer itself.
  FindFirstEntry("*.IFF", name);
  FindFirstEntry("*.IFF", name);
  RestoreTransferArea();
  GetTransferArea(segment, offset);
  EXPECT_EQ(segment, searchSegment);
  EXPECT_EQ(offset, searchOffset);
  SetTransferArea(segment0, offset0);
}

TEST_F(SearchTest, FoundEntriesOnceEachWithTheirOwnStamps) {
  for (int i = 0; i < 30; ++i) File("F" + std::to_string(i) + ".IFF", Utc(2000, 1, 1, 0, 0, 2 * i));
  std::string name;
  std::set<std::string> names;
  int seen = 0;
  for (std::int16_t r = FindFirstEntry("*.IFF", name); r == 0 && seen <= 30; r = FindNextEntry(name)) {
    EXPECT_TRUE(names.insert(name).second) << name << " twice";
    const int i = std::stoi(name.substr(1));
    EXPECT_EQ(name, "F" + std::to_string(i) + ".IFF");
    char expected[16];
    std::snprintf(expected, sizeof expected, "00:00:%02d", 2 * i);
    EXPECT_EQ(FoundTime, expected) << name;
    EXPECT_EQ(FoundDate, "2000/01/01");
    ++seen;
  }
  RestoreTransferArea();
  EXPECT_EQ(seen, 30);
}

// A big folder's entries are asked of the host a stretch at a time, several
// at once: each still comes once, as what it is, with its own size and time,
// from the first stretch to the last, and one gone before its stretch is
// reached is not found.
TEST_F(SearchTest, EntriesOfABigFolderAskedTogetherAreEachWhatTheyAre) {
  constexpr int kFiles = 16700;  // past one stretch, and a second one long enough to go together
  const std::time_t base = Utc(2001, 1, 1, 0, 0, 0);
  for (int i = 0; i < kFiles; ++i) {
    const std::string name = "F" + std::to_string(i) + ".IFF";
    WriteBytes(dir / name, std::string(i % 7 + 1, 'x'));
    SetTime(name, base + 2 * i);
  }
  for (int i = 0; i < 300; ++i) File("N" + std::to_string(i) + ".TXT");  // not wanted
  File("target.txt", base);
  MakeDirs(dir / "SUB.IFF");
  ASSERT_EQ(mkfifo((dir / "pipe.iff").c_str(), 0600), 0);
  ASSERT_EQ(symlink("target.txt", (dir / "LINK.IFF").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", (dir / "GONE.IFF").c_str()), 0);

  // The host's order, from a search for the names alone: the last file in
  // it lies in the second stretch, and goes once the search has begun.
  std::vector<std::string> order;
  std::string name;
  for (std::int16_t r = FindFirstName("*.IFF", name); r == 0; r = FindNextEntry(name)) order.push_back(name);
  RestoreTransferArea();
  std::string removed;
  for (auto it = order.rbegin(); it != order.rend() && removed.empty(); ++it) {
    if ((*it)[0] == 'F') removed = *it;
  }
  ASSERT_FALSE(removed.empty());

  std::set<std::string> seen;
  bool first = true;
  for (std::int16_t r = FindFirstEntry("*.IFF", name); r == 0; r = FindNextEntry(name)) {
    if (first) {
      ASSERT_EQ(unlink((dir / removed).c_str()), 0);
    }
    first = false;
    ASSERT_TRUE(seen.insert(name).second) << name << " twice";
    const std::uint32_t size = SearchBuffer[26] | SearchBuffer[27] << 8 | SearchBuffer[28] << 16 | SearchBuffer[29] << 24;
    if (name == "SUB.IFF") {
      EXPECT_EQ(SearchBuffer[21], 0x10);
      continue;
    }
    EXPECT_EQ(SearchBuffer[21], 0x20) << name;
    if (name == "LINK.IFF") {
      EXPECT_EQ(size, 1u);
      EXPECT_EQ(FoundTime, "00:00:00");
      continue;
    }
    ASSERT_EQ(name[0], 'F') << name;
    const int i = std::stoi(name.substr(1));
    EXPECT_EQ(size, static_cast<std::uint32_t>(i % 7 + 1)) << name;
    char time[32];
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", 2 * i / 3600, 2 * i / 60 % 60, 2 * i % 60);
    EXPECT_EQ(FoundTime, time) << name;
    EXPECT_EQ(FoundDate, "2001/01/01") << name;
  }
  RestoreTransferArea();
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kFiles) + 1) << "all files but one, the folder and the link";
  EXPECT_EQ(seen.count(removed), 0u);
  EXPECT_EQ(seen.count("SUB.IFF") + seen.count("LINK.IFF"), 2u);
  EXPECT_EQ(seen.count("PIPE.IFF") + seen.count("GONE.IFF"), 0u);
}

}  // namespace

namespace {

// A search belongs to the platform it was begun on: put in another (built
// where an earlier one lived, so its listings may bear the same numbers),
// and find next finds nothing more.
TEST(SearchPlatformTest, ASearchEndsWithThePlatformItWasBegunOn) {
  ScratchDir dir;
  WriteBytes(dir / "A.IFF", "a");
  WriteBytes(dir / "B.IFF", "b");
  std::string name;
  std::optional<FaultPlatform> platform;
  for (int round = 0; round < 2; ++round) {
    platform.emplace();  // the same storage, so the same address, each round
    platform->Reset();
    ASSERT_EQ(FindFirstEntry("*.IFF", name), 0) << "round " << round;
  }
  platform.reset();
  platform.emplace();
  EXPECT_EQ(FindNextEntry(name), 1);
  platform.reset();
  RestoreTransferArea();
}

// The search over a disk in memory: its names folded, folders found like
// files, hidden names not, each with its own time stamp.
TEST(SearchPlatformTest, OverADiskInMemory) {
  MemoryPlatform disk;
  disk.AddFile("new.iff", "x", 802497074);  // 1995-06-07 03:51:14 UTC
  disk.AddFile(".x.IFF", "x");
  disk.AddFile("notes.txt", "x");
  disk.AddFolder("OLD.IFF");
  disk.SetModified("OLD.IFF", MemoryPlatform::kDefaultTime);
  const char* tz = std::getenv("TZ");
  const std::optional<std::string> savedTz = tz ? std::optional<std::string>(tz) : std::nullopt;
  setenv("TZ", "UTC0", 1);
  tzset();
  std::vector<std::string> found;
  std::string name;
  for (std::int16_t r = FindFirstEntry("*.IFF", name); r == 0 && found.size() < 10; r = FindNextEntry(name)) {
    found.push_back(name + " " + FoundDate + " " + FoundTime);
  }
  RestoreTransferArea();
  if (savedTz) {
    setenv("TZ", savedTz->c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
  // In the order the disk lists them: its names in byte order.
  EXPECT_EQ(found, (std::vector<std::string>{"OLD.IFF 2000/01/01 00:00:00", "NEW.IFF 1995/06/07 03:51:14"}));
}

// A search the platform refuses is handled as DOS reports it: a listing
// that may not be read, or an entry that may not be described, is no
// (further) entry; what was found before stays found. A disk that fails
// (57) is no end of the folder: the search ends the run with that failure.
// The same over the host's folders and over a disk in memory.
TEST(SearchPlatformTest, FailedListingsAreNoFurtherEntry) {
  struct Case {
    FaultPlatform::Op op;
    int n;
    int found;      // entries found before the search ends (75)
    int foundTo57;  // or before the failure of the disk ends the run
  };
  const Case cases[] = {
      {FaultPlatform::Op::kListFolder, 1, 0, 0},
      {FaultPlatform::Op::kNextEntry, 1, 0, 0},
      {FaultPlatform::Op::kNextEntry, 3, 2, 2},
      {FaultPlatform::Op::kDescribeEntry, 2, 2, 1},  // an entry not described is passed over
  };
  for (bool inMemory : {false, true}) {
    SCOPED_TRACE(inMemory ? "in memory" : "on the host");
    ScratchDir dir;
    std::optional<MemoryPlatform> disk;
    if (inMemory) disk.emplace();
    for (const char* n : {"A.IFF", "B.IFF", "C.IFF"}) {
      if (inMemory) {
        disk->AddFile(n, "x");
      } else {
        WriteBytes(dir / n, "x");
      }
    }
    for (const Case& c : cases) {
      for (int failure : {dos::kDeviceIo, dos::kAccess}) {
        FaultPlatform platform;  // over the disk in memory, or the host's
        platform.Reset();        // the working folder is the scratch folder
        platform.FailAt(c.op, c.n, failure);
        std::string name;
        int found = 0;
        bool ended = false;
        try {
          for (std::int16_t r = FindFirstEntry("*.IFF", name); r == 0 && found < 10; r = FindNextEntry(name)) ++found;
        } catch (const dos::HostFailure& f) {
          EXPECT_EQ(f.number, dos::kDeviceIo);
          ended = true;
        }
        EXPECT_EQ(ended, failure == dos::kDeviceIo) << static_cast<int>(c.op) << " at " << c.n;
        EXPECT_EQ(found, failure == dos::kDeviceIo ? c.foundTo57 : c.found) << static_cast<int>(c.op) << " at " << c.n;
        EXPECT_EQ(FindNextEntry(name), 1);
        RestoreTransferArea();
        EXPECT_EQ(platform.Count(FaultPlatform::Op::kAny), 0);  // searches stand apart from file operations
      }
    }
  }
}

}  // namespace
