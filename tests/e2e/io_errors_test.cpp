// A failing disk under every mode: a folder listing that fails part way
// (getdents64 with EIO after some entries) and an entry whose status cannot
// be read (EIO), put under the built program by an LD_PRELOAD shim. Each
// mode ends with failure 57 naming the file, status 1: never its not-found
// message with status 0, never a merge of all but the failing file, never a
// file reported missing, and the catalogue as it was.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "testkit/dif_bytes.h"
#include "testkit/run.h"
#include "testkit/scratch.h"
#include "tree/tree_fixtures.h"

namespace {

std::string CplHeader() {
  std::string h = std::string(25, '\xFF') + std::string(2, '\0') + "LIST";
  h.resize(87, '\0');
  return h;
}

std::string CplEntry(const std::string& folder, const std::string& name) {
  return "C:\nunused\n" + folder + "\n" + name + "\nunused\nnote\n0123456789";
}

class IoErrorsE2E : public testing::Test {
 protected:
  void SetUp() override {
    MakeDirs(temp);
    std::string dif = fixture::DifHeaderBytes("T");
    for (int i = 0; i < 40; ++i) {
      const std::string name = "B" + std::to_string(10 + i);
      dif += fixture::DifRecordBytes(name, "", "old", 0x00, 3);
    }
    // Every folder holds far more entries than one short read gives.
    for (const std::string& folder : {disk, disk + "/DATAFAIL", disk + "/SUBFAIL"}) {
      MakeDirs(folder);
      WriteBytes(folder + "/KORU.DIF", dif);
      for (int i = 0; i < 40; ++i) WriteBytes(folder + "/B" + std::to_string(10 + i) + ".IFF", "h\r\nnew\r\n");
    }
    WriteBytes(disk + "/KORUTREE.DAT", fixture::TreeFile({{"SUBFAIL", 1}}));
    std::string list = CplHeader();
    for (int i = 0; i < 40; ++i) list += CplEntry("\\DATAFAIL\\", "B" + std::to_string(10 + i) + ".IFF");
    WriteBytes(disk + "/LIST.CPL", list);
  }
  RunResult Run(const std::vector<std::string>& args, const std::string& failingFolder,
                const std::string& failingStat) {
    return RunBinary(args, disk,
                     {{"DEVAZU_DRIVE_C", disk},
                      {"DEVAZU_DRIVE_T", temp},
                      {"TMP", "T:\\"},
                      {"TEMP", std::nullopt},
                      {"DEVAZU_CONSOLE_CHARSET", "cp932"},
                      {"DEVAZU_REPORT_CHARSET", std::nullopt},
                      {"LD_PRELOAD", DEVAZU_IO_SHIM},
                      {"ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0"},
                      {"DEVAZU_SHIM_LIST_FAIL", failingFolder},
                      {"DEVAZU_SHIM_STAT_FAIL", failingStat}});
  }

  ScratchDir scratch{false};
  const std::string disk = scratch / "disk";
  const std::string temp = scratch / "tmp";
};

TEST_F(IoErrorsE2E, EveryModeEndsWithFailure57) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string failingFolder;  // a host path ending so
    std::string failingStat;    // an entry name holding this
    std::string named;          // the file the diagnostic names
  } cases[] = {
      {"listing", {}, "/disk", "", "C:\\KORU.DIF"},
      {"listing without attributes", {"/NF"}, "/disk", "", "C:\\KORU.DIF"},
      {"merge", {"/IFF"}, "/disk", "", "C:\\KORU.DIF"},
      {"merge of newer files", {"/IFF2"}, "", "B17.IFF", "C:\\B17.IFF"},
      {"check", {"/CHK=LIST"}, "/DATAFAIL", "", "C:\\DATAFAIL\\B10.IFF"},
      {"drive report", {"/T=C"}, "/SUBFAIL", "", "C:\\SUBFAIL\\KORU.DIF"},
  };
  const std::string before = ReadBytesOf(disk + "/KORU.DIF");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult r = Run(c.args, c.failingFolder, c.failingStat);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.err.find(SJ("エラー 57")), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.named), std::string::npos) << "[" << r.err << "]";
    EXPECT_EQ(r.out.find(SJ("見つかりません")), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(SJ("みつかりません")), std::string::npos) << r.out;
    EXPECT_EQ(ReadBytesOf(disk + "/KORU.DIF"), before);
    EXPECT_FALSE(Exists(disk + "/LIST.eck"));
    EXPECT_FALSE(Exists(disk + "/DEVAZU.txt"));
  }
}

}  // namespace
