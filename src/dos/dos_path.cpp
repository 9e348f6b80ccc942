#include "dos/dos_path.h"

#include <cstdint>
#include <cstring>

#include "dos/cp932.h"
#include "dos/platform.h"

namespace dos {

namespace {

// Whether none of the eight bytes at `at` is a separator or a byte of 0x80
// or above: then none of them is a lead byte or ends a component.
bool PlainBytes(const char* at) {
  constexpr std::uint64_t kEach = 0x0101010101010101ULL;
  constexpr std::uint64_t kHigh = kEach * 0x80;
  std::uint64_t w;
  std::memcpy(&w, at, 8);
  auto zeroByte = [](std::uint64_t x) { return (x - kEach) & ~x & kHigh; };
  return ((w & kHigh) | zeroByte(w ^ (kEach * '\\')) | zeroByte(w ^ (kEach * '/'))) == 0;
}

}  // namespace

int ParseDosPath(const Path& where, DosPath& path) {
  const std::string& text = where.text;
  // The components' room is kept: a caller that parses many paths reuses
  // the texts of the last one.
  path.inHostTemp = where.inHostTemp;
  path.hostFolder = where.hostFolder;
  path.drive = 0;
  path.fromRoot = false;
  std::vector<std::string>& parts = path.components;
  if (where.inHostTemp && text.empty()) {
    parts.clear();
    return kOk;  // the folder itself
  }
  if (text.empty() || text.find('\0') != std::string::npos) {
    parts.clear();
    return kBadName;
  }
  std::size_t i = 0;
  const unsigned char first = text[0];
  if (!where.inHostTemp && text.size() >= 2 && text[1] == ':' &&
      ((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z'))) {
    path.drive = static_cast<char>(first & ~0x20);
    i = 2;
  }
  if (i < text.size() && (text[i] == '\\' || text[i] == '/')) {
    path.fromRoot = true;
    ++i;
  }
  if (i == text.size()) {
    // "X:" names the folder itself; "X:\" ends in a separator, so its last
    // component is empty.
    parts.clear();
    if (path.fromRoot) parts.emplace_back();
    return kOk;
  }
  // A component is the bytes between two separators, a double-byte
  // character taken whole.
  const char* const p = text.data();
  const std::size_t n = text.size();
  std::size_t count = 0;
  auto take = [&](std::size_t from, std::size_t to) {
    if (count < parts.size()) {
      parts[count].assign(p + from, to - from);
    } else {
      parts.emplace_back(p + from, to - from);
    }
    ++count;
  };
  std::size_t start = i;
  while (i < n) {
    if (i + 8 <= n && PlainBytes(p + i)) {
      i += 8;
      continue;
    }
    const unsigned char c = p[i];
    if (IsLeadByte(c) && i + 1 < n) {
      i += 2;
    } else if (c == '\\' || c == '/') {
      take(start, i);
      start = ++i;
    } else {
      ++i;
    }
  }
  take(start, n);
  parts.resize(count);
  return kOk;
}

TemporaryName TemporaryNameNear(const Path& nearPath, bool nearIsFolder, const std::string& name) {
  const std::string& near = nearPath.text;
  std::size_t cut = 0;
  for (std::size_t i = 0; i < near.size(); ++i) {
    const unsigned char c = near[i];
    if (IsLeadByte(c) && i + 1 < near.size()) {
      ++i;
    } else if (c == '\\' || c == '/' || (i == 1 && c == ':')) {
      cut = i + 1;
    }
  }
  TemporaryName t;
  t.folder = nearPath;
  t.folder.text = nearIsFolder ? near + (near.empty() || near.back() == '\\' ? "" : "\\") : near.substr(0, cut);
  t.stem = nearIsFolder ? "devazu" : name;
  if (std::size_t dot = t.stem.rfind('.'); dot != std::string::npos && dot > 0) {
    t.ext = t.stem.substr(dot);
    t.stem.resize(dot);
  }
  return t;
}

std::string HostFileName(const std::string& hostPath) {
  const std::size_t slash = hostPath.rfind('/');
  return slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
}

Path HostFilePath(const std::string& hostPath, const std::string& name) {
  const std::size_t slash = hostPath.rfind('/');
  // A name alone lies in the working folder; one just under the root, in it.
  std::string folder = slash == std::string::npos ? std::string(".")
                       : slash == 0                ? std::string("/")
                                                   : hostPath.substr(0, slash);
  return Path::InHostFolder(std::move(folder), name);
}

}  // namespace dos
