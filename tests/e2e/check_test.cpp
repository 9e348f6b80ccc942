// The catalogue check as a user runs it: the built program in a scratch
// folder that is drive A.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/run.h"
#include "support/scratch.h"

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

}  // namespace
