// The archive run as the built program: disks of explicit bytes added from
// host folders (with a tree file, with the tree file lost), listed, found
// across disks and removed; an add killed at random moments, two adds at
// once, and a database that cannot be written, that is not SQLite, or that
// fills the disk.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "testkit/run.h"
#include "testkit/scratch.h"
#include "tree/tree_fixtures.h"

namespace {

using fixture::DifHeaderBytes;
using fixture::DifRecordBytes;
using fixture::Folder;
using fixture::TreeFile;

// A record as the test knows it: its folder on the disk, its texts as
// Shift-JIS bytes.
struct Rec {
  std::string folder;  // "\\PHOTOS\\"
  std::string name, ext, title;
};

// The catalogue of a folder: its title and records.
std::string Catalogue(const std::string& title, const std::vector<Rec>& records) {
  std::string bytes = DifHeaderBytes(title);
  for (const Rec& r : records) bytes += DifRecordBytes(r.name, r.ext, r.title, 0x01, 3);
  return bytes;
}

// What a command prints on standard output, run by the shell.
std::string Shell(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  pclose(p);
  return out;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1) {
    lines.push_back(text.substr(from, at - from));
  }
  return lines;
}

// Shift-JIS bytes with ASCII letters in lower case and the full-width
// letters and digits (0x824F-0x829A) as ASCII ones.
std::string Lower(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const bool lead = (c >= 0x81 && c <= 0x9F) || c >= 0xE0;
    if (lead && i + 1 < s.size()) {
      const unsigned char t = static_cast<unsigned char>(s[++i]);
      if (c == 0x82 && t >= 0x4F && t <= 0x58) {
        out += static_cast<char>('0' + t - 0x4F);
      } else if (c == 0x82 && t >= 0x60 && t <= 0x79) {
        out += static_cast<char>('a' + t - 0x60);
      } else if (c == 0x82 && t >= 0x81 && t <= 0x9A) {
        out += static_cast<char>('a' + t - 0x81);
      } else {
        out += static_cast<char>(c);
        out += static_cast<char>(t);
      }
      continue;
    }
    out += static_cast<char>(std::tolower(c));
  }
  return out;
}

class ArchiveE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    // A run as nobody must reach the binary's inputs here.
    ::chmod(scratch.path().c_str(), 0755);
  }
  std::map<std::string, std::optional<std::string>> Env() const {
    return {{"DEVAZU_ARCHIVE", database}, {"DEVAZU_CONSOLE_CHARSET", "cp932"}, {"TMP", std::nullopt},
            {"TEMP", std::nullopt},      {"TMPDIR", std::nullopt}};
  }
  RunResult Run(const std::vector<std::string>& args, const ChildLimits& limits = {}) const {
    return RunBinary(args, scratch.path(), Env(), -1, limits);
  }

  // Disk A: a tree file naming PHOTOS, its sub-folder OLD, MEMO and a folder
  // that is not there.
  void MakeDiskA() {
    const std::string a = scratch / "diskA";
    MakeDirs(a + "/PHOTOS/OLD");
    MakeDirs(a + "/MEMO");
    WriteBytes(a + "/KORUTREE.DAT",
               TreeFile({{"PHOTOS", 1}, {"OLD", 2}, {"MEMO", 1}, {"GONE", 1}}));
    WriteBytes(a + "/PHOTOS/KORU.DIF", Catalogue(SJ("写真"), {diskA[0], diskA[1]}));
    WriteBytes(a + "/PHOTOS/OLD/koru.dif", Catalogue("Old", {diskA[2]}));
    WriteBytes(a + "/MEMO/KORU.DIF", Catalogue("Memo", {diskA[3], diskA[4]}));
  }
  // Disk B: its tree file lost; a catalogue cut short inside a record.
  void MakeDiskB() {
    const std::string b = scratch / "diskB";
    MakeDirs(b + "/ZIP");
    MakeDirs(b + "/DOCS/JP");
    MakeDirs(b + "/DOCS/empty");
    WriteBytes(b + "/ZIP/KORU.DIF", Catalogue("Zip", {diskB[0]}) + "CUT\nX\nabc");
    WriteBytes(b + "/DOCS/KORU.DIF", Catalogue("Docs", {diskB[1]}));
    WriteBytes(b + "/DOCS/JP/KORU.DIF", Catalogue(SJ("日本語"), {diskB[2], diskB[3]}));
  }

  // The lines --find gives, as the test computes them from its records: an
  // ASCII text in any case in "NAME.EXT" or in the title.
  std::vector<std::string> Expected(const std::string& text) const {
    std::vector<std::string> out;
    const std::pair<std::string, const std::vector<Rec>*> disks[] = {{"A", &diskA}, {"diskB", &diskB}};
    for (const auto& [label, recs] : disks) {
      std::vector<Rec> sorted = *recs;
      std::stable_sort(sorted.begin(), sorted.end(), [](const Rec& x, const Rec& y) { return x.folder < y.folder; });
      for (const Rec& r : sorted) {
        const std::string shown = r.name + (r.ext.empty() ? "" : "." + r.ext);
        if (Lower(shown).find(Lower(text)) != std::string::npos ||
            Lower(r.title).find(Lower(text)) != std::string::npos) {
          out.push_back(label + ":" + r.folder + shown + "\t" + r.title);
        }
      }
    }
    return out;
  }

  ScratchDir scratch{false};
  const std::string database = scratch / "data/devazu/archive.sqlite3";
  const std::vector<Rec> diskA = {
      {"\\PHOTOS\\", "LHA", "EXE", SJ("圧縮ツール lha")},
      {"\\PHOTOS\\", "IMG001", "JPG", SJ("ｶﾞｲﾄﾞ ﾏｯﾌﾟ")},
      {"\\PHOTOS\\OLD\\", "IMG000", "JPG", "old photo"},
      {"\\MEMO\\", "README", "", "First notes"},
      {"\\MEMO\\", "BAD", "TXT", "X\x82"},  // a lone lead byte last
  };
  const std::vector<Rec> diskB = {
      {"\\ZIP\\", "PKZIP", "EXE", "zip tool, not lha"},
      {"\\DOCS\\", "MANUAL", "DOC", "Manual of LHa"},
      {"\\DOCS\\JP\\", SJ("ＬＨＡ２"), "DOC", SJ("説明書")},
      {"\\DOCS\\JP\\", "KANA", "TXT", SJ("カタカナのガイド")},
  };
};

TEST_F(ArchiveE2E, AddsListsAndFindsAcrossDisks) {
  MakeDiskA();
  MakeDiskB();
  RunResult a = Run({"--archive-add=" + scratch / "diskA", "--label=A"});
  EXPECT_EQ(a.status, 0) << a.err;
  EXPECT_EQ(a.out, "A\t4\t5\n");
  EXPECT_EQ(a.err, "");
  // Found by walking: every folder holding a KORU.DIF, in the byte order
  // of their paths; the cut catalogue told, the rest added.
  RunResult b = Run({"--archive-add=" + scratch / "diskB"});
  EXPECT_EQ(b.status, 1);
  EXPECT_EQ(b.out, "diskB\t3\t4\n");
  EXPECT_EQ(b.err, SJ("DEVAZU: diskB:\\ZIP\\KORU.DIF はレコードの途中で終わっています。そこまでを書き出しました。\n"));

  const std::vector<std::string> list = Lines(Run({"--archive-list"}).out);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].substr(0, list[0].find('\t', 4)), "A\t4\t5");
  EXPECT_NE(list[0].find("\t" + scratch / "diskA" + "\t"), std::string::npos);
  EXPECT_EQ(list[1].substr(0, list[1].find('\t', 8)), "diskB\t3\t4");
  EXPECT_EQ(list[1].size() - list[1].rfind('\t') - 1, std::string("2027-01-02T16:02:43Z").size());

  for (const std::string text : {"lha", "LHA", "Jpg", "IMG", ".", "notes", "o", "zip tool", "nothing here"}) {
    RunResult f = Run({"--find=" + text});
    const std::vector<std::string> expected = Expected(text);
    EXPECT_EQ(Lines(f.out), expected) << text;
    EXPECT_EQ(f.status, expected.empty() ? 1 : 0) << text;
  }
  // Full-width and half-width forms are the same letter.
  const std::string lha2 = "diskB:\\DOCS\\JP\\" + SJ("ＬＨＡ２") + ".DOC\t" + SJ("説明書") + "\n";
  EXPECT_EQ(Run({"--find=" + SJ("ｌｈａ２")}).out, lha2);
  EXPECT_EQ(Run({"--find=lha2"}).out, lha2);
  EXPECT_EQ(Run({"--find=" + SJ("ガイド")}).out,
            "A:\\PHOTOS\\IMG001.JPG\t" + SJ("ｶﾞｲﾄﾞ ﾏｯﾌﾟ") + "\ndiskB:\\DOCS\\JP\\KANA.TXT\t" +
                SJ("カタカナのガイド") + "\n");
  EXPECT_EQ(Run({"--find=" + SJ("ｶﾀｶﾅ")}).out, "diskB:\\DOCS\\JP\\KANA.TXT\t" + SJ("カタカナのガイド") + "\n");
  // A voiced mark makes another letter.
  EXPECT_EQ(Run({"--find=" + SJ("カイド")}).status, 1);
  // A word never runs from the name into the title.
  EXPECT_EQ(Run({"--find=EXElha"}).status, 1);
}

TEST_F(ArchiveE2E, JsonLinesAreTheExportsObjectWithDiskAndHostFolder) {
  MakeDiskA();
  ASSERT_EQ(Run({"--archive-add=" + scratch / "diskA", "--label=A"}).status, 0);
  RunResult f = Run({"--find=bad", "--export=jsonl"});
  ASSERT_EQ(f.status, 0);
  const std::vector<std::string> lines = Lines(f.out);
  ASSERT_EQ(lines.size(), 1u);
  rapidjson::Document d;
  d.Parse(lines[0].c_str());
  ASSERT_FALSE(d.HasParseError()) << lines[0];
  EXPECT_STREQ(d["drive"].GetString(), "");
  EXPECT_STREQ(d["folder"].GetString(), "\\MEMO\\");
  EXPECT_STREQ(d["folder_title"].GetString(), "Memo");
  EXPECT_STREQ(d["name"].GetString(), "BAD");
  EXPECT_STREQ(d["ext"].GetString(), "TXT");
  EXPECT_STREQ(d["title"].GetString(), "X\xEF\xBF\xBD");
  EXPECT_STREQ(d["title_hex"].GetString(), "5882");
  EXPECT_FALSE(d.HasMember("name_hex"));
  EXPECT_STREQ(d["attributes"].GetString(), " D   ");
  EXPECT_EQ(d["flag"].GetInt(), 1);
  EXPECT_EQ(d["kind"].GetInt(), 3);
  EXPECT_STREQ(d["info"].GetString(), "1020300a0d00ff81");
  EXPECT_EQ(d["tail"].GetInt(), 0x7E);
  EXPECT_EQ(d["mark"].GetInt(), 0);
  EXPECT_STREQ(d["disk"].GetString(), "A");
  EXPECT_STREQ(d["host_folder"].GetString(), (scratch / "diskA").c_str());
  // The plain line gives the title's own bytes back.
  EXPECT_EQ(Run({"--find=bad"}).out, "A:\\MEMO\\BAD.TXT\tX\x82\n");
}

TEST_F(ArchiveE2E, ReAddReplacesRemoveRemovesAndAMovedDiskIsStillFound) {
  MakeDiskA();
  const std::string a = scratch / "diskA";
  ASSERT_EQ(Run({"--archive-add=" + a, "--label=A"}).status, 0);
  WriteBytes(a + "/MEMO/KORU.DIF", Catalogue("Memo", {{"\\MEMO\\", "NEW", "TXT", "new notes"}}));
  ASSERT_EQ(Run({"--archive-add=" + a, "--label=A"}).out, "A\t4\t4\n");
  EXPECT_EQ(Run({"--find=notes"}).out, "A:\\MEMO\\NEW.TXT\tnew notes\n");
  EXPECT_EQ(Lines(Run({"--archive-list"}).out).size(), 1u);

  // The disk put away: found and listed from the database alone.
  ASSERT_EQ(std::rename(a.c_str(), (scratch / "shelf").c_str()), 0);
  EXPECT_EQ(Run({"--find=old photo"}).out, "A:\\PHOTOS\\OLD\\IMG000.JPG\told photo\n");

  RunResult r = Run({"--archive-remove=A"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Run({"--archive-list"}).out, "");
  EXPECT_EQ(Run({"--find=photo"}).status, 1);
  RunResult again = Run({"--archive-remove=A"});
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.err, SJ("DEVAZU: A というディスクはアーカイブにありません。\n"));
}

TEST_F(ArchiveE2E, DatabaseIsTheOwnersAlone) {
  MakeDiskA();
  ASSERT_EQ(Run({"--archive-add=" + scratch / "diskA"}).status, 0);
  struct stat st {};
  ASSERT_EQ(stat((scratch / "data/devazu").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(stat(database.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(ArchiveE2E, CommandLinesRefused) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--archive-list", "--find=x"}, {"--label=x"}, {"--find=x", "--export=csv"}, {"--archive-list", "/T=C"},
           {"--find="}}) {
    RunResult r = Run(args);
    EXPECT_EQ(r.status, 2) << args[0];
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err, "");
    EXPECT_FALSE(Exists(database));
  }
  // Nothing archived yet: nothing found, and nothing made.
  EXPECT_EQ(Run({"--find=x"}).status, 1);
  EXPECT_EQ(Run({"--archive-list"}).out, "");
  EXPECT_FALSE(Exists(database));
  RunResult missing = Run({"--archive-add=" + scratch / "nowhere"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err, "");
}

// A disk of many records, so that an add takes a while.
void MakeBigDisk(const std::string& at, int folders, int records) {
  for (int f = 0; f < folders; ++f) {
    const std::string folder = at + "/F" + std::to_string(1000 + f);
    MakeDirs(folder);
    std::vector<Rec> recs;
    for (int r = 0; r < records; ++r) {
      recs.push_back({"", "N" + std::to_string(r), "TXT", "big title " + std::to_string(f * records + r)});
    }
    WriteBytes(folder + "/KORU.DIF", Catalogue("Big", recs));
  }
}

std::string IntegrityOf(const std::string& database) {
  return Shell("python3 -c \"import sqlite3,sys; print(sqlite3.connect(sys.argv[1]).execute('pragma "
               "integrity_check').fetchone()[0])\" '" +
               database + "'");
}

TEST_F(ArchiveE2E, AnAddKilledLeavesTheOldDiskOrTheNew) {
  MakeDiskA();
  const std::string a = scratch / "diskA";
  ASSERT_EQ(Run({"--archive-add=" + a, "--label=X"}).status, 0);
  const std::string big = scratch / "big";
  MakeBigDisk(big, 20, 2000);
  std::mt19937 random(26);
  int old = 0, fresh = 0;
  for (int round = 0; round < 12; ++round) {
    StartedChild child = StartBinary({"--archive-add=" + big, "--label=X"}, scratch.path(), Env());
    usleep(static_cast<useconds_t>(std::uniform_int_distribution<int>(0, 400000)(random)));
    SignalChild(child, SIGKILL);
    FinishBinary(child);
    RunResult list = Run({"--archive-list"});
    ASSERT_EQ(list.status, 0) << list.err;
    if (list.out.rfind("X\t4\t5\t", 0) == 0) {
      ++old;
      EXPECT_EQ(Run({"--find=big title"}).status, 1);
    } else {
      ASSERT_EQ(list.out.rfind("X\t20\t40000\t", 0), 0u) << list.out;
      ++fresh;
      EXPECT_EQ(Lines(Run({"--find=big title 3999"}).out).size(), 11u);
      // Back to the old disk for the next round.
      ASSERT_EQ(Run({"--archive-add=" + a, "--label=X"}).status, 0);
    }
    EXPECT_EQ(IntegrityOf(database), "ok\n");
  }
  std::printf("killed adds: %d left the old disk, %d the new\n", old, fresh);
}

TEST_F(ArchiveE2E, TwoAddsAtOnce) {
  MakeBigDisk(scratch / "one", 4, 3000);
  MakeBigDisk(scratch / "two", 3, 3000);
  for (int round = 0; round < 3; ++round) {
    StartedChild one = StartBinary({"--archive-add=" + scratch / "one"}, scratch.path(), Env());
    StartedChild two = StartBinary({"--archive-add=" + scratch / "two"}, scratch.path(), Env());
    // A find meanwhile is answered.
    RunResult found = Run({"--find=nothing like it"});
    EXPECT_TRUE(found.status == 1) << found.err;
    EXPECT_EQ(FinishBinary(one).status, 0);
    EXPECT_EQ(FinishBinary(two).status, 0);
    const std::vector<std::string> list = Lines(Run({"--archive-list"}).out);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].rfind("one\t4\t12000\t", 0), 0u);
    EXPECT_EQ(list[1].rfind("two\t3\t9000\t", 0), 0u);
    // 1, 10-19, 100-199, 1000-1999 of both, 10000-11999 of one.
    EXPECT_EQ(Lines(Run({"--find=big title 1"}).out).size(), 2u * 1111u + 2000u);
  }
}

TEST_F(ArchiveE2E, ADatabaseThatIsNotSQLiteIsLeftAlone) {
  MakeDiskA();
  MakeDirs(scratch / "data/devazu");
  const std::string text = "my own notes, not a database\n";
  WriteBytes(database, text);
  RunResult add = Run({"--archive-add=" + scratch / "diskA"});
  EXPECT_EQ(add.status, 1);
  EXPECT_EQ(add.out, "");
  EXPECT_EQ(add.err, SJ("DEVAZU: アーカイブ ") + database + SJ(" は SQLite のデータベースではありません。何も変えていません。\n"));
  EXPECT_EQ(Run({"--find=lha"}).status, 2);
  EXPECT_EQ(Run({"--archive-list"}).status, 1);
  EXPECT_EQ(ReadBytesOf(database), text);
}

TEST_F(ArchiveE2E, AFullDiskLeavesTheArchiveAsItWas) {
  MakeDiskA();
  ASSERT_EQ(Run({"--archive-add=" + scratch / "diskA", "--label=A"}).status, 0);
  MakeBigDisk(scratch / "big", 4, 3000);
  ChildLimits limits;
  limits.fileSize = 256 * 1024;
  RunResult full = Run({"--archive-add=" + scratch / "big", "--label=A"}, limits);
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.out, "");
  EXPECT_NE(full.err.find(SJ("アーカイブは前のままです。")), std::string::npos) << full.err;
  EXPECT_EQ(Run({"--archive-list"}).out.rfind("A\t4\t5\t", 0), 0u);
  EXPECT_EQ(Run({"--find=old photo"}).status, 0);
  EXPECT_EQ(IntegrityOf(database), "ok\n");
}

TEST_F(ArchiveE2E, AReadOnlyDatabaseFolder) {
  MakeDiskA();
  ASSERT_EQ(Run({"--archive-add=" + scratch / "diskA", "--label=A"}).status, 0);
  const std::string folder = scratch / "data/devazu";
  ::chmod((scratch / "data").c_str(), 0755);
  ASSERT_EQ(Shell("chown -R 65534:65534 '" + scratch / "data" + "' && echo ok"), geteuid() == 0 ? "ok\n" : "");
  ::chmod(database.c_str(), 0400);
  ::chmod(folder.c_str(), 0500);
  ChildLimits limits;
  limits.unprivileged = true;
  RunResult add = Run({"--archive-add=" + scratch / "diskA", "--label=B"}, limits);
  SKIP_UNLESS_RAN(add);
  EXPECT_EQ(add.status, 1);
  EXPECT_EQ(add.out, "");
  EXPECT_NE(add.err.find(SJ("DEVAZU: アーカイブ ") + database), std::string::npos) << add.err;
  ::chmod(folder.c_str(), 0700);
  ::chmod(database.c_str(), 0600);
  const std::vector<std::string> list = Lines(Run({"--archive-list"}).out);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].rfind("A\t4\t5\t", 0), 0u);
}

}  // namespace
