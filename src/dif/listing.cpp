#include "dif/listing.h"

#include <string>

#include "dif/dif_file.h"
#include "dif/report_fields.h"
#include "dos/cp932.h"
#include "main/runtime.h"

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
  // The line shows the title without its tab characters.
  const long listedCount = PutTableLines(dif, report, omit, omit ? 66 : 60, Tabs::kRemoved);

  WriteReportLine(report, TableRule(omit));
  WriteReportLine(report, FooterLine(listedCount));
  CommitReport(report);
  CloseAllFiles();
}
