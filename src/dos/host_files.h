// Files on the host by handle: opens through the names a DOS path leads to,
// reads, writes, replacements in one step (keeping the old file's
// permission bits, owner and extended attributes), exclusive temporaries,
// identities and folder locks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dos/host_names.h"
#include "dos/platform.h"

namespace dos {

class HostFiles {
 public:
  explicit HostFiles(HostNames& names) : names_(names) {}
  ~HostFiles();
  HostFiles(const HostFiles&) = delete;
  HostFiles& operator=(const HostFiles&) = delete;

  // Closes every file and lets go of the folder locks.
  void Reset();

  int Open(const Path& path, OpenMode mode, int& handle);
  int Locate(const Path& path);
  int Read(int handle, char* buffer, std::size_t n, std::size_t& got);
  int Write(int handle, const char* data, std::size_t n);
  int Seek(int handle, std::uint64_t offset);
  int Sync(int handle);
  int Close(int handle);
  void CloseAll();
  int Delete(const Path& path);
  int RemoveEntry(const Path& path);
  int Replace(const Path& from, const Path& to, const ReplaceOptions& options);
  int CreateTemporary(const Path& near, TempKind kind, Path& path, int& handle);
  int Identify(const Path& path, FileIdentity& identity);
  int IdentifyOpen(int handle, FileIdentity& identity);
  int LockFolder(const Path& path);
  int WatchWriters(int handle);

 private:
  struct OpenHostFile {
    int fd = -1;
    std::uint64_t size = UINT64_MAX;  // reading: the size at the open
    std::uint64_t position = 0;       // reading: the bytes read so far
    int handle = 0;
    bool watched = false;     // a lease tells of another's open for writing
    bool writerCame = false;  // and one came: the lease is let go
  };
  void LetWritersGo();
  int Keep(OpenHostFile file);
  OpenHostFile* Find(int handle);
  int ResolveMove(const Path& from, const Path& to, Target& a, Target& b);
  int ReplaceWatched(int fromDir, const std::string& fromName, int toDir, const std::string& toName, int oldFd,
                     int newFd);

  HostNames& names_;
  Target opened_;  // where the last open or look led, its room kept for the next
  // The files open, a few at a time: looked through, in no order.
  std::vector<OpenHostFile> files_;
  std::vector<int> locks_;  // folder locks held for the run
  std::vector<int> temporaryLocks_;  // the locks of the run's temporaries
  int nextHandle_ = 1;
};

}  // namespace dos
