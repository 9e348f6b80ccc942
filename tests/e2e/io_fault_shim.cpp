/* A failing disk for end-to-end tests, put in front of the C library with
 * LD_PRELOAD. Set by the environment of the run:
 *   DEVAZU_SHIM_LIST_FAIL=TEXT  a folder whose host path holds TEXT lists a
 *                               few entries, then its next getdents64 fails
 *                               (EIO);
 *   DEVAZU_SHIM_STAT_FAIL=TEXT  asking for the status of an entry whose name
 *                               holds TEXT fails (EIO).
 * Everything else goes to the C library unchanged. */
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {

static int Holds(const char* text, const char* variable) {
  const char* want = getenv(variable);
  return want && *want && text && strstr(text, want) != NULL;
}

/* A folder read before by this process: its first read is cut short, the
 * next one fails. Kept by descriptor, a few at a time. */
static int g_readOnce[64];

static int FolderFails(int fd) {
  char link[64], path[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, path, sizeof path - 1);
  if (n <= 0) return 0;
  path[n] = 0;
  return Holds(path, "DEVAZU_SHIM_LIST_FAIL");
}

ssize_t getdents64(int fd, void* buffer, size_t count) {
  static ssize_t (*real)(int, void*, size_t);
  if (!real) real = reinterpret_cast<ssize_t (*)(int, void*, size_t)>(dlsym(RTLD_NEXT, "getdents64"));
  if (fd >= 0 && fd < 64 && FolderFails(fd)) {
    if (g_readOnce[fd]) {
      g_readOnce[fd] = 0;
      errno = EIO;
      return -1;
    }
    g_readOnce[fd] = 1;
    return real(fd, buffer, count < 512 ? count : 512);
  }
  return real(fd, buffer, count);
}

static const char* LastName(const char* path) {
  const char* slash = path ? strrchr(path, '/') : NULL;
  return slash ? slash + 1 : path;
}

int fstatat(int at, const char* path, struct stat* st, int flags) noexcept {
  static int (*real)(int, const char*, struct stat*, int);
  if (!real) real = reinterpret_cast<int (*)(int, const char*, struct stat*, int)>(dlsym(RTLD_NEXT, "fstatat"));
  if (Holds(LastName(path), "DEVAZU_SHIM_STAT_FAIL")) {
    errno = EIO;
    return -1;
  }
  return real(at, path, st, flags);
}

int fstatat64(int at, const char* path, struct stat64* st, int flags) noexcept {
  return fstatat(at, path, reinterpret_cast<struct stat*>(st), flags);
}

int stat(const char* path, struct stat* st) noexcept { return fstatat(AT_FDCWD, path, st, 0); }
int stat64(const char* path, struct stat64* st) noexcept { return fstatat(AT_FDCWD, path, reinterpret_cast<struct stat*>(st), 0); }
int lstat(const char* path, struct stat* st) noexcept { return fstatat(AT_FDCWD, path, st, AT_SYMLINK_NOFOLLOW); }
int lstat64(const char* path, struct stat64* st) noexcept {
  return fstatat(AT_FDCWD, path, reinterpret_cast<struct stat*>(st), AT_SYMLINK_NOFOLLOW);
}

}  // extern "C"
