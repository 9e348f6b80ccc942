// CSV as RFC 4180 has it: a header row, CR LF line ends, every text field in
// double quotes with its own double quotes doubled. UTF-8.
#include <charconv>
#include <cstring>

#include "export/output_stream.h"
#include "export/row_writer.h"

namespace {

constexpr const char* kHeader =
    "drive,folder,folder_hex,folder_title,folder_title_hex,name,name_hex,ext,ext_hex,title,title_hex,"
    "attributes,flag,kind,info,tail,mark\r\n";

class CsvWriter final : public RowWriter {
 public:
  CsvWriter() { out_.Write(kHeader); }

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

  void Record(const DifRecordView& r) override {
    name_.Set(r.EntryName);
    extension_.Set(r.EntryExtension);
    title_.Set(r.EntryTitle);
    row_ = folderColumns_;
    TextColumns(row_, name_);
    row_ += ',';
    TextColumns(row_, extension_);
    row_ += ',';
    TextColumns(row_, title_);
    row_ += ",\"";
    char column[5];
    PutAttributeColumn(r.FlagByte, column);
    row_.append(column, 5);
    row_ += "\",";
    Number(r.FlagByte);
    row_ += ',';
    Number(r.KindByte);
    row_ += ',';
    AppendHex(row_, r.InfoBytes);
    row_ += ',';
    if (r.HasTailByte) Number(r.TailByte);
    row_ += ',';
    if (r.HasMarkByte) Number(r.MarkByte);
    row_ += "\r\n";
    out_.Write(row_);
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
  void Number(unsigned value) {
    char digits[4];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    row_.append(digits, end);
  }

  OutputStream out_;
  std::string folderColumns_;
  ExportText name_, extension_, title_;
  std::string row_;
};

}  // namespace

std::unique_ptr<RowWriter> MakeCsvWriter() { return std::make_unique<CsvWriter>(); }
