// The exports run as the built program: every field of a record made of
// explicit bytes, the same rows read back by Python's json and csv, a drive
// export against the drive report, bad input, and a reader that goes away.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "testkit/drives.h"
#include "testkit/run.h"
#include "testkit/scratch.h"
#include "tree/tree_fixtures.h"

namespace {

using fixture::DifHeaderBytes;
using fixture::DifRecordBytes;
using fixture::Folder;
using fixture::TreeFile;

std::string Hex(const std::string& bytes) {
  std::string out;
  char two[3];
  for (unsigned char b : bytes) {
    std::snprintf(two, sizeof two, "%02x", b);
    out += two;
  }
  return out;
}

// What a command prints on standard output, run by the shell.
std::string Shell(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[65536];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  pclose(p);
  return out;
}

// The records of an export file as Python's json or csv module reads them,
// one canonical JSON line each.
std::string ParsedByPython(const std::string& format, const std::string& file) {
  return Shell("python3 " DEVAZU_SOURCE_DIR "/tests/e2e/export_parse.py " + format + " '" + file + "' 2>&1");
}

class ExportE2E : public ::testing::Test {
 protected:
  std::map<std::string, std::optional<std::string>> Env() const { return drives.ChildEnv(); }
  RunResult Run(const std::vector<std::string>& args, const std::string& cwd = "") const {
    return RunBinary(args, cwd.empty() ? drive : cwd, Env());
  }
  // Keeps an export in a file for the Python readers.
  std::string Keep(const std::string& name, const std::string& bytes) const {
    WriteBytes(scratch / name, bytes);
    return scratch / name;
  }

  ScratchDrives drives{false};
  const ScratchDir& scratch = drives.scratch;
  const std::string& drive = drives.drive;
  const std::string& temp = drives.temp;
};

TEST_F(ExportE2E, EveryFieldOfEveryRecord) {
  MakeDirs(drive + "/work");
  const std::string folderTitle = SJ("作業") + "\x85\x40";  // an unmapped pair
  const std::string info = "1020300a0d00ff81";               // what DifRecordBytes puts there
  const std::string dif =
      DifHeaderBytes(folderTitle) +
      DifRecordBytes("ABC", "TXT", "a\tb " + SJ("説明　") + "0123456789abcdef\x1d", 0x61, 3, 0x7E, 0x05) +
      DifRecordBytes("", "", "X\x82", 0x0C, 0) +                       // a lone lead byte last
      // NEC's code of a sign that has its own: it would not come back.
      DifRecordBytes("\x85\x40N", "\x87\x90", "<&\"\\\x01/", 0xFF, 9, 0, 0xFF);
  // The last record ends after its kind byte, or after its tail byte.
  const std::string last = std::string("END\n\n\n") + std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8) + "\x01\x04";
  const std::string head =
      "{\"drive\":\"C\",\"folder\":\"C:\\\\WORK\\\\\",\"folder_title\":\"作業\xEF\xBF\xBD@\","
      "\"folder_title_hex\":\"" + Hex(folderTitle) + "\",";
  const std::string rows =
      head + "\"name\":\"ABC\",\"ext\":\"TXT\",\"title\":\"a\\tb 説明　0123456789abcdef\\u001D\",\"attributes\":\" D OI\","
             "\"flag\":97,\"kind\":3,\"info\":\"" + info + "\",\"tail\":126,\"mark\":5}\n" +
      head + "\"name\":\"\",\"ext\":\"\",\"title\":\"X\xEF\xBF\xBD\",\"title_hex\":\"5882\",\"attributes\":\"D    \","
             "\"flag\":12,\"kind\":0,\"info\":\"" + info + "\",\"tail\":126,\"mark\":0}\n" +
      head + "\"name\":\"\xEF\xBF\xBD@N\",\"name_hex\":\"85404e\",\"ext\":\"≒\",\"ext_hex\":\"8790\",\"title\":\"<&\\\"\\\\\\u0001/\","
             "\"attributes\":\"DDHOI\",\"flag\":255,\"kind\":9,\"info\":\"" + info + "\",\"tail\":0,\"mark\":255}\n" +
      head + "\"name\":\"END\",\"ext\":\"\",\"title\":\"\",\"attributes\":\" D   \",\"flag\":1,\"kind\":4,"
             "\"info\":\"0102030405060708\"";
  struct Case {
    std::string end, json;
  };
  const Case cases[] = {{"", "}\n"}, {"\x2A", ",\"tail\":42}\n"}};
  for (const Case& c : cases) {
    WriteBytes(drive + "/work/KORU.DIF", dif + last + c.end);
    RunResult jsonl = Run({"--export=jsonl"}, drive + "/work");
    EXPECT_EQ(jsonl.status, 0);
    EXPECT_EQ(jsonl.err, "");
    EXPECT_EQ(jsonl.out, rows + c.json);

    RunResult csv = Run({"--export=csv"}, drive + "/work");
    EXPECT_EQ(csv.status, 0);
    EXPECT_EQ(csv.out.substr(0, csv.out.find('\n') + 1),
              "drive,folder,folder_hex,folder_title,folder_title_hex,name,name_hex,ext,ext_hex,title,title_hex,"
              "attributes,flag,kind,info,tail,mark\r\n");
    // Python's readers see the same records in both.
    const std::string fromJson = ParsedByPython("jsonl", Keep("out.jsonl", jsonl.out));
    EXPECT_EQ(ParsedByPython("csv", Keep("out.csv", csv.out)), fromJson);
    EXPECT_NE(fromJson.find("\"title\": \"a\\tb \\u8aac\\u660e\\u30000123456789abcdef\\u001d\""), std::string::npos)
        << fromJson;
    EXPECT_NE(fromJson.find("\"title\": \"<&\\\"\\\\\\u0001/\""), std::string::npos) << fromJson;
  }
  EXPECT_EQ(ListNames(drive + "/work"), std::vector<std::string>{"KORU.DIF"});
}

// The records of a JSON Lines export, folder by folder, as the drive report
// would list them: the report's folder heading and its record lines.
std::vector<std::pair<std::string, std::vector<std::string>>> AsReportSections(const std::string& jsonl) {
  std::vector<std::pair<std::string, std::vector<std::string>>> sections;
  std::string folder;
  std::size_t start = 0;
  for (std::size_t end; (end = jsonl.find('\n', start)) != std::string::npos; start = end + 1) {
    rapidjson::Document row;
    row.Parse(jsonl.data() + start, end - start);
    if (row.HasParseError()) {
      ADD_FAILURE() << "not JSON: " << jsonl.substr(start, end - start);
      break;
    }
    if (sections.empty() || folder != row["folder"].GetString()) {
      folder = row["folder"].GetString();
      sections.push_back({SJ(row["folder_title"].GetString()), {}});
    }
    const int kind = row["kind"].GetInt();
    if (kind != 3 && kind != 4) continue;
    // The fixture's names and titles are short, so no field is cut.
    std::string line = SJ(row["name"].GetString());
    line.resize(8, ' ');
    line += SJ(row["ext"].GetString());
    line.resize(12, ' ');
    line += std::string("|") + row["attributes"].GetString() + "|" + SJ(row["title"].GetString());
    sections.back().second.push_back(line);
  }
  return sections;
}

std::vector<std::pair<std::string, std::vector<std::string>>> ReportSections(const std::string& report) {
  std::vector<std::pair<std::string, std::vector<std::string>>> sections;
  std::size_t start = 0;
  int line = 0;
  for (std::size_t end; (end = report.find("\r\n", start)) != std::string::npos; start = end + 2) {
    const std::string text = report.substr(start, end - start);
    if (text.rfind("Directory>", 0) == 0) {
      sections.push_back({text.substr(10), {}});
      line = 0;
    } else if (++line > 2 && text.find('|') == 12) {
      sections.back().second.push_back(text);
    }
  }
  return sections;
}

TEST_F(ExportE2E, DriveExportHoldsWhatTheDriveReportLists) {
  WriteBytes(drive + "/KORUTREE.DAT", TreeFile({{"ROOT", 0}, {"A", 1}, {"SUB", 2}, {"NONE", 1}, {SJ("文書"), 1}}));
  WriteBytes(drive + "/KORU.DIF", DifHeaderBytes(SJ("ルート")) + DifRecordBytes("A", "", SJ("フォルダ"), 0x10, 1) +
                                      DifRecordBytes("ROOTFILE", "TXT", "Root file", 0x01, 3));
  MakeDirs(drive + "/a/sub");
  MakeDirs(drive + "/none");
  WriteBytes(drive + "/a/koru.dif", DifHeaderBytes("Folder A") + DifRecordBytes("X", "LZH", SJ("書庫"), 0x08, 4) +
                                        DifRecordBytes("GONE", "", "kind 2", 0x00, 2) +
                                        DifRecordBytes("Y", "C", "Y title", 0x61, 3));
  WriteBytes(drive + "/a/sub/KORU.DIF", DifHeaderBytes("Sub") + DifRecordBytes("ONLY", "DAT", "Only one", 0x02, 3));
  MakeDirs(drive + "/文書");
  WriteBytes(drive + "/文書/KORU.DIF", DifHeaderBytes(SJ("文書の棚")) + DifRecordBytes(SJ("報告"), "DOC", SJ("報告書"), 0x01, 3));

  const std::vector<std::string> before = ListNames(drive);
  RunResult report = Run({"/T=C"});
  ASSERT_EQ(report.status, 0);
  const std::string reportBytes = ReadBytesOf(drive + "/DEVAZU_T.txt");
  std::remove((drive + "/DEVAZU_T.txt").c_str());

  for (const char* arg : {"/T=C", "/NT=c"}) {
    SCOPED_TRACE(arg);
    RunResult jsonl = Run({"--export=jsonl", arg});
    EXPECT_EQ(jsonl.status, 0);
    EXPECT_EQ(jsonl.err, "");
    const auto sections = AsReportSections(jsonl.out);
    EXPECT_EQ(sections, ReportSections(reportBytes));
    EXPECT_EQ(sections.size(), 4u);  // NONE holds no catalogue

    RunResult csv = Run({"--export=csv", arg});
    EXPECT_EQ(csv.status, 0);
    EXPECT_EQ(ParsedByPython("csv", Keep("drive.csv", csv.out)), ParsedByPython("jsonl", Keep("drive.jsonl", jsonl.out)));
  }
  // Nothing written on the drive, no tree list left behind.
  EXPECT_EQ(ListNames(drive), before);
  EXPECT_EQ(ListNames(temp), std::vector<std::string>{});
}

TEST_F(ExportE2E, BadInputIsToldOnStandardError) {
  WriteBytes(drive + "/KORU.DIF", DifHeaderBytes("Root") + DifRecordBytes("R", "", "root", 0, 3));
  MakeDirs(drive + "/empty");
  struct Case {
    std::vector<std::string> args;
    std::string cwd, err;
  };
  const std::vector<Case> cases = {
      {{"--export=jsonl"}, drive + "/empty", SJ("DEVAZU: KORU.DIF がみつかりません。\n")},
      {{"--export=csv", "/T=C"}, drive, SJ("DEVAZU: C:\\KORUTREE.DAT がみつかりません\n")},
      {{"--export=csv", "/T=Q"}, drive,
       SJ("DEVAZU: Q:\\KORUTREE.DAT がみつかりません\n"
          "DEVAZU: ドライブ Q: は割り当てられていません（環境変数 DEVAZU_DRIVE_Q で割り当てます）。\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    RunResult r = Run(c.args, c.cwd);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
  EXPECT_EQ(ListNames(temp), std::vector<std::string>{});

  // Standard output on a full disk.
  const std::string status = Shell("cd '" + drive + "' && DEVAZU_CONSOLE_CHARSET=utf-8 " + DevazuBinary() +
                                   " --export=jsonl 2>&1 >/dev/full; echo \" $?\"");
  EXPECT_EQ(status, "DEVAZU: エラー 61: ディスクがいっぱいです。\n 1\n");
}

// The page's data block: every "<", ">" and "&" of a text as a \u escape,
// so that only the page's own script elements end in </script>; the page
// itself (its tree, search and escaping at work) is tested in a browser.
TEST_F(ExportE2E, HtmlPageKeepsMarkupInTitlesOutOfThePage) {
  MakeDirs(drive + "/work");
  WriteBytes(drive + "/work/KORU.DIF", DifHeaderBytes("</script><b>&amp;") +
                                           DifRecordBytes("A<", "&", "</SCRIPT><script>x()</script>", 0, 3));
  RunResult page = Run({"--export=html"}, drive + "/work");
  EXPECT_EQ(page.status, 0);
  EXPECT_EQ(page.err, "");
  const std::string open = "<script type=\"application/json\" id=\"catalogue\">";
  const std::size_t start = page.out.find(open);
  ASSERT_NE(start, std::string::npos);
  const std::size_t end = page.out.find("</script>", start);
  EXPECT_EQ(page.out.substr(start + open.size(), end - start - open.size()),
            "{\"folders\":[[\"C:\\\\WORK\\\\\",\"\",0,\"\\u003c/script\\u003e\\u003cb\\u003e\\u0026amp;\","
            "[[\"A\\u003c\",\"\\u0026\",\"\\u003c/SCRIPT\\u003e\\u003cscript\\u003ex()\\u003c/script\\u003e\",3,0]],1]]}");
  EXPECT_EQ(page.out.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_EQ(page.out.substr(page.out.size() - 8), "</html>\n");
}

// A text longer than the page shows: its start, never half a character,
// and a mark that it is cut, whether the record lay whole in the bytes read
// ahead or ran far past them.
TEST_F(ExportE2E, HtmlPageHoldsTheStartOfALongText) {
  MakeDirs(drive + "/work");
  const std::string kanji = "\x8a\xbf";  // one double-byte character
  std::string oddTitle = "A";
  while (oddTitle.size() < 9000) oddTitle += kanji;  // byte 8,192 is a lead byte
  WriteBytes(drive + "/work/KORU.DIF",
             DifHeaderBytes("long") + DifRecordBytes("SHORT", "", "short", 0, 3) +
                 DifRecordBytes("ODD", "", oddTitle, 0, 3) +
                 DifRecordBytes(std::string(3000000, 'N'), "EXT", std::string(3000000, 'T'), 0, 4));
  RunResult page = Run({"--export=html"}, drive + "/work");
  EXPECT_EQ(page.status, 0);
  EXPECT_EQ(page.err, "");
  const std::string open = "<script type=\"application/json\" id=\"catalogue\">";
  const std::size_t start = page.out.find(open) + open.size();
  rapidjson::Document data;
  data.Parse(page.out.c_str() + start, page.out.find("</script>", start) - start);
  ASSERT_FALSE(data.HasParseError());
  const auto& records = data["folders"][0][4];
  ASSERT_EQ(records.Size(), 3u);
  EXPECT_EQ(records[0].Size(), 5u);  // nothing cut: no sixth member
  EXPECT_EQ(records[1][2].GetStringLength(), 1 + 4095 * 3u);  // "A" and 4,095 kanji of three UTF-8 bytes
  EXPECT_EQ(records[1][5].GetUint(), 4u);
  EXPECT_EQ(std::string(records[2][0].GetString()), std::string(8192, 'N'));
  EXPECT_EQ(std::string(records[2][1].GetString()), "EXT");
  EXPECT_EQ(std::string(records[2][2].GetString()), std::string(8192, 'T'));
  EXPECT_EQ(records[2][5].GetUint(), 1u + 4u);
  EXPECT_LT(page.out.size(), 100000u);
}

TEST_F(ExportE2E, CatalogueCutInsideARecordEndsItsFolderOnly) {
  WriteBytes(drive + "/KORUTREE.DAT", TreeFile({{"ROOT", 0}, {"A", 1}, {"B", 1}, {"C", 1}}));
  WriteBytes(drive + "/KORU.DIF", DifHeaderBytes("Root") + DifRecordBytes("R", "", "root", 0, 3));
  MakeDirs(drive + "/A");
  MakeDirs(drive + "/B");
  MakeDirs(drive + "/C");
  const std::string one = DifRecordBytes("ONE", "", "first", 0, 3);
  // Cut in its title, and before its flag byte.
  WriteBytes(drive + "/A/KORU.DIF", DifHeaderBytes("A") + one + "TWO\n\nhalf a ti");
  WriteBytes(drive + "/B/KORU.DIF", DifHeaderBytes("B") + one + "TWO\n\ntitle\n1234");
  // Bytes after the last record without an LF are no record.
  WriteBytes(drive + "/C/KORU.DIF", DifHeaderBytes("C") + one + "no line end");
  RunResult r = Run({"--export=jsonl", "/T=C"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, SJ("DEVAZU: C:\\A\\KORU.DIF はレコードの途中で終わっています。そこまでを書き出しました。\n"
                      "DEVAZU: C:\\B\\KORU.DIF はレコードの途中で終わっています。そこまでを書き出しました。\n"));
  std::vector<std::string> names;
  for (const auto& [title, lines] : AsReportSections(r.out)) {
    for (const std::string& line : lines) names.push_back(title + ":" + line.substr(0, line.find(' ')));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Root:R", "A:ONE", "B:ONE", "C:ONE"}));
  EXPECT_EQ(ListNames(temp), std::vector<std::string>{});
}

// Texts far longer than the read-ahead: a name, and a title of 1 MB whose
// characters and escapes fall across every edge of what is read at a time,
// ending in a pair that does not convert; the records around them are whole.
TEST_F(ExportE2E, TextsLongerThanTheReadAheadComeWhole) {
  MakeDirs(drive + "/long");
  std::string title, titleJson;
  for (int i = 0; i < 150000; ++i) {
    title += SJ("写") + "\t\"a";
    titleJson += "写\\t\\\"a";
  }
  title += "\x85\x40";
  titleJson += "\xEF\xBF\xBD@";
  const std::string name(70000, 'N');
  // And one of 40 KB that lies whole in what is read ahead, taken with
  // the records around it.
  const std::string middle(40000, 'm');
  WriteBytes(drive + "/long/KORU.DIF", DifHeaderBytes("L") + DifRecordBytes("A", "", "a", 0, 3) +
                                           DifRecordBytes(name, "TXT", title, 0x01, 4, 9, 8) +
                                           DifRecordBytes("M", "", middle, 0, 3) + DifRecordBytes("B", "", "b", 0, 3));
  const std::string head = "{\"drive\":\"C\",\"folder\":\"C:\\\\LONG\\\\\",\"folder_title\":\"L\",";
  const std::string rest = "\"attributes\":\"     \",\"flag\":0,\"kind\":3,\"info\":\"1020300a0d00ff81\",\"tail\":126,\"mark\":0}\n";
  const std::string expected =
      head + "\"name\":\"A\",\"ext\":\"\",\"title\":\"a\"," + rest +
      head + "\"name\":\"" + name + "\",\"ext\":\"TXT\",\"title\":\"" + titleJson + "\",\"title_hex\":\"" + Hex(title) +
      "\",\"attributes\":\" D   \",\"flag\":1,\"kind\":4,\"info\":\"1020300a0d00ff81\",\"tail\":9,\"mark\":8}\n" +
      head + "\"name\":\"M\",\"ext\":\"\",\"title\":\"" + middle + "\"," + rest +
      head + "\"name\":\"B\",\"ext\":\"\",\"title\":\"b\"," + rest;
  RunResult jsonl = Run({"--export=jsonl"}, drive + "/long");
  EXPECT_EQ(jsonl.status, 0);
  EXPECT_EQ(jsonl.err, "");
  EXPECT_TRUE(jsonl.out == expected) << "the rows differ from their " << jsonl.out.size() << " bytes on";
  RunResult csv = Run({"--export=csv"}, drive + "/long");
  EXPECT_EQ(csv.status, 0);
  EXPECT_EQ(ParsedByPython("csv", Keep("long.csv", csv.out)), ParsedByPython("jsonl", Keep("long.jsonl", jsonl.out)));
}

// A standard output that fills up ends the export with the failure, while
// its rows are put together on other threads; what was written is the
// export's beginning.
TEST_F(ExportE2E, FullOutputEndsTheExport) {
  MakeDirs(drive + "/big");
  std::string dif = DifHeaderBytes("Big");
  for (int i = 0; i < 20000; ++i) dif += DifRecordBytes("F" + std::to_string(i), "TXT", SJ("写真の題") + "\t\"x\"", 1, 3);
  WriteBytes(drive + "/big/KORU.DIF", dif);
  for (const char* format : {"--export=jsonl", "--export=csv"}) {
    SCOPED_TRACE(format);
    const RunResult whole = Run({format}, drive + "/big");
    ASSERT_EQ(whole.status, 0);
    ASSERT_GT(whole.out.size(), 1500000u);
    WriteBytes(scratch / "out", "");
    ChildIo io;
    io.standardOutput = scratch / "out";
    ChildLimits limits;
    limits.fileSize = 1000000;
    const RunResult cut = RunBinary({format}, drive + "/big", Env(), -1, limits, io);
    EXPECT_EQ(cut.status, 1);
    EXPECT_NE(cut.err.find(SJ("エラー 61: ディスクがいっぱいです。")), std::string::npos) << cut.err;
    const std::string written = ReadBytesOf(scratch / "out");
    // Every byte that fitted, a write cut short at the limit included.
    EXPECT_EQ(written.size(), 1000000u);
    EXPECT_TRUE(whole.out.compare(0, written.size(), written) == 0);
  }
}

TEST_F(ExportE2E, ClosedPipeEndsTheExportQuietly) {
  WriteBytes(drive + "/KORUTREE.DAT", TreeFile({{"ROOT", 0}}));
  std::string dif = DifHeaderBytes("Big");
  for (int i = 0; i < 100000; ++i) dif += DifRecordBytes("F" + std::to_string(i), "TXT", "A title to make the rows long", 1, 3);
  WriteBytes(drive + "/KORU.DIF", dif);
  // The first rows reach `head`, then the pipe closes under the export.
  WriteBytes(scratch / "pipe.sh", "cd '" + drive + "' && DEVAZU_DRIVE_C='" + drive + "' DEVAZU_DRIVE_T='" + temp +
                                      "' TMP='T:\\' '" + DevazuBinary() + "' --export=jsonl /T=C 2>'" +
                                      (scratch / "err") + "' | head -c 300 | wc -c; echo \"${PIPESTATUS[0]}\"\n");
  EXPECT_EQ(Shell("bash '" + (scratch / "pipe.sh") + "'"), "300\n141\n");
  EXPECT_EQ(ReadBytesOf(scratch / "err"), "");
  EXPECT_EQ(ListNames(temp), std::vector<std::string>{});
}

}  // namespace
