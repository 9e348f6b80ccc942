// Folder listings on the host: the entries of a folder one after another,
// taken from the folder's cached listing as it stood when it was opened,
// each described (kind, size, time) only when asked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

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

  int Open(const Path& path, int& listing);
  int Next(int listing, std::string& name);
  int Describe(int listing, FolderEntry& entry, EntryDetail what);
  void Close(int listing) { open_.erase(listing); }

 private:
  struct OpenListing {
    // The folder's listing as it was when it was opened, shared with the
    // cache while the folder stays unchanged: a search of a big folder
    // holds its names once.
    std::shared_ptr<const Listing> listing;
    std::size_t next = 0;
    std::string current;  // host name of the entry given last
    ListedEntry currentEntry;  // and what the listing saw of it
  };
  HostNames& names_;
  std::map<int, OpenListing> open_;
  int nextListing_ = 1;  // never given twice, across resets too
};

}  // namespace dos
