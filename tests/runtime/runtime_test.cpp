#include "runtime/runtime.h"

#include <gtest/gtest.h>

#include "testkit/fault_platform.h"
#include "testkit/memory_platform.h"
#include "testkit/scratch.h"

namespace {

class RuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override { dos::Host().Reset(); }
  void TearDown() override { dos::Host().Reset(); }
  MemoryPlatform disk;
  FaultPlatform platform;  // over the disk in memory
  RunContext run;
};

TEST_F(RuntimeTest, AbsorbedFailuresAreNotedAndSkipped) {
  for (int failure : {52, 53, 71, 75, 76}) {
    run.LastError = 0;
    EXPECT_FALSE(run.Trap(failure));
    EXPECT_EQ(run.LastError, failure);
  }
  for (int failure : {57, 58, 61, 62, 70}) {
    EXPECT_THROW(run.Trap(failure), FatalFailure) << failure;
  }
}

TEST_F(RuntimeTest, AFileThatCouldNotBeOpenedStaysClosed) {
  run.LastError = 0;
  const Opened opened = run.OpenFile("MISSING.TXT", dos::OpenMode::kRead);
  FileNumber f = opened.file;
  EXPECT_EQ(f, 0);
  EXPECT_EQ(opened.failure, 53);
  EXPECT_EQ(run.LastError, 53);
  run.LastError = 0;
  run.WriteLine(f, "x");  // a write to it is 52, skipped
  EXPECT_EQ(run.LastError, 52);
  std::string got;
  run.LastError = 0;
  EXPECT_FALSE(run.ReadBytes(f, 4, got));
  EXPECT_EQ(run.LastError, 52);
  run.CloseFile(f);
  EXPECT_FALSE(disk.Exists("MISSING.TXT"));
}

TEST_F(RuntimeTest, ExistenceTestLeavesLastErrorZeroForAFile) {
  disk.AddFile("koru.dif", "x");
  run.LastError = 0;
  const Opened opened = run.OpenFile("KORU.DIF", dos::OpenMode::kRead);
  EXPECT_NE(opened.file, 0);
  EXPECT_EQ(opened.failure, 0);
  FileNumber f = opened.file;
  run.CloseFile(f);
  EXPECT_EQ(run.LastError, 0);
}

TEST_F(RuntimeTest, ReadsAreShortOnlyAtTheEnd) {
  std::string big(200000, 'a');
  big[150000] = '\n';
  disk.AddFile("data.bin", big);
  FileNumber f = run.OpenFile("DATA.BIN", dos::OpenMode::kReadBinary).file;
  std::string part;
  EXPECT_TRUE(run.ReadUntil(f, '\n', part));
  EXPECT_EQ(part.size(), 150000u);
  EXPECT_TRUE(run.ReadBytes(f, 100000, part));
  EXPECT_EQ(part.size(), 49999u);
  EXPECT_TRUE(run.AtEnd(f));
  EXPECT_FALSE(run.ReadBytes(f, 1, part));
  bool sawAny = true;
  EXPECT_FALSE(run.ReadUntil(f, '\n', part, &sawAny));
  EXPECT_FALSE(sawAny);
  run.CloseFile(f);
}

// One file after another, as the drive report opens a catalogue per folder:
// each reads from its own start to its own end, whatever the file before it
// left in its buffer (read to its end, left half read, or written).
TEST_F(RuntimeTest, EachFileOpenedAfterAnotherStartsAfresh) {
  disk.AddFile("a.bin", std::string(70000, 'a'));  // past the first buffer
  disk.AddFile("b.bin", "bbbb\nrest");
  disk.AddFile("c.bin", "");
  std::string got;
  FileNumber a = run.OpenFile("A.BIN", dos::OpenMode::kReadBinary).file;
  EXPECT_TRUE(run.ReadBytes(a, 70000, got));
  EXPECT_TRUE(run.AtEnd(a));
  run.CloseFile(a);
  for (int round = 0; round < 2; ++round) {
    FileNumber b = run.OpenFile("B.BIN", dos::OpenMode::kReadBinary).file;
    EXPECT_EQ(run.FilePosition(b), 0u);
    EXPECT_TRUE(run.ReadUntil(b, '\n', got));
    EXPECT_EQ(got, "bbbb");
    if (round == 1) {
      EXPECT_TRUE(run.ReadBytes(b, 100, got));
      EXPECT_EQ(got, "rest");
      EXPECT_TRUE(run.AtEnd(b));
    }
    run.CloseFile(b);  // the first time with "rest" still unread
  }
  FileNumber c = run.OpenFile("C.BIN", dos::OpenMode::kReadBinary).file;
  EXPECT_TRUE(run.AtEnd(c));
  run.CloseFile(c);
  FileNumber w = run.OpenFile("OUT.TXT", dos::OpenMode::kCreateNew).file;
  run.WriteLine(w, "x");
  run.CloseFile(w);
  FileNumber b = run.OpenFile("B.BIN", dos::OpenMode::kReadBinary).file;
  run.LastError = 0;
  run.WriteLine(b, "y");  // open for reading only, as it was opened
  EXPECT_EQ(run.LastError, 52);
  EXPECT_TRUE(run.ReadBytes(b, 4, got));
  EXPECT_EQ(got, "bbbb");
  run.CloseFile(b);
  EXPECT_EQ(disk.Bytes("OUT.TXT"), "x\r\n");
}

TEST_F(RuntimeTest, WritesAreBufferedAndLinesEndInCrLf) {
  FileNumber f = run.OpenFile("OUT.TXT", dos::OpenMode::kCreateNew).file;
  for (int i = 0; i < 10000; ++i) run.WriteLine(f, "line");
  run.WriteText(f, std::string(100000, 'b'));  // more than the buffer at once
  run.CloseFile(f);
  std::string got = disk.Bytes("OUT.TXT");
  ASSERT_EQ(got.size(), 10000u * 6 + 100000);
  EXPECT_EQ(got.substr(0, 6), "line\r\n");
}

TEST_F(RuntimeTest, AFailedWriteOutIsFatal) {
  platform.FailAt(FaultPlatform::Op::kWrite, 1, dos::kDiskFull);
  FileNumber f = run.OpenFile("OUT.TXT", dos::OpenMode::kCreateNew).file;
  run.WriteLine(f, "x");
  EXPECT_THROW(run.CloseFile(f), FatalFailure);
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
  } cases[] = {{FaultPlatform::Op::kWrite, dos::kDiskFull, ".\\out.txt", dos::OpenMode::kCreateNew},
               {FaultPlatform::Op::kRead, dos::kDeviceIo, "in.txt", dos::OpenMode::kRead},
               {FaultPlatform::Op::kOpen, dos::kWriteProtected, "new.txt", dos::OpenMode::kCreateNew}};
  for (const Case& c : cases) {
    FaultPlatform faults;
    RunContext run;
    faults.FailAt(c.op, 1, c.failure);
    try {
      FileNumber f = run.OpenFile(c.path, c.mode).file;
      std::string got;
      if (c.mode == dos::OpenMode::kRead) run.ReadBytes(f, 2, got);
      if (c.mode == dos::OpenMode::kCreateNew) run.WriteLine(f, "x");
      run.CloseFile(f);
      ADD_FAILURE() << "no failure " << c.failure;
    } catch (const FatalFailure& f) {
      EXPECT_EQ(f.number, c.failure);
      EXPECT_EQ(f.path, c.path);
    }
  }
  try {
    run.Trap(dos::kDeviceIo);
  } catch (const FatalFailure& f) {
    EXPECT_EQ(f.path, "");
  }
}

TEST_F(RuntimeTest, PendingTemporariesGoUnlessForgotten) {
  disk.AddFile("A.TMP", "a");
  disk.AddFile("B.TMP", "b");
  run.NotePendingTemporary("a.tmp");
  run.NotePendingTemporary("b.tmp");
  run.NotePendingTemporary("never.tmp");  // not there: no failure
  run.ForgetPendingTemporary("b.tmp");
  run.RemovePendingTemporaries();
  EXPECT_FALSE(disk.Exists("A.TMP"));
  EXPECT_EQ(disk.Bytes("B.TMP"), "b");
  run.RemovePendingTemporaries();  // nothing left to do
  EXPECT_EQ(disk.Bytes("B.TMP"), "b");
}

TEST_F(RuntimeTest, AFailedWriteOutStillClosesTheHostFile) {
  platform.FailAt(FaultPlatform::Op::kWrite, 1, dos::kDiskFull);
  FileNumber f = run.OpenFile("OUT.TXT", dos::OpenMode::kCreateNew).file;
  run.WriteLine(f, "x");
  EXPECT_THROW(run.CloseFile(f), FatalFailure);
  EXPECT_EQ(platform.Count(FaultPlatform::Op::kClose), 1);
}

TEST_F(RuntimeTest, WritesToAFileOpenForReadingAreSkipped) {
  disk.AddFile("data.bin", "abc");
  FileNumber f = run.OpenFile("DATA.BIN", dos::OpenMode::kReadBinary).file;
  std::string got;
  ASSERT_TRUE(run.ReadBytes(f, 2, got));
  // More than the read-ahead holds, as text and as lines: nothing may land
  // in the read-ahead or past it.
  for (int i = 0; i < 3; ++i) {
    run.LastError = 0;
    run.WriteText(f, std::string(70000, 'w'));
    EXPECT_EQ(run.LastError, 52);
    run.LastError = 0;
    run.WriteLine(f, std::string(40000, 'l'));
    EXPECT_EQ(run.LastError, 52);
  }
  ASSERT_TRUE(run.ReadBytes(f, 10, got));
  EXPECT_EQ(got, "c");
  run.CloseFile(f);
  EXPECT_EQ(disk.Bytes("data.bin"), "abc");
  EXPECT_EQ(platform.Count(FaultPlatform::Op::kWrite), 0);
}

// Two runs in one process: each has its own files by number, its own
// temporaries and its own failure flag.
TEST_F(RuntimeTest, TwoRunsShareNothing) {
  disk.AddFile("A.TXT", "from a");
  disk.AddFile("B.TXT", "from b");
  disk.AddFile("A.TMP", "a");
  RunContext other;
  const Opened a = run.OpenFile("A.TXT", dos::OpenMode::kRead);
  const Opened b = other.OpenFile("B.TXT", dos::OpenMode::kRead);
  ASSERT_EQ(a.file, 1);
  ASSERT_EQ(b.file, 1);  // numbered in each run from 1
  std::string got;
  ASSERT_TRUE(other.ReadBytes(b.file, 100, got));
  EXPECT_EQ(got, "from b");
  ASSERT_TRUE(run.ReadBytes(a.file, 100, got));
  EXPECT_EQ(got, "from a");

  run.NotePendingTemporary("a.tmp");
  other.RemovePendingTemporaries();
  EXPECT_TRUE(disk.Exists("A.TMP"));  // not the other run's to remove
  other.TellFailure("x");
  EXPECT_TRUE(other.HasFailed());
  EXPECT_FALSE(run.HasFailed());
  other.LastError = 0;
  run.Trap(dos::kFileNotFound);
  EXPECT_EQ(other.LastError, 0);
  EXPECT_EQ(run.LastError, 53);
  other.CloseAllFiles();
  EXPECT_EQ(run.PathOfFile(a.file), "A.TXT");  // still open in its own run
  run.RemovePendingTemporaries();
  EXPECT_FALSE(disk.Exists("A.TMP"));
}

// Every open gives its failure in its result, absorbed or not made at all.
TEST_F(RuntimeTest, OpensGiveTheirFailure) {
  disk.AddFile("IN.TXT", "x");
  EXPECT_EQ(run.OpenFile("IN.TXT", dos::OpenMode::kRead).failure, 0);
  EXPECT_EQ(run.OpenFile("NOFOLDER\\IN.TXT", dos::OpenMode::kRead).failure, dos::kPathNotFound);
  EXPECT_EQ(run.ProbeFile("MISSING.TXT"), dos::kFileNotFound);
  EXPECT_EQ(run.ProbeFile("IN.TXT"), 0);
  EXPECT_EQ(run.LocateFile("MISSING.TXT"), dos::kFileNotFound);
  EXPECT_EQ(run.LocateFile("IN.TXT"), 0);

  platform.FailAt(FaultPlatform::Op::kCreateTemporary, 1, dos::kAccess);
  dos::Path path;
  const Opened temporary = run.OpenTemporary("T.TMP", dos::TempKind::kPrivate, path);
  EXPECT_EQ(temporary.file, 0);
  EXPECT_EQ(temporary.failure, dos::kAccess);
  // A report that could not be made still has a number: its writes go
  // nowhere and its commit tells the failure.
  platform.FailAt(FaultPlatform::Op::kCreateTemporary, 2, dos::kAccess);
  Opened report = run.OpenReport("R.TXT");
  EXPECT_NE(report.file, 0);
  EXPECT_EQ(report.failure, dos::kAccess);
  run.WriteReportLine(report.file, "x");
  run.CommitReport(report.file);
  EXPECT_TRUE(run.HasFailed());
  EXPECT_FALSE(disk.Exists("R.TXT"));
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
  FileNumber f = run.OpenFile("R.TXT", dos::OpenMode::kCreateNew).file;
  run.WriteReportLine(f, SJ("表") + "\x95");  // a lone lead byte at the end
  run.CloseFile(f);
  EXPECT_EQ(disk.Bytes("R.TXT"), "\xE8\xA1\xA8\xEF\xBF\xBD\r\n");
}

TEST_F(RuntimeTest, StopKeyIsActedOnAfterTheOperation) {
  platform.StopAt(FaultPlatform::Op::kOpen, 1);
  EXPECT_THROW(run.OpenFile("OUT.TXT", dos::OpenMode::kCreateNew), StopKeyPressed);
  EXPECT_TRUE(disk.Exists("OUT.TXT"));  // the open itself completed
}

}  // namespace
