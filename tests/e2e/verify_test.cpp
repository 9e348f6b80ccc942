// The verification run as the built program: folders of explicit catalogue
// bytes and real host entries (removed, added, renamed in case, in UTF-8, a
// file that became a folder), against the differences the test works out
// from the same table; the drive's tree, JSON Lines, a read-only drive, a
// folder that cannot be listed, a catalogue cut short, and refused command
// lines.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/drives.h"
#include "testkit/run.h"
#include "testkit/scratch.h"
#include "tree/tree_fixtures.h"

namespace {

using fixture::DifHeaderBytes;
using fixture::DifRecordBytes;
using fixture::Folder;
using fixture::TreeFile;

enum class On { kNothing, kFile, kFolder };

// One name of a folder: its record (a name, an extension and a kind; no
// name for none), and what the disk holds under its host name, which the
// directory search shows as `dos` (Shift-JIS). `own` marks the files that
// are never extra (the catalogue's, the reports, the temporaries).
struct Row {
  std::string name, ext;
  int kind;  // -1: no record
  std::string host;
  On on;
  std::string dos;
  bool own = false;
};

bool Kinded(int kind) { return kind == 1 || kind == 3 || kind == 4; }

// The folder `host` made from the rows: its KORU.DIF and its entries.
void MakeFolder(const std::string& host, const std::vector<Row>& rows) {
  MakeDirs(host);
  std::string dif = DifHeaderBytes("title");
  for (const Row& r : rows) {
    if (r.kind >= 0) dif += DifRecordBytes(r.name, r.ext, "t " + r.name, 0x01, static_cast<std::uint8_t>(r.kind));
    if (r.on == On::kFile) WriteBytes(host + "/" + r.host, "bytes of " + r.host);
    if (r.on == On::kFolder) MakeDirs(host + "/" + r.host);
  }
  WriteBytes(host + "/KORU.DIF", dif);
}

// The lines the folder `shown` ("C:\WORK\") gives: the records whose entry
// is gone, in catalogue order, then the entries no record names, by name.
// `treeNames` are the folders of the tree in it: never extra.
std::string Expected(const std::string& shown, const std::vector<Row>& rows, bool drive,
                     const std::vector<std::string>& treeNames = {}) {
  std::string out;
  std::vector<std::string> extras;
  for (const Row& r : rows) {
    const std::string recordName = r.name + (r.ext.empty() ? "" : "." + r.ext);
    const bool sameKind = r.on != On::kNothing && (r.kind == 1) == (r.on == On::kFolder);
    if (Kinded(r.kind) && !sameKind) out += "missing\t" + shown + recordName + (r.kind == 1 ? "\\" : "") + "\n";
    const bool named = r.kind >= 0 && (!Kinded(r.kind) || sameKind);
    if (r.on == On::kNothing || named || r.own) continue;
    if (r.on == On::kFile) {
      extras.push_back(r.dos + "\n" + "extra\t" + shown + r.dos + "\n");
    } else if (std::find(treeNames.begin(), treeNames.end(), r.dos) == treeNames.end()) {
      extras.push_back(r.dos + "\n" + (drive ? "extra-folder\t" : "extra\t") + shown + r.dos + "\\\n");
    }
  }
  std::sort(extras.begin(), extras.end());
  for (const std::string& e : extras) out += e.substr(e.find('\n') + 1);
  return out;
}

// The folder of most tests: every way a record and an entry can meet.
std::vector<Row> WorkRows() {
  return {
      {"KEPT", "TXT", 3, "KEPT.TXT", On::kFile, "KEPT.TXT"},
      {"GONE", "TXT", 3, "", On::kNothing, ""},                         // removed
      {"", "", -1, "ADDED.TXT", On::kFile, "ADDED.TXT"},                // added
      {"LOWER", "DOC", 4, "lower.Doc", On::kFile, "LOWER.DOC"},         // another case
      {SJ("文書"), "TXT", 3, "文書.TXT", On::kFile, SJ("文書") + ".TXT"},  // UTF-8 on the host
      {SJ("表"), "", 3, SJ("表"), On::kFile, SJ("表")},                 // Shift-JIS on the host, 0x5C second
      {"", "", -1, "新規.txt", On::kFile, SJ("新規") + ".TXT"},            // added, in UTF-8
      {"SUB", "", 1, "sub", On::kFolder, "SUB"},                        // a folder kept
      {"OLDDIR", "", 1, "", On::kNothing, ""},                          // a folder removed
      {"", "", -1, "NEWDIR", On::kFolder, "NEWDIR"},                    // a folder added
      {"WASFILE", "DAT", 3, "WASFILE.DAT", On::kFolder, "WASFILE.DAT"},  // a file now a folder
      {"WASDIR", "", 1, "wasdir", On::kFile, "WASDIR"},                 // a folder now a file
      {"NOTE", "", 2, "", On::kNothing, ""},                            // another kind: never missing
      {"OTHER", "", 0, "OTHER", On::kFile, "OTHER"},                    // another kind names its entry
      {"TWICE", "TXT", 3, "TWICE.TXT", On::kFile, "TWICE.TXT"},         // named twice, and
      {"TWICE", "TXT", 3, "twice.txt", On::kFile, "TWICE.TXT"},         // on the host in two cases
      {"ONCE", "TXT", 3, "ONCE.TXT", On::kFile, "ONCE.TXT"},
      {"", "", -1, "once.txt", On::kFile, "ONCE.TXT"},  // the second of a name in two cases
      {"", "", -1, "DEVAZU.txt", On::kFile, "DEVAZU.TXT", true},
      {"", "", -1, "koru.tmp", On::kFile, "KORU.TMP", true},
      {"", "", -1, "LIST.eck", On::kFile, "LIST.ECK", true},
      {"", "", -1, ".hidden", On::kFile, "", true},
  };
}

class VerifyE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    // A run as nobody reaches the drive and writes its tree list to T.
    ::chmod(drives.scratch.path().c_str(), 0755);
    ::chmod(drives.temp.c_str(), 0777);
  }
  RunResult Run(const std::vector<std::string>& args, const std::string& cwd, const ChildLimits& limits = {}) const {
    auto env = drives.ChildEnv();
    env["DEVAZU_CONSOLE_CHARSET"] = "cp932";
    return RunBinary(args, cwd, env, -1, limits);
  }
  // The root's catalogue: every entry of the root named.
  static std::vector<Row> RootRows() {
    return {
        {"KORUTREE", "DAT", 3, "KORUTREE.DAT", On::kFile, "KORUTREE.DAT"},
        {"WORK", "", 1, "WORK", On::kFolder, "WORK"},
        {"PLAIN", "", 1, "plain", On::kFolder, "PLAIN"},
        {"README", "", 3, "README", On::kFile, "README"},
    };
  }
  // A drive of three catalogued folders (the root, WORK and WORK\SUB), one
  // in the tree without a catalogue, and three tree folders not on the disk.
  void MakeDrive() const {
    MakeFolder(drive, RootRows());
    MakeFolder(drive + "/WORK", WorkRows());
    WriteBytes(drive + "/WORK/sub/KORU.DIF", DifHeaderBytes("sub") + DifRecordBytes("IN", "SUB", "t", 0, 3));
    WriteBytes(drive + "/WORK/sub/IN.SUB", "x");
    // In the tree, not catalogued: what it holds is not compared.
    MakeDirs(drive + "/plain/inner");
    WriteBytes(drive + "/plain/ANY.TXT", "x");
    WriteBytes(drive + "/KORUTREE.DAT",
               TreeFile({{"ROOT", 0}, {"WORK", 1}, {"SUB", 2}, {"OLDDIR", 2}, {"NEWDIR", 2}, {"GONE", 1},
                         {"DEEPER", 2}, {"PLAIN", 1}}));
  }
  // What the drive of MakeDrive gives, in tree order. NEWDIR and OLDDIR
  // are the tree's: a folder of the tree is never extra.
  static std::string DriveExpected() {
    return Expected("C:\\", RootRows(), true) + Expected("C:\\WORK\\", WorkRows(), true, {"NEWDIR", "OLDDIR"}) +
           "missing-folder\tC:\\WORK\\OLDDIR\\\n" "missing-folder\tC:\\GONE\\\n"
           "missing-folder\tC:\\GONE\\DEEPER\\\n";
  }

  ScratchDrives drives{false};
  const std::string& drive = drives.drive;
};

TEST_F(VerifyE2E, FolderAgainstItsCatalogue) {
  MakeFolder(drive + "/WORK", WorkRows());
  RunResult r = Run({"--verify"}, drive + "/WORK");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, Expected("C:\\WORK\\", WorkRows(), false));
  // Only what is compared: the expectation holds a line of each kind.
  for (const char* line : {"missing\tC:\\WORK\\GONE.TXT\n", "missing\tC:\\WORK\\OLDDIR\\\n",
                           "extra\tC:\\WORK\\NEWDIR\\\n", "extra\tC:\\WORK\\ONCE.TXT\n",
                           "missing\tC:\\WORK\\WASFILE.DAT\n", "extra\tC:\\WORK\\WASFILE.DAT\\\n"}) {
    EXPECT_NE(r.out.find(line), std::string::npos) << line;
  }
}

TEST_F(VerifyE2E, MatchingCopyAndStatuses) {
  const std::vector<Row> rows = {
      {"A", "TXT", 3, "a.txt", On::kFile, "A.TXT"},
      {SJ("写真"), "", 1, "写真", On::kFolder, SJ("写真")},
      {"", "", -1, "KORU.DIF", On::kNothing, "", true},
  };
  MakeFolder(drive + "/SAME", rows);
  RunResult same = Run({"--verify"}, drive + "/SAME");
  EXPECT_EQ(same.status, 0);
  EXPECT_EQ(same.out, "");
  // No catalogue: trouble, told on standard error.
  MakeDirs(drive + "/NONE");
  RunResult none = Run({"--verify"}, drive + "/NONE");
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.err, SJ("DEVAZU: KORU.DIF がみつかりません。") + "\n");
}

TEST_F(VerifyE2E, DriveInTreeOrder) {
  MakeDrive();
  const auto before = ListNames(drive), beforeWork = ListNames(drive + "/WORK");
  RunResult r = Run({"--verify", "/T=c"}, drives.scratch.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, DriveExpected());
  // Nothing written on the drive, and no tree list left.
  EXPECT_EQ(ListNames(drive), before);
  EXPECT_EQ(ListNames(drive + "/WORK"), beforeWork);
  EXPECT_EQ(ListNames(drives.temp), std::vector<std::string>{});
  // The option in any place; /NT= is the same drive.
  RunResult later = Run({"/NT=C", "--verify"}, drives.scratch.path());
  EXPECT_EQ(later.out, r.out);
}

TEST_F(VerifyE2E, ReadOnlyDrive) {
  MakeDrive();
  // Every folder and file of the drive without write permission, for a run
  // as nobody: the verification needs none.
  std::system(("chmod -R a-w,a+rX '" + drive + "'").c_str());
  RunResult r = Run({"--verify", "/T=C"}, drives.scratch.path(), {-1, true});
  std::system(("chmod -R u+w '" + drive + "'").c_str());
  SKIP_UNLESS_RAN(r);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, DriveExpected());
}

TEST_F(VerifyE2E, FolderThatCannotBeListed) {
  MakeDrive();
  ::chmod((drive + "/WORK").c_str(), 0);
  RunResult r = Run({"--verify", "/T=C"}, drives.scratch.path(), {-1, true});
  ::chmod((drive + "/WORK").c_str(), 0755);
  SKIP_UNLESS_RAN(r);
  EXPECT_EQ(r.status, 2);
  // Named, and the rest compared all the same; the tree's folders inside it
  // cannot be looked for, and are not told as missing.
  EXPECT_EQ(r.err, SJ("DEVAZU: フォルダ C:\\WORK\\ の中を読めないので比べていません。") + "\n");
  EXPECT_EQ(r.out, Expected("C:\\", RootRows(), true) + "missing-folder\tC:\\GONE\\\n" +
                       "missing-folder\tC:\\GONE\\DEEPER\\\n");
}

TEST_F(VerifyE2E, CatalogueThatCannotBeRead) {
  MakeDrive();
  ::chmod((drive + "/WORK/sub/KORU.DIF").c_str(), 0);
  RunResult r = Run({"--verify", "/T=C"}, drives.scratch.path(), {-1, true});
  ::chmod((drive + "/WORK/sub/KORU.DIF").c_str(), 0644);
  SKIP_UNLESS_RAN(r);
  // Named, and every other folder compared as ever.
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "DEVAZU: C:\\WORK\\SUB\\KORU.DIF" + SJ(" はありますが、読むことができません。") + "\n");
  EXPECT_EQ(r.out, DriveExpected());
}

TEST_F(VerifyE2E, CatalogueCutShort) {
  MakeDirs(drive + "/CUT");
  WriteBytes(drive + "/CUT/KORU.DIF", DifHeaderBytes("cut") + DifRecordBytes("GONE", "TXT", "t", 0, 3) +
                                          DifRecordBytes("HERE", "TXT", "t", 0, 3) + "HALF\nTX");
  WriteBytes(drive + "/CUT/HERE.TXT", "x");
  WriteBytes(drive + "/CUT/HALF.TXT", "x");
  RunResult r = Run({"--verify"}, drive + "/CUT");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, SJ("DEVAZU: C:\\CUT\\KORU.DIF はレコードの途中で終わっています。そこまでのレコードで比べました。") + "\n");
  EXPECT_EQ(r.out, "missing\tC:\\CUT\\GONE.TXT\nextra\tC:\\CUT\\HALF.TXT\n");
}

TEST_F(VerifyE2E, JsonLines) {
  MakeDirs(drive + "/J");
  const std::string dif = DifHeaderBytes("j") + DifRecordBytes("GONE", "TXT", SJ("説明") + "\t\x82", 0x61, 4, 7, 5) +
                          DifRecordBytes("DIR", "", "", 0, 1);
  WriteBytes(drive + "/J/KORU.DIF", dif);
  WriteBytes(drive + "/J/new.dat", "12345");
  struct tm when = CalendarTime(2001, 4, 1, 9, 30, 17);
  const time_t t = mktime(&when);
  const struct timespec times[2] = {{t, 0}, {t, 0}};
  ::utimensat(AT_FDCWD, (drive + "/J/new.dat").c_str(), times, 0);
  MakeDirs(drive + "/J/" "\x82\xA0");  // raw Shift-JIS on the host
  RunResult r = Run({"--export=JSONL", "--verify"}, drive + "/J");
  EXPECT_EQ(r.status, 1);
  std::vector<std::string> lines;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 4u) << r.out;
  EXPECT_EQ(lines[0],
            "{\"difference\":\"missing\",\"drive\":\"C\",\"folder\":\"C:\\\\J\\\\\",\"name\":\"GONE\",\"ext\":\"TXT\","
            "\"title\":\"説明\\t\xEF\xBF\xBD\",\"title_hex\":\"90e096be0982\",\"attributes\":\" D OI\",\"flag\":97,"
            "\"kind\":4,\"info\":\"1020300a0d00ff81\",\"tail\":7,\"mark\":5}");
  EXPECT_EQ(lines[1],
            "{\"difference\":\"missing\",\"drive\":\"C\",\"folder\":\"C:\\\\J\\\\\",\"name\":\"DIR\",\"ext\":\"\","
            "\"title\":\"\",\"attributes\":\"     \",\"flag\":0,\"kind\":1,\"info\":\"1020300a0d00ff81\",\"tail\":126,"
            "\"mark\":0}");
  // The extras by name: NEW.DAT, then the folder (0x82 0xA0 sorts after).
  EXPECT_EQ(lines[2],
            "{\"difference\":\"extra\",\"drive\":\"C\",\"folder\":\"C:\\\\J\\\\\",\"name\":\"NEW\",\"ext\":\"DAT\","
            "\"type\":\"file\",\"size\":5,\"time\":\"2001-04-01T09:30:16\"}");
  rapidjson::Document folder;
  folder.Parse(lines[3].c_str());
  ASSERT_FALSE(folder.HasParseError()) << lines[3];
  EXPECT_STREQ(folder["difference"].GetString(), "extra");
  EXPECT_STREQ(folder["name"].GetString(), "あ");
  EXPECT_STREQ(folder["type"].GetString(), "folder");
  EXPECT_FALSE(folder.HasMember("size"));
}

TEST_F(VerifyE2E, HostNameWithLineEndsIsOneLine) {
  MakeDirs(drive + "/ODD");
  WriteBytes(drive + "/ODD/KORU.DIF", DifHeaderBytes("odd"));
  WriteBytes(drive + "/ODD/a\nmissing\tC:\\IMPORTANT.DOC", "x");
  RunResult r = Run({"--verify"}, drive + "/ODD");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "extra\tC:\\ODD\\A?MISSING?C:\\IMPORTANT.DOC\n");
}

TEST_F(VerifyE2E, RefusedCommandLines) {
  MakeFolder(drive + "/WORK", WorkRows());
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--verify", "--export=csv"},
                                             {"--verify", "/IFF"},
                                             {"--verify", "/T=C", "/T=C"},
                                             {"--verify", "--bogus"}}) {
    SCOPED_TRACE(args.back());
    RunResult r = Run(args, drive + "/WORK");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("--help"), std::string::npos) << r.err;
  }
  // A drive without a tree file.
  RunResult r = Run({"--verify", "/T=C"}, drive + "/WORK");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "DEVAZU: C:\\" + SJ("KORUTREE.DAT がみつかりません") + "\n");
}

}  // namespace
