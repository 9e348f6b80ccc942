#include "dos/archive_host.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "dos/cp932.h"
#include "dos/drive_map.h"
#include "dos/platform.h"

namespace dos {

std::string ArchiveDatabasePath() {
  Platform& host = Host();
  if (auto set = host.GetEnv("DEVAZU_ARCHIVE"); set && !set->empty()) return *set;
  std::string data;
  if (auto xdg = host.GetEnv("XDG_DATA_HOME"); xdg && !xdg->empty() && (*xdg)[0] == '/') {
    data = *xdg;
  } else if (auto home = host.GetEnv("HOME"); home && !home->empty()) {
    data = *home + "/.local/share";
  } else {
    return "";
  }
  return data + "/devazu/archive.sqlite3";
}

bool ArchiveExists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

std::string PrepareArchiveDatabase(const std::string& path) {
  // Each missing folder on the way, from the top down.
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    const std::string folder = path.substr(0, slash);
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return folder + ": " + std::strerror(errno);
  }
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd >= 0) {
    close(fd);
  } else if (errno != EEXIST) {
    return path + ": " + std::strerror(errno);
  }
  return "";
}

char LendDrive(const std::string& folder, std::string& real, std::string& last, std::string& reason) {
  char* resolved = realpath(folder.c_str(), nullptr);
  if (!resolved) {
    reason = std::strerror(errno);
    return 0;
  }
  real = resolved;
  std::free(resolved);
  struct stat st {};
  if (stat(real.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    reason = std::strerror(ENOTDIR);
    return 0;
  }
  const std::size_t slash = real.rfind('/');
  const std::string host = real.substr(slash + 1);
  std::string sjis;
  last = Utf8ToCp932(host, sjis) ? sjis : host;
  // From Z down: the letters users set up least.
  for (char letter = 'Z'; letter >= 'A'; --letter) {
    const std::string variable = DriveVariable(letter);
    const char* set = std::getenv(variable.c_str());
    if (set && *set) continue;
    setenv(variable.c_str(), real.c_str(), 1);
    Host().Reset();
    return letter;
  }
  reason = "every drive letter is set up";
  return 0;
}

}  // namespace dos
