// Faults of the machine, met by the built program in scratch folders: a disk
// that fills up in the middle of a write, and files and folders that cannot
// be read or written. Each run ends as the program's rules say, and nothing
// that was there before is lost.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "main/frame.h"
#include "main/runtime.h"
#include "merge/merge_fixture.h"
#include "support/run.h"
#include "support/scratch.h"
#include "tree/tree_fixtures.h"

namespace {

using Env = std::map<std::string, std::optional<std::string>>;

using Limits = ChildLimits;

// Only a child of root that could not become nobody fails to start.
#define SKIP_UNLESS_RAN(result)                                                                   \
  if ((result).status == kChildCannotStart) {                                                     \
    GTEST_SKIP() << "the program cannot be run as the user nobody here (it must reach the "      \
                    "binary and the scratch folder), so permission bits cannot be tried as root"; \
  }

// The working folder is `disk`, which is also drive C; temporary files go
// to drive T. Standard output carries the exact Shift-JIS bytes.
class FaultsE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeDirs(disk);
    MakeDirs(temp);
    // Others may pass through the scratch folder, so that a run as nobody
    // reaches what the test sets up.
    ::chmod(scratch.path().c_str(), 0755);
    ::chmod(temp.c_str(), 0777);
  }
  Env Environment() const {
    return {{"DEVAZU_DRIVE_C", disk},          {"DEVAZU_DRIVE_T", temp},
            {"DEVAZU_DRIVE_A", std::nullopt},  {"TMP", "T:\\"},
            {"TEMP", std::nullopt},            {"DEVAZU_CONSOLE_CHARSET", "cp932"},
            {"DEVAZU_REPORT_CHARSET", std::nullopt}};
  }
  RunResult Run(const std::vector<std::string>& args, const Limits& limits = {}) {
    return RunBinary(args, disk, Environment(), -1, limits);
  }
  std::string At(const std::string& name) const { return disk + "/" + name; }

  ScratchDir scratch{false};
  std::string disk = scratch / "disk";
  std::string temp = scratch / "temp";
};

constexpr long kLimit = 4096;

// A catalogue of `records` file records with titles long enough that the
// report lines are about 80 bytes.
std::string BigCatalogue(const std::string& title, int records) {
  std::string dif = fixture::DifHeaderBytes(title);
  for (int i = 0; i < records; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "R%05d", i);
    dif += fixture::DifRecordBytes(name, "TXT", std::string("a title that fills the line ") + name + " ......",
                                   0x01, 3);
  }
  return dif;
}

// --- Reports that cannot be written: the file-size limit runs out (in the
// middle of the report, or at its last bytes), a folder the program may not
// write in, a folder of the report's name, a read-only report. The run shows
// its console output as ever, then one line names the report and why; the
// report of the last run stays byte for byte and no temporary file is left.

struct ReportKind {
  const char* name;  // the report, in the drive's root C:
  std::vector<std::string> args;
};

const std::vector<ReportKind> kReports = {
    {"DEVAZU.txt", {}}, {"DEVAZU_T.txt", {"/T=C"}}, {"LIST.eck", {"/CHK=LIST"}}};

// The catalogues, tree file and list that make a report of about
// 80 * `lines` bytes of each kind.
void LayReports(const std::string& disk, int lines) {
  WriteBytes(disk + "/KORU.DIF", BigCatalogue("T", lines));
  WriteBytes(disk + "/KORUTREE.DAT", fixture::TreeFile({{"ROOT", 0}}));
  std::string list = std::string(25, '\xFF') + std::string(2, '\0') + "List";
  list.resize(87, '\0');
  for (int i = 0; i < lines; ++i) {
    list += "C:\n\n\\MISSING\\\n" + std::to_string(i) + ".TXT\nunused\na file that went missing\n0123456789";
  }
  WriteBytes(disk + "/LIST.CPL", list);
}

TEST_F(FaultsE2E, ReportThatCannotBeWrittenLeavesTheLastOne) {
  enum Fault { kDiskFull, kUnwritableFolder, kFolderOfThatName, kReadOnlyReport };
  struct Case {
    const char* what;
    Fault fault;
    int lines;
    int failure;
  };
  const std::vector<Case> cases = {
      {"disk full in the middle", kDiskFull, 1000, 61},
      {"disk full at the last bytes", kDiskFull, 100, 61},
      {"a folder the run may not write in", kUnwritableFolder, 10, 70},
      {"a folder of the report's name", kFolderOfThatName, 10, 75},
      {"a read-only report", kReadOnlyReport, 10, 70},
  };
  ::chmod(disk.c_str(), 0777);
  for (const ReportKind& report : kReports) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(report.name) + ": " + c.what);
      LayReports(disk, c.lines);
      const std::string at = At(report.name);
      RunResult first = Run(report.args);
      ASSERT_EQ(first.status, 0) << first.err;
      if (c.fault == kFolderOfThatName) {
        std::remove(at.c_str());
        MakeDirs(at);
        WriteBytes(at + "/keep", "k");
      }
      const std::string before = ReadBytesOf(c.fault == kFolderOfThatName ? at + "/keep" : at);
      if (c.fault == kDiskFull) {
        ASSERT_GT(before.size(), static_cast<std::size_t>(kLimit));
      }
      if (c.fault == kReadOnlyReport) ::chmod(at.c_str(), 0444);
      if (c.fault == kUnwritableFolder) ::chmod(disk.c_str(), 0555);
      const std::vector<std::string> names = ListNames(disk);

      RunResult r = Run(report.args, {c.fault == kDiskFull ? kLimit : -1, c.fault == kUnwritableFolder});
      ::chmod(disk.c_str(), 0777);
      SKIP_UNLESS_RAN(r);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, first.out);
      EXPECT_EQ(r.err, "DEVAZU: " + ShownPath(std::string("C:\\") + report.name) + SJ(" を書き込めません: ") + FailureText(c.failure) +
                           SJ("（エラー ") + std::to_string(c.failure) + SJ("）。") + "\n");
      EXPECT_EQ(ReadBytesOf(c.fault == kFolderOfThatName ? at + "/keep" : at), before);
      EXPECT_EQ(ListNames(disk), names);
      EXPECT_EQ(ListNames(temp), std::vector<std::string>{});
      ::chmod(at.c_str(), 0644);
      if (c.fault == kFolderOfThatName) {
        std::remove((at + "/keep").c_str());
        std::remove(at.c_str());
      }
    }
  }
}

// The tree list is written before the report is opened: when it cannot be
// written whole, the report of the last run is left as it was.
TEST_F(FaultsE2E, DiskFullWhileWritingTheTreeList) {
  std::vector<fixture::Folder> folders = {{"ROOT", 0}};
  for (int i = 0; i < 600; ++i) folders.push_back({"FOLDER" + std::to_string(i), 1});
  WriteBytes(At("KORUTREE.DAT"), fixture::TreeFile(folders));
  WriteBytes(At("koru.dif"), fixture::DifHeaderBytes("Root"));
  WriteBytes(At("DEVAZU_T.txt"), "the report of the last run\r\n");

  RunResult r = Run({"/T=C"}, {kLimit, false});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  // Named by the tree list's own name, T:\TREEDATA-XXXXXX.KVD.
  const std::string named = FatalDiagnostic(61, "T:\\TREEDATA-");
  EXPECT_EQ(r.err.substr(0, named.size()), named);
  EXPECT_EQ(r.err.size(), named.size() + 11) << r.err;
  EXPECT_TRUE(r.err.ends_with(".KVD\n")) << r.err;
  EXPECT_EQ(ReadBytesOf(At("DEVAZU_T.txt")), "the report of the last run\r\n");
  EXPECT_EQ(ListNames(temp), std::vector<std::string>{});
}

// --- Disk full while the new catalogue is written: the fatal diagnostic,
// KORU.DIF as it was, and the incomplete koru.tmp gone.

struct FullCase {
  const char* what;
  int records;  // more than the write buffer holds, or fewer
};

const std::vector<FullCase> kFullCases = {
    {"runs out in the middle of the run", 1000},
    {"runs out when the last bytes are written at the end", 100},
};

TEST_F(FaultsE2E, DiskFullWhileMerging) {
  using merge_fixture::Catalogue;
  using merge_fixture::Rec;
  for (const FullCase& c : kFullCases) {
    SCOPED_TRACE(c.what);
    std::vector<Rec> records;
    for (int i = 0; i < c.records; ++i) records.push_back({"R" + std::to_string(i), "TXT", std::string(60, 't'), 0, 3});
    records.push_back({"DESCRIBED", "", "old title", 0, 3});
    const std::string before = Catalogue(records);
    ASSERT_GT(before.size(), static_cast<std::size_t>(kLimit));
    WriteBytes(At("KORU.DIF"), before);
    WriteBytes(At("DESCRIBED.IFF"), "head\r\nnew title\r\n");

    RunResult r = Run({"/IFF"}, {kLimit, false});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, FatalDiagnostic(61, "C:\\KORU.TMP") + "\n");
    EXPECT_EQ(ReadBytesOf(At("KORU.DIF")), before);
    EXPECT_EQ(ReadBytesOf(At("DESCRIBED.IFF")), "head\r\nnew title\r\n");
    EXPECT_EQ(ListNames(disk), (std::vector<std::string>{"DESCRIBED.IFF", "KORU.DIF"}));
  }
}

// --- A folder where a file should be: it is no file to read, and no report
// can be written over it.

TEST_F(FaultsE2E, FolderNamedLikeTheCatalogue) {
  MakeDirs(At("KORU.DIF"));
  WriteBytes(At("KORU.DIF/keep"), "k");
  WriteBytes(At("DEVAZU.txt"), "the report of the last run\r\n");
  WriteBytes(At("A.IFF"), "head\r\ndescription\r\n");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out, err;
  };
  const std::vector<Case> cases = {
      {{}, 0, SJ("KORU.DIF がみつかりません。") + "\n", SJ("DEVAZU: C:\\KORU.DIF はありますが、読むことができません。\n")},
      {{"/NF"}, 0, SJ("KORU.DIF がみつかりません。") + "\n", SJ("DEVAZU: C:\\KORU.DIF はありますが、読むことができません。\n")},
      // The directory search finds folders too; the open then refuses it.
      {{"/IFF"}, 1, SJ(".IFFファイルを検索中.....") + "\n",
       SJ("DEVAZU: KORU.DIF を開けません。KORU.DIF は変更していません。") + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
    RunResult r = Run(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(ListNames(disk), (std::vector<std::string>{"A.IFF", "DEVAZU.txt", "KORU.DIF"}));
    EXPECT_EQ(ReadBytesOf(At("KORU.DIF/keep")), "k");
    EXPECT_EQ(ReadBytesOf(At("DEVAZU.txt")), "the report of the last run\r\n");
  }
}

TEST_F(FaultsE2E, FolderNamedLikeTheCatalogueOfOneFolderOfTheDrive) {
  WriteBytes(At("KORUTREE.DAT"), fixture::TreeFile({{"ROOT", 0}, {"SKIPPED", 1}, {"LISTED", 1}}));
  MakeDirs(At("skipped/koru.dif"));
  MakeDirs(At("listed"));
  WriteBytes(At("listed/koru.dif"), fixture::DifHeaderBytes("Listed"));
  RunResult r = Run({"/NT=C"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Directory>Listed\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(FaultsE2E, FolderNamedLikeTheList) {
  MakeDirs(At("LIST.CPL"));
  RunResult r = Run({"/CHK=list.cpl"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, SJ("ＣＰＬファイルチェック中.....") + "\n" + "LIST.CPL" + SJ(" が見つかりません。") + "\n");
  EXPECT_EQ(ListNames(disk), std::vector<std::string>{"LIST.CPL"});
}

// --- Permissions.

// A folder the program may not write in: koru.tmp cannot be created
// (failure 70, the end of the run), and nothing in the folder changes.
TEST_F(FaultsE2E, ReadOnlyFolder) {
  const std::string dif = fixture::DifHeaderBytes("T") + fixture::DifRecordBytes("A", "", "t", 0, 3);
  WriteBytes(At("KORU.DIF"), dif);
  WriteBytes(At("A.IFF"), "head\r\ndescription\r\n");
  ::chmod(disk.c_str(), 0555);
  for (const std::vector<std::string>& args : {std::vector<std::string>{"/IFF"}}) {
    SCOPED_TRACE(args[0]);
    RunResult r = Run(args, {-1, true});
    SKIP_UNLESS_RAN(r);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, FatalDiagnostic(70, "C:\\KORU.TMP") + "\n");
    EXPECT_EQ(ListNames(disk), (std::vector<std::string>{"A.IFF", "KORU.DIF"}));
    EXPECT_EQ(ReadBytesOf(At("KORU.DIF")), dif);
  }
}

// A koru.dif that may not be read counts as missing in the listing and the
// drive report; the merge, which finds it by the directory search, stops
// before anything is written.
TEST_F(FaultsE2E, UnreadableCatalogue) {
  const std::string dif = fixture::DifHeaderBytes("Locked") + fixture::DifRecordBytes("A", "", "t", 0, 3);
  WriteBytes(At("KORU.DIF"), dif);
  WriteBytes(At("A.IFF"), "head\r\ndescription\r\n");
  WriteBytes(At("DEVAZU.txt"), "the report of the last run\r\n");
  WriteBytes(At("KORUTREE.DAT"), fixture::TreeFile({{"ROOT", 0}, {"OPEN", 1}}));
  MakeDirs(At("open"));
  WriteBytes(At("open/koru.dif"), fixture::DifHeaderBytes("Open"));
  ::chmod(At("KORU.DIF").c_str(), 0);
  ::chmod(disk.c_str(), 0777);  // the drive report and the merge write here
  ::chmod(At("DEVAZU.txt").c_str(), 0666);
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out, err;
  };
  const std::vector<Case> cases = {
      {{}, 0, SJ("KORU.DIF がみつかりません。") + "\n", SJ("DEVAZU: C:\\KORU.DIF はありますが、読むことができません。\n")},
      {{"/T=C"}, 0, "Directory>Open\n", ""},
      {{"/IFF"}, 1, SJ(".IFFファイルを検索中.....") + "\n",
       SJ("DEVAZU: KORU.DIF を開けません。KORU.DIF は変更していません。") + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
    RunResult r = Run(c.args, {-1, true});
    SKIP_UNLESS_RAN(r);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(ReadBytesOf(At("DEVAZU.txt")), "the report of the last run\r\n");
    EXPECT_FALSE(Exists(At("koru.tmp")));
  }
  ::chmod(At("KORU.DIF").c_str(), 0644);
  EXPECT_EQ(ReadBytesOf(At("KORU.DIF")), dif);
}

// A description file that cannot be read (a folder of that name, or a file
// that may not be read) describes nothing: its records keep their titles,
// the run says which, and the other records are described.
TEST_F(FaultsE2E, UnreadableDescriptionFile) {
  using merge_fixture::Catalogue;
  using merge_fixture::Merged;
  using merge_fixture::Rec;
  const Rec folder{"FOLDER", "", "kept 1", 0, 3};
  const Rec locked{"LOCKED", "", "kept 2", 0, 3};
  const Rec open{"OPEN", "", "old", 0, 3};
  const std::string before = Catalogue({folder, locked, open});
  WriteBytes(At("KORU.DIF"), before);
  MakeDirs(At("FOLDER.IFF"));
  WriteBytes(At("LOCKED.IFF"), "head\r\nsecret\r\n");
  WriteBytes(At("OPEN.IFF"), "head\r\nnew\r\n");
  ::chmod(At("LOCKED.IFF").c_str(), 0);
  ::chmod(disk.c_str(), 0777);  // koru.tmp is written here
  ::chmod(At("KORU.DIF").c_str(), 0666);

  RunResult r = Run({"/IFF"}, {-1, true});
  SKIP_UNLESS_RAN(r);
  EXPECT_EQ(r.status, 0);
  const std::string leftAlone = SJ(" を読めません。説明を入れずにそのまま残します: ");
  EXPECT_EQ(r.err, "DEVAZU: FOLDER.IFF" + leftAlone + "FOLDER\n" + "DEVAZU: LOCKED.IFF" + leftAlone + "LOCKED\n");
  EXPECT_EQ(ReadBytesOf(At("KORU.DIF")), Catalogue({folder, locked, Merged(open, "new")}));
  ::chmod(At("LOCKED.IFF").c_str(), 0644);
  EXPECT_EQ(ReadBytesOf(At("LOCKED.IFF")), "head\r\nsecret\r\n");
  EXPECT_EQ(ListNames(disk), (std::vector<std::string>{"FOLDER.IFF", "KORU.DIF", "LOCKED.IFF", "OPEN.IFF"}));
}

}  // namespace
