// The JSON Lines and CSV exports gather their rows into large writes to
// standard output: where a write ends never changes a byte of the rows, and
// a failed write or the STOP key ends the run with what came before it
// written whole and nothing after it.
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

const char* const kFormats[] = {"--export=jsonl", "--export=csv"};

// A title of `size` bytes or one more: kanji, a tab and a quote, which every
// format escapes, in turn, so that characters and escapes fall across the
// edges of every buffer; `odd` ends it in a pair that does not convert.
std::string Title(std::size_t size, bool odd) {
  const std::string unit = SJ("写") + "\t\"a";
  std::string title;
  while (title.size() < size) title += unit;
  title.resize(size - size % unit.size());
  if (odd) title += "\x85\x40";
  return title;
}

class ExportOutputTest : public ::testing::Test {
 protected:
  ExportOutputTest() { disk_.SetWorkingFolder("/scratch"); }

  RunResult Export(const char* format, const std::string& dif) {
    disk_.AddFile("KORU.DIF", dif);
    FaultPlatform platform;
    return RunInProcess(platform, {format});
  }

  MemoryPlatform disk_;
};

// Rows of every length, from empty texts to texts far longer than the output
// buffer and the read-ahead, side by side: the export is the same bytes as
// each record exported on its own, one after the other.
TEST_F(ExportOutputTest, RowsAreTheSameWhereverAWriteEnds) {
  const std::size_t sizes[] = {0, 1, 700, 30000, 64 * 1024 - 40, 70000, 200000, 262144, 300000, 5};
  std::vector<std::string> records;
  for (int i = 0; i < 120; ++i) {
    const std::size_t size = sizes[i % std::size(sizes)];
    // Names long too, now and then: a row of more than one long text.
    const std::string name = i % 7 == 3 ? std::string(90000, 'N') : "F" + std::to_string(i);
    records.push_back(DifRecordBytes(name, "TXT", Title(size, i % 3 == 0), static_cast<std::uint8_t>(i), 3 + i % 2));
  }
  for (const char* format : kFormats) {
    SCOPED_TRACE(format);
    const std::string header = format == std::string("--export=csv") ? Export(format, DifHeaderBytes("T")).data : "";
    std::string dif = DifHeaderBytes("T"), oneByOne = header;
    for (const std::string& record : records) {
      dif += record;
      const RunResult one = Export(format, DifHeaderBytes("T") + record);
      ASSERT_EQ(one.status, 0) << one.err;
      ASSERT_EQ(one.data.compare(0, header.size(), header), 0);
      oneByOne += one.data.substr(header.size());
    }
    const RunResult all = Export(format, dif);
    ASSERT_EQ(all.status, 0) << all.err;
    EXPECT_GT(all.data.size(), 8u << 20);
    EXPECT_TRUE(all.data == oneByOne) << "the rows differ from their " << all.data.size() << " bytes on";
  }
}

// What a write meets ends the run there: the writes before it whole and in
// order, none after it.
TEST_F(ExportOutputTest, AFailedWriteOrTheStopKeyEndsTheRunAtThatWrite) {
  std::string dif = DifHeaderBytes("Big");
  for (int i = 0; i < 40000; ++i) {
    dif += DifRecordBytes("F" + std::to_string(i), "TXT", "A title long enough to make many writes", 1, 3);
  }
  disk_.AddFile("KORU.DIF", dif);
  for (const char* format : kFormats) {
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
    for (int n : {1, 2, writes / 2, writes}) {
      SCOPED_TRACE("write " + std::to_string(n));
      {
        FaultPlatform platform;
        platform.FailAt(FaultPlatform::Op::kOutput, n, 61);
        const RunResult r = RunInProcess(platform, {format});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(SJ("エラー 61: ディスクがいっぱいです。")), std::string::npos) << r.err;
        EXPECT_EQ(platform.Count(FaultPlatform::Op::kOutput), n);
        EXPECT_LT(r.data.size(), whole.size());
        EXPECT_TRUE(whole.compare(0, r.data.size(), r.data) == 0);
      }
      {
        FaultPlatform platform;
        platform.StopAt(FaultPlatform::Op::kOutput, n);
        const RunResult r = RunInProcess(platform, {format});
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(platform.Count(FaultPlatform::Op::kOutput), n);
        EXPECT_TRUE(whole.compare(0, r.data.size(), r.data) == 0);
        if (n < writes) {
          EXPECT_LT(r.data.size(), whole.size());
        }
      }
    }
  }
}

}  // namespace
