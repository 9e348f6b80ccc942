// Conversions between Shift-JIS (code page 932) and UTF-8, through iconv.
#pragma once

#include <string>

namespace dos {

// True for the lead bytes of double-byte characters: 0x81-0x9F, 0xE0-0xFC.
// A lead byte and the byte after it are one character.
inline bool IsLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Strict conversions: false (and `out` unspecified) when any byte sequence
// does not convert.
bool Cp932ToUtf8(const std::string& in, std::string& out);
bool Utf8ToCp932(const std::string& in, std::string& out);

// For display: bytes that do not convert (a lone lead byte) become U+FFFD.
std::string Cp932ToUtf8Lossy(const std::string& in);

// A program text written in UTF-8 in the source, as the Shift-JIS bytes the
// program shows and writes. The text must convert.
std::string Sjis(const char* utf8);

}  // namespace dos
