// DOS paths onto host folders: the drive map and the working folder as the
// environment and the process give them, the folders' listings (cached,
// bounded, kept open a while) and the host entry each component names by
// the four rules of name matching.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dos/dos_path.h"

namespace dos {

std::string JoinHost(const std::string& folder, const std::string& name);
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

// A folder's entries as the host listed them. A folder of a hundred
// thousand names is held in a few megabytes: the names one after another in
// one text, and one hash table over them.
struct ListedEntry {
  std::uint32_t at = 0;       // the host's name: `length` bytes of `names` from `at`
  std::uint16_t length = 0;   // (a host name has at most 255 bytes)
  signed char isFolder = -1;  // learnt at the first path through it; -1 unknown
  bool isRegular = false;     // the listing said it is a regular file
};
struct Listing {
  // An entry index + 1 in the hash table; 0: an empty slot.
  using Slot = std::uint32_t;
  bool listable = false;
  std::string names;
  std::vector<ListedEntry> entries;  // in the order the host returned them
  // Only a folder of many entries is indexed; a small one is searched
  // through. The table is keyed by the name with every ASCII letter folded:
  // names equal by any of the four rules are equal so.
  std::vector<Slot> slots;  // empty, or a power of two long
  std::size_t bytes = 0;    // what the listing holds, for the cache's bound
  std::list<std::string>::iterator use;  // its place in the order of use
  std::string_view Host(const ListedEntry& e) const { return std::string_view(names).substr(e.at, e.length); }
};

class HostNames {
 public:
  HostNames() = default;
  ~HostNames() { CloseFolders(); }
  HostNames(const HostNames&) = delete;
  HostNames& operator=(const HostNames&) = delete;

  // Forgets the drive map, the working folder and every listing.
  void Reset();
  // Reads the drive map and the working folder, once after a reset.
  void Know();

  // The host folder reached by the first `count` components of `p`.
  int ResolveFolder(const DosPath& p, std::size_t count, std::string& folder);
  int ResolveTarget(const std::string& path, bool creating, Target& t);
  // A folder whose entries changed: its listing goes, and the paths
  // resolved through it may now lead elsewhere.
  void Forget(const std::string& folder);
  Listing& ListingOf(const std::string& folder);
  // The folder's descriptor while it is one of those kept open, else -1.
  int OpenFolderOf(const std::string& folder) const;

  int DriveState(char letter);
  std::string FullPath(const std::string& path);

 private:
  static constexpr std::size_t kIndexedListing = 16;
  // The cache of folder listings holds at most kListingBytes, the
  // kKeptListings folders used last always kept whatever their size; the
  // folders used longest ago go first. A run that passes a whole drive keeps
  // the folders it is in and near, and a catalogue of many names in one
  // folder lists it once.
  static constexpr std::size_t kListingBytes = 4 << 20;
  static constexpr std::size_t kKeptListings = 8;
  // The folders listed last stay open, at most kOpenFolders of them, so that
  // a name found in one, or a folder in it, is opened relative to it.
  static constexpr std::size_t kOpenFolders = 8;
  struct OpenFolder {
    std::string path;
    int fd = -1;
  };

  void KeepFolderOpen(const std::string& folder, int fd);
  void CloseFolders();
  int OpenHostFolder(const std::string& folder) const;
  bool FindFolder(const std::string& folder, const std::string& component, std::string& host);
  bool FindName(const std::string& folder, const std::string& component, std::string& host,
                bool* regular = nullptr);
  void LetGo(const std::string& folder);

  std::unordered_map<std::string, Listing> listings_;
  std::list<std::string> listingUse_;  // the folders listed, the one used last first
  std::size_t listingBytes_ = 0;
  std::vector<OpenFolder> openFolders_;  // the one listed last first
  // The folders the components of the last plain path led to from memoStart_.
  std::string memoStart_;
  std::vector<std::string> memoComponents_, memoFolders_;

  bool known_ = false;
  std::string roots_[26];
  std::string cwd_;
  std::vector<std::string> cwdNames_;
  int currentDrive_ = -1;
  std::string hostTemp_;  // the host's temporary folder
};

}  // namespace dos
