// The host mapping: drives, paths, names and failure numbers over real
// scratch folders.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include "dos/dos_path.h"
#include "dos/platform.h"
#include "dos/posix_failures.h"
#include "testkit/scratch.h"

namespace {

class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeDirs(dir / "x/sub");
    setenv("DEVAZU_DRIVE_X", (dir / "x").c_str(), 1);
    unsetenv("DEVAZU_DRIVE_Q");
    host.Reset();
  }
  void TearDown() override {
    unsetenv("DEVAZU_DRIVE_X");
    host.Reset();
  }
  int Open(const dos::Path& path, dos::OpenMode mode = dos::OpenMode::kRead) {
    int handle = 0;
    int rc = host.Open(path, mode, handle);
    if (rc == 0) host.Close(handle);
    return rc;
  }
  std::string ReadAll(const dos::Path& path) {
    int handle = 0;
    if (host.Open(path, dos::OpenMode::kReadBinary, handle) != 0) return "<failed>";
    char buf[256];
    std::size_t got = 0;
    host.Read(handle, buf, sizeof buf, got);
    host.Close(handle);
    return std::string(buf, got);
  }
  int Create(const dos::Path& path, const std::string& bytes) {
    int handle = 0;
    int rc = host.Open(path, dos::OpenMode::kCreateNew, handle);
    if (rc != 0) return rc;
    host.Write(handle, bytes.data(), bytes.size());
    return host.Close(handle);
  }

  ScratchDir dir;
  dos::Platform& host = dos::Host();
};

TEST_F(HostTest, DrivesMapToHostFolders) {
  WriteBytes(dir / "x/file.txt", "data");
  EXPECT_EQ(ReadAll("X:\\FILE.TXT"), "data");
  EXPECT_EQ(ReadAll("x:/file.txt"), "data");
  EXPECT_EQ(Open("Q:\\FILE.TXT"), dos::kNotReady);
  EXPECT_EQ(Open("Q:FILE.TXT"), dos::kNotReady);
}

TEST_F(HostTest, DotDotNeverClimbsAboveTheRoot) {
  WriteBytes(dir / "x/file.txt", "root");
  WriteBytes(dir / "outside.txt", "outside");
  EXPECT_EQ(ReadAll("X:\\..\\..\\FILE.TXT"), "root");
  EXPECT_EQ(ReadAll("X:\\SUB\\..\\.\\FILE.TXT"), "root");
  EXPECT_EQ(Open("X:\\..\\OUTSIDE.TXT"), dos::kFileNotFound);
}

TEST_F(HostTest, TheWorkingFolderIsOnItsDrive) {
  WriteBytes(dir / "x/sub/here.txt", "here");
  WriteBytes(dir / "x/top.txt", "top");
  ASSERT_EQ(chdir((dir / "x/sub").c_str()), 0);
  host.Reset();
  EXPECT_EQ(ReadAll("HERE.TXT"), "here");
  EXPECT_EQ(ReadAll("X:HERE.TXT"), "here");       // X is the current drive
  EXPECT_EQ(ReadAll("\\TOP.TXT"), "top");          // root of the current drive
  EXPECT_EQ(ReadAll("..\\..\\..\\TOP.TXT"), "top");
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
}

TEST_F(HostTest, FullPathsAreShownFromTheDrivesRoot) {
  MakeDirs(dir / "x/sub/写真");
  ASSERT_EQ(chdir((dir / "x/sub").c_str()), 0);
  host.Reset();
  const std::string photos = "\x8E\xCA\x90\x5E";  // 写真 in Shift-JIS
  struct Case {
    std::string path, shown;
  } cases[] = {
      {"koru.dif", "X:\\SUB\\KORU.DIF"},
      {photos + "\\koru.dif", "X:\\SUB\\" + photos + "\\KORU.DIF"},
      {"..\\..\\a.iff", "X:\\A.IFF"},
      {"\\devazu_t.txt", "X:\\DEVAZU_T.TXT"},
      {"X:list.cpl", "X:\\SUB\\LIST.CPL"},
      {"q:\\one.txt", "Q:\\ONE.TXT"},
  };
  for (const Case& c : cases) EXPECT_EQ(host.FullPath(c.path), c.shown) << c.path;
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
}

TEST_F(HostTest, DriveStates) {
  WriteBytes(dir / "file", "f");
  setenv("DEVAZU_DRIVE_Y", (dir / "none").c_str(), 1);
  setenv("DEVAZU_DRIVE_Z", (dir / "file").c_str(), 1);
  host.Reset();
  EXPECT_EQ(host.DriveState('X'), dos::kOk);
  EXPECT_EQ(host.DriveState('x'), dos::kOk);
  EXPECT_EQ(host.DriveState('Q'), dos::kNotReady);
  EXPECT_EQ(host.DriveState('Y'), dos::kPathNotFound);
  EXPECT_EQ(host.DriveState('Z'), dos::kPathNotFound);
  EXPECT_EQ(host.DriveState('1'), dos::kNotReady);
  unsetenv("DEVAZU_DRIVE_Y");
  unsetenv("DEVAZU_DRIVE_Z");
}

// The host's temporary folder is reached as a folder of its own, whatever
// the drives; its path names no host folder, and ".." does not leave it.
TEST_F(HostTest, TheHostsTemporaryFolder) {
  MakeDirs(dir / "tmp");
  setenv("TMPDIR", (dir / "tmp/").c_str(), 1);
  setenv("DEVAZU_DRIVE_R", "/", 1);
  host.Reset();
  const dos::Path folder = dos::Path::InHostTemp();
  ASSERT_EQ(Create(folder + "treedata.kvd", "list"), 0);
  EXPECT_EQ(ReadBytesOf(dir / "tmp/treedata.kvd"), "list");
  EXPECT_EQ(ReadAll(folder + "TREEDATA.KVD"), "list");
  EXPECT_EQ(host.FullPath(folder + "treedata.kvd"), dir / "tmp/treedata.kvd");
  EXPECT_EQ(host.Delete(folder + "treedata.kvd"), dos::kOk);
  EXPECT_FALSE(Exists(dir / "tmp/treedata.kvd"));
  WriteBytes(dir / "other.txt", "o");
  EXPECT_EQ(Open(folder + "..\\other.txt"), dos::kFileNotFound);
  unsetenv("TMPDIR");
  unsetenv("DEVAZU_DRIVE_R");
  host.Reset();
  EXPECT_EQ(host.FullPath(folder + "treedata.kvd"), "/tmp/treedata.kvd");
}

TEST_F(HostTest, NamesMatchExactlyThenWithoutCaseThenInUtf8) {
  WriteBytes(dir / "x/ABC.TXT", "upper");
  WriteBytes(dir / "x/abc.txt", "lower");
  WriteBytes(dir / "x/\xE8\xA1\xA8\xE7\xA4\xBA.txt", "utf8");  // 表示.txt
  EXPECT_EQ(ReadAll("X:\\abc.txt"), "lower");
  EXPECT_EQ(ReadAll("X:\\ABC.TXT"), "upper");
  EXPECT_EQ(ReadAll("X:\\Abc.Txt"), "upper");  // first in byte order
  EXPECT_EQ(ReadAll("X:\\" + SJ("表示") + ".TXT"), "utf8");
}

// The same rules in a folder big enough to be looked up by its hash table,
// among thousands of names of the same length that differ from the ones
// sought only in a letter or in case.
TEST_F(HostTest, NamesMatchTheSameWayInABigFolder) {
  for (int filler : {0, 3000}) {
    SCOPED_TRACE(filler);
    const ScratchDir big;
    for (int i = 0; i < filler; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "a%06d.txt", i);
      WriteBytes(big / name, "");
    }
    WriteBytes(big / "ABCDEFG.TXT", "upper");
    WriteBytes(big / "abcdefg.txt", "lower");
    WriteBytes(big / "AbcDefg.txt", "mixed");
    WriteBytes(big / "\x91\x5A", "raw");
    WriteBytes(big / "\xE8\xA1\xA8\xE7\xA4\xBA.txt", "utf8");  // 表示.txt
    setenv("DEVAZU_DRIVE_Y", big.path().c_str(), 1);
    host.Reset();
    EXPECT_EQ(ReadAll("Y:\\abcdefg.txt"), "lower");
    EXPECT_EQ(ReadAll("Y:\\AbcDefg.txt"), "mixed");
    EXPECT_EQ(ReadAll("Y:\\aBCDEFG.TXT"), "upper");  // first in byte order
    EXPECT_EQ(ReadAll("Y:\\\x91\x5A"), "raw");
    EXPECT_EQ(Open("Y:\\\x91\x7A"), dos::kFileNotFound);
    EXPECT_EQ(ReadAll("Y:\\" + SJ("表示") + ".TXT"), "utf8");
    EXPECT_EQ(Open("Y:\\ABCDEFH.TXT"), dos::kFileNotFound);
    EXPECT_EQ(Open("Y:\\ABCDEFG.TXT\\X"), dos::kPathNotFound);
    unsetenv("DEVAZU_DRIVE_Y");
    host.Reset();
  }
}

// A folder big enough to be held as a hash table answers as a small one:
// names there, missing, of other case; a file made in it is found at once.
TEST_F(HostTest, BigFolderLooksUpEveryName) {
  const ScratchDir big;
  constexpr int kFiles = 24000;  // 12,000 files, every other name
  for (int i = 0; i < kFiles; i += 2) {
    char name[16];
    std::snprintf(name, sizeof name, "n%05d.txt", i);
    WriteBytes(big / name, "");
  }
  setenv("DEVAZU_DRIVE_Y", big.path().c_str(), 1);
  host.Reset();
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < kFiles; i += 7) {
      char name[16];
      std::snprintf(name, sizeof name, round == 0 ? "N%05d.TXT" : "n%05d.Txt", i);
      SCOPED_TRACE(name);
      ASSERT_EQ(host.Locate(std::string("Y:\\") + name), i % 2 == 0 ? dos::kOk : dos::kFileNotFound);
    }
    EXPECT_EQ(host.Locate("Y:\\" + std::string(300, 'N')), dos::kFileNotFound);
    ASSERT_EQ(Create(round == 0 ? "Y:\\NEW.TXT" : "Y:\\NEW2.TXT", "new"), 0);
    EXPECT_EQ(host.Locate(round == 0 ? "Y:\\NEW.TXT" : "Y:\\NEW2.TXT"), dos::kOk);
  }
  unsetenv("DEVAZU_DRIVE_Y");
  host.Reset();
}

TEST_F(HostTest, SecondBytesAreNeverFolded) {
  WriteBytes(dir / "x/\x91\x5A", "raw");  // a raw Shift-JIS host name
  EXPECT_EQ(ReadAll("X:\\\x91\x5A"), "raw");
  EXPECT_EQ(Open("X:\\\x91\x7A"), dos::kFileNotFound);
}

TEST_F(HostTest, AFolderNameWithA5CSecondByteIsOneComponent) {
  MakeDirs(dir / "x/\xE8\xA1\xA8");  // 表 = 0x95 0x5C
  WriteBytes(dir / "x/\xE8\xA1\xA8/f.txt", "in");
  EXPECT_EQ(ReadAll("X:\\\x95\x5C\\F.TXT"), "in");
}

TEST_F(HostTest, NewFilesReuseAnEntryOfOtherCase) {
  WriteBytes(dir / "devazu.txt", "old");
  WriteBytes(dir / "new.tmp", "new");
  ASSERT_EQ(host.Replace("NEW.TMP", "DEVAZU.txt", {}), 0);
  EXPECT_EQ(ListNames(dir.path()), (std::vector<std::string>{"devazu.txt", "x"}));
  EXPECT_EQ(ReadBytesOf(dir / "devazu.txt"), "new");
  ASSERT_EQ(Create(SJ("表") + ".TXT", "k"), 0);  // a new name is stored in UTF-8
  EXPECT_TRUE(Exists(dir / "\xE8\xA1\xA8.TXT"));
}

TEST_F(HostTest, FailureNumbersOfPaths) {
  WriteBytes(dir / "x/file.txt", "f");
  ASSERT_EQ(mkfifo((dir / "x/pipe.dif").c_str(), 0600), 0);
  EXPECT_EQ(Open(""), dos::kBadName);
  EXPECT_EQ(Open("X:\\NONE.TXT"), dos::kFileNotFound);
  EXPECT_EQ(Open("X:\\NODIR\\FILE.TXT"), dos::kPathNotFound);
  EXPECT_EQ(Open("X:\\FILE.TXT\\Y"), dos::kPathNotFound);   // a file as a folder
  EXPECT_EQ(Open("X:\\\\SUB\\FILE.TXT"), dos::kPathNotFound);  // empty component
  EXPECT_EQ(Open("X:\\SUB\\"), dos::kFileNotFound);
  EXPECT_EQ(Open("X:\\SUB\\", dos::OpenMode::kCreateNew), dos::kBadName);
  EXPECT_EQ(Open("X:\\SUB"), dos::kAccess);                // a folder opened as a file
  EXPECT_EQ(Open("X:\\SUB", dos::OpenMode::kCreateNew), dos::kFileExists);
  EXPECT_EQ(Open("X:"), dos::kAccess);
  EXPECT_EQ(Open("X:\\PIPE.DIF"), dos::kAccess);  // never waits on a pipe
  EXPECT_EQ(Open("X:\\PIPE.DIF", dos::OpenMode::kCreateNew), dos::kFileExists);
}

TEST_F(HostTest, ReadOnlyFilesAndPermissions) {
  WriteBytes(dir / "x/ro.txt", "ro");
  chmod((dir / "x/ro.txt").c_str(), 0444);
  EXPECT_EQ(Open("X:\\RO.TXT", dos::OpenMode::kCreateNew), dos::kFileExists);
  EXPECT_EQ(host.Delete("X:\\RO.TXT"), dos::kAccess);  // read-only in the DOS sense
  EXPECT_TRUE(Exists(dir / "x/ro.txt"));
  if (geteuid() != 0) {
    chmod((dir / "x/ro.txt").c_str(), 0);
    EXPECT_EQ(Open("X:\\RO.TXT"), dos::kAccess);
  }
}

TEST_F(HostTest, DeleteReplace) {
  WriteBytes(dir / "x/a.txt", "a");
  WriteBytes(dir / "x/KORU.DIF", "old");
  WriteBytes(dir / "x/koru.tmp", "new");
  chmod((dir / "x/KORU.DIF").c_str(), 0640);
  EXPECT_EQ(host.Delete("X:\\NONE"), dos::kFileNotFound);
  EXPECT_EQ(host.Delete("X:\\a.txt"), 0);
  EXPECT_FALSE(Exists(dir / "x/a.txt"));

  ASSERT_EQ(host.Replace("X:\\KORU.TMP", "X:\\koru.dif", {}), 0);
  EXPECT_EQ(ReadBytesOf(dir / "x/KORU.DIF"), "new");  // the old name stays
  EXPECT_FALSE(Exists(dir / "x/koru.tmp"));
  struct stat st {};
  stat((dir / "x/KORU.DIF").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  WriteBytes(dir / "x/koru.tmp", "newer");
  chmod((dir / "x/KORU.DIF").c_str(), 0444);
  EXPECT_EQ(host.Replace("X:\\koru.tmp", "X:\\koru.dif", {}), dos::kFileExists);
  EXPECT_EQ(ReadBytesOf(dir / "x/KORU.DIF"), "new");
  EXPECT_EQ(ReadBytesOf(dir / "x/koru.tmp"), "newer");
}

// Files the program makes: never through a link, exclusively, and a
// replacement that takes a link's place instead of writing its target.
TEST_F(HostTest, CreateAndReplaceNeverWriteThroughLinks) {
  WriteBytes(dir / "victim", "victim");
  ASSERT_EQ(symlink((dir / "victim").c_str(), (dir / "x/link").c_str()), 0);
  int handle = 0;
  EXPECT_EQ(host.Open("X:\\LINK", dos::OpenMode::kCreateNew, handle), dos::kFileExists);
  WriteBytes(dir / "x/old", "old");
  EXPECT_EQ(host.Open("X:\\old", dos::OpenMode::kCreateNew, handle), dos::kFileExists);
  ASSERT_EQ(host.Open("X:\\NEW", dos::OpenMode::kCreateNew, handle), 0);
  host.Close(handle);
  EXPECT_TRUE(Exists(dir / "x/NEW"));

  // Temporary files: a name of their own each time, private or as the umask says.
  dos::Path pa, pb;
  int ha = 0, hb = 0;
  ASSERT_EQ(host.CreateTemporary("X:\\SUB\\treedata.kvd", dos::TempKind::kPrivate, pa, ha), 0);
  ASSERT_EQ(host.CreateTemporary("X:\\SUB\\treedata.kvd", dos::TempKind::kPrivate, pb, hb), 0);
  const std::string a = pa.text, b = pb.text;
  EXPECT_FALSE(pa.inHostTemp);
  EXPECT_NE(a, b);
  EXPECT_EQ(a.rfind("X:\\SUB\\treedata-", 0), 0u) << a;
  struct stat st {};
  ASSERT_EQ(stat((dir / "x/sub/" + a.substr(7)).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  dos::Path made;
  int hr = 0;
  const mode_t mask = umask(022);
  ASSERT_EQ(host.CreateTemporary("X:\\LINK", dos::TempKind::kReport, made, hr), 0);
  const std::string report = made.text;
  umask(mask);
  EXPECT_EQ(report.substr(0, 4), "X:\\.") << report;  // hidden from the directory search
  ASSERT_EQ(host.Write(hr, "report", 6), 0);
  host.Close(hr);
  ASSERT_EQ(stat((dir / "x/" + report.substr(3)).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);

  // The link's place is taken; its target keeps its bytes.
  ASSERT_EQ(host.Replace(report, "X:\\link", {}), 0);
  ASSERT_EQ(lstat((dir / "x/link").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(ReadBytesOf(dir / "x/link"), "report");
  EXPECT_EQ(ReadBytesOf(dir / "victim"), "victim");

  // A missing target is made; a folder is refused; a target that changed
  // since it was identified is not replaced.
  ASSERT_EQ(host.Replace("X:\\NEW", "X:\\MADE", {}), 0);
  EXPECT_TRUE(Exists(dir / "x/MADE"));
  host.Close(ha);
  EXPECT_EQ(host.Replace(a, "X:\\SUB", {}), dos::kAccess);
  dos::FileIdentity seen;
  ASSERT_EQ(host.Identify("X:\\OLD", seen), 0);
  EXPECT_EQ(seen.size, 3);
  EXPECT_FALSE(seen.isLink);
  WriteBytes(dir / "x/old", "changed");
  dos::ReplaceOptions options;
  options.expected = &seen;
  EXPECT_EQ(host.Replace(a, "X:\\OLD", options), dos::kChangedMeanwhile);
  EXPECT_EQ(ReadBytesOf(dir / "x/old"), "changed");
  ASSERT_EQ(host.Identify("X:\\OLD", seen), 0);
  EXPECT_EQ(host.Replace(a, "X:\\OLD", options), 0);
  EXPECT_EQ(ReadBytesOf(dir / "x/old"), "");
  host.Close(hb);

  EXPECT_EQ(host.FullPath("sub\\..\\KORU.DIF").back(), 'F');
  EXPECT_EQ(host.FullPath("X:\\SUB\\A.TXT"), "X:\\SUB\\A.TXT");
  EXPECT_EQ(host.FullPath("X:SUB\\..\\A.TXT"), "X:\\A.TXT");
}

TEST(Failures, ErrnoTable) {
  struct Case {
    int err, read, write;
  } cases[] = {
      {ENOENT, 53, 76},  {ENOTDIR, 76, 76}, {EACCES, 75, 70}, {EISDIR, 75, 75},
      {ENOSPC, 57, 61},  {EFBIG, 57, 61},   {EDQUOT, 57, 61}, {EROFS, 57, 70},
      {EEXIST, 57, 58},  {EIO, 57, 57},     {ENAMETOOLONG, 52, 52},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dos::ReadFailure(c.err), c.read) << c.err;
    EXPECT_EQ(dos::WriteFailure(c.err), c.write) << c.err;
  }
}

}  // namespace
