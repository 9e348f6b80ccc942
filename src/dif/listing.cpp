#include "dif/listing.h"

#include <string>

#include "dif/dif_file.h"
#include "dif/report_fields.h"
#include "dos/cp932.h"
#include "main/runtime.h"

namespace {

constexpr std::size_t kStopPollBytes = 64 * 1024;

}  // namespace

void ListFolder(std::int16_t omitAttributes) {
  const bool omit = omitAttributes != 0;

  LastError = 0;
  FileNumber probe = OpenFile("koru.dif", dos::OpenMode::kRead);
  const int probeFailure = LastError;
  CloseFile(probe);
  if (LastError != 0) {
    ConsoleLine(dos::Sjis("KORU.DIF がみつかりません。"));
    if (probeFailure == dos::kAccess) ErrorLine(UnreadableLine("koru.dif"));
    return;
  }

  FileNumber dif = OpenFile("koru.dif", dos::OpenMode::kReadBinary);
  // The report of the last run stays until this one is whole.
  FileNumber report = OpenReport("DEVAZU.txt");

  const DifHeader header = ReadDifHeader(dif);
  WorkTitle = FolderTitleText(header);
  WriteReportLine(report, "Directory:" + WorkTitle.substr(0, 60));
  ConsoleLine("Directory:" + WorkTitle);

  WriteReportLine(report, TableHeader(omit));
  WriteReportLine(report, TableRule(omit));

  // The count is shown whole, so it is kept wider than the 16 bits of old.
  long listedCount = 0;
  DifRecordView record;
  char line[kTableLineRoom];
  // A file that ends inside a record's extension or title ends the records
  // there, as at a clean end.
  const std::size_t titleWidth = omit ? 66 : 60;
  for (;;) {
    // The records that lie whole in the bytes read ahead, in one loop over
    // up to 64 KiB of them; the STOP key is looked at once they are consumed.
    const std::string_view ahead = BufferedBytes(dif);
    std::size_t used = 0;
    while (used < kStopPollBytes) {
      const std::size_t n = TakeDifRecord(ahead.substr(used), record);
      if (n == 0) break;
      used += n;
      if (record.KindByte != 3 && record.KindByte != 4) continue;
      // The line shows the title without its tab characters.
      if (char* at = ReportLineRoom(report, kTableLineRoom + 2)) {
        const std::size_t length = PutTableLine(at, record, omit, titleWidth, Tabs::kRemoved);
        at[length] = '\r';
        at[length + 1] = '\n';
        ReportLinePut(report, length + 2);
      } else {
        const std::size_t length = PutTableLine(line, record, omit, titleWidth, Tabs::kRemoved);
        WriteReportLine(report, std::string_view(line, length));
      }
      ++listedCount;
    }
    if (used > 0) {
      SkipBytes(dif, used);
      continue;
    }
    // A record that runs past the bytes read ahead, or the end.
    if (ReadDifRecordKept(dif, record, true) != DifRead::kRecord) break;
    if (record.KindByte != 3 && record.KindByte != 4) continue;
    const std::size_t length = PutTableLine(line, record, omit, titleWidth, Tabs::kRemoved);
    WriteReportLine(report, std::string_view(line, length));
    ++listedCount;
  }

  WriteReportLine(report, TableRule(omit));
  WriteReportLine(report, FooterLine(listedCount));
  CommitReport(report);
  CloseAllFiles();
}
