#include "dos/host_listings.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "dos/dos_names.h"
#include "dos/dos_path.h"
#include "dos/posix_failures.h"

namespace dos {

namespace {

// Names beginning with "." are hidden: a listing never gives them.
bool Hidden(std::string_view host) { return host.empty() || host[0] == '.'; }

// What `st` says of an entry: 0 and the entry, or 75 for one that is neither
// a file nor a folder (pipes, sockets, devices: no DOS files).
int FromStat(const struct stat& st, FolderEntry& entry) {
  entry.isFolder = S_ISDIR(st.st_mode);
  if (!entry.isFolder && !S_ISREG(st.st_mode)) return kAccess;
  entry.size = static_cast<std::uint64_t>(st.st_size);
  entry.modified = static_cast<std::int64_t>(st.st_mtime);
  return kOk;
}

// Asks the file system for one entry of `folder` (open as `at`, or -1).
Described Ask(int at, const std::string& folder, std::string_view host) {
  Described d;
  struct stat st {};
  int asked;
  if (at >= 0) {
    char name[512];
    const std::size_t n = std::min(host.size(), sizeof name - 1);
    std::memcpy(name, host.data(), n);
    name[n] = 0;
    asked = ::fstatat(at, name, &st, 0);
  } else {
    asked = stat(JoinHost(folder, std::string(host)).c_str(), &st);
  }
  d.failure = asked != 0 ? ReadFailure(errno) : FromStat(st, d.entry);  // gone meanwhile, or no DOS file
  return d;
}

}  // namespace

int HostListings::Open(const Path& path, int& listing) {
  DosPath p;
  if (int rc = ParseDosPath(path, p); rc != kOk) return rc;
  if (p.components.empty()) return kBadName;
  OpenListing l;
  std::string folder;
  if (int rc = names_.ResolveFolder(p, p.components.size() - 1, folder); rc != kOk) return rc;
  l.listing = names_.SharedListingOf(folder);
  if (l.listing->failure != kOk) return l.listing->failure;
  if (!l.listing->listable) return kAccess;
  listing = nextListing_++;
  open_[listing] = std::move(l);
  return kOk;
}

int HostListings::Next(int listing, std::string& name) {
  auto it = open_.find(listing);
  if (it == open_.end()) return kBadName;
  OpenListing& l = it->second;
  const Listing& listed = *l.listing;
  while (l.next < listed.Count()) {
    const ListedEntry& e = listed.At(l.next++);
    const std::string_view host = listed.Host(e);
    if (Hidden(host)) continue;
    l.current.assign(host);
    l.currentEntry = e;
    FoundNameInto(host, name);
    return kOk;
  }
  return kNoMoreEntries;
}

int HostListings::Describe(int listing, FolderEntry& entry, EntryDetail what) {
  auto it = open_.find(listing);
  if (it == open_.end() || it->second.current.empty()) return kBadName;
  const OpenListing& l = it->second;
  if (what == EntryDetail::kKindOnly && (l.currentEntry.isRegular || l.currentEntry.isFolder == 1)) {
    entry = FolderEntry{};
    entry.isFolder = l.currentEntry.isFolder == 1;
    return kOk;
  }
  // Asked relative to the folder while it is still open.
  const Described d = Ask(names_.OpenFolderOf(l.listing->folder), l.listing->folder, l.current);
  if (d.failure == kOk) entry = d.entry;
  return d.failure;
}

}  // namespace dos
