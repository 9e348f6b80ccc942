// Name resolution of the POSIX platform, in a small folder (searched through)
// and in a large one (indexed): the same rules must hold in both.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "dos/platform.h"
#include "testkit/scratch.h"

namespace {

class NameLookupTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    setenv("DEVAZU_DRIVE_X", scratch.path().c_str(), 1);
    for (int i = 0; i < GetParam(); ++i) WriteBytes(scratch / ("filler" + std::to_string(i)), "");
    for (const char* name : {"DOC.TXT", "Doc.txt", "doc.txt", "資料.txt", "\x91\x7A"}) {
      WriteBytes(scratch / name, name);
    }
    MakeDirs(scratch / "sub");
    WriteBytes(scratch / "sub/f.txt", "in sub");
    if (symlink("sub", (scratch / "link").c_str()) != 0) FAIL() << "symlink";
    if (symlink("nowhere", (scratch / "dangling").c_str()) != 0) FAIL() << "symlink";
    dos::Host().Reset();
  }
  void TearDown() override {
    dos::Host().Reset();
    unsetenv("DEVAZU_DRIVE_X");
  }

  // The bytes of the file a DOS path opens, or the failure number.
  std::string Open(const std::string& path) {
    int handle = 0;
    int rc = dos::Host().Open(path, dos::OpenMode::kRead, handle);
    if (rc != dos::kOk) return "failure " + std::to_string(rc);
    char buf[64];
    std::size_t got = 0;
    dos::Host().Read(handle, buf, sizeof buf, got);
    dos::Host().Close(handle);
    return std::string(buf, got);
  }

  ScratchDir scratch{false};
};

TEST_P(NameLookupTest, RulesInTurn) {
  struct Case {
    std::string path, opens;
  };
  const std::vector<Case> cases = {
      {"X:\\Doc.txt", "Doc.txt"},
      {"X:\\DOC.txt", "DOC.TXT"},  // case-folded: the first in byte order
      {"X:\\dOC.TXT", "DOC.TXT"},
      {SJ("X:\\資料.txt"), "資料.txt"},
      {SJ("X:\\資料.TXT"), "資料.txt"},
      {"X:\\\x91\x7A", "\x91\x7A"},
      {"X:\\\x91\x5A", "failure 53"},  // a second byte is never folded
      {"X:\\SUB\\F.TXT", "in sub"},
      {"X:\\LINK\\f.txt", "in sub"},
      {"X:\\LINK\\..\\SUB\\F.TXT", "in sub"},
      {"X:\\DOC.TXT\\f.txt", "failure 76"},
      {"X:\\DANGLING\\f.txt", "failure 76"},
      {"X:\\NONE\\f.txt", "failure 76"},
      {"X:\\none.txt", "failure 53"},
  };
  for (const Case& c : cases) EXPECT_EQ(Open(c.path), c.opens) << c.path;
}

// A folder whose entries changed is listed anew, and the listing it had
// may serve the next folder listed: nothing of the one folder is found in
// the other. Drive Y is the folder SUB, so that it is listed straight after.
TEST_P(NameLookupTest, AListingLetGoHoldsNothingOfItsFolder) {
  setenv("DEVAZU_DRIVE_Y", (scratch / "sub").c_str(), 1);
  dos::Host().Reset();
  EXPECT_EQ(Open("X:\\doc.txt"), "doc.txt");
  int handle = 0;
  ASSERT_EQ(dos::Host().Open("X:\\NEW.TXT", dos::OpenMode::kCreateNew, handle), dos::kOk);
  ASSERT_EQ(dos::Host().Write(handle, "new", 3), dos::kOk);
  dos::Host().Close(handle);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Y:\\F.TXT", "in sub"},
      {"Y:\\DOC.TXT", "failure 53"},
      {"Y:\\FILLER0", "failure 53"},
      {"Y:\\NEW.TXT", "failure 53"},
      {"X:\\NEW.TXT", "new"},
      {"X:\\Doc.txt", "Doc.txt"},
      {"X:\\SUB\\f.txt", "in sub"},
  };
  for (const auto& [path, opens] : cases) EXPECT_EQ(Open(path), opens) << path;
  unsetenv("DEVAZU_DRIVE_Y");
}

// Locate answers from the listings what a read open would say of a file
// that is missing or of a drive that is not ready; whatever is there is not
// missing, whether or not it could be read.
TEST_P(NameLookupTest, LocateAgreesWithOpenOnWhatIsMissing) {
  WriteBytes(scratch / "locked.txt", "");
  chmod((scratch / "locked.txt").c_str(), 0);
  if (symlink("doc.txt", (scratch / "tofile").c_str()) != 0) FAIL() << "symlink";
  dos::Host().Reset();
  auto missing = [](int rc) { return rc == dos::kFileNotFound || rc == dos::kPathNotFound || rc == dos::kNotReady ||
                                     rc == dos::kBadName ? rc : 0; };
  for (const char* path : {"X:\\doc.txt", "X:\\DOC.TXT", "X:\\none.txt", "X:\\sub", "X:\\SUB\\F.TXT",
                           "X:\\SUB\\G.TXT", "X:\\dangling", "X:\\tofile", "X:\\LINK", "X:\\LINK\\f.txt",
                           "X:\\DOC.TXT\\f.txt", "X:\\NONE\\f.txt", "X:\\locked.txt", "Q:\\a.txt", "X:\\",
                           "X:\\..", ""}) {
    int handle = 0;
    const int opened = dos::Host().Open(path, dos::OpenMode::kRead, handle);
    if (opened == dos::kOk) dos::Host().Close(handle);
    EXPECT_EQ(missing(dos::Host().Locate(path)), missing(opened)) << path;
  }
}

// A directory search gives the entries in the order the host lists them,
// an indexed folder as a small one.
TEST_P(NameLookupTest, SearchGivesTheHostsOrder) {
  std::vector<std::string> host;
  DIR* d = opendir(scratch.path().c_str());
  ASSERT_NE(d, nullptr);
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name[0] == '.') continue;
    for (char& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 0x20 : c);
    host.push_back(name);
  }
  closedir(d);
  int search = 0;
  ASSERT_EQ(dos::Host().OpenListing("X:\\*.*", search), dos::kOk);
  std::vector<std::string> found;
  for (std::string name; dos::Host().NextEntry(search, name) == dos::kOk;) found.push_back(name);
  dos::Host().CloseListing(search);
  ASSERT_EQ(found.size(), host.size());
  for (std::size_t i = 0; i < host.size(); ++i) {
    // The names of other charsets are shown converted.
    if (std::all_of(host[i].begin(), host[i].end(), [](char c) { return (c & 0x80) == 0; })) {
      EXPECT_EQ(found[i], host[i]) << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(SmallAndLargeFolders, NameLookupTest, ::testing::Values(0, 40));

// The cache of folder listings is bounded: two folders of many long names
// fill it, and the small folders listed after them push the one used
// longest ago out (the eight used last are always kept). A folder listed
// again after that answers as it did, and sees what changed in it
// meanwhile.
TEST(NameLookupCacheTest, FoldersPushedOutAreListedAnew) {
  ScratchDir scratch{false};
  setenv("DEVAZU_DRIVE_X", scratch.path().c_str(), 1);
  const std::string filler(245, 'f');
  for (const char* folder : {"a", "b", "c", "d", "e", "f", "g", "h", "i"}) {
    MakeDirs(scratch / folder);
    const int fillers = folder[0] <= 'b' ? 9000 : 0;
    for (int i = 0; i < fillers; ++i) WriteBytes(scratch / (std::string(folder) + "/" + filler + std::to_string(i)), "");
    WriteBytes(scratch / (std::string(folder) + "/mark.txt"), folder);
  }
  dos::Host().Reset();
  auto opens = [](const std::string& path) {
    int handle = 0;
    const int rc = dos::Host().Open(path, dos::OpenMode::kRead, handle);
    if (rc != dos::kOk) return "failure " + std::to_string(rc);
    char buf[16];
    std::size_t got = 0;
    dos::Host().Read(handle, buf, sizeof buf, got);
    dos::Host().Close(handle);
    return std::string(buf, got);
  };
  EXPECT_EQ(opens("X:\\A\\MARK.TXT"), "a");
  EXPECT_EQ(opens("X:\\A\\NEW.TXT"), "failure 53");
  WriteBytes(scratch / "a/new.txt", "new");  // behind the program's back
  for (const char* folder : {"B", "C", "D", "E", "F", "G", "H", "I"}) {
    std::string lower(1, static_cast<char>(folder[0] + 0x20));
    EXPECT_EQ(opens(std::string("X:\\") + folder + "\\MARK.TXT"), lower);
  }
  EXPECT_EQ(opens("X:\\A\\MARK.TXT"), "a");
  EXPECT_EQ(opens("X:\\A\\NEW.TXT"), "new");  // listed anew
  EXPECT_EQ(opens("X:\\A\\" + filler + "8999"), "");
  dos::Host().Reset();
  unsetenv("DEVAZU_DRIVE_X");
}


// However small the folders, the cache holds a bounded number of them: a
// folder passed before a few hundred others is listed anew and sees what
// changed in it meanwhile, while one a directory search still walks keeps
// its entries as they stood when it was opened.
TEST(NameLookupCacheTest, ManySmallFoldersPushOutTheFirst) {
  ScratchDir scratch{false};
  setenv("DEVAZU_DRIVE_X", scratch.path().c_str(), 1);
  constexpr int kFolders = 600;
  for (int i = 0; i < kFolders; ++i) {
    MakeDirs(scratch / ("d" + std::to_string(i)));
    WriteBytes(scratch / ("d" + std::to_string(i) + "/mark.txt"), std::to_string(i));
  }
  dos::Host().Reset();
  auto locate = [](const std::string& path) { return dos::Host().Locate(path); };
  EXPECT_EQ(locate("X:\\D0\\MARK.TXT"), dos::kOk);
  EXPECT_EQ(locate("X:\\D0\\NEW.TXT"), dos::kFileNotFound);
  int search = 0;
  ASSERT_EQ(dos::Host().OpenListing("X:\\D1\\*.*", search), dos::kOk);
  WriteBytes(scratch / "d0/new.txt", "");  // behind the program's back
  WriteBytes(scratch / "d1/new.txt", "");
  for (int i = 2; i < kFolders; ++i) {
    EXPECT_EQ(locate("X:\\D" + std::to_string(i) + "\\MARK.TXT"), dos::kOk) << i;
  }
  EXPECT_EQ(locate("X:\\D0\\NEW.TXT"), dos::kOk);  // listed anew
  EXPECT_EQ(locate("X:\\D0\\MARK.TXT"), dos::kOk);
  std::vector<std::string> found;
  for (std::string name; dos::Host().NextEntry(search, name) == dos::kOk;) found.push_back(name);
  dos::Host().CloseListing(search);
  EXPECT_EQ(found, std::vector<std::string>{"MARK.TXT"});
  dos::Host().Reset();
  unsetenv("DEVAZU_DRIVE_X");
}

}  // namespace

