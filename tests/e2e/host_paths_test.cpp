// Host paths where a Linux user types them: a TMP such as /tmp names that
// host folder, whatever drive the run is on.
#include <gtest/gtest.h>

#include <sys/stat.h>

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

}  // namespace
