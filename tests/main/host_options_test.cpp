#include "main/host_options.h"

#include <gtest/gtest.h>

#include <set>

#include "testkit/scratch.h"

namespace {

ParsedCommand Parse(std::vector<std::string> args, const std::vector<HostOptionRow>& rows = HostOptionTable()) {
  args.insert(args.begin(), "devazu");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return ParseHostCommand(static_cast<int>(args.size()), argv.data(), rows);
}

TEST(HostOptions, EveryOptionHasOneRow) {
  std::set<HostOption> seen;
  std::set<std::string> names;
  for (const HostOptionRow& row : HostOptionTable()) {
    EXPECT_TRUE(seen.insert(row.option).second) << row.name;
    EXPECT_TRUE(names.insert(row.name).second) << row.name;
    EXPECT_TRUE(std::string(row.name).starts_with("--")) << row.name;
    EXPECT_EQ(row.words.empty(), row.value != OptionValue::kWord) << row.name;
  }
  EXPECT_EQ(seen.size(), kHostOptionCount);
}

TEST(HostOptions, WithoutADoubleDashTheDosDispatchKeepsTheLine) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{}, {"/T=C"}, {"-x"}, {"LIST", "-", "-export=csv"}}) {
    const ParsedCommand p = Parse(args);
    EXPECT_FALSE(p.hostOptions);
    EXPECT_EQ(p.refusal, "");
  }
}

TEST(HostOptions, AnyOrderWordsInAnyCase) {
  struct Case {
    std::vector<std::string> args;
    bool dos;
    char drive;
    bool variant;
  } cases[] = {
      {{"--export=csv"}, false, 0, false},
      {{"--export=CSV"}, false, 0, false},
      {{"--export=csv", "/T=C"}, true, 'C', false},
      {{"/T=C", "--export=Csv"}, true, 'C', false},
      {{"/nt=d", "--export=csv"}, true, 'D', true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    const ParsedCommand p = Parse(c.args);
    ASSERT_EQ(p.refusal, "");
    ASSERT_TRUE(p.hostOptions);
    ASSERT_TRUE(p.command.Has(HostOption::kExport));
    EXPECT_EQ(p.command.Value(HostOption::kExport), "csv");
    EXPECT_FALSE(p.command.Has(HostOption::kHelp));
    EXPECT_EQ(p.command.hasDosArgument, c.dos);
    EXPECT_EQ(p.command.dos.drive, c.drive);
    EXPECT_EQ(p.command.dos.variant, c.variant);
  }
}

// Every refusal is one line that names what is wrong and points to --help.
TEST(HostOptions, RefusedLinesNameWhatIsWrong) {
  struct Case {
    std::vector<std::string> args;
    const char* names;
  } cases[] = {
      {{"--exprot=csv"}, "--exprot=csv というオプション"},
      {{"--HELP"}, "--HELP というオプション"},
      {{"--"}, "-- というオプション"},
      {{"--export=jsonl", "/T=C", "/T=G"}, "/T=G は余分"},
      {{"--export=csv", "/T=C", "LIST"}, "LIST は余分"},
      {{"--export=xml"}, "--export=xml は指定できません。--export= には jsonl、csv、html のどれか"},
      {{"--export="}, "--export には値が要ります"},
      {{"--export"}, "--export には値が要ります"},
      {{"--help=yes"}, "--help に値はつけられません"},
      {{"--export=csv", "--export=jsonl"}, "--export が2回"},
      {{"--version", "--help"}, "--help と --version は一緒に指定できません"},
      {{"--help", "/T=C"}, "--help の他に /T=C はつけられません"},
      {{"--export=csv", "/NF"}, "--export に続けられるのは /T=ドライブ か /NT=ドライブ だけです"},
      {{"--export=csv", "/IFF"}, "--export に続けられるのは"},
      {{"--export=csv", "/?"}, "--export に続けられるのは"},
      {{"--export=csv", "list.cpl"}, "--export に続けられるのは"},
      {{"--export=csv", "/T"}, "/T にドライブ文字がありません"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    const ParsedCommand p = Parse(c.args);
    ASSERT_TRUE(p.hostOptions);
    EXPECT_NE(p.refusal.find(SJ(c.names)), std::string::npos) << p.refusal;
    EXPECT_TRUE(p.refusal.starts_with("DEVAZU: "));
    EXPECT_TRUE(p.refusal.ends_with(SJ("詳しくは devazu --help を見てください。")));
    EXPECT_EQ(p.refusal.find('\n'), std::string::npos);
  }
}

// The parser follows its table: options that go together take the DOS
// arguments that all of them take, and one that only qualifies another
// needs it. (Rows of a table made up for the test, on the options' values.)
TEST(HostOptions, CombinationsFollowTheTable) {
  const std::vector<HostOptionRow> rows = {
      {HostOption::kHelp, "--check-copy", OptionValue::kNone, {}, kDriveArgument, {HostOption::kExport}},
      {HostOption::kVersion, "--note", OptionValue::kText, {}, kNoDosArgument | kDriveArgument,
       {HostOption::kExport}, true},
      {HostOption::kExport, "--export", OptionValue::kWord, {"jsonl"}, kNoDosArgument | kDriveArgument, {}},
  };
  struct Case {
    std::vector<std::string> args;
    const char* refusal;  // empty: accepted
  } cases[] = {
      {{"--check-copy", "/T=D"}, ""},
      {{"--export=JSONL", "/T=D", "--check-copy"}, ""},
      {{"--export=jsonl", "--check-copy"}, "--check-copy には /T=ドライブ か /NT=ドライブ が要ります"},
      {{"--check-copy"}, "--check-copy には /T=ドライブ か /NT=ドライブ が要ります"},
      {{"--note=Box 3", "--export=jsonl"}, ""},
      {{"--note=Box 3"}, "--note は --export と一緒に指定します"},
      {{"--note=Box 3", "--check-copy", "/T=D"}, "--check-copy と --note は一緒に指定できません"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    const ParsedCommand p = Parse(c.args, rows);
    if (*c.refusal == '\0') {
      EXPECT_EQ(p.refusal, "");
    } else {
      EXPECT_NE(p.refusal.find(SJ(c.refusal)), std::string::npos) << p.refusal;
    }
  }
  const ParsedCommand p = Parse({"--note=Box 3", "--export=jsonl"}, rows);
  EXPECT_EQ(p.command.Value(HostOption::kVersion), "Box 3");  // a text as typed
}

}  // namespace
