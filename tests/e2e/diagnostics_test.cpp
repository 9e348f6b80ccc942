// How a run that goes wrong ends, from the built program: the diagnostic
// names its file, signals and a console gone away end the run after its
// clean-up and by their own signal, drives and files that cannot be used say
// why, the temporary folder and the charsets fall back as the host has them.
// After every failing run: the line on standard error, the status, no
// temporary file left, the catalogues as they were.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <csignal>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "main/frame.h"
#include "merge/merge_fixture.h"
#include "support/run.h"
#include "support/scratch.h"
#include "tree/tree_fixtures.h"

namespace {

using Env = std::map<std::string, std::optional<std::string>>;
using merge_fixture::Catalogue;
using merge_fixture::Merged;
using merge_fixture::Rec;

#define SKIP_UNLESS_RAN(result)                                                    \
  if ((result).status == kChildCannotStart) {                                      \
    GTEST_SKIP() << "the program cannot be run as the user nobody here, so "       \
                    "permission bits cannot be tried as root";                     \
  }

const std::string kNotReadable = SJ(" はありますが、読むことができません。");

// Drive C is `disk`, the working folder; temporary files go to drive T.
class DiagnosticsE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeDirs(disk);
    MakeDirs(temp);
    ::chmod(scratch.path().c_str(), 0755);
    ::chmod(disk.c_str(), 0777);
    ::chmod(temp.c_str(), 0777);
  }
  Env Environment() const {
    return {{"DEVAZU_DRIVE_C", disk},         {"DEVAZU_DRIVE_T", temp},
            {"DEVAZU_DRIVE_E", std::nullopt}, {"DEVAZU_DRIVE_F", std::nullopt},
            {"TMP", "T:\\"},                  {"TEMP", std::nullopt},
            {"DEVAZU_CONSOLE_CHARSET", "cp932"}, {"DEVAZU_REPORT_CHARSET", std::nullopt}};
  }
  RunResult Run(const std::vector<std::string>& args, const Env& more = {}, int signalAfterMs = -1,
                const ChildLimits& limits = {}, const std::string& cwd = "", const ChildIo& io = {}) {
    Env env = Environment();
    for (const auto& [k, v] : more) env[k] = v;
    return RunBinary(args, cwd.empty() ? disk : cwd, env, signalAfterMs, limits, io);
  }
  std::string At(const std::string& name) const { return disk + "/" + name; }
  // Neither a tree list nor a koru.tmp is left anywhere.
  void ExpectNoTemporaryFile() const {
    EXPECT_EQ(ListNames(temp), std::vector<std::string>{});
    EXPECT_FALSE(Exists(At("koru.tmp")));
  }

  ScratchDir scratch{false};
  std::string disk = scratch / "disk";
  std::string temp = scratch / "temp";
};

// --- Every fatal diagnostic names its file, as a DOS path from the drive.

TEST_F(DiagnosticsE2E, FatalDiagnosticNamesTheFile) {
  const std::string cut = fixture::DifHeaderBytes("Cut") + "B\nTXT\ntitle\n12345678\x01";
  MakeDirs(At("photos"));
  WriteBytes(At("photos/KORU.DIF"), cut);
  WriteBytes(At("KORUTREE.DAT"), fixture::TreeFile({{"ROOT", 0}, {"PHOTOS", 1}}));
  const std::string catalogue = Catalogue({{"A", "", "t", 0, 3}});
  WriteBytes(At("KORU.DIF"), catalogue);
  WriteBytes(At("A.IFF"), "only one line\r\n");
  WriteBytes(At("DEVAZU_T.txt"), "the report of the last run\r\n");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string cwd;
    int failure;
    std::string file;
  };
  const std::vector<Case> cases = {
      {"listing of a catalogue cut before a kind byte", {}, At("photos"), 62, "C:\\PHOTOS\\KORU.DIF"},
      {"drive report: the folder's catalogue", {"/T=C"}, disk, 62, "C:\\PHOTOS\\KORU.DIF"},
      {"merge: a description file of one line", {"/IFF"}, disk, 62, "C:\\A.IFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunResult r = Run(c.args, {}, -1, {}, c.cwd);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, FatalDiagnostic(c.failure, c.file) + "\n");
    ExpectNoTemporaryFile();
    EXPECT_EQ(ReadBytesOf(At("KORU.DIF")), catalogue);
    EXPECT_EQ(ReadBytesOf(At("photos/KORU.DIF")), cut);
  }
}

// --- Signals: the clean-up runs, then the run ends by the signal itself.

// A catalogue whose merge takes long enough to be caught in the middle,
// and prints more than a pipe's worth of lines.
struct LargeMerge {
  std::string before, after;
  std::vector<std::pair<std::string, std::string>> descriptions;
};

LargeMerge MakeLargeMerge() {
  LargeMerge m;
  std::vector<Rec> records, merged;
  for (int i = 0; i < 100; ++i) {
    m.descriptions.push_back({"D" + std::to_string(1000 + i) + ".IFF",
                              "head\r\ndescription " + std::to_string(i) + "\r\n"});
  }
  for (int i = 0; i < 40000; ++i) {
    Rec r{"R" + std::to_string(i), "EXT", "title of record " + std::to_string(i), 0, 3};
    if (i % 20 == 0) r.name = "D" + std::to_string(1000 + (i / 20) % 100);
    records.push_back(r);
    merged.push_back(i % 20 == 0 ? Merged(r, "description " + std::to_string((i / 20) % 100)) : r);
  }
  m.before = Catalogue(records);
  m.after = Catalogue(merged);
  return m;
}

// A drive of many folders, each with a small catalogue.
void MakeLargeDrive(const std::string& disk, int folders) {
  std::vector<fixture::Folder> tree = {{"ROOT", 0}};
  for (int i = 0; i < folders; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%05d", i);
    tree.push_back({name, 1});
    MakeDirs(disk + "/" + name);
    WriteBytes(disk + "/" + name + "/koru.dif",
               fixture::DifHeaderBytes(name) + fixture::DifRecordBytes("A", "TXT", "a title", 1, 3));
  }
  WriteBytes(disk + "/KORUTREE.DAT", fixture::TreeFile(tree));
}

long MillisecondsOf(const std::function<void()>& run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
      .count();
}

TEST_F(DiagnosticsE2E, SignalsEndTheRunAfterItsCleanUpByThemselves) {
  const LargeMerge m = MakeLargeMerge();
  for (const auto& [name, bytes] : m.descriptions) WriteBytes(At(name), bytes);
  MakeLargeDrive(disk, 3000);

  struct Mode {
    const char* args;
    long wholeMs = 0;
  };
  Mode modes[] = {{"/IFF"}, {"/T=C"}};
  for (Mode& mode : modes) {
    WriteBytes(At("KORU.DIF"), m.before);
    mode.wholeMs = MillisecondsOf([&] { ASSERT_EQ(Run({mode.args}).status, 0); });
    if (mode.args == std::string("/IFF")) {
      ASSERT_TRUE(ReadBytesOf(At("KORU.DIF")) == m.after);
    }
  }

  for (const Mode& mode : modes) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
      int signalled = 0;
      for (int moment : {1, 3, 5, 7}) {  // tenths of a whole run
        SCOPED_TRACE(std::string(mode.args) + " signal " + std::to_string(signal) + " at " +
                     std::to_string(moment) + "/10");
        WriteBytes(At("KORU.DIF"), m.before);
        const long after = mode.wholeMs * moment / 10;
        ChildIo io;
        io.signal = signal;
        RunResult r = Run({mode.args}, {}, static_cast<int>(after), {}, "", io);
        if (r.status == 0) continue;  // the run was through before the signal came
        ++signalled;
        EXPECT_EQ(r.status, 128 + signal);
        EXPECT_EQ(r.err, "");  // no message, as for the STOP key
        const std::string now = ReadBytesOf(At("KORU.DIF"));
        EXPECT_TRUE(now == m.before || now == m.after) << "KORU.DIF holds " << now.size() << " bytes";
        ExpectNoTemporaryFile();
      }
      EXPECT_GT(signalled, 0) << mode.args << " never caught by signal " << signal;
    }
  }
}

// A standard output that goes away ends the run like the STOP key, then by
// SIGPIPE, as `devazu /IFF | head -1` does.
TEST_F(DiagnosticsE2E, ClosedPipeEndsTheRunBySigpipe) {
  const LargeMerge m = MakeLargeMerge();
  for (const auto& [name, bytes] : m.descriptions) WriteBytes(At(name), bytes);
  MakeLargeDrive(disk, 2000);
  ChildIo headOne;
  headOne.closeAfterFirstLine = true;
  for (const char* args : {"/IFF", "/T=C", "/NT=C"}) {
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(std::string(args) + " round " + std::to_string(round));
      WriteBytes(At("KORU.DIF"), m.before);
      RunResult r = Run({args}, {}, -1, {}, "", headOne);
      EXPECT_EQ(r.status, 128 + SIGPIPE);
      EXPECT_EQ(r.err, "");
      const std::string now = ReadBytesOf(At("KORU.DIF"));
      EXPECT_TRUE(now == m.before || now == m.after) << "KORU.DIF holds " << now.size() << " bytes";
      ExpectNoTemporaryFile();
    }
  }
}

// --- A console that cannot be written: one line, status 1; the files are
// written as in any run.

TEST_F(DiagnosticsE2E, ConsoleThatCannotBeWritten) {
  const std::string dif = fixture::DifHeaderBytes("T") + fixture::DifRecordBytes("A", "B", "C", 0, 3);
  WriteBytes(At("KORU.DIF"), dif);
  ASSERT_EQ(Run({}).status, 0);
  const std::string report = ReadBytesOf(At("DEVAZU.txt"));
  ::unlink(At("DEVAZU.txt").c_str());
  ChildIo full;
  full.standardOutput = "/dev/full";
  const std::string line = SJ("DEVAZU: 標準出力に書き込めません。エラー 61: ディスクがいっぱいです。") + "\n";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"--version"}, {"/?"}, {}}) {
    SCOPED_TRACE(args.empty() ? "(none)" : args[0]);
    RunResult r = Run(args, {}, -1, {}, "", full);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, line);
  }
  EXPECT_EQ(ReadBytesOf(At("DEVAZU.txt")), report);
  EXPECT_EQ(ReadBytesOf(At("KORU.DIF")), dif);
}

// --- Charsets: an unknown value is one warning, then the default.

TEST_F(DiagnosticsE2E, UnknownCharsetIsOneWarningThenTheDefault) {
  const std::string dif = fixture::DifHeaderBytes(SJ("日本語")) + fixture::DifRecordBytes("A", "B", SJ("題"), 0, 3);
  WriteBytes(At("KORU.DIF"), dif);
  ASSERT_EQ(Run({}).status, 0);
  const std::string report = ReadBytesOf(At("DEVAZU.txt"));
  const RunResult plain = Run({}, {{"DEVAZU_CONSOLE_CHARSET", std::nullopt}});
  auto warning = [](const char* variable, const char* value) {
    return SJ("DEVAZU: 環境変数 ") + variable + SJ(" の値 ") + value +
           SJ(" は使えません。既定の文字コードで続けます。") + "\n";
  };
  struct Case {
    Env env;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{{"DEVAZU_CONSOLE_CHARSET", "latin1"}}, warning("DEVAZU_CONSOLE_CHARSET", "latin1")},
      {{{"DEVAZU_CONSOLE_CHARSET", std::nullopt}, {"DEVAZU_REPORT_CHARSET", "ebcdic"}},
       warning("DEVAZU_REPORT_CHARSET", "ebcdic")},
      {{{"DEVAZU_CONSOLE_CHARSET", "x"}, {"DEVAZU_REPORT_CHARSET", "y"}},
       warning("DEVAZU_CONSOLE_CHARSET", "x") + warning("DEVAZU_REPORT_CHARSET", "y")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    RunResult r = Run({}, c.env);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, plain.out);  // a pipe gets the exact bytes
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(ReadBytesOf(At("DEVAZU.txt")), report);
  }
}

// --- Drives that cannot be used say which setting to look at.

TEST_F(DiagnosticsE2E, DriveThatCannotBeUsedNamesItsVariable) {
  WriteBytes(scratch / "a-file", "x");
  const std::string unmapped =
      SJ("DEVAZU: ドライブ E: は割り当てられていません（環境変数 DEVAZU_DRIVE_E で割り当てます）。\n");
  const std::string nowhere = SJ("DEVAZU: ドライブ E: の環境変数 DEVAZU_DRIVE_E が指すフォルダがありません。\n");
  struct Case {
    const char* what;
    std::optional<std::string> root;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"not mapped", std::nullopt, unmapped},
      {"mapped to a folder that does not exist", scratch / "none", nowhere},
      {"mapped to a file", scratch / "a-file", nowhere},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* args : {"/T=E", "/NT=e"}) {
      RunResult r = Run({args}, {{"DEVAZU_DRIVE_E", c.root}});
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.out, "\x07" "E:\\" + SJ("KORUTREE.DAT がみつかりません") + "\n");
      EXPECT_EQ(r.err, c.err);
      ExpectNoTemporaryFile();
    }
  }
  // A drive that is there but holds no tree file: the message alone.
  RunResult r = Run({"/T=C"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
}

std::string CplHeader(const std::string& title) {
  std::string h = std::string(25, '\xFF') + std::string(2, '\0') + title;
  h.resize(87, '\0');
  return h;
}

std::string CplEntry(const std::string& t1, const std::string& t3, const std::string& t4, const std::string& t6) {
  return t1 + "\n2\n" + t3 + "\n" + t4 + "\n5\n" + t6 + "\n" + std::string("0123456789");
}

TEST_F(DiagnosticsE2E, CheckTellsTheEntriesItCouldNotCheck) {
  MakeDirs(At("data"));
  WriteBytes(At("data/memo.txt"), "m");
  const std::string list = CplHeader("T") + CplEntry("E:", "\\", "ONE.TXT", "1") +
                           CplEntry("C:", "\\DATA\\", "MEMO.TXT", "present") +
                           CplEntry("f:", "\\", "TWO.TXT", "2") + CplEntry("E:", "\\", "THREE.TXT", "3") +
                           CplEntry("C:", "\\DATA\\", "PLAN.TXT", "missing");
  WriteBytes(At("list.cpl"), list);
  RunResult r = Run({"LIST"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, SJ("ＣＰＬファイルチェック中.....\nﾌｧｲﾙ名：LIST.CPL\nTitle ：T\n\n") +
                       "E:\\ONE.TXT\nC:\\DATA\\MEMO.TXT\nf:\\TWO.TXT\nE:\\THREE.TXT\nC:\\DATA\\PLAN.TXT\n" +
                       SJ("見つかりません！！...........................................\n\n"));
  EXPECT_EQ(r.err, SJ("DEVAZU: 3 件はドライブが割り当てられていないため確かめていません"
                      "（環境変数 DEVAZU_DRIVE_E, DEVAZU_DRIVE_F で割り当てます）。\n"));
  EXPECT_EQ(ReadBytesOf(At("LIST.eck")),
            SJ("ﾌｧｲﾙ名：LIST.CPL\r\nTitle ：T\r\n\r\nC:\\DATA\\PLAN.TXT\r\nmissing\r\n\r\n"));

  // With nothing missing the report goes as before; the status still says
  // that some entries were not checked.
  WriteBytes(At("list.cpl"), CplHeader("T") + CplEntry("E:", "\\", "ONE.TXT", "1"));
  r = Run({"LIST"});
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(Exists(At("LIST.eck")));

  // The list itself on an unmapped drive: the not-found message, the hint.
  r = Run({"E:LIST"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, SJ("ＣＰＬファイルチェック中.....\nE:LIST.CPL が見つかりません。\n"));
  EXPECT_EQ(r.err,
            SJ("DEVAZU: ドライブ E: は割り当てられていません（環境変数 DEVAZU_DRIVE_E で割り当てます）。\n"));
}

// --- A file that is there but may not be read is not "missing".

TEST_F(DiagnosticsE2E, UnreadableIsNotMissing) {
  WriteBytes(At("KORU.DIF"), fixture::DifHeaderBytes("T"));
  WriteBytes(At("KORUTREE.DAT"), fixture::TreeFile({{"ROOT", 0}}));
  WriteBytes(At("LIST.CPL"), CplHeader("T"));
  struct Case {
    std::vector<std::string> args;
    std::string file, out, shown;
  };
  const std::vector<Case> cases = {
      {{}, "KORU.DIF", SJ("KORU.DIF がみつかりません。") + "\n", "C:\\KORU.DIF"},
      {{"/NT=C"}, "KORUTREE.DAT", "\x07" "C:\\" + SJ("KORUTREE.DAT がみつかりません") + "\n", "C:\\KORUTREE.DAT"},
      {{"/CHK=list.cpl"}, "LIST.CPL", SJ("ＣＰＬファイルチェック中.....\nLIST.CPL が見つかりません。\n"),
       "C:\\LIST.CPL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string before = ReadBytesOf(At(c.file));
    ::chmod(At(c.file).c_str(), 0);
    RunResult r = Run(c.args, {}, -1, {-1, true});
    ::chmod(At(c.file).c_str(), 0644);
    SKIP_UNLESS_RAN(r);
    EXPECT_EQ(r.status, 0);  // a not-found message is a normal end
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "DEVAZU: " + c.shown + kNotReadable + "\n");
    EXPECT_EQ(ReadBytesOf(At(c.file)), before);
    ExpectNoTemporaryFile();
  }
  // A file that is simply missing stays a quiet not-found.
  ::unlink(At("KORU.DIF").c_str());
  RunResult r = Run({});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
}

// --- The temporary folder: the host's own when the environment names none.

TEST_F(DiagnosticsE2E, TemporaryFolderFallsBackToTheHosts) {
  WriteBytes(At("KORUTREE.DAT"), fixture::TreeFile({{"ROOT", 0}, {"SUB", 1}}));
  WriteBytes(At("koru.dif"), fixture::DifHeaderBytes("Root"));
  MakeDirs(At("sub"));
  WriteBytes(At("sub/koru.dif"), fixture::DifHeaderBytes("Sub"));
  ASSERT_EQ(Run({"/T=C"}).status, 0);
  const std::string report = ReadBytesOf(At("DEVAZU_T.txt"));
  const std::string hostTemp = scratch / "host tmp";
  MakeDirs(hostTemp);
  MakeDirs(temp + "/sub");
  struct Case {
    const char* what;
    Env env;
    std::string folder;  // where the tree list was (empty again afterwards)
  };
  const std::vector<Case> cases = {
      {"TMPDIR", {{"TMP", std::nullopt}, {"TMPDIR", hostTemp + "/"}}, hostTemp},
      // Whatever drives are mapped, even one that is the host's root.
      {"TMPDIR with / mapped", {{"TMP", std::nullopt}, {"TMPDIR", hostTemp}, {"DEVAZU_DRIVE_Z", "/"}}, hostTemp},
      {"empty TMP and TEMP", {{"TMP", ""}, {"TEMP", ""}, {"TMPDIR", hostTemp}}, hostTemp},
      {"neither TMPDIR", {{"TMP", std::nullopt}, {"TMPDIR", std::nullopt}}, ""},
      {"TMP ending in /", {{"TMP", "t:/sub/"}}, temp + "/sub"},
      {"TMP ending in / at the root", {{"TMP", "T:/"}}, temp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::unlink(At("DEVAZU_T.txt").c_str());
    RunResult r = Run({"/T=C"}, c.env);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "Directory>Root\nDirectory>Sub\n");
    EXPECT_EQ(ReadBytesOf(At("DEVAZU_T.txt")), report);
    if (!c.folder.empty()) {
      EXPECT_EQ(ListNames(c.folder), c.folder == temp ? std::vector<std::string>{"sub"} : std::vector<std::string>{});
    }
  }
}

// --- The merge refuses bytes it would drop.

TEST_F(DiagnosticsE2E, MergeRefusesTrailingBytesWithoutLineEnd) {
  const Rec a{"A", "", "t", 0, 3};
  WriteBytes(At("A.IFF"), "head\r\nnew\r\n");
  const std::string line =
      SJ("DEVAZU: C:\\KORU.DIF の最後のレコードの後に LF のないバイトがあります。KORU.DIF は変更していません。") + "\n";
  for (const std::string& trailing : {std::string("X"), std::string(70000, 'y'), std::string("A\rB")}) {
    SCOPED_TRACE(trailing.size());
    const std::string before = Catalogue({a, a}) + trailing;
    WriteBytes(At("KORU.DIF"), before);
    RunResult r = Run({"/IFF"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, line);
    EXPECT_EQ(ReadBytesOf(At("KORU.DIF")), before);
    ExpectNoTemporaryFile();
  }
  // Correctly ended, the same catalogue merges.
  WriteBytes(At("KORU.DIF"), Catalogue({a, a}));
  RunResult r = Run({"/IFF"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadBytesOf(At("KORU.DIF")), Catalogue({Merged(a, "new"), Merged(a, "new")}));
}

}  // namespace
