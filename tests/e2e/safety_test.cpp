// The built program among other runs, other users and files it did not
// make: merges started together in one folder, a program writing KORU.DIF
// while it is merged, drive reports sharing one temporary folder, links
// planted where the program writes, and a catalogue of another owner.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <grp.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "merge/merge_fixture.h"
#include "testkit/run.h"
#include "testkit/scratch.h"
#include "tree/tree_fixtures.h"

namespace {

using merge_fixture::Catalogue;
using merge_fixture::Merged;
using merge_fixture::Rec;
using Env = std::map<std::string, std::optional<std::string>>;

constexpr int kRounds = 50;

// A run of the built program started and not waited for: its standard
// output and error go to files of `logs`.
StartedChild Start(const std::vector<std::string>& args, const std::string& cwd, const Env& env,
                   const std::string& logs, const std::string& tag) {
  return StartBinary(args, cwd, env, logs + "/" + tag + ".out", logs + "/" + tag + ".err");
}

RunResult Finish(const StartedChild& s) { return FinishBinary(s); }

const Env kMergeEnv = {{"DEVAZU_CONSOLE_CHARSET", "cp932"}};

// A catalogue large enough that two merges started together overlap, a
// description file for every 200th record, and the console of a merge.
struct BigMerge {
  std::vector<Rec> records, merged;
  std::vector<std::pair<std::string, std::string>> descriptions;
  std::string before, after, console;
  explicit BigMerge(int count) {
    console = SJ(".IFFファイルを検索中.....") + "\n\n" + SJ("データ修正中.....") + "\n";
    for (int i = 0; i < count; ++i) {
      Rec r{"R" + std::to_string(i), "EXT", "title of record " + std::to_string(i), 0x01, 3};
      const bool described = i % 200 == 0;
      if (described) r.name = "D" + std::to_string(1000 + i / 200);
      records.push_back(r);
      merged.push_back(described ? Merged(r, "description " + std::to_string(i)) : r);
      if (described) {
        descriptions.push_back({r.name + ".IFF", "head\r\ndescription " + std::to_string(i) + "\r\n"});
        console += r.name + ".IFF\ndescription " + std::to_string(i) + "\n\n";
      }
    }
    before = Catalogue(records);
    after = Catalogue(merged);
  }
  // KORU.DIF as before, dated before every description file.
  void Lay(const std::string& dir) const {
    for (const auto& [name, bytes] : descriptions) WriteBytes(dir + "/" + name, bytes);
    WriteBytes(dir + "/KORU.DIF", before);
    merge_fixture::Stamp(dir + "/KORU.DIF", 2001, 1, 1, 0, 0, 0);
  }
};

// The console of a merge depends on the order the host lists the files:
// the test compares it with a run alone in the same folder.
std::string AloneConsole(const BigMerge& m, const std::string& dir, const std::string& arg) {
  m.Lay(dir);
  RunResult r = RunBinary({arg}, dir, kMergeEnv);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(ReadBytesOf(dir + "/KORU.DIF") == m.after);
  return r.out;
}

// Two merges started together in one folder: the second waits for the
// first, then merges into what the first left. Every time, KORU.DIF is the
// complete result, both say only what is true, and no koru.tmp is left.
TEST(SafetyE2E, MergesStartedTogetherNeverInterleave) {
  ScratchDir dir(false), logs(false);
  const BigMerge m(10000);
  const std::string console = AloneConsole(m, dir.path(), "/IFF");
  const std::string nothingNewer =
      SJ(".IFFファイルを検索中.....") + "\n" + SJ("処理対象となる .IFF ファイルがありませんでした。") + "\n";
  for (const char* second : {"/IFF", "/IFF2"}) {
    int secondMerged = 0, secondFoundNothing = 0;
    for (int round = 0; round < kRounds; ++round) {
      SCOPED_TRACE(std::string("/IFF + ") + second + ", round " + std::to_string(round));
      m.Lay(dir.path());
      StartedChild a = Start({"/IFF"}, dir.path(), kMergeEnv, logs.path(), "a");
      StartedChild b = Start({second}, dir.path(), kMergeEnv, logs.path(), "b");
      RunResult ra = Finish(a), rb = Finish(b);
      ASSERT_TRUE(ReadBytesOf(dir / "KORU.DIF") == m.after) << "KORU.DIF is no complete merge result";
      EXPECT_EQ(ra.status, 0);
      EXPECT_EQ(rb.status, 0);
      EXPECT_EQ(ra.err, "");
      EXPECT_EQ(rb.err, "");
      EXPECT_EQ(ra.out, console);
      // /IFF2 after /IFF finds no description file newer than the new KORU.DIF.
      if (rb.out == console) {
        ++secondMerged;
      } else {
        EXPECT_EQ(std::string(second), "/IFF2");
        EXPECT_EQ(rb.out, nothingNewer);
        ++secondFoundNothing;
      }
      EXPECT_FALSE(Exists(dir / "koru.tmp"));
    }
    if (std::string(second) == "/IFF2") {
      // Either may go first; a round where the /IFF2 run waited shows the lock.
      EXPECT_GT(secondFoundNothing, 0);
    }
    (void)secondMerged;
  }
}

// Another program appends a record to KORU.DIF while it is merged: either
// the append came before the merge read the catalogue, or after the new one
// took its place (the record is then in the new catalogue), or the merge
// sees it, leaves KORU.DIF as the other program left it, says so, and ends
// with status 1. The appended record is never lost, even when it comes in
// the last instant before the replacement: the appender is a process of its
// own, started at moments spread over the whole run and a little past it.
TEST(SafetyE2E, CatalogueAppendedWhileMergedKeepsTheAppend) {
  constexpr int kAppendRounds = 1000;
  ScratchDir dir(false), logs(false);
  const BigMerge m(2000);
  const std::string appended = merge_fixture::Bytes(Rec{"APPENDED", "TXT", "written by another program", 0, 3});
  m.Lay(dir.path());
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(RunBinary({"/IFF"}, dir.path(), kMergeEnv).status, 0);
  const long wholeUs = static_cast<long>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count());
  const std::string changed =
      SJ("DEVAZU: KORU.DIF が統合の間にほかのプログラムに変更されたので置き換えませんでした。KORU.DIF "
         "はそのプログラムが残したままです。") +
      "\n";
  std::mt19937 random(12345);
  std::map<std::string, int> seen;
  for (int round = 0; round < kAppendRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    m.Lay(dir.path());
    const long delayUs = static_cast<long>(random() % static_cast<unsigned long>(wholeUs * 12 / 10 + 1));
    StartedChild run = Start({"/IFF"}, dir.path(), kMergeEnv, logs.path(), "merge");
    const pid_t appender = fork();
    if (appender == 0) {
      std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
      const int fd = open((dir / "KORU.DIF").c_str(), O_WRONLY | O_APPEND);
      const bool ok = fd >= 0 && write(fd, appended.data(), appended.size()) == static_cast<ssize_t>(appended.size());
      _exit(ok && close(fd) == 0 ? 0 : 1);
    }
    ASSERT_GT(appender, 0);
    int appenderStatus = 0;
    ASSERT_EQ(waitpid(appender, &appenderStatus, 0), appender);
    ASSERT_TRUE(WIFEXITED(appenderStatus) && WEXITSTATUS(appenderStatus) == 0);
    RunResult r = Finish(run);
    // Named, not compared whole: a failing comparison of two catalogues this
    // size would have the test framework work out their difference.
    const std::string now = ReadBytesOf(dir / "KORU.DIF");
    const std::string what = now == m.before + appended ? "old + appended"
                             : now == m.after + appended ? "merged + appended"
                             : now == m.after            ? "merged, the appended record lost"
                             : now == m.before           ? "old, the appended record lost"
                                                         : "something else, " + std::to_string(now.size()) + " bytes";
    ++seen[what];
    if (r.status == 1) {
      EXPECT_EQ(r.err, changed);
      EXPECT_EQ(what, "old + appended");
    } else {
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(what, "merged + appended");
    }
    EXPECT_FALSE(Exists(dir / "koru.tmp"));
  }
  for (const auto& [what, rounds] : seen) std::printf("%s: %d of %d rounds\n", what.c_str(), rounds, kAppendRounds);
  // The moments cover both sides of the merge.
  EXPECT_GT(seen["old + appended"], 0);
  EXPECT_GT(seen["merged + appended"], 0);
}

// --- The drive report: two runs on two drives share one temporary folder.

TEST(SafetyE2E, DriveReportsSharingATemporaryFolderNeverMeet) {
  ScratchDir scratch(false), logs(false);
  const std::string temp = scratch / "tmp";
  MakeDirs(temp);
  std::string expected[2];
  Env env = {{"DEVAZU_DRIVE_T", temp}, {"TMP", "T:\\"}, {"TEMP", std::nullopt}, {"DEVAZU_CONSOLE_CHARSET", "cp932"}};
  const char letters[2] = {'D', 'E'};
  for (int d = 0; d < 2; ++d) {
    const std::string root = scratch / std::string(1, letters[d]);
    MakeDirs(root);
    std::vector<fixture::Folder> folders = {{"ROOT", 0}};
    for (int i = 0; i < 40; ++i) folders.push_back({std::string(1, letters[d]) + std::to_string(i), 1});
    WriteBytes(root + "/KORUTREE.DAT", fixture::TreeFile(folders));
    for (int i = 0; i < 40; ++i) {
      const std::string folder = root + "/" + std::string(1, letters[d]) + std::to_string(i);
      MakeDirs(folder);
      std::string dif = fixture::DifHeaderBytes(std::string("Drive ") + letters[d] + " folder " + std::to_string(i));
      for (int k = 0; k < 50; ++k) dif += fixture::DifRecordBytes("F" + std::to_string(k), "TXT", "t", 0, 3);
      WriteBytes(folder + "/koru.dif", dif);
    }
    env["DEVAZU_DRIVE_" + std::string(1, letters[d])] = root;
    ASSERT_EQ(RunBinary({std::string("/T=") + letters[d]}, scratch.path(), env).status, 0);
    expected[d] = ReadBytesOf(root + "/DEVAZU_T.txt");
    ASSERT_NE(expected[d].find("folder 39"), std::string::npos);
  }
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    StartedChild runs[2];
    for (int d = 0; d < 2; ++d) {
      std::remove((scratch / std::string(1, letters[d]) + "/DEVAZU_T.txt").c_str());
      runs[d] = Start({std::string("/T=") + letters[d]}, scratch.path(), env, logs.path(), std::string(1, letters[d]));
    }
    for (int d = 0; d < 2; ++d) {
      RunResult r = Finish(runs[d]);
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(ReadBytesOf(scratch / std::string(1, letters[d]) + "/DEVAZU_T.txt"), expected[d]);
    }
    EXPECT_EQ(ListNames(temp), std::vector<std::string>{});
  }
}

// --- Links planted where the program writes: the link's target is never
// written; a report's link is replaced by the report itself.

class PlantedLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeDirs(disk);
    MakeDirs(temp);
    WriteBytes(victim, "the victim's own bytes\n");
  }
  Env Environment() const {
    return {{"DEVAZU_DRIVE_C", disk}, {"DEVAZU_DRIVE_T", temp},     {"TMP", "T:\\"},
            {"TEMP", std::nullopt},   {"DEVAZU_CONSOLE_CHARSET", "cp932"}};
  }
  void Plant(const std::string& at) { ASSERT_EQ(symlink(victim.c_str(), at.c_str()), 0); }
  bool IsLink(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  }
  ScratchDir scratch{false};
  std::string disk = scratch / "disk";
  std::string temp = scratch / "temp";
  std::string victim = scratch / "victim";
};

TEST_F(PlantedLinks, ReportsReplaceTheLinkAndLeaveItsTarget) {
  WriteBytes(disk + "/KORU.DIF", fixture::DifHeaderBytes("Root") + fixture::DifRecordBytes("A", "B", "t", 0, 3));
  WriteBytes(disk + "/KORUTREE.DAT", fixture::TreeFile({{"ROOT", 0}}));
  std::string list = std::string(25, '\xFF') + std::string(2, '\0') + "List";
  list.resize(87, '\0');
  list += "C:\n\n\\\nMISSING.TXT\n\nmissing\n0123456789";
  WriteBytes(disk + "/LIST.CPL", list);
  struct Case {
    const char* report;
    std::vector<std::string> args;
    std::string firstLine;
  };
  const std::vector<Case> cases = {
      {"DEVAZU.txt", {}, "Directory:Root\r\n"},
      {"DEVAZU_T.txt", {"/T=C"}, "Directory>Root\r\n"},
      {"LIST.eck", {"/CHK=LIST"}, SJ("ﾌｧｲﾙ名：") + "LIST.CPL\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report);
    const std::string at = disk + "/" + c.report;
    Plant(at);
    RunResult r = RunBinary(c.args, disk, Environment());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ReadBytesOf(victim), "the victim's own bytes\n");
    EXPECT_FALSE(IsLink(at));
    EXPECT_EQ(ReadBytesOf(at).substr(0, c.firstLine.size()), c.firstLine);
    std::remove(at.c_str());
  }
}

TEST_F(PlantedLinks, TreeListNameInTheTemporaryFolder) {
  WriteBytes(disk + "/KORUTREE.DAT", fixture::TreeFile({{"ROOT", 0}}));
  WriteBytes(disk + "/koru.dif", fixture::DifHeaderBytes("Root"));
  Plant(temp + "/treedata.kvd");
  // Another user's stale tree list, too: neither is written nor removed.
  WriteBytes(temp + "/TREEDATA.KVD", "C:\\ELSEWHERE\\\r\n");
  RunResult r = RunBinary({"/T=C"}, disk, Environment());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Directory>Root\n");
  EXPECT_EQ(ReadBytesOf(victim), "the victim's own bytes\n");
  EXPECT_TRUE(IsLink(temp + "/treedata.kvd"));
  EXPECT_EQ(ReadBytesOf(temp + "/TREEDATA.KVD"), "C:\\ELSEWHERE\\\r\n");
  EXPECT_EQ(ListNames(temp), (std::vector<std::string>{"TREEDATA.KVD", "treedata.kvd"}));
}

TEST_F(PlantedLinks, KoruTmpLinkIsRemovedNotFollowed) {
  const Rec a{"A", "", "old", 0, 3};
  WriteBytes(disk + "/KORU.DIF", Catalogue({a}));
  WriteBytes(disk + "/A.IFF", "head\r\nnew\r\n");
  Plant(disk + "/koru.tmp");
  RunResult r = RunBinary({"/IFF"}, disk, Environment());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadBytesOf(victim), "the victim's own bytes\n");
  EXPECT_FALSE(IsLink(disk + "/KORU.DIF"));
  EXPECT_EQ(ReadBytesOf(disk + "/KORU.DIF"), Catalogue({Merged(a, "new")}));
  EXPECT_EQ(ListNames(disk), (std::vector<std::string>{"A.IFF", "KORU.DIF"}));
}

// --- A catalogue with other names, or of another owner.

TEST_F(PlantedLinks, LinkedCatalogueIsNotMerged) {
  const Rec a{"A", "", "old", 0, 3};
  const std::string before = Catalogue({a});
  WriteBytes(disk + "/A.IFF", "head\r\nnew\r\n");
  const std::string keep = SJ("KORU.DIF は変更していません。");
  struct Case {
    const char* what;
    std::string message;
  };
  for (const Case& c : {Case{"symbolic link", SJ("DEVAZU: KORU.DIF はシンボリックリンクなので統合しません。")},
                        Case{"hard link", SJ("DEVAZU: KORU.DIF にはほかの名前（ハードリンク）があるので統合しません。")}}) {
    SCOPED_TRACE(c.what);
    WriteBytes(victim, before);
    if (std::string(c.what) == "symbolic link") {
      Plant(disk + "/KORU.DIF");
    } else {
      ASSERT_EQ(link(victim.c_str(), (disk + "/KORU.DIF").c_str()), 0);
    }
    RunResult r = RunBinary({"/IFF"}, disk, Environment());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, SJ(".IFFファイルを検索中.....") + "\n");
    EXPECT_EQ(r.err, c.message + keep + "\n");
    EXPECT_EQ(ReadBytesOf(victim), before);
    EXPECT_EQ(ReadBytesOf(disk + "/KORU.DIF"), before);
    EXPECT_EQ(ListNames(disk), (std::vector<std::string>{"A.IFF", "KORU.DIF"}));
    std::remove((disk + "/KORU.DIF").c_str());
  }
}

TEST_F(PlantedLinks, MergeKeepsOwnerModeAndAttributes) {
  if (geteuid() != 0) GTEST_SKIP() << "giving the catalogue to another owner needs root";
  const Rec a{"A", "", "old", 0, 3};
  const std::string path = disk + "/KORU.DIF";
  WriteBytes(path, Catalogue({a}));
  WriteBytes(disk + "/A.IFF", "head\r\nnew\r\n");
  constexpr uid_t kNobody = 65534;
  ASSERT_EQ(chown(path.c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(chmod(path.c_str(), 0604), 0);
  const std::string value = "kept across the merge";
  const bool attributes = setxattr(path.c_str(), "user.devazu.note", value.data(), value.size(), 0) == 0;
  if (!attributes) {
    std::printf("the file system refuses extended attributes (%s): only owner and mode are checked\n",
                std::strerror(errno));
  }
  RunResult r = RunBinary({"/IFF"}, disk, Environment());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadBytesOf(path), Catalogue({Merged(a, "new")}));
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kNobody);
  EXPECT_EQ(st.st_gid, kNobody);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  if (attributes) {
    char got[64] = {};
    const ssize_t n = getxattr(path.c_str(), "user.devazu.note", got, sizeof got);
    EXPECT_EQ(std::string(got, n > 0 ? static_cast<std::size_t>(n) : 0), value);
  }
}

// --- Reports and leftovers another user or an earlier run put in the way.

// Runs `what` in a child process as the user nobody; false when it could
// not be run so.
template <typename F>
bool AsNobody(F what) {
  const pid_t pid = fork();
  if (pid == 0) {
    constexpr uid_t kNobody = 65534;
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(2);
    _exit(what() ? 0 : 1);
  }
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Another user plants the report with set-uid, set-gid and sticky bits in a
// sticky shared folder: root's report takes the permission bits, none of
// the others.
TEST(SafetyE2E, ReplacedReportKeepsOnlyThePermissionBits) {
  if (geteuid() != 0) GTEST_SKIP() << "another user's file needs root to plant";
  ScratchDir scratch(false);
  const std::string shared = scratch / "shared";
  MakeDirs(shared);
  ASSERT_EQ(chmod(scratch.path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  WriteBytes(shared + "/KORU.DIF", fixture::DifHeaderBytes("Root") + fixture::DifRecordBytes("A", "B", "t", 0, 3));
  std::string list = std::string(25, '\xFF') + std::string(2, '\0') + "List";
  list.resize(87, '\0');
  list += "C:\n\n\\\nMISSING.TXT\n\nmissing\n0123456789";
  WriteBytes(shared + "/LIST.CPL", list);
  const Env env = {{"DEVAZU_DRIVE_C", shared}, {"DEVAZU_CONSOLE_CHARSET", "cp932"}};
  struct Case {
    const char* report;
    std::vector<std::string> args;
  };
  for (const Case& c : {Case{"DEVAZU.txt", {}}, Case{"LIST.eck", {"/CHK=LIST"}}}) {
    SCOPED_TRACE(c.report);
    const std::string at = shared + "/" + c.report;
    ASSERT_TRUE(AsNobody([&] {
      const int fd = open(at.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
      return fd >= 0 && write(fd, "planted\n", 8) == 8 && fchmod(fd, 06777) == 0 && close(fd) == 0;
    }));
    struct stat st {};
    ASSERT_EQ(stat(at.c_str(), &st), 0);
    ASSERT_EQ(st.st_mode & 07777, 06777u);
    RunResult r = RunBinary(c.args, shared, env);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    ASSERT_EQ(lstat(at.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_mode & 07777, 0777u);
    EXPECT_NE(ReadBytesOf(at), "planted\n");
    std::remove(at.c_str());
  }
}

// A koru.tmp an earlier run left, whatever its permission bits, is removed
// and the merge goes on.
TEST_F(PlantedLinks, KoruTmpWithoutWriteBitsIsRemoved) {
  const Rec a{"A", "", "old", 0, 3};
  WriteBytes(disk + "/A.IFF", "head\r\nnew\r\n");
  for (mode_t mode : {0444, 0400, 0000}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    WriteBytes(disk + "/KORU.DIF", Catalogue({a}));
    WriteBytes(disk + "/koru.tmp", "left by a run that was killed");
    ASSERT_EQ(chmod((disk + "/koru.tmp").c_str(), mode), 0);
    RunResult r = RunBinary({"/IFF"}, disk, Environment());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ReadBytesOf(disk + "/KORU.DIF"), Catalogue({Merged(a, "new")}));
    EXPECT_EQ(ListNames(disk), (std::vector<std::string>{"A.IFF", "KORU.DIF"}));
  }
}

// A check that finds nothing missing and cannot remove the old report says
// so: one line on standard error naming it, status 1.
TEST_F(PlantedLinks, StaleCheckReportThatStaysIsTold) {
  std::string list = std::string(25, '\xFF') + std::string(2, '\0') + "List";
  list.resize(87, '\0');
  list += "C:\n\n\\\nHERE.TXT\n\nhere\n0123456789";
  WriteBytes(disk + "/LIST.CPL", list);
  WriteBytes(disk + "/HERE.TXT", "here");
  const std::string eck = disk + "/LIST.eck";
  struct Case {
    const char* what;
    int failure;
    std::string reason;
  };
  for (const Case& c : {Case{"read-only file", 75, SJ("パスまたはファイルにアクセスできません")},
                        Case{"folder", 75, SJ("パスまたはファイルにアクセスできません")}}) {
    SCOPED_TRACE(c.what);
    if (std::string(c.what) == "folder") {
      MakeDirs(eck);
    } else {
      WriteBytes(eck, "an earlier check's report");
      ASSERT_EQ(chmod(eck.c_str(), 0444), 0);
    }
    RunResult r = RunBinary({"/CHK=LIST"}, disk, Environment());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, SJ("DEVAZU: C:\\LIST.ECK を削除できません: ") + c.reason + SJ("（エラー ") +
                         std::to_string(c.failure) + SJ("）。") + "\n");
    EXPECT_TRUE(Exists(eck));
    EXPECT_EQ(ListNames(disk), (std::vector<std::string>{"HERE.TXT", "LIST.CPL", "LIST.eck"}));
    RemoveScratchFolder(eck);
  }
  // One that goes leaves no word.
  WriteBytes(eck, "an earlier check's report");
  RunResult r = RunBinary({"/CHK=LIST"}, disk, Environment());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(Exists(eck));
}

// --- Temporaries of runs killed on the way, and of runs still alive.

// A drive C whose root catalogue is large enough that a listing or a drive
// report writes its report for a while, and a temporary folder of its own.
class Temporaries : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeDirs(disk);
    MakeDirs(temp);
    std::string dif = fixture::DifHeaderBytes("Root");
    for (int i = 0; i < 60000; ++i) dif += fixture::DifRecordBytes("F" + std::to_string(i), "TXT", "title", 0, 3);
    WriteBytes(disk + "/KORU.DIF", dif);
    WriteBytes(disk + "/KORUTREE.DAT", fixture::TreeFile({{"ROOT", 0}}));
  }
  Env Environment() const {
    return {{"DEVAZU_DRIVE_C", disk}, {"DEVAZU_DRIVE_T", temp}, {"TMP", "T:\\"}, {"TEMP", std::nullopt},
            {"DEVAZU_CONSOLE_CHARSET", "cp932"}};
  }
  // The names in the drive's root and the temporary folder beyond `kept`.
  std::vector<std::string> Leftovers(const std::vector<std::string>& kept) const {
    std::vector<std::string> left;
    for (const std::string& folder : {disk, temp}) {
      for (const std::string& name : ListNames(folder)) {
        if (std::find(kept.begin(), kept.end(), name) == kept.end()) left.push_back(name);
      }
    }
    return left;
  }
  ScratchDir scratch{false}, logs{false};
  std::string disk = scratch / "disk";
  std::string temp = scratch / "temp";
};

// A run killed (SIGKILL) at any moment leaves its temporaries; the next run
// of the program removes them, and leaves nothing of its own.
TEST_F(Temporaries, KilledRunsLeaveNothingAfterTheNextRun) {
  // What completed runs leave.
  const std::vector<std::string> kept = {"KORU.DIF", "KORUTREE.DAT", "DEVAZU.txt", "DEVAZU_T.txt"};
  std::mt19937 random(2027);
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, std::vector<std::string>{"/T=C"}}) {
    const std::string what = args.empty() ? "listing" : args[0];
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(RunBinary(args, disk, Environment()).status, 0);
    const long wholeUs = static_cast<long>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count());
    int killedWithTemporaries = 0;
    for (int round = 0; round < 40; ++round) {
      SCOPED_TRACE(what + ", round " + std::to_string(round));
      StartedChild run = Start(args, disk, Environment(), logs.path(), "killed");
      std::this_thread::sleep_for(std::chrono::microseconds(random() % static_cast<unsigned long>(wholeUs + 1)));
      SignalChild(run, SIGKILL);
      Finish(run);
      if (!Leftovers(kept).empty()) ++killedWithTemporaries;
      RunResult next = RunBinary(args, disk, Environment());
      EXPECT_EQ(next.status, 0);
      EXPECT_EQ(Leftovers(kept), std::vector<std::string>{});
    }
    // The kills came while temporaries were there.
    std::printf("%s: %d of 40 kills left temporaries\n", what.c_str(), killedWithTemporaries);
    EXPECT_GT(killedWithTemporaries, 0) << what;
  }
}

// A run that finds the temporary of a run still alive (stopped here, with
// SIGSTOP, while it writes) leaves it; that run then completes as ever.
TEST_F(Temporaries, ALiveRunsTemporariesSurviveAnotherRun) {
  struct Mode {
    std::vector<std::string> args;
    std::string report;
  };
  for (const Mode& mode : {Mode{{}, "DEVAZU.txt"}, Mode{{"/T=C"}, "DEVAZU_T.txt"}}) {
    SCOPED_TRACE(mode.report);
    ASSERT_EQ(RunBinary(mode.args, disk, Environment()).status, 0);
    const std::string expected = ReadBytesOf(disk + "/" + mode.report);
    std::remove((disk + "/" + mode.report).c_str());
    const std::vector<std::string> kept = {"KORU.DIF", "KORUTREE.DAT", "DEVAZU.txt", "DEVAZU_T.txt"};
    // Stopped as soon as its report's temporary holds bytes (it is locked
    // before the first is written; a temporary found in the moment between
    // its making and its lock is another run's to remove, and its own run
    // then makes another). A run through before the stop came is tried anew.
    StartedChild alive;
    std::vector<std::string> temporaries;
    for (int attempt = 0; attempt < 20 && temporaries.empty(); ++attempt) {
      std::remove((disk + "/" + mode.report).c_str());
      alive = Start(mode.args, disk, Environment(), logs.path(), "alive");
      bool writing = false;
      for (int wait = 0; wait < 20000 && !writing; ++wait) {
        for (const std::string& name : Leftovers(kept)) {
          struct stat st {};
          writing = writing || (name[0] == '.' && stat((disk + "/" + name).c_str(), &st) == 0 && st.st_size > 0);
        }
        if (!writing) std::this_thread::sleep_for(std::chrono::microseconds(50));
      }
      SignalChild(alive, SIGSTOP);
      int stopped = 0;
      ASSERT_EQ(waitpid(alive.pid, &stopped, WUNTRACED), alive.pid);
      if (!WIFSTOPPED(stopped)) continue;
      temporaries = Leftovers(kept);
      if (temporaries.empty()) {
        SignalChild(alive, SIGCONT);
        Finish(alive);
      }
    }
    ASSERT_FALSE(temporaries.empty()) << "the run was always through before it could be stopped";
    RunResult other = RunBinary(mode.args, disk, Environment());
    EXPECT_EQ(other.status, 0);
    for (const std::string& name : temporaries) {
      EXPECT_TRUE(Exists(disk + "/" + name) || Exists(temp + "/" + name)) << name << " was removed";
    }
    SignalChild(alive, SIGCONT);
    RunResult r = Finish(alive);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(ReadBytesOf(disk + "/" + mode.report) == expected);
    EXPECT_EQ(Leftovers(kept), std::vector<std::string>{});
  }
}

}  // namespace
