// Byte builders for the files of a catalogued drive: tree file records and
// directory information files, spelled out byte by byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fixture {

// A 16-byte tree record: the name NUL-padded to 15 bytes, then the level
// byte. A name of 16 bytes fills the record and the level byte is dropped.
inline std::string TreeRecord(const std::string& name, std::uint8_t levelByte) {
  std::string r = name.substr(0, 16);
  if (r.size() < 15) r.append(15 - r.size(), '\0');
  if (r.size() == 15) r += static_cast<char>(levelByte);
  return r;
}

struct Folder {
  std::string name;
  std::uint8_t level;
};

// A whole tree file: a first record of junk, then one record per folder.
inline std::string TreeFile(const std::vector<Folder>& folders) {
  std::string bytes = "FIRST RECORD \x01\x02\x03";
  for (const Folder& f : folders) bytes += TreeRecord(f.name, f.level);
  return bytes;
}

// A 107-byte header: 25 + 2 bytes the reports ignore, the title NUL-padded
// to 80 bytes (or cut to 80).
inline std::string DifHeaderBytes(const std::string& title) {
  std::string h(25, '\x11');
  h += "\x22\x33";
  std::string t = title.substr(0, 80);
  t.append(80 - t.size(), '\0');
  return h + t;
}

inline std::string DifRecordBytes(const std::string& name, const std::string& ext,
                                  const std::string& title, std::uint8_t flag, std::uint8_t kind) {
  std::string r = name + "\n" + ext + "\n" + title + "\n";
  r += "\x01\x02\x03\x04\x05\x06\x07\x08";
  r += static_cast<char>(flag);
  r += static_cast<char>(kind);
  r += "\x09\x0B";  // tail and mark bytes
  return r;
}

}  // namespace fixture
