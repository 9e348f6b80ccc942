/*
 * Takes a file's identity from its stat result and copies extended attributes from a path to an
 * open file. The copy lists the source's names, sets each value on the target, then removes the
 * names the source does not have. The source is read through a descriptor when it opens and by
 * path otherwise. An attribute that cannot be read or set is passed over; only a full disk or
 * quota ends the copy with an error.
 */
#include "dos/host_attributes.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace dos {

namespace {

std::vector<std::string> AttributeNames(int fd, const std::string& path) {
  std::vector<std::string> names;
  for (;;) {
    // The first call only asks for the size. The list can grow before the second call, which then
    // fails with ERANGE and sends the loop round again.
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

}  // namespace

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

int CopyAttributes(const std::string& path, int to) {
  // O_NOFOLLOW makes a symbolic link fail to open, so the link's own attributes are read by path;
  // O_NONBLOCK keeps the open from waiting on a FIFO.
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

}  // namespace dos
