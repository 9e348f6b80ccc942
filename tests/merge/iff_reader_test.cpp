#include "merge/iff_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testkit/fault_platform.h"
#include "testkit/memory_platform.h"
#include "dos/cp932.h"

namespace {

struct LineCase {
  const char* what;
  std::string bytes;
  std::vector<std::string> lines;  // then the next line is past the end
};

TEST(DescriptionLineTest, LineEndsAndPastTheEnd) {
  const std::vector<LineCase> cases = {
      {"CR LF ends lines", "ONE\r\nTWO\r\n", {"ONE", "TWO"}},
      {"CR alone ends a line", "ONE\rTWO\r", {"ONE", "TWO"}},
      {"end of file ends the last line", "ONE\r\nTWO", {"ONE", "TWO"}},
      {"LF alone ends a line, as Linux writes it", "ONE\nTWO\n", {"ONE", "TWO"}},
      {"LF and CR LF in one file", "A\nB\r\nC", {"A", "B", "C"}},
      {"LF CR is two line ends", "A\n\rB\r\n", {"A", "", "B"}},
      {"LF at the start ends an empty line", "\nA\r", {"", "A"}},
      {"empty lines", "\r\n\r\n", {"", ""}},
      {"CR CR LF", "A\r\r\n", {"A", ""}},
      {"NUL bytes dropped", std::string("A\0B\0\r\n", 6), {"AB"}},
      {"NUL bytes dropped before an LF", std::string("A\0B\0\n", 5), {"AB"}},
      {"only NUL left is an empty line", std::string("A\r\n\0", 4), {"A", ""}},
      {"double-byte text", "\x83\x65\x83\x4C\x83\x58\x83\x67\r\n\x90\xE0\x96\xBE", {"\x83\x65\x83\x4C\x83\x58\x83\x67", "\x90\xE0\x96\xBE"}},
      {"empty file", "", {}},
      // Lines longer than the read-ahead, a CR LF and an LF CR across its end.
      {"CR LF across the read-ahead", std::string(65535, 'x') + "\r\nB", {std::string(65535, 'x'), "B"}},
      {"LF across the read-ahead", std::string(65536, 'x') + "\nB", {std::string(65536, 'x'), "B"}},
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
    std::string line;
    for (const std::string& want : c.lines) {
      ASSERT_TRUE(ReadDescriptionLine(run, f, line));
      EXPECT_EQ(line, want);
    }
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

// What a description file's two lines become, by the charset they are in.
TEST(DescriptionCharsetTest, Utf8TakenAsUtf8ShiftJisNeverChanges) {
  const std::string kanjiSjis = "\x90\xE0\x96\xBE";  // 説明 in Shift-JIS
  const std::string kanjiUtf8 = "\xE8\xAA\xAC\xE6\x98\x8E";  // 説明 in UTF-8: not valid Shift-JIS
  const std::string both = "\xE6\x97\xA5\xE6\x9C\xAC";  // 日本 in UTF-8, and valid Shift-JIS too
  const std::string bothAsSjis = both, bothAsUtf8 = "\x93\xFA\x96\x7B";
  struct Case {
    const char* what;
    std::string first, second;
    std::optional<std::string> setting;
    std::optional<std::string> description;  // nullopt: refused
    const char* error;                        // in what standard error holds; "" for nothing
  } cases[] = {
      {"ASCII", "title", "plain", std::nullopt, "plain", ""},
      {"ASCII whatever the setting", "title", "plain", "utf-8", "plain", ""},
      {"Shift-JIS", "x", kanjiSjis, std::nullopt, kanjiSjis, ""},
      {"Shift-JIS with utf-8 set", "x", kanjiSjis, "utf-8", kanjiSjis, ""},
      {"UTF-8", "x", kanjiUtf8, std::nullopt, kanjiSjis, ""},
      {"UTF-8 told by its first line", kanjiUtf8, both, std::nullopt, bothAsUtf8, ""},
      {"both: cp932 by default", "x", both, std::nullopt, bothAsSjis, "Shift-JIS として読みました"},
      {"both: cp932", "x", both, "cp932", bothAsSjis, "Shift-JIS として読みました"},
      {"both: utf-8", "x", both, "utf-8", bothAsUtf8, "UTF-8 として読みました"},
      {"both: an unknown setting", "x", both, "latin1", bothAsSjis, "latin1 は使えません"},
      {"neither: the bytes kept", "x", "\x82", std::nullopt, "\x82", ""},
      {"neither: NEC's sign kept", "x", "\xFD\xFE", "utf-8", "\xFD\xFE", ""},
      {"UTF-8 Shift-JIS lacks", "x", "caf\xC3\xA9 \xF0\x9F\x98\x80", std::nullopt, std::nullopt,
       "Shift-JIS にない文字があるので組み込みません"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryPlatform disk;
    FaultPlatform platform;
    dos::Host().Reset();
    platform.env["DEVAZU_IFF_CHARSET"] = c.setting;
    RunContext run;
    EXPECT_EQ(DescriptionInShiftJis(run, "A.IFF", c.first, c.second), c.description);
    if (*c.error == '\0') {
      EXPECT_EQ(platform.errors, "");
    } else {
      EXPECT_NE(platform.errors.find(dos::Sjis(c.error)), std::string::npos) << platform.errors;
      EXPECT_NE(platform.errors.find("A.IFF"), std::string::npos);  // names the file
    }
    EXPECT_EQ(run.HasFailed(), !c.description.has_value());
  }
}

TEST(DescriptionCharsetTest, Utf8Validity) {
  for (const char* valid : {"", "abc", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xF4\x8F\xBF\xBF"}) {
    EXPECT_TRUE(IsValidUtf8(valid)) << valid;
  }
  for (const char* invalid : {"\x80", "\xC0\xAF", "\xC3", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                              "\xFF", "\xE2\x82"}) {
    EXPECT_FALSE(IsValidUtf8(invalid)) << invalid;
  }
}

}  // namespace
