#include "verify/verify.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "dif/dif_file.h"
#include "dos/cp932.h"
#include "dos/dos_names.h"
#include "dos/entry_time.h"
#include "dos/platform.h"
#include "json/record_json.h"
#include "tree/tree_list.h"

namespace {

// The folder entries of kinds the records name: a file (kinds 3 and 4) or a
// folder (kind 1). A record of any other kind names an entry of its name
// whatever it is, and is never missing.
enum class Wants { kFile, kFolder, kAny };

Wants WantsOf(std::uint8_t kind) {
  if (kind == 1) return Wants::kFolder;
  if (IsListed(kind)) return Wants::kFile;
  return Wants::kAny;
}

// A folder's entries with their names as the directory search shows them
// (dos::FoundName), sorted by those names; entries of one name stand in the
// host's order. Only what a comparison needs is held: the names one after
// another in one text, and eight bytes an entry.
class FolderEntries {
 public:
  struct Entry {
    std::uint32_t at = 0;      // its name: `length` bytes of names_ from `at`
    std::uint16_t length = 0;  // (a host name has at most 255 bytes)
    bool isFolder = false;
    bool named = false;  // a record has named it
  };
  static_assert(sizeof(Entry) == 8);

  // Lists the folder that `pattern`'s last component is in: the listing's
  // failure (75 for a folder that may not be listed, 76 for none there).
  int List(const std::string& pattern) {
    int failure = Fill(pattern, kCountedFrom);
    if (failure == kTooMany) {
      // A big folder's entries are counted first, so that their room is
      // taken once: grown by doubling, the room of a million names would
      // for a moment be held twice over.
      std::size_t count = 0, bytes = 0;
      failure = Count(pattern, count, bytes);
      if (failure == dos::kOk) {
        entries_.reserve(count);
        names_.reserve(bytes);
        failure = Fill(pattern, std::numeric_limits<std::size_t>::max());
      }
    }
    if (failure != dos::kOk) return failure;
    std::sort(entries_.begin(), entries_.end(), [this](const Entry& a, const Entry& b) {
      const int c = Name(a).compare(Name(b));
      return c < 0 || (c == 0 && a.at < b.at);
    });
    return dos::kOk;
  }

  std::string_view Name(const Entry& e) const { return std::string_view(names_).substr(e.at, e.length); }
  // An entry to be shown whole: its size and time, once described.
  struct Described {
    const Entry* entry;
    const char* word;  // the difference it is
    std::uint64_t size = 0;
    std::int64_t modified = 0;
  };
  // Describes the entries of `shown` (those of this listing, listed again
  // from `pattern`): only these are asked of the host for their size and
  // time. One that has changed meanwhile keeps 0 for both.
  void Describe(const std::string& pattern, std::vector<Described>& shown) {
    std::vector<Described*> byPlace;
    for (Described& d : shown) byPlace.push_back(&d);
    std::sort(byPlace.begin(), byPlace.end(), [](const Described* a, const Described* b) { return a->entry->at < b->entry->at; });
    OpenedListing l(pattern);
    if (l.failure != dos::kOk) return;
    // The entries come again in the order they were held in: each one's
    // place in names_ follows from the names before it.
    std::uint32_t at = 0;
    std::size_t next = 0;
    dos::FolderEntry entry;
    while (next < byPlace.size() && l.host.NextEntry(l.listing, name_) == dos::kOk) {
      if (l.host.DescribeEntry(l.listing, entry, dos::EntryDetail::kKindOnly) != dos::kOk) continue;
      const std::uint32_t here = at;
      at += static_cast<std::uint32_t>(name_.size());
      while (next < byPlace.size() && byPlace[next]->entry->at < here) ++next;
      if (next == byPlace.size() || byPlace[next]->entry->at != here) continue;
      Described& d = *byPlace[next++];
      if (Name(*d.entry) != name_) continue;
      if (l.host.DescribeEntry(l.listing, entry, dos::EntryDetail::kWhole) == dos::kOk) {
        d.size = entry.size;
        d.modified = entry.modified;
      }
    }
  }

  // Notes that a record of kind `wants` names the entry `key` (a name as the
  // directory search shows it); false when no entry of that name and kind
  // is there. Of several entries of the name (host names that differ in
  // case alone) a record takes one not yet named.
  bool Claim(std::string_view key, Wants wants) {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), key, Less{this});
    Entry* fits = nullptr;
    for (; it != entries_.end() && Name(*it) == key; ++it) {
      if (wants != Wants::kAny && it->isFolder != (wants == Wants::kFolder)) continue;
      if (!it->named) {
        it->named = true;
        return true;
      }
      if (!fits) fits = &*it;
    }
    // Another record of the same name has taken the entry: it is there.
    return fits != nullptr;
  }

  const std::vector<Entry>& All() const { return entries_; }

 private:
  struct Less {
    const FolderEntries* of;
    bool operator()(const Entry& e, std::string_view key) const { return of->Name(e) < key; }
  };
  // Past this many entries a folder is counted before it is held.
  static constexpr std::size_t kCountedFrom = 1 << 16;
  static constexpr int kTooMany = -1;

  // The listing opened on `pattern`, closed again at whatever end.
  struct OpenedListing {
    dos::Platform& host = dos::Host();
    int listing = 0;
    int failure;
    explicit OpenedListing(const std::string& pattern) : failure(host.OpenListing(pattern, listing)) {}
    ~OpenedListing() {
      if (failure == dos::kOk) host.CloseListing(listing);
    }
  };

  // The entries into entries_ and names_, at most `most` of them (else
  // kTooMany).
  int Fill(const std::string& pattern, std::size_t most) {
    entries_.clear();
    names_.clear();
    OpenedListing l(pattern);
    if (l.failure != dos::kOk) return l.failure;
    dos::FolderEntry entry;
    for (std::size_t n = 1; l.host.NextEntry(l.listing, name_) == dos::kOk; ++n) {
      if (n % 4096 == 0) CheckStopKey();
      // An entry gone meanwhile, or one that is neither a file nor a folder
      // (a pipe, a device), is no entry to DOS: the directory search passes
      // it by as well.
      if (l.host.DescribeEntry(l.listing, entry, dos::EntryDetail::kKindOnly) != dos::kOk) continue;
      if (entries_.size() == most) return kTooMany;
      entries_.push_back(
          Entry{static_cast<std::uint32_t>(names_.size()), static_cast<std::uint16_t>(name_.size()), entry.isFolder});
      names_ += name_;
    }
    return dos::kOk;
  }

  // How many entries the folder lists, and the bytes of their names.
  int Count(const std::string& pattern, std::size_t& count, std::size_t& bytes) {
    OpenedListing l(pattern);
    if (l.failure != dos::kOk) return l.failure;
    for (; l.host.NextEntry(l.listing, name_) == dos::kOk; ++count) {
      bytes += name_.size();
      if (count % 4096 == 0) CheckStopKey();
    }
    return dos::kOk;
  }

  std::vector<Entry> entries_;
  std::string names_;
  std::string name_;
};

// The name and extension parts of a found name, split at its last ".".
void SplitName(std::string_view name, std::string_view& stem, std::string_view& ext) {
  const std::size_t dot = name.rfind('.');
  stem = dot == std::string_view::npos ? name : name.substr(0, dot);
  ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

// The catalogue's own files, and the reports and temporary files this
// program leaves: never entries no record names, wherever they stand.
bool IsOwnFile(std::string_view name) {
  static constexpr std::string_view kOwn[] = {"KORU.DIF", "KORUTREE.DAT", "DEVAZU.TXT", "DEVAZU_T.TXT",
                                              "KORU.TMP", "TREEDATA.KVD"};
  for (std::string_view own : kOwn) {
    if (name == own) return true;
  }
  std::string_view stem, ext;
  SplitName(name, stem, ext);
  // The check's report of a list, and a tree list of its own name.
  return ext == "ECK" || (ext == "KVD" && stem.starts_with("TREEDATA-"));
}

// Where the differences go, in the order they are found.
class Differences {
 public:
  Differences(RunContext& run, VerifyOutput output) : run_(run), output_(output), json_(buffer_) {}

  bool Any() const { return any_; }

  // A record whose entry is not in the folder `folder` ("D:\PHOTOS\").
  void Missing(const std::string& folder, const DifRecord& r) {
    if (output_ == VerifyOutput::kLines) {
      path_.assign(folder).append(r.EntryName);
      if (!r.EntryExtension.empty()) path_.append(".").append(r.EntryExtension);
      if (r.KindByte == 1) path_ += '\\';
      Line("missing", path_);
      return;
    }
    Begin("missing", folder);
    RecordMembers(json_, r);
    End();
  }

  // An entry of the folder that no record names: "extra", or
  // "extra-folder" for a folder beyond the tree.
  void Extra(const char* word, const std::string& folder, const FolderEntries& entries,
             const FolderEntries::Entry& e) {
    path_.assign(folder).append(entries.Name(e));
    if (e.isFolder) path_ += '\\';
    Line(word, path_);
  }
  // The same as JSON, with the entry's size and time.
  void Extra(const std::string& folder, const FolderEntries& entries, const FolderEntries::Described& d) {
    Begin(d.word, folder);
    NameMembers(entries.Name(*d.entry));
    JsonString(json_, "type", d.entry->isFolder ? "folder" : "file");
    if (!d.entry->isFolder) {
      json_.Key("size");
      json_.Uint64(d.size);
    }
    JsonString(json_, "time", TimeText(d.modified));
    End();
  }

  // A folder of the tree, `path` ("D:\PHOTOS\ALBUM\"), not on the disk.
  void MissingFolder(const std::string& path) {
    if (output_ == VerifyOutput::kLines) {
      Line("missing-folder", path);
      return;
    }
    // Its folder and its own name, as for an entry.
    std::string_view inner(path);
    inner.remove_suffix(1);
    std::size_t start = 0;
    for (std::size_t i = 0; i < inner.size(); ++i) {
      // A 0x5C that is a second byte is part of its character.
      if (dos::IsLeadByte(static_cast<unsigned char>(inner[i]))) {
        ++i;
      } else if (inner[i] == '\\') {
        start = i + 1;
      }
    }
    Begin("missing-folder", path.substr(0, start));
    NameMembers(inner.substr(start));
    End();
  }

  // Writes out what waits.
  void Flush() {
    if (buffer_.GetSize() > 0) run_.WriteOutput(buffer_.GetString(), buffer_.GetSize());
    buffer_.Clear();
  }

 private:
  static constexpr std::size_t kFlushAt = 64 * 1024;

  // The word, a TAB and the path. A control byte (never part of a
  // Shift-JIS character) shows as "?": a host name holding a line end or a
  // TAB must not make one difference read as two.
  void Line(const char* word, const std::string& path) {
    any_ = true;
    line_.assign(word).append("\t").append(path);
    for (std::size_t i = std::strlen(word) + 1; i < line_.size(); ++i) {
      const auto b = static_cast<unsigned char>(line_[i]);
      if (b < 0x20 || b == 0x7F) line_[i] = '?';
    }
    ConsoleLine(line_);
  }

  void Begin(const char* word, const std::string& folder) {
    any_ = true;
    json_.Reset(buffer_);
    json_.StartObject();
    JsonString(json_, "difference", word);
    const std::string drive = folder.size() >= 2 && folder[1] == ':' ? folder.substr(0, 1) : std::string();
    JsonString(json_, "drive", drive);
    text_.Set(folder);
    JsonText(json_, "folder", "folder_hex", text_);
  }

  void NameMembers(std::string_view name) {
    std::string_view stem, ext;
    SplitName(name, stem, ext);
    text_.Set(stem);
    JsonText(json_, "name", "name_hex", text_);
    text_.Set(ext);
    JsonText(json_, "ext", "ext_hex", text_);
  }

  void End() {
    json_.EndObject();
    buffer_.Put('\n');
    if (buffer_.GetSize() >= kFlushAt) Flush();
  }

  // A modification time as a directory search shows it: local time, to two
  // seconds, within 1980 to 2107.
  static std::string TimeText(std::int64_t modified) {
    std::uint16_t timeWord = 0, dateWord = 0;
    PackEntryTime(modified, timeWord, dateWord);
    auto word = [](std::uint16_t w) { return std::string{static_cast<char>(w & 0xFF), static_cast<char>(w >> 8)}; };
    std::string date = EntryDateText(word(dateWord));
    std::replace(date.begin(), date.end(), '/', '-');
    return date + "T" + EntryTimeText(word(timeWord));
  }

  RunContext& run_;
  VerifyOutput output_;
  bool any_ = false;
  std::string path_, line_;
  rapidjson::StringBuffer buffer_;
  JsonWriter json_;
  ExportText text_;
};

// The run's state across folders: where the differences go, whether
// something could not be compared, and for a drive the folders of its tree.
struct Verification {
  Verification(RunContext& r, VerifyOutput output)
      : run(r), differences(r, output), json(output == VerifyOutput::kJsonLines) {}

  RunContext& run;
  Differences differences;
  bool json;
  bool trouble = false;
  // The tree's folders ("D:\PHOTOS\"), sorted; empty for the current folder.
  std::vector<std::string> tree;
  FolderEntries entries;
  std::string key;
  // The entries no record names, as JSON shows them.
  std::vector<FolderEntries::Described> extras;

  void Trouble(const std::string& line) {
    ErrorLine(line);
    trouble = true;
  }
  bool InTree(const std::string& folder) const { return std::binary_search(tree.begin(), tree.end(), folder); }
  int Status() {
    differences.Flush();
    return trouble ? kVerifyTrouble : differences.Any() ? kVerifyDiffers : kVerifyMatches;
  }
};

// The records of the catalogue open as `dif` against the entries listed,
// then the entries no record names. `at` is the folder as the platform is
// asked for it ("" for the current one), `shown` as the user is shown it.
void CompareFolder(Verification& v, FileNumber dif, const std::string& at, const std::string& shown) {
  RunContext& run = v.run;
  DifHeader header;
  ReadDifHeader(run, dif, header);
  DifReader reader(run, dif);
  DifRecord record;
  for (std::size_t n = 1;; ++n) {
    DifRead read;
    try {
      // A text longer than the read-ahead is kept in part: such a name
      // names no host entry, whose names are short.
      read = reader.NextKept(record, false);
    } catch (const FatalFailure& f) {
      // A record whose flag or kind byte is not there.
      if (f.number != dos::kPastEnd) throw;
      read = DifRead::kCutShort;
    }
    // Bytes after the last record that hold no LF are no record: the
    // reports pass them by.
    if (read == DifRead::kEnd || read == DifRead::kTrailingBytes) break;
    if (read == DifRead::kCutShort) {
      v.Trouble(dos::Sjis("DEVAZU: ") + shown + "KORU.DIF" +
                dos::Sjis(" はレコードの途中で終わっています。そこまでのレコードで比べました。"));
      break;
    }
    v.key.assign(record.EntryName);
    if (!record.EntryExtension.empty()) v.key.append(".").append(record.EntryExtension);
    const Wants wants = WantsOf(record.KindByte);
    if (!v.entries.Claim(dos::FoldSjis(v.key), wants) && wants != Wants::kAny) v.differences.Missing(shown, record);
    if (n % 4096 == 0) CheckStopKey();
  }
  run.CloseFile(dif);
  v.extras.clear();
  for (const FolderEntries::Entry& e : v.entries.All()) {
    if (e.named) continue;
    const std::string_view name = v.entries.Name(e);
    const char* word = "extra";
    if (e.isFolder && !v.tree.empty()) {
      if (v.InTree(std::string(at).append(name).append("\\"))) continue;
      word = "extra-folder";
    } else if (!e.isFolder && IsOwnFile(name)) {
      continue;
    }
    if (v.json) {
      v.extras.push_back({&e, word});
    } else {
      v.differences.Extra(word, shown, v.entries, e);
    }
  }
  if (v.extras.empty()) return;
  v.entries.Describe(at + "koru.dif", v.extras);
  for (const FolderEntries::Described& d : v.extras) v.differences.Extra(shown, v.entries, d);
}

// The line telling that the folder `shown` cannot be listed.
std::string UnlistableLine(const std::string& shown) {
  return dos::Sjis("DEVAZU: フォルダ ") + shown + dos::Sjis(" の中を読めないので比べていません。");
}

}  // namespace

int VerifyFolder(RunContext& run, VerifyOutput output) {
  Verification v(run, output);
  Opened dif = run.OpenFile("koru.dif", dos::OpenMode::kReadBinary);
  if (!dif) {
    v.Trouble(dos::Sjis("DEVAZU: KORU.DIF がみつかりません。"));
    if (dif.failure == dos::kAccess) ErrorLine(UnreadableLine("koru.dif"));
    return v.Status();
  }
  // The folder as the user is shown it, from its drive's root.
  std::string shown = dos::Host().FullPath("koru.dif");
  shown.resize(shown.size() - std::string("KORU.DIF").size());
  if (v.entries.List("koru.dif") != dos::kOk) {
    run.CloseFile(dif.file);
    v.Trouble(UnlistableLine(shown));
    return v.Status();
  }
  CompareFolder(v, dif.file, "", shown);
  return v.Status();
}

int VerifyDrive(RunContext& run, VerifyOutput output, char letter) {
  Verification v(run, output);
  const std::string root = DriveRoot(letter);
  // Told before the tree list is made: standard output carries only the
  // differences.
  Opened probe = run.OpenFile(root + "korutree.dat", dos::OpenMode::kRead);
  if (!probe) {
    v.Trouble(dos::Sjis("DEVAZU: ") + root + dos::Sjis("KORUTREE.DAT がみつかりません"));
    // Why: a drive not set up, or a tree file that may not be read.
    const std::string problem = letter >= 'A' && letter <= 'Z' ? DriveProblemLine(letter) : std::string();
    if (!problem.empty()) {
      ErrorLine(problem);
    } else if (probe.failure == dos::kAccess) {
      ErrorLine(UnreadableLine(root + "korutree.dat"));
    }
    return v.Status();
  }
  run.CloseFile(probe.file);
  run.TreeListPath = run.TempFolder + "treedata.kvd";
  const TreeList tree = BuildTreeList(run, letter, run.TreeListPath);
  if (!tree.built) return kVerifyTrouble;
  run.TreeListPath = tree.path;
  FileNumber list = run.OpenFile(run.TreeListPath, dos::OpenMode::kRead).file;
  if (list == 0) throw ProgramFailure{TreeListFailureMessage(run.TreeListPath)};

  // The tree's folders in its order, walked as the drive report walks them.
  std::vector<std::string> folders;
  if (!run.AtEnd(list)) {
    WalkTreeFolders(run, list, tree.root, [&folders](const std::string& folder) { folders.push_back(folder); });
  }
  run.CloseFile(list);
  run.DeleteFile(run.TreeListPath);
  v.tree = folders;
  std::sort(v.tree.begin(), v.tree.end());

  std::string difPath;
  // The folder last found that cannot be listed: what the tree has inside
  // it cannot be looked for, and is neither compared nor missing.
  std::string unlistable;
  for (const std::string& folder : folders) {
    if (!unlistable.empty() && folder.starts_with(unlistable)) continue;
    difPath.assign(folder).append("koru.dif");
    const int listed = v.entries.List(difPath);
    if (listed == dos::kAccess) {
      v.Trouble(UnlistableLine(folder));
      unlistable = folder;
      continue;
    }
    if (listed != dos::kOk) {
      v.differences.MissingFolder(folder);
      continue;
    }
    Opened dif = run.OpenFile(difPath, dos::OpenMode::kReadBinary);
    if (!dif) {
      // A folder without a catalogue is the tree's alone: nothing in it is
      // compared. One whose catalogue cannot be read is trouble.
      if (dif.failure != dos::kFileNotFound) {
        v.Trouble(UnreadableLine(difPath));
      }
      continue;
    }
    CompareFolder(v, dif.file, folder, folder);
  }
  return v.Status();
}
