// JSON Lines: one object per record. The folder's members are the same in
// each of its records: RapidJSON's writer writes them once per folder, and
// they are copied in front of each record's own. A record's members are put
// straight into the output, its texts converted and escaped in one pass
// (export/text_put.h) as RapidJSON's writer escapes them.
#include "export/json_fields.h"
#include "export/row_output.h"
#include "export/row_writer.h"
#include "export/text_put.h"

namespace {

// The member, and its hex member when the text does not convert exactly.
template <std::size_t N, std::size_t M>
char* Text(const char (&key)[N], const char (&hexKey)[M], std::string_view sjis, char* to) {
  bool exact;
  to = PutText(TextEscape::kJson, sjis, PutBytes(key, to), exact);
  *to++ = '"';
  if (!exact) {
    to = PutHex(sjis, PutBytes(hexKey, to));
    *to++ = '"';
  }
  return to;
}

// The members after the texts; less than 256 bytes.
char* PutRest(const DifRecord& r, char* to) {
  to = PutBytes(",\"attributes\":\"", to);
  to = PutBytes("\",\"flag\":", PutAttributes(r.FlagByte, to));
  to = PutDecimal(r.FlagByte, to);
  to = PutBytes(",\"kind\":", to);
  to = PutDecimal(r.KindByte, to);
  to = PutBytes(",\"info\":\"", to);
  to = PutHex(r.InfoBytes, to);
  *to++ = '"';
  if (r.HasTailByte) to = PutDecimal(r.TailByte, PutBytes(",\"tail\":", to));
  if (r.HasMarkByte) to = PutDecimal(r.MarkByte, PutBytes(",\"mark\":", to));
  return PutBytes("}\n", to);
}

char* PutLine(const DifRecord& r, std::string_view folderMembers, char* to) {
  *to++ = '{';
  to = PutBytes(folderMembers, to);
  to = Text(",\"name\":\"", ",\"name_hex\":\"", r.EntryName, to);
  to = Text(",\"ext\":\"", ",\"ext_hex\":\"", r.EntryExtension, to);
  to = Text(",\"title\":\"", ",\"title_hex\":\"", r.EntryTitle, to);
  return PutRest(r, to);
}

// The same line, its texts in pieces.
void PutLinePieces(const DifRecord& r, std::string_view folderMembers, RowPieces& out) {
  out.Bytes("{");
  out.Bytes(folderMembers);
  static const char* const kKeys[3][2] = {
      {",\"name\":\"", ",\"name_hex\":\""}, {",\"ext\":\"", ",\"ext_hex\":\""}, {",\"title\":\"", ",\"title_hex\":\""}};
  for (int text = 0; text < 3; ++text) {
    out.Bytes(kKeys[text][0]);
    const bool exact = out.Text(text, TextEscape::kJson);
    out.Bytes("\"");
    if (!exact) {
      out.Bytes(kKeys[text][1]);
      out.Hex(text);
      out.Bytes("\"");
    }
  }
  char rest[256];
  out.Bytes(std::string_view(rest, static_cast<std::size_t>(PutRest(r, rest) - rest)));
}

class JsonLinesWriter final : public RowWriter {
 public:
  explicit JsonLinesWriter(RunContext& run) : rows_(run, PutLine, PutLinePieces) {}

  void BeginFolder(const ExportedFolder& folder) override {
    if (folder.catalogued) rows_.Prefix(FolderMembers(folder));
  }
  void Record(const DifRecord& r) override { rows_.Record(r); }
  void CutRecord(const DifRecord& r, const TextPieces& pieces) override { rows_.CutRecord(r, pieces); }
  void Finish() override { rows_.Finish(); }

 private:
  RowOutput rows_;
};

}  // namespace

std::unique_ptr<RowWriter> MakeJsonLinesWriter(RunContext& run) { return std::make_unique<JsonLinesWriter>(run); }
