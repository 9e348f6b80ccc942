// The reference for the JSON Lines export of one catalogue: KORU.DIF of the
// working folder as one JSON object per record on standard output, each
// text converted from CP932 by iconv (once per distinct character, the
// answers kept in a table) and escaped as JSON. Records are read in
// chunks; a title longer than the chunk is converted and written a piece
// at a time, never held. See support/ref_kit.h.
#include <iconv.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "ref_kit.h"

namespace {

constexpr std::size_t kChunk = 1 << 20;

// What a character becomes in a JSON string: at most 6 bytes, and whether
// it converted (U+FFFD stands for one that did not).
struct Put {
  char bytes[6];
  unsigned char length = 0;  // 0: not asked yet
  bool exact = true;
};

// The JSON text of each CP932 character: of a byte that is a character of
// its own, made at the start; of a lead byte and the byte after it, asked of
// iconv the first time the pair is met.
class Cp932 {
 public:
  Cp932() : cd_(iconv_open("UTF-8", "CP932")), pairs_(65536) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) ref::Die("iconv_open");
    static const char kHex[] = "0123456789ABCDEF";
    for (int b = 0; b < 256; ++b) {
      Put& e = singles_[b];
      const char c = static_cast<char>(b);
      if (b < 0x20 || b == '"' || b == '\\') {
        const char* named = b == '"' ? "\\\"" : b == '\\' ? "\\\\" : b == '\b' ? "\\b" : b == '\f' ? "\\f"
                          : b == '\n' ? "\\n" : b == '\r' ? "\\r" : b == '\t' ? "\\t" : nullptr;
        if (named) {
          e.length = static_cast<unsigned char>(std::strlen(named));
          std::memcpy(e.bytes, named, e.length);
        } else {
          const char u[6] = {'\\', 'u', '0', '0', kHex[b >> 4], kHex[b & 15]};
          std::memcpy(e.bytes, u, 6);
          e.length = 6;
        }
      } else {
        Ask(&c, 1, e);
      }
    }
  }
  ~Cp932() { iconv_close(cd_); }

  const Put& Single(unsigned char b) const { return singles_[b]; }
  // The pair of a lead byte and the byte after it; a length of 7 when the
  // second is no trail byte (the lead byte then stands alone).
  const Put& Pair(const char* p) {
    const unsigned char lead = static_cast<unsigned char>(p[0]), trail = static_cast<unsigned char>(p[1]);
    Put& e = pairs_[static_cast<std::size_t>(lead) << 8 | trail];
    if (e.length == 0) {
      if ((trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFC)) {
        Ask(p, 2, e);
      } else {
        e.length = 7;
      }
    }
    return e;
  }

 private:
  void Ask(const char* p, std::size_t n, Put& e) {
    char in[2] = {p[0], n > 1 ? p[1] : '\0'}, out[8];
    char* from = in;
    char* to = out;
    std::size_t left = n, room = sizeof out;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd_, &from, &left, &to, &room) == static_cast<std::size_t>(-1) || to - out > 3 || to == out) {
      std::memcpy(e.bytes, "\xEF\xBF\xBD", 3);
      e.length = 3;
      e.exact = false;
      return;
    }
    e.length = static_cast<unsigned char>(to - out);
    std::memcpy(e.bytes, out, e.length);
  }
  iconv_t cd_;
  Put singles_[256];
  std::vector<Put> pairs_;
};

// Puts the JSON string text of CP932 bytes p[0, n) at `to` (at most 8
// bytes for each, the last 2 scratch), which moves on; false when some
// character did not convert. A lead byte last is left unconverted, its
// count in `held`, for the next piece unless this is the `last`.
bool PutJson(Cp932& cp, const char* p, std::size_t n, char*& to, std::size_t& held, bool last) {
  bool exact = true;
  held = 0;
  std::size_t i = 0;
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(p[i]);
    const Put* e;
    std::size_t len = 1;
    if (ref::Lead(c) && i + 1 < n) {
      e = &cp.Pair(p + i);
      if (e->length == 7) {
        e = &cp.Single(c);
      } else {
        len = 2;
      }
    } else if (ref::Lead(c) && !last) {
      held = 1;  // the trail byte is in the next piece
      return exact;
    } else {
      e = &cp.Single(c);
    }
    std::memcpy(to, e->bytes, 8);
    to += e->length;
    exact = exact && e->exact;
    i += len;
  }
  return exact;
}

char* PutBytes(std::string_view s, char* to) {
  std::memcpy(to, s.data(), s.size());
  return to + s.size();
}

char* PutHex(const char* p, std::size_t n, char* to) {
  static const char kHex[] = "0123456789abcdef";
  for (std::size_t i = 0; i < n; ++i) {
    *to++ = kHex[static_cast<unsigned char>(p[i]) >> 4];
    *to++ = kHex[static_cast<unsigned char>(p[i]) & 15];
  }
  return to;
}

char* PutDecimal(unsigned v, char* to) {
  char digits[4];
  int k = 0;
  do {
    digits[k++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v > 0);
  while (k > 0) *to++ = digits[--k];
  return to;
}

// A text member, and its hex member when the text does not convert: at
// most 8 bytes for each of the text's and 32 more.
char* Member(Cp932& cp, std::string_view key, std::string_view text, char* to) {
  to = PutBytes(",\"", to);
  to = PutBytes(key, to);
  to = PutBytes("\":\"", to);
  std::size_t held = 0;
  const bool exact = PutJson(cp, text.data(), text.size(), to, held, true);
  *to++ = '"';
  if (!exact) {
    to = PutBytes(",\"", to);
    to = PutBytes(key, to);
    to = PutBytes("_hex\":\"", to);
    to = PutHex(text.data(), text.size(), to);
    *to++ = '"';
  }
  return to;
}

// The members after the title: less than 128 bytes.
char* Rest(const char* fixed, char* to) {
  const unsigned char flag = static_cast<unsigned char>(fixed[8]);
  to = PutBytes(",\"attributes\":\"", to);
  *to++ = " WDD"[(flag >> 2) & 3];
  *to++ = " D"[flag & 1];
  *to++ = " H"[(flag >> 1) & 1];
  *to++ = " O"[(flag >> 5) & 1];
  *to++ = " I"[(flag >> 6) & 1];
  to = PutDecimal(flag, PutBytes("\",\"flag\":", to));
  to = PutDecimal(static_cast<unsigned char>(fixed[9]), PutBytes(",\"kind\":", to));
  to = PutHex(fixed, 8, PutBytes(",\"info\":\"", to));
  to = PutDecimal(static_cast<unsigned char>(fixed[10]), PutBytes("\",\"tail\":", to));
  to = PutDecimal(static_cast<unsigned char>(fixed[11]), PutBytes(",\"mark\":", to));
  return PutBytes("}\n", to);
}

}  // namespace

int main() {
  const int in = ::open("KORU.DIF", O_RDONLY | O_CLOEXEC);
  if (in < 0) ref::Die("KORU.DIF");
  Cp932 cp;
  ref::Out out(1);
  std::vector<char> buf(kChunk);
  std::size_t n = ref::ReadSome(in, buf.data(), kChunk);
  if (n < 107) return 0;
  // The folder's members: its DOS path from the working folder's, and the
  // header's title.
  std::string folder(4096, '\0');
  if (!::getcwd(folder.data(), folder.size())) ref::Die("getcwd");
  folder.resize(std::strlen(folder.c_str()));
  for (char& c : folder) {
    if (c == '/') c = '\\';
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  if (folder.back() != '\\') folder += '\\';
  // Room for a row of a record of n bytes, or a piece of a long text.
  std::vector<char> row;
  auto room = [&](std::size_t n) {
    if (row.size() < n) row.resize(n);
    return row.data();
  };
  std::string prefix;
  {
    std::string_view title(buf.data() + 27, 80);
    title = title.substr(0, title.find('\0'));
    char* o = room(64 + 8 * (folder.size() + title.size()));
    char* to = PutBytes("{\"drive\":\"\"", o);
    to = Member(cp, "folder", folder, to);
    to = Member(cp, "folder_title", title, to);
    prefix.assign(o, to);
  }
  constexpr std::size_t kPiece = 1 << 16;  // of a long text, converted at once

  std::size_t pos = 107;
  std::uint64_t base = 0;  // where buf begins in the file
  bool ended = n < kChunk;
  // What is left from `keep` on moved to the front, more read after it.
  auto refill = [&](std::size_t keep) {
    const std::size_t rest = n - keep;
    std::memmove(buf.data(), buf.data() + keep, rest);
    base += keep;
    const std::size_t got = ref::ReadSome(in, buf.data() + rest, kChunk - rest);
    n = rest + got;
    ended = n < kChunk;
    return got;
  };
  for (;;) {
    const char* p = buf.data();
    const char* l0 = pos < n ? static_cast<const char*>(std::memchr(p + pos, '\n', n - pos)) : nullptr;
    const char* l1 = l0 ? static_cast<const char*>(std::memchr(l0 + 1, '\n', n - (l0 + 1 - p))) : nullptr;
    const char* l2 = l1 ? static_cast<const char*>(std::memchr(l1 + 1, '\n', n - (l1 + 1 - p))) : nullptr;
    if (l2 && static_cast<std::size_t>(l2 - p) + 13 <= n) {
      const std::size_t size = static_cast<std::size_t>(l2 - p) + 13 - pos;
      // Put straight into the output, unless the record is large.
      const std::size_t bound = prefix.size() + 8 * size + 256;
      const bool direct = bound <= ref::Out::kSize;
      char* o = direct ? out.Room(bound) : room(bound);
      char* to = PutBytes(prefix, o);
      to = Member(cp, "name", std::string_view(p + pos, static_cast<std::size_t>(l0 - p) - pos), to);
      to = Member(cp, "ext", std::string_view(l0 + 1, static_cast<std::size_t>(l1 - l0 - 1)), to);
      to = Member(cp, "title", std::string_view(l1 + 1, static_cast<std::size_t>(l2 - l1 - 1)), to);
      to = Rest(l2 + 1, to);
      if (direct) {
        out.Advance(static_cast<std::size_t>(to - o));
      } else {
        out.Put(o, static_cast<std::size_t>(to - o));
      }
      pos += size;
      continue;
    }
    if (ended) break;
    if (pos > 0 || !l1) {
      if (pos == 0) ref::Die("a record's name too long");
      refill(pos);
      pos = 0;
      continue;
    }
    // A full chunk holds no whole record: its title is long, and converted
    // and written a piece at a time.
    char* o = room(prefix.size() + 8 * static_cast<std::size_t>(l1 - p) + 8 * kPiece + 256);
    char* to = PutBytes(prefix, o);
    to = Member(cp, "name", std::string_view(p, static_cast<std::size_t>(l0 - p)), to);
    to = Member(cp, "ext", std::string_view(l0 + 1, static_cast<std::size_t>(l1 - l0 - 1)), to);
    to = PutBytes(",\"title\":\"", to);
    const std::uint64_t titleAt = base + static_cast<std::size_t>(l1 + 1 - p);
    std::size_t at = static_cast<std::size_t>(l1 + 1 - p);
    bool exact = true;
    for (;;) {
      const char* lf = static_cast<const char*>(std::memchr(p + at, '\n', n - at));
      const std::size_t end = lf ? static_cast<std::size_t>(lf - p) : n;
      std::size_t held = 0;
      while (at < end) {
        const std::size_t take = end - at < kPiece ? end - at : kPiece;
        const bool lastPiece = at + take == end;
        exact = PutJson(cp, p + at, take, to, held, lastPiece && lf != nullptr) && exact;
        out.Put(o, static_cast<std::size_t>(to - o));
        to = o;
        at += take - (lastPiece ? 0 : held);
        if (!lastPiece) held = 0;
      }
      if (lf) {
        pos = end + 1;
        break;
      }
      // The held lead byte moved to the front, the next piece read after it.
      if (refill(end - held) == 0) return 0;
      at = 0;
    }
    const std::uint64_t titleSize = base + pos - 1 - titleAt;
    *to++ = '"';
    if (!exact) {
      // The hex of the title, from the catalogue read again.
      to = PutBytes(",\"title_hex\":\"", to);
      std::vector<char> piece(kPiece);
      for (std::uint64_t a = titleAt, left = titleSize; left > 0;) {
        const std::size_t want = left < piece.size() ? static_cast<std::size_t>(left) : piece.size();
        const ssize_t got = ::pread(in, piece.data(), want, static_cast<off_t>(a));
        if (got <= 0) ref::Die("pread");
        to = PutHex(piece.data(), static_cast<std::size_t>(got), to);
        out.Put(o, static_cast<std::size_t>(to - o));
        to = o;
        a += static_cast<std::uint64_t>(got);
        left -= static_cast<std::uint64_t>(got);
      }
      *to++ = '"';
    }
    while (n - pos < 12) {
      if (refill(pos) == 0) return 0;
      pos = 0;
    }
    to = Rest(buf.data() + pos, to);
    out.Put(o, static_cast<std::size_t>(to - o));
    pos += 12;
  }
  out.Flush();
  return 0;
}
