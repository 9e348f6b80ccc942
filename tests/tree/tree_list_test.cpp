#include "tree/tree_list.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/runtime.h"
#include "testkit/drives.h"
#include "testkit/fault_platform.h"
#include "testkit/scratch.h"
#include "tree/tree_fixtures.h"

namespace {

using fixture::Folder;
using fixture::TreeFile;

// Drive C and a drive T for the temporary folder, both on a disk in memory.
class TreeListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drives.MapHere(platform);
    dos::Host().Reset();
  }
  void TearDown() override {
    dos::Host().Reset();
  }

  // Declared first because the three references below are bound to its parts, and members are
  // initialised in the order of declaration.
  MemoryDrives drives;
  MemoryPlatform& disk = drives.disk;
  const std::string& drive = drives.drive;
  const std::string& temp = drives.temp;
  FaultPlatform platform;
};

struct BuildCase {
  const char* what;
  std::string tree;  // KORUTREE.DAT
  std::string list;  // the tree list written from it
};

TEST_F(TreeListTest, WritesOnePathPerFolderRecord) {
  const std::string fifteen = "ABCDEFGHIJKLMNO";
  const std::string kanji = "\x95\x5C\x8E\xA6";  // a name whose first character ends in 0x5C
  std::vector<Folder> deepFolders;
  for (int level = 1; level <= 15; ++level) {
    deepFolders.push_back({std::string(1, static_cast<char>('A' + level - 1)),
                           static_cast<std::uint8_t>(level)});
  }
  const std::vector<BuildCase> cases = {
      {"pre-order paths", TreeFile({{"ROOT", 0}, {"DOC", 1}, {"MEMO", 2}, {"TOOLS", 1}}),
       "C:\\\r\nC:\\DOC\\\r\nC:\\DOC\\MEMO\\\r\nC:\\TOOLS\\\r\n"},
      {"a later folder of a level replaces the earlier",
       TreeFile({{"ART", 1}, {"OLD", 2}, {"BIN", 1}, {"NEW", 2}}),
       "C:\\ART\\\r\nC:\\ART\\OLD\\\r\nC:\\BIN\\\r\nC:\\BIN\\NEW\\\r\n"},
      {"bits 4-7 of the level byte do not count",
       TreeFile({{"A", 0x11}, {"B", 0x22}, {"C", 0x23}, {"R", 0xF0}}),
       "C:\\A\\\r\nC:\\A\\B\\\r\nC:\\A\\B\\C\\\r\nC:\\\r\n"},
      {"levels never seen stay empty", TreeFile({{"MEMO", 2}}), "C:\\\\MEMO\\\r\n"},
      {"deeper levels keep their old names",
       TreeFile({{"A", 1}, {"B", 2}, {"C", 3}, {"D", 1}, {"E", 3}}),
       "C:\\A\\\r\nC:\\A\\B\\\r\nC:\\A\\B\\C\\\r\nC:\\D\\\r\nC:\\D\\B\\E\\\r\n"},
      {"a name of 15 bytes runs on into the level byte", TreeFile({{fifteen, 0x21}}),
       "C:\\" + fifteen + "!\\\r\n"},
      {"double-byte names pass whole", TreeFile({{kanji, 1}}), "C:\\" + kanji + "\\\r\n"},
      {"fifteen levels", TreeFile(deepFolders),
       [&] {
         std::string all, line = "C:\\";
         for (const Folder& f : deepFolders) all += (line += f.name + "\\") + "\r\n";
         return all;
       }()},
      {"a trailing piece under 16 bytes is no record",
       TreeFile({{"DOC", 1}, {"MEMO", 2}}) + "PARTIAL", "C:\\DOC\\\r\nC:\\DOC\\MEMO\\\r\n"},
      {"only the first record", TreeFile({}), ""},
      {"empty tree file", "", ""},
      {"one byte short of two records", std::string(31, 'X'), ""},
  };
  for (const BuildCase& c : cases) {
    SCOPED_TRACE(c.what);
    dos::Host().Reset();
    RunContext run;
    disk.AddFile(drive + "/KORUTREE.DAT", c.tree);
    disk.AddFile(temp + "/treedata.kvd", "AN OLDER TREE LIST, LONGER THAN ANY NEW ONE\r\n");
    const TreeList made = BuildTreeList(run, 'C', "T:\\treedata.kvd");
    ASSERT_TRUE(made.built);
    EXPECT_EQ(made.root, "C:\\");
    // Made under a name of its own; what had the plain name is not touched.
    ASSERT_EQ(made.path.text.rfind("T:\\treedata-", 0), 0u) << made.path.text;
    run.CloseAllFiles();
    EXPECT_EQ(disk.Bytes(temp + "/" + made.path.text.substr(3)), c.list);
    EXPECT_EQ(disk.Bytes(temp + "/treedata.kvd"), "AN OLDER TREE LIST, LONGER THAN ANY NEW ONE\r\n");
    EXPECT_EQ(platform.console, "");
    run.RemovePendingTemporaries();
    EXPECT_EQ(disk.Names(temp), std::vector<std::string>{"treedata.kvd"});
  }
}

// A missing tree file is reported on the console and by built being false, not by an exception,
// and this is settled before any list is created.
TEST_F(TreeListTest, MissingTreeFileRingsAndEnds) {
  disk.AddFile(temp + "/treedata.kvd", "C:\\OLD\\\r\n");
  RunContext run;
  EXPECT_FALSE(BuildTreeList(run, 'C', "T:\\treedata.kvd").built);
  // The literal is split after \x07 because a hex escape takes every hex digit that follows, and
  // the C of the drive would be read as one.
  EXPECT_EQ(platform.console, "\x07" "C:\\" + SJ("KORUTREE.DAT がみつかりません") + "\n");
  EXPECT_EQ(disk.Names(temp), std::vector<std::string>{"treedata.kvd"});  // none made, none touched
}

TEST_F(TreeListTest, TreeFileFoundInAnyLetterCase) {
  disk.AddFile(drive + "/korutree.dat", TreeFile({{"DOC", 1}}));
  RunContext run;
  const TreeList made = BuildTreeList(run, 'C', "T:\\treedata.kvd");
  ASSERT_TRUE(made.built);
  run.CloseAllFiles();
  EXPECT_EQ(disk.Bytes(temp + "/" + made.path.text.substr(3)), "C:\\DOC\\\r\n");
}

TEST_F(TreeListTest, TreeListThatCannotBeCreatedStopsTheRun) {
  disk.AddFile(drive + "/KORUTREE.DAT", TreeFile({{"DOC", 1}}));
  // The message names the folder tried: the list is made there under a
  // name of its own, never as treedata.kvd.
  for (const auto& [path, folder] : std::vector<std::pair<std::string, std::string>>{
           {"A:\\treedata.kvd", "A:\\"}, {"T:\\NO\\SUCH\\treedata.kvd", "T:\\NO\\SUCH\\"}}) {
    SCOPED_TRACE(path);
    dos::Host().Reset();
    RunContext run;
    try {
      BuildTreeList(run, 'C', path);
      ADD_FAILURE() << "no failure";
    } catch (const ProgramFailure& f) {
      EXPECT_EQ(f.message, TreeListFailureMessage(path));
      EXPECT_NE(f.message.find(" " + folder + " "), std::string::npos) << f.message;
      EXPECT_EQ(f.message.find("treedata"), std::string::npos);
      EXPECT_NE(f.message.find("TMP"), std::string::npos);
    }
  }
}

// The texts are those of successive ReadFolderText calls, so an empty string among them is a text
// that was read, not the end of the file.
struct ReadCase {
  const char* what;
  std::string bytes;
  std::vector<std::string> texts;
};

TEST_F(TreeListTest, ReadsFolderTextsByTheCommaRule) {
  // A text ends at a comma or a line end. After a closing quote the remainder of the field is
  // dropped: in the quoted case " rest" vanishes and the next call starts behind the comma.
  const std::vector<ReadCase> cases = {
      {"one text per line", "C:\\\r\nC:\\DOC\\\r\n", {"C:\\", "C:\\DOC\\"}},
      {"a comma splits a line", "C:\\A,B\\\r\nC:\\D\\\r\n", {"C:\\A", "B\\", "C:\\D\\"}},
      {"a comma before the line end leaves an empty text", "C:\\A,\r\n", {"C:\\A", ""}},
      {"leading spaces skipped", "   C:\\DOC\\\r\n", {"C:\\DOC\\"}},
      {"trailing spaces and full-width spaces removed", "C:\\DOC \x81\x40  \x81\x40\r\nX\r\n",
       {"C:\\DOC", "X"}},
      {"a second byte 0x81 before @ is no full-width space", "C:\\\x88\x81@\r\n",
       {"C:\\\x88\x81@"}},
      {"quoted text keeps its commas and spaces", "\"C:\\A, B \" rest,C:\\D\\\r\n",
       {"C:\\A, B ", "C:\\D\\"}},
      {"quoted text ends at its line", "\"C:\\A\r\nC:\\B\\\r\n", {"C:\\A", "C:\\B\\"}},
      {"last line without its line end", "C:\\A\\\r\nC:\\B\\", {"C:\\A\\", "C:\\B\\"}},
      {"a bare LF ends a line too", "C:\\A\\\nC:\\B\\\r\n", {"C:\\A\\", "C:\\B\\"}},
      {"long texts end at whatever byte their end falls on",
       "C:\\FOLDER01\\FOLDER02,C:\\FOLDER03\\FOLDER04\\\r\nC:\\ABCDE\nC:\\ABCDEFGHIJKLM\r\nC:\\ABCDEFGHIJKLMNOPQRSTU   ,x\r\n",
       {"C:\\FOLDER01\\FOLDER02", "C:\\FOLDER03\\FOLDER04\\", "C:\\ABCDE", "C:\\ABCDEFGHIJKLM",
        "C:\\ABCDEFGHIJKLMNOPQRSTU", "x"}},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    dos::Host().Reset();
    RunContext run;
    disk.AddFile(temp + "/list", c.bytes);
    FileNumber list = run.OpenFile("T:\\list", dos::OpenMode::kRead).file;
    ASSERT_NE(list, 0);
    std::vector<std::string> texts;
    // Reading comes before the AtEnd test, which suits these cases since none is an empty file.
    // The cap of 10, above the six texts of the longest case, stops a reader that never reaches
    // the end.
    do {
      texts.push_back(ReadFolderText(run, list));
    } while (!run.AtEnd(list) && texts.size() < 10);
    EXPECT_EQ(texts, c.texts);
    run.CloseFile(list);
  }
}

// The same lines read where they cross the end of the first read-ahead
// (64 KiB): a line lying whole in the bytes read ahead is taken at once, one
// running past them byte by byte, and both give the same texts.
TEST_F(TreeListTest, ReadsFolderTextsAcrossTheEndOfTheReadAhead) {
  constexpr std::size_t kFirstRead = 64 * 1024;
  const std::vector<ReadCase> cases = {
      {"plain lines", "C:\\DOC\\\r\nC:\\B\\\r\n", {"C:\\DOC\\", "C:\\B\\"}},
      {"a comma splits a line", "C:\\A,B\\\r\nC:\\D\\\r\n", {"C:\\A", "B\\", "C:\\D\\"}},
      {"leading and trailing spaces", "  C:\\DOC \x81\x40 \r\nX\r\n", {"C:\\DOC", "X"}},
      {"quoted text with the rest of its field", "\"C:\\A, B \" rest,C:\\D\\\r\n", {"C:\\A, B ", "C:\\D\\"}},
      {"quoted text ending at a CR", "\"C:\\A\r\nC:\\B\\\r\n", {"C:\\A", "C:\\B\\"}},
      {"a CR alone ends a line", "C:\\A\rC:\\B\r\n", {"C:\\A", "C:\\B"}},
      {"bare LFs", "C:\\A\\\nC:\\B\\\n", {"C:\\A\\", "C:\\B\\"}},
  };
  for (const ReadCase& c : cases) {
    // Moves the case across the boundary one byte at a time, from only its first byte before the
    // mark to the whole case ending exactly on it.
    for (std::size_t before = 1; before <= c.bytes.size(); ++before) {
      SCOPED_TRACE(std::string(c.what) + ", bytes before the end: " + std::to_string(before));
      dos::Host().Reset();
      RunContext run;
      // Lines of 998 bytes and a last shorter one fill the bytes up to the case.
      std::string bytes;
      std::vector<std::string> want;
      while (bytes.size() < kFirstRead - before) {
        const std::size_t room = kFirstRead - before - bytes.size();
        // A full line takes 1000 bytes with its CR LF and is used only if at least 3 bytes remain,
        // enough for one more F and a line end. With before = 1 there are 65535 bytes to fill: 65
        // full lines, then one of 533 characters.
        const std::size_t length = room >= 1000 + 3 ? 998 : room - 2;
        bytes += std::string(length, 'F') + "\r\n";
        want.push_back(std::string(length, 'F'));
      }
      // If the filler were off by a byte, the case would be split at another place than the trace
      // says.
      ASSERT_EQ(bytes.size(), kFirstRead - before);
      bytes += c.bytes;
      want.insert(want.end(), c.texts.begin(), c.texts.end());
      disk.AddFile(temp + "/list", bytes);
      FileNumber list = run.OpenFile("T:\\list", dos::OpenMode::kRead).file;
      ASSERT_NE(list, 0);
      std::vector<std::string> texts;
      do {
        texts.push_back(ReadFolderText(run, list));
      } while (!run.AtEnd(list) && texts.size() < want.size() + 5);
      EXPECT_EQ(texts, want);
      run.CloseFile(list);
    }
  }
}

TEST(FolderOnDrive, OnlyTextsFromTheDrivesRoot) {
  struct Case {
    std::string folder;
    bool on;
  } cases[] = {
      {"C:\\", true},        {"C:\\DOC\\", true}, {"C:\\A", true},  // the part of "A,B" before the comma
      {"B\\", false},        {"", false},           {"D:\\DOC\\", false},
      {"C:", false},          {"\\DOC\\", false},  {"..\\", false},
  };
  for (const Case& c : cases) EXPECT_EQ(FolderOnDrive(c.folder, "C:\\"), c.on) << c.folder;
  // Every text begins with an empty string, so a bare prefix comparison would accept this one; an
  // empty root must match nothing here.
  EXPECT_FALSE(FolderOnDrive("C:\\", ""));
}

// A tree file without folder records still builds, giving an empty list, so a caller can meet
// this. The read then throws FatalFailure instead of returning an empty text, and AtEnd has to be
// asked before the first read.
TEST_F(TreeListTest, ReadingAnEmptyTreeListIsPastTheEnd) {
  disk.AddFile(temp + "/list", "");
  RunContext run;
  FileNumber list = run.OpenFile("T:\\list", dos::OpenMode::kRead).file;
  ASSERT_NE(list, 0);
  try {
    ReadFolderText(run, list);
    ADD_FAILURE() << "no failure";
  } catch (const FatalFailure& f) {
    EXPECT_EQ(f.number, 62);
  }
}

}  // namespace
