// DOS path texts taken apart: an optional drive, whether the path starts at
// the drive's root, and its components. A 0x5C that is the second byte of a
// double-byte character belongs to that character and separates nothing.
#pragma once

#include <string>
#include <vector>

namespace dos {

// A path may also begin in the host's temporary folder, a folder outside
// the drives: it then begins with kHostTempFolder, which names no host
// folder (the platform knows which one it is) and stands for that folder's
// root. No path read from a catalogue or a list can hold its mark: their
// texts end at LF.
constexpr char kHostMark = '\n';
inline const std::string kHostTempFolder(1, kHostMark);

struct DosPath {
  bool inHostTemp = false;  // begins in the host's temporary folder
  char drive = 0;          // 'A'..'Z', or 0 when the path names none
  bool fromRoot = false;   // a leading separator
  std::vector<std::string> components;  // may hold empty components
};

// Fails with 52 for an empty path or a component holding a NUL byte.
int ParseDosPath(const std::string& text, DosPath& path);

// What a temporary file made next to `near` is named from: the DOS path of
// its folder as `near` spells it (ending in a separator, or empty), and the
// stem and extension of `name`, the last component as the host holds it
// ("devazu" when `near` is itself a folder).
struct TemporaryName {
  std::string folder, stem, ext;
};
TemporaryName TemporaryNameNear(const std::string& near, bool nearIsFolder, const std::string& name);

}  // namespace dos
