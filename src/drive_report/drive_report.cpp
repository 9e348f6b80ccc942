#include "drive_report/drive_report.h"

#include <string>

#include "dif/dif_file.h"
#include "dos/cp932.h"
#include "report/folder_table.h"
#include "tree/tree_list.h"

namespace {

constexpr std::size_t kHeadingCut = 60;
constexpr std::size_t kTitleCut = 60;

// The texts a section is put together in, their room kept from folder to
// folder.
struct SectionRoom {
  DifHeader header;
  std::string line;
};

// One folder's section: heading, column header, a line per listed record,
// the record count and an empty line. The heading also goes to the console.
void WriteSection(RunContext& run, FileNumber report, FileNumber dif, bool shortVariant, SectionRoom& room) {
  ReadDifHeader(run, dif, room.header);
  FolderTitleText(room.header, run.WorkTitle);

  std::string& line = room.line;
  line.assign("Directory>").append(run.WorkTitle, 0, kHeadingCut);
  run.WriteReportLine(report, line);
  line.assign("Directory>").append(run.WorkTitle).append(1, '\n');
  ConsoleText(line);
  WriteFolderTable(run, report, dif, TableLayout{shortVariant, kTitleCut, Tabs::kKept});
  run.WriteReportLine(report, "");
  run.CloseFile(dif);
}

}  // namespace

void ReportDrive(RunContext& run, char drive, bool shortVariant) {
  // The tree list gets a name of its own next to this one.
  run.TreeListPath = run.TempFolder + "treedata.kvd";
  const TreeList tree = BuildTreeList(run, drive, run.TreeListPath);
  if (!tree.built) return;
  run.TreeListPath = tree.path;

  FileNumber list = run.OpenFile(run.TreeListPath, dos::OpenMode::kRead).file;
  if (list == 0) throw ProgramFailure{TreeListFailureMessage(run.TreeListPath)};
  // The report of the last run stays until this one is whole.
  FileNumber report = run.OpenReport(tree.root + "DEVAZU_T.txt").file;

  std::string difPath;
  SectionRoom room;
  WalkTreeFolders(run, list, tree.root, [&](const std::string& folder) {
    // A folder without a catalogue that can be opened is passed over.
    difPath.assign(folder).append("koru.dif");
    FileNumber dif = run.OpenFile(difPath, dos::OpenMode::kReadBinary).file;
    if (dif != 0) WriteSection(run, report, dif, shortVariant, room);
  });

  run.CommitReport(report);
  run.CloseAllFiles();
  // Still noted as pending: should this deletion fail, the end of the run
  // tries again.
  run.DeleteFile(run.TreeListPath);
}
