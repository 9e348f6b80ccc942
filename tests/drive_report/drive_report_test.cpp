#include "drive_report/drive_report.h"

#include <gtest/gtest.h>


#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "main/frame.h"
#include "testkit/fault_platform.h"
#include "testkit/drives.h"
#include "testkit/run.h"
#include "testkit/scratch.h"
#include "tree/tree_fixtures.h"
#include "tree/tree_list.h"

namespace {

// The catalogue and tree file builders, the rules and Lines.
using namespace fixture;

// Splits at CR LF pairs only, so a lone LF stays inside its line. Empty lines are kept, but a
// closing CR LF adds none: "a\r\n\r\n" gives "a" and "".
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2) {
    lines.push_back(text.substr(start, at - start));
  }
  // Text after the last CR LF still counts as a line, so an unterminated ending shows up in the
  // line count instead of vanishing.
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// Drive C is the catalogued drive, drive T holds the temporary folder; the
// working folder lies outside both.
class DriveReportTest : public ::testing::Test {
 protected:
  // The drive letters must be mapped before the first Run, since the switches and the TMP and TEMP
  // values name drives by letter.
  void SetUp() override { drives.MapHere(platform); }

  // The number in a folder record is its depth, and a record lies under the nearest earlier one
  // that is a level higher: DOC 1, MEMO 2, EMPTY 2 means doc/memo and doc/empty. Level 0 is the
  // root of the drive, whatever its name.
  void Tree(const std::vector<Folder>& folders) { disk.AddFile(drive + "/KORUTREE.DAT", TreeFile(folders)); }
  // Adds the folder as well as the catalogue, so a test that wants a folder without koru.dif has
  // to call AddFolder itself.
  void Dif(const std::string& folder, const std::string& bytes) {
    disk.AddFolder(folder);
    disk.AddFile(folder + "/koru.dif", bytes);
  }
  RunResult Run(const std::string& arg) { return RunInProcess(platform, {arg}); }
  // Returns the raw bytes, so CR LF line ends and the report's charset are part of what the tests
  // compare.
  std::string Report() const { return disk.Bytes(drive + "/DEVAZU_T.txt"); }

  // Must stay the first member: the references below bind to parts of it, and members are
  // initialised in the order of declaration.
  MemoryDrives drives;
  MemoryPlatform& disk = drives.disk;
  const MemoryFolder& scratch = drives.scratch;
  const std::string& drive = drives.drive;
  const std::string& temp = drives.temp;
  FaultPlatform platform;
};

// The switch is accepted in either case, and /NT leaves out the File column along with its bar.
// The title is stored with three trailing spaces, which the report drops. The console line ends in
// LF, the report lines in CR LF.
TEST_F(DriveReportTest, ExampleSectionInBothVariants) {
  Tree({{"ROOT", 0}, {"PAPERS", 1}});
  Dif(drive + "/papers", DifHeaderBytes("Project papers") +
                             DifRecordBytes("README", "TXT", "First notes   ", 0x01, 3));
  struct Case {
    std::string arg;
    std::string report;
  };
  const std::vector<Case> cases = {
      {"/T=C", Lines({"Directory>Project papers", "Filename    |File |Title", kFullRule,
                      "README  TXT | D   |First notes", kFullRule, "File number:     1", ""})},
      {"/t=c", Lines({"Directory>Project papers", "Filename    |File |Title", kFullRule,
                      "README  TXT | D   |First notes", kFullRule, "File number:     1", ""})},
      {"/NT=C", Lines({"Directory>Project papers", "Filename    |Title", kShortRule,
                       "README  TXT |First notes", kShortRule, "File number:     1", ""})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    RunResult r = Run(c.arg);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Directory>Project papers\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Report(), c.report);
    EXPECT_FALSE(disk.Exists(temp + "/treedata.kvd"));
  }
}

// Checks how one record becomes one line: the name takes 8 bytes, the extension 4, the five
// attribute columns follow in the full variant only, and the title gets at most 60 bytes. All
// widths are bytes, not characters.
TEST_F(DriveReportTest, RecordLines) {
  struct Case {
    const char* what;
    std::string name, ext, title;
    std::uint8_t flag;
    std::string fields;  // name and extension fields and the bar
    std::string attributes;
    std::string shownTitle;
  };
  const std::string sixty(60, 'T');
  // Name and extension are never cut inside a double-byte character: seven letters and a two-byte
  // one make 9 bytes, so the pair is dropped and a space fills byte 8. Titles are cut at byte 60
  // regardless. In the first attribute column 0x04 gives W, but 0x0C gives D, so bit 0x08 wins.
  // The literals are split after an escape because a following A to F would be read as another hex
  // digit.
  const std::vector<Case> cases = {
      {"short fields padded", "AB", "XY", "t", 0x00, "AB      XY  |", "     ", "t"},
      {"empty name and extension", "", "", "t", 0x01, "            |", " D   ", "t"},
      {"long name and extension cut", "LONGNAME1", "ABCDE", "t", 0xFF, "LONGNAMEABCD|", "DDHOI", "t"},
      {"cut before a double-byte character", "ABCDEFG\x82\xA0", "EFG\x82\xA0", "t", 0x0C,
       "ABCDEFG EFG |", "D    ", "t"},
      {"double-byte characters that fit", "\x82\xA0" "ABCD\x82\xA0", "E\x82\xA0" "F", "t", 0x00,
       "\x82\xA0" "ABCD\x82\xA0" "E\x82\xA0" "F|", "     ", "t"},
      {"title cut to 60 bytes", "A", "", sixty + "UVWXYZ", 0x60, "A           |", "   OI", sixty},
      {"a cut may end in a lead byte", "A", "", std::string(59, 'a') + "\x82\xA0" "b", 0x04,
       "A           |", "W    ", std::string(59, 'a') + "\x82"},
      {"a title of spaces leaves nothing", "A", "", "      ", 0x02, "A           |", "  H  ", ""},
      {"tabs are kept", "A", "", "one\ttwo\t", 0x00, "A           |", "     ", "one\ttwo\t"},
      {"trailing full-width spaces removed", "A", "", "memo \x81\x40\x81\x40", 0x00,
       "A           |", "     ", "memo"},
  };
  std::string dif = DifHeaderBytes("Cases");
  // All records go into one catalogue in the order of the cases, which is what lets record i be
  // found by its position in the report.
  for (const Case& c : cases) dif += DifRecordBytes(c.name, c.ext, c.title, c.flag, 3);
  Tree({{"CASES", 1}});
  Dif(drive + "/cases", dif);

  for (bool shortVariant : {false, true}) {
    SCOPED_TRACE(shortVariant ? "short" : "full");
    ASSERT_EQ(Run(shortVariant ? "/NT=C" : "/T=C").status, 0);
    std::vector<std::string> lines = SplitLines(Report());
    // The six other lines are the heading, the column titles, two rules, the count and the closing
    // empty line. This has to be an ASSERT, since the loop below indexes lines without a further
    // check.
    ASSERT_EQ(lines.size(), cases.size() + 6);
    for (std::size_t i = 0; i < cases.size(); ++i) {
      const Case& c = cases[i];
      // Three lines come before the first record, hence 3 + i. The short variant drops the
      // attributes and their bar but keeps the same title limit.
      EXPECT_EQ(lines[3 + i], c.fields + (shortVariant ? "" : c.attributes + "|") + c.shownTitle) << c.what;
    }
  }
}

// Sections follow the order of the tree file. Only records of kind 3 and 4 are listed and counted;
// kinds 0, 5 and 255 are passed over without ending the section, as C after B shows.
TEST_F(DriveReportTest, SectionPerFolderWithKoruDif) {
  // 59 letters, a two-byte character and END make 64 bytes. The report keeps 60 and so ends in the
  // lead byte 0x8E, while the console shows the title whole.
  const std::string longTitle = std::string(59, 'L') + "\x8E\x91" + "END";  // cut inside a kanji
  const std::string fullTitle(80, 'F');  // no NUL: taken whole
  Tree({{"ROOT", 0}, {"DOC", 1}, {"MEMO", 2}, {"EMPTY", 2}, {"TOOLS", 1}, {"WIDE", 1}});
  Dif(drive + "/doc", DifHeaderBytes(longTitle) + DifRecordBytes("A", "TXT", "kind 3", 0, 3) +
                          DifRecordBytes("B", "TXT", "kind 0", 0, 0) +
                          DifRecordBytes("C", "TXT", "kind 4", 0, 4) +
                          DifRecordBytes("D", "TXT", "kind 5", 0, 5) +
                          DifRecordBytes("E", "TXT", "kind 255", 0, 0xFF));
  disk.AddFolder(drive + "/doc/memo");  // no koru.dif: skipped
  // A catalogue without records still gets a full section: two rules in a row and a count of 0.
  Dif(drive + "/doc/empty", DifHeaderBytes("Header only"));
  Dif(drive + "/tools", DifHeaderBytes("Tools") + DifRecordBytes("T", "EXE", "tool", 0, 3));
  Dif(drive + "/wide", DifHeaderBytes(fullTitle));

  RunResult r = Run("/T=C");
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "Directory>" + longTitle + "\nDirectory>Header only\nDirectory>Tools\nDirectory>" +
                       fullTitle + "\n");
  const std::string head = "Filename    |File |Title";
  EXPECT_EQ(Report(),
            Lines({"Directory>" + longTitle.substr(0, 60), head, kFullRule,
                   "A       TXT |     |kind 3", "C       TXT |     |kind 4", kFullRule,
                   "File number:     2", "",
                   "Directory>Header only", head, kFullRule, kFullRule, "File number:     0", "",
                   "Directory>Tools", head, kFullRule, "T       EXE |     |tool", kFullRule,
                   "File number:     1", "",
                   "Directory>" + fullTitle.substr(0, 60), head, kFullRule, kFullRule,
                   "File number:     0", ""}));
  EXPECT_FALSE(disk.Exists(temp + "/treedata.kvd"));
}

// 32768 is one more than a signed 16-bit number can hold, so a count kept in one would wrap to a
// negative value. The footer also shows the padding: five digits leave one space after the colon
// where a single digit leaves five.
TEST_F(DriveReportTest, CountBeyondSixteenBitsShownWhole) {
  std::string dif = DifHeaderBytes("Many");
  const std::string record = DifRecordBytes("A", "", "", 0, 3);
  for (int i = 0; i < 32768; ++i) dif += record;
  Tree({{"MANY", 1}});
  Dif(drive + "/many", dif);
  ASSERT_EQ(Run("/T=C").status, 0);
  const std::string report = Report();
  const std::string footer = "\r\nFile number: 32768\r\n\r\n";
  // Guards the subtraction below: with a report shorter than the footer it would wrap around and
  // substr would throw.
  ASSERT_GE(report.size(), footer.size());
  EXPECT_EQ(report.substr(report.size() - footer.size()), footer);
}

// DOC exists without a catalogue and GONE does not exist at all; both are skipped silently. The
// run still counts as complete, so the older report is replaced by an empty one.
TEST_F(DriveReportTest, DriveWithoutAnyKoruDif) {
  Tree({{"ROOT", 0}, {"DOC", 1}, {"GONE", 1}});
  disk.AddFolder(drive + "/doc");
  disk.AddFile(drive + "/DEVAZU_T.txt", "an older report\r\n");
  RunResult r = Run("/T=C");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(disk.Exists(drive + "/DEVAZU_T.txt"));
  EXPECT_EQ(Report(), "");
}

// A catalogue that breaks off is treated as ended: the section gets its closing rule and count,
// and the exit status stays 0. The record that was cut is dropped, unless only its last byte is
// missing.
TEST_F(DriveReportTest, KoruDifCutShortEndsItsSection) {
  const std::string one = DifHeaderBytes("Cut") + DifRecordBytes("A", "TXT", "whole", 0, 3);
  const std::string section =
      Lines({"Directory>Cut", "Filename    |File |Title", kFullRule, "A       TXT |     |whole"});
  struct Case {
    const char* what;
    std::string tail;
    std::string lines;  // between the first record line and the closing rule
  };
  // Name, extension and title each end in LF; eight bytes, the flag, the kind and one tail byte
  // follow. The last case stops right after kind 3, which is enough for the record to be listed
  // and counted.
  const std::vector<Case> cases = {
      {"at a record's start", "", ""},
      {"inside a name", "BCD", ""},
      {"inside an extension", "B\nTX", ""},
      {"inside a title", "B\nTXT\nhalf a ti", ""},
      {"before the tail byte", "B\nTXT\nno tail\n12345678\x01\x03",
       Lines({"B       TXT | D   |no tail"})},
  };
  Tree({{"CUT", 1}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Dif(drive + "/cut", one + c.tail);
    RunResult r = Run("/T=C");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // The whole first record is always counted; the second adds one only where the case expects a
    // line for it.
    const int listed = c.lines.empty() ? 1 : 2;
    EXPECT_EQ(Report(), section + c.lines +
                            Lines({kFullRule, "File number:     " + std::to_string(listed), ""}));
  }
}

// Here the data stops after the flag, one byte earlier than the last case of the test before, and
// that turns a normal end into a fatal one. LATER is not reached, so its heading must be missing
// from the console.
TEST_F(DriveReportTest, KoruDifEndingBeforeItsKindByteIsFatal) {
  Tree({{"CUT", 1}, {"LATER", 1}});
  Dif(drive + "/cut", DifHeaderBytes("Cut") + "B\nTXT\ntitle\n12345678\x01");
  Dif(drive + "/later", DifHeaderBytes("Later"));
  disk.AddFile(drive + "/DEVAZU_T.txt", "an older report\r\n");
  RunResult r = Run("/T=C");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, FatalDiagnostic(62, "C:\\CUT\\KORU.DIF") + "\n");
  EXPECT_EQ(r.out, "Directory>Cut\n");
  // The report of the last run stays whole; nothing of this one is left.
  EXPECT_EQ(Report(), "an older report\r\n");
  // The full listing of the drive proves that no partly written report stays behind under some
  // other name.
  EXPECT_EQ(disk.Names(drive), (std::vector<std::string>{"DEVAZU_T.txt", "KORUTREE.DAT", "cut", "later"}));
  EXPECT_EQ(disk.Names(temp), std::vector<std::string>{});
}

TEST_F(DriveReportTest, EmptyTreeListIsPastTheEnd) {
  Tree({});
  RunResult r = Run("/T=C");
  EXPECT_EQ(r.status, 1);
  // The diagnostic names the tree list by the name it was made under.
  EXPECT_EQ(r.err, FatalDiagnostic(62, ShownPath(r.treeListPath)) + "\n");
  EXPECT_EQ(r.treeListPath.text.rfind("T:\\treedata-", 0), 0u) << r.treeListPath.text;
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(disk.Exists(drive + "/DEVAZU_T.txt"));
  EXPECT_EQ(disk.Names(drive), std::vector<std::string>{"KORUTREE.DAT"});
  EXPECT_EQ(disk.Names(temp), std::vector<std::string>{});  // the tree list goes at a fatal end too
}

// Without a tree file the run only prints a message, on standard output and not as an error, and
// ends with status 0. Unlike a drive without catalogues, this leaves the older report untouched.
TEST_F(DriveReportTest, MissingTreeFileLeavesTheOldReport) {
  disk.AddFile(drive + "/DEVAZU_T.txt", "an older report\r\n");
  disk.AddFile(temp + "/treedata.kvd", "C:\\OLD\\\r\n");
  for (const char* arg : {"/T=C", "/NT=c"}) {
    SCOPED_TRACE(arg);
    RunResult r = Run(arg);
    EXPECT_EQ(r.status, 0);
    // The literal is split after the bell character because the C of the drive name is a hex digit
    // and would become part of the escape.
    EXPECT_EQ(r.out, "\x07" "C:\\" + SJ("KORUTREE.DAT がみつかりません") + "\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Report(), "an older report\r\n");
    // Another run's tree list, or anything at that name, is none of this run's.
    EXPECT_EQ(disk.Bytes(temp + "/treedata.kvd"), "C:\\OLD\\\r\n");
  }
}

TEST_F(DriveReportTest, TreeListGoesToTheTemporaryFolder) {
  // With no folder record the run ends at the first read; the removal of
  // the tree list is made to fail, so that it is seen where it was written.
  Tree({});
  disk.AddFolder(temp + "/sub");
  struct Case {
    std::optional<std::string> tmp, temp;
    std::string treeList, where;
  };
  // TMP wins when both are set, and an empty TMP falls through to TEMP. A backslash is added after
  // T:\SUB but not doubled after T:\SUB\. The bare value TMP gets none, so it becomes the front of
  // a file name in the working folder.
  const std::vector<Case> cases = {
      {"T:\\", std::nullopt, "T:\\TREEDATA.KVD", temp + "/treedata.kvd"},
      {"t:\\sub", std::nullopt, "T:\\SUB\\TREEDATA.KVD", temp + "/sub/treedata.kvd"},
      {"T:\\SUB\\", "T:\\", "T:\\SUB\\TREEDATA.KVD", temp + "/sub/treedata.kvd"},
      {std::nullopt, "T:\\SUB", "T:\\SUB\\TREEDATA.KVD", temp + "/sub/treedata.kvd"},
      {"", "T:\\", "T:\\TREEDATA.KVD", temp + "/treedata.kvd"},
      {"TMP", std::nullopt, "TMPtreedata.kvd", scratch / "TMPtreedata.kvd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    platform.env["TMP"] = c.tmp;
    platform.env["TEMP"] = c.temp;
    // The platform counts deletions across all the runs of this test, so the one to fail is the
    // count so far plus one. The diagnostic must still show 62: the failed removal does not
    // replace the error that ended the run.
    platform.FailAt(FaultPlatform::Op::kDelete, platform.Count(FaultPlatform::Op::kDelete) + 1, 75);
    RunResult r = Run("/T=C");
    // A name of its own: the stem, a unique part, the extension; the
    // diagnostic names it.
    const std::string model = ShownPath(c.treeList);
    const std::string shown = ShownPath(r.treeListPath);
    EXPECT_EQ(r.err, FatalDiagnostic(62, shown) + "\n");
    EXPECT_EQ(shown.rfind(model.substr(0, model.size() - 4) + "-", 0), 0u) << shown;
    EXPECT_FALSE(disk.Exists(c.where));
    const std::string folder = c.where.substr(0, c.where.rfind('/'));
    // The 5 is the slash plus ".kvd": for "/treedata.kvd", 13 characters less 5 leave the 8 of
    // "treedata".
    const std::string stem = c.where.substr(folder.size() + 1, c.where.size() - folder.size() - 5);
    std::vector<std::string> made;
    for (const std::string& name : disk.Names(folder)) {
      // The 11 extra characters are the hyphen, a unique part of six and ".kvd".
      if (name.rfind(stem + "-", 0) == 0 && name.size() == stem.size() + 11 && name.ends_with(".kvd")) {
        made.push_back(name);
      }
    }
    ASSERT_EQ(made.size(), 1u);
    // The list may be read and written by its owner only.
    EXPECT_EQ(disk.Mode(folder + "/" + made[0]), 0600u);
    // Several cases share a folder, and the run could not delete its list; left in place, it would
    // make the next case find two.
    disk.Remove(folder + "/" + made[0]);
  }
}

// The tree file and the root's catalogue are both good, so the empty console shows that the run
// ended before it walked any folder.
TEST_F(DriveReportTest, NoUsableTemporaryFolderStopsBeforeTheReport) {
  Tree({{"ROOT", 0}});
  Dif(drive, DifHeaderBytes("Root"));
  struct Case {
    std::optional<std::string> tmp, temp;
    std::string treeList;
  };
  // The message names the plain path, without a unique part. After "a:" no backslash is added, so
  // the name stays relative to the drive, while T:\NONE gets one.
  const std::vector<Case> cases = {
      {"A:\\", std::nullopt, "A:\\treedata.kvd"},  // drive A is not mapped
      {"", "a:", "A:treedata.kvd"},
      {"T:\\NONE", std::nullopt, "T:\\NONE\\treedata.kvd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.treeList);
    platform.env["TMP"] = c.tmp;
    platform.env["TEMP"] = c.temp;
    RunResult r = Run("/T=C");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, TreeListFailureMessage(c.treeList) + "\n");
    EXPECT_FALSE(disk.Exists(drive + "/DEVAZU_T.txt"));
  }
}

TEST_F(DriveReportTest, TreeNamesThatSplitTheirLineReadNothingOffTheDrive) {
  // "C:\A,B\" is read as C:\A and B\; B\ would be a folder of the working
  // folder, and is not read. A quote or a line end splits the same way.
  Dif(drive + "/a", DifHeaderBytes("Folder A"));
  Dif(scratch / "b", DifHeaderBytes("Folder B"));
  Dif(scratch / "e", DifHeaderBytes("Drive E"));
  const std::string skipped = SJ(" はこのドライブのフォルダではないので読みません。");
  struct Case {
    std::string name;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"A,B", "B\\"},
      {"A\rB", "B\\"},
      {"A\nB", "B\\"},
      {"A,\"B\"", "B"},
      {"A,E:\\", "E:\\\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tree({{c.name, 1}});
    RunResult r = Run("/T=C");
    EXPECT_EQ(r.status, 0);
    // Folder A is still read from the first piece. As the catalogues in b and e do exist, their
    // missing headings show that the other pieces were refused, not merely not found.
    EXPECT_EQ(r.out, "Directory>Folder A\n");
    EXPECT_EQ(r.err, SJ("DEVAZU: ツリーファイルのフォルダ名 ") + c.err + skipped + "\n");
    EXPECT_EQ(Report().find("Folder B"), std::string::npos);
  }
}

// Each ".." at the root stays at the root, so one, two or three of them all lead to the same
// catalogue, which is read three times. The catalogue in the scratch folder would give itself away
// by its title.
TEST_F(DriveReportTest, DotDotNeverLeavesTheDrive) {
  Dif(scratch.path(), DifHeaderBytes("Outside the drive"));
  Dif(drive, DifHeaderBytes("Root"));
  Tree({{"..", 1}, {"..", 2}, {"..", 3}});
  RunResult r = Run("/T=C");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Directory>Root\nDirectory>Root\nDirectory>Root\n");
  EXPECT_EQ(Report().find("Outside"), std::string::npos);
}

// Folder and catalogue names are matched without regard to case, and a Japanese folder name is
// found whether the host stores it in UTF-8 or in Shift-JIS bytes.
TEST_F(DriveReportTest, FolderNamesMatchHostNamesInAnyCaseAndCharset) {
  struct Case {
    std::string treeName;  // Shift-JIS, as the tree file holds it
    std::string hostName;
    std::string difName;
  };
  const std::vector<Case> cases = {
      {"DOC", "doc", "koru.dif"},
      {"Mixed", "mIXED", "KORU.DIF"},
      {SJ("資料"), "資料", "Koru.Dif"},       // host name in UTF-8
      {SJ("写真"), SJ("写真"), "koru.dif"},   // host name in the tree file's own bytes
  };
  // The folders are siblings at level 1, and the expected console text is built in the same order,
  // so a folder that is not found shows as a gap in the numbered titles.
  std::vector<Folder> folders;
  std::string console;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    folders.push_back({cases[i].treeName, 1});
    disk.AddFolder(drive + "/" + cases[i].hostName);
    const std::string title = "Folder " + std::to_string(i);
    disk.AddFile(drive + "/" + cases[i].hostName + "/" + cases[i].difName, DifHeaderBytes(title));
    console += "Directory>" + title + "\n";
  }
  Tree(folders);
  RunResult r = Run("/T=C");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, console);
}

// The setting affects the output only: tree file and catalogue stay in Shift-JIS, and the titles
// are converted on their way into the report.
TEST_F(DriveReportTest, ReportInUtf8WhenAsked) {
  platform.reportCharset = dos::Charset::kUtf8;
  Tree({{"DOC", 1}});
  Dif(drive + "/doc", DifHeaderBytes(SJ("資料")) + DifRecordBytes("A", "", SJ("写真"), 0, 3));
  ASSERT_EQ(Run("/NT=C").status, 0);
  EXPECT_EQ(Report(), Lines({"Directory>資料", "Filename    |Title", kShortRule, "A           |写真",
                             kShortRule, "File number:     1", ""}));
}

// Failing to write the report does not end the walk: every heading still reaches the console, and
// the failure shows in the error text and in status 1.
TEST_F(DriveReportTest, ReportThatCannotBeCreatedStillWalksTheDrive) {
  Tree({{"ROOT", 0}, {"DOC", 1}});
  Dif(drive, DifHeaderBytes("Root"));
  Dif(drive + "/doc", DifHeaderBytes("Doc") + DifRecordBytes("A", "", "t", 0, 3));
  disk.AddFolder(drive + "/DEVAZU_T.txt");  // a folder in the report's place
  RunResult r = Run("/T=C");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "DEVAZU: C:\\DEVAZU_T.TXT" + SJ(" を書き込めません: ") + FailureText(75) + SJ("（エラー 75）。") + "\n");
  EXPECT_EQ(r.out, "Directory>Root\nDirectory>Doc\n");
  // The folder in the report's place must stay as it was, with nothing written into it.
  EXPECT_EQ(disk.Names(drive + "/DEVAZU_T.txt"), std::vector<std::string>{});
  EXPECT_EQ(disk.Names(drive), (std::vector<std::string>{"DEVAZU_T.txt", "KORUTREE.DAT", "doc", "koru.dif"}));
  EXPECT_EQ(disk.Names(temp), std::vector<std::string>{});
}

// The stop key ends the run quietly, with status 0 and no error text. Folder A's section was
// already made, but it must not reach the report, and B's heading is not printed.
TEST_F(DriveReportTest, StopKeyKeepsTheLastReport) {
  Tree({{"A", 1}, {"B", 1}, {"C", 1}});
  for (const char* name : {"a", "b", "c"}) {
    Dif(drive + "/" + name, DifHeaderBytes(std::string("Folder ") + name) +
                                DifRecordBytes("X", "", "t", 0, 3));
  }
  disk.AddFile(drive + "/DEVAZU_T.txt", "an older report\r\n");
  // Opens: the tree file twice, the tree list, then one per folder; the key
  // is pressed at the open of folder B's catalogue.
  platform.StopAt(FaultPlatform::Op::kOpen, 5);
  RunResult r = Run("/NT=C");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Directory>Folder a\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Report(), "an older report\r\n");
  EXPECT_EQ(disk.Names(drive), (std::vector<std::string>{"DEVAZU_T.txt", "KORUTREE.DAT", "a", "b", "c"}));
  // The tree list is removed on this way out too.
  EXPECT_EQ(disk.Names(temp), std::vector<std::string>{});
}

}  // namespace
