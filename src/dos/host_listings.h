// Folder listings on the host: the entries of a folder one after another,
// taken from the folder's cached listing as it stood when it was opened,
// each described (kind, size, time) only when asked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dos/host_names.h"
#include "dos/platform.h"

namespace dos {

// One entry as the file system described it: its failure number, and what
// it is when 0.
struct Described {
  int failure = 0;
  FolderEntry entry;
};

class HostListings {
 public:
  explicit HostListings(HostNames& names) : names_(names) {}
  void Reset() { open_.clear(); }

  int Open(const std::string& path, int& listing);
  int Next(int listing, std::string& name);
  int Describe(int listing, FolderEntry& entry, EntryDetail what);
  // Of the entries still to come, only those `wanted` keeps will be
  // described whole: a stretch of them is then asked of the file system
  // together, on a few threads, when it is long enough to gain by it.
  void ExpectDescribed(int listing, std::function<bool(std::string_view)> wanted);
  void Close(int listing) { open_.erase(listing); }

  // Wanted entries asked together at most, and at least (fewer are asked
  // one by one, as they come).
  static constexpr std::size_t kTogetherAtMost = 16384;
  static constexpr std::size_t kTogetherAtLeast = 256;

 private:
  struct OpenListing {
    // The folder's listing as it was when it was opened, shared with the
    // cache while the folder stays unchanged: a search of a big folder
    // holds its names once.
    std::shared_ptr<const Listing> listing;
    std::size_t next = 0;
    std::string current;  // host name of the entry given last
    ListedEntry currentEntry;  // and what the listing saw of it
    // The entries described ahead: their places in the listing, in order,
    // and what was found; those before `taken` given out. Entries before
    // `scanned` have been looked at for the stretch.
    std::function<bool(std::string_view)> wanted;
    std::vector<std::uint32_t> aheadAt;
    std::vector<Described> ahead;
    std::size_t taken = 0;
    std::size_t scanned = 0;
  };
  // Describes the entry at `position` from what the stretch ahead found,
  // taking the next stretch when the entry is past it; false when that
  // entry is to be asked alone.
  bool DescribeAhead(OpenListing& l, std::size_t position, FolderEntry& entry, int& failure);
  HostNames& names_;
  std::map<int, OpenListing> open_;
  int nextListing_ = 1;  // never given twice, across resets too
};

}  // namespace dos
