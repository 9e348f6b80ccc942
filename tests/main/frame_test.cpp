#include "main/frame.h"

#include <gtest/gtest.h>

#include "runtime/runtime.h"
#include "testkit/fault_platform.h"
#include "testkit/memory_platform.h"
#include "testkit/scratch.h"

namespace {

TEST(CommandLine, FollowsTheFourRules) {
  // Leading spaces are skipped, a CR or NUL ends the line, ASCII letters are upper-cased, and
  // double-byte characters pass unchanged. The last rule is needed because a second byte can equal
  // a letter: 0x61 is also the code of a, and raising it would produce a different character.
  struct Case {
    std::string tail, line;
  } cases[] = {
      {"", ""},
      {"   ", ""},
      {"  /nf", "/NF"},
      {"\t/nf", "\t/NF"},              // tabs are not skipped
      {"/nf  ", "/NF  "},              // trailing spaces kept
      {"/chk=list.cpl\rjunk", "/CHK=LIST.CPL"},
      {std::string("/iff\0x", 6), "/IFF"},
      {"ab\x82\x61z", "AB\x82\x61Z"},    // 0x61 after a lead byte is a second byte
      {"\x82\x81", "\x82\x81"},         // full-width a is not upper-cased here
      {"\x95", "\x95"},                 // a lone lead byte at the end
  };
  for (const auto& c : cases) EXPECT_EQ(BuildCommandLine(c.tail), c.line) << c.tail;
}

TEST(Dispatch, ChoosesTheFirstRowThatHolds) {
  struct Case {
    // Some options must be the whole line and others need only begin it. One blank more turns /NF,
    // /IFF and /? into file names to check, while /TEST still counts as /T and yields its fourth
    // byte, S, as the drive.
    std::string line;
    Mode mode;
    bool variant;
    // Zero means no drive was given, because the line ends before the letter's place: the fourth
    // byte for /T, the fifth for /NT.
    char drive;
    std::string check;
  } cases[] = {
      {"", Mode::kListFolder, false, 0, ""},
      {"/NF", Mode::kListFolder, true, 0, ""},
      {"/NF ", Mode::kCheckCatalogue, false, 0, "/NF "},
      {"/IFF", Mode::kMergeDescriptions, false, 0, ""},
      {"/IFF2", Mode::kMergeDescriptions, true, 0, ""},
      {"/IFF3", Mode::kCheckCatalogue, false, 0, "/IFF3"},
      {"/IFF ", Mode::kCheckCatalogue, false, 0, "/IFF "},
      {"/?", Mode::kShowUsage, false, 0, ""},
      {"/? ", Mode::kCheckCatalogue, false, 0, "/? "},
      {"/?X", Mode::kCheckCatalogue, false, 0, "/?X"},
      {"/T=C", Mode::kReportDrive, false, 'C', ""},
      {"/T", Mode::kReportDrive, false, 0, ""},
      {"/TC", Mode::kReportDrive, false, 0, ""},  // no byte at position 4
      {"/TEST", Mode::kReportDrive, false, 'S', ""},
      {"/NT=D", Mode::kReportDrive, true, 'D', ""},
      {"/NT", Mode::kReportDrive, true, 0, ""},
      {"/CHK", Mode::kCheckCatalogue, false, 0, ""},
      {"/CHK=LIST.CPL", Mode::kCheckCatalogue, false, 0, "LIST.CPL"},
      {"LIST", Mode::kCheckCatalogue, false, 0, "LIST"},
      {"/X", Mode::kCheckCatalogue, false, 0, "/X"},
  };
  for (const auto& c : cases) {
    ModeChoice m = ChooseMode(c.line);
    EXPECT_EQ(m.mode, c.mode) << c.line;
    EXPECT_EQ(m.variant, c.variant) << c.line;
    EXPECT_EQ(m.drive, c.drive) << c.line;
    EXPECT_EQ(m.checkFileName, c.check) << c.line;
  }
}

TEST(Dispatch, OptionsInAnyLetterCase) {
  // The line goes through BuildCommandLine first, which is where lower-case options become the
  // upper-case forms of the table above.
  EXPECT_TRUE(ChooseMode(BuildCommandLine("/nf")).variant);
  EXPECT_EQ(ChooseMode(BuildCommandLine("/Nf")).mode, Mode::kListFolder);
  ModeChoice m = ChooseMode(BuildCommandLine("/iff2"));
  EXPECT_EQ(m.mode, Mode::kMergeDescriptions);
  EXPECT_TRUE(m.variant);
  EXPECT_EQ(ChooseMode(BuildCommandLine("/t=c")).drive, 'C');
  EXPECT_EQ(ChooseMode(BuildCommandLine("/chk=list.cpl")).checkFileName, "LIST.CPL");
}

TEST(TempFolder, FromTmpThenTempThenTheHostsOwn) {
  using O = std::optional<std::string>;
  struct Case {
    O tmp, temp;
    dos::Path folder;
  } cases[] = {
      {std::nullopt, O("c:\\temp"), "C:\\TEMP\\"},
      {O(""), O("c:\\temp"), "C:\\TEMP\\"},
      {O("C:"), std::nullopt, "C:"},
      {O("D:\\"), O("E:\\X"), "D:\\"},
      {O("TMP"), std::nullopt, "TMP"},
      {O("T:/work/"), std::nullopt, "T:/WORK/"},  // no second separator
      {O("C:/"), std::nullopt, "C:/"},
      // A host path is that host folder, as the host names it.
      {O("/tmp/Work"), std::nullopt, dos::Path::InHostFolder("/tmp/Work")},
      {O("/tmp/work//"), std::nullopt, dos::Path::InHostFolder("/tmp/work")},
      {O("/"), std::nullopt, dos::Path::InHostFolder("/")},
      {std::nullopt, O("/var/tmp"), dos::Path::InHostFolder("/var/tmp")},
      {std::nullopt, std::nullopt, "HOST"},
      {O(""), O(""), "HOST"},
  };
  for (const auto& c : cases) EXPECT_EQ(ChooseTempFolder(c.tmp, c.temp, "HOST"), c.folder) << c.folder.text;
}

// The run records what the command line named, and no mode changes it: the
// drive report works from the drive's root without turning the letter into
// it.
TEST(RunProgram, TheRunKeepsWhatTheCommandLineNamed) {
  MemoryPlatform disk;
  FaultPlatform platform;
  struct Case {
    std::string arg, drive, check;
  } cases[] = {
      {"/T=Q", "Q", ""},  // a drive not mapped: no tree file there
      {"/NT=q", "Q", ""},
      {"/CHK=LIST.CPL", "", "LIST.CPL"},
      {"LIST", "", "LIST"},
  };
  for (const Case& c : cases) {
    // The host object outlives each pass of the loop, so it is reset to keep one run's state out
    // of the next.
    dos::Host().Reset();
    RunContext run;
    // The argument array needs writable characters and a closing null pointer, so the strings are
    // variables and not literals.
    std::string program = "devazu", arg = c.arg;
    char* argv[] = {program.data(), arg.data(), nullptr};
    // The disk is empty, so neither a tree file nor a catalogue is found, and the run still ends
    // with 0.
    EXPECT_EQ(RunProgram(run, 2, argv), 0) << c.arg;
    EXPECT_EQ(run.TargetDrive, c.drive) << c.arg;
    EXPECT_EQ(run.CheckFileName, c.check) << c.arg;
    EXPECT_FALSE(run.TempFolder.empty()) << c.arg;
  }
}

TEST(FatalDiagnostic, NamesTheFailureAndItsNumber) {
  std::string d = FatalDiagnostic(61);
  EXPECT_NE(d.find("61"), std::string::npos);
  EXPECT_NE(d.find(SJ("ディスクがいっぱいです")), std::string::npos);
  // The text has no line end of its own, so whoever prints it has to add one.
  EXPECT_EQ(d.find('\n'), std::string::npos);
  EXPECT_NE(FatalDiagnostic(62).find(SJ("ファイルの終わり")), std::string::npos);
}

TEST(FatalDiagnostic, NamesTheFileAfterTheMessage) {
  EXPECT_EQ(FatalDiagnostic(62, "D:\\PHOTOS\\KORU.DIF"),
            SJ("DEVAZU: エラー 62: ファイルの終わりを越えて読もうとしました。 D:\\PHOTOS\\KORU.DIF"));
  // An empty file name adds nothing, not even the blank that would stand before a name.
  EXPECT_EQ(FatalDiagnostic(61, ""), FatalDiagnostic(61));
}

}  // namespace
