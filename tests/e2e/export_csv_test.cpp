// The CSV export opened in a spreadsheet: a text that would run there as a
// formula is written as text, after a "'", while the JSON Lines keep every
// text exact.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <string>
#include <vector>

#include "testkit/dif_bytes.h"
#include "testkit/drives.h"
#include "testkit/run.h"
#include "testkit/scratch.h"

namespace {

using fixture::DifHeaderBytes;
using fixture::DifRecordBytes;

struct Cell {
  std::string text;  // the Shift-JIS bytes of the record's title
  std::string csv;   // its CSV cell between the quotes, then its hex column
  std::string json;  // its JSON Lines member, exact
};

// The CSV row of a record of the fixture, its folder's columns first.
std::string CsvRow(const std::string& name, const std::string& ext, const std::string& titleCell) {
  return "\"C\",\"C:\\WORK\\\",,\"'=FOLDER\",,\"" + name + "\",,\"" + ext + "\",,\"" + titleCell +
         ",\"     \",0,3,1020300a0d00ff81,126,0\r\n";
}

TEST(ExportCsvE2E, CellsThatWouldRunAsFormulasAreWrittenAsText) {
  const std::string longTitle = "=" + std::string(100000, 'x');  // longer than the read-ahead
  const Cell cells[] = {
      {"=1+1", "'=1+1\",", "\"title\":\"=1+1\""},
      {"+41 22", "'+41 22\",", "\"title\":\"+41 22\""},
      {"-5", "'-5\",", "\"title\":\"-5\""},
      {"@SUM(A1)", "'@SUM(A1)\",", "\"title\":\"@SUM(A1)\""},
      {"\tcmd", "'\tcmd\",", "\"title\":\"\\tcmd\""},
      {"\r=cmd", "'\r=cmd\",", "\"title\":\"\\r=cmd\""},
      {"=HYPERLINK(\"x\")", "'=HYPERLINK(\"\"x\"\")\",", "\"title\":\"=HYPERLINK(\\\"x\\\")\""},
      // A text that does not convert: the guard on the cell, the hex as read.
      {"=\x85\x40", "'=\xEF\xBF\xBD@\",3d8540", "\"title\":\"=\xEF\xBF\xBD@\",\"title_hex\":\"3d8540\""},
      {longTitle, "'" + longTitle + "\",", "\"title\":\"" + longTitle + "\""},
      // Texts a spreadsheet takes as they stand.
      {"a=b", "a=b\",", "\"title\":\"a=b\""},
      {" =1", " =1\",", "\"title\":\" =1\""},
      {"'=1", "'=1\",", "\"title\":\"'=1\""},
      {"", "\",", "\"title\":\"\""},
      {SJ("＝1"), "＝1\",", "\"title\":\"＝1\""},
  };
  ScratchDrives drives(false);
  MakeDirs(drives.drive + "/work");
  std::string dif = DifHeaderBytes("=FOLDER");
  std::string csv =
      "drive,folder,folder_hex,folder_title,folder_title_hex,name,name_hex,ext,ext_hex,title,title_hex,"
      "attributes,flag,kind,info,tail,mark\r\n";
  for (std::size_t i = 0; i < std::size(cells); ++i) {
    dif += DifRecordBytes("R" + std::to_string(i), "TXT", cells[i].text, 0, 3);
    csv += CsvRow("R" + std::to_string(i), "TXT", cells[i].csv);
  }
  // A name and an extension are cells too.
  dif += DifRecordBytes("-RM", "=X", "t", 0, 3);
  csv += CsvRow("'-RM", "'=X", "t\",");
  WriteBytes(drives.drive + "/work/KORU.DIF", dif);

  const RunResult out = RunBinary({"--export=csv"}, drives.drive + "/work", drives.ChildEnv());
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(out.err, "");
  EXPECT_TRUE(out.out == csv) << "the CSV differs from its " << out.out.size() << " bytes on";

  const RunResult jsonl = RunBinary({"--export=jsonl"}, drives.drive + "/work", drives.ChildEnv());
  EXPECT_EQ(jsonl.status, 0);
  std::vector<std::string> rows;
  for (std::size_t at = 0, end; (end = jsonl.out.find('\n', at)) != std::string::npos; at = end + 1) {
    rows.push_back(jsonl.out.substr(at, end - at));
  }
  ASSERT_EQ(rows.size(), std::size(cells) + 1);
  for (std::size_t i = 0; i < std::size(cells); ++i) {
    SCOPED_TRACE("record " + std::to_string(i));
    EXPECT_NE(rows[i].find("\"folder_title\":\"=FOLDER\""), std::string::npos);
    EXPECT_NE(rows[i].find(cells[i].json + ",\"attributes\""), std::string::npos) << rows[i].substr(0, 200);
  }
  EXPECT_NE(rows.back().find("\"name\":\"-RM\",\"ext\":\"=X\""), std::string::npos) << rows.back();
}

}  // namespace
