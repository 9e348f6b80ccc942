// JSON Lines: one object per record. The folder's members are the same in
// each of its records: RapidJSON's writer writes them once per folder, and
// they are copied in front of each record's own. A record's members are put
// straight into the output, its texts converted and escaped in one pass
// (export/text_put.h) as RapidJSON's writer escapes them.
#include "export/json_fields.h"
#include "export/output_stream.h"
#include "export/row_writer.h"
#include "export/text_put.h"

namespace {

class JsonLinesWriter final : public RowWriter {
 public:
  explicit JsonLinesWriter(RunContext& run) : out_(run) {}

  void BeginFolder(const ExportedFolder& folder) override {
    if (!folder.catalogued) return;
    folderMembers_ = FolderMembers(folder);
  }

  void Record(const DifRecord& r) override {
    // The keys, the numbers and the hex take less than 256 bytes.
    const std::size_t room = folderMembers_.size() + 256 + TextRoom(r.EntryName.size()) +
                             TextRoom(r.EntryExtension.size()) + TextRoom(r.EntryTitle.size()) +
                             2 * (r.EntryName.size() + r.EntryExtension.size() + r.EntryTitle.size() +
                                  r.InfoBytes.size());
    char* to = out_.Reserve(room);
    *to++ = '{';
    to = PutBytes(folderMembers_, to);
    to = Text(",\"name\":\"", ",\"name_hex\":\"", r.EntryName, to);
    to = Text(",\"ext\":\"", ",\"ext_hex\":\"", r.EntryExtension, to);
    to = Text(",\"title\":\"", ",\"title_hex\":\"", r.EntryTitle, to);
    to = PutBytes(",\"attributes\":\"", to);
    PutAttributeColumn(r.FlagByte, to);
    to = PutBytes("\",\"flag\":", to + 5);
    to = PutDecimal(r.FlagByte, to);
    to = PutBytes(",\"kind\":", to);
    to = PutDecimal(r.KindByte, to);
    to = PutBytes(",\"info\":\"", to);
    to = PutHex(r.InfoBytes, to);
    *to++ = '"';
    if (r.HasTailByte) to = PutDecimal(r.TailByte, PutBytes(",\"tail\":", to));
    if (r.HasMarkByte) to = PutDecimal(r.MarkByte, PutBytes(",\"mark\":", to));
    to = PutBytes("}\n", to);
    out_.Keep(to);
  }

  void Finish() override { out_.Drain(); }

 private:
  // The member, and its hex member when the text does not convert exactly.
  template <std::size_t N, std::size_t M>
  static char* Text(const char (&key)[N], const char (&hexKey)[M], std::string_view sjis, char* to) {
    bool exact;
    to = PutText(TextEscape::kJson, sjis, PutBytes(key, to), exact);
    *to++ = '"';
    if (!exact) {
      to = PutHex(sjis, PutBytes(hexKey, to));
      *to++ = '"';
    }
    return to;
  }

  OutputStream out_;
  std::string folderMembers_;
};

}  // namespace

std::unique_ptr<RowWriter> MakeJsonLinesWriter(RunContext& run) { return std::make_unique<JsonLinesWriter>(run); }
