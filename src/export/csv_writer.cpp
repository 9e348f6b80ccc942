// CSV as RFC 4180 has it: a header row, CR LF line ends, every text field in
// double quotes with its own double quotes doubled. UTF-8. A record's
// columns are put straight into the output (export/text_put.h).
//
// A spreadsheet opening the file runs a cell that begins with "=", "+", "-"
// or "@" as a formula (and one that begins with a tab or CR once it drops
// them): such a text is written after a "'", which makes the cell text. The
// JSON Lines keep every text exact; the hex columns are the bytes as read.
#include <cassert>
#include <cstring>

#include "export/row_output.h"
#include "export/row_writer.h"
#include "export/text_put.h"

namespace {

constexpr const char* kHeader =
    "drive,folder,folder_hex,folder_title,folder_title_hex,name,name_hex,ext,ext_hex,title,title_hex,"
    "attributes,flag,kind,info,tail,mark\r\n";

// Whether a cell that begins with the text runs as a formula. The bytes
// looked for are ASCII, the same in Shift-JIS and in UTF-8, and never the
// second byte of a character.
bool RunsAsFormula(std::string_view text) {
  return !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

// The quote that opens a cell, and the guard when the cell needs one.
char* OpenCell(std::string_view text, char* to) {
  *to++ = '"';
  if (RunsAsFormula(text)) *to++ = '\'';
  return to;
}

// A record's text put straight into the output: quoted, converted and its
// quotes doubled in one pass, then its hex column.
char* Text(std::string_view sjis, char* to) {
  bool exact;
  to = OpenCell(sjis, to);
  to = PutText(TextEscape::kCsv, sjis, to, exact);
  to = PutBytes("\",", to);
  return exact ? to : PutHex(sjis, to);
}

// The columns after the texts; less than 256 bytes.
char* PutRest(const DifRecord& r, char* to) {
  to = PutBytes(",\"", to);
  to = PutBytes("\",", PutAttributes(r.FlagByte, to));
  to = PutDecimal(r.FlagByte, to);
  *to++ = ',';
  to = PutDecimal(r.KindByte, to);
  *to++ = ',';
  to = PutHex(r.InfoBytes, to);
  *to++ = ',';
  if (r.HasTailByte) to = PutDecimal(r.TailByte, to);
  *to++ = ',';
  if (r.HasMarkByte) to = PutDecimal(r.MarkByte, to);
  return PutBytes("\r\n", to);
}

char* PutRow(const DifRecord& r, std::string_view folderColumns, char* to) {
  to = PutBytes(folderColumns, to);
  to = Text(r.EntryName, to);
  *to++ = ',';
  to = Text(r.EntryExtension, to);
  *to++ = ',';
  to = Text(r.EntryTitle, to);
  return PutRest(r, to);
}

// The same row, its texts in pieces.
void PutRowPieces(const DifRecord& r, std::string_view folderColumns, RowPieces& out) {
  out.Bytes(folderColumns);
  // What is kept of a text in part is its beginning.
  const std::string_view kept[3] = {r.EntryName, r.EntryExtension, r.EntryTitle};
  [[maybe_unused]] const std::uint64_t length[3] = {r.NameLength, r.ExtensionLength, r.TitleLength};
  for (int text = 0; text < 3; ++text) {
    assert(kept[text].size() <= length[text] && (kept[text].empty() == (length[text] == 0)));
    if (text > 0) out.Bytes(",");
    char open[2];
    out.Bytes(std::string_view(open, static_cast<std::size_t>(OpenCell(kept[text], open) - open)));
    const bool exact = out.Text(text, TextEscape::kCsv);
    out.Bytes("\",");
    if (!exact) out.Hex(text);
  }
  char rest[256];
  out.Bytes(std::string_view(rest, static_cast<std::size_t>(PutRest(r, rest) - rest)));
}

class CsvWriter final : public RowWriter {
 public:
  explicit CsvWriter(RunContext& run) : rows_(run, PutRow, PutRowPieces) { rows_.Raw(kHeader); }

  void BeginFolder(const ExportedFolder& folder) override {
    if (!folder.catalogued) return;
    // The folder's columns are the same on each of its rows.
    ExportText path, title;
    path.Set(folder.path);
    title.Set(folder.title);
    std::string columns;
    Quoted(columns, folder.drive);
    columns += ',';
    TextColumns(columns, path);
    columns += ',';
    TextColumns(columns, title);
    columns += ',';
    rows_.Prefix(columns);
  }

  void Record(const DifRecord& r) override { rows_.Record(r); }
  void CutRecord(const DifRecord& r, const TextPieces& pieces) override { rows_.CutRecord(r, pieces); }
  void Finish() override { rows_.Finish(); }

 private:
  static void Quoted(std::string& out, std::string_view text) {
    out += '"';
    if (RunsAsFormula(text)) out += '\'';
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

  RowOutput rows_;
};

}  // namespace

std::unique_ptr<RowWriter> MakeCsvWriter(RunContext& run) { return std::make_unique<CsvWriter>(run); }
