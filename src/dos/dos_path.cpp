#include "dos/dos_path.h"

#include "dos/cp932.h"
#include "dos/platform.h"

namespace dos {
int ParseDosPath(const std::string& text, DosPath& path) {
  // The components' room is kept: a caller that parses many paths reuses it.
  path.inHostTemp = false;
  path.drive = 0;
  path.fromRoot = false;
  path.components.clear();
  if (text.empty() || text.find('\0') != std::string::npos) return kBadName;
  std::size_t i = 0;
  if (text[0] == kHostMark) {
    path.inHostTemp = true;
    i = 1;
    if (i == text.size()) return kOk;  // the folder itself
  }
  unsigned char first = text[i];
  if (i == 0 && text.size() >= 2 && text[1] == ':' &&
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
    if (path.fromRoot) path.components.emplace_back();
    return kOk;
  }
  // A component is the bytes between two separators, a double-byte
  // character taken whole.
  std::size_t start = i;
  while (i < text.size()) {
    const unsigned char c = text[i];
    if (IsLeadByte(c) && i + 1 < text.size()) {
      i += 2;
    } else if (c == '\\' || c == '/') {
      path.components.emplace_back(text, start, i - start);
      start = ++i;
    } else {
      ++i;
    }
  }
  path.components.emplace_back(text, start, text.size() - start);
  return kOk;
}

TemporaryName TemporaryNameNear(const std::string& near, bool nearIsFolder, const std::string& name) {
  std::size_t cut = 0, from = 0;
  if (!near.empty() && near[0] == kHostMark) cut = from = 1;
  for (std::size_t i = from; i < near.size(); ++i) {
    const unsigned char c = near[i];
    if (IsLeadByte(c) && i + 1 < near.size()) {
      ++i;
    } else if (c == '\\' || c == '/' || (i == 1 && c == ':')) {
      cut = i + 1;
    }
  }
  TemporaryName t;
  t.folder = nearIsFolder ? near + (near.empty() || near.back() == '\\' ? "" : "\\") : near.substr(0, cut);
  t.stem = nearIsFolder ? "devazu" : name;
  if (std::size_t dot = t.stem.rfind('.'); dot != std::string::npos && dot > 0) {
    t.ext = t.stem.substr(dot);
    t.stem.resize(dot);
  }
  return t;
}

}  // namespace dos
