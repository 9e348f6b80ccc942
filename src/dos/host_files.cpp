#include "dos/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <thread>

#include "dos/cp932.h"
#include "dos/dos_path.h"
#include "dos/host_attributes.h"
#include "dos/host_console.h"
#include "dos/posix_failures.h"

namespace dos {

namespace {

bool HasWriteBit(const struct stat& st) { return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0; }

bool StatEqual(const struct stat& a, const struct stat& b) { return IdentityOf(a).Unchanged(IdentityOf(b)); }

// ReplaceWatched left the move to the plain rename.
constexpr int kNotExchanged = -1;

// Creates `name` in the host folder `folder` for writing, exclusively and
// never through a link: whatever entry holds the name already, a symbolic
// link included, makes it fail with EEXIST and stays as it is.
int CreateExclusive(const std::string& folder, const std::string& name, mode_t mode, int& fd) {
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return errno;
  fd = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  int err = fd < 0 ? errno : 0;
  ::close(dir);
  return err;
}

// Six letters or digits nobody can guess.
std::string UniquePart() {
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[6];
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    static unsigned counter = 0;
    unsigned seed = static_cast<unsigned>(getpid()) * 2654435761u ^ static_cast<unsigned>(std::time(nullptr)) ^
                    (++counter * 40503u);
    for (unsigned char& b : bytes) b = static_cast<unsigned char>((seed = seed * 1103515245u + 12345u) >> 16);
  }
  std::string out;
  for (unsigned char b : bytes) out += kChars[b % (sizeof kChars - 1)];
  return out;
}

// Watching a file for writers: a read lease. The kernel breaks it when
// another process opens the file for writing (or truncates it), holding
// that open back until the lease is let go, and tells the holder by SIGIO.
// The lease is the fact; the signal only lets a run let go early, so that
// the other program does not wait for the run's end.
std::atomic<int> g_leaseBroken{0};

void NoteLeaseBroken(int) { g_leaseBroken.store(1, std::memory_order_relaxed); }

void CatchLeaseBreaks() {
  static const bool caught = [] {
    struct sigaction sa {};
    sa.sa_handler = NoteLeaseBroken;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    return sigaction(SIGIO, &sa, nullptr) == 0;
  }();
  (void)caught;
}

// Whether the lease on `fd` is still whole: no writer has come for it.
bool LeaseHeld(int fd) { return ::fcntl(fd, F_GETLEASE) == F_RDLCK; }

bool TakeLease(int fd) { return ::fcntl(fd, F_SETLEASE, F_RDLCK) == 0; }

void DropLease(int fd) { (void)::fcntl(fd, F_SETLEASE, F_UNLCK); }

}  // namespace

int HostFiles::WatchWriters(int handle) {
  OpenHostFile* const it = Find(handle);
  if (!it) return kBadName;
  CatchLeaseBreaks();
  // Refused (EINVAL: a file system without leases; EAGAIN: open for writing
  // already; EACCES: another user's file): the caller has only its check.
  if (!TakeLease(it->fd)) return ReadFailure(errno);
  it->watched = true;
  return kOk;
}

// A writer that came for a watched file is let go at once: it need not wait
// for the run, which will not replace that file any more.
void HostFiles::LetWritersGo() {
  if (g_leaseBroken.load(std::memory_order_relaxed) == 0) return;
  for (OpenHostFile& f : files_) {
    if (f.watched && !f.writerCame && !LeaseHeld(f.fd)) {
      f.writerCame = true;
      DropLease(f.fd);
    }
  }
}

int HostFiles::Open(const Path& path, OpenMode mode, int& handle) {
  Target& t = opened_;
  const bool creating = mode == OpenMode::kCreateNew;
  int rc = names_.ResolveTarget(path, creating, t);
  if (rc != kOk) return rc;
  if (t.isFolder) return kAccess;
  int fd = -1;
  if (creating) {
    if (t.exists) return kFileExists;
    int err = CreateExclusive(t.folder, t.name, 0666, fd);
    names_.Forget(t.folder);
    if (err != 0) return WriteFailure(err);
    handle = Keep(OpenHostFile{fd});
    return kOk;
  }
  if (!t.exists) return kFileNotFound;
  // Only regular files are files: a folder, a pipe or a device named like
  // one cannot be used that way (and a pipe would never end). An entry the
  // listing already knows as a regular file is not asked again before it
  // is opened.
  struct stat st {};
  if (!t.isRegular) {
    if (::stat(t.HostPath().c_str(), &st) != 0) return ReadFailure(errno);
    if (!S_ISREG(st.st_mode)) return kAccess;
  }
  // A name found in a folder still open is opened relative to it, the host
  // not walking the whole path again.
  const int at = names_.OpenFolderOf(t.folder);
  fd = at >= 0 ? ::openat(at, t.name.c_str(), O_RDONLY | O_CLOEXEC) : ::open(t.HostPath().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ReadFailure(errno);
  const int failure = ::fstat(fd, &st) != 0 ? ReadFailure(errno) : S_ISREG(st.st_mode) ? kOk : kAccess;
  if (failure != kOk) {
    ::close(fd);
    return failure;
  }
  OpenHostFile file;
  // The size it has now: a read that reaches it has seen the end, and need
  // not ask once more to be told so.
  file.size = static_cast<std::uint64_t>(st.st_size);
  file.fd = fd;
  handle = Keep(file);
  return kOk;
}

// A name found in its folder's listing is there; only a symbolic link (or
// an entry of unknown kind) is asked of the host, since one that leads
// nowhere is missing.
int HostFiles::Locate(const Path& path) {
  Target& t = opened_;
  const int rc = names_.ResolveTarget(path, false, t);
  if (rc != kOk) return rc;
  if (t.isFolder) return kAccess;
  if (!t.exists) return kFileNotFound;
  if (t.isRegular) return kOk;
  struct stat st {};
  if (stat(t.HostPath().c_str(), &st) != 0) return ReadFailure(errno);
  return S_ISREG(st.st_mode) ? kOk : kAccess;
}

int HostFiles::Read(int handle, char* buffer, std::size_t n, std::size_t& got) {
  got = 0;
  LetWritersGo();
  OpenHostFile* const it = Find(handle);
  if (!it) return kBadName;
  OpenHostFile& f = *it;
  while (got < n && f.position < f.size) {
    ssize_t r = ::read(f.fd, buffer + got, n - got);
    if (r < 0) {
      if (errno == EINTR) continue;
      return errno == EISDIR ? kAccess : kDeviceIo;
    }
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
    f.position += static_cast<std::uint64_t>(r);
  }
  return kOk;
}

int HostFiles::Write(int handle, const char* data, std::size_t n) {
  LetWritersGo();
  OpenHostFile* const it = Find(handle);
  if (!it) return kBadName;
  std::size_t done = 0;
  while (done < n) {
    ssize_t w = ::write(it->fd, data + done, n - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      return WriteFailure(errno);
    }
    done += static_cast<std::size_t>(w);
  }
  return kOk;
}

int HostFiles::Seek(int handle, std::uint64_t offset) {
  OpenHostFile* const it = Find(handle);
  if (!it) return kBadName;
  if (::lseek(it->fd, static_cast<off_t>(offset), SEEK_SET) < 0) return kDeviceIo;
  it->position = offset;
  return kOk;
}

int HostFiles::Sync(int handle) {
  OpenHostFile* const it = Find(handle);
  if (!it) return kBadName;
  if (::fsync(it->fd) != 0 && errno != EINVAL && errno != EROFS) return WriteFailure(errno);
  return kOk;
}

int HostFiles::Close(int handle) {
  OpenHostFile* const it = Find(handle);
  if (!it) return kBadName;
  int fd = it->fd;
  *it = files_.back();
  files_.pop_back();
  if (::close(fd) != 0 && errno != EINTR) return WriteFailure(errno);
  return kOk;
}

void HostFiles::CloseAll() {
  for (const OpenHostFile& file : files_) ::close(file.fd);
  files_.clear();
}

int HostFiles::Delete(const Path& path) {
  Target t;
  int rc = names_.ResolveTarget(path, false, t);
  if (rc != kOk) return rc;
  if (t.isFolder) return kAccess;
  if (!t.exists) return kFileNotFound;
  struct stat st {};
  if (lstat(t.HostPath().c_str(), &st) != 0) return ReadFailure(errno);
  if (S_ISDIR(st.st_mode)) return kAccess;
  if (!S_ISLNK(st.st_mode) && !HasWriteBit(st)) return kAccess;  // read-only in the DOS sense
  names_.Forget(t.folder);
  if (::unlink(t.HostPath().c_str()) != 0) return WriteFailure(errno);
  return kOk;
}

int HostFiles::RemoveEntry(const Path& path) {
  Target t;
  int rc = names_.ResolveTarget(path, false, t);
  if (rc != kOk) return rc;
  if (t.isFolder) return kAccess;
  if (!t.exists) return kFileNotFound;
  struct stat st {};
  if (lstat(t.HostPath().c_str(), &st) != 0) return ReadFailure(errno);
  if (S_ISDIR(st.st_mode)) return kAccess;
  names_.Forget(t.folder);
  if (::unlink(t.HostPath().c_str()) != 0) return WriteFailure(errno);
  return kOk;
}

// The two ends of a move: `from` an existing file, `to` a place a file may
// be made (which may already hold one).
int HostFiles::ResolveMove(const Path& from, const Path& to, Target& a, Target& b) {
  int rc = names_.ResolveTarget(from, false, a);
  if (rc != kOk) return rc;
  if (a.isFolder || !a.exists) return a.isFolder ? kAccess : kFileNotFound;
  return names_.ResolveTarget(to, true, b);
}

int HostFiles::Replace(const Path& from, const Path& to, const ReplaceOptions& options) {
  Target a, b;
  if (int rc = ResolveMove(from, to, a, b); rc != kOk) return rc;
  if (b.isFolder) return kAccess;
  const std::string target = b.HostPath();
  int src = ::open(a.HostPath().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (src < 0) return ReadFailure(errno);
  auto fail = [src](int failure) {
    ::close(src);
    return failure;
  };
  struct stat old {};
  const bool exists = ::lstat(target.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) return fail(ReadFailure(errno));
  if (options.expected && (!exists || !options.expected->Unchanged(IdentityOf(old)))) {
    return fail(kChangedMeanwhile);
  }
  if (exists && S_ISDIR(old.st_mode)) return fail(kAccess);
  if (exists && S_ISREG(old.st_mode)) {
    if (!HasWriteBit(old)) return fail(kFileExists);
    if (options.keepOwnership) {
      struct stat mine {};
      if (::fstat(src, &mine) == 0 && (mine.st_uid != old.st_uid || mine.st_gid != old.st_gid) &&
          ::fchown(src, old.st_uid, old.st_gid) != 0) {
        // Not allowed to give the file away: the group alone, if it may.
        (void)::fchown(src, static_cast<uid_t>(-1), old.st_gid);
      }
      if (int failure = CopyAttributes(target, src); failure != kOk) return fail(failure);
    }
    // After the owner. Only the permission bits: a set-uid, set-gid or
    // sticky bit another user put on the old file never reaches ours.
    if (::fchmod(src, old.st_mode & 0777) != 0) return fail(WriteFailure(errno));
  }
  if (options.durable && ::fsync(src) != 0 && errno != EINVAL && errno != EROFS) return fail(WriteFailure(errno));
  int fromDir = ::open(a.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int toDir = ::open(b.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  auto closeDirs = [&] {
    if (fromDir >= 0) ::close(fromDir);
    if (toDir >= 0) ::close(toDir);
  };
  if (fromDir < 0 || toDir < 0) {
    const int err = errno;  // before the closes, which may set it anew
    closeDirs();
    return fail(ReadFailure(err));
  }
  if (options.expected) {
    // As late as it can be looked at: the file is still the one the run read.
    struct stat now {};
    if (::fstatat(toDir, b.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !StatEqual(now, old)) {
      closeDirs();
      return fail(kChangedMeanwhile);
    }
  }
  names_.Forget(a.folder);
  names_.Forget(b.folder);
  int result = kNotExchanged;
  if (OpenHostFile* const w = options.watched != 0 ? Find(options.watched) : nullptr; w && w->watched) {
    LetWritersGo();
    if (w->writerCame || !LeaseHeld(w->fd)) {
      closeDirs();
      return fail(kChangedMeanwhile);
    }
    result = ReplaceWatched(fromDir, a.name, toDir, b.name, w->fd, src);
    if (result != kOk && result != kNotExchanged) {
      closeDirs();
      return fail(result);
    }
  }
  if (result == kNotExchanged && ::renameat(fromDir, a.name.c_str(), toDir, b.name.c_str()) != 0) {
    int err = errno;
    closeDirs();
    return fail(WriteFailure(err));
  }
  result = kOk;
  if (options.durable && ::fsync(toDir) != 0 && errno != EINVAL && errno != EROFS) result = WriteFailure(errno);
  closeDirs();
  ::close(src);
  return result;
}

// The new file takes the old one's place by an exchange of the two names,
// both files watched: a writer that came for the old file up to the exchange
// (held back by its lease) finds it put back in its place before it is let
// go, and one that came for the new file in that moment writes into it where
// it stays. The old file is removed only when no writer came for it.
int HostFiles::ReplaceWatched(int fromDir, const std::string& fromName, int toDir, const std::string& toName,
                              int oldFd, int newFd) {
  if (!TakeLease(newFd)) return kNotExchanged;
  auto letGo = [&] {
    DropLease(oldFd);
    DropLease(newFd);
  };
  if (::renameat2(fromDir, fromName.c_str(), toDir, toName.c_str(), RENAME_EXCHANGE) != 0) {
    const int err = errno;
    DropLease(newFd);
    // A file system that cannot exchange names: the plain rename.
    if (err == EINVAL || err == ENOSYS || err == ENOTSUP) return kNotExchanged;
    return WriteFailure(err);
  }
  if (LeaseHeld(oldFd)) {
    // The replacement is made; an old file that cannot be removed is only a
    // leftover koru.tmp, which the next merge removes.
    (void)::unlinkat(fromDir, fromName.c_str(), 0);
    letGo();
    return kOk;
  }
  const bool putBack = ::renameat2(fromDir, fromName.c_str(), toDir, toName.c_str(), RENAME_EXCHANGE) == 0;
  const bool newUntouched = LeaseHeld(newFd);
  letGo();
  // Not put back, the old file and the other program's write are at `from`.
  return putBack && newUntouched ? kChangedMeanwhile : kWrittenAside;
}

// Temporaries are locked (flock) from the moment they are made until the
// run ends, whatever becomes of their handle: a temporary of this program's
// name pattern that a later run can lock was left by a run that died
// (SIGKILL, a crash), and that run removes it. One it cannot lock belongs to
// a run still alive and stays.
namespace {

bool IsTemporaryName(const std::string& name, const std::string& prefix, const std::string& ext) {
  constexpr std::size_t kUnique = 6;
  if (name.size() != prefix.size() + kUnique + ext.size()) return false;
  if (name.compare(0, prefix.size(), prefix) != 0 || name.compare(name.size() - ext.size(), ext.size(), ext) != 0) {
    return false;
  }
  for (std::size_t i = prefix.size(); i < prefix.size() + kUnique; ++i) {
    const unsigned char c = name[i];
    if (!(c >= '0' && c <= '9') && !(c >= 'A' && c <= 'Z') && !(c >= 'a' && c <= 'z')) return false;
  }
  return true;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Removes from the folder `dir` the temporaries of the pattern prefix +
// six letters or digits + ext that are this user's and that no live run
// holds locked. Only ever the entry locked, never a link's target.
void RemoveDeadTemporaries(int dir, const std::string& prefix, const std::string& ext) {
  const int listed = ::dup(dir);
  if (listed < 0) return;
  DIR* d = ::fdopendir(listed);
  if (!d) {
    ::close(listed);
    return;
  }
  std::vector<std::string> found;
  while (const struct dirent* e = ::readdir(d)) {
    if (IsTemporaryName(e->d_name, prefix, ext)) found.emplace_back(e->d_name);
  }
  ::closedir(d);
  for (const std::string& name : found) {
    const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat locked {}, there {};
    if (::fstat(fd, &locked) == 0 && S_ISREG(locked.st_mode) && locked.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstatat(dir, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
        SameFile(locked, there)) {
      (void)::unlinkat(dir, name.c_str(), 0);
    }
    ::close(fd);
  }
}

}  // namespace

int HostFiles::CreateTemporary(const Path& near, TempKind kind, Path& path, int& handle) {
  Target t;
  int rc = names_.ResolveTarget(near, true, t);
  if (rc != kOk) return rc;
  const auto [folder, stem, ext] = TemporaryNameNear(near, t.isFolder, t.name);
  // A report's is hidden from the directory search: ".DEVAZU-3kX9aQ.txt".
  const std::string prefix = (kind == TempKind::kReport ? "." : "") + stem + "-";
  const int dir = ::open(t.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return WriteFailure(errno);
  RemoveDeadTemporaries(dir, prefix, ext);
  names_.Forget(t.folder);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = prefix + UniquePart() + ext;
    int fd = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      kind == TempKind::kPrivate ? 0600 : 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) {
      const int err = errno;
      ::close(dir);
      return WriteFailure(err);
    }
    // Locked before it is used. Another run may have found it in the moment
    // between its making and its lock, not locked yet: then that run holds
    // the lock, or has removed it already, and another is made. A file
    // system without locks leaves it unlocked: no run can lock it there
    // either, so none removes it.
    struct stat mine {}, there {};
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if ((!locked && errno == EWOULDBLOCK) ||
        (locked && (::fstat(fd, &mine) != 0 || mine.st_nlink == 0 ||
                    ::fstatat(dir, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(mine, there)))) {
      ::close(fd);
      continue;
    }
    // The lock lasts as long as one descriptor of the file stays open.
    if (const int lock = ::fcntl(fd, F_DUPFD_CLOEXEC, 0); lock >= 0) temporaryLocks_.push_back(lock);
    ::close(dir);
    handle = Keep(OpenHostFile{fd});
    path = folder + name;
    return kOk;
  }
  ::close(dir);
  return kFileExists;
}

int HostFiles::Identify(const Path& path, FileIdentity& identity) {
  Target t;
  int rc = names_.ResolveTarget(path, false, t);
  if (rc != kOk) return rc;
  if (!t.isFolder && !t.exists) return kFileNotFound;
  struct stat st {};
  if (::lstat(t.HostPath().c_str(), &st) != 0) return ReadFailure(errno);
  identity = IdentityOf(st);
  return kOk;
}

int HostFiles::IdentifyOpen(int handle, FileIdentity& identity) {
  OpenHostFile* const it = Find(handle);
  if (!it) return kBadName;
  struct stat st {};
  if (::fstat(it->fd, &st) != 0) return ReadFailure(errno);
  identity = IdentityOf(st);
  return kOk;
}

int HostFiles::LockFolder(const Path& path) {
  Target t;
  int rc = names_.ResolveTarget(path, false, t);
  if (rc != kOk) return rc;
  if (!t.isFolder) {
    if (!t.exists) return kPathNotFound;
    t.folder = t.HostPath();
  }
  int fd = ::open(t.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return ReadFailure(errno);
  // Polled, so that the STOP key still ends a run that waits. A lock the
  // file system cannot give (ENOLCK, EINVAL...) is a failure: the caller
  // never goes on as if it held it.
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      ::close(fd);
      return kDeviceIo;
    }
    if (g_stopRequested) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  locks_.push_back(fd);
  return kOk;
}

HostFiles::~HostFiles() { Reset(); }

void HostFiles::Reset() {
  CloseAll();
  for (int fd : locks_) ::close(fd);
  locks_.clear();
  for (int fd : temporaryLocks_) ::close(fd);
  temporaryLocks_.clear();
}

int HostFiles::Keep(OpenHostFile file) {
  file.handle = nextHandle_++;
  files_.push_back(file);
  return file.handle;
}

HostFiles::OpenHostFile* HostFiles::Find(int handle) {
  for (OpenHostFile& f : files_) {
    if (f.handle == handle) return &f;
  }
  return nullptr;
}

}  // namespace dos
