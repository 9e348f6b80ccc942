// The description merge as the built program does it, in scratch folders.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "main/frame.h"
#include "merge/merge_fixture.h"
#include "support/run.h"
#include "support/scratch.h"

namespace {

using merge_fixture::Catalogue;
using merge_fixture::Merged;
using merge_fixture::Rec;

// Fixes the console's character set whatever the environment of the test run, so that output can
// be compared with SJ() bytes.
const std::map<std::string, std::optional<std::string>> kCp932Console = {{"DEVAZU_CONSOLE_CHARSET", "cp932"}};

TEST(MergeE2eTest, MergesAndReplacesKoruDif) {
  ScratchDir dir;
  // A description file with a Japanese host name, found under its Shift-JIS
  // name and opened by it.
  const std::string jpName = SJ("説明");
  const std::string jpDescription = SJ("日本語の説明");
  // The first line of a description file is a heading that the merge passes over; the second
  // becomes the record's title.
  WriteBytes(dir / "説明書.iff", SJ("見出し") + "\r\n" + jpDescription + "\r\n");
  WriteBytes(dir / "readme.iff", "title\r\nread me first\r\n");
  const Rec jp{jpName, "TXT", SJ("旧題"), 0x01, 3, 0x41, 0x00};
  const Rec readme{"README", "", "old", 0x00, 4};
  // Shares its name with the record before it but has 1, not 4, as its last number. It must keep
  // its title, so a matching name alone is not enough.
  const Rec dirRecord{"README", "", "a folder record", 0x00, 1};
  WriteBytes(dir / "KORU.DIF", Catalogue({jp, readme, dirRecord}));

  RunResult r = RunBinary({"/iff"}, dir.path(), kCp932Console);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadBytesOf(dir / "KORU.DIF"),
            Catalogue({Merged(jp, jpDescription), Merged(readme, "read me first"), dirRecord}));
  // Names of description files are shown in capitals, though both have a small-letter extension on
  // the host.
  EXPECT_EQ(r.out, SJ(".IFFファイルを検索中.....") + "\n\n" + SJ("データ修正中.....") + "\n" + SJ("説明書.IFF") +
                       "\n" + jpDescription + "\n\nREADME.IFF\nread me first\n\n");
  // A merge that succeeds leaves no koru.tmp and does not remove the description files.
  EXPECT_EQ(ListNames(dir.path()), (std::vector<std::string>{"KORU.DIF", "readme.iff", "説明書.iff"}));
}

TEST(MergeE2eTest, ReadOnlyKoruDifKeepsTheNewCatalogueInKoruTmp) {
  ScratchDir dir;
  const Rec a{"A", "", "t", 0, 3};
  WriteBytes(dir / "koru.dif", Catalogue({a}));
  ::chmod((dir / "koru.dif").c_str(), 0444);
  WriteBytes(dir / "A.IFF", "1\r\nnew\r\n");
  // A copy, as the shared map is const and the other tests need it unchanged.
  auto env = kCp932Console;
  env["DEVAZU_DRIVE_C"] = dir.path();
  RunResult r = RunBinary({"/IFF"}, dir.path(), env);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, SJ("DEVAZU: KORU.DIF は書き込み禁止なので置き換えられません。KORU.DIF は変更していません。"
                      "新しい内容は koru.tmp に残してあります。") +
                       "\n");
  // The refusal must come with the old catalogue untouched and the new one complete in koru.tmp,
  // so that the user loses neither.
  EXPECT_EQ(ReadBytesOf(dir / "koru.dif"), Catalogue({a}));
  EXPECT_EQ(ReadBytesOf(dir / "koru.tmp"), Catalogue({Merged(a, "new")}));
}

// The whole file in one read (the catalogues here are large).
std::string Contents(const std::string& path) {
  std::string bytes;
  int fd = open(path.c_str(), O_RDONLY);
  // A file that cannot be opened reads as empty, which equals neither catalogue and so fails the
  // caller's comparison.
  if (fd < 0) return bytes;
  struct stat st {};
  fstat(fd, &st);
  bytes.resize(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  // read() may return fewer bytes than asked for, so it is repeated from where it stopped. An end
  // of file or an error leaves the loop, and the resize below cuts the string to what really
  // arrived.
  while (got < bytes.size()) {
    ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  close(fd);
  return bytes;
}

// Starts the program in `cwd`, kills it after `delay` (or lets it finish
// when the delay is negative), and returns how long it ran.
std::chrono::microseconds RunAndKill(const std::string& cwd, std::chrono::microseconds delay) {
  const std::string binary = DevazuBinary();
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    // The child's output is thrown away: only the files it leaves are of interest.
    int devnull = open("/dev/null", O_RDWR);
    dup2(devnull, 0);
    dup2(devnull, 1);
    dup2(devnull, 2);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    execl(binary.c_str(), binary.c_str(), "/IFF", static_cast<char*>(nullptr));
    // Reached only if execl fails. _exit ends the child without running the exit handlers or
    // flushing the stdio buffers it inherited from the test process.
    _exit(127);
  }
  if (delay.count() >= 0) {
    std::this_thread::sleep_for(delay);
    // SIGKILL cannot be caught, so the program has no chance to tidy up. If it has already ended,
    // it is still unreaped, so its pid cannot have passed to another process.
    kill(pid, SIGKILL);
  }
  int status = 0;
  // Waiting also makes sure that the program has stopped writing before the caller looks at the
  // folder.
  waitpid(pid, &status, 0);
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
}

// Killed at any moment, the program leaves KORU.DIF as it was or as the
// whole new catalogue, never anything between.
TEST(MergeE2eTest, KilledAtAnyMomentKoruDifIsOldOrNew) {
  ScratchDir dir;
  std::vector<Rec> records, merged;
  std::vector<std::pair<std::string, std::string>> descriptions;
  for (int i = 0; i < 100; ++i) {
    const std::string name = "D" + std::to_string(1000 + i) + ".IFF";
    descriptions.push_back({name, "head\r\ndescription " + std::to_string(i) + "\r\n"});
  }
  for (int i = 0; i < 30000; ++i) {
    Rec r{"R" + std::to_string(i), "EXT", "title of record " + std::to_string(i), 0, 3};
    // Every 50th record, 600 in all, takes one of the 100 description names, so each file serves
    // six records. Record 5050, for example, gives 101 % 100 = 1 and the name D1001, as record 50
    // does. The expected title below must use the same index.
    if (i % 50 == 0) r.name = "D" + std::to_string(1000 + (i / 50) % 100);
    records.push_back(r);
    merged.push_back(i % 50 == 0 ? Merged(r, "description " + std::to_string((i / 50) % 100)) : r);
  }
  const std::string before = Catalogue(records);
  const std::string after = Catalogue(merged);
  for (const auto& [name, bytes] : descriptions) WriteBytes(dir / name, bytes);

  WriteBytes(dir / "KORU.DIF", before);
  // An uninterrupted run first: it gives the time the kill moments are measured by, and proves
  // that `after` is what a complete merge writes.
  const auto whole = RunAndKill(dir.path(), std::chrono::microseconds(-1));
  ASSERT_EQ(Contents(dir / "KORU.DIF"), after);

  int sawOld = 0, sawNew = 0;
  constexpr int kMoments = 20;
  for (int k = 0; k < kMoments; ++k) {
    SCOPED_TRACE("killed after " + std::to_string(k) + "/" + std::to_string(kMoments / 2) + " of a run");
    // Each round starts from the old catalogue and without a koru.tmp that an earlier kill may
    // have left, so what is found afterwards comes from this run.
    WriteBytes(dir / "KORU.DIF", before);
    ::unlink((dir / "koru.tmp").c_str());
    // With ten steps to a whole run, k = 0 kills at once, k = 5 halfway and k = 19 at 1.9 times
    // the measured time.
    RunAndKill(dir.path(), whole * k / (kMoments / 2));  // up to twice a whole run
    const std::string now = Contents(dir / "KORU.DIF");
    // A plain truth check, since a failing ASSERT_EQ would print both large catalogues.
    ASSERT_TRUE(now == before || now == after) << "KORU.DIF holds " << now.size() << " bytes";
    (now == before ? sawOld : sawNew)++;
    // The 100 description files and KORU.DIF make 101 names, or 102 if the kill left koru.tmp; no
    // other leftover is allowed.
    EXPECT_EQ(ListNames(dir.path()).size(), descriptions.size() + (Exists(dir / "koru.tmp") ? 2 : 1));
  }
  // Both outcomes must occur, or the kills all fell on one side of the replacement and the rounds
  // showed little.
  EXPECT_GT(sawOld, 0);
  EXPECT_GT(sawNew, 0);
  for (const auto& [name, bytes] : descriptions) EXPECT_EQ(ReadBytesOf(dir / name), bytes);
}

}  // namespace
