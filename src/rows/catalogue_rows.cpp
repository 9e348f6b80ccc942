#include "rows/catalogue_rows.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "dif/dif_file.h"
#include "dos/cp932.h"
#include "lib/s_en.h"
#include "lib/s_str.h"

namespace {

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

}  // namespace

bool ReadCatalogueRows(RunContext& run, RowWriter& writer, ExportedFolder& folder, FileNumber file,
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
    // reports pass them by, and so do the rows.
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

void NameFolder(ExportedFolder& folder, const std::string& root) {
  folder.level = 0;
  folder.name.clear();
  std::string_view inner(folder.path);
  inner.remove_prefix(std::min(root.size(), inner.size()));
  if (!inner.empty() && inner.back() == '\\') inner.remove_suffix(1);
  if (inner.empty()) return;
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

void ForEachTreeFolder(RunContext& run, FileNumber list, const TreeList& tree, const std::string& shownRoot,
                       const std::function<void(ExportedFolder& folder)>& each) {
  const std::string drive = tree.root.size() > 2 ? tree.root.substr(0, 1) : std::string();
  while (!run.AtEnd(list)) {
    ExportedFolder folder;
    folder.drive = drive;
    std::string text = ReadFolderText(run, list);
    folder.path = NormalizeFolderName(text, 2);
    // Only this drive's folders, as in the drive report: a tree name holding
    // a comma, a quote or a line end has split its line into pieces that
    // name no folder of this drive.
    if (!FolderOnDrive(folder.path, tree.root)) {
      const std::size_t drivePart = folder.path.size() >= 2 && folder.path[1] == ':' ? 2 : 0;
      const std::string shown = shownRoot.substr(0, shownRoot.size() - 1) + folder.path.substr(drivePart);
      ErrorLine(dos::Sjis("DEVAZU: ツリーファイルのフォルダ名 ") + (shownRoot == tree.root ? folder.path : shown) +
                dos::Sjis(" はこのドライブのフォルダではないので読みません。"));
      continue;
    }
    NameFolder(folder, tree.root);
    each(folder);
  }
}
