// DOS path texts taken apart: an optional drive, whether the path starts at
// the drive's root, and its components. A 0x5C that is the second byte of a
// double-byte character belongs to that character and separates nothing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dos {

// A path the program names a file by: a DOS path text, or a path inside
// the host's temporary folder (a folder outside the drives, which the host
// knows), told apart by its kind and never by a byte of its text, so that
// no name or argument can lead there.
struct Path {
  std::string text;
  bool inHostTemp = false;
  // With inHostTemp: the host folder it is in when that is not the host's
  // temporary folder (a TMP, or a report, the user named as a host path),
  // as the host names it; empty for the host's temporary folder.
  std::string hostFolder;

  Path() = default;
  Path(std::string dosText) : text(std::move(dosText)) {}  // NOLINT: a DOS text is a path
  Path(const char* dosText) : text(dosText) {}             // NOLINT
  // The host's temporary folder itself, or `text` inside it.
  static Path InHostTemp(std::string text = std::string()) {
    Path p(std::move(text));
    p.inHostTemp = true;
    return p;
  }
  // The host folder `folder` itself, or `text` inside it.
  static Path InHostFolder(std::string folder, std::string text = std::string()) {
    Path p = InHostTemp(std::move(text));
    p.hostFolder = std::move(folder);
    return p;
  }
  // A DOS path that names nothing (an empty text).
  bool empty() const { return text.empty() && !inHostTemp; }
  bool operator==(const Path&) const = default;
  // The same folder with more text after it.
  friend Path operator+(Path p, std::string_view more) {
    p.text += more;
    return p;
  }
};

struct DosPath {
  bool inHostTemp = false;  // begins in the host's temporary folder
  std::string hostFolder;   // or in this host folder (see Path)
  char drive = 0;          // 'A'..'Z', or 0 when the path names none
  bool fromRoot = false;   // a leading separator
  std::vector<std::string> components;  // may hold empty components
};

// Fails with 52 for an empty path or a component holding a NUL byte. A
// path in the host's temporary folder names no drive; its empty text is
// the folder itself.
int ParseDosPath(const Path& text, DosPath& path);

// What a temporary file made next to `near` is named from: the DOS path of
// its folder as `near` spells it (ending in a separator, or empty), and the
// stem and extension of `name`, the last component as the host holds it
// ("devazu" when `near` is itself a folder).
struct TemporaryName {
  Path folder;
  std::string stem, ext;
};
TemporaryName TemporaryNameNear(const Path& near, bool nearIsFolder, const std::string& name);

// Whether an environment value or an argument is a host path: it begins
// with "/" (no DOS path does on a host where DOS paths are the default).
inline bool IsHostPath(std::string_view text) { return !text.empty() && text[0] == '/'; }
// A file named by a host path (absolute, or relative to the working
// folder): the folder part as the host names it, and the last component
// as a name inside it. `name` is that component as a DOS name (Shift-JIS
// where it converts), so that it is created under the same host name.
Path HostFilePath(const std::string& hostPath, const std::string& name);
// The last component of a host path ("" when it ends in "/").
std::string HostFileName(const std::string& hostPath);

}  // namespace dos
