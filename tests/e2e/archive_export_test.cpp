// The archive's exports run as the built program: disks of explicit bytes
// added, then the whole archive written as JSON Lines, CSV and one page:
// the rows --find gives, every record once, with the disk's label and host
// folder; an archive not yet made, and a database that is not SQLite.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <climits>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "testkit/run.h"
#include "testkit/scratch.h"
#include "tree/tree_fixtures.h"

namespace {

using fixture::DifHeaderBytes;
using fixture::DifRecordBytes;
using fixture::TreeFile;

std::vector<std::string> Lines(const std::string& text, char end = '\n') {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t at; (at = text.find(end, from)) != std::string::npos; from = at + 1) {
    lines.push_back(text.substr(from, at - from));
  }
  return lines;
}

std::string RealPath(const std::string& path) {
  char real[PATH_MAX];
  return realpath(path.c_str(), real) ? std::string(real) : path;
}

class ArchiveExportE2E : public ::testing::Test {
 protected:
  std::map<std::string, std::optional<std::string>> Env() const {
    return {{"DEVAZU_ARCHIVE", database}, {"DEVAZU_CONSOLE_CHARSET", "utf-8"}, {"TMP", std::nullopt},
            {"TEMP", std::nullopt}};
  }
  RunResult Run(const std::vector<std::string>& args) const { return RunBinary(args, scratch.path(), Env()); }

  // Two disks: MO-01 with its tree file (a title that does not convert
  // from Shift-JIS), MO-02 whose tree file is lost.
  void AddDisks() {
    const std::string mo1 = scratch / "mo01", mo2 = scratch / "mo02";
    MakeDirs(mo1 + "/PHOTOS");
    WriteBytes(mo1 + "/KORUTREE.DAT", TreeFile({{"ROOT", 0}, {"PHOTOS", 1}}));
    WriteBytes(mo1 + "/KORU.DIF", DifHeaderBytes("\x8e\xca\x90\x5e") + DifRecordBytes("README", "TXT", "first", 0x01, 3));
    WriteBytes(mo1 + "/PHOTOS/KORU.DIF", DifHeaderBytes("photos") +
                                             DifRecordBytes("KYOTO", "JPG", "\x8b\x9e\x93\x73\x85\x40", 0x21, 3) +
                                             DifRecordBytes("ALBUM", "DIR", "=1+1", 0x00, 1));
    MakeDirs(mo2 + "/A");
    WriteBytes(mo2 + "/A/KORU.DIF", DifHeaderBytes("a") + DifRecordBytes("NOTE", "TXT", "<b>note</b>", 0x40, 4));
    for (const auto& [folder, label] : {std::pair{mo1, "MO-01"}, std::pair{mo2, "MO-02"}}) {
      RunResult added = Run({"--archive-add=" + folder, std::string("--label=") + label});
      ASSERT_EQ(added.status, 0) << added.err;
    }
  }

  ScratchDir scratch{false};
  std::string database = scratch / "db/archive.sqlite3";
};

TEST_F(ArchiveExportE2E, JsonLinesHoldTheRowsFindGivesEveryRecordOnce) {
  AddDisks();
  RunResult exported = Run({"--archive-export=jsonl"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  EXPECT_EQ(exported.err, "");
  // Every record has an extension, so "." finds them all.
  RunResult found = Run({"--find=.", "--export=jsonl"});
  ASSERT_EQ(found.status, 0) << found.err;
  const std::vector<std::string> rows = Lines(exported.out), hits = Lines(found.out);
  ASSERT_EQ(rows.size(), 4u);
  ASSERT_EQ(hits.size(), 4u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    rapidjson::Document row, hit;
    row.Parse(rows[i].c_str());
    hit.Parse(hits[i].c_str());
    ASSERT_FALSE(row.HasParseError()) << rows[i];
    EXPECT_TRUE(row == hit) << rows[i] << "\n" << hits[i];
  }
  rapidjson::Document kyoto;
  kyoto.Parse(rows[1].c_str());
  EXPECT_STREQ(kyoto["disk"].GetString(), "MO-01");
  EXPECT_EQ(kyoto["host_folder"].GetString(), RealPath(scratch / "mo01"));
  EXPECT_STREQ(kyoto["folder"].GetString(), "\\PHOTOS\\");
  EXPECT_STREQ(kyoto["title_hex"].GetString(), "8b9e93738540");
}

TEST_F(ArchiveExportE2E, CsvHasTheDriveExportsColumnsAfterDiskAndHostFolder) {
  AddDisks();
  RunResult exported = Run({"--archive-export=csv"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  const std::vector<std::string> rows = Lines(exported.out);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0],
            "disk,host_folder,drive,folder,folder_hex,folder_title,folder_title_hex,name,name_hex,ext,ext_hex,"
            "title,title_hex,attributes,flag,kind,info,tail,mark\r");
  const std::string mo1 = "\"MO-01\",\"" + RealPath(scratch / "mo01") + "\",\"\",";
  EXPECT_EQ(rows[1].rfind(mo1 + "\"\\\",,\"写真\",,\"README\",,\"TXT\",,\"first\",", 0), 0u) << rows[1];
  EXPECT_EQ(rows[2].rfind(mo1 + "\"\\PHOTOS\\\",,\"photos\",,\"KYOTO\",", 0), 0u) << rows[2];
  EXPECT_EQ(rows[4].rfind("\"MO-02\",\"" + RealPath(scratch / "mo02") + "\",\"\",\"\\A\\\",", 0), 0u) << rows[4];
}

TEST_F(ArchiveExportE2E, PageHoldsEveryDiskAndItsFolders) {
  AddDisks();
  RunResult page = Run({"--archive-export=html"});
  ASSERT_EQ(page.status, 0) << page.err;
  const std::string open = "<script type=\"application/json\" id=\"catalogue\">";
  const std::size_t start = page.out.find(open) + open.size();
  rapidjson::Document data;
  data.Parse(page.out.c_str() + start, page.out.find("</script>", start) - start);
  ASSERT_FALSE(data.HasParseError());
  ASSERT_EQ(data["disks"].Size(), 2u);
  EXPECT_STREQ(data["disks"][1][0].GetString(), "MO-02");
  EXPECT_EQ(data["disks"][1][1].GetString(), RealPath(scratch / "mo02"));
  // [path, name, level, title, records, state, disk]
  const auto& folders = data["folders"];
  ASSERT_EQ(folders.Size(), 3u);
  EXPECT_STREQ(folders[1][0].GetString(), "\\PHOTOS\\");
  EXPECT_EQ(folders[1][4].Size(), 2u);
  EXPECT_EQ(folders[1][6].GetUint(), 0u);
  EXPECT_STREQ(folders[2][4][0][2].GetString(), "<b>note</b>");
  EXPECT_EQ(folders[2][6].GetUint(), 1u);
  EXPECT_EQ(page.out.find("<b>note"), std::string::npos);
}

TEST_F(ArchiveExportE2E, NoArchiveYetIsAnEmptyOneAndIsNotMade) {
  RunResult rows = Run({"--archive-export=jsonl"});
  EXPECT_EQ(rows.status, 0);
  EXPECT_EQ(rows.out, "");
  RunResult page = Run({"--archive-export=html"});
  EXPECT_EQ(page.status, 0);
  EXPECT_NE(page.out.find("{\"folders\":[],\"disks\":[]}"), std::string::npos);
  EXPECT_FALSE(Exists(scratch / "db"));
}

TEST_F(ArchiveExportE2E, DatabaseThatIsNoSqliteIsToldAndKept) {
  MakeDirs(scratch / "db");
  const std::string junk(4096, 'x');
  WriteBytes(database, junk);
  for (const char* format : {"jsonl", "csv", "html"}) {
    RunResult run = Run({std::string("--archive-export=") + format});
    EXPECT_EQ(run.status, 1) << format;
    EXPECT_EQ(run.out, "") << format;
    EXPECT_NE(run.err, "") << format;
  }
  EXPECT_EQ(ReadBytesOf(database), junk);
}

}  // namespace
