// The folder listing through the built program, in scratch folders.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "testkit/dif_bytes.h"
#include "testkit/run.h"
#include "testkit/scratch.h"

namespace {

using fixture::DifHeaderBytes;
using fixture::DifRecordBytes;
using Env = std::map<std::string, std::optional<std::string>>;

// Standard output carries the exact Shift-JIS bytes, the report its default.
const Env kPlainEnv = {{"DEVAZU_CONSOLE_CHARSET", "cp932"}, {"DEVAZU_REPORT_CHARSET", std::nullopt}};

// The fixture for most tests here: two records that are listed and one, HIDDEN, that must stay out
// of the report. The last title carries a tab and a trailing full-width space, and Expected() has
// neither, so the bytes show that both are dropped.
std::string Dif() {
  return DifHeaderBytes(SJ("写真 1998年")) + DifRecordBytes("ABC", "XY", "Notes", 0x01, 3) +
         DifRecordBytes("HIDDEN", "", "", 0x02, 1) +
         DifRecordBytes(SJ("旅行記"), "TXT", SJ("京都\tの旅　"), 0x64, 4);
}

// The first 12 dashes span eight bytes of name, three of extension and a space: "ABC     XY  "
// fills exactly that.
const std::string kRule = "------------+-----+------------------------------------------------------------\r\n";
const std::string kRuleNF = "------------+------------------------------------------------------------------\r\n";

// Dif() as the default report lays it out. Flags 0x01 come out as " D   " and 0x64 as "W  OI",
// each letter keeping its own column. The count is 2, not 3, as HIDDEN is not counted either.
std::string Expected() {
  return "Directory:" + SJ("写真 1998年") + "\r\n" + "Filename    |File |Title\r\n" + kRule +
         "ABC     XY  | D   |Notes\r\n" + SJ("旅行記") + "  TXT |W  OI|" + SJ("京都の旅") + "\r\n" + kRule +
         "File number:     2\r\n";
}

TEST(ListingE2E, WritesTheReport) {
  ScratchDir dir(false);
  WriteBytes(dir / "KORU.DIF", Dif());
  RunResult r = RunBinary({}, dir.path(), kPlainEnv);
  EXPECT_EQ(r.status, 0);
  // The console gets the heading alone, ended by a bare line feed, while the report file ends its
  // lines with CR LF.
  EXPECT_EQ(r.out, "Directory:" + SJ("写真 1998年") + "\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadBytesOf(dir / "DEVAZU.txt"), Expected());
}

TEST(ListingE2E, WithoutAttributes) {
  ScratchDir dir(false);
  WriteBytes(dir / "KORU.DIF", Dif());
  // The option is given in small letters, so this also shows that its letter case does not matter.
  RunResult r = RunBinary({"/nf"}, dir.path(), kPlainEnv);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(ReadBytesOf(dir / "DEVAZU.txt"),
            "Directory:" + SJ("写真 1998年") + "\r\n" + "Filename    |Title\r\n" + kRuleNF +
                "ABC     XY  |Notes\r\n" + SJ("旅行記") + "  TXT |" + SJ("京都の旅") + "\r\n" + kRuleNF +
                "File number:     2\r\n");
}

TEST(ListingE2E, MissingDifLeavesTheOldReport) {
  ScratchDir dir(false);
  WriteBytes(dir / "DEVAZU.txt", "an old report\r\n");
  RunResult r = RunBinary({}, dir.path(), kPlainEnv);
  // A missing catalogue is no failure: the status stays 0 and the message goes to standard output.
  // The old report must not be emptied before the catalogue is found.
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, SJ("KORU.DIF がみつかりません。") + "\n");
  EXPECT_EQ(ReadBytesOf(dir / "DEVAZU.txt"), "an old report\r\n");
  EXPECT_EQ(ListNames(dir.path()), (std::vector<std::string>{"DEVAZU.txt"}));
}

TEST(ListingE2E, NamesInAnyLetterCase) {
  ScratchDir dir(false);
  WriteBytes(dir / "Koru.Dif", Dif());
  // Any of these bytes left behind the new report would make the comparison with Expected() fail.
  WriteBytes(dir / "devazu.txt", std::string(5000, 'x'));  // longer than the new report
  RunResult r = RunBinary({}, dir.path(), kPlainEnv);
  EXPECT_EQ(r.status, 0);
  // The report goes into the file already there under its own spelling; a second DEVAZU.txt beside
  // it would show in this list.
  EXPECT_EQ(ListNames(dir.path()), (std::vector<std::string>{"Koru.Dif", "devazu.txt"}));
  EXPECT_EQ(ReadBytesOf(dir / "devazu.txt"), Expected());
}

TEST(ListingE2E, ReportInUtf8) {
  ScratchDir dir(false);
  WriteBytes(dir / "KORU.DIF", Dif());
  Env env = kPlainEnv;
  env["DEVAZU_REPORT_CHARSET"] = "utf-8";
  env["DEVAZU_CONSOLE_CHARSET"] = "utf-8";
  RunResult r = RunBinary({}, dir.path(), env);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Directory:写真 1998年\n");
  // Laid out in Shift-JIS bytes first: 旅行記 fills 6 of the name's 8.
  EXPECT_EQ(ReadBytesOf(dir / "DEVAZU.txt"),
            "Directory:写真 1998年\r\nFilename    |File |Title\r\n" + kRule +
                "ABC     XY  | D   |Notes\r\n旅行記  TXT |W  OI|京都の旅\r\n" + kRule + "File number:     2\r\n");
}

TEST(ListingE2E, DifCutInsideAFlagIsFatal) {
  ScratchDir dir(false);
  const std::string dif = Dif();
  // The header and the first two records stay whole, so the run fails only on reaching the third.
  WriteBytes(dir / "KORU.DIF", dif.substr(0, dif.size() - 4));  // the last flag and kind are missing
  RunResult r = RunBinary({}, dir.path(), kPlainEnv);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("62"), std::string::npos) << r.err;
}

}  // namespace
