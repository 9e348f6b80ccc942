#include "export/export.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "dif/dif_file.h"
#include "dos/cp932.h"
#include "dos/platform.h"
#include "export/row_writer.h"
#include "lib/s_en.h"
#include "lib/s_str.h"
#include "runtime/runtime.h"
#include "tree/tree_list.h"

void RowWriter::CutRecord(const DifRecord& record, const TextPieces& pieces) {
  std::string texts[3];
  for (int text = 0; text < 3; ++text) {
    pieces(text, [&texts, text](std::string_view piece) { texts[text].append(piece); });
  }
  DifRecord whole = record;
  whole.EntryName = texts[0];
  whole.EntryExtension = texts[1];
  whole.EntryTitle = texts[2];
  whole.Cut = false;
  Record(whole);
}

std::size_t RowWriter::Records(std::string_view ahead, std::size_t atLeast) {
  DifRecord record;
  std::size_t used = 0;
  for (std::size_t n; used < atLeast && (n = TakeDifRecord(ahead.substr(used), record)) > 0; used += n) Record(record);
  return used;
}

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

constexpr std::size_t kRecordsAtOnce = 8 * 1024;

// The texts of a record that DifReader::NextKept kept only in part, read
// again from the file in pieces; the file is left where it was. A file that
// has become shorter since is input past the end.
void ReadCutTexts(RunContext& run, FileNumber file, const DifRecord& r, int text,
                  const std::function<void(std::string_view)>& piece) {
  const std::string_view kept[3] = {r.EntryName, r.EntryExtension, r.EntryTitle};
  const std::uint64_t length[3] = {r.NameLength, r.ExtensionLength, r.TitleLength};
  if (kept[text].size() == length[text]) {
    piece(kept[text]);
    return;
  }
  std::uint64_t start = r.Offset;
  for (int before = 0; before < text; ++before) start += length[before] + 1;
  const std::uint64_t after = run.FilePosition(file);
  run.SeekFile(file, start);
  for (std::uint64_t n = length[text]; n > 0;) {
    const std::string_view ahead = run.BufferedBytes(file);
    if (ahead.empty()) {
      run.TrapOnFile(file, dos::kPastEnd);
      return;
    }
    const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(n, ahead.size()));
    piece(ahead.substr(0, take));
    run.SkipBytes(file, take);
    n -= take;
  }
  run.SeekFile(file, after);
}

// One folder's catalogue, open as `file` (closed here), named in messages
// as `shown`. False when it ends inside a record: its records up to there
// are written and one line on standard error names it.
bool ExportCatalogue(RunContext& run, RowWriter& writer, ExportedFolder& folder, FileNumber file,
                     const std::string& shown) {
  folder.catalogued = true;
  folder.title = FolderTitleText(ReadDifHeader(run, file));
  folder.cutShort = false;
  writer.BeginFolder(folder);
  DifReader reader(run, file);
  DifRecord record;
  for (;;) {
    // The records that lie whole in the bytes read ahead go over together,
    // some 8 KiB of them; the STOP key is looked at once they are consumed.
    if (const std::size_t used = writer.Records(run.BufferedBytes(file), kRecordsAtOnce); used > 0) {
      run.SkipBytes(file, used);
      CheckStopKey();
      continue;
    }
    DifRead read;
    try {
      // In bounded memory: of a record longer than the read-ahead, the
      // texts that do not fit are read again when they are written.
      read = reader.NextKept(record, false);
    } catch (const FatalFailure& f) {
      // A record whose flag or kind byte is not there.
      if (f.number != dos::kPastEnd) throw;
      read = DifRead::kCutShort;
    }
    // Bytes after the last record that hold no LF are no record: the
    // reports pass them by, and so does the export.
    if (read == DifRead::kEnd || read == DifRead::kTrailingBytes) break;
    if (read == DifRead::kCutShort) {
      folder.cutShort = true;
      ErrorLine(dos::Sjis("DEVAZU: ") + shown + dos::Sjis(" はレコードの途中で終わっています。そこまでを書き出しました。"));
      break;
    }
    if (record.Cut) {
      writer.CutRecord(record, [&run, file, &record](int text, const std::function<void(std::string_view)>& piece) {
        ReadCutTexts(run, file, record, text, piece);
      });
    } else {
      writer.Record(record);
    }
    CheckStopKey();
  }
  run.CloseFile(file);
  writer.EndFolder(folder);
  return !folder.cutShort;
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
  const bool whole = ExportCatalogue(run, *writer, folder, run.OpenFile("koru.dif", dos::OpenMode::kReadBinary).file,
                                     folder.path + "KORU.DIF");
  writer->Finish();
  return whole;
}

bool ExportDrive(RunContext& run, ExportFormat format, char letter) {
  const std::string drive = letter != 0 ? std::string(1, letter) : std::string();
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
  while (!run.AtEnd(list)) {
    ExportedFolder folder;
    folder.drive = drive;
    std::string text = ReadFolderText(run, list);
    folder.path = NormalizeFolderName(text, 2);
    // Only this drive's folders, as in the drive report: a tree name holding
    // a comma, a quote or a line end has split its line into pieces that
    // name no folder of this drive.
    if (!FolderOnDrive(folder.path, tree.root)) {
      ErrorLine(dos::Sjis("DEVAZU: ツリーファイルのフォルダ名 ") + folder.path +
                dos::Sjis(" はこのドライブのフォルダではないので読みません。"));
      continue;
    }
    // The folder's own name and level, as the tree file gives them.
    std::string_view inner(folder.path);
    inner.remove_prefix(tree.root.size());
    if (!inner.empty() && inner.back() == '\\') inner.remove_suffix(1);
    if (!inner.empty()) {
      std::size_t nameStart = 0;
      folder.level = 1;
      for (std::size_t i = 0; i < inner.size(); ++i) {
        // A 0x5C that is a second byte is part of its character.
        if (IsLeadByte(static_cast<unsigned char>(inner[i]))) {
          ++i;
        } else if (inner[i] == '\\') {
          ++folder.level;
          nameStart = i + 1;
        }
      }
      folder.name = std::string(inner.substr(nameStart));
    }
    // A folder without a catalogue that can be opened has no records, as in
    // the drive report.
    if (FileNumber dif = run.OpenFile(folder.path + "koru.dif", dos::OpenMode::kReadBinary).file; dif != 0) {
      whole = ExportCatalogue(run, *writer, folder, dif, folder.path + "KORU.DIF") && whole;
    } else {
      writer->BeginFolder(folder);
      writer->EndFolder(folder);
    }
  }
  writer->Finish();
  run.CloseAllFiles();
  run.DeleteFile(run.TreeListPath);
  return whole;
}
