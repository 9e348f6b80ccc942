// The catalogue check as a user runs it: the built program in a scratch
// folder that is drive A.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "testkit/run.h"
#include "testkit/scratch.h"

namespace {

// Builds the fixed 87-byte start of a list: 25 bytes of 0xFF, two NULs, then the title in the 60
// bytes that remain. "Backup 1" takes 8 of them, so 52 NULs follow.
std::string Header(const std::string& title) {
  std::string h = std::string(25, '\xFF') + std::string(2, '\0') + title;
  // Pads a short title with NULs, but would also cut one longer than 60 bytes without notice.
  h.resize(87, '\0');
  return h;
}

std::string Entry(const std::string& t1, const std::string& t3, const std::string& t4,
                  const std::string& t6) {
  return t1 + "\n" + "unused 2\n" + t3 + "\n" + t4 + "\n" + "unused 5\n" + t6 + "\n" +
         std::string("0123456789");
}

class CheckE2e : public testing::Test {
 protected:
  void SetUp() override {
    MakeDirs(dir / "data");
    WriteBytes(dir / "data/memo.txt", "memo");
    // Only the first entry has a file on disk, stored in lower case, so finding it also proves
    // that case is ignored. PLAN.TXT is the missing one.
    WriteBytes(dir / "list.cpl", Header("Backup 1") + Entry("A:", "\\DATA\\", "MEMO.TXT", "memo") +
                                     Entry("A:", "\\DATA\\", "PLAN.TXT", SJ("来年の計画")));
  }

  RunResult Run(const std::vector<std::string>& args,
                std::map<std::string, std::optional<std::string>> more = {}) {
    std::map<std::string, std::optional<std::string>> env = {
        {"DEVAZU_DRIVE_A", dir.path()},
        {"DEVAZU_DRIVE_B", std::nullopt},
        {"DEVAZU_CONSOLE_CHARSET", std::nullopt},
        {"DEVAZU_REPORT_CHARSET", std::nullopt},
    };
    // Entries in `more` replace the defaults above, so a test names only the variables it changes.
    for (auto& [k, v] : more) env[k] = v;
    return RunBinary(args, dir.path(), env);
  }

  ScratchDir dir{false};
};

TEST_F(CheckE2e, WorkedExampleByteForByte) {
  RunResult r = Run({"/chk=list"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, SJ("ＣＰＬファイルチェック中.....\n"
                      "ﾌｧｲﾙ名：LIST.CPL\n"
                      "Title ：Backup 1\n"
                      "\n"
                      "A:\\DATA\\MEMO.TXT\n"
                      "A:\\DATA\\PLAN.TXT\n"
                      "見つかりません！！...........................................\n"
                      "\n"));
  // The report holds just the missing entry and ends its lines with CR LF, where the console uses
  // LF.
  EXPECT_EQ(ReadBytesOf(dir / "LIST.eck"), SJ("ﾌｧｲﾙ名：LIST.CPL\r\n"
                                              "Title ：Backup 1\r\n"
                                              "\r\n"
                                              "A:\\DATA\\PLAN.TXT\r\n"
                                              "来年の計画\r\n"
                                              "\r\n"));
}

TEST_F(CheckE2e, Utf8ConsoleAndReport) {
  // A bare name without switch or extension must reach the same LIST.CPL as "/chk=list" does.
  RunResult r = Run({"LIST"}, {{"DEVAZU_CONSOLE_CHARSET", "utf-8"}, {"DEVAZU_REPORT_CHARSET", "utf-8"}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "ＣＰＬファイルチェック中.....\nﾌｧｲﾙ名：LIST.CPL\nTitle ：Backup 1\n\n"
            "A:\\DATA\\MEMO.TXT\nA:\\DATA\\PLAN.TXT\n"
            "見つかりません！！...........................................\n\n");
  EXPECT_EQ(ReadBytesOf(dir / "LIST.eck"),
            "ﾌｧｲﾙ名：LIST.CPL\r\nTitle ：Backup 1\r\n\r\nA:\\DATA\\PLAN.TXT\r\n来年の計画\r\n\r\n");
}

TEST_F(CheckE2e, NothingMissingLeavesNoReport) {
  WriteBytes(dir / "data/plan.txt", "plan");
  // Planted beforehand so that the last check proves an old report is deleted, not merely that
  // none is written.
  WriteBytes(dir / "LIST.eck", "an older report");
  RunResult r = Run({"list.cpl"});
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(Exists(dir / "LIST.eck"));
}

// The ends that are not checks: each says why on the console, exits 0 and
// leaves the folder as it was.
TEST_F(CheckE2e, RefusedOrNotFound) {
  struct Case {
    std::string arg, out;
  };
  // The second case has a dot in its folder name and is refused despite ending in .CPL. "none"
  // passes the name test, so the checking line comes before the not-found message.
  const std::vector<Case> cases = {
      {"list.txt", SJ("そのファイルはＣＰＬファイルでないような気がします。\n")},
      {"/CHK=C:\\V1.2\\LIST.CPL", SJ("そのファイルはＣＰＬファイルでないような気がします。\n")},
      {"none", SJ("ＣＰＬファイルチェック中.....\nNONE.CPL が見つかりません。\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    RunResult r = Run({c.arg});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ListNames(dir.path()), (std::vector<std::string>{"data", "list.cpl"}));
  }
}

// Texts longer than the check holds (a few MiB each): a path that long
// names no file and is missing; it and a long text 6 are shown and written
// whole, leading blanks dropped, double-byte characters never split, in
// either charset.
TEST_F(CheckE2e, LongTextsAreShownAndWrittenWhole) {
  const std::string kLong(3 << 20, 'A');
  std::string katakana;  // "ア" (0x83 0x41) over 3 MiB: pieces fall inside characters
  for (int i = 0; i < (3 << 19) + 1; ++i) katakana += "\x83\x41";
  std::string katakanaUtf8;
  for (int i = 0; i < (3 << 19) + 1; ++i) katakanaUtf8 += "\xE3\x82\xA2";
  std::string blanks;  // spaces and full-width spaces before the drive
  for (int i = 0; i < (1 << 20); ++i) blanks += i % 3 == 0 ? "\x81\x40" : " ";
  struct Case {
    const char* what;
    std::string entry;
    const char* charset;
    std::string shownPath, shownNote;  // as the console and the report carry them
  };
  const std::vector<Case> cases = {
      {"long name", Entry("A:", "\\", kLong, "note"), "cp932", "A:\\" + kLong, "note"},
      {"long name of double-byte characters", Entry("A:", "\\", katakana, "note"), "utf-8",
       "A:\\" + katakanaUtf8, "note"},
      {"long blanks before the drive", Entry(blanks + "A:", "\\NONE\\", "GONE.TXT", "note"), "cp932",
       "A:\\NONE\\GONE.TXT", "note"},
      {"long note", Entry("A:", "\\DATA\\", "GONE.TXT", katakana), "utf-8", "A:\\DATA\\GONE.TXT", katakanaUtf8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(dir / "long.cpl", Header("Long") + c.entry + Entry("A:", "\\DATA\\", "MEMO.TXT", "memo"));
    RunResult r = Run({"/CHK=LONG"}, {{"DEVAZU_CONSOLE_CHARSET", c.charset}, {"DEVAZU_REPORT_CHARSET", c.charset}});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const std::string head = std::string(c.charset) == "cp932"
                                 ? SJ("ＣＰＬファイルチェック中.....\nﾌｧｲﾙ名：LONG.CPL\nTitle ：Long\n\n")
                                 : "ＣＰＬファイルチェック中.....\nﾌｧｲﾙ名：LONG.CPL\nTitle ：Long\n\n";
    const std::string missing = std::string(c.charset) == "cp932"
                                    ? SJ("見つかりません！！...........................................")
                                    : "見つかりません！！...........................................";
    // Compared as a truth, not shown: a failing comparison of texts this
    // long would print them whole.
    EXPECT_TRUE(r.out == head + c.shownPath + "\n" + missing + "\n\nA:\\DATA\\MEMO.TXT\n") << r.out.size();
    const std::string reportHead = std::string(c.charset) == "cp932"
                                       ? SJ("ﾌｧｲﾙ名：LONG.CPL\r\nTitle ：Long\r\n\r\n")
                                       : "ﾌｧｲﾙ名：LONG.CPL\r\nTitle ：Long\r\n\r\n";
    const std::string report = ReadBytesOf(dir / "LONG.eck");
    EXPECT_TRUE(report == reportHead + c.shownPath + "\r\n" + c.shownNote + "\r\n\r\n") << report.size();
  }
}

}  // namespace
