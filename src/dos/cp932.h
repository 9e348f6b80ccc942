// Conversions between Shift-JIS (code page 932) and UTF-8, through iconv.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dos {

// True for the lead bytes of double-byte characters: 0x81-0x9F, 0xE0-0xFC.
// A lead byte and the byte after it are one character.
constexpr bool IsLeadByte(unsigned char b) {
  // One comparison: the flip of bit 5 puts both ranges side by side, at
  // 0xA1-0xBF and 0xC0-0xDC.
  return static_cast<unsigned>((b ^ 0x20) - 0xA1) < 0x3C;
}

// Strict conversions: false (and `out` unspecified) when any byte sequence
// does not convert.
bool Cp932ToUtf8(const std::string& in, std::string& out);
bool Utf8ToCp932(const std::string& in, std::string& out);

// For display: bytes that do not convert (a lone lead byte) become U+FFFD.
std::string Cp932ToUtf8Lossy(const std::string& in);

// Appends `in` in UTF-8 to `out`, as Cp932ToUtf8Lossy converts it (what
// does not convert becomes U+FFFD), one character at a time from a table
// that iconv filled at the first call. True when the text converts exactly:
// every byte converts, and the UTF-8 converts back to the same bytes (of a
// character with two codes, only one comes back).
bool AppendCp932AsUtf8(std::string_view in, std::string& out);
// The same into `out`, which has room for 3 bytes per byte of `in`; gives
// the number of bytes put there.
std::size_t PutCp932AsUtf8(std::string_view in, char* out, bool& exact);

// A program text written in UTF-8 in the source, as the Shift-JIS bytes the
// program shows and writes. The text must convert.
std::string Sjis(const char* utf8);

}  // namespace dos
