#include "check/check.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "testkit/run.h"
#include "testkit/memory_platform.h"
#include "testkit/scratch.h"

namespace {

// A list header: 25 + 2 unused bytes, then the title padded with NULs to 60.
std::string Header(const std::string& title) {
  std::string h = std::string(25, 'H') + "\x01\x02" + title;
  h.resize(87, '\0');
  return h;
}

// A tail that would upset anything reading it as a text.
const std::string kTail("\n\0\n\x81\n" "T\nT\n\n", 10);

// One entry: texts 1, 3 and 4 make the path, text 6 is the note; texts 2
// and 5 look like paths so that a mixed-up text shows.
std::string Entry(const std::string& t1, const std::string& t3, const std::string& t4,
                  const std::string& t6, const std::string& tail = kTail) {
  return t1 + "\n" + "C:\\TEXT2\\\n" + t3 + "\n" + t4 + "\n" + "TEXT5.TXT\n" + t6 + "\n" + tail;
}

std::string Lines(const std::vector<std::string>& lines, const std::string& end) {
  std::string out;
  for (const std::string& l : lines) out += l + end;
  return out;
}

const std::string kChecking = SJ("ＣＰＬファイルチェック中.....");
const std::string kMissing = SJ("見つかりません！！...........................................");
const std::string kNotCpl = SJ("そのファイルはＣＰＬファイルでないような気がします。");

std::string FileLine(const std::string& fileSpec) { return SJ("ﾌｧｲﾙ名：") + fileSpec; }
std::string TitleLine(const std::string& title) { return SJ("Title ：") + title; }

class CheckTest : public testing::Test {
 protected:
  // Drive A is the working folder; drives B, C and D are not mapped.
  void SetUp() override {
    disk.MapDrive('A', "/scratch");
    disk.SetWorkingFolder("/scratch");
    disk.AddFolder("data");
    disk.AddFile("data/memo.txt", "memo");
  }

  RunResult Run(const std::vector<std::string>& args) { return RunInProcess(platform, args); }

  MemoryPlatform disk;
  FaultPlatform platform;
};

TEST_F(CheckTest, WorkedExample) {
  const std::string note = SJ("来年の計画");
  disk.AddFile("list.cpl", Header("Backup 1") + Entry("A:", "\\DATA\\", "MEMO.TXT", "memo") +
                                   Entry("A:", "\\DATA\\", "PLAN.TXT", note));
  RunResult r = Run({"/CHK=LIST.CPL"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, Lines({kChecking, FileLine("LIST.CPL"), TitleLine("Backup 1"), "",
                          "A:\\DATA\\MEMO.TXT", "A:\\DATA\\PLAN.TXT", kMissing, ""},
                         "\n"));
  EXPECT_EQ(disk.Bytes("LIST.eck"),
            Lines({FileLine("LIST.CPL"), TitleLine("Backup 1"), "", "A:\\DATA\\PLAN.TXT", note, ""},
                  "\r\n"));
}

// Every way of naming the list that ends up checking LIST.CPL, and where the
// report lands.
TEST_F(CheckTest, NamesCheckedAsCpl) {
  struct Case {
    std::vector<std::string> args;
    std::string fileSpec;    // as the report's first line shows it
    std::string report;  // host path of the report
  };
  disk.AddFolder("sub");
  const std::string list = Header("T") + Entry("A:", "\\DATA\\", "GONE.TXT", "x");
  disk.AddFile("list.cpl", list);
  disk.AddFile("sub/list.cpl", list);
  const std::vector<Case> cases = {
      {{"/CHK=LIST"}, "LIST.CPL", "LIST.eck"},
      {{"LIST"}, "LIST.CPL", "LIST.eck"},
      {{"LIST."}, "LIST.CPL", "LIST.eck"},
      {{"/chk=list.cpl"}, "LIST.CPL", "LIST.eck"},
      {{"L", "I ST", ". CPL"}, "LIST.CPL", "LIST.eck"},
      {{"/CHK=A:\\SUB\\LIST"}, "A:\\SUB\\LIST.CPL", "sub/LIST.eck"},
      {{"/CHK=SUB/LIST.CPL"}, "SUB/LIST.CPL", "sub/LIST.eck"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fileSpec + " via " + c.args[0]);
    RunResult r = Run(c.args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.substr(0, kChecking.size() + 1 + FileLine(c.fileSpec).size() + 1),
              kChecking + "\n" + FileLine(c.fileSpec) + "\n");
    EXPECT_EQ(disk.Bytes(c.report).substr(0, FileLine(c.fileSpec).size() + 2),
              FileLine(c.fileSpec) + "\r\n");
    disk.Remove(c.report);
  }
}

TEST_F(CheckTest, OtherExtensionsRejected) {
  disk.AddFile("list.txt", Header("T") + Entry("A:", "\\DATA\\", "GONE.TXT", "x"));
  for (const char* name : {"LIST.TXT", "/CHK=LIST.TXT", "C:\\V1.2\\LIST.CPL", "LIST.CPL.OLD", ".\\LIST"}) {
    SCOPED_TRACE(name);
    RunResult r = Run({name});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kNotCpl + "\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(disk.Names("."), (std::vector<std::string>{"data", "list.txt"}));
  }
}

TEST_F(CheckTest, ListNotFound) {
  disk.AddFolder("folder.cpl");
  disk.AddFile("NONE.eck", "an older report");
  struct Case {
    std::string arg, fileSpec;
  };
  for (const Case& c : {Case{"NONE", "NONE.CPL"}, Case{"FOLDER", "FOLDER.CPL"},
                        Case{"A:\\NODIR\\LIST", "A:\\NODIR\\LIST.CPL"}}) {
    SCOPED_TRACE(c.arg);
    RunResult r = Run({c.arg});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kChecking + "\n" + c.fileSpec + SJ(" が見つかりません。") + "\n");
    EXPECT_EQ(disk.Names("."), (std::vector<std::string>{"NONE.eck", "data", "folder.cpl"}));
  }
  EXPECT_EQ(disk.Bytes("NONE.eck"), "an older report");
}

// Lists that end inside their header: the header lines come out with what
// title there is, nothing is checked and no report stays.
TEST_F(CheckTest, HeaderOnlyOrShorter) {
  struct Case {
    std::string bytes, title;
  };
  const std::string full = Header("Backup 1");
  const std::vector<Case> cases = {
      {"", ""},
      {std::string(20, 'H'), ""},
      {full.substr(0, 27 + 4), "Back"},
      {full, "Backup 1"},
      {std::string(27, 'H') + std::string(60, 'X'), std::string(60, 'X')},  // no NUL at all
      {full + "\n", "Backup 1"},  // an empty text 1, then the end of the list
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.size());
    disk.AddFile("LIST.eck", "an older report");
    disk.AddFile("list.cpl", c.bytes);
    RunResult r = Run({"LIST"});
    EXPECT_EQ(r.status, 0);
    std::string expected = Lines({kChecking, FileLine("LIST.CPL"), TitleLine(c.title), ""}, "\n");
    if (c.bytes.size() > 87) expected += "\n";  // the empty path of the lone text 1
    EXPECT_EQ(r.out, expected);
    EXPECT_FALSE(disk.Exists("LIST.eck"));
  }
}

// Entries cut short by the end of the list.
TEST_F(CheckTest, CutShortEntries) {
  struct Case {
    const char* what;
    std::string entries;
    std::vector<std::string> console;  // after the header lines
    std::vector<std::string> report;   // after the header lines; empty: no report
  };
  const std::string present = Entry("A:", "\\DATA\\", "MEMO.TXT", "m");
  const std::vector<Case> cases = {
      {"tail cut short", present + Entry("A:", "\\DATA\\", "PLAN.TXT", "p", "TAI"),
       {"A:\\DATA\\MEMO.TXT", "A:\\DATA\\PLAN.TXT", kMissing, ""},
       {"A:\\DATA\\PLAN.TXT", "p", ""}},
      {"no tail", Entry("A:", "\\DATA\\", "PLAN.TXT", "p", ""),
       {"A:\\DATA\\PLAN.TXT", kMissing, ""},
       {"A:\\DATA\\PLAN.TXT", "p", ""}},
      {"inside text 1", present + "A:\\DATA\\PLAN.TXT", {"A:\\DATA\\MEMO.TXT"}, {}},
      {"after text 1", present + "A:\\DATA\\PLAN.TXT\n",
       {"A:\\DATA\\MEMO.TXT", "A:\\DATA\\PLAN.TXT", kMissing, ""},
       {"A:\\DATA\\PLAN.TXT", "", ""}},
      {"inside text 3", "A:\nC:\\TEXT2\\\n\\DATA\\PL",
       {"A:\\DATA\\PL", kMissing, ""},
       {"A:\\DATA\\PL", "", ""}},
      {"inside text 6", "A:\nC:\\TEXT2\\\n\\DATA\\\nPLAN.TXT\nTEXT5.TXT\nhalf a no",
       {"A:\\DATA\\PLAN.TXT", kMissing, ""},
       {"A:\\DATA\\PLAN.TXT", "half a no", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    disk.Remove("LIST.eck");
    disk.AddFile("list.cpl", Header("T") + c.entries);
    RunResult r = Run({"LIST"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, Lines({kChecking, FileLine("LIST.CPL"), TitleLine("T"), ""}, "\n") +
                         Lines(c.console, "\n"));
    if (c.report.empty()) {
      EXPECT_FALSE(disk.Exists("LIST.eck"));
    } else {
      EXPECT_EQ(disk.Bytes("LIST.eck"),
                Lines({FileLine("LIST.CPL"), TitleLine("T"), ""}, "\r\n") + Lines(c.report, "\r\n"));
    }
  }
}

// Only "file not found" and "path not found" mark a file as missing; every
// other absorbed failure counts as present.
TEST_F(CheckTest, WhichFailuresAreMissing) {
  const std::string fullWidthSpace = "\x81\x40";
  disk.AddFile("list.cpl",
             Header("T") +
                 Entry(" " + fullWidthSpace + " A:", "\\DATA\\", "MEMO.TXT", "leading blanks") +
                 Entry("A:", "\\DATA\\", "PLAN.TXT", "53") +
                 Entry("A:", "\\NODIR\\", "MEMO.TXT", "76") +
                 Entry("A:", "\\DATA\\MEMO.TXT\\", "X", "76, a file as a folder") +
                 Entry("A:", "\\", "DATA", "75, a folder") +
                 Entry("  ", fullWidthSpace, "", "52, an empty path") +
                 Entry("A:", "\\DATA\\", "MEMO.TXT\r", "a kept CR") +
                 Entry("A:", "\\DATA\\", "MEMO.TXT " , "a trailing space") +
                 Entry("data\\memo.txt", "", "", "relative, lower case"));
  RunResult r = Run({"LIST"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, Lines({kChecking, FileLine("LIST.CPL"), TitleLine("T"), "",
                          "A:\\DATA\\MEMO.TXT",
                          "A:\\DATA\\PLAN.TXT", kMissing, "",
                          "A:\\NODIR\\MEMO.TXT", kMissing, "",
                          "A:\\DATA\\MEMO.TXT\\X", kMissing, "",
                          "A:\\DATA",
                          "",
                          "A:\\DATA\\MEMO.TXT\r", kMissing, "",
                          "A:\\DATA\\MEMO.TXT ", kMissing, "",
                          "data\\memo.txt"},
                         "\n"));
  EXPECT_EQ(disk.Bytes("LIST.eck"),
            Lines({FileLine("LIST.CPL"), TitleLine("T"), "",
                   "A:\\DATA\\PLAN.TXT", "53", "",
                   "A:\\NODIR\\MEMO.TXT", "76", "",
                   "A:\\DATA\\MEMO.TXT\\X", "76, a file as a folder", "",
                   "A:\\DATA\\MEMO.TXT\r", "a kept CR", "",
                   "A:\\DATA\\MEMO.TXT ", "a trailing space", ""},
                  "\r\n"));
}

TEST_F(CheckTest, AllPresentRemovesOlderReport) {
  disk.AddFile("list.eck", "an older report");
  disk.AddFile("list.cpl", Header("T") + Entry("A:", "\\DATA\\", "MEMO.TXT", "m") +
                                   Entry("A:", "\\", "LIST.CPL", "the list itself"));
  RunResult r = Run({"LIST"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(disk.Names("."), (std::vector<std::string>{"data", "list.cpl"}));
}

TEST_F(CheckTest, ShiftJisFolderFindsUtf8HostFolder) {
  // 表 is 0x95 0x5C: its second byte is no separator.
  disk.AddFolder("表示");
  disk.AddFile("表示/memo.txt", "memo");
  const std::string folder = "\\" + SJ("表示") + "\\";
  disk.AddFile("list.cpl", Header(SJ("日本語の題")) + Entry("A:", folder, "MEMO.TXT", "m") +
                                   Entry("A:", folder, SJ("計画.TXT"), SJ("計画")));
  RunResult r = Run({"LIST"});
  EXPECT_EQ(r.out, Lines({kChecking, FileLine("LIST.CPL"), TitleLine(SJ("日本語の題")), "",
                          "A:" + folder + "MEMO.TXT", "A:" + folder + SJ("計画.TXT"), kMissing, ""},
                         "\n"));
  EXPECT_EQ(disk.Bytes("LIST.eck"),
            Lines({FileLine("LIST.CPL"), TitleLine(SJ("日本語の題")), "", "A:" + folder + SJ("計画.TXT"),
                   SJ("計画"), ""},
                  "\r\n"));
}

// Entries on drives that are not mapped count as present but were never
// checked: one line at the end counts them and names the settings.
TEST_F(CheckTest, UnmappedDrivesToldOnceAtTheEnd) {
  disk.AddFile("list.cpl", Header("T") + Entry("B:", "\\", "ONE.TXT", "1") +
                                   Entry("b:", "\\", "TWO.TXT", "2") + Entry("C:", "", "THREE.TXT", "3") +
                                   Entry("B:", "\\", "FOUR.TXT", "4") +
                                   Entry("A:", "\\DATA\\", "PLAN.TXT", "missing"));
  RunResult r = Run({"LIST"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, Lines({kChecking, FileLine("LIST.CPL"), TitleLine("T"), "", "B:\\ONE.TXT",
                          "b:\\TWO.TXT", "C:THREE.TXT", "B:\\FOUR.TXT", "A:\\DATA\\PLAN.TXT", kMissing, ""},
                         "\n"));
  EXPECT_EQ(r.err, SJ("DEVAZU: 4 件はドライブが割り当てられていないため確かめていません"
                      "（環境変数 DEVAZU_DRIVE_B, DEVAZU_DRIVE_C で割り当てます）。\n"));
  EXPECT_EQ(disk.Bytes("LIST.eck"),
            Lines({FileLine("LIST.CPL"), TitleLine("T"), "", "A:\\DATA\\PLAN.TXT", "missing", ""}, "\r\n"));
}

TEST_F(CheckTest, ListOnUnmappedDrive) {
  RunResult r = Run({"D:LIST"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kChecking + "\n" + "D:LIST.CPL" + SJ(" が見つかりません。") + "\n");
  EXPECT_EQ(r.err,
            SJ("DEVAZU: ドライブ D: は割り当てられていません（環境変数 DEVAZU_DRIVE_D で割り当てます）。\n"));
}

// A report that cannot be put in place: the check still runs through every
// entry on the console, says so at the end with status 1, and what stands in
// the report's place is left alone.
TEST_F(CheckTest, ReportNotCreatable) {
  disk.AddFolder("LIST.eck");
  disk.AddFile("LIST.eck/keep", "k");
  disk.AddFile("list.cpl", Header("T") + Entry("A:", "\\DATA\\", "PLAN.TXT", "p") +
                                   Entry("A:", "\\DATA\\", "MEMO.TXT", "m"));
  RunResult r = Run({"LIST"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, Lines({kChecking, FileLine("LIST.CPL"), TitleLine("T"), "", "A:\\DATA\\PLAN.TXT",
                          kMissing, "", "A:\\DATA\\MEMO.TXT"},
                         "\n"));
  EXPECT_NE(r.err.find("LIST.ECK" + SJ(" を書き込めません: ")), std::string::npos) << r.err;
  EXPECT_EQ(disk.Bytes("LIST.eck/keep"), "k");
  for (const std::string& name : disk.Names(".")) EXPECT_NE(name[0], '.') << name;  // no temporary left
}

// A list much longer than one read-ahead: entries that straddle the buffer
// boundary are read whole, and every entry is checked once.
TEST_F(CheckTest, LongList) {
  std::string list = Header("T");
  std::string expectedReport = Lines({FileLine("LIST.CPL"), TitleLine("T"), ""}, "\r\n");
  int lines = 0;
  for (int i = 0; i < 3000; ++i) {
    if (i % 7 == 3) {
      const std::string name = "GONE" + std::to_string(i) + ".TXT";
      list += Entry("A:", "\\DATA\\", name, "note " + std::to_string(i));
      expectedReport += Lines({"A:\\DATA\\" + name, "note " + std::to_string(i), ""}, "\r\n");
      lines += 3;
    } else {
      list += Entry("A:", "\\DATA\\", "MEMO.TXT", "m");
      lines += 1;
    }
  }
  ASSERT_GT(list.size(), 2u * 64 * 1024);
  disk.AddFile("list.cpl", list);
  RunResult r = Run({"LIST"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(disk.Bytes("LIST.eck"), expectedReport);
  int consoleLines = 0;
  for (char c : r.out) consoleLines += c == '\n';
  EXPECT_EQ(consoleLines, 4 + lines);
}

}  // namespace

// Entries two ahead are told to the platform from what is read of the list
// already: each name once, right after the entry two before it is looked
// for, only while the folder stays the one of that entry, and hardly any
// left out (only about where the read-ahead ends). A platform with no use
// for the hints is not told again until the folder changes. The report is
// the same either way.
// A list far longer than one read-ahead, its entries ending anywhere in it
// and in two folders: every missing entry is reported, in order.
TEST_F(CheckTest, LongListReportsEveryMissingEntry) {
  std::string list = Header("T");
  std::string expectedReport = Lines({FileLine("LIST.CPL"), TitleLine("T"), ""}, "\r\n");
  for (int i = 0; i < 4000; ++i) {
    const std::string folder = i % 1000 == 999 ? "\\ELSE\\" : "\\DATA\\";
    const std::string name = "F" + std::string(i % 37, 'x') + std::to_string(i) + ".TXT";
    list += Entry("A:", folder, name, "note");
    expectedReport += Lines({"A:" + folder + name, "note", ""}, "\r\n");
  }
  ASSERT_GT(list.size(), 4u * 64 * 1024);
  disk.AddFile("list.cpl", list);
  RunResult r = Run({"LIST"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(disk.Bytes("LIST.eck"), expectedReport);
}
