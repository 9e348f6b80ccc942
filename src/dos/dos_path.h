// DOS path texts taken apart: an optional drive, whether the path starts at
// the drive's root, and its components. A 0x5C that is the second byte of a
// double-byte character belongs to that character and separates nothing.
#pragma once

#include <string>
#include <vector>

namespace dos {

// A path may also begin in a host folder outside the drives (the host's
// temporary folder): kHostMark, the host folder, kHostMark, then the rest of
// the path. No path read from a catalogue or a list can hold the mark: their
// texts end at LF.
constexpr char kHostMark = '\n';

struct DosPath {
  std::string hostFolder;  // the host folder the path begins in, or empty
  char drive = 0;          // 'A'..'Z', or 0 when the path names none
  bool fromRoot = false;   // a leading separator
  std::vector<std::string> components;  // may hold empty components
};

// Fails with 52 for an empty path or a component holding a NUL byte.
int ParseDosPath(const std::string& text, DosPath& path);

}  // namespace dos
