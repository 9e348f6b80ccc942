// JSON Lines: one object per record, written by RapidJSON's writer.
#include <rapidjson/writer.h>

#include "export/output_stream.h"
#include "export/row_writer.h"

namespace {

class JsonLinesWriter final : public RowWriter {
 public:
  JsonLinesWriter() : json_(out_) {}

  void BeginFolder(const ExportedFolder& folder) override {
    if (!folder.catalogued) return;
    drive_ = folder.drive;
    path_.Set(folder.path);
    title_.Set(folder.title);
  }

  void Record(const DifRecordView& r) override {
    name_.Set(r.EntryName);
    extension_.Set(r.EntryExtension);
    entryTitle_.Set(r.EntryTitle);
    json_.StartObject();
    String("drive", drive_);
    Text("folder", "folder_hex", path_);
    Text("folder_title", "folder_title_hex", title_);
    Text("name", "name_hex", name_);
    Text("ext", "ext_hex", extension_);
    Text("title", "title_hex", entryTitle_);
    char column[5];
    PutAttributeColumn(r.FlagByte, column);
    String("attributes", std::string_view(column, 5));
    json_.Key("flag");
    json_.Uint(r.FlagByte);
    json_.Key("kind");
    json_.Uint(r.KindByte);
    info_.clear();
    AppendHex(info_, r.InfoBytes);
    String("info", info_);
    if (r.HasTailByte) {
      json_.Key("tail");
      json_.Uint(r.TailByte);
    }
    if (r.HasMarkByte) {
      json_.Key("mark");
      json_.Uint(r.MarkByte);
    }
    json_.EndObject();
    out_.Put('\n');
    json_.Reset(out_);
  }

  void Finish() override { out_.Drain(); }

 private:
  void String(const char* key, std::string_view value) {
    json_.Key(key);
    json_.String(value.data(), static_cast<rapidjson::SizeType>(value.size()));
  }
  // The text, and its bytes only when it does not convert exactly.
  void Text(const char* key, const char* hexKey, const ExportText& text) {
    String(key, text.utf8);
    if (!text.exact) String(hexKey, text.hex);
  }

  OutputStream out_;
  rapidjson::Writer<OutputStream> json_;
  std::string drive_;
  ExportText path_, title_, name_, extension_, entryTitle_;
  std::string info_;
};

}  // namespace

std::unique_ptr<RowWriter> MakeJsonLinesWriter() { return std::make_unique<JsonLinesWriter>(); }
