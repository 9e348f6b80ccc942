// The platform operations over a POSIX host: drives are host folders named
// by DEVAZU_DRIVE_<L>, DOS names are matched against host entries without
// regard to case and in UTF-8 as well as Shift-JIS, and errno values become
// DOS failure numbers.
#include <dirent.h>
#include <fcntl.h>
#include <langinfo.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <ctime>
#include <bit>
#include <list>
#include <map>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "dos/cp932.h"
#include "dos/dos_path.h"
#include "dos/drive_map.h"
#include "dos/platform.h"
#include "dos/posix_failures.h"

namespace dos {

int ReadFailure(int err) {
  switch (err) {
    case ENOENT: return kFileNotFound;
    case ENOTDIR: case ELOOP: return kPathNotFound;
    case EACCES: case EPERM: case EISDIR: return kAccess;
    case ENAMETOOLONG: return kBadName;
    default: return kDeviceIo;
  }
}

int WriteFailure(int err) {
  switch (err) {
    case ENOSPC: case EFBIG: case EDQUOT: return kDiskFull;
    case EROFS: case EACCES: case EPERM: return kWriteProtected;
    case EISDIR: return kAccess;
    case ENOENT: case ENOTDIR: case ELOOP: return kPathNotFound;
    case EEXIST: case ENOTEMPTY: return kFileExists;
    case ENAMETOOLONG: return kBadName;
    default: return kDeviceIo;
  }
}

namespace {

// The signal that asked the run to stop (SIGINT is the STOP key), or 0.
volatile std::sig_atomic_t g_stopRequested = 0;

extern "C" void OnStopKey(int signal) {
  if (g_stopRequested == 0) g_stopRequested = signal;
}

// ASCII letters upper-cased; the second byte of a double-byte character is
// never touched.
std::string FoldSjis(const std::string& s) {
  std::string out = s;
  for (std::size_t i = 0; i < out.size(); ++i) {
    unsigned char c = out[i];
    if (IsLeadByte(c)) {
      ++i;
    } else if (c >= 'a' && c <= 'z') {
      out[i] = static_cast<char>(c - 0x20);
    }
  }
  return out;
}

std::string FoldAscii(const std::string& s) {
  std::string out = s;
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
  }
  return out;
}

bool LocaleIsUtf8() {
  const char* old = std::setlocale(LC_CTYPE, nullptr);
  std::string saved = old ? old : "C";
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "")) {
    const char* codeset = nl_langinfo(CODESET);
    utf8 = codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  }
  std::setlocale(LC_CTYPE, saved.c_str());
  return utf8;
}

bool SaysUtf8(const std::string& v) {
  std::string f = FoldAscii(v);
  return f == "UTF-8" || f == "UTF8";
}

bool SaysCp932(const std::string& v) {
  std::string f = FoldAscii(v);
  return f == "CP932" || f == "SJIS" || f == "SHIFT_JIS" || f == "SHIFT-JIS";
}

// The warning for a charset setting this program does not know.
std::string CharsetWarning(const char* variable, const char* value) {
  return Sjis("DEVAZU: 環境変数 ") + variable + Sjis(" の値 ") + value +
         Sjis(" は使えません。既定の文字コードで続けます。") + "\n";
}

bool HasWriteBit(const struct stat& st) { return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0; }

// Packs a host time stamp into the DOS time and date words, clamped to the
// range the words can hold.
void PackTime(time_t t, std::uint16_t& timeWord, std::uint16_t& dateWord) {
  struct tm tm {};
  const bool known = localtime_r(&t, &tm) != nullptr;  // fails only far outside the range
  if (known ? tm.tm_year + 1900 < 1980 : t < 0) {
    timeWord = 0;
    dateWord = (1 << 5) | 1;
    return;
  }
  if (!known || tm.tm_year + 1900 > 2107) {
    timeWord = static_cast<std::uint16_t>((23 << 11) | (59 << 5) | 29);
    dateWord = static_cast<std::uint16_t>((127 << 9) | (12 << 5) | 31);
    return;
  }
  timeWord = static_cast<std::uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
  dateWord = static_cast<std::uint16_t>(((tm.tm_year + 1900 - 1980) << 9) | ((tm.tm_mon + 1) << 5) |
                                        tm.tm_mday);
}

// 8.3 matching of one part (name or extension) of a found name.
bool MatchPart(const std::string& pattern, const std::string& name) {
  std::size_t n = 0;
  for (std::size_t p = 0; p < pattern.size(); ++p) {
    unsigned char pc = pattern[p];
    if (pc == '*') return true;
    if (pc == '?') {
      if (n < name.size()) n += (IsLeadByte(name[n]) && n + 1 < name.size()) ? 2 : 1;
      continue;
    }
    if (n >= name.size()) return false;
    if (IsLeadByte(pc) && p + 1 < pattern.size()) {
      if (name.compare(n, 2, pattern, p, 2) != 0) return false;
      n += 2;
      ++p;
      continue;
    }
    unsigned char nc = name[n];
    auto up = [](unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 0x20 : c; };
    if (up(pc) != up(nc)) return false;
    ++n;
  }
  return n >= name.size();
}

void SplitAtLastDot(const std::string& s, std::string& name, std::string& ext) {
  std::size_t dot = s.rfind('.');
  if (dot == std::string::npos) {
    name = s;
    ext.clear();
  } else {
    name = s.substr(0, dot);
    ext = s.substr(dot + 1);
  }
}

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

FileIdentity IdentityOf(const struct stat& st) {
  FileIdentity id;
  id.device = st.st_dev;
  id.inode = st.st_ino;
  id.links = st.st_nlink;
  id.size = st.st_size;
  id.modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  id.changedNs = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  id.isLink = S_ISLNK(st.st_mode);
  id.isFolder = S_ISDIR(st.st_mode);
  return id;
}

std::vector<std::string> AttributeNames(int fd, const std::string& path) {
  std::vector<std::string> names;
  for (;;) {
    ssize_t n = fd >= 0 ? ::flistxattr(fd, nullptr, 0) : ::llistxattr(path.c_str(), nullptr, 0);
    if (n <= 0) return names;
    std::vector<char> list(static_cast<std::size_t>(n));
    n = fd >= 0 ? ::flistxattr(fd, list.data(), list.size()) : ::llistxattr(path.c_str(), list.data(), list.size());
    if (n < 0 && errno == ERANGE) continue;  // grew meanwhile
    if (n <= 0) return names;
    for (std::size_t i = 0; i < static_cast<std::size_t>(n);) {
      std::string name(list.data() + i);
      i += name.size() + 1;
      if (!name.empty()) names.push_back(name);
    }
    return names;
  }
}

// Gives the new file `to` the extended attributes (ACLs are some) of the
// file at `path`, and none it does not have. An attribute the process may
// not set is left; a full disk is failure 61.
int CopyAttributes(const std::string& path, int to) {
  int from = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  const std::vector<std::string> names = AttributeNames(from, path);
  int result = kOk;
  for (const std::string& name : names) {
    std::vector<char> value;
    ssize_t n;
    for (;;) {
      n = from >= 0 ? ::fgetxattr(from, name.c_str(), nullptr, 0) : ::lgetxattr(path.c_str(), name.c_str(), nullptr, 0);
      if (n < 0) break;
      value.resize(static_cast<std::size_t>(n));
      n = from >= 0 ? ::fgetxattr(from, name.c_str(), value.data(), value.size())
                    : ::lgetxattr(path.c_str(), name.c_str(), value.data(), value.size());
      if (n >= 0 || errno != ERANGE) break;
    }
    if (n < 0) continue;
    if (::fsetxattr(to, name.c_str(), value.data(), static_cast<std::size_t>(n), 0) != 0 &&
        (errno == ENOSPC || errno == EDQUOT)) {
      result = kDiskFull;
      break;
    }
  }
  if (result == kOk) {
    // A default ACL of the folder may have given the new file one the old
    // file did not have.
    for (const std::string& name : AttributeNames(to, "")) {
      bool kept = false;
      for (const std::string& n : names) kept |= n == name;
      if (!kept) ::fremovexattr(to, name.c_str());
    }
  }
  if (from >= 0) ::close(from);
  return result;
}

bool StatEqual(const struct stat& a, const struct stat& b) {
  return IdentityOf(a).Unchanged(IdentityOf(b));
}

class PosixPlatform final : public Platform {
 public:
  PosixPlatform() {
    std::signal(SIGXFSZ, SIG_IGN);  // a file-size limit is a full disk, not a crash
    RegisterArea(kDefaultAreaSegment, kDefaultAreaOffset, defaultArea_, sizeof defaultArea_);
    stopFlag = &g_stopRequested;
    Reset();
  }
  ~PosixPlatform() override {
    CloseAll();
    CloseFolders();
  }

  void Reset() override {
    CloseAll();
    for (int fd : locks_) ::close(fd);
    locks_.clear();
    listings_.clear();
    listingUse_.clear();
    listingBytes_ = 0;
    CloseFolders();
    memoStart_.clear();
    memoComponents_.clear();
    memoFolders_.clear();
    searches_.clear();
    hostKnown_ = false;
    g_stopRequested = 0;
    consoleFailure_ = kOk;
    std::clearerr(stdout);
    areaSegment_ = kDefaultAreaSegment;
    areaOffset_ = kDefaultAreaOffset;
    tzset();
  }

  int Open(const std::string& path, OpenMode mode, int& handle) override {
    Target t;
    bool writing = mode == OpenMode::kWrite || mode == OpenMode::kCreateNew;
    int rc = ResolveTarget(path, writing, t);
    if (rc != kOk) return rc;
    if (t.isFolder) return kAccess;
    int fd = -1;
    if (mode == OpenMode::kCreateNew) {
      if (t.exists) return kFileExists;
      int err = CreateExclusive(t.folder, t.name, 0666, fd);
      Forget(t.folder);
      if (err != 0) return WriteFailure(err);
      handle = nextHandle_++;
      files_[handle] = OpenHostFile{fd};
      return kOk;
    }
    struct stat st {};
    // Only regular files are files: a folder, a pipe or a device named like
    // one cannot be used that way (and a pipe would never end). An entry the
    // listing already knows as a regular file is not asked again before it
    // is opened.
    if (t.exists && (writing || !t.isRegular) && stat(t.HostPath().c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      return kAccess;
    }
    OpenHostFile file;
    if (writing) {
      if (t.exists && S_ISREG(st.st_mode) && !HasWriteBit(st)) return kWriteProtected;
      fd = ::open(t.HostPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      if (fd < 0) return WriteFailure(errno);
      if (!t.exists) Forget(t.folder);
    } else {
      if (!t.exists) return kFileNotFound;
      // A name found in a folder still open is opened relative to it, the
      // host not walking the whole path again.
      const int at = t.isFolder ? -1 : OpenFolderOf(t.folder);
      fd = at >= 0 ? ::openat(at, t.name.c_str(), O_RDONLY | O_CLOEXEC)
                   : ::open(t.HostPath().c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) return ReadFailure(errno);
      if (fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
        ::close(fd);
        return kAccess;
      }
      // The size it has now: a read that reaches it has seen the end, and
      // need not ask once more to be told so.
      file.size = static_cast<std::uint64_t>(st.st_size);
    }
    file.fd = fd;
    handle = nextHandle_++;
    files_[handle] = file;
    return kOk;
  }

  // A name found in its folder's listing is there; only a symbolic link (or
  // an entry of unknown kind) is asked of the host, since one that leads
  // nowhere is missing.
  int Locate(const std::string& path) override {
    Target t;
    const int rc = ResolveTarget(path, false, t);
    if (rc != kOk) return rc;
    if (t.isFolder) return kAccess;
    if (!t.exists) return kFileNotFound;
    if (t.isRegular) return kOk;
    struct stat st {};
    if (stat(t.HostPath().c_str(), &st) != 0) return ReadFailure(errno);
    return S_ISREG(st.st_mode) ? kOk : kAccess;
  }

  int Read(int handle, char* buffer, std::size_t n, std::size_t& got) override {
    got = 0;
    auto it = files_.find(handle);
    if (it == files_.end()) return kBadName;
    OpenHostFile& f = it->second;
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

  int Write(int handle, const char* data, std::size_t n) override {
    auto it = files_.find(handle);
    if (it == files_.end()) return kBadName;
    std::size_t done = 0;
    while (done < n) {
      ssize_t w = ::write(it->second.fd, data + done, n - done);
      if (w < 0) {
        if (errno == EINTR) continue;
        return WriteFailure(errno);
      }
      done += static_cast<std::size_t>(w);
    }
    return kOk;
  }

  int Seek(int handle, std::uint64_t offset) override {
    auto it = files_.find(handle);
    if (it == files_.end()) return kBadName;
    if (::lseek(it->second.fd, static_cast<off_t>(offset), SEEK_SET) < 0) return kDeviceIo;
    it->second.position = offset;
    return kOk;
  }

  int Sync(int handle) override {
    auto it = files_.find(handle);
    if (it == files_.end()) return kBadName;
    if (::fsync(it->second.fd) != 0 && errno != EINVAL && errno != EROFS) return WriteFailure(errno);
    return kOk;
  }

  int Close(int handle) override {
    auto it = files_.find(handle);
    if (it == files_.end()) return kBadName;
    int fd = it->second.fd;
    files_.erase(it);
    if (::close(fd) != 0 && errno != EINTR) return WriteFailure(errno);
    return kOk;
  }

  void CloseAll() override {
    for (auto& [handle, file] : files_) ::close(file.fd);
    files_.clear();
  }

  int Delete(const std::string& path) override {
    Target t;
    int rc = ResolveTarget(path, false, t);
    if (rc != kOk) return rc;
    if (t.isFolder) return kAccess;
    if (!t.exists) return kFileNotFound;
    struct stat st {};
    if (lstat(t.HostPath().c_str(), &st) != 0) return ReadFailure(errno);
    if (S_ISDIR(st.st_mode)) return kAccess;
    if (!S_ISLNK(st.st_mode) && !HasWriteBit(st)) return kAccess;  // read-only in the DOS sense
    Forget(t.folder);
    if (::unlink(t.HostPath().c_str()) != 0) return WriteFailure(errno);
    return kOk;
  }

  int Rename(const std::string& from, const std::string& to) override {
    Target a, b;
    int rc = ResolveTarget(from, false, a);
    if (rc != kOk) return rc;
    if (a.isFolder || !a.exists) return a.isFolder ? kAccess : kFileNotFound;
    rc = ResolveTarget(to, true, b);
    if (rc != kOk) return rc;
    if (b.exists || b.isFolder) return kFileExists;
    Forget(a.folder);
    Forget(b.folder);
    if (::rename(a.HostPath().c_str(), b.HostPath().c_str()) != 0) return WriteFailure(errno);
    return kOk;
  }

  int Replace(const std::string& from, const std::string& to, const ReplaceOptions& options) override {
    Target a, b;
    int rc = ResolveTarget(from, false, a);
    if (rc != kOk) return rc;
    if (a.isFolder || !a.exists) return a.isFolder ? kAccess : kFileNotFound;
    rc = ResolveTarget(to, true, b);
    if (rc != kOk) return rc;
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
      // After the owner, which may clear the set-id bits.
      if (::fchmod(src, old.st_mode & 07777) != 0) return fail(WriteFailure(errno));
    }
    if (options.durable && ::fsync(src) != 0 && errno != EINVAL && errno != EROFS) return fail(WriteFailure(errno));
    int fromDir = ::open(a.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int toDir = ::open(b.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    auto closeDirs = [&] {
      if (fromDir >= 0) ::close(fromDir);
      if (toDir >= 0) ::close(toDir);
    };
    if (fromDir < 0 || toDir < 0) {
      closeDirs();
      return fail(ReadFailure(errno));
    }
    if (options.expected) {
      // As late as it can be looked at: the file is still the one the run read.
      struct stat now {};
      if (::fstatat(toDir, b.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !StatEqual(now, old)) {
        closeDirs();
        return fail(kChangedMeanwhile);
      }
    }
    Forget(a.folder);
    Forget(b.folder);
    if (::renameat(fromDir, a.name.c_str(), toDir, b.name.c_str()) != 0) {
      int err = errno;
      closeDirs();
      return fail(WriteFailure(err));
    }
    int result = kOk;
    if (options.durable && ::fsync(toDir) != 0 && errno != EINVAL && errno != EROFS) result = WriteFailure(errno);
    closeDirs();
    ::close(src);
    return result;
  }

  int CreateTemporary(const std::string& near, TempKind kind, std::string& path, int& handle) override {
    Target t;
    int rc = ResolveTarget(near, true, t);
    if (rc != kOk) return rc;
    // The DOS path of the folder, as `near` spells it.
    std::size_t cut = 0, from = 0;
    if (!near.empty() && near[0] == kHostMark) {
      const std::size_t end = near.find(kHostMark, 1);
      cut = from = end == std::string::npos ? near.size() : end + 1;
    }
    for (std::size_t i = from; i < near.size(); ++i) {
      unsigned char c = near[i];
      if (IsLeadByte(c) && i + 1 < near.size()) {
        ++i;
      } else if (c == '\\' || c == '/' || (i == 1 && c == ':')) {
        cut = i + 1;
      }
    }
    const std::string folder = t.isFolder ? near + (near.empty() || near.back() == '\\' ? "" : "\\")
                                          : near.substr(0, cut);
    std::string stem = t.isFolder ? "devazu" : t.name, ext;
    if (std::size_t dot = stem.rfind('.'); dot != std::string::npos && dot > 0) {
      ext = stem.substr(dot);
      stem.resize(dot);
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
      // A report's is hidden from the directory search: ".DEVAZU-3kX9aQ.txt".
      const std::string name =
          (kind == TempKind::kReport ? "." : "") + stem + "-" + UniquePart() + ext;
      int fd = -1;
      int err = CreateExclusive(t.folder, name, kind == TempKind::kPrivate ? 0600 : 0666, fd);
      if (err == EEXIST) continue;
      Forget(t.folder);
      if (err != 0) return WriteFailure(err);
      handle = nextHandle_++;
      files_[handle] = OpenHostFile{fd};
      path = folder + name;
      return kOk;
    }
    return kFileExists;
  }

  int Identify(const std::string& path, FileIdentity& identity) override {
    Target t;
    int rc = ResolveTarget(path, false, t);
    if (rc != kOk) return rc;
    if (!t.isFolder && !t.exists) return kFileNotFound;
    struct stat st {};
    if (::lstat(t.HostPath().c_str(), &st) != 0) return ReadFailure(errno);
    identity = IdentityOf(st);
    return kOk;
  }

  int IdentifyOpen(int handle, FileIdentity& identity) override {
    auto it = files_.find(handle);
    if (it == files_.end()) return kBadName;
    struct stat st {};
    if (::fstat(it->second.fd, &st) != 0) return ReadFailure(errno);
    identity = IdentityOf(st);
    return kOk;
  }

  int LockFolder(const std::string& path) override {
    Target t;
    int rc = ResolveTarget(path, false, t);
    if (rc != kOk) return rc;
    if (!t.isFolder) {
      if (!t.exists) return kPathNotFound;
      t.folder = t.HostPath();
    }
    int fd = ::open(t.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return ReadFailure(errno);
    // Polled, so that the STOP key still ends a run that waits.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EINTR) continue;
      if (errno != EWOULDBLOCK) break;  // a file system without locks: nothing to wait for
      if (g_stopRequested) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    locks_.push_back(fd);
    return kOk;
  }

  void RegisterArea(std::uint16_t segment, std::uint16_t offset, std::uint8_t* memory,
                    std::size_t size) override {
    areas_[Key(segment, offset)] = Area{memory, size};
  }

  void GetTransferArea(std::uint16_t& segment, std::uint16_t& offset) override {
    segment = areaSegment_;
    offset = areaOffset_;
  }

  void SetTransferArea(std::uint16_t segment, std::uint16_t offset) override {
    areaSegment_ = segment;
    areaOffset_ = offset;
  }

  bool FindFirst(const std::string& asciiz, std::uint16_t attributes) override {
    Area* area = CurrentArea();
    if (!area || area->size < 43) return true;
    // The pattern ends at its NUL, as DOS reads it.
    const std::string pattern = asciiz.substr(0, asciiz.find('\0'));
    // A refused pattern leaves no search behind for find next to resume.
    auto refuse = [area] {
      std::memset(area->memory, 0, 8);
      return true;
    };
    DosPath p;
    if (ParseDosPath(pattern, p) != kOk || p.components.empty()) return refuse();
    std::string folder;
    if (ResolveFolder(p, p.components.size() - 1, folder) != kOk) return refuse();
    const std::string& last = p.components.back();
    std::string patName, patExt;
    SplitAtLastDot(last, patName, patExt);
    bool wildcards = last.find_first_of("*?") != std::string::npos;

    Search s;
    s.folder = folder;
    Listing& listing = ListingOf(folder);
    std::string name, ext;
    for (std::size_t i = 0; i < listing.entries.size(); ++i) {
      const std::string_view host = listing.Host(listing.entries[i]);
      if (host.empty() || host[0] == '.') continue;
      const std::string found = FoundName(host);
      SplitAtLastDot(found, name, ext);
      if (!MatchPart(patName, name) || !MatchPart(patExt, ext)) continue;
      s.names.emplace_back(host);
      s.found.push_back(found);
      if (!wildcards) break;
    }
    s.attributes = attributes;
    std::uint32_t id = ++lastSearchId_;
    searches_[id] = std::move(s);
    if (searches_.size() > 8) searches_.erase(searches_.begin());
    return Deliver(*area, id, 0);
  }

  bool FindNext() override {
    Area* area = CurrentArea();
    if (!area || area->size < 43) return true;
    std::uint32_t id, pos;
    std::memcpy(&id, area->memory, 4);
    std::memcpy(&pos, area->memory + 4, 4);
    return Deliver(*area, id, pos);
  }

  void ConsoleWrite(const std::string& bytes) override {
    KnowHost();
    if (consoleFailure_ != kOk) return;
    const std::string& out = consoleUtf8_ ? Cp932ToUtf8Lossy(bytes) : bytes;
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size()) NoteConsoleFailure(errno);
  }

  void ErrorWrite(const std::string& bytes) override {
    KnowHost();
    ConsoleFlush();
    const std::string& out = errorUtf8_ ? Cp932ToUtf8Lossy(bytes) : bytes;
    std::fwrite(out.data(), 1, out.size(), stderr);
    std::fflush(stderr);
  }

  int ConsoleFlush() override {
    if (consoleFailure_ == kOk && std::fflush(stdout) != 0) NoteConsoleFailure(errno);
    return consoleFailure_;
  }

  int OutputWrite(const char* data, std::size_t n) override {
    KnowHost();
    // Console lines written so far go first.
    ConsoleFlush();
    std::size_t done = 0;
    while (done < n) {
      ssize_t w = ::write(STDOUT_FILENO, data + done, n - done);
      if (w < 0) {
        if (errno == EINTR) continue;
        if (errno != EPIPE) return WriteFailure(errno);
        // Nobody reads any more: a request to stop, as for the console.
        if (g_stopRequested == 0) g_stopRequested = SIGPIPE;
        return kOk;
      }
      done += static_cast<std::size_t>(w);
    }
    return kOk;
  }

  Charset ReportCharset() override {
    KnowHost();
    return reportCharset_;
  }

  std::optional<std::string> GetEnv(const std::string& name) override {
    const char* v = std::getenv(name.c_str());
    if (!v) return std::nullopt;
    return std::string(v);
  }

  void ArmStopKey() override {
    struct sigaction sa {};
    sa.sa_handler = OnStopKey;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &sa, nullptr);
    // A console gone away is seen as EPIPE on a write, between operations.
    std::signal(SIGPIPE, SIG_IGN);
  }

  bool StopRequested() override { return g_stopRequested != 0; }

  void EndAsStopped() override {
    const int signal = g_stopRequested;
    if (signal <= 0) return;
    std::fflush(stderr);
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    sigaction(signal, &sa, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    std::raise(signal);
  }

  int DriveState(char letter) override {
    KnowHost();
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 0x20);
    if (letter < 'A' || letter > 'Z' || roots_[letter - 'A'].empty()) return kNotReady;
    return IsHostFolder(roots_[letter - 'A']) ? kOk : kPathNotFound;
  }

  std::string FullPath(const std::string& path) override {
    DosPath p;
    if (ParseDosPath(path, p) != kOk) return path;
    KnowHost();
    if (!p.hostFolder.empty()) {
      // A host folder is shown as the host names it.
      std::string shown = p.hostFolder;
      for (const std::string& c : p.components) shown = JoinHost(shown, c);
      return shown;
    }
    std::vector<std::string> names;
    const int drive = p.drive ? p.drive - 'A' : currentDrive_;
    if (!p.fromRoot && drive == currentDrive_) {
      for (const std::string& host : cwdNames_) names.push_back(FoundName(host));
    }
    for (const std::string& c : p.components) {
      if (c == ".") continue;
      if (c == "..") {
        if (!names.empty()) names.pop_back();
        continue;
      }
      names.push_back(FoldSjis(c));
    }
    std::string shown = drive >= 0 ? std::string(1, static_cast<char>('A' + drive)) + ":\\" : "\\";
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (i > 0) shown += '\\';
      shown += names[i];
    }
    return shown;
  }

  std::string HostTempFolder() override {
    KnowHost();
    return std::string(1, kHostMark) + hostTemp_ + kHostMark;
  }

 private:
  static constexpr std::uint16_t kDefaultAreaSegment = 0x0060;
  static constexpr std::uint16_t kDefaultAreaOffset = 0x0080;

  // A folder's entries as the host listed them. A folder of a hundred
  // thousand names is held in a few megabytes: the names one after another
  // in one text, and one hash table over them.
  struct Entry {
    std::uint32_t at = 0;       // the host's name: `length` bytes of `names` from `at`
    std::uint16_t length = 0;   // (a host name has at most 255 bytes)
    signed char isFolder = -1;  // learnt at the first path through it; -1 unknown
    bool isRegular = false;     // the listing said it is a regular file
  };
  // An entry index + 1 in the hash table of a listing; 0: an empty slot.
  using Slot = std::uint32_t;
  struct Listing {
    bool listable = false;
    std::string names;
    std::vector<Entry> entries;  // in the order the host returned them
    // Only a folder of many entries is indexed; a small one is searched
    // through. The table is keyed by the name with every ASCII letter
    // folded: names equal by any of the four rules are equal so.
    std::vector<Slot> slots;  // empty, or a power of two long
    std::size_t bytes = 0;    // what the listing holds, for the cache's bound
    std::list<std::string>::iterator use;  // its place in the order of use
    std::string_view Host(const Entry& e) const { return std::string_view(names).substr(e.at, e.length); }
  };
  static constexpr std::size_t kIndexedListing = 16;
  struct Target {
    std::string folder;  // host folder
    std::string name;    // host name of the last component (matched or new)
    bool exists = false;
    bool isFolder = false;  // the path names a folder itself ("X:", "..")
    bool isRegular = false; // the listing saw the entry as a regular file
    std::string HostPath() const { return isFolder ? folder : JoinHost(folder, name); }
  };
  struct Search {
    std::string folder;
    std::vector<std::string> names, found;
    std::uint16_t attributes = 0;
  };
  struct Area {
    std::uint8_t* memory = nullptr;
    std::size_t size = 0;
  };

  static std::uint32_t Key(std::uint16_t s, std::uint16_t o) { return (std::uint32_t{s} << 16) | o; }

  static std::string JoinHost(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '/') return folder + name;
    return folder + "/" + name;
  }

  Area* CurrentArea() {
    auto it = areas_.find(Key(areaSegment_, areaOffset_));
    return it == areas_.end() ? nullptr : &it->second;
  }

  // Writes the next result record of search `id` from position `pos` on;
  // returns the carry.
  bool Deliver(Area& area, std::uint32_t id, std::uint32_t pos) {
    auto it = searches_.find(id);
    if (it == searches_.end()) return true;
    Search& s = it->second;
    // Asked relative to the folder while it is still open.
    const int at = OpenFolderOf(s.folder);
    for (; pos < s.names.size(); ++pos) {
      struct stat st {};
      const int asked = at >= 0 ? ::fstatat(at, s.names[pos].c_str(), &st, 0)
                                : stat(JoinHost(s.folder, s.names[pos]).c_str(), &st);
      if (asked != 0) continue;  // gone meanwhile
      bool dir = S_ISDIR(st.st_mode);
      if (dir && !(s.attributes & 0x10)) continue;
      if (!dir && !S_ISREG(st.st_mode)) continue;  // pipes, sockets, devices: no DOS files
      std::uint8_t* m = area.memory;
      std::uint32_t next = pos + 1;
      std::memcpy(m, &id, 4);
      std::memcpy(m + 4, &next, 4);
      std::uint16_t timeWord, dateWord;
      PackTime(st.st_mtime, timeWord, dateWord);
      m[21] = dir ? 0x10 : 0x20;
      m[22] = timeWord & 0xFF;
      m[23] = timeWord >> 8;
      m[24] = dateWord & 0xFF;
      m[25] = dateWord >> 8;
      std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
      std::uint32_t size32 = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(size);
      for (int b = 0; b < 4; ++b) m[26 + b] = (size32 >> (8 * b)) & 0xFF;
      const std::string& name = s.found[pos];
      std::size_t room = area.size - 31;
      std::size_t len = name.size() < room ? name.size() : room;
      std::memcpy(m + 30, name.data(), len);
      m[30 + len] = 0;
      return false;
    }
    // The state says "this search, at its end", so that a further find next
    // neither resumes an older search nor goes past the end.
    std::uint32_t end = static_cast<std::uint32_t>(s.names.size());
    std::memcpy(area.memory, &id, 4);
    std::memcpy(area.memory + 4, &end, 4);
    return true;
  }

  // --- drives and the working folder ---------------------------------

  void KnowHost() {
    if (hostKnown_) return;
    hostKnown_ = true;
    for (int d = 0; d < 26; ++d) {
      roots_[d].clear();
      std::string var = DriveVariable(static_cast<char>('A' + d));
      const char* v = std::getenv(var.c_str());
      if (!v || !*v) continue;
      char* real = realpath(v, nullptr);
      roots_[d] = real ? real : v;
      std::free(real);
      while (roots_[d].size() > 1 && roots_[d].back() == '/') roots_[d].pop_back();
    }
    char* cwd = getcwd(nullptr, 0);
    cwd_ = cwd ? cwd : "/";
    std::free(cwd);
    currentDrive_ = -1;
    std::size_t best = 0;
    for (int d = 0; d < 26; ++d) {
      const std::string& r = roots_[d];
      if (r.empty()) continue;
      bool holds = r == "/" || cwd_ == r ||
                   (cwd_.size() > r.size() && cwd_.compare(0, r.size(), r) == 0 && cwd_[r.size()] == '/');
      if (holds && (currentDrive_ < 0 || r.size() > best)) {
        currentDrive_ = d;
        best = r.size();
      }
    }
    cwdNames_.clear();
    std::string rel = currentDrive_ < 0 ? cwd_ : cwd_.substr(roots_[currentDrive_].size());
    std::size_t i = 0;
    while (i < rel.size()) {
      std::size_t j = rel.find('/', i);
      if (j == std::string::npos) j = rel.size();
      if (j > i) cwdNames_.push_back(rel.substr(i, j - i));
      i = j + 1;
    }

    const char* td = std::getenv("TMPDIR");
    hostTemp_ = td && *td ? td : "/tmp";
    while (hostTemp_.size() > 1 && hostTemp_.back() == '/') hostTemp_.pop_back();
    // The mark cannot stand inside the folder's name.
    if (hostTemp_.find(kHostMark) != std::string::npos) hostTemp_ = "/tmp";

    const char* cc = std::getenv("DEVAZU_CONSOLE_CHARSET");
    if (cc && !*cc) cc = nullptr;
    bool localeUtf8 = LocaleIsUtf8();
    consoleUtf8_ = localeUtf8 && isatty(STDOUT_FILENO);
    errorUtf8_ = localeUtf8 && isatty(STDERR_FILENO);
    std::vector<const char*> unknown;
    if (cc && SaysUtf8(cc)) {
      consoleUtf8_ = errorUtf8_ = true;
    } else if (cc && SaysCp932(cc)) {
      consoleUtf8_ = errorUtf8_ = false;
    } else if (cc) {
      unknown.push_back("DEVAZU_CONSOLE_CHARSET");
    }
    const char* rc = std::getenv("DEVAZU_REPORT_CHARSET");
    if (rc && !*rc) rc = nullptr;
    reportCharset_ = Charset::kCp932;
    if (rc && SaysUtf8(rc)) {
      reportCharset_ = Charset::kUtf8;
    } else if (rc && !SaysCp932(rc)) {
      unknown.push_back("DEVAZU_REPORT_CHARSET");
    }
    for (const char* name : unknown) ErrorWrite(CharsetWarning(name, std::getenv(name)));
  }

  // The host folder reached by the first `count` components of `p`.
  int ResolveFolder(const DosPath& p, std::size_t count, std::string& folder) {
    KnowHost();
    std::string root;
    std::vector<std::string> names;
    int drive = p.drive ? p.drive - 'A' : currentDrive_;
    if (!p.hostFolder.empty()) {
      // Only the host's temporary folder is reached this way.
      if (p.hostFolder != hostTemp_) return kPathNotFound;
      root = hostTemp_;
      drive = -2;
    } else if (drive >= 0) {
      if (roots_[drive].empty()) return kNotReady;
      root = roots_[drive];
    } else {
      root = "/";
    }
    const bool fromCwd = !p.fromRoot && drive == currentDrive_;
    if (fromCwd) names = cwdNames_;
    folder = root;
    for (const std::string& n : names) folder = JoinHost(folder, n);
    // A path of plain names goes on from where the last one went the same
    // way: the folders of a drive are resolved once, not once per path.
    bool plain = true;
    for (std::size_t i = 0; i < count && plain; ++i) {
      const std::string& c = p.components[i];
      plain = !c.empty() && c != "." && c != "..";
    }
    if (plain) {
      if (memoStart_ != folder) {
        memoStart_ = folder;
        memoComponents_.clear();
        memoFolders_.clear();
      }
      std::size_t same = 0;
      while (same < count && same < memoComponents_.size() && memoComponents_[same] == p.components[same]) ++same;
      memoComponents_.resize(same);
      memoFolders_.resize(same);
      if (same > 0) folder = memoFolders_[same - 1];
      for (std::size_t i = same; i < count; ++i) {
        std::string host;
        if (!FindFolder(folder, p.components[i], host)) return kPathNotFound;
        folder = JoinHost(folder, host);
        memoComponents_.push_back(p.components[i]);
        memoFolders_.push_back(folder);
      }
      return kOk;
    }
    for (std::size_t i = 0; i < count; ++i) {
      const std::string& c = p.components[i];
      if (c == ".") continue;
      if (c == "..") {
        if (!names.empty()) names.pop_back();
      } else {
        if (c.empty()) return kPathNotFound;
        std::string host;
        if (!FindFolder(folder, c, host)) return kPathNotFound;
        names.push_back(host);
        folder = JoinHost(folder, host);
        continue;
      }
      folder = root;
      for (const std::string& n : names) folder = JoinHost(folder, n);
    }
    return kOk;
  }

  int ResolveTarget(const std::string& path, bool creating, Target& t) {
    DosPath p;
    int rc = ParseDosPath(path, p);
    if (rc != kOk) return rc;
    if (p.components.empty() || p.components.back() == "." || p.components.back() == "..") {
      t.isFolder = true;
      return ResolveFolder(p, p.components.size(), t.folder);
    }
    rc = ResolveFolder(p, p.components.size() - 1, t.folder);
    if (rc != kOk) return rc;
    const std::string& last = p.components.back();
    if (last.empty()) return creating ? kBadName : kFileNotFound;
    t.exists = FindName(t.folder, last, t.name, &t.isRegular);
    if (!t.exists) {
      std::string utf8;
      t.name = Cp932ToUtf8(last, utf8) ? utf8 : last;
    }
    return kOk;
  }

  // --- names --------------------------------------------------------

  // The cache of folder listings holds at most kListingBytes, the
  // kKeptListings folders used last always kept whatever their size; the
  // folders used longest ago go first. A run that passes a whole drive keeps
  // the folders it is in and near, and a catalogue of many names in one
  // folder lists it once.
  static constexpr std::size_t kListingBytes = 4 << 20;
  static constexpr std::size_t kKeptListings = 8;

  static std::uint64_t FoldedHash(std::string_view name) {
    std::uint64_t h = 1469598103934665603ULL;  // FNV-1a, then mixed so the low bits hold all
    for (unsigned char c : name) {
      if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 0x20);
      h = (h ^ c) * 1099511628211ULL;
    }
    return h ^ (h >> 29) ^ (h >> 41);
  }

  Listing& ListingOf(const std::string& folder) {
    auto it = listings_.find(folder);
    if (it != listings_.end()) {
      if (it->second.use != listingUse_.begin()) listingUse_.splice(listingUse_.begin(), listingUse_, it->second.use);
      return it->second;
    }
    Listing& l = listings_[folder];
    listingUse_.push_front(folder);
    l.use = listingUse_.begin();
    // The folder is read with getdents64 straight into a buffer on the
    // stack: opendir would ask for the folder's status first.
    const int dir = OpenHostFolder(folder);
    if (dir >= 0) {
      l.listable = true;
      alignas(8) char buffer[32 * 1024];
      for (;;) {
        const ssize_t got = getdents64(dir, buffer, sizeof buffer);
        if (got <= 0) break;
        for (ssize_t at = 0; at < got;) {
          const auto* d = reinterpret_cast<const struct dirent64*>(buffer + at);
          at += d->d_reclen;
          const char* name = d->d_name;
          if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
          Entry e;
          e.at = static_cast<std::uint32_t>(l.names.size());
          e.length = static_cast<std::uint16_t>(std::strlen(name));
          l.names.append(name, e.length);
          // A symbolic link, or a file system that does not tell, is asked later.
          if (d->d_type == DT_DIR) e.isFolder = 1;
          else if (d->d_type != DT_LNK && d->d_type != DT_UNKNOWN) e.isFolder = 0;
          e.isRegular = d->d_type == DT_REG;
          l.entries.push_back(e);
        }
      }
      KeepFolderOpen(folder, dir);
    }
    l.names.shrink_to_fit();
    l.entries.shrink_to_fit();
    if (l.entries.size() > kIndexedListing) {
      l.slots.assign(std::bit_ceil(l.entries.size() + l.entries.size() / 2), Slot{});
      const std::size_t mask = l.slots.size() - 1;
      for (std::size_t i = 0; i < l.entries.size(); ++i) {
        std::size_t s = FoldedHash(l.Host(l.entries[i])) & mask;
        while (l.slots[s] != 0) s = (s + 1) & mask;
        l.slots[s] = static_cast<Slot>(i + 1);
      }
    }
    l.bytes = folder.size() * 2 + l.names.capacity() + l.entries.capacity() * sizeof(Entry) +
              l.slots.capacity() * sizeof(Slot) + 128;
    listingBytes_ += l.bytes;
    // The new listing stands first in the order of use and is never one
    // let go.
    while (listingBytes_ > kListingBytes && listingUse_.size() > kKeptListings) {
      LetGo(std::string(listingUse_.back()));
    }
    return l;
  }

  // The folders listed last stay open, at most kOpenFolders of them, so that
  // a name found in one, or a folder in it, is opened relative to it.
  static constexpr std::size_t kOpenFolders = 8;
  struct OpenFolder {
    std::string path;
    int fd = -1;
  };
  std::vector<OpenFolder> openFolders_;  // the one listed last first

  int OpenFolderOf(const std::string& folder) const {
    for (const OpenFolder& f : openFolders_) {
      if (f.path == folder) return f.fd;
    }
    return -1;
  }

  void KeepFolderOpen(const std::string& folder, int fd) {
    for (auto it = openFolders_.begin(); it != openFolders_.end(); ++it) {
      if (it->path == folder) {
        ::close(it->fd);
        openFolders_.erase(it);
        break;
      }
    }
    if (openFolders_.size() == kOpenFolders) {
      ::close(openFolders_.back().fd);
      openFolders_.pop_back();
    }
    openFolders_.insert(openFolders_.begin(), OpenFolder{folder, fd});
  }

  void CloseFolders() {
    for (const OpenFolder& f : openFolders_) ::close(f.fd);
    openFolders_.clear();
  }

  // A folder, relative to its parent when that is still open.
  int OpenHostFolder(const std::string& folder) const {
    const std::size_t slash = folder.rfind('/');
    if (slash != std::string::npos && slash > 0 && slash + 1 < folder.size()) {
      const std::string last = folder.substr(slash + 1);
      const int parent = last != "." && last != ".." ? OpenFolderOf(folder.substr(0, slash)) : -1;
      if (parent >= 0) return ::openat(parent, last.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }

  static bool IsHostFolder(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }

  // Like FindName, for a component that must be a folder. Whether an entry is
  // a folder is asked of the host once per listing, not once per path.
  bool FindFolder(const std::string& folder, const std::string& component, std::string& host) {
    Listing& l = ListingOf(folder);
    if (!l.listable) return FindName(folder, component, host) && IsHostFolder(JoinHost(folder, host));
    Entry* e = FindEntry(l, component);
    if (!e) return false;
    host = l.Host(*e);
    if (e->isFolder < 0) e->isFolder = IsHostFolder(JoinHost(folder, host)) ? 1 : 0;
    return e->isFolder == 1;
  }

  bool FindName(const std::string& folder, const std::string& component, std::string& host,
                bool* regular = nullptr) {
    Listing& l = ListingOf(folder);
    if (l.listable) {
      const Entry* e = FindEntry(l, component);
      if (e) host = l.Host(*e);
      if (e && regular) *regular = e->isRegular;
      return e != nullptr;
    }
    // A folder that cannot be listed can still be passed through by exact name.
    std::string utf8;
    bool converts = Cp932ToUtf8(component, utf8) && utf8 != component;
    struct stat st {};
    const std::string* names[] = {&component, &utf8};
    for (const std::string* name : names) {
      if ((name == &utf8 && !converts) || name->empty()) continue;
      if (stat(JoinHost(folder, *name).c_str(), &st) == 0) {
        host = *name;
        return true;
      }
    }
    return false;
  }

  // The entry a component names in a listed folder, by the four rules in
  // turn, or nullptr.
  static Entry* FindEntry(Listing& l, const std::string& component) {
    enum Rule { kExact, kSjisFolded, kUtf8Folded };
    // Among the entries equal by the rule, the first in byte order.
    auto hit = [&](Rule rule, const std::string& key) -> Entry* {
      auto same = [&](std::string_view host) {
        return rule == kExact ? host == key
               : rule == kSjisFolded ? FoldSjis(std::string(host)) == key
                                     : FoldAscii(std::string(host)) == key;
      };
      Entry* best = nullptr;
      auto consider = [&](Entry& e) {
        const std::string_view host = l.Host(e);
        if (host.size() == key.size() && same(host) && (!best || host < l.Host(*best))) best = &e;
      };
      if (l.slots.empty()) {
        for (Entry& e : l.entries) consider(e);
        return best;
      }
      const std::size_t mask = l.slots.size() - 1;
      for (std::size_t s = FoldedHash(key) & mask; l.slots[s] != 0; s = (s + 1) & mask) {
        consider(l.entries[l.slots[s] - 1]);
      }
      return best;
    };
    if (Entry* e = hit(kExact, component)) return e;
    if (Entry* e = hit(kSjisFolded, FoldSjis(component))) return e;
    std::string utf8;
    if (!Cp932ToUtf8(component, utf8) || utf8 == component) return nullptr;
    if (Entry* e = hit(kExact, utf8)) return e;
    return hit(kUtf8Folded, FoldAscii(utf8));
  }

  // The name a directory search shows for a host name.
  static std::string FoundName(std::string_view host) {
    bool ascii = true;
    for (unsigned char c : host) ascii = ascii && c < 0x80;
    std::string name(host);
    if (ascii) return FoldSjis(name);
    std::string sjis, back;
    if (Utf8ToCp932(name, sjis) && Cp932ToUtf8(sjis, back) && back == name) return FoldSjis(sjis);
    return FoldSjis(name);
  }

  // A folder whose entries changed: its listing goes, and the paths
  // resolved through it may now lead elsewhere.
  void Forget(const std::string& folder) {
    memoStart_.clear();
    memoComponents_.clear();
    memoFolders_.clear();
    LetGo(folder);
  }

  void LetGo(const std::string& folder) {
    auto it = listings_.find(folder);
    if (it == listings_.end()) return;
    listingBytes_ -= it->second.bytes;
    listingUse_.erase(it->second.use);
    listings_.erase(it);
  }

  // The console cannot take more: gone away (a closed pipe) is a request to
  // stop; anything else is told at the end of the run.
  void NoteConsoleFailure(int err) {
    if (err == EPIPE) {
      if (g_stopRequested == 0) g_stopRequested = SIGPIPE;
      consoleFailure_ = kDeviceIo;
    } else {
      consoleFailure_ = WriteFailure(err);
    }
  }

  struct OpenHostFile {
    int fd = -1;
    std::uint64_t size = UINT64_MAX;  // reading: the size at the open
    std::uint64_t position = 0;       // reading: the bytes read so far
  };
  std::map<int, OpenHostFile> files_;
  std::vector<int> locks_;  // folder locks held for the run
  int nextHandle_ = 1;
  std::unordered_map<std::string, Listing> listings_;
  std::list<std::string> listingUse_;  // the folders listed, the one used last first
  // The folders the components of the last plain path led to from memoStart_.
  std::string memoStart_;
  std::vector<std::string> memoComponents_, memoFolders_;
  std::size_t listingBytes_ = 0;
  std::map<std::uint32_t, Search> searches_;
  std::uint32_t lastSearchId_ = 0;
  std::unordered_map<std::uint32_t, Area> areas_;
  std::uint16_t areaSegment_ = kDefaultAreaSegment, areaOffset_ = kDefaultAreaOffset;
  std::uint8_t defaultArea_[128] = {};

  bool hostKnown_ = false;
  std::string roots_[26];
  std::string cwd_;
  std::vector<std::string> cwdNames_;
  int currentDrive_ = -1;
  bool consoleUtf8_ = false, errorUtf8_ = false;
  int consoleFailure_ = kOk;
  std::string hostTemp_;  // the host's temporary folder
  Charset reportCharset_ = Charset::kCp932;
};

}  // namespace

Platform* g_platformInUse = nullptr;

Platform& OwnHost() {
  static PosixPlatform host;
  if (!g_platformInUse) g_platformInUse = &host;
  return host;
}

namespace {
std::uint64_t g_nextPlatformSerial = 1;
}  // namespace

Platform::Platform() : serial(g_nextPlatformSerial++) {}

void SetHost(Platform* platform) { g_platformInUse = platform ? platform : &OwnHost(); }

std::string CommandTail(int argc, char** argv) {
  bool utf8 = LocaleIsUtf8();
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    std::string arg = argv[i], sjis;
    bool nonAscii = false;
    for (unsigned char c : arg) nonAscii |= c >= 0x80;
    if (utf8 && nonAscii && Utf8ToCp932(arg, sjis)) arg = sjis;
    tail += arg;
  }
  return tail;
}

}  // namespace dos
