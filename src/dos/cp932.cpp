#include "dos/cp932.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>
#include <stdexcept>

namespace dos {
namespace {

class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    }
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts as much as it can; returns the number of input bytes left
  // unconverted at the point it stopped (0 when everything converted).
  std::size_t Run(const char* data, std::size_t size, std::string& out) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(data);
    std::size_t inLeft = size;
    char chunk[1024];
    while (inLeft > 0) {
      char* dst = chunk;
      std::size_t dstLeft = sizeof chunk;
      std::size_t rc = iconv(cd_, &in, &inLeft, &dst, &dstLeft);
      out.append(chunk, dst - chunk);
      if (rc == static_cast<std::size_t>(-1)) {
        if (errno == E2BIG) continue;
        return inLeft;
      }
    }
    char* dst = chunk;
    std::size_t dstLeft = sizeof chunk;
    iconv(cd_, nullptr, nullptr, &dst, &dstLeft);
    out.append(chunk, dst - chunk);
    return 0;
  }

 private:
  iconv_t cd_;
};

Converter& ToUtf8() {
  static Converter c("UTF-8", "CP932");
  return c;
}

Converter& ToCp932() {
  static Converter c("CP932", "UTF-8");
  return c;
}

bool IsAscii(const std::string& s) {
  for (unsigned char c : s) {
    if (c >= 0x80) return false;
  }
  return true;
}

}  // namespace

bool Cp932ToUtf8(const std::string& in, std::string& out) {
  out.clear();
  if (IsAscii(in)) {
    out = in;
    return true;
  }
  return ToUtf8().Run(in.data(), in.size(), out) == 0;
}

bool Utf8ToCp932(const std::string& in, std::string& out) {
  out.clear();
  if (IsAscii(in)) {
    out = in;
    return true;
  }
  return ToCp932().Run(in.data(), in.size(), out) == 0;
}

std::string Cp932ToUtf8Lossy(const std::string& in) {
  std::string out;
  if (IsAscii(in)) return in;
  const char* p = in.data();
  std::size_t left = in.size();
  while (left > 0) {
    std::size_t rest = ToUtf8().Run(p, left, out);
    if (rest == 0) break;
    // Skip the byte that did not convert (a lone lead byte, an unmapped
    // pair's first byte) and go on after it.
    out += "\xEF\xBF\xBD";
    p += left - rest + 1;
    left = rest - 1;
  }
  return out;
}

namespace {

// A character's UTF-8 bytes as iconv gave them (at most 3: CP932 maps into
// the Basic Multilingual Plane); size 0 when it did not convert.
struct Utf8Char {
  char bytes[3];
  unsigned char size = 0;
  // Converts back to the same bytes. CP932 gives some characters two codes
  // (NEC and IBM extensions): only one of them comes back.
  bool roundTrips = false;
};

// What iconv makes of every byte alone and, for a byte that is no character
// alone (a lead byte), of every pair it begins. CP932 holds no state between
// characters, so a text converts as its characters do one by one.
class CharTable {
 public:
  CharTable() : pairs_(256 * 256) {
    for (int b = 0; b < 256; ++b) {
      const char one[1] = {static_cast<char>(b)};
      if (Fill(one, 1, single_[b])) continue;
      lead_[b] = true;
      for (int t = 0; t < 256; ++t) {
        const char two[2] = {static_cast<char>(b), static_cast<char>(t)};
        Fill(two, 2, pairs_[b << 8 | t]);
      }
    }
  }
  const Utf8Char& Single(unsigned char b) const { return single_[b]; }
  bool Lead(unsigned char b) const { return lead_[b]; }
  const Utf8Char& Pair(unsigned char b, unsigned char t) const { return pairs_[b << 8 | t]; }

 private:
  static bool Fill(const char* in, std::size_t n, Utf8Char& c) {
    std::string out;
    if (ToUtf8().Run(in, n, out) != 0 || out.empty() || out.size() > sizeof c.bytes) return false;
    std::memcpy(c.bytes, out.data(), out.size());
    c.size = static_cast<unsigned char>(out.size());
    std::string back;
    c.roundTrips = ToCp932().Run(out.data(), out.size(), back) == 0 && back == std::string(in, n);
    return true;
  }
  std::array<Utf8Char, 256> single_;
  std::array<bool, 256> lead_{};
  std::vector<Utf8Char> pairs_;
};

}  // namespace

std::size_t PutCp932AsUtf8(std::string_view in, char* const out, bool& exact) {
  static const CharTable table;
  char* to = out;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(in.data());
  const unsigned char* const end = p + in.size();
  exact = true;
  while (p < end) {
    // ASCII eight bytes at a time.
    while (end - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, 8);
      if (word & 0x8080808080808080ull) break;
      std::memcpy(to, p, 8);
      to += 8;
      p += 8;
    }
    if (p == end) break;
    if (*p < 0x80) {
      *to++ = static_cast<char>(*p++);
      continue;
    }
    const Utf8Char* c = &table.Single(*p);
    std::size_t used = 1;
    if (table.Lead(*p) && p + 1 < end && table.Pair(p[0], p[1]).size != 0) {
      c = &table.Pair(p[0], p[1]);
      used = 2;
    }
    if (c->size == 0) {
      std::memcpy(to, "\xEF\xBF\xBD", 3);
      to += 3;
      exact = false;
    } else {
      // Every entry holds at least 3 bytes of room.
      std::memcpy(to, c->bytes, 3);
      to += c->size;
      exact = exact && c->roundTrips;
    }
    p += used;
  }
  return static_cast<std::size_t>(to - out);
}

bool AppendCp932AsUtf8(std::string_view in, std::string& out) {
  const std::size_t start = out.size();
  // A byte becomes at most 3 (a half-width kana, or U+FFFD).
  out.resize(start + in.size() * 3 + 3);
  bool exact;
  out.resize(start + PutCp932AsUtf8(in, out.data() + start, exact));
  return exact;
}

std::string Sjis(const char* utf8) {
  std::string out;
  if (!Utf8ToCp932(utf8, out)) throw std::logic_error("program text does not convert to CP932");
  return out;
}

}  // namespace dos
