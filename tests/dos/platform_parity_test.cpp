// The same operations on the host's platform (in a scratch folder) and on
// the memory platform give the same failure numbers, so that tests on the
// memory platform stand for the host.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "dos/platform.h"
#include "testkit/memory_platform.h"
#include "testkit/scratch.h"

namespace {

// Runs one table of named operations against two platforms and checks the failure numbers by
// position. Each case is a function that reaches the disk only through dos::Platform, so the same
// table serves both runs. The two disks must be seeded with the same entries first. Each case that
// tries to change the disk is expected to fail, so the entries stay as seeded and the cases do not
// depend on their order.
struct Case {
  const char* what;
  std::function<int(dos::Platform&)> run;
  int failure;
};

// Gives the number of the open alone: the result of Close is dropped, and a handle is closed only
// when the open succeeded.
int OpenAs(dos::Platform& p, const std::string& path, dos::OpenMode mode) {
  int handle = 0;
  const int rc = p.Open(path, mode, handle);
  if (rc == dos::kOk) p.Close(handle);
  return rc;
}

// No entry is read, so a result of 0 says that the listing opened, not that anything matched.
int ListAs(dos::Platform& p, const std::string& path) {
  int listing = 0;
  const int rc = p.OpenListing(path, listing);
  if (rc == dos::kOk) p.CloseListing(listing);
  return rc;
}

// Drive C holds KORU.DIF, notes.txt, LOCKED.DIF (read-only) and SUB\a.iff;
// drive Q is not mapped.
const std::vector<Case>& Cases() {
  using M = dos::OpenMode;
  static const std::vector<Case> cases = {
      {"a file", [](dos::Platform& p) { return OpenAs(p, "C:\\KORU.DIF", M::kRead); }, 0},
      {"names folded", [](dos::Platform& p) { return OpenAs(p, "c:\\sub\\A.IFF", M::kRead); }, 0},
      {"missing file", [](dos::Platform& p) { return OpenAs(p, "C:\\NOPE.DIF", M::kRead); }, 53},
      {"missing folder", [](dos::Platform& p) { return OpenAs(p, "C:\\NOPE\\A.IFF", M::kRead); }, 76},
      {"a file as a folder", [](dos::Platform& p) { return OpenAs(p, "C:\\KORU.DIF\\A.IFF", M::kRead); }, 76},
      {"an empty component", [](dos::Platform& p) { return OpenAs(p, "C:\\\\SUB\\A.IFF", M::kRead); }, 76},
      {"unmapped drive", [](dos::Platform& p) { return OpenAs(p, "Q:\\A.IFF", M::kRead); }, 71},
      {"a folder opened as a file", [](dos::Platform& p) { return OpenAs(p, "C:\\SUB", M::kRead); }, 75},
      {"a folder created as a file", [](dos::Platform& p) { return OpenAs(p, "C:\\SUB", M::kCreateNew); }, 58},
      {"ends in a separator", [](dos::Platform& p) { return OpenAs(p, "C:\\SUB\\", M::kRead); }, 53},
      {"created ending in a separator", [](dos::Platform& p) { return OpenAs(p, "C:\\SUB\\", M::kCreateNew); }, 52},
      {"empty path", [](dos::Platform& p) { return OpenAs(p, "", M::kRead); }, 52},
      {"created new over a file", [](dos::Platform& p) { return OpenAs(p, "C:\\koru.dif", M::kCreateNew); }, 58},
      {"read-only deleted", [](dos::Platform& p) { return p.Delete("C:\\LOCKED.DIF"); }, 75},
      {"missing deleted", [](dos::Platform& p) { return p.Delete("C:\\NOPE.DIF"); }, 53},
      {"folder deleted", [](dos::Platform& p) { return p.Delete("C:\\SUB"); }, 75},
      {"located", [](dos::Platform& p) { return p.Locate("C:\\SUB\\a.iff"); }, 0},
      {"located missing", [](dos::Platform& p) { return p.Locate("C:\\SUB\\B.IFF"); }, 53},
      {"located folder", [](dos::Platform& p) { return p.Locate("C:\\SUB"); }, 75},
      {"listed", [](dos::Platform& p) { return ListAs(p, "C:\\SUB\\*.IFF"); }, 0},
      {"listed missing folder", [](dos::Platform& p) { return ListAs(p, "C:\\NOPE\\*.*"); }, 76},
      {"listed unmapped drive", [](dos::Platform& p) { return ListAs(p, "Q:*.*"); }, 71},
      {"listed nothing", [](dos::Platform& p) { return ListAs(p, "C:"); }, 52},
      {"drive mapped", [](dos::Platform& p) { return p.DriveState('c'); }, 0},
      {"drive unmapped", [](dos::Platform& p) { return p.DriveState('Q'); }, 71},
      {"identified missing", [](dos::Platform& p) {
         dos::FileIdentity id;
         return p.Identify("C:\\SUB\\NONE", id);
       }, 53},
  };
  return cases;
}

// Adds one number for each case, failed or not, so that got[i] belongs to Cases()[i].
std::vector<int> RunAll(dos::Platform& p) {
  std::vector<int> got;
  for (const Case& c : Cases()) got.push_back(c.run(p));
  return got;
}

// Needs a full result of RunAll, since got is indexed up to the table's size. EXPECT_EQ lets the
// loop go on, so one run reports each mismatch.
void Expect(const std::vector<int>& got, const char* platform) {
  for (std::size_t i = 0; i < Cases().size(); ++i) {
    EXPECT_EQ(got[i], Cases()[i].failure) << platform << ": " << Cases()[i].what;
  }
}

TEST(PlatformParityTest, SameFailureNumbersOnTheHostAndInMemory) {
  std::vector<int> host, memory;
  {
    ScratchDir dir;
    MakeDirs(dir / "c/SUB");
    WriteBytes(dir / "c/KORU.DIF", "dif");
    WriteBytes(dir / "c/notes.txt", "n");
    WriteBytes(dir / "c/LOCKED.DIF", "l");
    // POSIX deletes a file whatever its own mode, so the expected 75 for deleting LOCKED.DIF needs
    // the platform to heed this mode itself.
    ASSERT_EQ(chmod((dir / "c/LOCKED.DIF").c_str(), 0444), 0);
    WriteBytes(dir / "c/SUB/a.iff", "a");
    setenv("DEVAZU_DRIVE_C", (dir / "c").c_str(), 1);
    // A drive Q inherited from the environment would break the cases that expect 71.
    unsetenv("DEVAZU_DRIVE_Q");
    dos::Host().Reset();
    host = RunAll(dos::Host());
    // The environment and dos::Host() outlive this test, so the mapping is undone while the
    // scratch folder still exists.
    unsetenv("DEVAZU_DRIVE_C");
    dos::Host().Reset();
  }
  {
    MemoryPlatform p;
    p.MapDrive('C', "/c");
    p.AddFolder("/c/SUB");
    p.AddFile("/c/KORU.DIF", "dif");
    p.AddFile("/c/notes.txt", "n");
    // The last argument is the counterpart of mode 0444 on the host.
    p.AddFile("/c/LOCKED.DIF", "l", MemoryPlatform::kDefaultTime, true);
    p.AddFile("/c/SUB/a.iff", "a");
    memory = RunAll(p);
  }
  Expect(host, "host");
  Expect(memory, "memory");
  // If both platforms give the same unexpected number, this still passes and only the checks
  // against the table fail.
  EXPECT_EQ(host, memory);
}

}  // namespace
