#include "dos/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace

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
