// DOS paths onto host folders: the drive map and the working folder as the
// environment and the process give them, and the host folder or entry a
// path leads to, through the folders' listings (host_folders.h). The
// folders a drive's paths pass are resolved once, not once per path.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos_path.h"
#include "dos/host_folders.h"

namespace dos {

std::string JoinHost(const std::string& folder, const std::string& name);
// Puts a host name after a host folder, with a "/" between them.
void AppendHost(std::string& folder, std::string_view name);
bool IsHostFolder(const std::string& path);

// Where a DOS path leads on the host.
struct Target {
  std::string folder;  // host folder
  std::string name;    // host name of the last component (matched or new)
  bool exists = false;
  bool isFolder = false;  // the path names a folder itself ("X:", "..")
  bool isRegular = false; // the listing saw the entry as a regular file
  std::string HostPath() const { return isFolder ? folder : JoinHost(folder, name); }
};

class HostNames {
 public:
  HostNames() = default;
  HostNames(const HostNames&) = delete;
  HostNames& operator=(const HostNames&) = delete;

  // Forgets the drive map, the working folder and every listing.
  void Reset();
  // Reads the drive map and the working folder, once after a reset.
  void Know();

  // The host folder reached by the first `count` components of `p`.
  int ResolveFolder(const DosPath& p, std::size_t count, std::string& folder);
  int ResolveTarget(const Path& path, bool creating, Target& t);
  // A folder whose entries changed: its listing goes, and the paths
  // resolved through it may now lead elsewhere.
  void Forget(const std::string& folder);
  Listing& ListingOf(const std::string& folder) { return folders_.ListingOf(folder); }
  std::shared_ptr<const Listing> SharedListingOf(const std::string& folder) {
    return folders_.SharedListingOf(folder);
  }
  // The folder's descriptor while it is one of those kept open, else -1.
  int OpenFolderOf(const std::string& folder) const { return folders_.OpenFolderOf(folder); }

  int DriveState(char letter);
  std::string FullPath(const Path& path);

 private:
  int FindFolder(const std::string& folder, const std::string& component, std::string& host);
  int FindName(const std::string& folder, const std::string& component, std::string& host,
               bool* regular = nullptr);

  HostFolders folders_;
  DosPath parsed_;  // the path ResolveTarget takes apart, its room kept
  // The folders the first memoDepth_ components of the last plain path led
  // to from memoStart_.
  std::string memoStart_;
  std::vector<std::string> memoComponents_, memoFolders_;
  std::size_t memoDepth_ = 0;

  bool known_ = false;
  std::string roots_[26];
  std::string cwd_;
  std::vector<std::string> cwdNames_;
  std::string cwdFolder_;  // the host folder a path from the working folder starts in
  int currentDrive_ = -1;
  std::string hostTemp_;  // the host's temporary folder
};

}  // namespace dos
