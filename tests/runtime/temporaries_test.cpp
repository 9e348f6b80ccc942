// Whatever ends a run that writes a report (a failure at any operation, the
// STOP key after any operation), the report is the last run's or the whole
// new one, and no temporary file of the run is left: not the report's, not
// the tree list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testkit/dif_bytes.h"
#include "testkit/memory_platform.h"
#include "testkit/run.h"
#include "tree/tree_fixtures.h"

namespace {

struct ReportMode {
  const char* what;
  std::vector<std::string> args;
  const char* report;
};

const std::vector<ReportMode> kModes = {
    {"listing", {}, "DEVAZU.txt"},
    {"drive report", {"/T=C"}, "DEVAZU_T.txt"},
    {"catalogue check", {"/CHK=LIST"}, "LIST.eck"},
};

const char kOld[] = "the report of the last run\r\n";

// Drive C is the working folder, the temporary folder is C:\TMP\.
const std::string kDrive = "/c";
void Lay(MemoryPlatform& disk, FaultPlatform& platform) {
  disk.MapDrive('C', kDrive);
  disk.SetWorkingFolder(kDrive);
  disk.AddFolder(kDrive + "/tmp");
  const std::string& dir = kDrive;
  platform.env["TMP"] = "C:\\TMP\\";
  platform.env["TEMP"] = std::nullopt;
  std::string dif = fixture::DifHeaderBytes("Root");
  for (int i = 0; i < 2000; ++i) {
    dif += fixture::DifRecordBytes("R" + std::to_string(i), "TXT", "a title long enough to fill a line", 0x01, 3);
  }
  disk.AddFile(dir + "/KORU.DIF", dif);
  disk.AddFile(dir + "/KORUTREE.DAT", fixture::TreeFile({{"ROOT", 0}}));
  std::string list = std::string(25, '\xFF') + std::string(2, '\0') + "List";
  list.resize(87, '\0');
  // Few entries, so few operations; long notes, so more than one buffer.
  for (int i = 0; i < 40; ++i) {
    list += "C:\n\n\\\nGONE" + std::to_string(i) + ".TXT\n\n" + std::string(2000, 'n') + "\n0123456789";
  }
  disk.AddFile(dir + "/LIST.CPL", list);
  for (const ReportMode& m : kModes) disk.AddFile(dir + "/" + m.report, kOld);
}

// A failure the run notes and skips (a file not opened, a read that found
// nothing) may make a different report; any other, or the STOP key, leaves
// the last one or the whole new one.
void CheckLeftovers(const MemoryPlatform& disk, const ReportMode& mode, const std::string& whole, bool skipped) {
  const std::string& dir = kDrive;
  const std::string now = disk.Bytes(dir + "/" + mode.report);
  if (!skipped) {
    EXPECT_TRUE(now == kOld || now == whole) << "the report is neither the last one nor the new one";
  }
  for (const std::string& folder : {dir, dir + "/tmp"}) {
    for (const std::string& name : disk.Names(folder)) {
      EXPECT_NE(name[0], '.') << name;
      EXPECT_NE(name.rfind("treedata", 0), 0u) << name;
    }
  }
}

TEST(TemporariesTest, NoEndOfARunLeavesATemporaryOrHalfAReport) {
  for (const ReportMode& mode : kModes) {
    SCOPED_TRACE(mode.what);
    int operations = 0;
    std::string whole;
    {
      MemoryPlatform disk;
      FaultPlatform platform;
      Lay(disk, platform);
      RunResult r = RunInProcess(platform, mode.args);
      ASSERT_EQ(r.status, 0) << r.err;
      whole = disk.Bytes(mode.report);
      ASSERT_GT(whole.size(), 64u * 1024u);  // more than one buffer written
      operations = platform.Count(FaultPlatform::Op::kAny);
    }
    for (int failure : {52, 53, 57, 61, 70, 75, 76}) {
      for (int n = 1; n <= operations; ++n) {
        SCOPED_TRACE("failure " + std::to_string(failure) + " at operation " + std::to_string(n));
        MemoryPlatform disk;
        FaultPlatform platform;
        Lay(disk, platform);
        platform.FailAt(FaultPlatform::Op::kAny, n, failure);
        RunInProcess(platform, mode.args);
        CheckLeftovers(disk, mode, whole, failure != 57 && failure != 61 && failure != 70);
      }
    }
    for (int n = 1; n <= operations; ++n) {
      SCOPED_TRACE("STOP after operation " + std::to_string(n));
      MemoryPlatform disk;
      FaultPlatform platform;
      Lay(disk, platform);
      platform.StopAt(FaultPlatform::Op::kAny, n);
      RunResult r = RunInProcess(platform, mode.args);
      EXPECT_EQ(r.status, 0);
      CheckLeftovers(disk, mode, whole, false);
    }
  }
}

}  // namespace
