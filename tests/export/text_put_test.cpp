// The one-pass texts of the exports against the way they are made apart:
// converted by PutCp932AsUtf8, then escaped by RapidJSON's writer or with
// their double quotes doubled; and the JSON Lines writer's records against
// RapidJSON's writer.
#include "export/text_put.h"

#include <gtest/gtest.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dos/cp932.h"
#include "export/json_fields.h"
#include "export/row_writer.h"
#include "runtime/runtime.h"
#include "testkit/dif_bytes.h"
#include "testkit/fault_platform.h"

namespace {

struct Made {
  std::string bytes;
  bool exact;
};

Made Apart(TextEscape escape, const std::string& sjis) {
  std::string utf8(sjis.size() * 3 + 3, '\0');
  bool exact;
  utf8.resize(dos::PutCp932AsUtf8(sjis, utf8.data(), exact));
  if (escape == TextEscape::kJson) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> json(buffer);
    json.String(utf8.data(), static_cast<rapidjson::SizeType>(utf8.size()));
    return {std::string(buffer.GetString() + 1, buffer.GetSize() - 2), exact};
  }
  std::string quoted;
  for (char c : utf8) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return {quoted, exact};
}

Made OnePass(TextEscape escape, const std::string& sjis) {
  // Guard bytes after the room show a write past it.
  std::vector<char> room(TextRoom(sjis.size()) + 16, '\x5A');
  bool exact = false;
  char* end = PutText(escape, sjis, room.data(), exact);
  for (std::size_t i = TextRoom(sjis.size()); i < room.size(); ++i) EXPECT_EQ(room[i], '\x5A');
  return {std::string(room.data(), end), exact};
}

void ExpectSame(const std::string& sjis) {
  for (TextEscape escape : {TextEscape::kJson, TextEscape::kCsv}) {
    const Made apart = Apart(escape, sjis), onePass = OnePass(escape, sjis);
    ASSERT_EQ(onePass.bytes, apart.bytes) << "escape " << static_cast<int>(escape) << " of " << ::testing::PrintToString(sjis);
    ASSERT_EQ(onePass.exact, apart.exact) << ::testing::PrintToString(sjis);
  }
}

TEST(TextPutTest, TrickyTexts) {
  const std::string cases[] = {
      "",
      "plain ascii",
      "a \"quoted\" word and a back\\slash",
      std::string("\x00\x01\x1F\x7F\t\n\r\b\f", 9),
      "\x82\xa0\x82\xa2",                 // kana
      "\x82",                             // a lone lead byte at the end
      "\x82\"",                           // a lead byte before a quote
      "\x82\\ and \x81\x5f",              // before a backslash; a 0x5C trail
      "\x81\x5c\x81\x5c",                 // pairs with a 0x5C trail byte
      "\xb1\xb2\xb3",                     // half-width kana
      "\x80\xa0\xfd\xfe\xff",             // bytes that are no character
      "\x87\x40\xed\x40\xfa\x40",         // NEC and IBM codes (one of two codes)
      "\x85\x40\xeb\x40",                 // unassigned pairs
      "The title of record 1 in folder 1\t\x82\xa0",
      "0123456789abcdef\"0123456789abcdef\\0123456789abcdef\t",
      "\x8e\xca\x90\x5e\x8b\x9e\x93\x73 1998 \t\x97\xb7\x8d\x73\x82\xcc\x8b\x4c\x98\x5e\x81\x40",
      "0123456789abcde\x82\xa0 0123456789abcde\x82",
  };
  for (const std::string& text : cases) ExpectSame(text);
}

TEST(TextPutTest, EveryByteAndEveryPair) {
  for (int b = 0; b < 256; ++b) {
    ExpectSame(std::string(1, static_cast<char>(b)));
    for (int t = 0; t < 256; ++t) {
      const std::string pair = {static_cast<char>(b), static_cast<char>(t)};
      ExpectSame(pair);
    }
  }
}

// Each awkward byte at every place of a text longer than the 16 bytes taken
// at a time, amid plain bytes and amid kanji.
TEST(TextPutTest, AwkwardBytesAtEveryPlace) {
  const std::string awkward[] = {"\"", "\\", std::string(1, '\0'), "\x1f", "\x7f", "\t", "\x82", "\x82\xa0", "\xff"};
  for (const std::string& around : {std::string(40, 'x'), std::string("\x8e\xca\x90\x5e").append(36, 'y')}) {
    for (const std::string& a : awkward) {
      for (std::size_t at = 0; at <= around.size(); ++at) ExpectSame(around.substr(0, at) + a + around.substr(at));
    }
  }
}

TEST(TextPutTest, HexAndDecimal) {
  char out[64];
  const std::string bytes("\x00\x10\xab\xff", 4);
  EXPECT_EQ(std::string(out, PutHex(bytes, out)), "0010abff");
  // Eight at a time and the rest: every digit in both halves.
  const std::string row("\x01\x23\x45\x67\x89\xab\xcd\xef\xfe\xdc\xba\x98\x76\x54\x32\x10\x9a", 17);
  EXPECT_EQ(std::string(out, PutHex(row, out)), "0123456789abcdeffedcba98765432109a");
  for (int v = 0; v < 256; ++v) EXPECT_EQ(std::string(out, PutDecimal(static_cast<std::uint8_t>(v), out)), std::to_string(v));
}

}  // namespace

namespace {

using MakeWriter = std::unique_ptr<RowWriter> (*)(RunContext&);

// What a writer made by `make` writes for one folder, in a fresh run, with
// `feed` handing it the folder's records.
std::string RowsOf(MakeWriter make, const ExportedFolder& folder, const std::function<void(RowWriter&)>& feed) {
  FaultPlatform platform;
  dos::Host().Reset();
  RunContext run;
  auto writer = make(run);
  writer->BeginFolder(folder);
  feed(*writer);
  writer->EndFolder(folder);
  writer->Finish();
  return platform.output;
}

// The folder of the tests below: a trail byte 0x5C in its path.
ExportedFolder TestFolder(const std::string& title) {
  ExportedFolder folder;
  folder.drive = "D";
  folder.path = "D:\\\x95\x5c\\";
  folder.catalogued = true;
  folder.title = title;
  return folder;
}

// A record line as RapidJSON's writer makes it, member by member: the
// members the verification writes for a missing record too.
std::string RapidJsonLine(const ExportedFolder& folder, const DifRecord& r) {
  rapidjson::StringBuffer buffer;
  const std::string line = "{" + FolderMembers(folder);
  JsonWriter record(buffer);
  record.StartObject();
  RecordMembers(record, r);
  record.EndObject();
  return line + "," + std::string(buffer.GetString() + 1, buffer.GetSize() - 1) + "\n";
}

TEST(JsonLinesWriterTest, RecordsAsRapidJsonWritesThem) {
  const ExportedFolder folder = TestFolder("\"t\"\t\x82");
  const std::string longTitle = std::string(300000, '\t') + "\x82\xa0";
  struct Case {
    std::string name, ext, title;
    std::uint8_t flag, kind;
    bool tail, mark;
  } cases[] = {
      {"A", "TXT", "plain", 0x01, 3, true, true},
      {"", "", "", 0xFF, 0, false, false},
      {"\x82", "\"\\", std::string("\x00\x1f\x7f\t", 4), 0x6C, 255, true, false},
      {"N\x87\x40", "\xff", "0123456789abcdef\x82\xa0\"0123456789abcdef", 0x20, 100, true, true},
      {"L", "E", longTitle, 0x40, 9, true, true},  // longer than the output buffer
  };
  std::vector<DifRecord> records;
  std::string expected;
  for (const Case& c : cases) {
    DifRecord r;
    r.EntryName = c.name;
    r.EntryExtension = c.ext;
    r.EntryTitle = c.title;
    r.InfoBytes = std::string_view("\x00\x10\xab\xff\x01\x02\x03\x04", 8);
    r.FlagByte = c.flag;
    r.KindByte = c.kind;
    r.HasTailByte = c.tail;
    r.TailByte = 7;
    r.HasMarkByte = c.mark;
    r.MarkByte = 200;
    records.push_back(r);
    expected += RapidJsonLine(folder, r);
  }
  EXPECT_EQ(RowsOf(MakeJsonLinesWriter, folder,
                   [&](RowWriter& writer) {
                     for (const DifRecord& r : records) writer.Record(r);
                   }),
            expected);
}

}  // namespace

namespace {

// A record's row made from its texts in pieces is the row made whole, where
// the pieces are cut: between the bytes of a character, after a lone lead
// byte, amid escapes.
TEST(RowWriterTest, TextsInPiecesMakeTheSameRows) {
  const std::string tricky = std::string("\x82\xa0\x82\"\\\x00\x1f\t\x81\x5c\xb1\x85\x40\x8e\xca\x90\x5e\xff\x82", 20);
  struct Texts {
    std::string name, ext, title;
  } cases[] = {
      {"A", "TXT", tricky},
      {tricky, "\x82", tricky + tricky},
      {"", "", "plain"},
      {"\x8e\xca", "", std::string(1, '\x82')},
      {"-A", "=", "\t" + tricky},  // cells a spreadsheet would run
  };
  const ExportedFolder folder = TestFolder("\x82\xa0");
  for (MakeWriter make : {MakeJsonLinesWriter, MakeCsvWriter}) {
    for (const Texts& c : cases) {
      for (std::size_t size : {1, 2, 3, 5, 7, 64}) {
        DifRecord r;
        r.EntryName = c.name;
        r.EntryExtension = c.ext;
        r.EntryTitle = c.title;
        r.InfoBytes = std::string_view("\x00\x10\xab\xff\x01\x02\x03\x04", 8);
        r.FlagByte = 0x61;
        r.KindByte = 3;
        r.HasTailByte = true;
        r.TailByte = 7;
        const std::string whole = RowsOf(make, folder, [&](RowWriter& writer) { writer.Record(r); });

        const std::string_view texts[3] = {c.name, c.ext, c.title};
        DifRecord cut = r;
        cut.Cut = true;
        cut.NameLength = c.name.size();
        cut.ExtensionLength = c.ext.size();
        cut.TitleLength = c.title.size();
        const std::string pieced = RowsOf(make, folder, [&](RowWriter& writer) {
          writer.CutRecord(cut, [&](int text, const std::function<void(std::string_view)>& piece) {
            for (std::size_t at = 0; at < texts[text].size(); at += size) piece(texts[text].substr(at, size));
          });
        });
        EXPECT_EQ(pieced, whole) << "pieces of " << size << " of " << ::testing::PrintToString(c.title);
      }
    }
  }
}

}  // namespace

namespace {

// Records handed over together, as read (their heads packed beside their
// bytes), make the rows they make one by one: small ones by the thousand,
// and some about as long as an item of a batch or a batch, or longer, among
// them; every flag byte on the way.
TEST(RowWriterTest, RecordsHandedOverTogetherMakeTheRowsOfEachAlone) {
  std::string bytes;
  for (int i = 0; i < 6000; ++i) {
    std::string title = "\x8e\xca\x90\x5e \"t\"\t" + std::to_string(i);
    if (i % 1000 == 999) title.append(static_cast<std::size_t>(8000 * (i / 1000)), 'x');  // 8 to 40 KB
    if (i == 3000) title.append(70000, '\x82');  // longer than a batch, a lone lead byte last
    bytes += fixture::DifRecordBytes(i % 7 == 0 ? "" : "F" + std::to_string(i), "TXT", title,
                                     static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i / 3),
                                     static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(i * 11));
  }
  const ExportedFolder folder = TestFolder("");
  for (MakeWriter make : {MakeJsonLinesWriter, MakeCsvWriter}) {
    const std::string alone = RowsOf(make, folder, [&](RowWriter& writer) {
      DifRecord r;
      for (std::size_t at = 0, n; (n = TakeDifRecord(std::string_view(bytes).substr(at), r)) > 0; at += n) {
        writer.Record(r);
      }
    });
    const std::string together = RowsOf(make, folder, [&](RowWriter& writer) {
      for (std::size_t at = 0, n; (n = writer.Records(std::string_view(bytes).substr(at), 8 * 1024)) > 0; at += n) {
      }
    });
    EXPECT_TRUE(together == alone) << "the rows differ from their " << alone.size() << " bytes on";
  }
}

}  // namespace
