#include "testkit/memory_platform.h"

#include <cstring>

#include "dos/cp932.h"
#include "dos/dos_names.h"
#include "dos/dos_path.h"

namespace {

std::string FoldAscii(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
  }
  return s;
}

std::string Join(const std::string& folder, const std::string& name) {
  return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The host path's names.
std::vector<std::string> Split(const std::string& path) {
  std::vector<std::string> names;
  std::size_t i = 0;
  while (i < path.size()) {
    std::size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    // Empty names are dropped, so "/c//SUB/" gives c and SUB.
    if (j > i) names.push_back(path.substr(i, j - i));
    i = j + 1;
  }
  return names;
}

// From the root, "." and ".." taken out.
std::string Normal(const std::string& path) {
  std::vector<std::string> names;
  for (const std::string& n : Split(path)) {
    if (n == "..") {
      // A ".." at the root stays at the root: "/a/../../b" becomes "/b".
      if (!names.empty()) names.pop_back();
    } else if (n != ".") {
      names.push_back(n);
    }
  }
  std::string out = "/";
  for (const std::string& n : names) out = Join(out, n);
  return out;
}

}  // namespace

MemoryPlatform::MemoryPlatform() : previous_(&dos::Host()), root_(NewNode(true)) {
  stopFlag = &stop_;
  MakeFolders(hostTemp_);
  MakeFolders(cwd_);
  dos::SetHost(this);
}

// Platforms must go in the reverse order of their making, as each puts back the one it found in
// use.
MemoryPlatform::~MemoryPlatform() { dos::SetHost(previous_); }

MemoryPlatform::NodePtr MemoryPlatform::NewNode(bool isFolder) {
  auto node = std::make_shared<Node>();
  node->isFolder = isFolder;
  node->mode = isFolder ? 0777 : 0666;
  node->inode = nextInode_++;
  node->modified = clock;
  return node;
}

std::string MemoryPlatform::Absolute(const std::string& path) const {
  return Normal(!path.empty() && path[0] == '/' ? path : Join(cwd_, path));
}

MemoryPlatform::NodePtr MemoryPlatform::Find(const std::string& path) const {
  NodePtr node = root_;
  for (const std::string& n : Split(Absolute(path))) {
    if (!node->isFolder) return nullptr;
    // Host names are compared byte for byte, so case counts here, unlike in the DOS path lookups
    // below.
    auto it = node->children.find(n);
    if (it == node->children.end()) return nullptr;
    node = it->second;
  }
  return node;
}

MemoryPlatform::NodePtr MemoryPlatform::MakeFolders(const std::string& path) {
  NodePtr node = root_;
  for (const std::string& n : Split(Absolute(path))) {
    NodePtr& child = node->children[n];
    if (!child) child = NewNode(true);
    node = child;
  }
  return node;
}

void MemoryPlatform::MapDrive(char letter, const std::string& folder) {
  MakeFolders(folder);
  // `letter` must be a Latin letter in either case: clearing 0x20 turns 'c' (0x63) into 'C'
  // (0x43), index 2. The folder is stored absolute, so a later change of working folder does not
  // move the drive.
  drives_[(letter & ~0x20) - 'A'] = Absolute(folder);
}

void MemoryPlatform::UnmapDrive(char letter) { drives_[(letter & ~0x20) - 'A'].clear(); }

void MemoryPlatform::SetWorkingFolder(const std::string& folder) {
  MakeFolders(folder);
  cwd_ = Absolute(folder);
}

void MemoryPlatform::AddFolder(const std::string& path) { MakeFolders(path); }

void MemoryPlatform::AddFile(const std::string& path, const std::string& bytes, std::int64_t modified,
                             bool readOnly) {
  const std::string normal = Absolute(path);
  const std::size_t slash = normal.rfind('/');
  NodePtr folder = MakeFolders(normal.substr(0, slash));
  NodePtr file = NewNode(false);
  *file->bytes = bytes;
  file->modified = modified;
  file->readOnly = readOnly;
  // Takes the place of an entry with the same name; a handle open on the old file keeps the old
  // node and its bytes.
  folder->children[normal.substr(slash + 1)] = file;
}

void MemoryPlatform::SetModified(const std::string& path, std::int64_t modified) {
  if (NodePtr node = Find(path)) node->modified = modified;
}

void MemoryPlatform::Remove(const std::string& path) {
  const std::string normal = Absolute(path);
  const std::size_t slash = normal.rfind('/');
  if (NodePtr folder = Find(normal.substr(0, slash)); folder && slash + 1 < normal.size()) {
    folder->children.erase(normal.substr(slash + 1));
  }
}

unsigned MemoryPlatform::Mode(const std::string& path) const {
  const NodePtr node = Find(path);
  return node ? node->mode : 0;
}

bool MemoryPlatform::Exists(const std::string& path) const { return Find(path) != nullptr; }

std::optional<std::string> MemoryPlatform::FileBytes(const std::string& path) const {
  NodePtr node = Find(path);
  if (!node || node->isFolder) return std::nullopt;
  return *node->bytes;
}

std::vector<std::string> MemoryPlatform::Names(const std::string& folder) const {
  std::vector<std::string> names;
  NodePtr node = Find(folder);
  if (node && node->isFolder) {
    for (const auto& [name, child] : node->children) names.push_back(name);
  }
  return names;
}

// --- DOS paths onto the tree -------------------------------------------

int MemoryPlatform::CurrentDrive() const {
  // The drive whose folder holds the working folder, or -1. When drives nest the deepest wins:
  // with C on /d and D on /d/sub, a working folder of /d/sub/x gives D. The '/' test keeps
  // /scratch/cc from counting as inside /scratch/c.
  int best = -1;
  for (int d = 0; d < 26; ++d) {
    const std::string& r = drives_[d];
    if (r.empty()) continue;
    const bool holds = r == "/" || cwd_ == r || (cwd_.size() > r.size() && cwd_.compare(0, r.size(), r) == 0 &&
                                                 cwd_[r.size()] == '/');
    if (holds && (best < 0 || r.size() > drives_[best].size())) best = d;
  }
  return best;
}

int MemoryPlatform::ResolveFolder(const dos::DosPath& p, std::size_t count, std::string& path,
                                  NodePtr& folder) const {
  const int current = CurrentDrive();
  int drive = p.drive ? p.drive - 'A' : current;
  std::string root;
  if (p.inHostTemp) {
    root = p.hostFolder.empty() ? hostTemp_ : p.hostFolder;
    drive = -2;
  } else if (drive >= 0) {
    if (drives_[drive].empty()) return dos::kNotReady;
    root = drives_[drive];
  } else {
    root = "/";
  }
  std::vector<std::string> names;
  if (!p.fromRoot && drive == current) {
    names = Split(current >= 0 ? cwd_.substr(drives_[current].size()) : cwd_);
  }
  for (std::size_t i = 0; i < count; ++i) {
    const std::string& c = p.components[i];
    if (c == ".") continue;
    if (c == "..") {
      if (!names.empty()) names.pop_back();
      continue;
    }
    if (c.empty()) return dos::kPathNotFound;
    std::string at = root;
    for (const std::string& n : names) at = Join(at, n);
    NodePtr parent = Find(at);
    // The component among the folder's entries, by the host's rules.
    std::string host;
    if (!parent || !parent->isFolder) return dos::kPathNotFound;
    NodePtr node;
    auto match = [&](const std::string& key, bool fold) {
      for (const auto& [name, child] : parent->children) {
        if (fold ? (name.size() == key.size() && dos::FoldSjis(name) == key) : name == key) {
          host = name;
          node = child;
          return true;
        }
      }
      return false;
    };
    std::string utf8;
    const bool converts = dos::Cp932ToUtf8(c, utf8) && utf8 != c;
    if (!match(c, false) && !match(dos::FoldSjis(c), true) && !(converts && match(utf8, false)) &&
        !(converts && match(FoldAscii(utf8), true))) {
      return dos::kPathNotFound;
    }
    if (!node->isFolder) return dos::kPathNotFound;
    names.push_back(host);
  }
  path = root;
  for (const std::string& n : names) path = Join(path, n);
  folder = Find(path);
  return folder && folder->isFolder ? dos::kOk : dos::kPathNotFound;
}

int MemoryPlatform::ResolveTarget(const dos::Path& path, bool creating, Target& t) const {
  dos::DosPath p;
  if (int rc = dos::ParseDosPath(path, p); rc != dos::kOk) return rc;
  if (p.components.empty() || p.components.back() == "." || p.components.back() == "..") {
    t.isFolder = true;
    return ResolveFolder(p, p.components.size(), t.folderPath, t.folder);
  }
  if (int rc = ResolveFolder(p, p.components.size() - 1, t.folderPath, t.folder); rc != dos::kOk) return rc;
  const std::string& last = p.components.back();
  if (last.empty()) return creating ? dos::kBadName : dos::kFileNotFound;
  std::string utf8;
  const bool converts = dos::Cp932ToUtf8(last, utf8) && utf8 != last;
  const std::string keys[] = {last, dos::FoldSjis(last), converts ? utf8 : "", converts ? FoldAscii(utf8) : ""};
  for (int rule = 0; rule < 4 && !t.node; ++rule) {
    if (keys[rule].empty()) continue;
    for (const auto& [name, child] : t.folder->children) {
      const bool same = rule % 2 == 0 ? name == keys[rule]
                                      : name.size() == keys[rule].size() && dos::FoldSjis(name) == keys[rule];
      if (same) {
        t.name = name;
        t.node = child;
        break;
      }
    }
  }
  if (!t.node) t.name = converts ? utf8 : last;
  return dos::kOk;
}

// --- files ---------------------------------------------------------------

int MemoryPlatform::Open(const dos::Path& path, dos::OpenMode mode, int& handle) {
  Target t;
  const bool writing = mode == dos::OpenMode::kCreateNew;
  if (int rc = ResolveTarget(path, writing, t); rc != dos::kOk) return rc;
  if (t.isFolder) return dos::kAccess;
  if (writing && t.node) return dos::kFileExists;  // created exclusively
  if (t.node && t.node->isFolder) return dos::kAccess;
  OpenFile f;
  f.writing = writing;
  if (writing) {
    t.node = NewNode(false);
    t.folder->children[t.name] = t.node;
    t.node->modified = clock;
  } else if (!t.node) {
    return dos::kFileNotFound;
  }
  f.node = t.node;
  handle = nextHandle_++;
  files_[handle] = f;
  return dos::kOk;
}

int MemoryPlatform::Read(int handle, char* buffer, std::size_t n, std::size_t& got) {
  got = 0;
  auto it = files_.find(handle);
  if (it == files_.end()) return dos::kBadName;
  const std::string& bytes = *it->second.node->bytes;
  // With 10 bytes, position 8 and n = 4, `got` is 2. At or past the end it stays 0 with kOk, and
  // the test keeps the unsigned subtraction from wrapping.
  if (it->second.position < bytes.size()) {
    got = std::min<std::size_t>(n, bytes.size() - it->second.position);
    std::memcpy(buffer, bytes.data() + it->second.position, got);
    it->second.position += got;
  }
  return dos::kOk;
}

int MemoryPlatform::Write(int handle, const char* data, std::size_t n) {
  auto it = files_.find(handle);
  if (it == files_.end()) return dos::kBadName;
  if (!it->second.writing) return dos::kDeviceIo;  // as a host file opened to read
  // Data goes on the end whatever the handle's position, which serves Read alone.
  it->second.node->bytes->append(data, n);
  it->second.node->modified = clock;
  return dos::kOk;
}

int MemoryPlatform::Seek(int handle, std::uint64_t offset) {
  auto it = files_.find(handle);
  if (it == files_.end()) return dos::kBadName;
  it->second.position = offset;
  return dos::kOk;
}

int MemoryPlatform::Sync(int handle) { return files_.count(handle) ? dos::kOk : dos::kBadName; }

int MemoryPlatform::Close(int handle) { return files_.erase(handle) ? dos::kOk : dos::kBadName; }

int MemoryPlatform::Delete(const dos::Path& path) {
  Target t;
  if (int rc = ResolveTarget(path, false, t); rc != dos::kOk) return rc;
  if (t.isFolder || (t.node && t.node->isFolder)) return dos::kAccess;
  if (!t.node) return dos::kFileNotFound;
  if (t.node->readOnly) return dos::kAccess;  // read-only in the DOS sense
  t.folder->children.erase(t.name);
  return dos::kOk;
}

int MemoryPlatform::RemoveEntry(const dos::Path& path) {
  Target t;
  if (int rc = ResolveTarget(path, false, t); rc != dos::kOk) return rc;
  if (t.isFolder || (t.node && t.node->isFolder)) return dos::kAccess;
  if (!t.node) return dos::kFileNotFound;
  t.folder->children.erase(t.name);
  return dos::kOk;
}

int MemoryPlatform::Replace(const dos::Path& from, const dos::Path& to, const dos::ReplaceOptions& options) {
  Target a, b;
  if (int rc = ResolveTarget(from, false, a); rc != dos::kOk) return rc;
  if (a.isFolder || !a.node) return a.isFolder ? dos::kAccess : dos::kFileNotFound;
  if (int rc = ResolveTarget(to, true, b); rc != dos::kOk) return rc;
  if (b.isFolder) return dos::kAccess;
  if (options.expected && (!b.node || !options.expected->Unchanged(IdentityOf(*b.node)))) {
    return dos::kChangedMeanwhile;
  }
  if (b.node && b.node->isFolder) return dos::kAccess;
  if (b.node && b.node->readOnly) return dos::kFileExists;
  NodePtr node = a.node;
  a.folder->children.erase(a.name);
  b.folder->children[b.name] = node;
  return dos::kOk;
}

int MemoryPlatform::CreateTemporary(const dos::Path& near, dos::TempKind kind, dos::Path& path, int& handle) {
  Target t;
  if (int rc = ResolveTarget(near, true, t); rc != dos::kOk) return rc;
  const auto [folder, stem, ext] = dos::TemporaryNameNear(near, t.isFolder, t.name);
  // Six characters of its own, as on the host.
  std::string name;
  do {
    std::string unique = std::to_string(++temporaries_);
    unique.insert(0, unique.size() < 6 ? 6 - unique.size() : 0, '0');
    name = (kind == dos::TempKind::kReport ? "." : "") + stem + "-" + unique + ext;
  } while (t.folder->children.count(name));
  NodePtr node = NewNode(false);
  if (kind == dos::TempKind::kPrivate) node->mode = 0600;
  t.folder->children[name] = node;
  OpenFile f;
  f.node = node;
  f.writing = true;
  handle = nextHandle_++;
  files_[handle] = f;
  path = folder + name;
  return dos::kOk;
}

dos::FileIdentity MemoryPlatform::IdentityOf(const Node& node) const {
  dos::FileIdentity id;
  id.device = 1;
  id.inode = node.inode;
  id.links = 1;
  id.size = static_cast<std::int64_t>(node.bytes->size());
  // Whole seconds as nanoseconds: 946684800 becomes 946684800000000000. A rewrite of the same
  // length at the same `clock` leaves the identity as it was, so a test that wants the change seen
  // must move `clock`.
  id.modifiedNs = node.modified * 1000000000;
  id.changedNs = id.modifiedNs;
  id.isFolder = node.isFolder;
  return id;
}

int MemoryPlatform::Identify(const dos::Path& path, dos::FileIdentity& identity) {
  Target t;
  if (int rc = ResolveTarget(path, false, t); rc != dos::kOk) return rc;
  if (t.isFolder) {
    identity = IdentityOf(*t.folder);
    return dos::kOk;
  }
  if (!t.node) return dos::kFileNotFound;
  identity = IdentityOf(*t.node);
  return dos::kOk;
}

int MemoryPlatform::IdentifyOpen(int handle, dos::FileIdentity& identity) {
  auto it = files_.find(handle);
  if (it == files_.end()) return dos::kBadName;
  identity = IdentityOf(*it->second.node);
  return dos::kOk;
}

int MemoryPlatform::LockFolder(const dos::Path& folder) {
  Target t;
  if (int rc = ResolveTarget(folder, false, t); rc != dos::kOk) return rc;
  if (!t.isFolder && !t.node) return dos::kPathNotFound;
  return dos::kOk;  // one run at a time in memory: nothing to wait for
}

// --- folder listings -----------------------------------------------------

int MemoryPlatform::OpenListing(const dos::Path& path, int& listing) {
  dos::DosPath p;
  if (int rc = dos::ParseDosPath(path, p); rc != dos::kOk) return rc;
  if (p.components.empty()) return dos::kBadName;
  OpenListingState l;
  std::string folderPath;
  if (int rc = ResolveFolder(p, p.components.size() - 1, folderPath, l.folder); rc != dos::kOk) return rc;
  for (const auto& [name, child] : l.folder->children) l.names.push_back(name);
  listing = nextListing_++;
  listings_[listing] = std::move(l);
  return dos::kOk;
}

int MemoryPlatform::NextEntry(int listing, std::string& name) {
  auto it = listings_.find(listing);
  if (it == listings_.end()) return dos::kBadName;
  OpenListingState& l = it->second;
  while (l.next < l.names.size()) {
    const std::string& host = l.names[l.next++];
    if (host.empty() || host[0] == '.') continue;
    // The host name is kept for DescribeEntry, as `name` gets the converted one, which may not be
    // a key in the folder.
    l.current = host;
    name = dos::FoundName(host);
    return dos::kOk;
  }
  return dos::kNoMoreEntries;
}

int MemoryPlatform::DescribeEntry(int listing, dos::FolderEntry& entry, dos::EntryDetail what) {
  auto it = listings_.find(listing);
  if (it == listings_.end() || it->second.current.empty()) return dos::kBadName;
  auto child = it->second.folder->children.find(it->second.current);
  if (child == it->second.folder->children.end()) return dos::kFileNotFound;  // gone meanwhile
  entry = dos::FolderEntry{};
  entry.isFolder = child->second->isFolder;
  if (what == dos::EntryDetail::kKindOnly) return dos::kOk;
  entry.size = child->second->bytes->size();
  entry.modified = child->second->modified;
  return dos::kOk;
}

// --- the rest ------------------------------------------------------------

int MemoryPlatform::OutputWrite(std::span<const std::string_view> pieces) {
  for (std::string_view piece : pieces) output += piece;
  return dos::kOk;
}

std::optional<std::string> MemoryPlatform::GetEnv(const std::string& name) {
  auto it = env.find(name);
  // The host's own variables are not asked, so a run sees just what the test put in `env`.
  if (it == env.end()) return std::nullopt;
  return it->second;
}

int MemoryPlatform::DriveState(char letter) {
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 0x20);
  if (letter < 'A' || letter > 'Z' || drives_[letter - 'A'].empty()) return dos::kNotReady;
  NodePtr node = Find(drives_[letter - 'A']);
  return node && node->isFolder ? dos::kOk : dos::kPathNotFound;
}

std::string MemoryPlatform::FullPath(const dos::Path& path) {
  dos::DosPath p;
  if (dos::ParseDosPath(path, p) != dos::kOk) return path.text;
  if (p.inHostTemp) {
    std::string shown = p.hostFolder.empty() ? hostTemp_ : p.hostFolder;
    for (const std::string& c : p.components) shown = Join(shown, c);
    return shown;
  }
  const int current = CurrentDrive();
  const int drive = p.drive ? p.drive - 'A' : current;
  std::vector<std::string> names;
  if (!p.fromRoot && drive == current) {
    for (const std::string& n : Split(current >= 0 ? cwd_.substr(drives_[current].size()) : cwd_)) {
      names.push_back(dos::FoundName(n));
    }
  }
  for (const std::string& c : p.components) {
    if (c == ".") continue;
    if (c == "..") {
      if (!names.empty()) names.pop_back();
      continue;
    }
    names.push_back(dos::FoldSjis(c));
  }
  std::string shown = drive >= 0 ? std::string(1, static_cast<char>('A' + drive)) + ":\\" : "\\";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) shown += '\\';
    shown += names[i];
  }
  return shown;
}

void MemoryPlatform::Reset() {
  // Open files and listings go and STOP is released; the tree, `env` and captured text stay.
  // Handle numbers go on from where they were, so a stale handle does not reach a newer file.
  files_.clear();
  listings_.clear();
  stop_ = 0;
}
