/*
 * Runs the folder listing in process against a disk held in memory and compares the report
 * DEVAZU.txt byte for byte, along with console output, error text and exit status. The usual path
 * goes from fixture bytes through List, which stores them as KORU.DIF and starts the program, to
 * ReportBytes, whose result is checked against the text that Report builds. Several failure tests
 * plant an old report beforehand and expect to find it unchanged. Disk and platform are shared
 * within a test, so a report stays on the disk until a later run replaces it.
 */
#include "listing/listing.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "testkit/dif_bytes.h"
#include "testkit/memory_platform.h"
#include "testkit/run.h"
#include "testkit/scratch.h"

namespace {

using fixture::DifHeaderBytes;
using fixture::DifRecordBytes;

// Both layouts give lines of at most 79 bytes: 12 for name and extension and a bar, then either 5
// flag bytes, a bar and 60 title bytes, or with /NF 66 title bytes. The 6 bytes of the dropped
// column go to the title, so a change of width has to be carried into the rules and the expected
// lines as well.
const std::string kHeader = "Filename    |File |Title\r\n";
const std::string kHeaderNF = "Filename    |Title\r\n";
const std::string kRule = "------------+-----+------------------------------------------------------------\r\n";
const std::string kRuleNF = "------------+------------------------------------------------------------------\r\n";

// The count comes in already padded, because the number stands right-aligned in five bytes: one
// record is "    1". Lines are passed without their CR LF, and an empty list leaves the two rules
// directly one under the other.
std::string Report(const std::string& title, const std::vector<std::string>& lines,
                   const std::string& count, bool nf = false) {
  std::string r = "Directory:" + title + "\r\n" + (nf ? kHeaderNF : kHeader) + (nf ? kRuleNF : kRule);
  for (const std::string& l : lines) r += l + "\r\n";
  return r + (nf ? kRuleNF : kRule) + "File number: " + count + "\r\n";
}

// The test library builds a new fixture object for each test, so no file and no planned failure
// passes from one test to the next.
class ListingTest : public ::testing::Test {
 protected:
  // The bare names KORU.DIF and DEVAZU.txt are then found in /scratch, the folder whose contents
  // some tests list.
  ListingTest() { disk_.SetWorkingFolder("/scratch"); }
  RunResult List(const std::string& dif, bool nf = false) {
    disk_.AddFile("KORU.DIF", dif);
    return RunInProcess(platform_, nf ? std::vector<std::string>{"/NF"} : std::vector<std::string>{});
  }
  std::string ReportBytes() const { return disk_.Bytes("DEVAZU.txt"); }

  // Declared before the platform, so it is built first and destroyed last.
  MemoryPlatform disk_;
  FaultPlatform platform_;
};

TEST_F(ListingTest, WorkedExampleBothVariants) {
  // Name and extension are padded to 8 and 4 bytes, so ABC and XY fill the 12-byte column. Flag
  // 0x01 puts a D in the second of the five flag bytes, and kind 3 makes the record one that is
  // listed.
  const std::string dif = DifHeaderBytes(SJ("資料")) + DifRecordBytes("ABC", "XY", "Notes", 0x01, 3);
  RunResult r = List(dif);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Directory:" + SJ("資料") + "\n");
  EXPECT_EQ(ReportBytes(), Report(SJ("資料"), {"ABC     XY  | D   |Notes"}, "    1"));

  r = List(dif, true);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(ReportBytes(), Report(SJ("資料"), {"ABC     XY  |Notes"}, "    1", true));
}

// Name and extension are cut to 8 and 4 bytes, and a double-byte character that would be split is
// left out whole: ABCDEFG plus a kanji has the lead byte at byte 8, which becomes a blank. The
// title follows another rule: 59 letters plus a kanji keep the lead byte alone as byte 60, while
// /NF has room for both bytes.
TEST_F(ListingTest, TableLines) {
  struct Case {
    const char* what;
    std::string name, extension, title;
    std::uint8_t flag;
    std::string line, lineNF;
  };
  const std::string a59(59, 'a');
  // Tabs are taken out of a title unless they follow a lead byte: such a tab counts as the second
  // byte, so "\x82\tA" keeps it. A lead byte that ends the stored title is dropped, unlike one
  // left at the end by the cut to the column.
  const std::vector<Case> cases = {
      {"empty name and extension", "", "", "T", 0x00, "            |     |T", "            |T"},
      {"name cut to 8", "ABCDEFGHI", "TXT", "", 0xFF, "ABCDEFGHTXT |DDHOI|", "ABCDEFGHTXT |"},
      {"name cut at a lead byte", "ABCDEFG" + SJ("字"), "", "", 0x0C, "ABCDEFG     |D    |",
       "ABCDEFG     |"},
      {"name of 8 bytes ending in kanji", "ABCDEF" + SJ("字"), SJ("拡張"), "", 0x60,
       "ABCDEF" + SJ("字拡張") + "|   OI|", "ABCDEF" + SJ("字拡張") + "|"},
      {"extension cut at a lead byte", "N", "ABC" + SJ("字"), "x", 0x04, "N       ABC |W    |x", "N       ABC |x"},
      {"tabs removed", "N", "E", "\tA\t" + SJ("表\t題") + "\t", 0x01, "N       E   | D   |A" + SJ("表題"),
       "N       E   |A" + SJ("表題")},
      {"trailing spaces and full-width spaces", "N", "E", "Notes " + SJ("　") + " " + SJ("　　"), 0,
       "N       E   |     |Notes", "N       E   |Notes"},
      {"60th byte a lead byte", "N", "E", a59 + SJ("字") + "b", 0,
       "N       E   |     |" + a59 + SJ("字").substr(0, 1), "N       E   |" + a59 + SJ("字") + "b"},
      {"long title", "N", "E", std::string(70, 'z'), 0, "N       E   |     |" + std::string(60, 'z'),
       "N       E   |" + std::string(66, 'z')},
      {"tab after a lead byte stays", "N", "E", "\t\x82\tA\t", 0, "N       E   |     |\x82\tA",
       "N       E   |\x82\tA"},
      {"tabs only", "N", "E", "\t\t\t", 0, "N       E   |     |", "N       E   |"},
      {"lone lead byte at the end of the title", "N", "E", "Ab\x82", 0, "N       E   |     |Ab",
       "N       E   |Ab"},
  };
  for (const Case& c : cases) {
    const std::string dif = DifHeaderBytes("T") + DifRecordBytes(c.name, c.extension, c.title, c.flag, 4);
    // The same bytes go through both layouts, the /NF run second, so its report has to replace the
    // one just checked.
    EXPECT_EQ(List(dif).status, 0);
    EXPECT_EQ(ReportBytes(), Report("T", {c.line}, "    1")) << c.what;
    EXPECT_EQ(List(dif, true).status, 0);
    EXPECT_EQ(ReportBytes(), Report("T", {c.lineNF}, "    1", true)) << c.what;
  }
}

TEST_F(ListingTest, OnlyKindsThreeAndFourAreListedAndCounted) {
  std::string dif = DifHeaderBytes("K");
  std::vector<std::string> lines;
  // 0x83 has the same low seven bits as 3 and still must not be listed, so the whole byte decides.
  // Of the nine records the 3 and the two 4s remain, which gives the count of 3.
  for (int kind : {0, 1, 2, 3, 4, 5, 0x83, 0xFF, 4}) {
    const std::string name = "K" + std::to_string(kind);
    dif += DifRecordBytes(name, "", "", 0, static_cast<std::uint8_t>(kind));
    if (kind == 3 || kind == 4) lines.push_back(name + std::string(8 - name.size(), ' ') + "    |     |");
  }
  EXPECT_EQ(List(dif).status, 0);
  EXPECT_EQ(ReportBytes(), Report("K", lines, "    3"));
}

// The title field starts at byte 27 of the 107-byte head and so holds up to 80 bytes; the console
// shows them all, the report the first 60. A head cut short is no error: 29 bytes leave the title
// AB, and an empty file leaves an empty title.
TEST_F(ListingTest, TitlesOfTheFolder) {
  const std::string t80(80, 'T');
  const std::string kanji = SJ("長い表題の続き");  // 14 bytes
  std::string long70 = std::string(56, 'x') + kanji;  // 70 bytes, 60th byte inside the kanji
  struct Case {
    std::string bytes, reportTitle, consoleTitle;
  };
  const std::vector<Case> cases = {
      {"", "", ""},                                    // an empty file
      {DifHeaderBytes("").substr(0, 30), "", ""},      // 3 title bytes, all NUL
      {DifHeaderBytes("ABC").substr(0, 29), "AB", "AB"},
      {DifHeaderBytes(t80), std::string(60, 'T'), t80},
      {DifHeaderBytes(long70), long70.substr(0, 60), long70},
  };
  for (const Case& c : cases) {
    RunResult r = List(c.bytes);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Directory:" + c.consoleTitle + "\n");
    EXPECT_EQ(ReportBytes(), Report(c.reportTitle, {}, "    0"));
  }
}

TEST_F(ListingTest, CountAbove32767IsShownWhole) {
  std::string dif = DifHeaderBytes("MANY");
  const std::string record = DifRecordBytes("F", "", "", 0, 3);
  for (int i = 0; i < 100000; ++i) dif += record;
  EXPECT_EQ(List(dif).status, 0);
  const std::string report = ReportBytes();
  // The number grows beyond its five bytes instead of being cut, so 100000 has no blank before it.
  // The end of the report is enough to show this.
  const std::string footer = kRule + "File number: 100000\r\n";
  // Ends the test if the report is too short, since the unsigned subtraction below would wrap
  // round and make substr throw.
  ASSERT_GE(report.size(), footer.size());
  EXPECT_EQ(report.substr(report.size() - footer.size()), footer);
}

TEST_F(ListingTest, MissingDifLeavesTheReportAlone) {
  disk_.AddFile("DEVAZU.txt", "old report\r\n");
  // Runs the program directly, because List would create the very file that has to be missing. The
  // message goes to standard output and the status stays 0, so a folder without the file does not
  // count as a failure.
  RunResult r = RunInProcess(platform_, {});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, SJ("KORU.DIF がみつかりません。") + "\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReportBytes(), "old report\r\n");

  disk_.AddFolder("koru.dif");  // a folder is no directory information file
  r = RunInProcess(platform_, {"/NF"});
  EXPECT_EQ(r.out, SJ("KORU.DIF がみつかりません。") + "\n");
  EXPECT_EQ(ReportBytes(), "old report\r\n");
}

// A report that cannot be written: the console as ever, then one line that
// names the report and why, and status 1.
TEST_F(ListingTest, ReportThatCannotBeWritten) {
  struct Case {
    FaultPlatform::Op op;
    int failure;
  };
  for (const Case& c : {Case{FaultPlatform::Op::kCreateTemporary, 70}, Case{FaultPlatform::Op::kWrite, 61},
                        Case{FaultPlatform::Op::kReplace, 57}}) {
    SCOPED_TRACE(c.failure);
    // A new platform for each case keeps one planned failure out of the next. List is no help
    // here, as it runs on the fixture's own platform.
    FaultPlatform platform;
    platform.FailAt(c.op, 1, c.failure);
    disk_.AddFile("KORU.DIF", DifHeaderBytes("T") + DifRecordBytes("A", "B", "C", 0, 3));
    RunResult r = RunInProcess(platform, {});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Directory:T\n");
    EXPECT_NE(r.err.find("DEVAZU.TXT" + SJ(" を書き込めません: ")), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(std::to_string(c.failure)), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
    // Neither a temporary file nor a partial report may stay behind, even when the failure comes
    // as late as the replacing step.
    EXPECT_EQ(disk_.Names("/scratch"), std::vector<std::string>{"KORU.DIF"});
  }
}

TEST_F(ListingTest, ReportCharsetUtf8) {
  // The layout is done before the conversion: 日本 takes 6 bytes in UTF-8 but is padded by its
  // Shift-JIS length, which gives 4 blanks for the name and 4 for the empty extension. The
  // catalogue itself stays in Shift-JIS.
  platform_.reportCharset = dos::Charset::kUtf8;
  const std::string dif = DifHeaderBytes(SJ("資料")) + DifRecordBytes(SJ("日本"), "", SJ("表題　"), 0, 3);
  EXPECT_EQ(List(dif).status, 0);
  // The layout counts Shift-JIS bytes: 日本 is 4 of the name's 8.
  EXPECT_EQ(ReportBytes(), Report("資料", {"日本        |     |表題"}, "    1"));
}

TEST_F(ListingTest, MissingKindByteIsFatal) {
  // Record B has 4 bytes of text, its letter and three LFs, so 10 bytes keep 6 of the ten that run
  // from the title's end through the kind byte. Record A is complete, yet it does not reach the
  // report either, because the failure discards the whole run's output.
  const std::string dif = DifHeaderBytes("T") + DifRecordBytes("A", "", "Kept", 0, 3) +
                          DifRecordBytes("B", "", "", 0, 3).substr(0, 10);
  disk_.AddFile("DEVAZU.txt", "old report\r\n");
  RunResult r = List(dif);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("62"), std::string::npos) << r.err;
  // The report of the last run stays, and nothing of this one.
  EXPECT_EQ(ReportBytes(), "old report\r\n");
  EXPECT_EQ(disk_.Names("/scratch"), (std::vector<std::string>{"DEVAZU.txt", "KORU.DIF"}));
}

TEST_F(ListingTest, StopKeyLeavesTheLastReportAndQuiet) {
  // Stopping is not a failure: the status is 0 and nothing is printed, not even the directory
  // line.
  platform_.StopAt(FaultPlatform::Op::kRead, 1);  // while the DIF is being read
  disk_.AddFile("DEVAZU.txt", "old report\r\n");
  RunResult r = List(DifHeaderBytes("T") + DifRecordBytes("A", "B", "C", 0, 3));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReportBytes(), "old report\r\n");
  EXPECT_EQ(disk_.Names("/scratch"), (std::vector<std::string>{"DEVAZU.txt", "KORU.DIF"}));
}

// Texts far longer than the bytes read ahead are shown as far as the line
// shows them, tabs left out wherever they stand.
TEST_F(ListingTest, TextsLongerThanSeveralBuffers) {
  const std::string tabs(200000, '\t');
  // The kind byte comes after the title, so the 300,000 title bytes of SKIPPED have to be passed
  // before the record can be left out. LEAD and SHORT behind it show that the next record is still
  // found at the right byte.
  const std::vector<std::string> records = {
      DifRecordBytes("NAMEFIELD" + std::string(300000, 'n'), "EXTENSION" + std::string(200000, 'e'),
                     std::string(100, 'T') + std::string(300000, 'u'), 0x01, 3),
      DifRecordBytes("TABS", "", tabs + "After" + tabs + SJ("タブ") + tabs + "End" + std::string(100, 'z'), 0, 4),
      DifRecordBytes("LONE", "", tabs + "Z\x82", 0, 3),
      DifRecordBytes("SKIPPED", "", std::string(300000, 's'), 0, 1),
      DifRecordBytes("LEAD", "", tabs + std::string(299999, '\x82') + "\t", 0, 3),
      DifRecordBytes("SHORT", "", "last", 0, 3),
  };
  std::string dif = DifHeaderBytes("LONG");
  for (const std::string& r : records) dif += r;
  // In TABS, 5 + 4 + 3 = 12 bytes of text come before the z's, so 48 of them fill a title of 60
  // and 54 fill one of 66. In LEAD the 0x82 bytes pair up, the odd last one takes the tab as its
  // second byte, and the cut to 60 shows 30 whole pairs.
  const std::string titleOf[] = {std::string(60, 'T'), "After" + SJ("タブ") + "End" + std::string(48, 'z'), "Z",
                                 std::string(60, '\x82'), "last"};
  const std::string titleNFOf[] = {std::string(66, 'T'), "After" + SJ("タブ") + "End" + std::string(54, 'z'), "Z",
                                   std::string(66, '\x82'), "last"};
  RunResult r = List(dif);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(ReportBytes(), Report("LONG",
                                  {"NAMEFIELEXTE| D   |" + titleOf[0], "TABS        |     |" + titleOf[1],
                                   "LONE        |     |" + titleOf[2], "LEAD        |     |" + titleOf[3],
                                   "SHORT       |     |" + titleOf[4]},
                                  "    5"));
  r = List(dif, true);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(ReportBytes(), Report("LONG",
                                  {"NAMEFIELEXTE|" + titleNFOf[0], "TABS        |" + titleNFOf[1],
                                   "LONE        |" + titleNFOf[2], "LEAD        |" + titleNFOf[3],
                                   "SHORT       |" + titleNFOf[4]},
                                  "    5", true));
}

// A valid file cut at every byte offset: the listing never crashes or hangs
// and ends as the format's rules say.
TEST_F(ListingTest, FileCutAtEveryOffset) {
  struct Piece {
    std::string bytes;
    std::string line;  // empty for a kind that is not listed
  };
  const std::vector<Piece> pieces = {
      {DifRecordBytes("ONE", "TXT", SJ("一番目"), 0x01, 3), "ONE     TXT | D   |" + SJ("一番目")},
      {DifRecordBytes("SKIP", "", "x", 0, 1), ""},
      {DifRecordBytes("", "", "", 0x40, 4), "            |    I|"},
      {DifRecordBytes(SJ("四"), "E", "T\tT", 0x20, 4), SJ("四") + "      E   |   O |TT"},
  };
  const std::string title = SJ("切れた");
  std::string file = DifHeaderBytes(title);
  struct Bounds {
    std::size_t start, nameEnd, titleEnd;  // offsets of the first byte, the name's LF, the title's LF
  };
  std::vector<Bounds> bounds;
  for (const Piece& p : pieces) {
    Bounds b;
    b.start = file.size();
    file += p.bytes;
    b.nameEnd = file.find('\n', b.start);
    // Name, extension and title each end in an LF, so the third one from the record's start closes
    // the title.
    b.titleEnd = file.find('\n', file.find('\n', b.nameEnd + 1) + 1);
    bounds.push_back(b);
  }
  // The last length is the whole file, which must give a complete report.
  for (std::size_t length = 0; length <= file.size(); ++length) {
    const std::string cut = file.substr(0, length);
    // Put back for each length, since the run before may have replaced it; otherwise an untouched
    // report could not be told from that run's result.
    disk_.AddFile("DEVAZU.txt", "old report\r\n");
    RunResult r = List(cut);
    // The title has no NUL inside a character: the text up to the first NUL.
    const std::string shownTitle = length < 27 ? "" : cut.substr(27, cut.find('\0', 27) - 27);
    // When the cut falls inside the title no NUL is found, and the huge count that results makes
    // substr take the rest. Below 27 bytes substr would throw, so that case is answered with an
    // empty title.
    EXPECT_EQ(r.out.substr(0, 10 + shownTitle.size() + 1), "Directory:" + shownTitle + "\n") << length;
    bool fatal = false;
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      const Bounds& b = bounds[i];
      // The first record starts at 107 and its title's LF is at 121. Lengths up to 121 drop the
      // record quietly, 122 to 131 are fatal, and from 132 on it is listed, whatever follows the
      // kind byte. Later records lie further on, so the loop can stop at the first incomplete one.
      if (length <= b.titleEnd) break;           // no record, or one cut short in its texts
      if (length < b.titleEnd + 1 + 10) {        // flag or kind byte missing
        fatal = true;
        break;
      }
      if (!pieces[i].line.empty()) lines.push_back(pieces[i].line);
    }
    // At most three records are listed, so one digit after four blanks makes up the five bytes.
    std::string expected = Report(shownTitle, lines, "    " + std::to_string(lines.size()));
    if (fatal) {
      EXPECT_EQ(r.status, 1) << length;
      EXPECT_NE(r.err.find("62"), std::string::npos) << length;
      expected = "old report\r\n";  // the last run's report stays
    } else {
      EXPECT_EQ(r.status, 0) << length;
      EXPECT_EQ(r.err, "") << length;
    }
    EXPECT_EQ(ReportBytes(), expected) << length;
  }
}

}  // namespace
