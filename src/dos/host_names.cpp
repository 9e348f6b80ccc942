#include "dos/host_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cstdlib>
#include <cstring>

#include "dos/cp932.h"
#include "dos/dos_names.h"
#include "dos/drive_map.h"
#include "dos/platform.h"

namespace dos {

namespace {

std::string FoldAscii(const std::string& s) {
  std::string out = s;
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
  }
  return out;
}

std::uint64_t FoldedHash(std::string_view name) {
  std::uint64_t h = 1469598103934665603ULL;  // FNV-1a, then mixed so the low bits hold all
  for (unsigned char c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 0x20);
    h = (h ^ c) * 1099511628211ULL;
  }
  return h ^ (h >> 29) ^ (h >> 41);
}

// The entry a component names in a listed folder, by the four rules in
// turn, or nullptr.
ListedEntry* FindEntry(Listing& l, const std::string& component) {
  enum Rule { kExact, kSjisFolded, kUtf8Folded };
  // Among the entries equal by the rule, the first in byte order.
  auto hit = [&](Rule rule, const std::string& key) -> ListedEntry* {
    auto same = [&](std::string_view host) {
      return rule == kExact ? host == key
             : rule == kSjisFolded ? FoldSjis(std::string(host)) == key
                                   : FoldAscii(std::string(host)) == key;
    };
    ListedEntry* best = nullptr;
    auto consider = [&](ListedEntry& e) {
      const std::string_view host = l.Host(e);
      if (host.size() == key.size() && same(host) && (!best || host < l.Host(*best))) best = &e;
    };
    if (l.slots.empty()) {
      for (ListedEntry& e : l.entries) consider(e);
      return best;
    }
    const std::size_t mask = l.slots.size() - 1;
    for (std::size_t s = FoldedHash(key) & mask; l.slots[s] != 0; s = (s + 1) & mask) {
      consider(l.entries[l.slots[s] - 1]);
    }
    return best;
  };
  if (ListedEntry* e = hit(kExact, component)) return e;
  if (ListedEntry* e = hit(kSjisFolded, FoldSjis(component))) return e;
  std::string utf8;
  if (!Cp932ToUtf8(component, utf8) || utf8 == component) return nullptr;
  if (ListedEntry* e = hit(kExact, utf8)) return e;
  return hit(kUtf8Folded, FoldAscii(utf8));
}

}  // namespace

std::string JoinHost(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

bool IsHostFolder(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void HostNames::Reset() {
  listings_.clear();
  listingUse_.clear();
  listingBytes_ = 0;
  CloseFolders();
  memoStart_.clear();
  memoComponents_.clear();
  memoFolders_.clear();
  known_ = false;
}

void HostNames::Know() {
  if (known_) return;
  known_ = true;
  for (int d = 0; d < 26; ++d) {
    roots_[d].clear();
    std::string var = DriveVariable(static_cast<char>('A' + d));
    const char* v = std::getenv(var.c_str());
    if (!v || !*v) continue;
    char* real = realpath(v, nullptr);
    roots_[d] = real ? real : v;
    std::free(real);
    while (roots_[d].size() > 1 && roots_[d].back() == '/') roots_[d].pop_back();
  }
  char* cwd = getcwd(nullptr, 0);
  cwd_ = cwd ? cwd : "/";
  std::free(cwd);
  currentDrive_ = -1;
  std::size_t best = 0;
  for (int d = 0; d < 26; ++d) {
    const std::string& r = roots_[d];
    if (r.empty()) continue;
    bool holds = r == "/" || cwd_ == r ||
                 (cwd_.size() > r.size() && cwd_.compare(0, r.size(), r) == 0 && cwd_[r.size()] == '/');
    if (holds && (currentDrive_ < 0 || r.size() > best)) {
      currentDrive_ = d;
      best = r.size();
    }
  }
  cwdNames_.clear();
  std::string rel = currentDrive_ < 0 ? cwd_ : cwd_.substr(roots_[currentDrive_].size());
  std::size_t i = 0;
  while (i < rel.size()) {
    std::size_t j = rel.find('/', i);
    if (j == std::string::npos) j = rel.size();
    if (j > i) cwdNames_.push_back(rel.substr(i, j - i));
    i = j + 1;
  }
  const char* td = std::getenv("TMPDIR");
  hostTemp_ = td && *td ? td : "/tmp";
  while (hostTemp_.size() > 1 && hostTemp_.back() == '/') hostTemp_.pop_back();
}

int HostNames::ResolveFolder(const DosPath& p, std::size_t count, std::string& folder) {
  Know();
  std::string root;
  std::vector<std::string> names;
  int drive = p.drive ? p.drive - 'A' : currentDrive_;
  if (p.inHostTemp) {
    root = hostTemp_;
    drive = -2;
  } else if (drive >= 0) {
    if (roots_[drive].empty()) return kNotReady;
    root = roots_[drive];
  } else {
    root = "/";
  }
  const bool fromCwd = !p.fromRoot && drive == currentDrive_;
  if (fromCwd) names = cwdNames_;
  folder = root;
  for (const std::string& n : names) folder = JoinHost(folder, n);
  // A path of plain names goes on from where the last one went the same
  // way: the folders of a drive are resolved once, not once per path.
  bool plain = true;
  for (std::size_t i = 0; i < count && plain; ++i) {
    const std::string& c = p.components[i];
    plain = !c.empty() && c != "." && c != "..";
  }
  if (plain) {
    if (memoStart_ != folder) {
      memoStart_ = folder;
      memoComponents_.clear();
      memoFolders_.clear();
    }
    std::size_t same = 0;
    while (same < count && same < memoComponents_.size() && memoComponents_[same] == p.components[same]) ++same;
    memoComponents_.resize(same);
    memoFolders_.resize(same);
    if (same > 0) folder = memoFolders_[same - 1];
    for (std::size_t i = same; i < count; ++i) {
      std::string host;
      if (!FindFolder(folder, p.components[i], host)) return kPathNotFound;
      folder = JoinHost(folder, host);
      memoComponents_.push_back(p.components[i]);
      memoFolders_.push_back(folder);
    }
    return kOk;
  }
  for (std::size_t i = 0; i < count; ++i) {
    const std::string& c = p.components[i];
    if (c == ".") continue;
    if (c == "..") {
      if (!names.empty()) names.pop_back();
    } else {
      if (c.empty()) return kPathNotFound;
      std::string host;
      if (!FindFolder(folder, c, host)) return kPathNotFound;
      names.push_back(host);
      folder = JoinHost(folder, host);
      continue;
    }
    folder = root;
    for (const std::string& n : names) folder = JoinHost(folder, n);
  }
  return kOk;
}

int HostNames::ResolveTarget(const std::string& path, bool creating, Target& t) {
  DosPath p;
  int rc = ParseDosPath(path, p);
  if (rc != kOk) return rc;
  if (p.components.empty() || p.components.back() == "." || p.components.back() == "..") {
    t.isFolder = true;
    return ResolveFolder(p, p.components.size(), t.folder);
  }
  rc = ResolveFolder(p, p.components.size() - 1, t.folder);
  if (rc != kOk) return rc;
  const std::string& last = p.components.back();
  if (last.empty()) return creating ? kBadName : kFileNotFound;
  t.exists = FindName(t.folder, last, t.name, &t.isRegular);
  if (!t.exists) {
    std::string utf8;
    t.name = Cp932ToUtf8(last, utf8) ? utf8 : last;
  }
  return kOk;
}

Listing& HostNames::ListingOf(const std::string& folder) {
  auto it = listings_.find(folder);
  if (it != listings_.end()) {
    if (it->second.use != listingUse_.begin()) listingUse_.splice(listingUse_.begin(), listingUse_, it->second.use);
    return it->second;
  }
  Listing& l = listings_[folder];
  listingUse_.push_front(folder);
  l.use = listingUse_.begin();
  // The folder is read with getdents64 straight into a buffer on the
  // stack: opendir would ask for the folder's status first.
  const int dir = OpenHostFolder(folder);
  if (dir >= 0) {
    l.listable = true;
    alignas(8) char buffer[32 * 1024];
    for (;;) {
      const ssize_t got = getdents64(dir, buffer, sizeof buffer);
      if (got <= 0) break;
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
    KeepFolderOpen(folder, dir);
  }
  l.names.shrink_to_fit();
  l.entries.shrink_to_fit();
  if (l.entries.size() > kIndexedListing) {
    l.slots.assign(std::bit_ceil(l.entries.size() + l.entries.size() / 2), Listing::Slot{});
    const std::size_t mask = l.slots.size() - 1;
    for (std::size_t i = 0; i < l.entries.size(); ++i) {
      std::size_t s = FoldedHash(l.Host(l.entries[i])) & mask;
      while (l.slots[s] != 0) s = (s + 1) & mask;
      l.slots[s] = static_cast<Listing::Slot>(i + 1);
    }
  }
  l.bytes = folder.size() * 2 + l.names.capacity() + l.entries.capacity() * sizeof(ListedEntry) +
            l.slots.capacity() * sizeof(Listing::Slot) + 128;
  listingBytes_ += l.bytes;
  // The new listing stands first in the order of use and is never one let go.
  while (listingBytes_ > kListingBytes && listingUse_.size() > kKeptListings) {
    LetGo(std::string(listingUse_.back()));
  }
  return l;
}

int HostNames::OpenFolderOf(const std::string& folder) const {
  for (const OpenFolder& f : openFolders_) {
    if (f.path == folder) return f.fd;
  }
  return -1;
}

void HostNames::KeepFolderOpen(const std::string& folder, int fd) {
  for (auto it = openFolders_.begin(); it != openFolders_.end(); ++it) {
    if (it->path == folder) {
      ::close(it->fd);
      openFolders_.erase(it);
      break;
    }
  }
  if (openFolders_.size() == kOpenFolders) {
    ::close(openFolders_.back().fd);
    openFolders_.pop_back();
  }
  openFolders_.insert(openFolders_.begin(), OpenFolder{folder, fd});
}

void HostNames::CloseFolders() {
  for (const OpenFolder& f : openFolders_) ::close(f.fd);
  openFolders_.clear();
}

// A folder, relative to its parent when that is still open.
int HostNames::OpenHostFolder(const std::string& folder) const {
  const std::size_t slash = folder.rfind('/');
  if (slash != std::string::npos && slash > 0 && slash + 1 < folder.size()) {
    const std::string last = folder.substr(slash + 1);
    const int parent = last != "." && last != ".." ? OpenFolderOf(folder.substr(0, slash)) : -1;
    if (parent >= 0) return ::openat(parent, last.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Like FindName, for a component that must be a folder. Whether an entry is
// a folder is asked of the host once per listing, not once per path.
bool HostNames::FindFolder(const std::string& folder, const std::string& component, std::string& host) {
  Listing& l = ListingOf(folder);
  if (!l.listable) return FindName(folder, component, host) && IsHostFolder(JoinHost(folder, host));
  ListedEntry* e = FindEntry(l, component);
  if (!e) return false;
  host = l.Host(*e);
  if (e->isFolder < 0) e->isFolder = IsHostFolder(JoinHost(folder, host)) ? 1 : 0;
  return e->isFolder == 1;
}

bool HostNames::FindName(const std::string& folder, const std::string& component, std::string& host,
                         bool* regular) {
  Listing& l = ListingOf(folder);
  if (l.listable) {
    const ListedEntry* e = FindEntry(l, component);
    if (e) host = l.Host(*e);
    if (e && regular) *regular = e->isRegular;
    return e != nullptr;
  }
  // A folder that cannot be listed can still be passed through by exact name.
  std::string utf8;
  bool converts = Cp932ToUtf8(component, utf8) && utf8 != component;
  struct stat st {};
  const std::string* names[] = {&component, &utf8};
  for (const std::string* name : names) {
    if ((name == &utf8 && !converts) || name->empty()) continue;
    if (stat(JoinHost(folder, *name).c_str(), &st) == 0) {
      host = *name;
      return true;
    }
  }
  return false;
}

void HostNames::Forget(const std::string& folder) {
  memoStart_.clear();
  memoComponents_.clear();
  memoFolders_.clear();
  LetGo(folder);
}

void HostNames::LetGo(const std::string& folder) {
  auto it = listings_.find(folder);
  if (it == listings_.end()) return;
  listingBytes_ -= it->second.bytes;
  listingUse_.erase(it->second.use);
  listings_.erase(it);
}

int HostNames::DriveState(char letter) {
  Know();
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 0x20);
  if (letter < 'A' || letter > 'Z' || roots_[letter - 'A'].empty()) return kNotReady;
  return IsHostFolder(roots_[letter - 'A']) ? kOk : kPathNotFound;
}

std::string HostNames::FullPath(const std::string& path) {
  DosPath p;
  if (ParseDosPath(path, p) != kOk) return path;
  Know();
  if (p.inHostTemp) {
    // The host's temporary folder is shown as the host names it.
    std::string shown = hostTemp_;
    for (const std::string& c : p.components) shown = JoinHost(shown, c);
    return shown;
  }
  std::vector<std::string> names;
  const int drive = p.drive ? p.drive - 'A' : currentDrive_;
  if (!p.fromRoot && drive == currentDrive_) {
    for (const std::string& host : cwdNames_) names.push_back(FoundName(host));
  }
  for (const std::string& c : p.components) {
    if (c == ".") continue;
    if (c == "..") {
      if (!names.empty()) names.pop_back();
      continue;
    }
    names.push_back(FoldSjis(c));
  }
  std::string shown = drive >= 0 ? std::string(1, static_cast<char>('A' + drive)) + ":\\" : "\\";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) shown += '\\';
    shown += names[i];
  }
  return shown;
}

}  // namespace dos
