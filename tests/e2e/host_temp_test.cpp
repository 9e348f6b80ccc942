// The host's temporary folder lies outside the drives: no name found in a
// folder and no byte of an argument leads there, whatever bytes it holds
// (an LF first among them). The program runs with TMP and TEMP unset, so
// that its tree list goes to the host's temporary folder, and files are
// planted there where a leak would read or write.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "testkit/dif_bytes.h"
#include "testkit/run.h"
#include "testkit/scratch.h"
#include "tree/tree_fixtures.h"

namespace {

// Every entry below `folder` with its bytes, to see that nothing there
// changed.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> seen;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
    seen[e.path().string()] = e.is_regular_file() ? ReadBytesOf(e.path().string()) : "<folder>";
  }
  return seen;
}

class HostTempE2E : public testing::Test {
 protected:
  void SetUp() override {
    MakeDirs(disk);
    MakeDirs(temp);
  }
  RunResult Run(const std::vector<std::string>& args) {
    return RunBinary(args, disk,
                     {{"DEVAZU_DRIVE_C", disk},
                      {"TMPDIR", temp},
                      {"TMP", std::nullopt},
                      {"TEMP", std::nullopt},
                      {"DEVAZU_CONSOLE_CHARSET", "cp932"},
                      {"DEVAZU_REPORT_CHARSET", std::nullopt}});
  }

  ScratchDir scratch{false};
  const std::string disk = scratch / "disk";
  const std::string temp = scratch / "tmp";
};

// A description file whose host name begins with an LF is a file of the
// folder like any other: its own line is merged, never the line of a file
// of that name in the temporary folder.
TEST_F(HostTempE2E, AnIffNameBeginningWithLfIsReadInItsFolder) {
  WriteBytes(disk + "/KORU.DIF",
             fixture::DifHeaderBytes("T") + fixture::DifRecordBytes("A1", "", "old title", 0x00, 3));
  WriteBytes(disk + "/\nA1LEAK.IFF", "head\r\nOWN LINE\r\n");
  WriteBytes(temp + "/A1LEAK.IFF", "head\r\nLEAKED LINE\r\n");
  const auto before = Snapshot(temp);
  const RunResult r = Run({"/IFF"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string merged = ReadBytesOf(disk + "/KORU.DIF");
  EXPECT_NE(merged.find("OWN LINE"), std::string::npos);
  EXPECT_EQ(merged.find("LEAKED"), std::string::npos);
  EXPECT_EQ(Snapshot(temp), before);
}

// Arguments that begin with an LF name no place in the temporary folder:
// the drive report of drive "LF" finds no tree file, the check of "LF X"
// no list, and neither reads nor writes there.
TEST_F(HostTempE2E, AnArgumentBeginningWithLfNeverReachesTheTemporaryFolder) {
  MakeDirs(temp + "/:");
  WriteBytes(temp + "/:/KORUTREE.DAT", fixture::TreeFile({{"DOC", 1}}));
  MakeDirs(temp + "/:/DOC");
  WriteBytes(temp + "/:/DOC/KORU.DIF",
             fixture::DifHeaderBytes("LEAK") + fixture::DifRecordBytes("F", "TXT", "leaked", 0x00, 3));
  std::string list = std::string(25, '\xFF') + std::string(2, '\0') + "LEAK";
  list.resize(87, '\0');
  list += "C:\nunused\n\\NONE\\\nGONE.TXT\nunused\nnote\n0123456789";
  WriteBytes(temp + "/X.CPL", list);
  const auto before = Snapshot(temp);
  struct Case {
    std::string arg, notFound;
  } cases[] = {{"/T=\n", SJ("KORUTREE.DAT がみつかりません")}, {"/CHK=\nX", SJ(" が見つかりません。")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    const RunResult r = Run({c.arg});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(c.notFound), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("LEAK"), std::string::npos) << r.out;
    EXPECT_EQ(Snapshot(temp), before);
    EXPECT_EQ(ListNames(disk), std::vector<std::string>{});
  }
}

}  // namespace
