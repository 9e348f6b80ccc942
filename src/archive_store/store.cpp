#include "archive_store/store.h"

#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <cassert>
#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>

#include "archive_store/folding.h"
#include "dos/cp932.h"
#include "dos/platform.h"
#include "runtime/runtime.h"

namespace {

// The layout this program writes, kept in the database's user_version.
constexpr int kLayout = 1;

// A folded block holds whole records, up to about this many bytes.
constexpr std::size_t kBlockBytes = 1 << 20;
// A record whose texts together are longer than this is not added: it
// would have to be held whole.
constexpr std::uint64_t kLongestRecord = 16 << 20;

constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS disk(
  id INTEGER PRIMARY KEY,
  label_key BLOB NOT NULL UNIQUE,
  label TEXT NOT NULL,
  host_folder TEXT NOT NULL,
  added TEXT NOT NULL,
  folders INTEGER NOT NULL,
  records INTEGER NOT NULL,
  first_record INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS folder(
  id INTEGER PRIMARY KEY,
  disk INTEGER NOT NULL,
  path TEXT NOT NULL, path_hex TEXT,
  name TEXT NOT NULL, name_hex TEXT,
  level INTEGER NOT NULL,
  catalogued INTEGER NOT NULL,
  title TEXT, title_hex TEXT,
  cut_short INTEGER NOT NULL,
  first_record INTEGER NOT NULL,
  records INTEGER NOT NULL,
  rank INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS folder_of_disk ON folder(disk);
CREATE TABLE IF NOT EXISTS record(
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL, name_hex TEXT,
  ext TEXT NOT NULL, ext_hex TEXT,
  title TEXT NOT NULL, title_hex TEXT,
  flag INTEGER NOT NULL, kind INTEGER NOT NULL,
  info BLOB NOT NULL,
  tail INTEGER, mark INTEGER);
CREATE TABLE IF NOT EXISTS folded(
  id INTEGER PRIMARY KEY,
  disk INTEGER NOT NULL,
  first_record INTEGER NOT NULL,
  text BLOB NOT NULL,
  starts BLOB NOT NULL);
CREATE INDEX IF NOT EXISTS folded_of_disk ON folded(disk);
)sql";

// A prepared statement, finalized when it goes.
class Statement {
 public:
  Statement(ArchiveStore& store, const char* sql) : store_(store), s_(store.Prepare(sql)) {}
  // One the store keeps: not finalized here.
  Statement(ArchiveStore& store, sqlite3_stmt* kept) : store_(store), s_(kept), kept_(true) {}
  ~Statement() {
    if (kept_) {
      Reset();
    } else {
      sqlite3_finalize(s_);
    }
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& Bind(int i, std::int64_t v) {
    Check(sqlite3_bind_int64(s_, i, v));
    return *this;
  }
  Statement& Bind(int i, std::string_view text) {
    Check(sqlite3_bind_text(s_, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
    return *this;
  }
  // A hex text that is empty is NULL.
  Statement& BindHex(int i, const std::string& hex) {
    Check(hex.empty() ? sqlite3_bind_null(s_, i) : sqlite3_bind_text(s_, i, hex.data(), static_cast<int>(hex.size()),
                                                                     SQLITE_TRANSIENT));
    return *this;
  }
  Statement& BindBlob(int i, std::string_view bytes) {
    Check(sqlite3_bind_blob(s_, i, bytes.empty() ? "" : bytes.data(), static_cast<int>(bytes.size()),
                            SQLITE_TRANSIENT));
    return *this;
  }
  Statement& BindNull(int i) {
    Check(sqlite3_bind_null(s_, i));
    return *this;
  }
  // True for a row, false when done.
  bool Step() {
    const int rc = sqlite3_step(s_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    store_.Fail("step");
  }
  void Run() {
    Step();
    Reset();
  }
  void Reset() {
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
  }
  std::int64_t Int(int i) { return sqlite3_column_int64(s_, i); }
  bool IsNull(int i) { return sqlite3_column_type(s_, i) == SQLITE_NULL; }
  std::string Text(int i) {
    const unsigned char* t = sqlite3_column_text(s_, i);
    return t ? std::string(reinterpret_cast<const char*>(t), static_cast<std::size_t>(sqlite3_column_bytes(s_, i)))
             : std::string();
  }
  std::string_view Blob(int i) {
    const void* b = sqlite3_column_blob(s_, i);
    return b ? std::string_view(static_cast<const char*>(b), static_cast<std::size_t>(sqlite3_column_bytes(s_, i)))
             : std::string_view();
  }

 private:
  void Check(int rc) {
    if (rc != SQLITE_OK) store_.Fail("bind");
  }
  ArchiveStore& store_;
  sqlite3_stmt* s_;
  bool kept_ = false;
};

std::string Utf8Of(const std::string& sjis) {
  std::string out;
  dos::AppendCp932AsUtf8(sjis, out);
  return out;
}

int FromHex(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

// Waits for another run's change while the STOP key is not pressed: up to
// ten minutes for a change of its own, two seconds for a reading run (which
// meets a change only while it starts or ends).
int WaitForOthers(void* forChanges, int count) {
  const int limit = forChanges != nullptr ? 10 * 60 * 50 : 2 * 50;
  if (count >= limit || dos::Host().StopPressed()) return 0;
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return 1;
}

// The records of one disk going into the database.
class AddWriter final : public RowWriter {
 public:
  AddWriter(ArchiveStore& store, std::int64_t disk, std::int64_t firstRecord, std::string shownRoot)
      : disk_(disk),
        next_(firstRecord),
        shownRoot_(std::move(shownRoot)),
        folder_(store,
                "INSERT INTO folder(disk, path, path_hex, name, name_hex, level, catalogued, title, title_hex, "
                "cut_short, first_record, records, rank) VALUES(?,?,?,?,?,?,?,?,?,0,?,0,0)"),
        folderEnd_(store, "UPDATE folder SET cut_short = ?, records = ? WHERE id = ?"),
        record_(store,
                "INSERT INTO record(id, name, name_hex, ext, ext_hex, title, title_hex, flag, kind, info, tail, mark) "
                "VALUES(?,?,?,?,?,?,?,?,?,?,?,?)"),
        block_(store, "INSERT INTO folded(disk, first_record, text, starts) VALUES(?,?,?,?)"),
        store_(store) {
    blockFirst_ = next_;
  }

  void BeginFolder(const ExportedFolder& f) override {
    // Stored from the disk's root: the drive it was read through is the
    // run's own.
    path_ = f.path.size() >= 2 && f.path[1] == ':' ? f.path.substr(2) : f.path;
    folderRecords_ = 0;
    text_[0].Set(path_);
    folder_.Bind(1, disk_).Bind(2, text_[0].utf8()).BindHex(3, text_[0].hex());
    text_[0].Set(f.name);
    folder_.Bind(4, text_[0].utf8()).BindHex(5, text_[0].hex());
    folder_.Bind(6, f.level).Bind(7, f.catalogued ? 1 : 0);
    if (f.catalogued) {
      text_[0].Set(f.title);
      folder_.Bind(8, text_[0].utf8()).BindHex(9, text_[0].hex());
    } else {
      folder_.BindNull(8).BindNull(9);
    }
    folder_.Bind(10, next_);
    folder_.Run();
    folderId_ = sqlite3_last_insert_rowid(store_.db());
    ++folders_;
  }

  void Record(const DifRecord& r) override {
    const std::string_view texts[3] = {r.EntryName, r.EntryExtension, r.EntryTitle};
    record_.Bind(1, next_);
    for (int t = 0; t < 3; ++t) {
      text_[t].Set(texts[t]);
      record_.Bind(2 + 2 * t, text_[t].utf8()).BindHex(3 + 2 * t, text_[t].hex());
    }
    record_.Bind(8, r.FlagByte).Bind(9, r.KindByte).BindBlob(10, r.InfoBytes);
    if (r.HasTailByte) {
      record_.Bind(11, r.TailByte);
    } else {
      record_.BindNull(11);
    }
    if (r.HasMarkByte) {
      record_.Bind(12, r.MarkByte);
    } else {
      record_.BindNull(12);
    }
    record_.Run();

    // Its folded line: "NAME.EXT", 0xFF, the title, 0xFE.
    const std::uint32_t start = static_cast<std::uint32_t>(folded_.size());
    char le[4] = {static_cast<char>(start), static_cast<char>(start >> 8), static_cast<char>(start >> 16),
                  static_cast<char>(start >> 24)};
    starts_.append(le, 4);
    AppendFolded(text_[0].utf8(), folded_);
    if (!r.EntryExtension.empty()) {
      folded_ += '.';
      AppendFolded(text_[1].utf8(), folded_);
    }
    folded_ += '\xFF';
    AppendFolded(text_[2].utf8(), folded_);
    folded_ += '\xFE';
    ++next_;
    ++folderRecords_;
    ++records_;
    if (folded_.size() >= kBlockBytes) PutBlock();
  }

  void CutRecord(const DifRecord& r, const TextPieces& pieces) override {
    if (r.NameLength + r.ExtensionLength + r.TitleLength > kLongestRecord) {
      ErrorLine(dos::Sjis("DEVAZU: ") + shownRoot_ + path_.substr(path_.empty() ? 0 : 1) +
                dos::Sjis("KORU.DIF のレコード ") + std::string(r.EntryName.substr(0, 64)) +
                dos::Sjis(" は長すぎるのでアーカイブに入れません。"));
      ++leftOut_;
      return;
    }
    RowWriter::CutRecord(r, pieces);
  }

  void EndFolder(const ExportedFolder& f) override {
    folderEnd_.Bind(1, f.cutShort ? 1 : 0).Bind(2, folderRecords_).Bind(3, folderId_);
    folderEnd_.Run();
  }

  void Finish() override {
    if (!folded_.empty()) PutBlock();
  }

  std::int64_t disk() const { return disk_; }
  std::int64_t folders_ = 0, records_ = 0, leftOut_ = 0;

 private:
  void PutBlock() {
    block_.Bind(1, disk_).Bind(2, blockFirst_).BindBlob(3, folded_).BindBlob(4, starts_);
    block_.Run();
    folded_.clear();
    starts_.clear();
    blockFirst_ = next_;
  }

  std::int64_t disk_, next_, blockFirst_ = 0;
  std::string shownRoot_;
  Statement folder_, folderEnd_, record_, block_;
  ArchiveStore& store_;
  std::int64_t folderId_ = 0, folderRecords_ = 0;
  std::string path_;
  ExportText text_[3];
  std::string folded_, starts_;
};

}  // namespace

std::string StoredSjis(const std::string& utf8, const std::string& hex) {
  if (!hex.empty()) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
      bytes += static_cast<char>(FromHex(hex[i]) << 4 | FromHex(hex[i + 1]));
    }
    return bytes;
  }
  std::string sjis;
  return dos::Utf8ToCp932(utf8, sjis) ? sjis : utf8;
}

ArchiveStore::ArchiveStore(const std::string& path, bool forChanges) : path_(path) {
  try {
    Open(forChanges);
  } catch (...) {
    sqlite3_close_v2(db_);
    db_ = nullptr;
    throw;
  }
}

void ArchiveStore::Open(bool forChanges) {
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (forChanges ? SQLITE_OPEN_CREATE : 0);
  if (sqlite3_open_v2(path_.c_str(), &db_, flags, nullptr) != SQLITE_OK) Fail("open");
  sqlite3_busy_handler(db_, WaitForOthers, forChanges ? this : nullptr);
  sqlite3_extended_result_codes(db_, 1);
  // No memory map of the database: its pages would count in the run's
  // memory as they are read, a find touching every folded block.
  // Both in one statement, so that both are read from one state of the
  // database while another run may be laying it out.
  Statement state(*this, "SELECT (SELECT user_version FROM pragma_user_version), (SELECT count(*) FROM sqlite_master)");
  state.Step();
  const std::int64_t layout = state.Int(0);
  const bool empty = state.Int(1) == 0;
  state.Reset();
  if (layout == kLayout) return;
  if (!empty || layout != 0) {
    throw ArchiveFailure{dos::Sjis("DEVAZU: アーカイブ ") + path_ +
                         dos::Sjis(" は devazu のアーカイブではありません。何も変えていません。")};
  }
  if (!forChanges) return;  // an archive not yet begun: no disk in it
  // Large pages: a folded block lies on few of them, read in few reads.
  Execute("PRAGMA page_size = 65536");
  ExecuteWaiting("PRAGMA journal_mode = WAL");
  ExecuteWaiting("BEGIN IMMEDIATE");
  inTransaction_ = true;
  // Another run may have laid it out meanwhile.
  Statement again(*this, "PRAGMA user_version");
  again.Step();
  const bool laidOut = again.Int(0) == kLayout;
  again.Reset();
  if (!laidOut) {
    Execute(kSchema);
    Execute("PRAGMA user_version = 1");
  }
  Execute("COMMIT");
  inTransaction_ = false;
}

ArchiveStore::~ArchiveStore() {
  for (auto& [sql, kept] : kept_) sqlite3_finalize(kept);
  if (inTransaction_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close_v2(db_);
}

sqlite3_stmt* ArchiveStore::Prepare(const char* sql) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) != SQLITE_OK) Fail("prepare");
  return s;
}

void ArchiveStore::Fail(const char* what) {
  (void)what;
  const int code = db_ ? sqlite3_extended_errcode(db_) : SQLITE_CANTOPEN;
  std::string reason = db_ ? sqlite3_errmsg(db_) : "out of memory";
  std::string text;
  switch (code & 0xFF) {
    case SQLITE_NOTADB: text = dos::Sjis(" は SQLite のデータベースではありません。何も変えていません。"); break;
    case SQLITE_FULL:
      text = dos::Sjis(" に書き込めません。ディスクがいっぱいです。アーカイブは前のままです。");
      break;
    case SQLITE_READONLY:
      text = dos::Sjis(" に書き込めません (") + reason + dos::Sjis(")。アーカイブは前のままです。");
      break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: text = dos::Sjis(" は別の実行が使っています。アーカイブは前のままです。"); break;
    case SQLITE_CANTOPEN: text = dos::Sjis(" を開けません (") + reason + dos::Sjis(")。"); break;
    case SQLITE_CORRUPT: text = dos::Sjis(" は壊れています (") + reason + dos::Sjis(")。"); break;
    default: text = dos::Sjis(" を読み書きできません (") + reason + dos::Sjis(")。アーカイブは前のままです。");
  }
  throw ArchiveFailure{dos::Sjis("DEVAZU: アーカイブ ") + path_ + text};
}

void ArchiveStore::Execute(const char* sql) {
  if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail("exec");
}

void ArchiveStore::ExecuteWaiting(const char* sql) {
  // SQLite gives up at once, without its busy handler, where waiting could
  // deadlock (while another run makes the database a WAL one, or is
  // recovering its log); here nothing is held yet, so waiting is safe.
  for (int count = 0;; ++count) {
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return;
    if ((rc & 0xFF) != SQLITE_BUSY || WaitForOthers(this, count) == 0) Fail("exec");
  }
}

namespace {

ArchivedDisk DiskOfRow(Statement& s) {
  ArchivedDisk d;
  d.id = s.Int(0);
  const std::string_view key = s.Blob(1);
  d.label.assign(key.data(), key.size());
  d.labelUtf8 = s.Text(2);
  d.hostFolder = s.Text(3);
  d.added = s.Text(4);
  d.folders = s.Int(5);
  d.records = s.Int(6);
  d.firstRecord = s.Int(7);
  return d;
}

constexpr const char* kDiskColumns = "SELECT id, label_key, label, host_folder, added, folders, records, first_record FROM disk";

bool LaidOut(ArchiveStore& store) {
  Statement version(store, "PRAGMA user_version");
  version.Step();
  return version.Int(0) == kLayout;
}

}  // namespace

std::vector<ArchivedDisk> ArchiveStore::Disks() {
  std::vector<ArchivedDisk> disks;
  if (!LaidOut(*this)) return disks;
  Statement s(*this, (std::string(kDiskColumns) + " ORDER BY label_key").c_str());
  while (s.Step()) disks.push_back(DiskOfRow(s));
  return disks;
}

std::optional<ArchivedDisk> ArchiveStore::DiskLabelled(const std::string& label) {
  if (!LaidOut(*this)) return std::nullopt;
  Statement s(*this, (std::string(kDiskColumns) + " WHERE label_key = ?").c_str());
  s.BindBlob(1, label);
  if (!s.Step()) return std::nullopt;
  return DiskOfRow(s);
}

std::vector<ArchivedFolder> ArchiveStore::Folders(const ArchivedDisk& disk) {
  std::vector<ArchivedFolder> folders;
  Statement s(*this, Kept("SELECT id, path, path_hex, name, name_hex, level, catalogued, title, title_hex, cut_short, "
                          "first_record, records, rank FROM folder WHERE disk = ? ORDER BY id"));
  s.Bind(1, disk.id);
  while (s.Step()) {
    ArchivedFolder f;
    f.id = s.Int(0);
    f.path = s.Text(1);
    f.pathHex = s.Text(2);
    f.name = s.Text(3);
    f.nameHex = s.Text(4);
    f.level = static_cast<int>(s.Int(5));
    f.catalogued = s.Int(6) != 0;
    f.title = s.Text(7);
    f.titleHex = s.Text(8);
    f.cutShort = s.Int(9) != 0;
    f.firstRecord = s.Int(10);
    f.records = s.Int(11);
    f.rank = s.Int(12);
    folders.push_back(std::move(f));
  }
  return folders;
}

namespace {

constexpr const char* kRecordColumns =
    "SELECT id, name, name_hex, ext, ext_hex, title, title_hex, flag, kind, info, tail, mark FROM record";

void RecordOfRow(Statement& s, ArchivedRecord& r) {
  r.id = s.Int(0);
  r.name = s.Text(1);
  r.nameHex = s.Text(2);
  r.ext = s.Text(3);
  r.extHex = s.Text(4);
  r.title = s.Text(5);
  r.titleHex = s.Text(6);
  r.flag = static_cast<int>(s.Int(7));
  r.kind = static_cast<int>(s.Int(8));
  r.info.clear();
  AppendHex(r.info, s.Blob(9));
  r.tail = s.IsNull(10) ? std::nullopt : std::optional<int>(static_cast<int>(s.Int(10)));
  r.mark = s.IsNull(11) ? std::nullopt : std::optional<int>(static_cast<int>(s.Int(11)));
}

}  // namespace

void ArchiveStore::ReadDisk(const ArchivedDisk& disk, const std::function<void(const ArchivedFolder&)>& folder,
                            const std::function<void(const ArchivedFolder&, const ArchivedRecord&)>& record) {
  Statement s(*this, (std::string(kRecordColumns) + " WHERE id >= ? AND id < ? ORDER BY id").c_str());
  ArchivedRecord r;
  for (const ArchivedFolder& f : Folders(disk)) {
    folder(f);
    s.Bind(1, f.firstRecord).Bind(2, f.firstRecord + f.records);
    while (s.Step()) {
      RecordOfRow(s, r);
      record(f, r);
    }
    s.Reset();
  }
}

sqlite3_stmt* ArchiveStore::Kept(const std::string& sql) {
  sqlite3_stmt*& kept = kept_[sql];
  if (!kept) kept = Prepare(sql.c_str());
  return kept;
}

ArchivedRecord ArchiveStore::RecordById(std::int64_t id) {
  Statement s(*this, Kept(std::string(kRecordColumns) + " WHERE id = ?"));
  s.Bind(1, id);
  ArchivedRecord r;
  if (s.Step()) RecordOfRow(s, r);
  s.Reset();
  return r;
}

void ArchiveStore::ScanFolded(const ArchivedDisk& disk,
                              const std::function<bool(std::int64_t, std::string_view)>& wanted,
                              const std::function<void(std::int64_t, std::string_view, std::string_view)>& take) {
  Statement s(*this, Kept("SELECT first_record, text, rowid FROM folded WHERE disk = ? ORDER BY rowid"));
  Statement starts(*this, Kept("SELECT starts FROM folded WHERE rowid = ?"));
  s.Bind(1, disk.id);
  while (s.Step()) {
    const std::int64_t first = s.Int(0);
    const std::string_view text = s.Blob(1);
    if (!wanted(first, text)) continue;
    starts.Bind(1, s.Int(2));
    starts.Step();
    take(first, text, starts.Blob(0));
    starts.Reset();
  }
}

std::unique_ptr<RowWriter> ArchiveStore::BeginAdd(const std::string& label, const std::string& hostFolder,
                                                  const std::string& shownRoot) {
  ExecuteWaiting("BEGIN IMMEDIATE");
  inTransaction_ = true;
  if (std::optional<ArchivedDisk> old = DiskLabelled(label)) DeleteDisk(old->id, old->firstRecord, old->records);
  // The disk's records take ids one after the other from here.
  Statement last(*this, "SELECT coalesce(max(id), 0) FROM record");
  last.Step();
  const std::int64_t first = last.Int(0) + 1;
  char added[32];
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  std::strftime(added, sizeof added, "%Y-%m-%dT%H:%M:%SZ", &utc);
  Statement disk(*this,
                 "INSERT INTO disk(label_key, label, host_folder, added, folders, records, first_record) "
                 "VALUES(?,?,?,?,0,0,?)");
  disk.BindBlob(1, label).Bind(2, Utf8Of(label)).Bind(3, hostFolder).Bind(4, std::string_view(added)).Bind(5, first);
  disk.Run();
  return std::make_unique<AddWriter>(*this, sqlite3_last_insert_rowid(db_), first, shownRoot);
}

bool ArchiveStore::CommitAdd(RowWriter& rows, std::int64_t& folders, std::int64_t& records) {
  AddWriter& writer = static_cast<AddWriter&>(rows);
  writer.Finish();
  folders = writer.folders_;
  records = writer.records_;
  // The folders' places in the byte order of their Shift-JIS paths: the
  // order of a search's hits.
  Statement paths(*this, "SELECT id, path, path_hex FROM folder WHERE disk = ?");
  paths.Bind(1, writer.disk());
  std::vector<std::pair<std::string, std::int64_t>> order;
  while (paths.Step()) order.emplace_back(StoredSjis(paths.Text(1), paths.Text(2)), paths.Int(0));
  std::sort(order.begin(), order.end());
  Statement rank(*this, "UPDATE folder SET rank = ? WHERE id = ?");
  for (std::size_t i = 0; i < order.size(); ++i) rank.Bind(1, static_cast<std::int64_t>(i)).Bind(2, order[i].second).Run();
  Statement totals(*this, "UPDATE disk SET folders = ?, records = ? WHERE id = ?");
  totals.Bind(1, folders).Bind(2, records).Bind(3, writer.disk()).Run();
  Execute("COMMIT");
  inTransaction_ = false;
  return writer.leftOut_ == 0;
}

void ArchiveStore::DeleteDisk(std::int64_t id, std::int64_t firstRecord, std::int64_t records) {
  Statement r(*this, "DELETE FROM record WHERE id >= ? AND id < ?");
  r.Bind(1, firstRecord).Bind(2, firstRecord + records).Run();
  Statement f(*this, "DELETE FROM folder WHERE disk = ?");
  f.Bind(1, id).Run();
  Statement b(*this, "DELETE FROM folded WHERE disk = ?");
  b.Bind(1, id).Run();
  Statement d(*this, "DELETE FROM disk WHERE id = ?");
  d.Bind(1, id).Run();
}

bool ArchiveStore::Remove(const std::string& label) {
  if (!LaidOut(*this)) return false;
  ExecuteWaiting("BEGIN IMMEDIATE");
  inTransaction_ = true;
  std::optional<ArchivedDisk> disk = DiskLabelled(label);
  if (disk) DeleteDisk(disk->id, disk->firstRecord, disk->records);
  Execute("COMMIT");
  inTransaction_ = false;
  return disk.has_value();
}

void ArchiveStore::BeginReading() {
  Execute("BEGIN");
  inTransaction_ = true;
}
