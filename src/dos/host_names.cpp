#include "dos/host_names.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "dos/cp932.h"
#include "dos/dos_names.h"
#include "dos/drive_map.h"
#include "dos/platform.h"
#include "dos/posix_failures.h"

namespace dos {

std::string JoinHost(const std::string& folder, const std::string& name) {
  std::string joined;
  joined.reserve(folder.size() + 1 + name.size());
  joined = folder;
  AppendHost(joined, name);
  return joined;
}

void AppendHost(std::string& folder, std::string_view name) {
  // A folder already ending in "/" gets no second one, so "/" and "A" give "/A"; an empty folder
  // leaves the name relative.
  if (!folder.empty() && folder.back() != '/') folder += '/';
  folder += name;
}

bool IsHostFolder(const std::string& path) {
  struct stat st {};
  // stat follows symbolic links, so a link to a folder counts as one; any failure reads as no
  // folder.
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void HostNames::Reset() {
  folders_.Reset();
  memoStart_.clear();
  memoDepth_ = 0;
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
    // getcwd gives a path with its links resolved, so the roots are resolved too, or the prefix
    // comparison below would miss. A root that cannot be resolved is kept as written, and
    // DriveState then asks the host about it.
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
    // The "/" after the prefix keeps a root /srv/c from holding /srv/cd. Of nested roots the
    // longest wins; of equal ones, the first letter.
    bool holds = r == "/" || cwd_ == r ||
                 (cwd_.size() > r.size() && cwd_.compare(0, r.size(), r) == 0 && cwd_[r.size()] == '/');
    if (holds && (currentDrive_ < 0 || r.size() > best)) {
      currentDrive_ = d;
      best = r.size();
    }
  }
  cwdNames_.clear();
  // With root /srv/c and working folder /srv/c/WORK/A this leaves "/WORK/A", split into WORK and
  // A; the empty piece before the first "/" is skipped. Without a current drive the names count
  // from the host's "/".
  std::string rel = currentDrive_ < 0 ? cwd_ : cwd_.substr(roots_[currentDrive_].size());
  std::size_t i = 0;
  while (i < rel.size()) {
    std::size_t j = rel.find('/', i);
    if (j == std::string::npos) j = rel.size();
    if (j > i) cwdNames_.push_back(rel.substr(i, j - i));
    i = j + 1;
  }
  cwdFolder_ = currentDrive_ < 0 ? "/" : roots_[currentDrive_];
  for (const std::string& n : cwdNames_) cwdFolder_ = JoinHost(cwdFolder_, n);
  const char* td = std::getenv("TMPDIR");
  hostTemp_ = td && *td ? td : "/tmp";
  while (hostTemp_.size() > 1 && hostTemp_.back() == '/') hostTemp_.pop_back();
}

int HostNames::ResolveFolder(const DosPath& p, std::size_t count, std::string& folder) {
  Know();
  static const std::string kHostRoot = "/";
  const std::string* root = &kHostRoot;
  int drive = p.drive ? p.drive - 'A' : currentDrive_;
  if (p.inHostTemp) {
    root = p.hostFolder.empty() ? &hostTemp_ : &p.hostFolder;
    drive = -2;
  } else if (drive >= 0) {
    if (roots_[drive].empty()) return kNotReady;
    root = &roots_[drive];
  }
  const bool fromCwd = !p.fromRoot && drive == currentDrive_;
  folder = fromCwd ? cwdFolder_ : *root;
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
      memoDepth_ = 0;
    }
    std::size_t same = 0;
    while (same < count && same < memoDepth_ && memoComponents_[same] == p.components[same]) ++same;
    memoDepth_ = same;
    if (same > 0) folder = memoFolders_[same - 1];
    std::string host;
    for (std::size_t i = same; i < count; ++i) {
      if (int rc = FindFolder(folder, p.components[i], host); rc != kOk) return rc;
      AppendHost(folder, host);
      // The texts past the depth are kept for their room.
      if (memoComponents_.size() == i) {
        memoComponents_.emplace_back();
        memoFolders_.emplace_back();
      }
      memoComponents_[i] = p.components[i];
      memoFolders_[i] = folder;
      memoDepth_ = i + 1;
    }
    return kOk;
  }
  std::vector<std::string> names;
  if (fromCwd) names = cwdNames_;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string& c = p.components[i];
    if (c == ".") continue;
    if (c == "..") {
      if (!names.empty()) names.pop_back();
    } else {
      if (c.empty()) return kPathNotFound;
      std::string host;
      if (int rc = FindFolder(folder, c, host); rc != kOk) return rc;
      names.push_back(host);
      folder = JoinHost(folder, host);
      continue;
    }
    folder = *root;
    for (const std::string& n : names) folder = JoinHost(folder, n);
  }
  return kOk;
}

int HostNames::ResolveTarget(const Path& path, bool creating, Target& t) {
  // A target used before keeps the room of its texts.
  t.exists = t.isFolder = t.isRegular = false;
  t.name.clear();
  DosPath& p = parsed_;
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
  rc = FindName(t.folder, last, t.name, &t.isRegular);
  if (rc != kOk && rc != kFileNotFound) return rc;
  t.exists = rc == kOk;
  if (!t.exists) {
    std::string utf8;
    t.name = Cp932ToUtf8(last, utf8) ? utf8 : last;
  }
  return kOk;
}

namespace {

// Whether the host entry at `path` is a folder: 0, 76 when it is not (or is
// not there), 57 when the disk fails to tell.
int FolderState(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return ReadFailure(errno) == kDeviceIo ? kDeviceIo : kPathNotFound;
  return S_ISDIR(st.st_mode) ? kOk : kPathNotFound;
}

}  // namespace

// Like FindName, for a component that must be a folder: 0, 76 when there is
// no such folder, 57 when the disk fails. Whether an entry is a folder is
// asked of the host once per listing, not once per path.
int HostNames::FindFolder(const std::string& folder, const std::string& component, std::string& host) {
  Listing& l = folders_.ListingOf(folder);
  if (l.failure != kOk) return l.failure;
  if (!l.listable) {
    const int found = FindName(folder, component, host);
    return found == kOk ? FolderState(JoinHost(folder, host)) : found == kFileNotFound ? kPathNotFound : found;
  }
  ListedEntry* e = HostFolders::FindEntry(l, component);
  if (!e) return kPathNotFound;
  host = l.Host(*e);
  if (e->isFolder < 0) {
    const int state = FolderState(JoinHost(folder, host));
    if (state == kDeviceIo) return state;
    e->isFolder = state == kOk ? 1 : 0;
  }
  return e->isFolder == 1 ? kOk : kPathNotFound;
}

// The host name of the entry a component names: 0, 53 when there is none,
// 57 when the disk fails (a folder listed only in part tells nothing of
// what it lacks).
int HostNames::FindName(const std::string& folder, const std::string& component, std::string& host,
                        bool* regular) {
  Listing& l = folders_.ListingOf(folder);
  if (l.failure != kOk) return l.failure;
  if (l.listable) {
    const ListedEntry* e = HostFolders::FindEntry(l, component);
    if (e) host = l.Host(*e);
    if (e && regular) *regular = e->isRegular;
    return e != nullptr ? kOk : kFileNotFound;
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
      return kOk;
    }
    if (ReadFailure(errno) == kDeviceIo) return kDeviceIo;
  }
  return kFileNotFound;
}

void HostNames::Forget(const std::string& folder) {
  // The whole memo goes, without working out which depths pass through `folder`; the next path is
  // walked again from the listings still kept.
  memoStart_.clear();
  memoDepth_ = 0;
  folders_.LetGo(folder);
}

int HostNames::DriveState(char letter) {
  Know();
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 0x20);
  // The range is tested before the letter indexes `roots_`. A letter without a root is not ready;
  // one whose root is no folder now gives kPathNotFound.
  if (letter < 'A' || letter > 'Z' || roots_[letter - 'A'].empty()) return kNotReady;
  return IsHostFolder(roots_[letter - 'A']) ? kOk : kPathNotFound;
}

std::string HostNames::FullPath(const Path& path) {
  DosPath p;
  if (ParseDosPath(path, p) != kOk) return path.text;
  Know();
  if (p.inHostTemp) {
    // The host's temporary folder is shown as the host names it.
    std::string shown = p.hostFolder.empty() ? hostTemp_ : p.hostFolder;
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
