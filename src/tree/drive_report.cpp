#include "tree/drive_report.h"

#include <string>

#include "dif/dif_file.h"
#include "dif/report_fields.h"
#include "dos/cp932.h"
#include "lib/s_en.h"
#include "tree/tree_list.h"

namespace {

constexpr std::size_t kHeadingCut = 60;
constexpr std::size_t kTitleCut = 60;

// One folder's section: heading, column header, a line per listed record,
// the record count and an empty line. The heading also goes to the console.
void WriteSection(FileNumber report, FileNumber dif, bool shortVariant) {
  WorkTitle = FolderTitleText(ReadDifHeader(dif));

  WriteReportLine(report, "Directory>" + WorkTitle.substr(0, kHeadingCut));
  WriteReportLine(report, TableHeader(shortVariant));
  WriteReportLine(report, TableRule(shortVariant));
  ConsoleLine("Directory>" + WorkTitle);

  // The true number of listed records, however many there are.
  const long count = PutTableLines(dif, report, shortVariant, kTitleCut, Tabs::kKept);
  WriteReportLine(report, TableRule(shortVariant));
  WriteReportLine(report, FooterLine(count));
  WriteReportLine(report, "");
  CloseFile(dif);
}

}  // namespace

void ReportDrive(std::int16_t shortVariant) {
  // The tree list gets a name of its own next to this one.
  TreeListPath = TempFolder + "treedata.kvd";
  if (!BuildTreeList()) return;

  FileNumber list = OpenFile(TreeListPath, dos::OpenMode::kRead);
  if (list == 0) throw ProgramFailure{TreeListFailureMessage(TreeListPath)};
  // The report of the last run stays until this one is whole.
  FileNumber report = OpenReport(TargetDrive + "DEVAZU_T.txt");

  static const std::string notOnDrive = dos::Sjis(" はこのドライブのフォルダではないので読みません。");
  do {
    std::string folder = ReadFolderText(list);
    LastError = 0;
    folder = NormalizeFolderName(folder, 2);
    if (!FolderOnDrive(folder, TargetDrive)) {
      // A tree name holding a comma, a quote or a line end has split its
      // line: the pieces name no folder of this drive.
      ErrorLine(dos::Sjis("DEVAZU: ツリーファイルのフォルダ名 ") + folder + notOnDrive);
      continue;
    }
    // A folder without a catalogue that can be opened is passed over.
    FileNumber dif = OpenFile(folder + "koru.dif", dos::OpenMode::kReadBinary);
    if (dif != 0) WriteSection(report, dif, shortVariant != 0);
  } while (!AtEnd(list));

  CommitReport(report);
  CloseAllFiles();
  // Still noted as pending: should this deletion fail, the end of the run
  // tries again.
  DeleteFile(TreeListPath);
}
