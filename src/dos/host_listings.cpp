#include "dos/host_listings.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "dos/dos_names.h"
#include "dos/dos_path.h"
#include "dos/posix_failures.h"

namespace dos {

int HostListings::Open(const std::string& path, int& listing) {
  DosPath p;
  if (int rc = ParseDosPath(path, p); rc != kOk) return rc;
  if (p.components.empty()) return kBadName;
  OpenListing l;
  std::string folder;
  if (int rc = names_.ResolveFolder(p, p.components.size() - 1, folder); rc != kOk) return rc;
  l.listing = names_.SharedListingOf(folder);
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
    if (host.empty() || host[0] == '.') continue;  // hidden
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
  const std::string& folder = l.listing->folder;
  const int at = names_.OpenFolderOf(folder);
  struct stat st {};
  const int asked = at >= 0 ? ::fstatat(at, l.current.c_str(), &st, 0) : stat(JoinHost(folder, l.current).c_str(), &st);
  if (asked != 0) return ReadFailure(errno);  // gone meanwhile
  entry.isFolder = S_ISDIR(st.st_mode);
  if (!entry.isFolder && !S_ISREG(st.st_mode)) return kAccess;  // pipes, sockets, devices: no DOS files
  entry.size = static_cast<std::uint64_t>(st.st_size);
  entry.modified = static_cast<std::int64_t>(st.st_mtime);
  return kOk;
}

}  // namespace dos
