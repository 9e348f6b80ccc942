#include "dif/dif_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "testkit/dif_bytes.h"
#include "runtime/runtime.h"
#include "testkit/memory_platform.h"
#include "testkit/scratch.h"  // SJ

namespace {

using namespace std::string_literals;
using fixture::DifHeaderBytes;
using fixture::DifRecordBytes;

// A disk in memory holding koru.dif with the given bytes, open for binary
// reading through the run-time.
class DifFileTest : public ::testing::Test {
 protected:
  void SetUp() override { dos::Host().Reset(); }
  void TearDown() override { run.CloseAllFiles(); }

  FileNumber Open(const std::string& bytes) {
    disk_.AddFile("koru.dif", bytes);
    FileNumber f = run.OpenFile("koru.dif", dos::OpenMode::kReadBinary).file;
    EXPECT_NE(f, 0);
    return f;
  }

  // A record's fields kept past the next read.
  struct Kept {
    std::string EntryName, EntryExtension, EntryTitle, InfoBytes;
    std::uint8_t FlagByte, KindByte, TailByte, MarkByte;
    bool HasTailByte, HasMarkByte;
  };
  static Kept Keep(const DifRecord& r) {
    return {std::string(r.EntryName), std::string(r.EntryExtension), std::string(r.EntryTitle),
            std::string(r.InfoBytes), r.FlagByte, r.KindByte, r.TailByte, r.MarkByte, r.HasTailByte,
            r.HasMarkByte};
  }
  // Every record up to the end, and how the records ended.
  std::vector<Kept> ReadAll(FileNumber f, DifRead& end) {
    std::vector<Kept> records;
    DifReader reader(run, f);
    DifRecord r;
    while ((end = reader.Next(r)) == DifRead::kRecord) records.push_back(Keep(r));
    return records;
  }

  // A record's texts, info bytes, flag and kind in one line.
  static std::string Describe(std::string_view name, std::string_view extension, std::string_view title,
                              std::string_view info, unsigned flag, unsigned kind) {
    return std::string(name) + "|" + std::string(extension) + "|" + std::string(title) + "|" + std::string(info) +
           "|" + std::to_string(flag) + "|" + std::to_string(kind);
  }
  // Reads every record of the catalogue `bytes`, each as `expected` says,
  // and writes each to a copy, which comes out the same bytes.
  void ExpectReadAndCopied(const std::string& bytes, const std::vector<std::string>& expected) {
    FileNumber f = Open(bytes);
    run.DeleteFile("copy.dif");
    FileNumber out = run.OpenFile("copy.dif", dos::OpenMode::kCreateNew).file;
    WriteDifHeader(run, out, ReadDifHeader(run, f));
    DifReader reader(run, f);
    DifRecord r;
    std::size_t n = 0;
    while (reader.Next(r) == DifRead::kRecord) {
      ASSERT_LT(n, expected.size());
      ASSERT_EQ(Describe(r.EntryName, r.EntryExtension, r.EntryTitle, r.InfoBytes, r.FlagByte, r.KindByte),
                expected[n])
          << n;
      WriteDifRecord(run, out, r);
      ++n;
    }
    EXPECT_EQ(n, expected.size());
    run.CloseAllFiles();
    EXPECT_EQ(disk_.Bytes("copy.dif"), bytes);
  }

  MemoryPlatform disk_;
  RunContext run;  // after the disk it uses
};

TEST_F(DifFileTest, HeaderFieldsAndTitle) {
  struct Case {
    const char* what;
    std::string bytes;
    std::size_t blockSize, wordSize, titleSize;
    std::string title;
  };
  const std::string full = DifHeaderBytes("ABC");
  const std::vector<Case> cases = {
      {"empty file", "", 0, 0, 0, ""},
      {"block only", full.substr(0, 20), 20, 0, 0, ""},
      {"into the title", full.substr(0, 29), 25, 2, 2, "AB"},
      {"header whole", full, 25, 2, 80, "ABC"},
      {"80-byte title, no NUL", DifHeaderBytes(std::string(80, 'T')), 25, 2, 80, std::string(80, 'T')},
      {"title starting with NUL", DifHeaderBytes(""), 25, 2, 80, ""},
      // A NUL right after a lead byte is that character's second byte.
      {"NUL after a lead byte", DifHeaderBytes("A\x82"s + '\0' + "B"), 25, 2, 80, "A\x82"s + '\0' + "B"},
  };
  for (const Case& c : cases) {
    FileNumber f = Open(c.bytes);
    const DifHeader h = ReadDifHeader(run, f);
    EXPECT_EQ(h.HeaderBlock.size(), c.blockSize) << c.what;
    EXPECT_EQ(h.HeaderWord.size(), c.wordSize) << c.what;
    EXPECT_EQ(h.FolderTitle.size(), c.titleSize) << c.what;
    EXPECT_EQ(h.HeaderBlock + h.HeaderWord + h.FolderTitle, c.bytes) << c.what;
    EXPECT_EQ(FolderTitleText(h), c.title) << c.what;
    DifRecord r;
    EXPECT_EQ(DifReader(run, f).Next(r), DifRead::kEnd) << c.what;
    run.CloseFile(f);
  }
}

TEST_F(DifFileTest, RecordFields) {
  const std::string bytes = DifHeaderBytes("T") +
                            DifRecordBytes("ABC", "XY", "Notes\r", 0x01, 3, 0x11, 0x22) +
                            DifRecordBytes("", "", "", 0xFF, 0, 0x0A, 0x0A) +
                            DifRecordBytes(SJ("日本語"), SJ("テ"), SJ("表題\t"), 0x60, 4);
  FileNumber f = Open(bytes);
  ReadDifHeader(run, f);
  DifRead end;
  const std::vector<Kept> rs = ReadAll(f, end);
  EXPECT_EQ(end, DifRead::kEnd);
  ASSERT_EQ(rs.size(), 3u);

  EXPECT_EQ(rs[0].EntryName, "ABC");
  EXPECT_EQ(rs[0].EntryExtension, "XY");
  EXPECT_EQ(rs[0].EntryTitle, "Notes\r");  // a CR before the LF belongs to the text
  EXPECT_EQ(rs[0].InfoBytes, std::string("\x10\x20\x30\x0A\x0D\x00\xFF\x81", 8));
  EXPECT_EQ(rs[0].FlagByte, 0x01);
  EXPECT_EQ(rs[0].KindByte, 3);
  EXPECT_EQ(rs[0].TailByte, 0x11);
  EXPECT_EQ(rs[0].MarkByte, 0x22);
  EXPECT_TRUE(rs[0].HasTailByte && rs[0].HasMarkByte);

  // The first byte is LF: an empty name, and a valid record; LF bytes in
  // the fixed part are no terminators.
  EXPECT_EQ(rs[1].EntryName, "");
  EXPECT_EQ(rs[1].EntryTitle, "");
  EXPECT_EQ(rs[1].FlagByte, 0xFF);
  EXPECT_EQ(rs[1].KindByte, 0);
  EXPECT_EQ(rs[1].TailByte, 0x0A);
  EXPECT_EQ(rs[1].MarkByte, 0x0A);

  EXPECT_EQ(rs[2].EntryName, SJ("日本語"));
  EXPECT_EQ(rs[2].EntryTitle, SJ("表題\t"));  // the reader keeps tabs
  EXPECT_EQ(rs[2].KindByte, 4);
}

TEST_F(DifFileTest, HowTheRecordsEnd) {
  const std::string head = DifHeaderBytes("T") + DifRecordBytes("A", "B", "C", 0, 3);
  const std::string next = DifRecordBytes("NAME", "EXT", "TITLE", 0x01, 4, 0x33, 0x44);
  // Offsets inside `next`: NAME\n is 0-4, EXT\n 5-8, TITLE\n 9-14, info
  // 15-22, flag 23, kind 24, tail 25, mark 26.
  struct Case {
    const char* what;
    std::size_t keep;  // bytes of `next` kept, or npos for `next` and "ZZ"
    std::size_t records;
    DifRead end;
    bool hasTail, hasMark;
  };
  const std::vector<Case> cases = {
      {"clean end", 0, 1, DifRead::kEnd, false, false},
      {"inside the name", 3, 1, DifRead::kTrailingBytes, false, false},
      {"after the name", 5, 1, DifRead::kCutShort, false, false},
      {"inside the extension", 7, 1, DifRead::kCutShort, false, false},
      {"inside the title", 12, 1, DifRead::kCutShort, false, false},
      {"without tail and mark", 25, 2, DifRead::kEnd, false, false},
      {"without the mark", 26, 2, DifRead::kEnd, true, false},
      {"whole", 27, 2, DifRead::kEnd, true, true},
      {"trailing bytes without LF", std::string::npos, 2, DifRead::kTrailingBytes, true, true},
  };
  for (const Case& c : cases) {
    const std::string tail = c.keep == std::string::npos ? next + "ZZ" : next.substr(0, c.keep);
    FileNumber f = Open(head + tail);
    ReadDifHeader(run, f);
    DifRead end;
    const std::vector<Kept> rs = ReadAll(f, end);
    EXPECT_EQ(rs.size(), c.records) << c.what;
    EXPECT_EQ(end, c.end) << c.what;
    if (rs.size() == 2) {
      EXPECT_EQ(rs[1].KindByte, 4) << c.what;
      EXPECT_EQ(rs[1].HasTailByte, c.hasTail) << c.what;
      EXPECT_EQ(rs[1].HasMarkByte, c.hasMark) << c.what;
    }
    run.CloseFile(f);
  }
}

TEST_F(DifFileTest, MissingFlagOrKindIsInputPastTheEnd) {
  const std::string record = DifRecordBytes("NAME", "EXT", "TITLE", 0x01, 4);
  for (std::size_t keep : {15u, 20u, 23u, 24u}) {  // after the title's LF, before the kind
    FileNumber f = Open(DifHeaderBytes("T") + record.substr(0, keep));
    ReadDifHeader(run, f);
    DifRecord r;
    try {
      DifReader(run, f).Next(r);
      ADD_FAILURE() << "no failure with " << keep << " bytes";
    } catch (const FatalFailure& failure) {
      EXPECT_EQ(failure.number, 62) << keep;
    }
    run.CloseFile(f);
  }
}

TEST_F(DifFileTest, WrittenBackByteForByte) {
  const std::string records = DifRecordBytes("ABC", "XY", "Notes\r", 0x01, 3, 0x11, 0x22) +
                              DifRecordBytes("", "", "", 0xFF, 0, 0x0A, 0x0A) +
                              DifRecordBytes(SJ("日本"), "", SJ("表題"), 0x60, 9, 0x00, 0x05);
  const std::vector<std::string> files = {
      DifHeaderBytes(SJ("フォルダ")) + records,
      DifHeaderBytes("T") + records.substr(0, records.size() - 1),  // the last mark missing
      DifHeaderBytes("T") + records.substr(0, records.size() - 2),  // tail and mark missing
      DifHeaderBytes("T").substr(0, 50),
  };
  for (const std::string& bytes : files) {
    FileNumber in = Open(bytes);
    run.DeleteFile("copy.dif");
    FileNumber out = run.OpenFile("copy.dif", dos::OpenMode::kCreateNew).file;
    WriteDifHeader(run, out, ReadDifHeader(run, in));
    DifReader reader(run, in);
    DifRecord r;
    while (reader.Next(r) == DifRead::kRecord) WriteDifRecord(run, out, r);
    run.CloseAllFiles();
    EXPECT_EQ(disk_.Bytes("copy.dif"), bytes);
  }
}

// A record read and changed is written as its fields say, not as
// the bytes it was read from; one left as read is written as those bytes.
TEST_F(DifFileTest, RecordWrittenAsChanged) {
  const std::string title = "Notes";
  const std::string longer = "A longer title";
  const std::string sameLength = "Other";
  struct Case {
    const char* what;
    void (*change)(DifRecord&, const std::string&);
    std::string written;
  };
  const std::vector<Case> cases = {
      {"unchanged", [](DifRecord&, const std::string&) {}, DifRecordBytes("ABC", "XY", "Notes", 0x01, 3, 0x11, 0x22)},
      {"new title", [](DifRecord& r, const std::string& t) { r.EntryTitle = t; },
       DifRecordBytes("ABC", "XY", "A longer title", 0x01, 3, 0x11, 0x22)},
      {"title of the same length elsewhere", [](DifRecord& r, const std::string& t) { r.EntryTitle = t; },
       DifRecordBytes("ABC", "XY", "Other", 0x01, 3, 0x11, 0x22)},
      {"shorter name", [](DifRecord& r, const std::string&) { r.EntryName = r.EntryName.substr(0, 2); },
       DifRecordBytes("AB", "XY", "Notes", 0x01, 3, 0x11, 0x22)},
      {"flag", [](DifRecord& r, const std::string&) { r.FlagByte |= 0x60; },
       DifRecordBytes("ABC", "XY", "Notes", 0x61, 3, 0x11, 0x22)},
      {"mark", [](DifRecord& r, const std::string&) { r.MarkByte = 0x05; },
       DifRecordBytes("ABC", "XY", "Notes", 0x01, 3, 0x11, 0x05)},
      {"tail", [](DifRecord& r, const std::string&) { r.TailByte = 0x00; },
       DifRecordBytes("ABC", "XY", "Notes", 0x01, 3, 0x00, 0x22)},
      {"kind", [](DifRecord& r, const std::string&) { r.KindByte = 4; },
       DifRecordBytes("ABC", "XY", "Notes", 0x01, 4, 0x11, 0x22)},
      {"no mark", [](DifRecord& r, const std::string&) { r.HasMarkByte = false; },
       DifRecordBytes("ABC", "XY", "Notes", 0x01, 3, 0x11, 0x22).substr(0, 24)},  // all but the mark
  };
  for (const Case& c : cases) {
    const std::string record = DifRecordBytes("ABC", "XY", title, 0x01, 3, 0x11, 0x22);
    FileNumber in = Open(DifHeaderBytes("T") + record + record);
    ReadDifHeader(run, in);
    run.DeleteFile("copy.dif");
    FileNumber out = run.OpenFile("copy.dif", dos::OpenMode::kCreateNew).file;
    DifReader reader(run, in);
    DifRecord v;
    ASSERT_EQ(reader.Next(v), DifRead::kRecord);
    c.change(v, std::string(c.what) == "new title" ? longer : sameLength);
    WriteDifRecord(run, out, v);
    run.CloseAllFiles();
    EXPECT_EQ(disk_.Bytes("copy.dif"), c.written) << c.what;
  }
}

// Records of many lengths, up to several times the 64 bytes the reader
// looks for line ends in at once, with their texts' ends falling on every
// place of those blocks and the read-ahead's ends falling inside them: each
// record comes back as it was made, and is written back as it was.
TEST_F(DifFileTest, LongRecords) {
  std::string bytes = DifHeaderBytes("T");
  std::vector<std::string> expected;
  std::uint32_t seed = 99;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  for (int i = 0; i < 6000; ++i) {
    const std::string name(next() % 70, static_cast<char>('A' + i % 26));
    const std::string extension(next() % 5, 'E');
    const std::string title(next() % 230, static_cast<char>('a' + i % 26));
    bytes += DifRecordBytes(name, extension, title, static_cast<std::uint8_t>(i), 3 + i % 2);
    expected.push_back(Describe(name, extension, title, fixture::kDefaultInfoBytes, i % 256, 3 + i % 2));
  }
  ExpectReadAndCopied(bytes, expected);
}

// Many records of 31 bytes: as the read-ahead's ends (64 KiB apart) step
// through the records, one falls on every byte of a record. Each record comes
// back whole and the same.
TEST_F(DifFileTest, RecordsAcrossReadAheadEnds) {
  std::vector<std::string> expected;
  std::string bytes = DifHeaderBytes("T");
  char name[16], extension[16], title[16];
  for (int i = 0; i < 70000; ++i) {
    std::snprintf(name, sizeof name, "N%05d", i % 100000);
    std::snprintf(extension, sizeof extension, "E%02d", i % 100);
    std::snprintf(title, sizeof title, "T%06d", i);
    expected.push_back(Describe(name, extension, title, fixture::kDefaultInfoBytes, i % 256, 3));
    bytes += DifRecordBytes(name, extension, title, static_cast<std::uint8_t>(i), 3,
                            static_cast<std::uint8_t>(i >> 8));
  }
  ASSERT_EQ(bytes.size(), 107u + 31u * 70000u);
  ExpectReadAndCopied(bytes, expected);
}

TEST(AttributeColumnTest, Flags) {
  struct Case {
    std::uint8_t flag;
    const char* column;
  };
  const std::vector<Case> cases = {
      {0x00, "     "}, {0x10, "     "}, {0x80, "     "}, {0xFF, "DDHOI"}, {0x0C, "D    "},
      {0x04, "W    "}, {0x08, "D    "}, {0x01, " D   "}, {0x02, "  H  "}, {0x60, "   OI"},
      {0x05, "WD   "}, {0x93, " DH  "},
  };
  for (const Case& c : cases) EXPECT_EQ(AttributeColumn(c.flag), c.column) << int{c.flag};
}

}  // namespace
