#include "export/archive_export.h"

#include <string>

#include "archive_store/store.h"
#include "dos/archive_host.h"
#include "dos/cp932.h"
#include "dos/platform.h"
#include "runtime/runtime.h"

namespace {

std::unique_ptr<RowWriter> MakeArchiveWriter(RunContext& run, ExportFormat format) {
  switch (format) {
    case ExportFormat::kJsonLines: return MakeArchiveJsonLinesWriter(run);
    case ExportFormat::kCsv: return MakeArchiveCsvWriter(run);
    case ExportFormat::kHtml: return MakeArchiveHtmlWriter(run);
  }
  return nullptr;
}

// The bytes of a text of lower-case hex digits (the info bytes as stored).
std::string FromHex(const std::string& hex) {
  auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
  std::string bytes;
  for (std::size_t at = 0; at + 1 < hex.size(); at += 2) {
    bytes += static_cast<char>(digit(hex[at]) << 4 | digit(hex[at + 1]));
  }
  return bytes;
}

// A record as the writers take it: its texts the Shift-JIS bytes read from
// the disk, which `held` keeps while the record points at them.
DifRecord AsDifRecord(const ArchivedRecord& r, std::string (&held)[4]) {
  held[0] = StoredSjis(r.name, r.nameHex);
  held[1] = StoredSjis(r.ext, r.extHex);
  held[2] = StoredSjis(r.title, r.titleHex);
  held[3] = FromHex(r.info);
  DifRecord d;
  d.EntryName = held[0];
  d.EntryExtension = held[1];
  d.EntryTitle = held[2];
  d.InfoBytes = held[3];
  d.FlagByte = static_cast<std::uint8_t>(r.flag);
  d.KindByte = static_cast<std::uint8_t>(r.kind);
  d.HasTailByte = r.tail.has_value();
  d.TailByte = static_cast<std::uint8_t>(r.tail.value_or(0));
  d.HasMarkByte = r.mark.has_value();
  d.MarkByte = static_cast<std::uint8_t>(r.mark.value_or(0));
  return d;
}

}  // namespace

bool ExportArchive(RunContext& run, ExportFormat format) {
  const std::string path = dos::ArchiveDatabasePath();
  if (path.empty()) {
    ErrorLine(dos::Sjis("DEVAZU: ") + dos::Sjis("アーカイブの場所がわかりません。DEVAZU_ARCHIVE か HOME を設定してください。"));
    return false;
  }
  // The database is opened before the writer writes anything: a database
  // that cannot be used leaves standard output empty.
  std::unique_ptr<ArchiveStore> store;
  try {
    if (dos::ArchiveExists(path)) store = std::make_unique<ArchiveStore>(path, false);
  } catch (const ArchiveFailure& f) {
    ErrorLine(f.message);
    return false;
  }
  std::unique_ptr<RowWriter> writer = MakeArchiveWriter(run, format);
  try {
    if (store) {
      for (const ArchivedDisk& disk : store->Disks()) {
        ExportedFolder folder;
        bool inFolder = false;
        std::string held[4];
        store->ReadDisk(
            disk,
            [&](const ArchivedFolder& f) {
              if (inFolder) writer->EndFolder(folder);
              folder = ExportedFolder();
              folder.disk = disk.label;
              folder.hostFolder = disk.hostFolder;
              folder.path = StoredSjis(f.path, f.pathHex);
              folder.name = StoredSjis(f.name, f.nameHex);
              folder.level = f.level;
              folder.catalogued = f.catalogued;
              folder.title = StoredSjis(f.title, f.titleHex);
              folder.cutShort = f.cutShort;
              writer->BeginFolder(folder);
              inFolder = true;
              CheckStopKey();
            },
            [&](const ArchivedFolder&, const ArchivedRecord& r) { writer->Record(AsDifRecord(r, held)); });
        if (inFolder) writer->EndFolder(folder);
      }
    }
  } catch (const ArchiveFailure& f) {
    // What was written stands unfinished; the status says so.
    ErrorLine(f.message);
    return false;
  }
  writer->Finish();
  return true;
}
