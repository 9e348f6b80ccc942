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
  void Reset() { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }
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

  // Converts from the start of `data` into `out`, which has room for all of
  // it, up to the first bytes that do not convert; gives the number of bytes
  // converted, and `made` the bytes put. For a conversion that holds no
  // state (CP932 and UTF-8 both ways).
  std::size_t Prefix(const char* data, std::size_t size, char* out, std::size_t room, std::size_t& made) {
    char* in = const_cast<char*>(data);
    std::size_t inLeft = size, outLeft = room;
    iconv(cd_, &in, &inLeft, &out, &outLeft);
    made = room - outLeft;
    return size - inLeft;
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

// The length of the UTF-8 character that begins with `b`.
std::size_t Utf8Length(unsigned char b) { return b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4; }

// What iconv makes of every byte alone and, for a byte that is no character
// alone (a lead byte), of every pair it begins. CP932 holds no state between
// characters, so a text converts as its characters do one by one: the pairs
// of a lead byte go through iconv together, both ways, and are told apart
// by their characters' lengths. Where that does not come out at one
// character per pair, the lead byte's pairs go through one by one.
class CharTable {
 public:
  CharTable() : pairs_(256 * 256) {
    for (int b = 0; b < 256; ++b) {
      const char one[1] = {static_cast<char>(b)};
      if (Fill(one, 1, single_[b])) continue;
      lead_[b] = true;
      Utf8Char* const row = &pairs_[static_cast<std::size_t>(b) << 8];
      if (FillRow(static_cast<unsigned char>(b), row)) continue;
      for (int t = 0; t < 256; ++t) {
        row[t] = Utf8Char{};
        const char two[2] = {static_cast<char>(b), static_cast<char>(t)};
        Fill(two, 2, row[t]);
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

  // Every pair `lead` begins, in few calls of iconv; false when the output
  // cannot be told apart pair by pair.
  static bool FillRow(unsigned char lead, Utf8Char* row) {
    char in[512];
    for (int t = 0; t < 256; ++t) {
      in[2 * t] = static_cast<char>(lead);
      in[2 * t + 1] = static_cast<char>(t);
    }
    // Forth: from each pair that does not convert on, the rest again.
    // A character of UTF-8 takes at most 4 bytes, one of CP932 at least 1.
    char out[4 * 512];
    ToUtf8().Reset();
    for (std::size_t at = 0; at < 256;) {
      std::size_t made;
      const std::size_t consumed = ToUtf8().Prefix(in + 2 * at, 512 - 2 * at, out, sizeof out, made);
      if (consumed % 2 != 0) return false;
      const std::size_t pairs = consumed / 2;
      std::size_t o = 0;
      for (std::size_t k = 0; k < pairs; ++k) {
        if (o == made) return false;
        const std::size_t n = Utf8Length(static_cast<unsigned char>(out[o]));
        if (n > sizeof row->bytes || o + n > made) return false;
        Utf8Char& c = row[at + k];
        std::memcpy(c.bytes, out + o, n);
        c.size = static_cast<unsigned char>(n);
        o += n;
      }
      if (o != made) return false;
      // The pair that stopped it does not convert.
      at += pairs + 1;
    }
    // Back: the characters of the pairs that converted, in their order.
    std::string utf8;
    std::size_t index[256];  // the pair of each character
    std::size_t count = 0;
    for (std::size_t t = 0; t < 256; ++t) {
      if (row[t].size == 0) continue;
      utf8.append(row[t].bytes, row[t].size);
      index[count++] = t;
    }
    std::size_t from = 0;  // the byte of `utf8` where character `j` begins
    ToCp932().Reset();
    for (std::size_t j = 0; j < count;) {
      std::size_t made;
      const std::size_t consumed = ToCp932().Prefix(utf8.data() + from, utf8.size() - from, out, sizeof out, made);
      const std::string_view back(out, made);
      std::size_t b = 0;  // the byte of `back` where its character begins
      // The characters converted, one by one against their pair's bytes.
      std::size_t used = 0;
      while (used < consumed) {
        if (j == count) return false;
        Utf8Char& c = row[index[j]];
        if (used + c.size > consumed || b == back.size()) return false;
        const std::size_t n = dos::IsLeadByte(static_cast<unsigned char>(back[b])) ? 2 : 1;
        if (b + n > back.size()) return false;
        c.roundTrips = n == 2 && back[b] == static_cast<char>(lead) && back[b + 1] == static_cast<char>(index[j]);
        b += n;
        used += c.size;
        ++j;
      }
      if (b != back.size()) return false;
      from += consumed;
      // The character that stopped it does not come back.
      if (j < count) {
        from += row[index[j]].size;
        ++j;
      }
    }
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
