// CSV as RFC 4180 has it: a header row, CR LF line ends, every text field in
// double quotes with its own double quotes doubled. UTF-8. A record's
// columns are put straight into the output (export/text_put.h).
#include <cstring>

#include "export/output_stream.h"
#include "export/row_writer.h"
#include "export/text_put.h"

namespace {

constexpr const char* kHeader =
    "drive,folder,folder_hex,folder_title,folder_title_hex,name,name_hex,ext,ext_hex,title,title_hex,"
    "attributes,flag,kind,info,tail,mark\r\n";

class CsvWriter final : public RowWriter {
 public:
  explicit CsvWriter(RunContext& run) : out_(run) { out_.Write(kHeader); }

  void BeginFolder(const ExportedFolder& folder) override {
    if (!folder.catalogued) return;
    // The folder's columns are the same on each of its rows.
    ExportText path, title;
    path.Set(folder.path);
    title.Set(folder.title);
    folderColumns_.clear();
    Quoted(folderColumns_, folder.drive);
    folderColumns_ += ',';
    TextColumns(folderColumns_, path);
    folderColumns_ += ',';
    TextColumns(folderColumns_, title);
    folderColumns_ += ',';
  }

  void Record(const DifRecord& r) override {
    // The numbers, the hex and the separators take less than 256 bytes.
    const std::size_t room = folderColumns_.size() + 256 + TextRoom(r.EntryName.size()) +
                             TextRoom(r.EntryExtension.size()) + TextRoom(r.EntryTitle.size()) +
                             2 * (r.EntryName.size() + r.EntryExtension.size() + r.EntryTitle.size() +
                                  r.InfoBytes.size());
    char* to = PutBytes(folderColumns_, out_.Reserve(room));
    to = Text(r.EntryName, to);
    *to++ = ',';
    to = Text(r.EntryExtension, to);
    *to++ = ',';
    to = Text(r.EntryTitle, to);
    to = PutBytes(",\"", to);
    PutAttributeColumn(r.FlagByte, to);
    to = PutBytes("\",", to + 5);
    to = PutDecimal(r.FlagByte, to);
    *to++ = ',';
    to = PutDecimal(r.KindByte, to);
    *to++ = ',';
    to = PutHex(r.InfoBytes, to);
    *to++ = ',';
    if (r.HasTailByte) to = PutDecimal(r.TailByte, to);
    *to++ = ',';
    if (r.HasMarkByte) to = PutDecimal(r.MarkByte, to);
    to = PutBytes("\r\n", to);
    out_.Keep(to);
  }

  void Finish() override { out_.Drain(); }

 private:
  static void Quoted(std::string& out, std::string_view text) {
    out += '"';
    for (std::size_t at; (at = text.find('"')) != std::string_view::npos;) {
      out.append(text.substr(0, at + 1)).append(1, '"');
      text.remove_prefix(at + 1);
    }
    out.append(text);
    out += '"';
  }
  // The text, then its bytes in hex when it does not convert exactly (an
  // empty column otherwise).
  static void TextColumns(std::string& out, const ExportText& text) {
    Quoted(out, text.utf8());
    out += ',';
    out += text.hex();
  }
  // A record's text put straight into the output: quoted, converted and
  // its quotes doubled in one pass, then its hex column.
  static char* Text(std::string_view sjis, char* to) {
    bool exact;
    *to++ = '"';
    to = PutText(TextEscape::kCsv, sjis, to, exact);
    to = PutBytes("\",", to);
    return exact ? to : PutHex(sjis, to);
  }

  OutputStream out_;
  std::string folderColumns_;
};

}  // namespace

std::unique_ptr<RowWriter> MakeCsvWriter(RunContext& run) { return std::make_unique<CsvWriter>(run); }
