// The archive: one SQLite database holding, per disk, its label, the host
// folder it was read from, when it was added, and every folder and record of
// its catalogues with the fields of the exports (texts as UTF-8, and the hex
// of their Shift-JIS bytes where they do not convert exactly). Beside them a
// folded copy of every record's name and title, in blocks, for the search.
// Every change is one transaction: a run that ends in the middle leaves the
// database as it was before. Texts in and out are UTF-8 unless told.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rows/row_writer.h"

struct sqlite3;
struct sqlite3_stmt;

// Thrown for a database that cannot be opened, read or changed: `message`
// is one line (Shift-JIS) that names the database and why.
struct ArchiveFailure {
  std::string message;
};

struct ArchivedDisk {
  std::int64_t id = 0;
  std::string label;       // Shift-JIS bytes, as given
  std::string labelUtf8;   // its UTF-8 form (U+FFFD where it does not convert)
  std::string hostFolder;  // the host folder it was read from, as the host names it
  std::string added;       // ISO 8601, UTC: 2027-01-02T15:04:05Z
  std::int64_t folders = 0, records = 0;
  std::int64_t firstRecord = 0;  // its records are firstRecord.. firstRecord+records-1
};

// A folder as stored: the export's members. `path` runs from the disk's
// root ("\\PHOTOS\\", "\\" for the root itself).
struct ArchivedFolder {
  std::int64_t id = 0;
  std::string path, pathHex, name, nameHex, title, titleHex;
  int level = 0;
  bool catalogued = false, cutShort = false;
  std::int64_t firstRecord = 0, records = 0;
  // Its place among the disk's folders when they are sorted by their
  // Shift-JIS path bytes.
  std::int64_t rank = 0;
};

struct ArchivedRecord {
  std::int64_t id = 0;
  std::string name, nameHex, ext, extHex, title, titleHex;  // hex empty when exact
  std::string info;  // the 8 info bytes in hex
  int flag = 0, kind = 0;
  std::optional<int> tail, mark;
};

// A record's Shift-JIS text back from what is stored: its hex when there is
// one, else the UTF-8 converted.
std::string StoredSjis(const std::string& utf8, const std::string& hex);

class ArchiveStore {
 public:
  // The database at the host path `path`. `forChanges`: its folder and file
  // are made when missing, and a change may wait long for another run's.
  ArchiveStore(const std::string& path, bool forChanges);
  ~ArchiveStore();
  ArchiveStore(const ArchiveStore&) = delete;
  ArchiveStore& operator=(const ArchiveStore&) = delete;

  // The disks in the byte order of their labels (Shift-JIS).
  std::vector<ArchivedDisk> Disks();
  std::optional<ArchivedDisk> DiskLabelled(const std::string& label);
  // A disk's folders in the order they were read (the tree file's, or the
  // walk's byte order of their paths), each with its records in their
  // order: `folder` for each folder, then `record` for each of its records.
  void ReadDisk(const ArchivedDisk& disk, const std::function<void(const ArchivedFolder&)>& folder,
                const std::function<void(const ArchivedFolder&, const ArchivedRecord&)>& record);
  std::vector<ArchivedFolder> Folders(const ArchivedDisk& disk);
  // What is read from here on is read from one state of the database, as
  // it was at the first read: a change another run makes meanwhile is not
  // seen (and does not wait for this one).
  void BeginReading();
  // One record by its id.
  ArchivedRecord RecordById(std::int64_t id);

  // The folded blocks of a disk, in order: each with the id of its first
  // record, its folded text (each record's "NAME.EXT", 0xFF, its title,
  // 0xFE), and where each record's part begins (4 bytes each, little-end
  // first). Only the blocks `wanted` takes are given their starts.
  void ScanFolded(const ArchivedDisk& disk,
                  const std::function<bool(std::int64_t firstRecord, std::string_view text)>& wanted,
                  const std::function<void(std::int64_t firstRecord, std::string_view text,
                                           std::string_view starts)>& take);

  // Adding a disk: Begin opens the transaction (waiting for another run's
  // change to end) and puts the disk's row in place of any of that label;
  // the writer takes its folders and records; Commit makes it all one.
  // A store destroyed before Commit leaves the database as it was.
  // `shownRoot` ("LABEL:\\") names the disk's folders in messages.
  std::unique_ptr<RowWriter> BeginAdd(const std::string& label, const std::string& hostFolder,
                                      const std::string& shownRoot);
  // The disk's folders and records as the writer counted them; false when
  // a record was left out (told on standard error).
  bool CommitAdd(RowWriter& writer, std::int64_t& folders, std::int64_t& records);
  // Removes the disk of that label; false when there is none.
  bool Remove(const std::string& label);

  // For the writer.
  sqlite3* db() { return db_; }
  sqlite3_stmt* Prepare(const char* sql);
  [[noreturn]] void Fail(const char* what);
  // A statement prepared once and kept while the store lives.
  sqlite3_stmt* Kept(const std::string& sql);

 private:
  void Open(bool forChanges);
  void Execute(const char* sql);
  // The same, waiting while another run holds the database.
  void ExecuteWaiting(const char* sql);
  void DeleteDisk(std::int64_t id, std::int64_t firstRecord, std::int64_t records);

  std::string path_;
  sqlite3* db_ = nullptr;
  bool inTransaction_ = false;
  // Statements prepared at their first use and kept, by their SQL.
  std::map<std::string, sqlite3_stmt*> kept_;
};
