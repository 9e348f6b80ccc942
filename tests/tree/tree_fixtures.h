// Byte builders for the tree file of a catalogued drive, spelled out byte
// by byte (directory information files: testkit/dif_bytes.h).
#pragma once

#include "testkit/dif_bytes.h"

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

}  // namespace fixture
