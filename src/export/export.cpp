#include "export/export.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "dif/dif_file.h"
#include "dos/cp932.h"
#include "dos/platform.h"
#include "export/row_writer.h"
#include "rows/catalogue_rows.h"
#include "lib/s_en.h"
#include "lib/s_str.h"
#include "runtime/runtime.h"
#include "tree/tree_list.h"

std::optional<ExportFormat> ExportFormatNamed(const std::string& name) {
  if (name == "jsonl") return ExportFormat::kJsonLines;
  if (name == "csv") return ExportFormat::kCsv;
  if (name == "html") return ExportFormat::kHtml;
  return std::nullopt;
}

namespace {

std::unique_ptr<RowWriter> MakeWriter(RunContext& run, ExportFormat format) {
  switch (format) {
    case ExportFormat::kJsonLines: return MakeJsonLinesWriter(run);
    case ExportFormat::kCsv: return MakeCsvWriter(run);
    case ExportFormat::kHtml: return MakeHtmlWriter(run);
  }
  return nullptr;
}

// Whether the file opens: the failure of the open, 0 when it did.
int OpenFailure(RunContext& run, const std::string& path) {
  Opened probe = run.OpenFile(path, dos::OpenMode::kRead);
  if (probe) run.CloseFile(probe.file);
  return probe.failure;
}

}  // namespace

bool ExportFolder(RunContext& run, ExportFormat format) {
  if (const int failure = OpenFailure(run, "koru.dif"); failure != 0) {
    ErrorLine(dos::Sjis("DEVAZU: KORU.DIF がみつかりません。"));
    if (failure == dos::kAccess) ErrorLine(UnreadableLine("koru.dif"));
    return false;
  }
  std::unique_ptr<RowWriter> writer = MakeWriter(run, format);
  ExportedFolder folder;
  // The folder as the user is shown it, from its drive's root.
  folder.path = dos::Host().FullPath("koru.dif");
  folder.path.resize(folder.path.size() - std::string("KORU.DIF").size());
  if (folder.path.size() >= 2 && folder.path[1] == ':') folder.drive = folder.path.substr(0, 1);
  const bool whole = ReadCatalogueRows(run, *writer, folder, run.OpenFile("koru.dif", dos::OpenMode::kReadBinary).file,
                                     folder.path + "KORU.DIF");
  writer->Finish();
  return whole;
}

bool ExportDrive(RunContext& run, ExportFormat format, char letter) {
  const std::string root = DriveRoot(letter);
  // Told before the tree list is made, on standard error: standard output
  // carries only data.
  if (const int failure = OpenFailure(run, root + "korutree.dat"); failure != 0) {
    ErrorLine(dos::Sjis("DEVAZU: ") + root + dos::Sjis("KORUTREE.DAT がみつかりません"));
    // Why: a drive not set up, or a tree file that may not be read.
    const std::string problem = letter >= 'A' && letter <= 'Z' ? DriveProblemLine(letter) : std::string();
    if (!problem.empty()) {
      ErrorLine(problem);
    } else if (failure == dos::kAccess) {
      ErrorLine(UnreadableLine(root + "korutree.dat"));
    }
    return false;
  }
  run.TreeListPath = run.TempFolder + "treedata.kvd";
  const TreeList tree = BuildTreeList(run, letter, run.TreeListPath);
  if (!tree.built) return false;
  run.TreeListPath = tree.path;
  FileNumber list = run.OpenFile(run.TreeListPath, dos::OpenMode::kRead).file;
  if (list == 0) throw ProgramFailure{TreeListFailureMessage(run.TreeListPath)};

  std::unique_ptr<RowWriter> writer = MakeWriter(run, format);
  bool whole = true;
  ForEachTreeFolder(run, list, tree, tree.root, [&](ExportedFolder& folder) {
    // A folder without a catalogue that can be opened has no records, as in
    // the drive report.
    if (FileNumber dif = run.OpenFile(folder.path + "koru.dif", dos::OpenMode::kReadBinary).file; dif != 0) {
      whole = ReadCatalogueRows(run, *writer, folder, dif, folder.path + "KORU.DIF") && whole;
    } else {
      writer->BeginFolder(folder);
      writer->EndFolder(folder);
    }
  });
  writer->Finish();
  run.CloseAllFiles();
  run.DeleteFile(run.TreeListPath);
  return whole;
}
