// The pieces the reference programs share: programs written only to find
// how fast a report of this kind can be made at all. They read in large
// chunks, find every LF, tab and possible lead byte of a chunk once, as bits
// of one mask per 64 bytes, and write in 1 MiB pieces to a new file renamed
// over the report at the end, as every report is replaced. They do none of the
// work the formats do not ask for (no run-time, no error trap, no charset
// conversion), so they only handle the plain inputs the benchmarks make.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ref {

inline bool Lead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

[[noreturn]] inline void Die(const char* what) {
  std::perror(what);
  std::exit(2);
}

// A report replaced whole, as the host's rules ask of every report: written
// to a new file of its own beside it, created exclusively, and renamed over
// it at the end, so that a run cut short leaves the old report as it was.
// The least work those rules allow (no fsync is asked for).
class Replacement {
 public:
  explicit Replacement(const std::string& report)
      : report_(report), temporary_(report + ".ref-" + std::to_string(::getpid())) {
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0) Die(temporary_.c_str());
  }
  int fd() const { return fd_; }
  // Everything written: the new report takes the old one's place.
  void Commit() {
    ::close(fd_);
    if (::rename(temporary_.c_str(), report_.c_str()) != 0) Die(report_.c_str());
  }

 private:
  std::string report_, temporary_;
  int fd_ = -1;
};

// An output file written in 1 MiB pieces.
class Out {
 public:
  explicit Out(int fd) : fd_(fd), buf_(new char[kSize]) {}
  ~Out() { Flush(); delete[] buf_; }
  static constexpr std::size_t kSize = 1 << 20;
  // Room for n more bytes (n small); the caller advances with Advance.
  char* Room(std::size_t n) {
    if (len_ + n > kSize) Flush();
    return buf_ + len_;
  }
  void Advance(std::size_t n) { len_ += n; }
  void Put(const char* p, std::size_t n) {
    if (n > kSize) {
      Flush();
      WriteAll(p, n);
      return;
    }
    std::memcpy(Room(n), p, n);
    len_ += n;
  }
  void Put(std::string_view s) { Put(s.data(), s.size()); }
  void Line(std::string_view s) {
    Put(s);
    Put("\r\n", 2);
  }
  void Flush() {
    WriteAll(buf_, len_);
    len_ = 0;
  }
  int fd() const { return fd_; }

 private:
  void WriteAll(const char* p, std::size_t n) {
    while (n > 0) {
      ssize_t w = ::write(fd_, p, n);
      if (w <= 0) Die("write");
      p += w;
      n -= static_cast<std::size_t>(w);
    }
  }
  int fd_;
  char* buf_;
  std::size_t len_ = 0;
};

// Reads all of fd into `data` from `at` on, in chunks; the bytes read.
inline std::size_t ReadSome(int fd, char* data, std::size_t room) {
  std::size_t got = 0;
  while (got < room) {
    ssize_t r = ::read(fd, data + got, room - got);
    if (r < 0) Die("read");
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  return got;
}

// Texts kept one after another in one arena and found through an
// open-addressed table of their numbers (linear probing, at most half
// full): a flat hash table, whose look-up touches one slot array and the
// arena, never a node of its own.
class FlatTable {
 public:
  static constexpr std::uint32_t kNone = ~std::uint32_t{0};
  // Room for n texts before the slots grow.
  void Reserve(std::size_t n) {
    starts_.reserve(n + 1);
    std::size_t want = 16;
    while (want < 2 * n) want *= 2;
    if (want > slots_.size()) Rehash(want);
  }
  std::size_t size() const { return starts_.size() - 1; }
  std::string_view Text(std::uint32_t i) const {
    return std::string_view(arena_).substr(starts_[i], starts_[i + 1] - starts_[i]);
  }
  // The number of `key`: the one it has, or the next, when it is new
  // (`added` says which).
  std::uint32_t Insert(std::string_view key, bool& added) {
    if (2 * (size() + 1) > slots_.size()) Rehash(slots_.empty() ? 16 : 2 * slots_.size());
    const std::uint64_t h = Hash(key);
    std::size_t at = h & (slots_.size() - 1);
    for (;; at = (at + 1) & (slots_.size() - 1)) {
      const std::uint64_t slot = slots_[at];
      if (slot == 0) break;
      if (Tag(slot) == Tag(h) && Text(Number(slot)) == key) {
        added = false;
        return Number(slot);
      }
    }
    const std::uint32_t number = static_cast<std::uint32_t>(size());
    arena_.append(key);
    starts_.push_back(static_cast<std::uint32_t>(arena_.size()));
    slots_[at] = (h & ~std::uint64_t{0xFFFFFFFF}) | (number + 1);
    added = true;
    return number;
  }
  // The number of `key`, or kNone.
  std::uint32_t Find(std::string_view key) const {
    if (slots_.empty()) return kNone;
    const std::uint64_t h = Hash(key);
    for (std::size_t at = h & (slots_.size() - 1);; at = (at + 1) & (slots_.size() - 1)) {
      const std::uint64_t slot = slots_[at];
      if (slot == 0) return kNone;
      if (Tag(slot) == Tag(h) && Text(Number(slot)) == key) return Number(slot);
    }
  }

 private:
  // A slot: the high half of the text's hash, then its number + 1 (0: empty).
  static std::uint64_t Hash(std::string_view key) { return std::hash<std::string_view>{}(key); }
  static std::uint32_t Tag(std::uint64_t x) { return static_cast<std::uint32_t>(x >> 32); }
  static std::uint32_t Number(std::uint64_t slot) { return static_cast<std::uint32_t>(slot) - 1; }
  void Rehash(std::size_t n) {
    std::vector<std::uint64_t> old(n, 0);
    old.swap(slots_);
    for (std::uint64_t slot : old) {
      if (slot == 0) continue;
      std::size_t at = Hash(Text(Number(slot))) & (n - 1);
      while (slots_[at] != 0) at = (at + 1) & (n - 1);
      slots_[at] = slot;
    }
  }
  std::string arena_;
  std::vector<std::uint32_t> starts_{0};
  std::vector<std::uint64_t> slots_;
};

// The LF, tab and lead-byte masks of a chunk, one word each per 64 bytes.
// Word 0 is a zero block before the chunk, so that a look back never
// leaves the array.
struct Masks {
  std::vector<std::uint64_t> lf, tab, lead;
  void Compute(const char* p, std::size_t n) {
    const std::size_t blocks = (n + 63) / 64;
    lf.assign(blocks + 2, 0);
    tab.assign(blocks + 2, 0);
    lead.assign(blocks + 2, 0);
    std::size_t b = 0;
#if defined(__SSE2__)
    const __m128i kLf = _mm_set1_epi8('\n'), kTab = _mm_set1_epi8('\t');
    // Lead bytes: 0x81..0x9F and 0xE0..0xFC, as signed bytes -127..-97 and -32..-4.
    const __m128i k80 = _mm_set1_epi8(static_cast<char>(0x80)), kA0 = _mm_set1_epi8(static_cast<char>(0xA0));
    const __m128i kDF = _mm_set1_epi8(static_cast<char>(0xDF)), kFD = _mm_set1_epi8(static_cast<char>(0xFD));
    for (; (b + 1) * 64 <= n; ++b) {
      std::uint64_t l = 0, t = 0, d = 0;
      for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + b * 64 + k * 16));
        const __m128i lo = _mm_and_si128(_mm_cmpgt_epi8(v, k80), _mm_cmplt_epi8(v, kA0));
        const __m128i hi = _mm_and_si128(_mm_cmpgt_epi8(v, kDF), _mm_cmplt_epi8(v, kFD));
        l |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, kLf)))) << (16 * k);
        t |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, kTab)))) << (16 * k);
        d |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(lo, hi)))) << (16 * k);
      }
      lf[b + 1] = l;
      tab[b + 1] = t;
      lead[b + 1] = d;
    }
#endif
    for (std::size_t i = b * 64; i < n; ++i) {
      const std::uint64_t bit = std::uint64_t{1} << (i & 63);
      const unsigned char c = static_cast<unsigned char>(p[i]);
      if (c == '\n') lf[i / 64 + 1] |= bit;
      if (c == '\t') tab[i / 64 + 1] |= bit;
      if (Lead(c)) lead[i / 64 + 1] |= bit;
    }
  }
  // The 64 bits of positions [pos - 64, pos): bit 63 is position pos - 1.
  static std::uint64_t Before(const std::vector<std::uint64_t>& m, std::size_t pos) {
    const std::size_t w = pos / 64 + 1, s = pos & 63;
    if (s == 0) return m[w - 1];
    return (m[w] << (64 - s)) | (m[w - 1] >> s);
  }
  // How many possible lead bytes stand right before `pos`, not before `from`.
  std::size_t LeadRun(const char* p, std::size_t from, std::size_t pos) const {
    std::size_t run = static_cast<std::size_t>(std::countl_one(Before(lead, pos)));
    if (run == 64) {
      run = 0;
      while (pos - run > from && Lead(static_cast<unsigned char>(p[pos - run - 1]))) ++run;
    }
    return run < pos - from ? run : pos - from;
  }
  bool CharStarts(const char* p, std::size_t from, std::size_t pos) const {
    return LeadRun(p, from, pos) % 2 == 0;
  }
};

// The same question on bytes without masks (a short text just put).
inline bool CharStartsAt(const char* p, std::size_t k) {
  std::size_t j = k;
  while (j > 0 && Lead(static_cast<unsigned char>(p[j - 1]))) --j;
  return (k - j) % 2 == 0;
}

// The first n bytes kept of a fixed field of width w at [a, b) of p.
inline std::size_t FieldBytes(const Masks& m, const char* p, std::size_t a, std::size_t b, std::size_t w) {
  if (b - a <= w) return b - a;
  if (Lead(static_cast<unsigned char>(p[a + w - 1])) && m.CharStarts(p, a, a + w - 1)) return w - 1;
  return w;
}

// Trailing ASCII and full-width spaces off the first `cut` bytes at `o`.
inline std::size_t Trim(const char* o, std::size_t cut) {
  if (cut == 0 || (o[cut - 1] != ' ' && o[cut - 1] != '\x40')) return cut;
  std::size_t end = cut;
  while (end > 0 && CharStartsAt(o, end)) {
    if (end >= 2 && Lead(static_cast<unsigned char>(o[end - 2])) && CharStartsAt(o, end - 2)) {
      if (o[end - 2] != '\x81' || o[end - 1] != '\x40') break;
      end -= 2;
    } else {
      if (o[end - 1] != ' ') break;
      end -= 1;
    }
  }
  return end;
}

// One table line for the record whose texts are [n0,n1), [e0,e1), [t0,t1)
// of p, put at `o`: name 8, extension 4, "|", attributes and "|" unless
// omitted, the title cut to `width` (without its tabs when `dropTabs`).
inline std::size_t TableLine(char* o, const Masks& m, const char* p, std::size_t n0, std::size_t n1,
                             std::size_t e0, std::size_t e1, std::size_t t0, std::size_t t1,
                             unsigned char flag, bool omit, std::size_t width, bool dropTabs) {
  static constexpr char kFixed[] = "            |     |";
  std::memcpy(o, kFixed, 19);
  std::memcpy(o, p + n0, FieldBytes(m, p, n0, n1, 8));
  std::memcpy(o + 8, p + e0, FieldBytes(m, p, e0, e1, 4));
  std::size_t fixed = 13;
  if (!omit) {
    o[13] = " WDD"[(flag >> 2) & 3];
    o[14] = " D"[flag & 1];
    o[15] = " H"[(flag >> 1) & 1];
    o[16] = " O"[(flag >> 5) & 1];
    o[17] = " I"[(flag >> 6) & 1];
    fixed = 19;
  }
  char* out = o + fixed;
  std::size_t put = 0;
  if (!dropTabs) {
    put = t1 - t0 < width ? t1 - t0 : width;
    std::memcpy(out, p + t0, put);
  } else {
    std::size_t size = t1 - t0;
    if (size > 0 && !m.CharStarts(p, t0, t1)) --size;  // a lone lead byte last goes
    const std::size_t end = t0 + size;
    std::size_t from = t0;
    for (std::size_t w = t0 & ~std::size_t{63}; w < end && put < width; w += 64) {
      std::uint64_t tabs = m.tab[w / 64 + 1];
      if (w < t0) tabs &= ~std::uint64_t{0} << (t0 - w);
      if (end - w < 64) tabs &= (std::uint64_t{1} << (end - w)) - 1;
      for (; tabs != 0 && put < width; tabs &= tabs - 1) {
        const std::size_t tab = w + static_cast<std::size_t>(std::countr_zero(tabs));
        if (!m.CharStarts(p, t0, tab)) continue;
        const std::size_t take = tab - from < width - put ? tab - from : width - put;
        std::memcpy(out + put, p + from, take);
        put += take;
        from = tab + 1;
      }
    }
    const std::size_t take = end - from < width - put ? end - from : width - put;
    std::memcpy(out + put, p + from, take);
    put += take;
  }
  return fixed + Trim(out, put);
}

// Walks the records of a DIF chunk from `pos`: calls f(n0, n1, e0, e1, t0,
// t1, fixed) for each record that lies whole in it; gives where the first
// record that does not begins.
template <class F>
std::size_t EachRecord(const Masks& m, std::size_t pos, std::size_t n, F&& f) {
  std::size_t w = pos / 64;
  std::uint64_t bits = m.lf[w + 1] & (~std::uint64_t{0} << (pos & 63));
  const std::size_t blocks = (n + 63) / 64;
  for (;;) {
    std::size_t lf[3];
    for (std::size_t& at : lf) {
      while (bits == 0) {
        if (++w >= blocks) return pos;
        bits = m.lf[w + 1];
      }
      at = w * 64 + static_cast<std::size_t>(std::countr_zero(bits));
      bits &= bits - 1;
    }
    const std::size_t fixed = lf[2] + 1;
    if (fixed + 12 > n) return pos;
    f(pos, lf[0], lf[0] + 1, lf[1], lf[1] + 1, lf[2], fixed);
    pos = fixed + 12;
    if (pos / 64 != w) {
      w = pos / 64;
      if (w >= blocks) return pos;
      bits = m.lf[w + 1];
    }
    bits &= ~std::uint64_t{0} << (pos & 63);
  }
}

}  // namespace ref
