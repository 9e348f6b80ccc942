#include "listing/listing.h"

#include <string>

#include "dif/dif_file.h"
#include "dos/cp932.h"
#include "report/folder_table.h"
#include "runtime/runtime.h"

void ListFolder(std::int16_t omitAttributes) {
  const bool omit = omitAttributes != 0;

  const int probeFailure = ProbeFile("koru.dif");
  if (probeFailure != 0) {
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

  // The lines show the titles without their tab characters.
  WriteFolderTable(report, dif, TableLayout{omit, omit ? 66u : 60u, Tabs::kRemoved});
  CommitReport(report);
  CloseAllFiles();
}
