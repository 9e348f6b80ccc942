// JSON Lines: one object per record, written by RapidJSON's writer. The
// folder's members are the same in each of its records, so they are written
// once per folder and copied in front of each record's own.
#include "export/json_fields.h"
#include "export/output_stream.h"
#include "export/row_writer.h"

namespace {

class JsonLinesWriter final : public RowWriter {
 public:
  void BeginFolder(const ExportedFolder& folder) override {
    if (!folder.catalogued) return;
    folderMembers_ = FolderMembers(folder);
  }

  void Record(const DifRecordView& r) override {
    row_.Clear();
    json_.Reset(row_);
    fields_.Write(json_, r);
    // {, the folder's members, a comma, and the record's members with their }.
    out_.Put('{');
    out_.Write(folderMembers_);
    out_.Put(',');
    out_.Write(std::string_view(row_.GetString() + 1, row_.GetSize() - 1));
    out_.Put('\n');
  }

  void Finish() override { out_.Drain(); }

 private:
  OutputStream out_;
  rapidjson::StringBuffer row_;
  rapidjson::Writer<rapidjson::StringBuffer> json_;
  RecordFields fields_;
  std::string folderMembers_;
};

}  // namespace

std::unique_ptr<RowWriter> MakeJsonLinesWriter() { return std::make_unique<JsonLinesWriter>(); }
