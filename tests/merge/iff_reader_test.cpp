/*
 * Checks how description files are split into lines, reading each sample from a disk in memory
 * through an open file of a RunContext. ReadDescriptionLine reports trouble in two ways: reading
 * past the end throws a FatalFailure with number 62, while an unopened or unreadable file returns
 * false and leaves its number in LastError.
 */
#include "merge/iff_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testkit/fault_platform.h"
#include "testkit/memory_platform.h"

namespace {

struct LineCase {
  const char* what;
  std::string bytes;
  std::vector<std::string> lines;  // then the next line is past the end
};

TEST(DescriptionLineTest, LineEndsAndPastTheEnd) {
  // A CR ends a line and takes a directly following LF with it. An LF elsewhere is text and makes
  // a CR right after it text too, so "A\n\rB" is one line. NULs are dropped but still part the
  // two: after LF, NUL, CR the line ends. In the read-ahead rows the byte after 65,535 letters is
  // number 65,536 and its partner the next.
  const std::vector<LineCase> cases = {
      {"CR LF ends lines", "ONE\r\nTWO\r\n", {"ONE", "TWO"}},
      {"CR alone ends a line", "ONE\rTWO\r", {"ONE", "TWO"}},
      {"end of file ends the last line", "ONE\r\nTWO", {"ONE", "TWO"}},
      {"lone LF is text", "A\nB\r\nC", {"A\nB", "C"}},
      {"CR after a lone LF is text", "A\n\rB\r\n", {"A\n\rB"}},
      {"LF at the start is text", "\nA\r", {"\nA"}},
      {"empty lines", "\r\n\r\n", {"", ""}},
      {"CR CR LF", "A\r\r\n", {"A", ""}},
      {"NUL bytes dropped", std::string("A\0B\0\r\n", 6), {"AB"}},
      {"a NUL between LF and CR: the CR ends the line", std::string("A\n\0\rB", 6), {"A\n", "B"}},
      {"CRs after LFs kept, the next ends", "\n\r\n\rA\rB", {"\n\r\n\rA", "B"}},
      {"only NUL left is an empty line", std::string("A\r\n\0", 4), {"A", ""}},
      {"double-byte text", "\x83\x65\x83\x4C\x83\x58\x83\x67\r\n\x90\xE0\x96\xBE", {"\x83\x65\x83\x4C\x83\x58\x83\x67", "\x90\xE0\x96\xBE"}},
      {"empty file", "", {}},
      // Lines longer than the read-ahead, a CR LF and an LF CR across its end.
      {"CR LF across the read-ahead", std::string(65535, 'x') + "\r\nB", {std::string(65535, 'x'), "B"}},
      {"LF CR across the read-ahead", std::string(65535, 'x') + "\n\rB\r", {std::string(65535, 'x') + "\n\rB"}},
      {"line of 200,000 bytes", std::string(200000, 'y') + "\r\n", {std::string(200000, 'y')}},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryPlatform disk;
    FaultPlatform platform;
    dos::Host().Reset();
    RunContext run;
    disk.AddFile("A.IFF", c.bytes);
    FileNumber f = run.OpenFile("A.IFF", dos::OpenMode::kRead).file;
    ASSERT_NE(f, 0);
    // One string serves all lines of a case, so each call has to replace what the last one left.
    std::string line;
    for (const std::string& want : c.lines) {
      ASSERT_TRUE(ReadDescriptionLine(run, f, line));
      EXPECT_EQ(line, want);
    }
    // Returning false here would also fail the test, since the end of the file must throw.
    try {
      ReadDescriptionLine(run, f, line);
      ADD_FAILURE() << "no failure past the end";
    } catch (const FatalFailure& failure) {
      EXPECT_EQ(failure.number, 62);
    }
    run.CloseAllFiles();
  }
}

TEST(DescriptionLineTest, UnreadableFileIsNotedNotFatal) {
  MemoryPlatform disk;
  FaultPlatform platform;
  dos::Host().Reset();
  RunContext run;
  std::string line = "left over";
  // Number 0 stands for no open file. The old text is cleared even though nothing was read.
  EXPECT_FALSE(ReadDescriptionLine(run, 0, line));
  EXPECT_EQ(run.LastError, 52);
  EXPECT_EQ(line, "");

  disk.AddFile("B.IFF", "ONE\r\nTWO\r\n");
  platform.FailAt(FaultPlatform::Op::kRead, 1, 75);
  FileNumber f = run.OpenFile("B.IFF", dos::OpenMode::kRead).file;
  // Cleared after opening, so the 75 below can only come from the read.
  run.LastError = 0;
  EXPECT_FALSE(ReadDescriptionLine(run, f, line));
  EXPECT_EQ(run.LastError, 75);
  run.CloseAllFiles();
}

}  // namespace
