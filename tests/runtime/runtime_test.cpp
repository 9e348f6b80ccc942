#include "runtime/runtime.h"

#include <gtest/gtest.h>

#include "testkit/fault_platform.h"
#include "testkit/memory_platform.h"
#include "testkit/scratch.h"

namespace {

class RuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetRun(); }
  void TearDown() override { ResetRun(); }
  MemoryPlatform disk;
  FaultPlatform platform;  // over the disk in memory
};

TEST_F(RuntimeTest, AbsorbedFailuresAreNotedAndSkipped) {
  for (int failure : {52, 53, 71, 75, 76}) {
    LastError = 0;
    EXPECT_FALSE(Trap(failure));
    EXPECT_EQ(LastError, failure);
  }
  for (int failure : {57, 58, 61, 62, 70}) {
    EXPECT_THROW(Trap(failure), FatalFailure) << failure;
  }
}

TEST_F(RuntimeTest, AFileThatCouldNotBeOpenedStaysClosed) {
  LastError = 0;
  FileNumber f = OpenFile("MISSING.TXT", dos::OpenMode::kRead);
  EXPECT_EQ(f, 0);
  EXPECT_EQ(LastError, 53);
  LastError = 0;
  WriteLine(f, "x");  // a write to it is 52, skipped
  EXPECT_EQ(LastError, 52);
  std::string got;
  LastError = 0;
  EXPECT_FALSE(ReadBytes(f, 4, got));
  EXPECT_EQ(LastError, 52);
  CloseFile(f);
  EXPECT_FALSE(disk.Exists("MISSING.TXT"));
}

TEST_F(RuntimeTest, ExistenceTestLeavesLastErrorZeroForAFile) {
  disk.AddFile("koru.dif", "x");
  LastError = 0;
  FileNumber f = OpenFile("KORU.DIF", dos::OpenMode::kRead);
  CloseFile(f);
  EXPECT_EQ(LastError, 0);
}

TEST_F(RuntimeTest, ReadsAreShortOnlyAtTheEnd) {
  std::string big(200000, 'a');
  big[150000] = '\n';
  disk.AddFile("data.bin", big);
  FileNumber f = OpenFile("DATA.BIN", dos::OpenMode::kReadBinary);
  std::string part;
  EXPECT_TRUE(ReadUntil(f, '\n', part));
  EXPECT_EQ(part.size(), 150000u);
  EXPECT_TRUE(ReadBytes(f, 100000, part));
  EXPECT_EQ(part.size(), 49999u);
  EXPECT_TRUE(AtEnd(f));
  EXPECT_FALSE(ReadBytes(f, 1, part));
  bool sawAny = true;
  EXPECT_FALSE(ReadUntil(f, '\n', part, &sawAny));
  EXPECT_FALSE(sawAny);
  CloseFile(f);
  // The file was read in buffer-sized pieces, not byte by byte.
  EXPECT_LE(platform.Count(FaultPlatform::Op::kRead), 5);
}

TEST_F(RuntimeTest, WritesAreBufferedAndLinesEndInCrLf) {
  FileNumber f = OpenFile("OUT.TXT", dos::OpenMode::kWrite);
  for (int i = 0; i < 10000; ++i) WriteLine(f, "line");
  WriteText(f, std::string(100000, 'b'));  // more than the buffer at once
  CloseFile(f);
  std::string got = disk.Bytes("OUT.TXT");
  ASSERT_EQ(got.size(), 10000u * 6 + 100000);
  EXPECT_EQ(got.substr(0, 6), "line\r\n");
  EXPECT_LE(platform.Count(FaultPlatform::Op::kWrite), 4);
}

TEST_F(RuntimeTest, AFailedWriteOutIsFatal) {
  platform.FailAt(FaultPlatform::Op::kWrite, 1, dos::kDiskFull);
  FileNumber f = OpenFile("OUT.TXT", dos::OpenMode::kWrite);
  WriteLine(f, "x");
  EXPECT_THROW(CloseFile(f), FatalFailure);
}

// A fatal failure carries the path of the file it came from, as it was
// opened; a failure of no file carries none.
TEST_F(RuntimeTest, FatalFailuresCarryTheirFile) {
  disk.AddFile("IN.TXT", "in");
  struct Case {
    FaultPlatform::Op op;
    int failure;
    const char* path;
    dos::OpenMode mode;
  } cases[] = {{FaultPlatform::Op::kWrite, dos::kDiskFull, ".\\out.txt", dos::OpenMode::kWrite},
               {FaultPlatform::Op::kRead, dos::kDeviceIo, "in.txt", dos::OpenMode::kRead},
               {FaultPlatform::Op::kOpen, dos::kWriteProtected, "new.txt", dos::OpenMode::kWrite}};
  for (const Case& c : cases) {
    ResetRun();
    FaultPlatform faults;
    faults.FailAt(c.op, 1, c.failure);
    try {
      FileNumber f = OpenFile(c.path, c.mode);
      std::string got;
      if (c.mode == dos::OpenMode::kRead) ReadBytes(f, 2, got);
      if (c.mode == dos::OpenMode::kWrite) WriteLine(f, "x");
      CloseFile(f);
      ADD_FAILURE() << "no failure " << c.failure;
    } catch (const FatalFailure& f) {
      EXPECT_EQ(f.number, c.failure);
      EXPECT_EQ(f.path, c.path);
    }
  }
  try {
    Trap(dos::kDeviceIo);
  } catch (const FatalFailure& f) {
    EXPECT_EQ(f.path, "");
  }
}

TEST_F(RuntimeTest, PendingTemporariesGoUnlessForgotten) {
  disk.AddFile("A.TMP", "a");
  disk.AddFile("B.TMP", "b");
  NotePendingTemporary("a.tmp");
  NotePendingTemporary("b.tmp");
  NotePendingTemporary("never.tmp");  // not there: no failure
  ForgetPendingTemporary("b.tmp");
  RemovePendingTemporaries();
  EXPECT_FALSE(disk.Exists("A.TMP"));
  EXPECT_EQ(disk.Bytes("B.TMP"), "b");
  RemovePendingTemporaries();  // nothing left to do
  EXPECT_EQ(disk.Bytes("B.TMP"), "b");
}

TEST_F(RuntimeTest, AFailedWriteOutStillClosesTheHostFile) {
  platform.FailAt(FaultPlatform::Op::kWrite, 1, dos::kDiskFull);
  FileNumber f = OpenFile("OUT.TXT", dos::OpenMode::kWrite);
  WriteLine(f, "x");
  EXPECT_THROW(CloseFile(f), FatalFailure);
  EXPECT_EQ(platform.Count(FaultPlatform::Op::kClose), 1);
}

TEST_F(RuntimeTest, WritesToAFileOpenForReadingAreSkipped) {
  disk.AddFile("data.bin", "abc");
  FileNumber f = OpenFile("DATA.BIN", dos::OpenMode::kReadBinary);
  std::string got;
  ASSERT_TRUE(ReadBytes(f, 2, got));
  // More than the read-ahead holds, as text and as lines: nothing may land
  // in the read-ahead or past it.
  for (int i = 0; i < 3; ++i) {
    LastError = 0;
    WriteText(f, std::string(70000, 'w'));
    EXPECT_EQ(LastError, 52);
    LastError = 0;
    WriteLine(f, std::string(40000, 'l'));
    EXPECT_EQ(LastError, 52);
  }
  ASSERT_TRUE(ReadBytes(f, 10, got));
  EXPECT_EQ(got, "c");
  CloseFile(f);
  EXPECT_EQ(disk.Bytes("data.bin"), "abc");
  EXPECT_EQ(platform.Count(FaultPlatform::Op::kWrite), 0);
}

TEST(FaultPlatformTest, PutsBackThePlatformItWrapped) {
  FaultPlatform outer;
  {
    FaultPlatform inner;
    EXPECT_EQ(&dos::Host(), &inner);
  }
  EXPECT_EQ(&dos::Host(), &outer);
}

TEST_F(RuntimeTest, ReportLinesFollowTheReportCharset) {
  platform.reportCharset = dos::Charset::kUtf8;
  FileNumber f = OpenFile("R.TXT", dos::OpenMode::kWrite);
  WriteReportLine(f, SJ("表") + "\x95");  // a lone lead byte at the end
  CloseFile(f);
  EXPECT_EQ(disk.Bytes("R.TXT"), "\xE8\xA1\xA8\xEF\xBF\xBD\r\n");
}

TEST_F(RuntimeTest, StopKeyIsActedOnAfterTheOperation) {
  platform.StopAt(FaultPlatform::Op::kOpen, 1);
  EXPECT_THROW(OpenFile("OUT.TXT", dos::OpenMode::kWrite), StopKeyPressed);
  EXPECT_TRUE(disk.Exists("OUT.TXT"));  // the open itself completed
}

}  // namespace
