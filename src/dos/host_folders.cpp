#include "dos/host_folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

#include "dos/cp932.h"
#include "dos/dos_names.h"
#include "dos/platform.h"
#include "dos/posix_failures.h"

namespace dos {

namespace {

std::string FoldAscii(const std::string& s) {
  std::string out = s;
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
  }
  return out;
}

inline unsigned char Up(unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 0x20) : c; }

// Whether the host name, its ASCII letters folded as a Shift-JIS text is
// (never the second byte of a double-byte character), is `key`; both of one
// length.
bool SameFoldedSjis(std::string_view host, const std::string& key) {
  for (std::size_t i = 0; i < host.size(); ++i) {
    const unsigned char c = host[i];
    if (IsLeadByte(c)) {
      if (c != static_cast<unsigned char>(key[i])) return false;
      if (++i < host.size() && host[i] != key[i]) return false;
    } else if (Up(c) != static_cast<unsigned char>(key[i])) {
      return false;
    }
  }
  return true;
}

// The same with every ASCII letter folded.
bool SameFoldedAscii(std::string_view host, const std::string& key) {
  for (std::size_t i = 0; i < host.size(); ++i) {
    if (Up(static_cast<unsigned char>(host[i])) != static_cast<unsigned char>(key[i])) return false;
  }
  return true;
}

// Whether two host folders are the same, compared from their ends: the
// folders a run passes share their beginnings and most often differ in
// their last bytes.
bool SameFolder(std::string_view a, std::string_view b) {
  const std::size_t n = a.size();
  if (n != b.size()) return false;
  if (n >= 8) {
    std::uint64_t x, y;
    std::memcpy(&x, a.data() + n - 8, 8);
    std::memcpy(&y, b.data() + n - 8, 8);
    if (x != y) return false;
  }
  return std::memcmp(a.data(), b.data(), n) == 0;
}

std::uint64_t FoldedHash(std::string_view name) {
  std::uint64_t h = 1469598103934665603ULL;  // FNV-1a, then mixed so the low bits hold all
  for (unsigned char c : name) h = (h ^ Up(c)) * 1099511628211ULL;
  return h ^ (h >> 29) ^ (h >> 41);
}

// The byte of a hash that an occupied slot keeps: its top byte, never 0.
inline std::uint8_t TagOf(std::uint64_t hash) {
  const auto tag = static_cast<std::uint8_t>(hash >> 56);
  return tag == 0 ? 1 : tag;
}

}  // namespace

ListedEntry* HostFolders::FindEntry(Listing& l, const std::string& component) {
  enum Rule { kExact, kSjisFolded, kUtf8Folded };
  // The table's cluster for a key folded in ASCII is that of the key itself,
  // so one hash serves the rules of one form.
  auto hit = [&](Rule rule, const std::string& key, std::uint64_t hash) -> ListedEntry* {
    // Among the entries equal by the rule, the first in byte order.
    ListedEntry* best = nullptr;
    auto consider = [&](ListedEntry& e) {
      const std::string_view host = l.Host(e);
      if (host.size() != key.size()) return;
      const bool same = rule == kExact        ? std::memcmp(host.data(), key.data(), key.size()) == 0
                        : rule == kSjisFolded ? SameFoldedSjis(host, key)
                                              : SameFoldedAscii(host, key);
      if (same && (!best || host < l.Host(*best))) best = &e;
    };
    if (l.tags.empty()) {
      for (ListedEntry& e : l.entries) consider(e);
      return best;
    }
    const std::size_t mask = l.tags.size() - 1;
    const std::uint8_t tag = TagOf(hash);
    for (std::size_t s = hash & mask; l.tags[s] != 0; s = (s + 1) & mask) {
      if (l.tags[s] == tag) consider(l.entries[s]);
    }
    return best;
  };
  const std::uint64_t hash = l.tags.empty() ? 0 : FoldedHash(component);
  if (ListedEntry* e = hit(kExact, component, hash)) return e;
  if (ListedEntry* e = hit(kSjisFolded, FoldSjis(component), hash)) return e;
  std::string utf8;
  if (!Cp932ToUtf8(component, utf8) || utf8 == component) return nullptr;
  const std::uint64_t utf8Hash = l.tags.empty() ? 0 : FoldedHash(utf8);
  if (ListedEntry* e = hit(kExact, utf8, utf8Hash)) return e;
  return hit(kUtf8Folded, FoldAscii(utf8), utf8Hash);
}

HostFolders::~HostFolders() { CloseFolders(); }

void HostFolders::Reset() {
  spare_.reset();
  for (auto& [folder, l] : listings_) l->newer = l->older = nullptr;
  listings_.clear();
  newest_ = oldest_ = nullptr;
  listingBytes_ = 0;
  CloseFolders();
}

void HostFolders::Unlink(Listing& l) {
  (l.newer ? l.newer->older : newest_) = l.older;
  (l.older ? l.older->newer : oldest_) = l.newer;
  l.newer = l.older = nullptr;
}

void HostFolders::PutFirst(Listing& l) {
  l.older = newest_;
  l.newer = nullptr;
  (newest_ ? newest_->newer : oldest_) = &l;
  newest_ = &l;
}

Listing& HostFolders::ListingOf(const std::string& folder) {
  // Most asks are of the folder asked last.
  if (newest_ && SameFolder(newest_->folder, folder)) return *newest_;
  const FolderKey key = KeyOf(folder);
  auto it = listings_.find(key);
  if (it != listings_.end()) {
    Listing& l = *it->second;
    Unlink(l);
    PutFirst(l);
    return l;
  }
  std::shared_ptr<Listing> made = std::move(spare_);
  if (made) {
    made->listable = false;
    made->failure = 0;
    made->names.clear();
    made->entries.clear();
    made->tags.clear();
    made->order.clear();
  } else {
    made = std::make_shared<Listing>();
  }
  Listing& l = *made;
  l.folder = folder;
  Read(l);
  l.key = key.hash;
  listings_.emplace(FolderKey{l.folder, key.hash}, std::move(made));
  PutFirst(l);
  listingBytes_ += l.bytes;
  // The new listing stands first in the order of use and is never one let go.
  while ((listingBytes_ > kListingBytes || listings_.size() > kMaxListings) && listings_.size() > kKeptListings) {
    LetGo(*oldest_);
  }
  return l;
}

std::shared_ptr<const Listing> HostFolders::SharedListingOf(const std::string& folder) {
  const Listing& l = ListingOf(folder);
  return listings_.find(FolderKey{l.folder, l.key})->second;
}

void HostFolders::Read(Listing& l) {
  // The folder is read with getdents64 straight into a buffer on the
  // stack: opendir would ask for the folder's status first.
  const int dir = OpenHostFolder(l.folder);
  // A folder that may not be listed (no read permission) can still be
  // passed through by name; one the disk fails to open cannot.
  if (dir < 0 && ReadFailure(errno) == kDeviceIo) l.failure = kDeviceIo;
  if (dir >= 0) {
    l.listable = true;
    alignas(8) char buffer[32 * 1024];
    for (;;) {
      const ssize_t got = getdents64(dir, buffer, sizeof buffer);
      if (got == 0) break;
      if (got < 0) {
        // Never taken as the end of the folder.
        if (errno == EINTR) continue;
        l.failure = kDeviceIo;
        break;
      }
      if (l.entries.empty()) {
        // The first batch is most often the whole folder: room for it at once.
        std::size_t count = 0, bytes = 0;
        for (ssize_t at = 0; at < got;) {
          const auto* d = reinterpret_cast<const struct dirent64*>(buffer + at);
          at += d->d_reclen;
          ++count;
          bytes += std::strlen(d->d_name);
        }
        // A batch that filled the buffer is the first of several: the
        // folder's size on disk tells how many more, so that the room is
        // taken once and never copied as it grows. Room asked beyond what
        // is used is never touched, and costs nothing.
        if (static_cast<std::size_t>(got) + 512 > sizeof buffer && count > 0) {
          struct stat st {};
          if (::fstat(dir, &st) == 0 && st.st_size > 0) {
            const std::size_t length = bytes / count + 1;
            const std::size_t likely = static_cast<std::size_t>(st.st_size) / (8 + length);
            count = std::max(count, std::min(likely + likely / 8, kMostReserved));
            bytes = std::max(bytes, std::min(count * length, kMostReservedBytes));
          }
        }
        l.entries.reserve(count);
        l.names.reserve(bytes);
      }
      for (ssize_t at = 0; at < got;) {
        const auto* d = reinterpret_cast<const struct dirent64*>(buffer + at);
        at += d->d_reclen;
        const char* name = d->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        ListedEntry e;
        e.at = static_cast<std::uint32_t>(l.names.size());
        e.length = static_cast<std::uint16_t>(std::strlen(name));
        l.names.append(name, e.length);
        // A symbolic link, or a file system that does not tell, is asked later.
        if (d->d_type == DT_DIR) e.isFolder = 1;
        else if (d->d_type != DT_LNK && d->d_type != DT_UNKNOWN) e.isFolder = 0;
        e.isRegular = d->d_type == DT_REG;
        l.entries.push_back(e);
      }
    }
    KeepFolderOpen(l.folder, dir);
  }
  // Room well past what is held goes back (a big folder read in batches).
  if (l.names.capacity() > l.names.size() * 2 + 1024) l.names.shrink_to_fit();
  if (l.entries.size() <= kIndexedListing) {
    l.entries.shrink_to_fit();
  } else {
    const std::size_t count = l.entries.size();
    std::vector<ListedEntry> table(std::bit_ceil(count + count / 2));
    l.tags.assign(table.size(), 0);
    l.order.resize(count);
    const std::size_t mask = table.size() - 1;
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint64_t hash = FoldedHash(l.Host(l.entries[i]));
      std::size_t s = hash & mask;
      while (l.tags[s] != 0) s = (s + 1) & mask;
      table[s] = l.entries[i];
      l.tags[s] = TagOf(hash);
      l.order[i] = static_cast<std::uint32_t>(s);
    }
    l.entries.swap(table);
  }
  l.bytes = l.folder.size() * 2 + l.names.capacity() + l.entries.capacity() * sizeof(ListedEntry) +
            l.tags.capacity() + l.order.capacity() * sizeof(std::uint32_t) + 128;
}

// Looked for from the folder kept open last: most often the one asked for.
int HostFolders::OpenFolderOf(std::string_view folder) const {
  for (std::size_t k = 1; k <= kOpenFolders; ++k) {
    const OpenFolder& f = openFolders_[(nextOpen_ + kOpenFolders - k) % kOpenFolders];
    if (f.fd >= 0 && SameFolder(f.path, folder)) return f.fd;
  }
  return -1;
}

// The slot of the same folder, else the one kept open longest.
void HostFolders::KeepFolderOpen(const std::string& folder, int fd) {
  OpenFolder* slot = nullptr;
  for (OpenFolder& f : openFolders_) {
    if (f.fd >= 0 && SameFolder(f.path, folder)) slot = &f;
  }
  if (!slot) {
    slot = &openFolders_[nextOpen_];
    nextOpen_ = (nextOpen_ + 1) % kOpenFolders;
  }
  if (slot->fd >= 0) ::close(slot->fd);
  slot->path = folder;
  slot->fd = fd;
}

void HostFolders::CloseFolders() {
  for (OpenFolder& f : openFolders_) {
    if (f.fd >= 0) ::close(f.fd);
    f.fd = -1;
    f.path.clear();
  }
  nextOpen_ = 0;
}

// A folder, relative to its parent when that is still open.
int HostFolders::OpenHostFolder(const std::string& folder) const {
  const std::size_t slash = folder.rfind('/');
  if (slash != std::string::npos && slash > 0 && slash + 1 < folder.size()) {
    const std::string_view last = std::string_view(folder).substr(slash + 1);
    const int parent = last != "." && last != ".." ? OpenFolderOf(std::string_view(folder).substr(0, slash)) : -1;
    if (parent >= 0) return ::openat(parent, last.data(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

void HostFolders::LetGo(const std::string& folder) {
  auto it = listings_.find(KeyOf(folder));
  if (it != listings_.end()) LetGo(*it->second);
}

void HostFolders::LetGo(Listing& l) {
  listingBytes_ -= l.bytes;
  Unlink(l);
  const auto it = listings_.find(FolderKey{l.folder, l.key});
  std::shared_ptr<Listing> gone = std::move(it->second);
  listings_.erase(it);
  // A small listing nobody else holds is kept for its room: the next folder
  // read into it allocates nothing.
  if (gone.use_count() == 1 && gone->bytes <= kSpareBytes) spare_ = std::move(gone);
}

}  // namespace dos
