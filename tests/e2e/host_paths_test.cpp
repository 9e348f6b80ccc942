// Host paths where a Linux user types them: a TMP such as /tmp names that
// host folder, whatever drive the run is on; --report=FILE writes a report
// there (or to standard output) and nothing on the drive.
#include <gtest/gtest.h>

#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "testkit/dif_bytes.h"
#include "testkit/drives.h"
#include "testkit/run.h"
#include "testkit/scratch.h"
#include "tree/tree_fixtures.h"

namespace {

class HostPathsE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    // A run as nobody reaches the drive and the host folders beside it,
    // and may make its tree list in the temporary folder.
    ::chmod(drives.scratch.path().c_str(), 0755);
    ::chmod(drives.temp.c_str(), 0777);
    WriteBytes(drive + "/KORUTREE.DAT", fixture::TreeFile({{"ROOT", 0}}));
    WriteBytes(drive + "/KORU.DIF", fixture::DifHeaderBytes("Root") + fixture::DifRecordBytes("A", "TXT", "first", 0, 3));
    MakeDirs(hostTemp);
  }
  RunResult Run(const std::vector<std::string>& args, const std::map<std::string, std::optional<std::string>>& more) {
    auto env = drives.ChildEnv();
    for (const auto& [k, v] : more) env[k] = v;
    return RunBinary(args, drive, env);  // from inside drive C
  }

  ScratchDrives drives{false};
  const std::string& drive = drives.drive;
  const std::string hostTemp = drives.scratch / "host tmp";
};

TEST_F(HostPathsE2E, TmpBeginningWithSlashIsThatHostFolder) {
  for (const char* variable : {"TMP", "TEMP"}) {
    SCOPED_TRACE(variable);
    const RunResult r = Run({"/T=C"}, {{"TMP", std::nullopt}, {variable, hostTemp + "/"}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(Exists(drive + "/DEVAZU_T.txt"));
    EXPECT_EQ(ListNames(hostTemp), std::vector<std::string>{});  // the tree list made there is gone
    EXPECT_EQ(ListNames(drives.temp), std::vector<std::string>{});
  }
  // It is used: a folder that is not there stops the run, naming that
  // folder (not a file of another name), and so does one that may not be
  // written.
  const RunResult missing = Run({"/T=C"}, {{"TMP", "/no/such/folder"}});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find(" /no/such/folder "), std::string::npos) << missing.err;
  chmod(hostTemp.c_str(), 0555);
  const RunResult r = RunBinary({"/T=C"}, drive, [&] {
    auto env = drives.ChildEnv();
    env["TMP"] = hostTemp;
    return env;
  }(), -1, ChildLimits{-1, true});
  chmod(hostTemp.c_str(), 0755);
  SKIP_UNLESS_RAN(r);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, SJ("DEVAZU: 作業ファイルをフォルダ ") + hostTemp +
                       SJ(" に作成できません。環境変数 TMP に書き込めるフォルダを設定してください。\n"));
}

// Every entry below `folder` with its bytes.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> seen;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
    seen[e.path().string()] = e.is_regular_file() ? ReadBytesOf(e.path().string()) : "<folder>";
  }
  return seen;
}

std::string CplEntry(const std::string& folder, const std::string& name, const std::string& title) {
  return "C:\nunused\n" + folder + "\n" + name + "\nunused\n" + title + "\n0123456789";
}

TEST_F(HostPathsE2E, ReportToAHostFileOrStandardOutputNothingOnTheDrive) {
  MakeDirs(drive + "/DATA");
  WriteBytes(drive + "/DATA/MEMO.TXT", "memo");
  std::string cpl = std::string(25, '\xFF') + std::string(2, '\0') + "Backup";
  cpl.resize(87, '\0');
  WriteBytes(drive + "/LIST.CPL", cpl + CplEntry("\\DATA\\", "MEMO.TXT", "memo") +
                                      CplEntry("\\DATA\\", "PLAN.TXT", SJ("来年の計画")));
  const std::string out = drives.scratch / "report.txt";
  struct Case {
    std::vector<std::string> dos;
    std::string written;  // what the mode writes on the drive without --report
  } cases[] = {
      {{}, "DEVAZU.txt"},
      {{"/nf"}, "DEVAZU.txt"},
      {{"/T=C"}, "DEVAZU_T.txt"},
      {{"/NT=C"}, "DEVAZU_T.txt"},
      {{"/CHK=LIST.CPL"}, "LIST.eck"},
      {{"list"}, "LIST.eck"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dos.empty() ? "listing" : c.dos[0]);
    const std::map<std::string, std::string> before = Snapshot(drive);
    std::vector<std::string> args = c.dos;
    args.insert(args.begin(), "--report=" + out);
    const RunResult toFile = Run(args, {});
    EXPECT_EQ(toFile.status, 0) << toFile.err;
    EXPECT_EQ(toFile.err, "");
    args = c.dos;
    args.push_back("--report=-");
    const RunResult toOutput = Run(args, {});
    EXPECT_EQ(toOutput.status, 0);
    EXPECT_EQ(Snapshot(drive), before);  // nothing written on the drive
    EXPECT_EQ(toOutput.out, ReadBytesOf(out));  // the report on standard output
    EXPECT_EQ(toOutput.err, toFile.out);        // and the console lines beside it

    // The same bytes as the report the mode writes in its own place.
    const RunResult own = Run(c.dos, {});
    EXPECT_EQ(own.out, toFile.out);
    ASSERT_TRUE(Exists(drive + "/" + c.written));
    EXPECT_EQ(ReadBytesOf(drive + "/" + c.written), ReadBytesOf(out));
    std::filesystem::remove(drive + "/" + c.written);
  }

  // The check's rules hold for the file named: nothing missing, no report.
  WriteBytes(drive + "/DATA/PLAN.TXT", "plan");
  const RunResult none = Run({"--report=" + out, "/CHK=LIST.CPL"}, {});
  EXPECT_EQ(none.status, 0);
  EXPECT_FALSE(Exists(out));
  EXPECT_EQ(Run({"--report=-", "/CHK=LIST.CPL"}, {}).out, "");

  // A drive that may not be written (a read-only image) still gets its report.
  std::filesystem::remove(drive + "/DATA/PLAN.TXT");
  chmod(drive.c_str(), 0555);
  const RunResult readOnly = RunBinary({"/T=C", "--report=-"}, drive, drives.ChildEnv(), -1, ChildLimits{-1, true});
  chmod(drive.c_str(), 0755);
  SKIP_UNLESS_RAN(readOnly);
  EXPECT_EQ(readOnly.status, 0) << readOnly.err;
  EXPECT_NE(readOnly.out.find("File number:"), std::string::npos);
}

// A C locale (cron, a service): a list typed in UTF-8 is found by its host
// name's bytes, and its report is made beside it under the same name.
TEST_F(HostPathsE2E, TheCLocaleKeepsTheListsNameForItsReport) {
  std::string cpl = std::string(25, '\xFF') + std::string(2, '\0') + "Backup";
  cpl.resize(87, '\0');
  WriteBytes(drive + "/目録.cpl", cpl + CplEntry("\\", "GONE.TXT", "gone"));
  const auto before = ListNames(drive);
  for (const char* locale : {"C", "C.UTF-8"}) {
    SCOPED_TRACE(locale);
    const RunResult r = Run({"/CHK=目録.CPL"}, {{"LC_ALL", locale}});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> want = before;
    want.push_back("目録.eck");
    std::sort(want.begin(), want.end());
    EXPECT_EQ(ListNames(drive), want);
    std::filesystem::remove(drive + "/目録.eck");
  }
}

// What the program writes on a terminal, standard output and error alike.
std::string OnATerminal(const std::vector<std::string>& args, const std::string& locale) {
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    setenv("LC_ALL", locale.c_str(), 1);
    unsetenv("DEVAZU_CONSOLE_CHARSET");
    std::vector<std::string> all = {DevazuBinary()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  close(master);
  int status = 0;
  waitpid(pid, &status, 0);
  return out;
}

TEST(ConsoleHintE2E, ACLocaleOnATerminalIsToldOfUtf8Once) {
  const std::string hint = "DEVAZU_CONSOLE_CHARSET=utf-8 shows them in UTF-8.";
  const std::string c = OnATerminal({"/?"}, "C");
  ASSERT_NE(c.find(hint), std::string::npos) << c;
  EXPECT_EQ(c.find(hint), c.rfind(hint));  // once
  EXPECT_EQ(OnATerminal({"/?"}, "C.UTF-8").find(hint), std::string::npos);
  // Not through a pipe, where the bytes are what is wanted.
  ScratchDir dir;
  EXPECT_EQ(RunBinary({"/?"}, dir.path(), {{"LC_ALL", "C"}, {"DEVAZU_CONSOLE_CHARSET", std::nullopt}}).err, "");
}

}  // namespace
