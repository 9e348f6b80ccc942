// Catalogue fixtures for the merge tests, spelt out byte by byte.
#pragma once

#include <cstdint>
#include <string>

namespace merge_fixture {

// A 107-byte head: 25 bytes of block, a 2-byte word, the title NUL-padded.
inline std::string Head(const std::string& title = "FOLDER") {
  std::string h;
  for (int i = 0; i < 25; ++i) h += static_cast<char>(0xA0 + i);
  h += "\x01\xFE";
  h += title;
  h.resize(107, '\0');
  return h;
}

struct Rec {
  std::string name, ext, title;
  std::uint8_t flag = 0x01, kind = 3, tail = 0x77, mark = 0x00;
};

inline std::string Bytes(const Rec& r) {
  std::string b = r.name + "\n" + r.ext + "\n" + r.title + "\n";
  b += std::string("\x10\x20\x30\x40\x50\x60\x70\x80", 8);
  b += static_cast<char>(r.flag);
  b += static_cast<char>(r.kind);
  b += static_cast<char>(r.tail);
  b += static_cast<char>(r.mark);
  return b;
}

// The record as the merge leaves it when it gives it `description`.
inline Rec Merged(Rec r, const std::string& description) {
  r.title = description;
  r.flag |= 0x60;
  r.mark = 0x05;
  return r;
}

}  // namespace merge_fixture
