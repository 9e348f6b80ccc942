// The platform operations: everything the program asks of the machine it
// runs on. Paths are DOS paths (Shift-JIS byte texts with an optional drive
// letter and "\" separators), or paths in the host's temporary folder
// (dos::Path in dos_path.h); every operation reports a DOS failure
// number, 0 for success. The rest of the program never sees the host behind
// this: the DOS services built on it (the directory search and its transfer
// area) live above it, in search.cpp.
#pragma once

#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "dos/dos_path.h"

namespace dos {

// Failure numbers the platform reports.
enum Failure : int {
  kOk = 0,
  kNoMoreEntries = 18,  // a folder listing has no further entry
  kBadName = 52,        // empty or invalid name, or a file that is not open
  kFileNotFound = 53,   // last component missing
  kDeviceIo = 57,       // any other I/O error
  kFileExists = 58,     // rename onto an existing name
  kDiskFull = 61,
  kPastEnd = 62,        // input past the end of a text file
  kWriteProtected = 70,
  kNotReady = 71,       // unmapped drive
  kAccess = 75,         // a folder opened as a file, no permission, read-only file
  kPathNotFound = 76,   // a folder component missing or not a folder
  // Not a DOS number, and never handed to the error trap: the file a
  // replacement was to take the place of is no longer the file identified.
  kChangedMeanwhile = 1001,
  // Not a DOS number either: another process wrote while the replacement
  // was made, and what it wrote stays in the file `from` (which must be
  // kept, not removed).
  kWrittenAside = 1002,
};

// kCreateNew creates a new file exclusively: an entry of that name already
// there (a symbolic link included, which is never followed) is failure 58
// and stays untouched. No mode empties an existing file: a file is
// rewritten by making a new one and putting it in the old one's place.
enum class OpenMode { kRead, kReadBinary, kCreateNew };

// What a temporary file is for.
enum class TempKind {
  kPrivate,  // readable by its owner alone (the tree list)
  kReport,   // as the user's files are made (a report before it is put in place)
};

// What the host can tell of a file, to see later whether it is still the
// same file with the same content.
// The STOP key as a flag (the signal that asked the run to stop, or 0): set
// from a signal handler and read from any thread.
using StopFlag = std::atomic<int>;
static_assert(StopFlag::is_always_lock_free, "the STOP key is set from a signal handler");

struct FileIdentity {
  std::uint64_t device = 0, inode = 0, links = 0;
  std::int64_t size = 0, modifiedNs = 0, changedNs = 0;
  bool isLink = false;    // the entry itself is a symbolic link
  bool isFolder = false;
  bool Unchanged(const FileIdentity& o) const {
    return device == o.device && inode == o.inode && size == o.size && modifiedNs == o.modifiedNs &&
           changedNs == o.changedNs;
  }
};

// A failure that ends the run, thrown by an operation that has no failure
// result of its own: a directory search tells only "found" or "not found",
// and a disk that fails under it (57) is neither. `path` names the file or
// pattern it concerns.
struct HostFailure {
  int number;
  Path path;
};

struct ReplaceOptions {
  bool durable = false;        // the new file and its folder are made durable
  bool keepOwnership = false;  // owner and group (where the process may set
                               // them) and extended attributes, ACLs included
  // When set, the file at `to` must still be this one, unchanged, right
  // before it is replaced; otherwise nothing moves: kChangedMeanwhile.
  const FileIdentity* expected = nullptr;
  // An open handle of the file at `to` that WatchWriters watches: nothing
  // moves when another process opened it for writing, up to the moment of
  // the replacement (kChangedMeanwhile, or kWrittenAside).
  int watched = 0;
};

// An entry of a folder listing as plain values.
struct FolderEntry {
  bool isFolder = false;
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // the modification time, seconds since 1970 (UTC)
};

// What describing a listed entry must find out: all of it, or only whether
// it is a file or a folder (which the listing itself may know, so that the
// host need not be asked); size and time then stay 0.
enum class EntryDetail { kWhole, kKindOnly };

// Charset of the bytes a text carries to the host.
enum class Charset { kCp932, kUtf8 };

class Platform {
 public:
  Platform();
  virtual ~Platform() = default;
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;

  // Told apart from every other platform of this process, even one that
  // later lives at the same address.
  const std::uint64_t serial;

  // Files. A handle is positive; Open sets it only on success.
  virtual int Open(const Path& path, OpenMode mode, int& handle) = 0;
  // Reads up to n bytes; fewer (or none) only at the end of the file.
  virtual int Read(int handle, char* buffer, std::size_t n, std::size_t& got) = 0;
  virtual int Write(int handle, const char* data, std::size_t n) = 0;
  // The next Read of a file opened to read starts at byte `offset`.
  virtual int Seek(int handle, std::uint64_t offset) = 0;
  // Makes what was written durable (fsync).
  virtual int Sync(int handle) = 0;
  virtual int Close(int handle) = 0;
  virtual void CloseAll() = 0;
  // Whether a read open of `path` would find a file there, without opening
  // it: failures 52, 53, 71 and 76 as Open reports them, else kOk (or 75 for
  // a folder) for a name that is there, which Open may still refuse. This
  // one asks Open; a host that knows its folders answers from them.
  virtual int Locate(const Path& path) {
    int handle = 0;
    const int rc = Open(path, OpenMode::kRead, handle);
    if (rc == kOk) Close(handle);
    return rc;
  }
  virtual int Delete(const Path& path) = 0;
  // Removes the entry of a file the program made (a temporary), whatever
  // its permission bits; a symbolic link there is removed, never followed.
  // A folder is 75. This one deletes as Delete does.
  virtual int RemoveEntry(const Path& path) { return Delete(path); }
  // Puts the file `from` in the place of `to` in one step. An existing `to`
  // keeps its host name and permission bits; a `to` that is a symbolic link
  // is replaced by the file (the link's target is never written); a missing
  // one is made. A read-only `to` (no write permission bit) is failure 58, a
  // folder 75, and nothing moves.
  virtual int Replace(const Path& from, const Path& to, const ReplaceOptions& options) = 0;
  // Creates a new file of a name of its own, exclusively and never through a
  // link, in the folder of the path `near` (whose last component is only a
  // model), and opens it for writing. `path` gets its DOS path.
  virtual int CreateTemporary(const Path& near, TempKind kind, Path& path, int& handle) = 0;
  // The entry at `path` itself (a link is not followed), or an open file.
  virtual int Identify(const Path& path, FileIdentity& identity) = 0;
  virtual int IdentifyOpen(int handle, FileIdentity& identity) = 0;
  // Asks to be told when another process opens the file `handle` (open to
  // read) for writing, so that a Replace given it sees every write up to
  // the moment the file is replaced. A failure when the host cannot tell
  // (a file system without the means, another user's file): the identity
  // check of Replace is then all there is. This one cannot.
  virtual int WatchWriters(int handle) {
    (void)handle;
    return kDeviceIo;
  }
  // Takes the lock of a folder, waiting while another run holds it (or until
  // the STOP key is pressed). It is held until the run ends.
  virtual int LockFolder(const Path& folder) = 0;

  // Folder listings: the entries of one folder one after another, in the
  // order the host keeps them, names beginning with "." left out. The
  // listing is of the folder the path's last component is in (that
  // component, a name or a pattern, is not read): failures 52, 71 and 76 as
  // Open reports them, 75 for a folder that may not be listed. The entries
  // are those the folder held when it was opened.
  virtual int OpenListing(const Path& path, int& listing) = 0;
  // The next entry's name as a directory search shows it; kNoMoreEntries
  // after the last one, 52 for a listing that is not open.
  virtual int NextEntry(int listing, std::string& name) = 0;
  // What the entry NextEntry named last is now: 53 when it has gone
  // meanwhile, 75 when it is neither a file nor a folder (a pipe, a device).
  // Asked for its kind only, an entry the listing saw as a regular file or
  // a folder is taken as the listing saw it.
  virtual int DescribeEntry(int listing, FolderEntry& entry, EntryDetail what) = 0;
  virtual void CloseListing(int listing) = 0;

  // Console: Shift-JIS bytes, shown in the console's charset.
  // A console that can no longer be written is remembered, and its later
  // bytes dropped; one that has gone away (a closed pipe) is a request to
  // stop, as the STOP key is.
  virtual void ConsoleWrite(const std::string& bytes) = 0;
  virtual void ErrorWrite(const std::string& bytes) = 0;
  // Writes out what waits for the console; the failure that kept any of the
  // run's console bytes from it (61, 57...), or 0.
  virtual int ConsoleFlush() = 0;
  // Data bytes to standard output exactly as given, with no console charset
  // conversion (the exports): the pieces one after another, in one write
  // where the host takes them so. Large writes: the caller buffers. A
  // standard output that has gone away (a closed pipe) is a request to
  // stop, as for the console.
  virtual int OutputWrite(std::span<const std::string_view> pieces) = 0;
  // The charset report files are written in.
  virtual Charset ReportCharset() = 0;

  // The environment: a variable's value, or nothing when it is not set.
  virtual std::optional<std::string> GetEnv(const std::string& name) = 0;

  // Drives: 0 when drive `letter` names a folder, 71 when it is not mapped,
  // 76 when it is mapped to something that is no folder.
  virtual int DriveState(char letter) = 0;
  // The path whole, as the user is shown it: from its drive's root, names
  // in capitals ("D:\PHOTOS\KORU.DIF" for "koru.dif").
  virtual std::string FullPath(const Path& path) = 0;
  // Forgets what earlier operations learnt of the host (drive map, working
  // folder, folder listings), as at the start of a new run.
  virtual void Reset() = 0;

  // The STOP key: armed once, then polled between whole operations. A
  // platform with no signals of its own arms nothing; one that keeps the key
  // as a flag points stopFlag at it, which the other two read by default.
  virtual void ArmStopKey() {}
  virtual bool StopRequested() { return stopFlag != nullptr && stopFlag->load() != 0; }
  // After the clean-up of a stopped run: ends the process the way the
  // request came (by its signal); returns when it came by no signal.
  virtual void EndAsStopped() {}
  // Where a platform that keeps the STOP key as a flag lets it be read
  // directly, as StopPressed does: it is polled many times a record.
  const StopFlag* stopFlag = nullptr;
  bool StopPressed() {
    return stopFlag != nullptr ? stopFlag->load(std::memory_order_relaxed) != 0 : StopRequested();
  }
};

// The command tail as DOS would hand it over: the arguments joined by single
// spaces, each UTF-8 argument converted to Shift-JIS where the locale is
// UTF-8 and the argument converts.
std::string CommandTail(int argc, char** argv);

// The platform in use. Starts as the host's own; tests may put another in.
// Asked for on every file operation, so it is a plain pointer once known.
Platform& OwnHost();
extern Platform* g_platformInUse;  // nullptr until first asked for
inline Platform& Host() { return g_platformInUse ? *g_platformInUse : OwnHost(); }
void SetHost(Platform* platform);  // nullptr restores the host's own

}  // namespace dos
