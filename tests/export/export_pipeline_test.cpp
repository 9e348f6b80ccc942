// The JSON Lines and CSV exports write their rows on a thread of their own,
// the output of batches that follow each other in one write:
// what that thread meets (a failed write, the STOP key pressed at a write)
// ends the run as a write on the main thread does, with nothing written
// after it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testkit/dif_bytes.h"
#include "testkit/fault_platform.h"
#include "testkit/memory_platform.h"
#include "testkit/run.h"
#include "testkit/scratch.h"

namespace {

using fixture::DifHeaderBytes;
using fixture::DifRecordBytes;

class ExportPipelineTest : public ::testing::Test {
 protected:
  ExportPipelineTest() {
    disk_.SetWorkingFolder("/scratch");
    // Enough rows for many batches, and many writes.
    std::string dif = DifHeaderBytes("Big");
    for (int i = 0; i < 40000; ++i) {
      dif += DifRecordBytes("F" + std::to_string(i), "TXT", "A title long enough to fill the batches", 1, 3);
    }
    disk_.AddFile("KORU.DIF", dif);
  }

  MemoryPlatform disk_;
};

TEST_F(ExportPipelineTest, WhatTheWritingThreadMeetsEndsTheRunInOrder) {
  for (const char* format : {"--export=jsonl", "--export=csv"}) {
    SCOPED_TRACE(format);
    std::string whole;
    int writes = 0;
    {
      FaultPlatform platform;
      const RunResult r = RunInProcess(platform, {format});
      ASSERT_EQ(r.status, 0) << r.err;
      whole = r.data;
      writes = platform.Count(FaultPlatform::Op::kOutput);
      ASSERT_GT(writes, 4);
    }
    // Batches go out together, as many in each write in every run.
    for (int run = 0; run < 3; ++run) {
      FaultPlatform platform;
      ASSERT_EQ(RunInProcess(platform, {format}).data, whole);
      ASSERT_EQ(platform.Count(FaultPlatform::Op::kOutput), writes);
    }
    for (int n : {1, 2, writes / 2, writes}) {
      SCOPED_TRACE("write " + std::to_string(n));
      {
        FaultPlatform platform;
        platform.FailAt(FaultPlatform::Op::kOutput, n, 61);
        const RunResult r = RunInProcess(platform, {format});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(SJ("エラー 61: ディスクがいっぱいです。")), std::string::npos) << r.err;
        // The writes before the failed one, whole and in order; none after it.
        EXPECT_EQ(platform.Count(FaultPlatform::Op::kOutput), n);
        EXPECT_LT(r.data.size(), whole.size());
        EXPECT_TRUE(whole.compare(0, r.data.size(), r.data) == 0);
      }
      {
        FaultPlatform platform;
        platform.StopAt(FaultPlatform::Op::kOutput, n);
        const RunResult r = RunInProcess(platform, {format});
        EXPECT_EQ(r.err, "");
        // The write the key was pressed at is the last.
        EXPECT_EQ(platform.Count(FaultPlatform::Op::kOutput), n);
        EXPECT_TRUE(whole.compare(0, r.data.size(), r.data) == 0);
        if (n < writes) {
          EXPECT_LT(r.data.size(), whole.size());
        }
      }
    }
  }
}

// Rows are written in pieces of a set size, a batch's output cut between
// two writes: a record too long for a batch, which is written out on its
// own after all before it, finds the rest of the cut batch written first.
TEST(ExportPipelineOrderTest, RowsComeOutWholeAndInOrderAroundALongRecord) {
  MemoryPlatform disk;
  disk.SetWorkingFolder("/scratch");
  const std::string longTitle(300000, 'L');
  std::string dif = DifHeaderBytes("Big");
  for (int i = 0; i < 30000; ++i) {
    dif += DifRecordBytes("F" + std::to_string(i), "TXT", i == 20000 ? longTitle : "A title of some length", 1, 3);
  }
  disk.AddFile("KORU.DIF", dif);
  FaultPlatform platform;
  const RunResult r = RunInProcess(platform, {"--export=jsonl"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::size_t at = 0;
  for (int i = 0; i < 30000; ++i) {
    const std::size_t end = r.data.find('\n', at);
    ASSERT_NE(end, std::string::npos) << "row " << i;
    const std::string_view row(r.data.data() + at, end - at);
    ASSERT_NE(row.find("\"name\":\"F" + std::to_string(i) + "\""), std::string::npos) << "row " << i;
    if (i == 20000) {
      EXPECT_NE(row.find("\"title\":\"" + longTitle + "\""), std::string::npos);
    }
    at = end + 1;
  }
  EXPECT_EQ(at, r.data.size());
}

}  // namespace
