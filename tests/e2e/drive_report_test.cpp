// The whole-drive report run as the built program: report and console bytes,
// the temporary folder, and the STOP key in the middle of a long run.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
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

// The catalogue and tree file builders, the rules and Lines.
using namespace fixture;

class DriveReportE2E : public ::testing::Test {
 protected:
  // Drive C, the temporary folder on drive T, nothing else the run could pick up.
  std::map<std::string, std::optional<std::string>> Env() const { return drives.ChildEnv(); }
  std::string Report() const { return ReadBytesOf(drive + "/DEVAZU_T.txt"); }

  ScratchDrives drives{false};
  const ScratchDir& scratch = drives.scratch;
  const std::string& drive = drives.drive;
  const std::string& temp = drives.temp;
};

TEST_F(DriveReportE2E, ExampleSectionByteForByte) {
  WriteBytes(drive + "/KORUTREE.DAT", TreeFile({{"ROOT", 0}, {"PAPERS", 1}, {SJ("資料"), 1}}));
  MakeDirs(drive + "/papers");
  WriteBytes(drive + "/papers/KORU.DIF", DifHeaderBytes("Project papers") +
                                             DifRecordBytes("README", "TXT", "First notes   ", 0x01, 3));
  MakeDirs(drive + "/資料");
  WriteBytes(drive + "/資料/koru.dif",
             DifHeaderBytes(SJ("資料の一覧")) + DifRecordBytes("A", "B", SJ("説明\tです　"), 0x40, 4));

  struct Case {
    const char* arg;
    std::string report;
  };
  const std::vector<Case> cases = {
      {"/T=C", Lines({"Directory>Project papers", "Filename    |File |Title", kFullRule,
                      "README  TXT | D   |First notes", kFullRule, "File number:     1", "",
                      "Directory>" + SJ("資料の一覧"), "Filename    |File |Title", kFullRule,
                      "A       B   |    I|" + SJ("説明\tです"), kFullRule, "File number:     1", ""})},
      {"/NT=c", Lines({"Directory>Project papers", "Filename    |Title", kShortRule,
                       "README  TXT |First notes", kShortRule, "File number:     1", "",
                       "Directory>" + SJ("資料の一覧"), "Filename    |Title", kShortRule,
                       "A       B   |" + SJ("説明\tです"), kShortRule, "File number:     1", ""})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    RunResult r = RunBinary({c.arg}, scratch.path(), Env());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Directory>Project papers\nDirectory>" + SJ("資料の一覧") + "\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Report(), c.report);
    EXPECT_EQ(ListNames(temp), std::vector<std::string>{});
  }
}

TEST_F(DriveReportE2E, MissingTreeFile) {
  RunResult r = RunBinary({"/T=C"}, scratch.path(), Env());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "\x07" "C:\\KORUTREE.DAT " + SJ("がみつかりません") + "\n");
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(Exists(drive + "/DEVAZU_T.txt"));
}

TEST_F(DriveReportE2E, TemporaryFolderRelativeToTheWorkingFolder) {
  // TMP=TMP names no folder: the tree list is made in the working folder
  // (TMPtreedata-XXXXXX.kvd), deleted again at the end.
  WriteBytes(drive + "/KORUTREE.DAT", TreeFile({{"ROOT", 0}}));
  WriteBytes(drive + "/koru.dif", DifHeaderBytes("Root"));
  auto env = Env();
  env["TMP"] = "TMP";
  RunResult r = RunBinary({"/T=C"}, scratch.path(), env);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Directory>Root\n");
  EXPECT_EQ(ListNames(scratch.path()), (std::vector<std::string>{"c", "t"}));

  // With no folder record the run ends at the first read, and the tree
  // list goes all the same.
  WriteBytes(drive + "/KORUTREE.DAT", TreeFile({}));
  r = RunBinary({"/T=C"}, scratch.path(), env);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(ListNames(scratch.path()), (std::vector<std::string>{"c", "t"}));
}

TEST_F(DriveReportE2E, NoTemporaryFolderStopsWithOneLine) {
  WriteBytes(drive + "/KORUTREE.DAT", TreeFile({{"ROOT", 0}}));
  WriteBytes(drive + "/koru.dif", DifHeaderBytes("Root"));
  auto env = Env();
  env["TMP"] = "A:\\";
  RunResult r = RunBinary({"/T=C"}, scratch.path(), env);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, SJ("DEVAZU: 作業ファイルをフォルダ A:\\ に作成できません。"
                      "環境変数 TMP に書き込めるフォルダを設定してください。\n"));
  EXPECT_FALSE(Exists(drive + "/DEVAZU_T.txt"));
}

// A drive large enough that the run is still going when the STOP key comes,
// the key pressed as the first console lines arrive.
TEST_F(DriveReportE2E, StopKeyMidRun) {
  constexpr int kFolders = 10000, kRecords = 5;
  std::vector<Folder> folders;
  std::string full, console;
  for (int i = 1; i <= kFolders; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%05d", i);
    folders.push_back({name, 1});
    const std::string host = drive + "/" + name;
    MakeDirs(host);
    const std::string title = std::string("Folder ") + name;
    std::string dif = DifHeaderBytes(title);
    std::vector<std::string> lines = {"Directory>" + title, "Filename    |File |Title", kFullRule};
    for (int j = 1; j <= kRecords; ++j) {
      char rec[16];
      std::snprintf(rec, sizeof rec, "R%03d", j);
      dif += DifRecordBytes(rec, "TXT", std::string("title of ") + rec, 0x01, 3);
      lines.push_back(std::string(rec) + "    TXT | D   |title of " + rec);
    }
    lines.insert(lines.end(), {kFullRule, "File number:     5", ""});
    WriteBytes(host + "/koru.dif", dif);
    full += Lines(lines);
    console += "Directory>" + title + "\n";
  }
  WriteBytes(drive + "/KORUTREE.DAT", TreeFile(folders));

  ChildIo io;
  io.signalAtFirstOutput = true;  // a few hundred folders in, of ten thousand
  RunResult r = RunBinary({"/T=C"}, scratch.path(), Env(), -1, {}, io);

  EXPECT_EQ(r.status, 128 + SIGINT);  // ended by the STOP key's own signal
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(Exists(temp + "/treedata.kvd"));
  // The report holds whole lines of the sections written before the key.
  const std::string report = Report();
  EXPECT_LT(report.size(), full.size()) << "the run ended before the STOP key";
  EXPECT_EQ(full.compare(0, report.size(), report), 0);
  if (!report.empty()) {
    EXPECT_EQ(report.compare(report.size() - 2, 2, "\r\n"), 0);
  }
  EXPECT_EQ(console.compare(0, r.out.size(), r.out), 0);
}

}  // namespace
