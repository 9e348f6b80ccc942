#include "dif/listing.h"

#include <cstring>
#include <string>

#include "dif/dif_file.h"
#include "dif/report_fields.h"
#include "dos/cp932.h"
#include "main/runtime.h"

namespace {

const char* const kHeaderWithAttributes = "Filename    |File |Title";
const char* const kHeaderWithoutAttributes = "Filename    |Title";
const char* const kRuleWithAttributes =
    "------------+-----+------------------------------------------------------------";
const char* const kRuleWithoutAttributes =
    "------------+------------------------------------------------------------------";

}  // namespace

void AppendTableLine(std::string& line, const DifRecord& record, bool omitAttributes,
                     std::size_t titleWidth) {
  // The fixed part in one go: spaces, then each field copied over them.
  const std::size_t at = line.size();
  line.append(omitAttributes ? 13 : 19, ' ');
  char* p = line.data() + at;
  std::memcpy(p, record.EntryName.data(), FixedFieldBytes(record.EntryName, 8));
  std::memcpy(p + 8, record.EntryExtension.data(), FixedFieldBytes(record.EntryExtension, 4));
  p[12] = '|';
  if (!omitAttributes) {
    std::memcpy(p + 13, AttributeColumn(record.FlagByte).data(), 5);
    p[18] = '|';
  }
  AppendTitleCut(line, record.EntryTitle, titleWidth);
}

void ListFolder(std::int16_t omitAttributes) {
  const bool omit = omitAttributes != 0;

  LastError = 0;
  FileNumber probe = OpenFile("koru.dif", dos::OpenMode::kRead);
  CloseFile(probe);
  if (LastError != 0) {
    ConsoleLine(dos::Sjis("KORU.DIF がみつかりません。"));
    return;
  }

  FileNumber dif = OpenFile("koru.dif", dos::OpenMode::kReadBinary);
  FileNumber report = OpenFile("DEVAZU.txt", dos::OpenMode::kWrite);

  const DifHeader header = ReadDifHeader(dif);
  WorkTitle = FolderTitleText(header);
  WriteReportLine(report, "Directory:" + WorkTitle.substr(0, 60));
  ConsoleLine("Directory:" + WorkTitle);

  const char* rule = omit ? kRuleWithoutAttributes : kRuleWithAttributes;
  WriteReportLine(report, omit ? kHeaderWithoutAttributes : kHeaderWithAttributes);
  WriteReportLine(report, rule);

  // The count is shown whole, so it is kept wider than the 16 bits of old.
  long listedCount = 0;
  DifRecord record;
  std::string line;
  // A file that ends inside a record's extension or title ends the records
  // there, as at a clean end.
  while (ReadDifRecord(dif, record) == DifRead::kRecord) {
    RemoveTabs(record.EntryTitle);
    if (record.KindByte != 3 && record.KindByte != 4) continue;
    line.clear();
    AppendTableLine(line, record, omit, omit ? 66 : 60);
    WriteReportLine(report, line);
    ++listedCount;
  }

  WriteReportLine(report, rule);
  line.assign("File number: ");
  AppendCountField(line, listedCount);
  WriteReportLine(report, line);
  CloseAllFiles();
}
