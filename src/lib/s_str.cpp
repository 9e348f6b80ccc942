#include "lib/s_str.h"

#include <charconv>
#include <cstring>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace {

// Bytes taken by the character that starts at byte i: 2 for a lead byte
// with a byte after it, else 1 (a lead byte ending the text stands alone).
std::size_t CharLength(std::string_view text, std::size_t i) {
  return IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
}

// True when the character at byte i, of `length` bytes, is one the
// character-counting routines see (not a lead byte ending the text).
bool IsWholeChar(std::string_view text, std::size_t i, std::size_t length) {
  return length == 2 || !IsLeadByte(static_cast<unsigned char>(text[i]));
}

constexpr unsigned char kFullWidthLead = 0x82;
constexpr unsigned char kFullWidthUpperA = 0x60;  // 0x8260..0x8279
constexpr unsigned char kFullWidthLowerA = 0x81;  // 0x8281..0x829A
constexpr unsigned char kLetters = 26;

// Eight bytes below 0x80 at a time: those of the ASCII letters from
// `first` to first + 25 get their 0x20 bit flipped.
template <unsigned char first>
bool FlipLetters(char* at) {
  constexpr std::uint64_t kEach = 0x0101010101010101ULL;
  std::uint64_t w;
  std::memcpy(&w, at, 8);
  if ((w & (kEach * 0x80)) != 0) return false;
  // No byte carries into the next: each stays below 0x100.
  const std::uint64_t from = w + kEach * (0x80 - first);
  const std::uint64_t past = w + kEach * (0x80 - first - 26);
  w ^= ((from & ~past) & (kEach * 0x80)) >> 2;
  std::memcpy(at, &w, 8);
  return true;
}

// Walks the text by characters and lets `single` change single-byte
// characters and `full` the second byte of 0x82 characters.
template <unsigned char first, typename Single, typename Full>
void MapCase(std::string& text, Single single, Full full) {
  // The bytes are walked through a pointer of their own: a byte written is
  // never taken for the text's length.
  char* const p = text.data();
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    if (i + 8 <= n && FlipLetters<first>(p + i)) {
      i += 8;
      continue;
    }
    const auto c = static_cast<unsigned char>(p[i]);
    // A byte below 0x80 is a character of its own.
    if (c < 0x80) {
      p[i] = static_cast<char>(single(c));
      ++i;
      continue;
    }
    if (IsLeadByte(c) && i + 1 < n) {
      if (c == kFullWidthLead) p[i + 1] = static_cast<char>(full(static_cast<unsigned char>(p[i + 1])));
      i += 2;
      continue;
    }
    if (!IsLeadByte(c)) p[i] = static_cast<char>(single(c));
    ++i;
  }
}


bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int CharCount(const std::string& text) {
  int count = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = CharLength(text, i);
    if (IsWholeChar(text, i, length)) ++count;
    i += length;
  }
  return count;
}

std::string CharMid(const std::string& text, int start, int count) {
  if (start < 1 || count < 0) {
    throw std::invalid_argument("CharMid: start below 1 or negative count");
  }
  std::size_t i = 0;
  for (int skipped = 1; skipped < start && i < text.size(); ++skipped) i += CharLength(text, i);
  const std::size_t begin = i;
  for (int taken = 0; taken < count && i < text.size(); ++taken) i += CharLength(text, i);
  return text.substr(begin, i - begin);
}

std::string RemoveChar(const std::string& text, const std::string& ch) {
  std::string result;
  result.reserve(text.size());
  const std::string_view view(text);
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = CharLength(text, i);
    if (IsWholeChar(text, i, length)) {
      const std::string_view c = view.substr(i, length);
      if (c != ch) result.append(c);
    }
    i += length;
  }
  return result;
}

bool CharacterStartsAt(const char* p, std::size_t k) {
  std::size_t j = k;
  while (j > 0 && IsLeadByte(static_cast<unsigned char>(p[j - 1]))) --j;
  return (k - j) % 2 == 0;
}

std::size_t BytesBefore(std::string_view text, char byte) {
  // Each hit is taken when a character begins there.
  const char* const p = text.data();
  for (std::size_t from = 0; from < text.size();) {
    const void* hit = std::memchr(p + from, byte, text.size() - from);
    if (!hit) break;
    const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(hit) - p);
    if (at == 0 || CharacterStartsAt(p, at)) return at;
    from = at + 1;
  }
  return text.size();
}

std::string TextBefore(const std::string& text, const std::string& ch) {
  if (ch.size() == 1 && !IsLeadByte(static_cast<unsigned char>(ch[0]))) return text.substr(0, BytesBefore(text, ch[0]));
  const std::string_view view(text);
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = CharLength(text, i);
    if (IsWholeChar(text, i, length) && view.substr(i, length) == ch) return text.substr(0, i);
    i += length;
  }
  return text;
}

void Increment(int16_t& n) { n = static_cast<int16_t>(static_cast<uint16_t>(n) + 1u); }

void Decrement(int16_t& n) { n = static_cast<int16_t>(static_cast<uint16_t>(n) - 1u); }

void SortPairDescending(int16_t& a, int16_t& b) {
  if (a < b) std::swap(a, b);
}

void DropLeading(std::string& text, int n) {
  if (n < 1) throw std::invalid_argument("DropLeading: position below 1");
  const std::size_t from = static_cast<std::size_t>(n) - 1;
  if (from >= text.size()) {
    text.clear();
  } else {
    text.erase(0, from);
  }
}

void LowerCaseText(std::string& text) {
  MapCase<'A'>(
      text, [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; },
      [](unsigned char c) {
        return c >= kFullWidthUpperA && c < kFullWidthUpperA + kLetters
                   ? c + (kFullWidthLowerA - kFullWidthUpperA)
                   : c;
      });
}

void UpperCaseText(std::string& text) {
  MapCase<'a'>(
      text, [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c; },
      [](unsigned char c) {
        return c >= kFullWidthLowerA && c < kFullWidthLowerA + kLetters
                   ? c - (kFullWidthLowerA - kFullWidthUpperA)
                   : c;
      });
}

void AppendText(std::string& text, const std::string& more) { text += more; }

double LeadingNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;

  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // The mantissa: digits, optionally a point and more digits; at least one
  // digit in all.
  const std::size_t begin = i;
  std::size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return 0.0;

  // The exponent belongs to the number only when digits follow its letter
  // and optional sign.
  std::size_t letter = std::string_view::npos;
  bool negativeExponent = false;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
      negativeExponent = text[j] == '-';
      ++j;
    }
    if (j < text.size() && IsDigit(text[j])) {
      letter = i;
      i = j;
      while (i < text.size() && IsDigit(text[i])) ++i;
    }
  }

  std::string_view number = text.substr(begin, i - begin);
  std::string spelled;  // only for the D form, which the converter does not know
  if (letter != std::string_view::npos && (text[letter] == 'D' || text[letter] == 'd')) {
    spelled.assign(number);
    spelled[letter - begin] = 'e';
    number = spelled;
  }
  double value = 0.0;
  const auto parsed =
      std::from_chars(number.data(), number.data() + number.size(), value, std::chars_format::general);
  if (parsed.ec == std::errc::result_out_of_range) {
    value = negativeExponent ? 0.0 : std::numeric_limits<double>::infinity();
  }
  return negative ? -value : value;
}

int16_t RoundToInt16(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 32767.0) return 32767;
  if (value <= -32768.0) return -32768;
  double whole = std::floor(value);
  const double rest = value - whole;
  if (rest > 0.5 || (rest == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
  return static_cast<int16_t>(whole);
}
