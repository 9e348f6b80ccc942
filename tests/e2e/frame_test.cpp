// The program as a user runs it: the usage screen, the host's conventional
// flags, exit statuses.
#include <gtest/gtest.h>

#include <algorithm>

#include "testkit/run.h"
#include "testkit/scratch.h"

namespace {

const std::map<std::string, std::optional<std::string>> kCp932 = {
    {"DEVAZU_CONSOLE_CHARSET", std::nullopt}};

std::string UsageBytes() {
  // Line 3 spelled out in bytes: the half-width katakana are single bytes.
  std::string line3 =
      "   none         \xB6\xDA\xDD\xC4\xC3\xDE\xA8\xDA\xB8\xC4\xD8\x82\xCC"
      "KORU.DIF\x82\xCC\xC3\xDE\xB0\xC0\x82\xF0\xC3\xB7\xBD\xC4\xCC\xA7\xB2\xD9\x89\xBB\x82\xB5\x82\xDC\x82\xB7";
  return "- DEVAZU Version1.21 -\n\n" + line3 + "\n" +
         SJ("   /NF          関連ﾌｧｲﾙ情報を省略します\n"
            "   /T=[drive]   [drive]内の全KORU.DIFのﾃﾞｰﾀをﾃｷｽﾄﾌｧｲﾙ化します(要KORUTREE.DAT)\n"
            "   /NT=[drive]  /Tの関連ﾌｧｲﾙ情報出力を省略したものです(要KORUTREE.DAT)\n"
            "   /IFF         ｶﾚﾝﾄﾃﾞｨﾚｸﾄﾘの.IFFﾌｧｲﾙをKORU.DIFに組み込みます\n"
            "   /IFF2        KORU.DIFと.IFFﾌｧｲﾙの日時比較を行う /IFF です\n"
            "   /CHK=[file]  .CPLﾌｧｲﾙに記録されているﾃﾞｰﾀが存在するかどうかをﾁｪｯｸします\n"
            "   [filename]   .CPLﾌｧｲﾙの記録されているﾃﾞｰﾀが存在するかどうかをﾁｪｯｸします\n");
}

TEST(Usage, TenLinesOfShiftJisOnAPipe) {
  ScratchDir dir;
  RunResult r = RunBinary({"/?"}, dir.path(), kCp932);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, UsageBytes());
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(ListNames(dir.path()).empty());  // no file created
}

TEST(Usage, InUtf8WhenAsked) {
  ScratchDir dir;
  RunResult r = RunBinary({"/?"}, dir.path(), {{"DEVAZU_CONSOLE_CHARSET", "utf-8"}});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("   /NF          \xE9\x96\xA2\xE9\x80\xA3\xEF\xBE\x8C"), std::string::npos);  // 関連ﾌ
}

TEST(Usage, HelpAndVersion) {
  ScratchDir dir;
  RunResult help = RunBinary({"--help"}, dir.path(), kCp932);
  EXPECT_EQ(help.status, 0);
  ASSERT_EQ(help.out.substr(0, UsageBytes().size() + 1), UsageBytes() + "\n");
  // The host part after the usage screen is ASCII, so it reads the same
  // through a pipe as on a terminal, and it names what a user sets first.
  const std::string host = help.out.substr(UsageBytes().size() + 1);
  EXPECT_TRUE(host.starts_with("   --export=jsonl [/T=drive]  every record of KORU.DIF as JSON Lines"));
  EXPECT_NE(host.find("\nOn this host:\n"), std::string::npos);
  EXPECT_TRUE(std::all_of(host.begin(), host.end(), [](char c) { return c == '\n' || (c >= ' ' && c <= '~'); }));
  for (const char* topic : {"DEVAZU_DRIVE_", "TMP, else TEMP", "$TMPDIR, else /tmp", "DEVAZU_CONSOLE_CHARSET",
                            "DEVAZU_REPORT_CHARSET", "DEVAZU_IFF_CHARSET", "Exit status: 0", "1 failure", "2 a command line refused",
                            "SIGPIPE", "man devazu"}) {
    EXPECT_NE(host.find(topic), std::string::npos) << topic;
  }
  EXPECT_TRUE(host.ends_with("man 5 devazu\n"));
  EXPECT_EQ(help.err, "");
  RunResult version = RunBinary({"--version"}, dir.path(), kCp932);
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "DEVAZU 1.21\n");
}

TEST(Usage, OnlyTheExactOptionShowsIt) {
  ScratchDir dir;
  // "/?x" is a catalogue list name: no usage screen.
  RunResult r = RunBinary({"/?x"}, dir.path(), kCp932);
  EXPECT_EQ(r.out.find("DEVAZU Version"), std::string::npos);
  RunResult lower = RunBinary({"/", "?"}, dir.path(), kCp932);  // "/ ?"
  EXPECT_EQ(lower.out.find("DEVAZU Version"), std::string::npos);
}

}  // namespace
