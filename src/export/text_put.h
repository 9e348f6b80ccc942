// The hot path of the JSON Lines and CSV exports: a record's Shift-JIS texts
// put straight into the output buffer, converted to UTF-8 exactly as
// dos::PutCp932AsUtf8 converts them and escaped in the same pass, with runs
// that need nothing copied 16 bytes at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

enum class TextEscape {
  kJson,  // the inside of a JSON string, escaped as RapidJSON's writer escapes it
  kCsv,   // the inside of a quoted CSV field: double quotes doubled
};

// The most bytes PutText puts (and may touch) for `size` bytes of text.
constexpr std::size_t TextRoom(std::size_t size) { return size * 6 + 16; }

// Puts the text at `to`, which has TextRoom(sjis.size()) bytes of room, and
// returns the end of what it put. `exact` tells whether the text converted
// exactly (as PutCp932AsUtf8 tells it).
char* PutText(TextEscape escape, std::string_view sjis, char* to, bool& exact);

// The bytes as lower-case hex digits (two for each).
char* PutHex(std::string_view bytes, char* to);

namespace text_put_detail {
// The decimal digits of each byte's value, then their number in the last
// of the four bytes.
struct DecimalTable {
  char forms[256][4];
  constexpr DecimalTable() : forms() {
    for (int v = 0; v < 256; ++v) {
      int n = 0;
      if (v >= 100) forms[v][n++] = static_cast<char>('0' + v / 100);
      if (v >= 10) forms[v][n++] = static_cast<char>('0' + v / 10 % 10);
      forms[v][n++] = static_cast<char>('0' + v % 10);
      forms[v][3] = static_cast<char>(n);
    }
  }
};
inline constexpr DecimalTable kDecimals;
}  // namespace text_put_detail

// The decimal digits of a byte's value. Four bytes are written.
inline char* PutDecimal(std::uint8_t value, char* to) {
  const char* const form = text_put_detail::kDecimals.forms[value];
  __builtin_memcpy(to, form, 4);
  return to + form[3];
}

// The attribute column of a flag byte (PutAttributeColumn). Eight bytes are
// written.
char* PutAttributes(std::uint8_t flag, char* to);

// A constant piece of output.
template <std::size_t N>
inline char* PutBytes(const char (&bytes)[N], char* to) {
  __builtin_memcpy(to, bytes, N - 1);
  return to + N - 1;
}
inline char* PutBytes(std::string_view bytes, char* to) {
  if (!bytes.empty()) __builtin_memcpy(to, bytes.data(), bytes.size());
  return to + bytes.size();
}
