// The merge as a Linux user meets it: description files written on Linux
// (LF line ends, UTF-8), and a dry run that shows what the merge will do
// before it does it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "merge/merge_fixture.h"
#include "testkit/run.h"
#include "testkit/scratch.h"

namespace {

using merge_fixture::Catalogue;
using merge_fixture::Merged;
using merge_fixture::Rec;

const std::map<std::string, std::optional<std::string>> kCp932Console = {{"DEVAZU_CONSOLE_CHARSET", "cp932"},
                                                                            {"DEVAZU_IFF_CHARSET", std::nullopt}};

// Every entry of a folder with its bytes, size and modification time.
std::vector<std::string> Snapshot(const std::string& folder) {
  std::vector<std::string> all;
  for (const std::string& name : ListNames(folder)) {
    struct stat st {};
    stat((folder + "/" + name).c_str(), &st);
    all.push_back(name + " " + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + " " +
                  std::to_string(st.st_mode) + " " + ReadBytesOf(folder + "/" + name));
  }
  return all;
}

// The (description file, description) pairs a merge's console shows, and
// those of a dry run, in the order they came.
std::vector<std::string> MergeShows(const std::string& out) {
  std::vector<std::string> pairs;
  const std::string marker = SJ("データ修正中.....") + "\n";
  std::size_t at = out.find(marker);
  if (at == std::string::npos) return pairs;
  at += marker.size();
  while (at < out.size()) {
    const std::size_t a = out.find('\n', at), b = out.find('\n', a + 1);
    pairs.push_back(out.substr(at, a - at) + " = " + out.substr(a + 1, b - a - 1));
    at = b + 2;  // the empty line after each
  }
  return pairs;
}
std::vector<std::string> DryRunShows(const std::string& out) {
  std::vector<std::string> pairs;
  const std::string arrow = SJ(" ← "), before = SJ("  新: ");
  for (std::size_t at = out.find(arrow); at != std::string::npos; at = out.find(arrow, at + 1)) {
    const std::size_t end = out.find('\n', at);
    const std::size_t fresh = out.find(before, end) + before.size();
    pairs.push_back(out.substr(at + arrow.size(), end - at - arrow.size()) + " = " +
                    out.substr(fresh, out.find('\n', fresh) - fresh));
  }
  return pairs;
}

TEST(MergePreviewE2E, DescriptionFilesWrittenOnLinux) {
  ScratchDir dir;
  const Rec memo{"MEMO", "TXT", "old", 0x01, 3}, report{"REPORT", "DOC", "old", 0x01, 3},
      both{"NIHON", "TXT", "old", 0x01, 3}, emoji{"SMILE", "", "old", 0x01, 3};
  WriteBytes(dir / "KORU.DIF", Catalogue({memo, report, both, emoji}));
  WriteBytes(dir / "MEMO.IFF", "見出し\n説明の二行目\n三行目\n");            // UTF-8, LF
  WriteBytes(dir / "REPORT.IFF", SJ("見出し") + "\r\n" + SJ("報告書") + "\r\n");  // Shift-JIS, CR LF
  WriteBytes(dir / "NIHON.IFF", "x\n日本\n");      // valid UTF-8, and valid Shift-JIS too
  WriteBytes(dir / "SMILE.IFF", "x\n笑顔 😀\n");  // UTF-8 that Shift-JIS cannot hold

  RunResult r = RunBinary({"/IFF"}, dir.path(), kCp932Console);
  EXPECT_EQ(r.status, 1);  // the refused file
  EXPECT_EQ(ReadBytesOf(dir / "KORU.DIF"),
            Catalogue({Merged(memo, SJ("説明の二行目")), Merged(report, SJ("報告書")), Merged(both, "日本"), emoji}));
  EXPECT_NE(r.err.find(SJ("NIHON.IFF は Shift-JIS としても UTF-8 としても読めるので、Shift-JIS として読みました")),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find(SJ("SMILE.IFF は UTF-8 ですが、Shift-JIS にない文字があるので組み込みません。")), std::string::npos)
      << r.err;

  // The same file read as UTF-8 when asked.
  WriteBytes(dir / "KORU.DIF", Catalogue({both}));
  auto env = kCp932Console;
  env["DEVAZU_IFF_CHARSET"] = "utf-8";
  r = RunBinary({"/IFF"}, dir.path(), env);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadBytesOf(dir / "KORU.DIF"), Catalogue({Merged(both, SJ("日本"))}));
}

TEST(MergePreviewE2E, DryRunWritesNothingAndShowsWhatTheMergeDoes) {
  for (const char* merge : {"/IFF", "/iff2"}) {
    SCOPED_TRACE(merge);
    ScratchDir dir;
    const Rec memo{"MEMO", "TXT", SJ("古い題"), 0x01, 3}, report{"REPORT", "DOC", "", 0x01, 4},
        folder{"MEMO", "", "a folder", 0x10, 1}, other{"OTHER", "", "kept", 0x01, 3};
    WriteBytes(dir / "KORU.DIF", Catalogue({memo, folder, report, other}));
    WriteBytes(dir / "MEMO.IFF", "1\n新しい題\n");
    WriteBytes(dir / "REPORT.IFF", SJ("一") + "\r\n" + SJ("報告書") + "\r\n");
    merge_fixture::Stamp(dir / "KORU.DIF", 2001, 4, 1, 12, 0, 0);
    merge_fixture::Stamp(dir / "MEMO.IFF", 2001, 4, 2, 12, 0, 0);    // newer
    merge_fixture::Stamp(dir / "REPORT.IFF", 2001, 3, 1, 12, 0, 0);  // older
    const std::vector<std::string> before = Snapshot(dir.path());

    const RunResult dry = RunBinary({"--dry-run", merge}, dir.path(), kCp932Console);
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(dry.err, "");
    EXPECT_EQ(Snapshot(dir.path()), before);  // every byte, time and mode as it was
    EXPECT_NE(dry.out.find("KORU.DIF MEMO.TXT" + SJ(" ← ") + "MEMO.IFF\n"), std::string::npos) << dry.out;
    EXPECT_NE(dry.out.find(SJ("  旧: 古い題\n  新: 新しい題\n")), std::string::npos) << dry.out;
    EXPECT_NE(dry.out.find(SJ("何も書き込んでいません。")), std::string::npos);

    const RunResult done = RunBinary({merge}, dir.path(), kCp932Console);
    EXPECT_EQ(done.status, 0) << done.err;
    EXPECT_EQ(DryRunShows(dry.out), MergeShows(done.out)) << dry.out << "\n" << done.out;
    EXPECT_EQ(DryRunShows(dry.out).size(), std::string(merge) == "/IFF" ? 2u : 1u);
  }
}

}  // namespace
