// Command lines with host options, as a user types them: in any order, the
// words in any case, typos and extra arguments refused before anything is
// written.
#include <gtest/gtest.h>

#include "testkit/dif_bytes.h"
#include "testkit/drives.h"
#include "testkit/run.h"
#include "testkit/scratch.h"
#include "tree/tree_fixtures.h"

namespace {

class CommandLineE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteBytes(drive + "/KORU.DIF",
               fixture::DifHeaderBytes("Root") + fixture::DifRecordBytes("0001", "TXT", "first", 0, 3));
    WriteBytes(drive + "/KORUTREE.DAT", fixture::TreeFile({{"ROOT", 0}}));
  }
  RunResult Run(const std::vector<std::string>& args) const { return RunBinary(args, drive, drives.ChildEnv()); }
  // What is on both drives, each file with its bytes.
  std::vector<std::string> Everything() const {
    std::vector<std::string> all;
    for (const std::string& folder : {drive, temp}) {
      for (const std::string& name : ListNames(folder)) all.push_back(name + "=" + ReadBytesOf(folder + "/" + name));
    }
    return all;
  }

  ScratchDrives drives{false};
  const std::string& drive = drives.drive;
  const std::string& temp = drives.temp;
};

TEST_F(CommandLineE2E, HostOptionsCountInAnyPositionAndCase) {
  const RunResult csv = Run({"--export=csv", "/T=C"});
  ASSERT_EQ(csv.status, 0) << csv.err;
  ASSERT_NE(csv.out.find("0001"), std::string::npos);
  const std::vector<std::string> before = Everything();
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"/T=C", "--export=csv"}, {"/t=c", "--export=CSV"}, {"--export=Csv", "/T=C"}}) {
    SCOPED_TRACE(args.front() + " " + args.back());
    const RunResult r = Run(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, csv.out);
    EXPECT_EQ(r.err, "");
  }
  EXPECT_EQ(Everything(), before);  // no DEVAZU_T.txt: the export writes nothing
  const RunResult jsonl = Run({"--export=JSONL"});
  EXPECT_EQ(jsonl.status, 0);
  EXPECT_TRUE(jsonl.out.starts_with("{")) << jsonl.out;
  EXPECT_EQ(Run({"--version"}).out, "DEVAZU 1.21\n");
}

TEST_F(CommandLineE2E, RefusedWithOneLineStatusTwoAndNothingWritten) {
  const std::string help = SJ("詳しくは devazu --help を見てください。\n");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"--exprot=csv"}, SJ("DEVAZU: --exprot=csv というオプションはありません。") + help},
      {{"--HELP"}, SJ("DEVAZU: --HELP というオプションはありません。") + help},
      {{"/T=C", "--exprot=csv"}, SJ("DEVAZU: --exprot=csv というオプションはありません。") + help},
      {{"--export=jsonl", "/T=C", "/T=G"}, SJ("DEVAZU: /T=G は余分です（DOS の引数は1つだけです）。") + help},
      {{"--export=xml"},
       SJ("DEVAZU: --export=xml は指定できません。--export= には jsonl、csv、html のどれかを指定してください。") + help},
      {{"--export=jsonl", "/NF"},
       SJ("DEVAZU: --export に続けられるのは /T=ドライブ か /NT=ドライブ だけです。") + help},
      {{"/IFF", "--export=csv"}, SJ("DEVAZU: --export に続けられるのは /T=ドライブ か /NT=ドライブ だけです。") + help},
      {{"--help", "/NF"}, SJ("DEVAZU: --help の他に /NF はつけられません。") + help},
      {{"--version", "--help"}, SJ("DEVAZU: --help と --version は一緒に指定できません。") + help},
      {{"--dry-run"}, SJ("DEVAZU: --dry-run には /IFF か /IFF2 が要ります。") + help},
      {{"--report=out.txt", "/IFF"},
       SJ("DEVAZU: --report に続けられるのは /NF、/T=ドライブ か /NT=ドライブ、リストファイル名 だけです。") + help},
      {{"--report=/tmp/"}, SJ("DEVAZU: --report=/tmp/ はファイルの名前ではありません。") + help},
      {{"--dry-run", "/NF"}, SJ("DEVAZU: --dry-run に続けられるのは /IFF か /IFF2 だけです。") + help},
      {{"--dry-run", "/IFF", "--export=csv"}, SJ("DEVAZU: --export と --dry-run は一緒に指定できません。") + help},
  };
  const std::vector<std::string> before = Everything();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    const RunResult r = Run(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(Everything(), before);
  }
}

}  // namespace
