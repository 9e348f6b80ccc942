#include "listing/listing.h"

#include <string>

#include "dif/dif_file.h"
#include "dos/cp932.h"
#include "report/folder_table.h"
#include "runtime/runtime.h"

void ListFolder(RunContext& run, bool omitAttributes) {
  const bool omit = omitAttributes;

  const int probeFailure = run.ProbeFile("koru.dif");
  if (probeFailure != 0) {
    ConsoleLine(dos::Sjis("KORU.DIF がみつかりません。"));
    if (probeFailure == dos::kAccess) ErrorLine(UnreadableLine("koru.dif"));
    return;
  }

  FileNumber dif = run.OpenFile("koru.dif", dos::OpenMode::kReadBinary).file;
  // The report of the last run stays until this one is whole.
  FileNumber report = run.OpenReport("DEVAZU.txt").file;

  const DifHeader header = ReadDifHeader(run, dif);
  run.WorkTitle = FolderTitleText(header);
  run.WriteReportLine(report, "Directory:" + run.WorkTitle.substr(0, 60));
  ConsoleLine("Directory:" + run.WorkTitle);

  // The lines show the titles without their tab characters.
  WriteFolderTable(run, report, dif, TableLayout{omit, omit ? 66u : 60u, Tabs::kRemoved});
  run.CommitReport(report);
  run.CloseAllFiles();
}
