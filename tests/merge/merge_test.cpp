#include "merge/merge.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>

#include <string>
#include <vector>

#include "main/frame.h"
#include "runtime/runtime.h"
#include "merge/merge_fixture.h"
#include "testkit/run.h"
#include "testkit/memory_platform.h"
#include "testkit/scratch.h"

namespace {

using merge_fixture::Catalogue;
using merge_fixture::Head;
using merge_fixture::ListedOrder;
using merge_fixture::Merged;
using merge_fixture::Rec;
using merge_fixture::LocalStamp;

const std::string kSearching = SJ(".IFFファイルを検索中.....") + "\n";
// The leading line feed ends up as a blank line between the search message and this one.
const std::string kCorrecting = "\n" + SJ("データ修正中.....") + "\n";

// What the run prints for one described record. The blank line stays even for an empty
// description, so EMPTY.IFF gives its name and then two empty lines.
std::string Shown(const std::string& name, const std::string& description) {
  return name + "\n" + description + "\n\n";
}

TEST(MergeTest, DescriptionsGoIntoMatchingFileRecords) {
  MemoryPlatform disk;
  FaultPlatform platform;
  const std::string description = SJ("説明の二行目");
  const std::string abc = SJ("一行目") + "\r\n" + description + "\r\n" + SJ("三行目") + "\r\n";
  disk.AddFile("ABC.IFF", abc);
  disk.AddFile("EMPTY.IFF", "first\r\n\r\nthird\r\n");
  disk.AddFile("LF.IFF", "first\nA\nB\n");  // written on Linux: LF ends each line

  const Rec ab{"AB", "TXT", "old title", 0x01, 3};
  const Rec lower{"ab", "", "lower", 0x9F, 4, 0x11, 0x22};
  const Rec setAlready{"ABC", "DOC", "set", 0x60, 3, 0, 0x33};
  const Rec kind5{"ABC", "", "kind five", 0x00, 5};
  const Rec emptyName{"", "", "no name", 0x00, 3};
  const Rec other{"OTHER", "", "kept", 0x04, 3};
  const Rec empty{"EMPTY", "", "becomes empty", 0x00, 4};
  const Rec lf{"LF", "", "gets no LF", 0x00, 3};
  const std::string before = Catalogue({ab, lower, setAlready, kind5, emptyName, other, empty, lf});
  disk.AddFile("koru.dif", before);

  RunResult r = RunInProcess(platform, {"/IFF"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  const std::string after =
      Catalogue({Merged(ab, description), Merged(lower, description), Merged(setAlready, description), kind5,
                 emptyName, other, Merged(empty, ""), Merged(lf, "A")});
  EXPECT_EQ(disk.Bytes("koru.dif"), after);
  EXPECT_EQ(r.out, kSearching + kCorrecting + Shown("ABC.IFF", description) + Shown("ABC.IFF", description) +
                       Shown("ABC.IFF", description) + Shown("EMPTY.IFF", "") + Shown("LF.IFF", "A"));
  EXPECT_EQ(disk.Bytes("ABC.IFF"), abc);
  EXPECT_FALSE(disk.Exists("koru.tmp"));
}

// Both file names contain AB, so the folder's listing order alone decides which one describes the
// record.
TEST(MergeTest, FirstCandidateInFolderOrderWins) {
  MemoryPlatform disk;
  FaultPlatform platform;
  disk.AddFile("ABC.IFF", "1\r\nfrom ABC\r\n");
  disk.AddFile("XAB.IFF", "1\r\nfrom XAB\r\n");
  const Rec ab{"AB", "", "t", 0, 3};
  disk.AddFile("koru.dif", Catalogue({ab}));
  std::string first;
  // The expected winner is taken from the listing itself, so the test holds whichever order the
  // disk gives.
  for (const std::string& n : ListedOrder(disk, ".")) {
    if (n == "ABC.IFF" || n == "XAB.IFF") {
      first = n;
      break;
    }
  }
  RunResult r = RunInProcess(platform, {"/IFF"});
  EXPECT_EQ(r.status, 0);
  // The first three letters of the winner rebuild its second line: XAB.IFF gives "from XAB".
  const std::string description = "from " + first.substr(0, 3);
  EXPECT_EQ(disk.Bytes("koru.dif"), Catalogue({Merged(ab, description)}));
  EXPECT_EQ(r.out, kSearching + kCorrecting + Shown(first, description));
}

// Having nothing to do is no error: both cases end with status 0 and a message on standard output.
// The missing catalogue is noticed before the search message is printed, the missing description
// files after it.
TEST(MergeTest, EndsEarlyWithoutTouchingAnything) {
  struct Case {
    const char* what;
    bool catalogue;
    std::vector<std::string> files;
    std::string out;
  };
  const std::vector<Case> cases = {
      {"no KORU.DIF", false, {"ABC.IFF"}, SJ("KORU.DIF が見つかりません。") + "\n"},
      {"no description files", true, {"ABC.TXT"}, kSearching + SJ("処理対象となる .IFF ファイルがありませんでした。") + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryPlatform disk;
    FaultPlatform platform;
    const std::string catalogue = Catalogue({{"ABC", "", "t", 0, 3}});
    if (c.catalogue) disk.AddFile("KORU.DIF", catalogue);
    for (const std::string& f : c.files) disk.AddFile(f, "1\r\n2\r\n");
    // Comparing the listing before and after also catches a koru.tmp left behind.
    const std::vector<std::string> names = disk.Names(".");
    RunResult r = RunInProcess(platform, {"/IFF"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(disk.Names("."), names);
    if (c.catalogue) {
      EXPECT_EQ(disk.Bytes("KORU.DIF"), catalogue);
    }
  }
}

// A catalogue without records is passed through unchanged, even when its head is cut to 40 bytes
// or missing altogether. Both progress messages still appear, with no description after them.
TEST(MergeTest, HeadCopiedAsRead) {
  const std::vector<std::string> catalogues = {Head(), Head().substr(0, 40), ""};
  const std::vector<std::string> results = {Head(), Head().substr(0, 40), ""};
  for (std::size_t i = 0; i < catalogues.size(); ++i) {
    SCOPED_TRACE(i);
    MemoryPlatform disk;
    FaultPlatform platform;
    disk.AddFile("koru.dif", catalogues[i]);
    disk.AddFile("A.IFF", "1\r\n2\r\n");
    RunResult r = RunInProcess(platform, {"/IFF"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(disk.Bytes("koru.dif"), results[i]);
    EXPECT_EQ(r.out, kSearching + kCorrecting);
  }
}

// A record is described only from a file that could be read; the run goes
// on and tells which record was left as it was.
TEST(MergeTest, UnreadableCandidateLeavesItsRecord) {
  MemoryPlatform disk;
  FaultPlatform platform;
  disk.AddFile("ABC.IFF", "1\r\nfrom ABC\r\n");
  // A folder with a matching name is still picked as the candidate, but it cannot be read as a
  // file.
  disk.AddFolder("OLD.IFF");
  const Rec abc{"ABC", "", "t", 0, 3};
  const Rec old{"OLD", "", "old", 0, 3};
  // The same record stands twice to show that the diagnostic is given once per record, not once
  // per file.
  disk.AddFile("koru.dif", Catalogue({abc, old, old}));
  RunResult r = RunInProcess(platform, {"/IFF"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(disk.Bytes("koru.dif"), Catalogue({Merged(abc, "from ABC"), old, old}));
  EXPECT_EQ(r.out, kSearching + kCorrecting + Shown("ABC.IFF", "from ABC"));
  const std::string line = "DEVAZU: OLD.IFF" + SJ(" を読めません。説明を入れずにそのまま残します: ") + "OLD\n";
  EXPECT_EQ(r.err, line + line);
}

// One broken input and the diagnostic expected for it. With a nonzero failure number, the last
// field is the file named in the diagnostic; with 0 it is the full expected line, or the word
// "trailing", which the loop replaces with a line built around the shown path.
struct Broken {
  const char* what;
  std::string catalogue;
  std::string description;
  int fatal;         // the failure number of the diagnostic, or 0
  std::string file;  // the file the diagnostic names, or the line told
};

// Broken input stops the merge before KORU.DIF is touched, and the
// unfinished koru.tmp goes.
TEST(MergeTest, BrokenInputStopsWithKoruDifUnchanged) {
  const Rec a{"A", "", "t", 0, 3};
  // A.IFF does not contain B, so this record is copied unchanged. Placed first, it makes the
  // failure come after a record has already gone through.
  const Rec b{"B", "", "u", 0, 3};
  const std::string cutShort = SJ("DEVAZU: KORU.DIF がレコードの途中で終わっています。KORU.DIF は変更していません。");
  const std::string trailing = SJ(" の最後のレコードの後に LF のないバイトがあります。KORU.DIF は変更していません。");
  // Where the data ends decides the diagnostic. A name without its LF counts as trailing bytes, an
  // end inside the extension or title as a record cut short, and an end after the title but before
  // the kind byte as failure 62. The cases of 300000 bytes check that the answer is the same when
  // the unfinished text spans several buffers.
  const std::vector<Broken> cases = {
      {"one-line description", Catalogue({b, a}), "only one line\r\n", 62, "A.IFF"},
      {"empty description file", Catalogue({a}), "", 62, "A.IFF"},
      {"ends inside the extension", Catalogue({b}) + "A\nEXT", "1\r\n2\r\n", 0, cutShort},
      {"ends inside the title", Catalogue({b}) + "A\n\nTITLE", "1\r\n2\r\n", 0, cutShort},
      {"ends before the kind byte", Catalogue({b}) + "A\n\nT\n12345678\x01", "1\r\n2\r\n", 62, "koru.dif"},
      {"trailing bytes without LF", Catalogue({b}) + "A", "1\r\n2\r\n", 0, "trailing"},
      {"only trailing bytes", Head() + "NO LF AT ALL", "1\r\n2\r\n", 0, "trailing"},
      {"trailing bytes without LF over several buffers", Catalogue({b}) + std::string(300000, 'A'), "1\r\n2\r\n",
       0, "trailing"},
      {"ends inside a title over several buffers", Catalogue({b}) + "A\n\n" + std::string(300000, 'T'),
       "1\r\n2\r\n", 0, cutShort},
  };
  for (const Broken& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryPlatform disk;
    FaultPlatform platform;
    disk.AddFile("koru.dif", c.catalogue);
    disk.AddFile("A.IFF", c.description);
    RunResult r = RunInProcess(platform, {"/IFF"});
    EXPECT_EQ(r.status, 1);
    std::string err = c.fatal != 0 ? FatalDiagnostic(c.fatal, ShownPath(c.file)) : c.file;
    if (c.file == "trailing") err = "DEVAZU: " + ShownPath("KORU.DIF") + trailing;
    EXPECT_EQ(r.err, err + "\n");
    EXPECT_EQ(disk.Bytes("koru.dif"), c.catalogue);
    EXPECT_FALSE(disk.Exists("koru.tmp"));
  }
}

// Texts far longer than the bytes read ahead are carried through to the new
// catalogue byte for byte, or their title replaced, like short ones.
TEST(MergeTest, TextsLongerThanSeveralBuffers) {
  MemoryPlatform disk;
  FaultPlatform platform;
  disk.AddFile("ABC.IFF", "1\r\nfrom ABC\r\n");
  const std::string longText = std::string(150000, 'x') + "\t" + SJ("長い") + std::string(150000, 'y');
  const Rec described{"ABC", "TXT", longText, 0x01, 3, 0x11, 0x22};
  const Rec kindOne{"ABC", "", longText, 0x01, 1};
  // The match goes one way: the file name must contain the record's name. This name ends in ABC
  // but is far longer than ABC.IFF, so the record stays unchanged.
  const Rec longName{std::string(200000, 'A') + "ABC", "E", "t", 0x00, 3};
  const Rec longExtension{"ABC", longText, "old", 0x00, 4};
  const Rec unmatched{"NONE", longText, longText, 0x02, 3};
  // A short record after the long ones shows that reading is still in step with the record
  // boundaries.
  const Rec shortOne{"ABC", "", "short", 0x00, 3};
  disk.AddFile("koru.dif", Catalogue({described, kindOne, longName, longExtension, unmatched, shortOne}));

  RunResult r = RunInProcess(platform, {"/IFF"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(disk.Bytes("koru.dif"), Catalogue({Merged(described, "from ABC"), kindOne, longName,
                                                Merged(longExtension, "from ABC"), unmatched,
                                                Merged(shortOne, "from ABC")}));
  EXPECT_FALSE(disk.Exists("koru.tmp"));
}

// A last record cut before its tail and mark bytes is described like any
// other and keeps its length: no byte is made up for it.
TEST(MergeTest, LastRecordWithoutTailAndMarkBytes) {
  MemoryPlatform disk;
  FaultPlatform platform;
  const Rec a{"A", "", "t", 0x01, 3};
  const std::string full = Catalogue({a});
  // The last two bytes of a record are its tail and mark bytes, so this leaves a catalogue that
  // ends just after the field before them.
  disk.AddFile("koru.dif", full.substr(0, full.size() - 2));
  disk.AddFile("A.IFF", "1\r\nnew\r\n");
  RunResult r = RunInProcess(platform, {"/IFF"});
  EXPECT_EQ(r.status, 0);
  const std::string merged = Catalogue({Merged(a, "new")});
  EXPECT_EQ(disk.Bytes("koru.dif"), merged.substr(0, merged.size() - 2));
}

// A folder named KORU.DIF is not treated as a missing catalogue: the run fails with status 1
// instead of ending quietly. The listing shows that no koru.tmp stays.
TEST(MergeTest, KoruDifThatIsAFolder) {
  MemoryPlatform disk;
  FaultPlatform platform;
  disk.AddFolder("KORU.DIF");
  disk.AddFile("A.IFF", "1\r\nnew\r\n");
  RunResult r = RunInProcess(platform, {"/IFF"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, SJ("DEVAZU: KORU.DIF を開けません。KORU.DIF は変更していません。") + "\n");
  EXPECT_EQ(disk.Names("."), (std::vector<std::string>{"A.IFF", "KORU.DIF"}));
}

// Uses a scratch folder on the real file system, since the permissions are set with chmod and read
// back with stat.
TEST(MergeTest, ReplacementKeepsNameCaseAndPermissions) {
  ScratchDir dir;
  FaultPlatform platform;
  const Rec a{"A", "", "t", 0, 3};
  WriteBytes("KORU.DIF", Catalogue({a}));
  ::chmod("KORU.DIF", 0640);
  WriteBytes("A.IFF", "1\r\nnew\r\n");
  RunResult r = RunInProcess(platform, {"/IFF"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(ListNames(dir.path()), (std::vector<std::string>{"A.IFF", "KORU.DIF"}));
  EXPECT_EQ(ReadBytesOf("KORU.DIF"), Catalogue({Merged(a, "new")}));
  struct stat st {};
  ASSERT_EQ(::stat("KORU.DIF", &st), 0);
  // The mask drops the file type bits and leaves the permission bits, so a regular file's 0100640
  // compares as 0640.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Here the merge itself succeeds and only the replacement is refused, so the complete koru.tmp is
// kept and the message says where it is. After broken input it would be removed.
TEST(MergeTest, ReadOnlyKoruDifIsNotReplaced) {
  MemoryPlatform disk;
  FaultPlatform platform;
  const Rec a{"A", "", "t", 0, 3};
  const std::string before = Catalogue({a});
  disk.AddFile("koru.dif", before, MemoryPlatform::kDefaultTime, true);  // read-only
  disk.AddFile("A.IFF", "1\r\nnew\r\n");
  RunResult r = RunInProcess(platform, {"/IFF"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, SJ("DEVAZU: KORU.DIF は書き込み禁止なので置き換えられません。KORU.DIF は変更していません。"
                      "新しい内容は koru.tmp に残してあります。") +
                       "\n");
  EXPECT_EQ(disk.Bytes("koru.dif"), before);
  EXPECT_EQ(disk.Bytes("koru.tmp"), Catalogue({Merged(a, "new")}));
}

// A folder lock the host cannot give: the merge never runs unlocked.
TEST(MergeTest, LockNotTakenLeavesTheCatalogue) {
  MemoryPlatform disk;
  FaultPlatform platform;
  const std::string before = Catalogue({Rec{"A", "", "t", 0, 3}});
  disk.AddFile("koru.dif", before);
  disk.AddFile("A.IFF", "1\r\nnew\r\n");
  platform.FailAt(FaultPlatform::Op::kLock, 1, 57);
  RunResult r = RunInProcess(platform, {"/IFF"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, SJ("DEVAZU: このフォルダをロックできないので統合しません: デバイス入出力エラーです（エラー 57）。"
                      "KORU.DIF は変更していません。") +
                       "\n");
  EXPECT_EQ(disk.Bytes("koru.dif"), before);
  EXPECT_FALSE(disk.Exists("koru.tmp"));
}

TEST(MergeTest, NewerOnlyComparesWithKoruDifItself) {
  MemoryPlatform disk;
  FaultPlatform platform;
  struct Entry {
    const char* name;
    int day, hour, minute, second;
    bool newer;
  };
  // KORU.DIF is stamped on day 10 at 9:30:00. NEXTDAY has an earlier clock time but a later day,
  // so the date must count before the time; LATER and EARLIER lie two seconds to either side, and
  // an equal stamp is not newer.
  const std::vector<Entry> entries = {
      {"NEXTDAY.IFF", 11, 8, 0, 0, true},  {"LATER.IFF", 10, 9, 30, 2, true},
      {"SAME.IFF", 10, 9, 30, 0, false},   {"EARLIER.IFF", 10, 9, 29, 58, false},
      {"DAYBEFORE.IFF", 9, 23, 0, 0, false},
  };
  std::vector<Rec> records, merged;
  for (const Entry& e : entries) {
    // Cuts the four characters of ".IFF", so "SAME.IFF" gives "SAME". None of these keys occurs in
    // another entry's file name, so a record can be described only by its own file.
    std::string key = std::string(e.name).substr(0, std::string(e.name).size() - 4);
    Rec rec{key, "", "t", 0, 3};
    records.push_back(rec);
    merged.push_back(e.newer ? Merged(rec, key) : rec);
    disk.AddFile(e.name, "1\r\n" + key + "\r\n");
    disk.SetModified(e.name, LocalStamp(2024, 3, e.day, e.hour, e.minute, e.second));
  }
  disk.AddFile("KORU.DIF", Catalogue(records));
  disk.SetModified("KORU.DIF", LocalStamp(2024, 3, 10, 9, 30, 0));
  RunResult r = RunInProcess(platform, {"/IFF2"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(disk.Bytes("KORU.DIF"), Catalogue(merged));

  // Stamped later than every description file: nothing to do.
  disk.SetModified("KORU.DIF", LocalStamp(2024, 3, 12, 0, 0, 0));
  const std::string now = disk.Bytes("KORU.DIF");
  // Files that are not newer are no candidates at all, so the run ends with the same message as a
  // folder without description files.
  r = RunInProcess(platform, {"/IFF2"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kSearching + SJ("処理対象となる .IFF ファイルがありませんでした。") + "\n");
  EXPECT_EQ(disk.Bytes("KORU.DIF"), now);
}

}  // namespace

namespace {

// A catalogue of several buffers' worth, three records of which one
// description file describes: when that file cannot be read the new
// catalogue is the old one, so every run must leave one of exactly two
// contents.
struct SafetyFixture {
  std::string before, after;
  std::string description = "KEY line 1\r\nthe key's description\r\n";
  SafetyFixture() {
    std::vector<Rec> records, merged;
    // The titles alone come to 180000 bytes, so the new catalogue takes several writes.
    for (int i = 0; i < 3000; ++i) {
      Rec r{"N" + std::to_string(i), "DAT", std::string(60, static_cast<char>('a' + i % 26)), 0, 3};
      // Records 7, 1007 and 2007 become KEY, which spreads the changed records over the catalogue.
      // The other names, N0, N1 and so on, do not occur in KEY.IFF.
      if (i % 1000 == 7) r.name = "KEY";
      records.push_back(r);
      merged.push_back(r.name == "KEY" ? Merged(r, "the key's description") : r);
    }
    before = Catalogue(records);
    after = Catalogue(merged);
  }
  // Writes into the current folder, so a ScratchDir must exist before this is called.
  void Lay() const {
    WriteBytes("koru.dif", before);
    WriteBytes("KEY.IFF", description);
  }
};

// Checks what one disturbed run left behind; "stopped" tells a STOP key from an injected failure.
// A failed ASSERT returns from this function only, and the caller's loop goes on.
void CheckOutcome(const SafetyFixture& f, const RunResult& r, bool stopped) {
  const std::string now = ReadBytesOf("koru.dif");
  ASSERT_TRUE(now == f.before || now == f.after) << "KORU.DIF is neither the old nor the new catalogue";
  EXPECT_EQ(ReadBytesOf("KEY.IFF"), f.description);
  // An unfinished koru.tmp never stays; a whole one only when it could not
  // take KORU.DIF's place, and the run says so.
  if (stopped) {
    EXPECT_FALSE(Exists("koru.tmp"));
  } else if (Exists("koru.tmp")) {
    EXPECT_EQ(now, f.before);
    EXPECT_TRUE(ReadBytesOf("koru.tmp") == f.after) << "an unfinished koru.tmp was left";
    EXPECT_NE(r.err.find(SJ("新しい内容は koru.tmp に残してあります。")), std::string::npos) << r.err;
  }
  // Status 1 means the catalogue was not replaced, and the reason is told in exactly one line.
  if (r.status == 1) {
    EXPECT_EQ(now, f.before);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  } else {
    ASSERT_EQ(r.status, 0);
    // Left as it was on a status of 0: the STOP key, or a run that said why.
    if (now == f.before && !stopped) {
      EXPECT_NE(r.err, "");
    }
  }
}

// An undisturbed run first counts the operations, which sets how far the later loops go. Each
// later run gets a new folder and a new platform, so neither files nor counts carry over.
TEST(MergeSafetyTest, EveryInjectedFailureLeavesTheOldOrTheNewCatalogue) {
  const SafetyFixture f;
  int operations = 0;
  {
    ScratchDir dir;
    FaultPlatform platform;
    f.Lay();
    RunResult r = RunInProcess(platform, {"/IFF"});
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(ReadBytesOf("koru.dif"), f.after);
    operations = platform.Count(FaultPlatform::Op::kAny);
    ASSERT_GT(platform.Count(FaultPlatform::Op::kWrite), 3);  // several buffers written
  }
  // Both ways of handling a failure are covered: RunContext::Trap notes 52, 53 and 75 and lets the
  // run go on, and throws FatalFailure for 57, 58, 61 and 70.
  for (int failure : {52, 53, 75, 57, 58, 61, 70}) {
    for (int n = 1; n <= operations; ++n) {
      SCOPED_TRACE("failure " + std::to_string(failure) + " at operation " + std::to_string(n));
      ScratchDir dir;
      FaultPlatform platform;
      f.Lay();
      platform.FailAt(FaultPlatform::Op::kAny, n, failure);
      RunResult r = RunInProcess(platform, {"/IFF"});
      CheckOutcome(f, r, false);
    }
  }
  for (int n = 1; n <= operations; ++n) {
    SCOPED_TRACE("STOP at operation " + std::to_string(n));
    ScratchDir dir;
    FaultPlatform platform;
    f.Lay();
    // The key is acted on after the operation it falls on has completed, so a late STOP can find
    // the new catalogue already in place. CheckOutcome therefore accepts either catalogue, but no
    // koru.tmp.
    platform.StopAt(FaultPlatform::Op::kAny, n);
    RunResult r = RunInProcess(platform, {"/IFF"});
    EXPECT_EQ(r.status, 0);
    CheckOutcome(f, r, true);
  }
}

}  // namespace
