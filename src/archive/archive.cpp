#include "archive/archive.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "archive_store/folded_scan.h"
#include "archive_store/folding.h"
#include "archive_store/store.h"
#include "dif/dif_file.h"
#include "dos/archive_host.h"
#include "dos/cp932.h"
#include "dos/platform.h"
#include "json/record_json.h"
#include "rows/catalogue_rows.h"
#include "rows/row_writer.h"
#include "tree/tree_list.h"

namespace {

// A line on standard error that begins with the program's name.
void Tell(const std::string& text) { ErrorLine(dos::Sjis("DEVAZU: ") + text); }

// The database's path, or empty (told) when there is none to be had.
std::string DatabasePath() {
  const std::string path = dos::ArchiveDatabasePath();
  if (path.empty()) {
    Tell(dos::Sjis("アーカイブの場所がわかりません。DEVAZU_ARCHIVE か HOME を設定してください。"));
  }
  return path;
}

// A host text (UTF-8) for the console, which takes Shift-JIS.
std::string HostText(const std::string& host) {
  std::string sjis;
  return dos::Utf8ToCp932(host, sjis) ? sjis : host;
}

// Every folder under the drive's root `root` ("Z:\") that holds a KORU.DIF,
// found by walking its folders, in the byte order of their paths. Folders
// reached by a symbolic link are not walked: a link back up would never end.
std::vector<std::string> CataloguedFolders(RunContext& run, const std::string& root) {
  std::vector<std::string> found, pending{root};
  dos::Platform& host = dos::Host();
  while (!pending.empty()) {
    const std::string folder = std::move(pending.back());
    pending.pop_back();
    if (run.LocateFile(folder + "KORU.DIF") == 0) found.push_back(folder);
    int listing = 0;
    if (host.OpenListing(folder + "*.*", listing) != dos::kOk) continue;
    std::string name;
    while (host.NextEntry(listing, name) == dos::kOk) {
      dos::FolderEntry entry;
      if (host.DescribeEntry(listing, entry, dos::EntryDetail::kKindOnly) != dos::kOk || !entry.isFolder) continue;
      const std::string sub = folder + name + "\\";
      dos::FileIdentity identity;
      if (host.Identify(folder + name, identity) != dos::kOk || identity.isLink) continue;
      pending.push_back(sub);
    }
    host.CloseListing(listing);
    CheckStopKey();
  }
  std::sort(found.begin(), found.end());
  return found;
}

// Reads one folder's catalogue into the writer: false (told) when it could
// not be read whole.
bool AddFolder(RunContext& run, RowWriter& writer, ExportedFolder& folder, const std::string& shownRoot,
               const std::string& root, bool listedInTree) {
  const std::string shown = shownRoot + folder.path.substr(root.size()) + "KORU.DIF";
  Opened dif = run.OpenFile(folder.path + "koru.dif", dos::OpenMode::kReadBinary);
  if (!dif) {
    // A folder of the tree without a catalogue is kept as the export keeps it.
    if (dif.failure == dos::kFileNotFound || dif.failure == dos::kPathNotFound) {
      if (listedInTree) {
        writer.BeginFolder(folder);
        writer.EndFolder(folder);
      }
      return true;
    }
    Tell(shown + dos::Sjis(" を読めません (") + FailureText(dif.failure) + dos::Sjis(")。"));
    return false;
  }
  try {
    return ReadCatalogueRows(run, writer, folder, dif.file, shown);
  } catch (const FatalFailure& f) {
    // The records read up to there are kept; the rest of the disk is read.
    FileNumber file = dif.file;
    run.CloseFile(file);
    folder.cutShort = true;
    writer.EndFolder(folder);
    Tell(shown + dos::Sjis(" を最後まで読めません (") + FailureText(f.number) +
         dos::Sjis(")。読めたところまでを入れました。"));
    return false;
  }
}

}  // namespace

int AddDisk(RunContext& run, const std::string& folder, const std::optional<std::string>& label) {
  std::string real, last, reason;
  const char letter = dos::LendDrive(folder, real, last, reason);
  if (letter == 0) {
    Tell(HostText(folder) + dos::Sjis(" はディスクのフォルダとして読めません (") + reason + ")");
    return 1;
  }
  const std::string name = label.value_or(last);
  if (name.empty()) {
    Tell(dos::Sjis("ラベルが空です。--label= で名前をつけてください。"));
    return 1;
  }
  const std::string path = DatabasePath();
  if (path.empty()) return 1;
  if (const std::string problem = dos::PrepareArchiveDatabase(path); !problem.empty()) {
    Tell(dos::Sjis("アーカイブを作れません: ") + HostText(problem));
    return 1;
  }
  const std::string root = DriveRoot(letter);
  const std::string shownRoot = name + ":\\";
  bool whole = true;
  std::int64_t folders = 0, records = 0;
  try {
    ArchiveStore store(path, true);
    std::unique_ptr<RowWriter> writer = store.BeginAdd(name, real, shownRoot);
    const int tree = run.ProbeFile(root + "korutree.dat");
    if (tree == 0) {
      // The folders of the tree file in its order, as the drive report reads them.
      const TreeList list = BuildTreeList(run, letter, run.TempFolder + "treedata.kvd");
      FileNumber file = run.OpenFile(list.path, dos::OpenMode::kRead).file;
      if (file == 0) throw ProgramFailure{TreeListFailureMessage(list.path)};
      ForEachTreeFolder(run, file, list, shownRoot, [&](ExportedFolder& f) {
        f.drive.clear();
        whole = AddFolder(run, *writer, f, shownRoot, root, true) && whole;
      });
      run.CloseFile(file);
      run.DeleteFile(list.path);
    } else {
      if (tree != dos::kFileNotFound) {
        Tell(shownRoot + dos::Sjis("KORUTREE.DAT を読めません (") + FailureText(tree) +
             dos::Sjis(")。KORU.DIF のあるフォルダを探して読みます。"));
        whole = false;
      }
      for (const std::string& at : CataloguedFolders(run, root)) {
        ExportedFolder f;
        f.path = at;
        NameFolder(f, root);
        whole = AddFolder(run, *writer, f, shownRoot, root, false) && whole;
      }
    }
    whole = store.CommitAdd(*writer, folders, records) && whole;
  } catch (const ArchiveFailure& f) {
    ErrorLine(f.message);
    return 1;
  }
  ConsoleLine(name + "\t" + std::to_string(folders) + "\t" + std::to_string(records));
  return whole ? 0 : 1;
}

int ListDisks(RunContext& run) {
  (void)run;
  const std::string path = DatabasePath();
  if (path.empty()) return 1;
  try {
    if (!dos::ArchiveExists(path)) return 0;
    ArchiveStore store(path, false);
    for (const ArchivedDisk& d : store.Disks()) {
      ConsoleLine(d.label + "\t" + std::to_string(d.folders) + "\t" + std::to_string(d.records) + "\t" +
                  HostText(d.hostFolder) + "\t" + d.added);
    }
  } catch (const ArchiveFailure& f) {
    ErrorLine(f.message);
    return 1;
  }
  return 0;
}

int RemoveDisk(RunContext& run, const std::string& label) {
  (void)run;
  const std::string path = DatabasePath();
  if (path.empty()) return 1;
  try {
    if (!dos::ArchiveExists(path) || !ArchiveStore(path, true).Remove(label)) {
      Tell(label + dos::Sjis(" というディスクはアーカイブにありません。"));
      return 1;
    }
  } catch (const ArchiveFailure& f) {
    ErrorLine(f.message);
    return 1;
  }
  return 0;
}

namespace {

void Member(JsonWriter& json, const char* key, const std::string& value) { JsonString(json, key, value); }
void Member(JsonWriter& json, const char* key, const char* hexKey, const std::string& value, const std::string& hex) {
  Member(json, key, value);
  if (!hex.empty()) Member(json, hexKey, hex);
}

// A hit as the export's JSON object, with the disk's label and host folder.
std::string JsonLine(const ArchivedDisk& d, const ArchivedFolder& f, const ArchivedRecord& r) {
  rapidjson::StringBuffer buffer;
  JsonWriter json(buffer);
  json.StartObject();
  Member(json, "drive", "");
  Member(json, "folder", "folder_hex", f.path, f.pathHex);
  Member(json, "folder_title", "folder_title_hex", f.title, f.titleHex);
  Member(json, "name", "name_hex", r.name, r.nameHex);
  Member(json, "ext", "ext_hex", r.ext, r.extHex);
  Member(json, "title", "title_hex", r.title, r.titleHex);
  Member(json, "attributes", AttributeColumn(static_cast<std::uint8_t>(r.flag)));
  json.Key("flag");
  json.Int(r.flag);
  json.Key("kind");
  json.Int(r.kind);
  Member(json, "info", r.info);
  if (r.tail) {
    json.Key("tail");
    json.Int(*r.tail);
  }
  if (r.mark) {
    json.Key("mark");
    json.Int(*r.mark);
  }
  Member(json, "disk", d.labelUtf8);
  Member(json, "host_folder", d.hostFolder);
  json.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

std::uint32_t StartAt(std::string_view starts, std::size_t i) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(starts.data()) + 4 * i;
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

int FindInArchive(RunContext& run, const std::string& text, bool jsonLines) {
  std::string utf8;
  dos::AppendCp932AsUtf8(text, utf8);
  const std::string needle = Folded(utf8);
  if (needle.empty()) {
    Tell(dos::Sjis("--find= には探す文字を続けてください。"));
    return 2;
  }
  const std::string path = DatabasePath();
  if (path.empty()) return 2;
  std::size_t hits = 0;
  try {
    if (!dos::ArchiveExists(path)) return 1;
    ArchiveStore store(path, false);
    store.BeginReading();
    std::vector<std::int64_t> ids;
    std::string out;  // JSON lines gathered into large writes
    auto drain = [&run, &out] {
      run.WriteOutput(out.data(), out.size());
      out.clear();
    };
    for (const ArchivedDisk& disk : store.Disks()) {
      ids.clear();
      const auto holds = [&needle](std::int64_t, std::string_view block) {
        return FindFolded(block, 0, needle) < block.size();
      };
      store.ScanFolded(disk, holds, [&](std::int64_t first, std::string_view block, std::string_view starts) {
        const std::size_t count = starts.size() / 4;
        for (std::size_t from = 0; from < block.size();) {
          const std::size_t offset = FindFolded(block, from, needle);
          if (offset == block.size()) break;
          // The record whose part holds the hit: the last that starts at or before it.
          std::size_t lo = 0, hi = count;
          while (hi - lo > 1) {
            const std::size_t mid = (lo + hi) / 2;
            (StartAt(starts, mid) <= offset ? lo : hi) = mid;
          }
          ids.push_back(first + static_cast<std::int64_t>(lo));
          from = lo + 1 < count ? StartAt(starts, lo + 1) : block.size();
        }
      });
      if (ids.empty()) continue;
      // In the order of the folders' paths, then of the records.
      const std::vector<ArchivedFolder> folders = store.Folders(disk);
      auto folderOf = [&folders](std::int64_t id) -> const ArchivedFolder& {
        auto it = std::upper_bound(folders.begin(), folders.end(), id,
                                   [](std::int64_t v, const ArchivedFolder& f) { return v < f.firstRecord; });
        return *(it - 1);
      };
      std::stable_sort(ids.begin(), ids.end(), [&](std::int64_t a, std::int64_t b) {
        return folderOf(a).rank < folderOf(b).rank;
      });
      for (std::int64_t id : ids) {
        const ArchivedFolder& f = folderOf(id);
        const ArchivedRecord r = store.RecordById(id);
        if (jsonLines) {
          out += JsonLine(disk, f, r);
          if (out.size() >= 256 * 1024) drain();
        } else {
          std::string shown = disk.label;
          shown += ':';
          shown += StoredSjis(f.path, f.pathHex);
          shown += StoredSjis(r.name, r.nameHex);
          if (!r.ext.empty() || !r.extHex.empty()) {
            shown += '.';
            shown += StoredSjis(r.ext, r.extHex);
          }
          shown += '\t';
          shown += StoredSjis(r.title, r.titleHex);
          ConsoleLine(shown);
        }
        ++hits;
      }
      CheckStopKey();
    }
    if (!out.empty()) drain();
  } catch (const ArchiveFailure& f) {
    ErrorLine(f.message);
    return 2;
  }
  return hits > 0 ? 0 : 1;
}
