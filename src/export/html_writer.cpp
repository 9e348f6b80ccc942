// One HTML page to browse and search a catalogue: the page of page.html
// with the folders and their records as compact JSON in its data block.
// The JSON comes from RapidJSON's writer; on its way into the page "<", ">"
// and "&" become \u escapes, so no text can end the block or start markup.
// A page is for reading: of a text longer than kShownBytes it holds the
// start and says that it is cut (the JSON Lines keep every text whole), so
// that the writer and the browser hold a bounded amount per record.
#include <cstring>
#include <string_view>

#include "dos/cp932.h"
#include "export/json_fields.h"
#include "export/output_stream.h"
#include "export/page.h"
#include "export/row_writer.h"

namespace {

// Where the data goes in the page.
constexpr std::string_view kDataMark = "/*DEVAZU-DATA*/";

class HtmlWriter final : public RowWriter {
 public:
  explicit HtmlWriter(RunContext& run) : out_(run), json_(buffer_) {
    const std::string_view page = PageTemplate();
    const std::size_t at = page.find(kDataMark);
    head_ = page.substr(0, at);
    tail_ = at == std::string_view::npos ? std::string_view() : page.substr(at + kDataMark.size());
    out_.Write(head_);
    json_.StartObject();
    json_.Key("folders");
    json_.StartArray();
  }

  // [path, name, level, title, [records], state]: state 0 for a folder
  // without a catalogue, 1 with one, 2 with one cut inside a record.
  void BeginFolder(const ExportedFolder& folder) override {
    json_.StartArray();
    Text(folder.path);
    Text(folder.name);
    json_.Int(folder.level);
    Text(folder.title);
    catalogued_ = folder.catalogued;
  }

  // [name, ext, title, kind, flag] and, when a text is cut, a sixth
  // member: 1 for the name, 2 the extension, 4 the title, added together.
  // The page makes the attribute column of the flag byte as the reports do.
  void Record(const DifRecord& r) override {
    if (!inRecords_) {
      // The state is known only at the end: it comes after the records.
      json_.StartArray();
      inRecords_ = true;
    }
    json_.StartArray();
    unsigned cut = 0;
    const std::string_view texts[3] = {r.EntryName, r.EntryExtension, r.EntryTitle};
    const std::uint64_t lengths[3] = {r.NameLength, r.ExtensionLength, r.TitleLength};
    for (int t = 0; t < 3; ++t) {
      const std::uint64_t whole = r.Cut ? lengths[t] : texts[t].size();
      const std::string_view shown = Shown(texts[t]);
      if (shown.size() < whole) cut |= 1u << t;
      Text(shown);
    }
    json_.Uint(r.KindByte);
    json_.Uint(r.FlagByte);
    if (cut != 0) json_.Uint(cut);
    json_.EndArray();
    if (buffer_.GetSize() >= kDrainAt) Drain();
  }

  // What is kept of each text of a cut record is longer than the page
  // shows, so the texts are not read again.
  void CutRecord(const DifRecord& record, const TextPieces& pieces) override {
    (void)pieces;
    Record(record);
  }

  void EndFolder(const ExportedFolder& folder) override {
    if (!inRecords_) json_.StartArray();
    json_.EndArray();
    inRecords_ = false;
    json_.Int(!catalogued_ ? 0 : folder.cutShort ? 2 : 1);
    json_.EndArray();
    if (buffer_.GetSize() >= kDrainAt) Drain();
  }

  void Finish() override {
    json_.EndArray();
    json_.EndObject();
    Drain();
    out_.Write(tail_);
    out_.Drain();
  }

 private:
  static constexpr std::size_t kDrainAt = 64 * 1024;
  static constexpr std::size_t kShownBytes = 8 * 1024;
  static_assert(kShownBytes <= kKeptTextBytes, "a cut record keeps what the page shows");

  // The start of a text that the page shows, never half a double-byte
  // character.
  static std::string_view Shown(std::string_view sjis) {
    if (sjis.size() <= kShownBytes) return sjis;
    std::size_t end = 0;
    while (end < kShownBytes) {
      const std::size_t step = dos::IsLeadByte(static_cast<unsigned char>(sjis[end])) ? 2 : 1;
      if (end + step > kShownBytes) break;
      end += step;
    }
    return sjis.substr(0, end);
  }

  void Text(std::string_view sjis) {
    text_.Set(sjis);
    const std::string_view utf8 = text_.utf8();
    json_.String(utf8.data(), static_cast<rapidjson::SizeType>(utf8.size()));
  }

  // The JSON written so far into the page, "<", ">" and "&" as \u escapes
  // (they stand in JSON only inside strings, where the escape means the same).
  void Drain() {
    std::string_view json(buffer_.GetString(), buffer_.GetSize());
    for (std::size_t at; (at = json.find_first_of("<>&")) != std::string_view::npos;) {
      out_.Write(json.substr(0, at));
      out_.Write(json[at] == '<' ? "\\u003c" : json[at] == '>' ? "\\u003e" : "\\u0026");
      json.remove_prefix(at + 1);
    }
    out_.Write(json);
    buffer_.Clear();
  }

  OutputStream out_;
  rapidjson::StringBuffer buffer_;
  JsonWriter json_;
  std::string_view head_, tail_;
  ExportText text_;
  bool catalogued_ = false;
  bool inRecords_ = false;
};

}  // namespace

std::unique_ptr<RowWriter> MakeHtmlWriter(RunContext& run) { return std::make_unique<HtmlWriter>(run); }
