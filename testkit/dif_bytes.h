// Byte fixtures of KORU.DIF for tests and fuzzers, written out byte by byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fixture {

// The 27 header bytes before the title, which no reader interprets: 25
// block bytes and 2 word bytes, not all spaces (so that a reader which
// drops or shifts them shows).
inline std::string DefaultHeaderBytes() {
  std::string h;
  for (int i = 0; i < 25; ++i) h += static_cast<char>(0xA0 + i);
  return h + "\x01\xFE";
}
// The 8 info bytes of a record; an LF among them is no terminator.
inline const std::string kDefaultInfoBytes("\x10\x20\x30\x0A\x0D\x00\xFF\x81", 8);

// A 107-byte header: the 27 uninterpreted bytes, then the title padded with
// NUL bytes to 80 (or cut to 80).
inline std::string DifHeaderBytes(const std::string& title, const std::string& unread = DefaultHeaderBytes()) {
  std::string t = title.substr(0, 80);
  t.resize(80, '\0');
  return unread + t;
}

// One record: three texts with their LF, 8 info bytes, flag, kind, tail and
// mark byte.
inline std::string DifRecordBytes(const std::string& name, const std::string& extension,
                                  const std::string& title, std::uint8_t flag, std::uint8_t kind,
                                  std::uint8_t tail = 0x7E, std::uint8_t mark = 0x00,
                                  const std::string& info = kDefaultInfoBytes) {
  std::string r = name + "\n" + extension + "\n" + title + "\n";
  r += info;
  r += static_cast<char>(flag);
  r += static_cast<char>(kind);
  r += static_cast<char>(tail);
  r += static_cast<char>(mark);
  return r;
}

// The report lines that stand in every table.
inline const std::string kFullRule =
    "------------+-----+------------------------------------------------------------";
inline const std::string kShortRule =
    "------------+------------------------------------------------------------------";

// Report lines, each ended with CR LF.
inline std::string Lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

}  // namespace fixture
