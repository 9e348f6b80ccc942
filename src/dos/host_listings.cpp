#include "dos/host_listings.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

#include "dos/dos_names.h"
#include "dos/dos_path.h"
#include "dos/posix_failures.h"
#include "dos/quiet_threads.h"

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

// Asks for the entries at `at` of the listing together: this thread and up
// to three more take 64 at a time. The file system answers them side by
// side, which in a big folder takes about half the time of one by one.
void AskTogether(int folderAt, const Listing& listed, const std::vector<std::uint32_t>& at,
                 std::vector<Described>& found) {
  found.assign(at.size(), Described{});
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    constexpr std::size_t kPiece = 64;
    for (;;) {
      const std::size_t from = next.fetch_add(kPiece, std::memory_order_relaxed);
      if (from >= at.size()) return;
      const std::size_t to = std::min(from + kPiece, at.size());
      for (std::size_t i = from; i < to; ++i) found[i] = Ask(folderAt, listed.folder, listed.Host(listed.At(at[i])));
    }
  };
  const unsigned cores = std::thread::hardware_concurrency();
  const unsigned helpers = cores > 1 ? std::min(cores - 1, 3u) : 0u;
  std::vector<std::thread> threads;
  {
    QuietThreadStart quiet;
    for (unsigned t = 0; t < helpers; ++t) {
      try {
        threads.emplace_back(work);
      } catch (const std::system_error&) {
        break;  // no more threads to be had: those started and this one do it
      }
    }
  }
  work();
  for (std::thread& t : threads) t.join();
}

}  // namespace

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
  int failure = kOk;
  if (what == EntryDetail::kWhole && l.wanted && DescribeAhead(it->second, l.next - 1, entry, failure)) return failure;
  // Asked relative to the folder while it is still open.
  const Described d = Ask(names_.OpenFolderOf(l.listing->folder), l.listing->folder, l.current);
  if (d.failure == kOk) entry = d.entry;
  return d.failure;
}

void HostListings::ExpectDescribed(int listing, std::function<bool(std::string_view)> wanted) {
  auto it = open_.find(listing);
  if (it == open_.end()) return;
  OpenListing& l = it->second;
  l.wanted = std::move(wanted);
  l.aheadAt.clear();
  l.ahead.clear();
  l.taken = 0;
  l.scanned = l.next;
}

bool HostListings::DescribeAhead(OpenListing& l, std::size_t position, FolderEntry& entry, int& failure) {
  while (l.taken < l.aheadAt.size() && l.aheadAt[l.taken] < position) ++l.taken;
  if (l.taken == l.aheadAt.size() && position >= l.scanned) {
    // The next stretch: the wanted entries from this one on.
    const Listing& listed = *l.listing;
    l.aheadAt.clear();
    l.taken = 0;
    std::string name;
    std::size_t i = position;
    for (; i < listed.Count() && l.aheadAt.size() < kTogetherAtMost; ++i) {
      const std::string_view host = listed.Host(listed.At(i));
      if (Hidden(host)) continue;
      FoundNameInto(host, name);
      if (l.wanted(name)) l.aheadAt.push_back(static_cast<std::uint32_t>(i));
    }
    l.scanned = i;
    if (l.aheadAt.size() < kTogetherAtLeast) {
      // Too few to gain by: these and the rest one by one.
      l.wanted = nullptr;
      l.aheadAt.clear();
      l.ahead.clear();
      return false;
    }
    AskTogether(names_.OpenFolderOf(listed.folder), listed, l.aheadAt, l.ahead);
  }
  if (l.taken == l.aheadAt.size() || l.aheadAt[l.taken] != position) return false;
  const Described& d = l.ahead[l.taken++];
  failure = d.failure;
  if (failure == kOk) entry = d.entry;
  return true;
}

}  // namespace dos
