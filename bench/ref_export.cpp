// The reference for the JSON Lines export of one catalogue: KORU.DIF of the
// working folder as one JSON object per record on standard output, each
// text converted from CP932 by iconv (once per distinct character, the
// answers kept in a table) and escaped as JSON. Records are read in
// chunks; a title longer than the chunk is converted and written a piece
// at a time, never held. See support/ref_kit.h.
#include <iconv.h>

#include <string>
#include <vector>

#include "ref_kit.h"

namespace {

constexpr std::size_t kChunk = 1 << 20;

// UTF-8 of each CP932 character, asked of iconv the first time it is met:
// [code] is the length (0: not asked yet, 4: does not convert) and bytes.
class Cp932 {
 public:
  Cp932() : cd_(iconv_open("UTF-8", "CP932")), table_(65536 + 256) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) ref::Die("iconv_open");
  }
  ~Cp932() { iconv_close(cd_); }

  // The character at p[0, n) (one byte, or a lead byte and its trail byte)
  // as UTF-8 put at `to`; false when it does not convert.
  bool Put(const char* p, std::size_t n, std::string& to) {
    const std::size_t code = n == 1 ? 65536 + static_cast<unsigned char>(p[0])
                                    : static_cast<std::size_t>(static_cast<unsigned char>(p[0])) << 8 |
                                          static_cast<unsigned char>(p[1]);
    Entry& e = table_[code];
    if (e.length == 0) Ask(p, n, e);
    if (e.length == 4) return false;
    to.append(e.bytes, e.length);
    return true;
  }

 private:
  struct Entry {
    unsigned char length = 0;
    char bytes[3];
  };
  void Ask(const char* p, std::size_t n, Entry& e) {
    char in[2] = {p[0], n > 1 ? p[1] : '\0'}, out[8];
    char* from = in;
    char* to = out;
    std::size_t left = n, room = sizeof out;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd_, &from, &left, &to, &room) == static_cast<std::size_t>(-1) || to - out > 3 || to == out) {
      e.length = 4;
      return;
    }
    e.length = static_cast<unsigned char>(to - out);
    std::memcpy(e.bytes, out, e.length);
  }
  iconv_t cd_;
  std::vector<Entry> table_;
};

// Appends the JSON string text of CP932 bytes p[0, n) to `to`; false when
// some character did not convert (U+FFFD stands for it). A lead byte last
// is left unconverted, its count in `held`, for the next piece.
bool PutJson(Cp932& cp, const char* p, std::size_t n, std::string& to, std::size_t& held, bool last) {
  static const char kHex[] = "0123456789ABCDEF";
  bool exact = true;
  std::size_t i = 0;
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(p[i]);
    if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
      std::size_t j = i + 1;
      while (j < n) {
        const unsigned char d = static_cast<unsigned char>(p[j]);
        if (d < 0x20 || d >= 0x80 || d == '"' || d == '\\') break;
        ++j;
      }
      to.append(p + i, j - i);
      i = j;
      continue;
    }
    if (c < 0x80) {
      to += '\\';
      switch (c) {
        case '"': to += '"'; break;
        case '\\': to += '\\'; break;
        case '\b': to += 'b'; break;
        case '\f': to += 'f'; break;
        case '\n': to += 'n'; break;
        case '\r': to += 'r'; break;
        case '\t': to += 't'; break;
        default:
          to += "u00";
          to += kHex[c >> 4];
          to += kHex[c & 15];
      }
      ++i;
      continue;
    }
    std::size_t len = 1;
    if (ref::Lead(c)) {
      if (i + 1 == n && !last) break;  // the trail byte is in the next piece
      // A lead byte without a trail byte after it stands alone.
      const unsigned char t = i + 1 < n ? static_cast<unsigned char>(p[i + 1]) : 0;
      if ((t >= 0x40 && t <= 0x7E) || (t >= 0x80 && t <= 0xFC)) len = 2;
    }
    if (!cp.Put(p + i, len, to)) {
      to += "\xEF\xBF\xBD";
      exact = false;
    }
    i += len;
  }
  held = n - i;
  return exact;
}

void PutHex(const char* p, std::size_t n, std::string& to) {
  static const char kHex[] = "0123456789abcdef";
  for (std::size_t i = 0; i < n; ++i) {
    to += kHex[static_cast<unsigned char>(p[i]) >> 4];
    to += kHex[static_cast<unsigned char>(p[i]) & 15];
  }
}

// A text member, and its hex member when the text does not convert.
void Member(Cp932& cp, const char* key, std::string_view text, std::string& to) {
  to += ",\"";
  to += key;
  to += "\":\"";
  std::size_t held = 0;
  const bool exact = PutJson(cp, text.data(), text.size(), to, held, true);
  to += '"';
  if (!exact) {
    to += ",\"";
    to += key;
    to += "_hex\":\"";
    PutHex(text.data(), text.size(), to);
    to += '"';
  }
}

// The members after the title.
void Rest(const char* fixed, std::string& to) {
  const unsigned char flag = static_cast<unsigned char>(fixed[8]);
  to += ",\"attributes\":\"";
  to += " WDD"[(flag >> 2) & 3];
  to += " D"[flag & 1];
  to += " H"[(flag >> 1) & 1];
  to += " O"[(flag >> 5) & 1];
  to += " I"[(flag >> 6) & 1];
  to += "\",\"flag\":" + std::to_string(flag);
  to += ",\"kind\":" + std::to_string(static_cast<unsigned char>(fixed[9]));
  to += ",\"info\":\"";
  PutHex(fixed, 8, to);
  to += "\",\"tail\":" + std::to_string(static_cast<unsigned char>(fixed[10]));
  to += ",\"mark\":" + std::to_string(static_cast<unsigned char>(fixed[11]));
  to += "}\n";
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
  std::string prefix = "{\"drive\":\"\"";
  Member(cp, "folder", folder, prefix);
  std::string_view title(buf.data() + 27, 80);
  title = title.substr(0, title.find('\0'));
  Member(cp, "folder_title", title, prefix);

  std::string row;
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
      row.assign(prefix);
      Member(cp, "name", std::string_view(p + pos, static_cast<std::size_t>(l0 - p) - pos), row);
      Member(cp, "ext", std::string_view(l0 + 1, static_cast<std::size_t>(l1 - l0 - 1)), row);
      Member(cp, "title", std::string_view(l1 + 1, static_cast<std::size_t>(l2 - l1 - 1)), row);
      Rest(l2 + 1, row);
      out.Put(row);
      pos = static_cast<std::size_t>(l2 - p) + 13;
      continue;
    }
    if (ended) break;
    if (pos > 0 || !l1) {
      if (pos == 0) ref::Die("a record's name too long");
      refill(pos);
      pos = 0;
      continue;
    }
    // A full chunk holds no whole record: its title is long, and written a
    // piece at a time.
    row.assign(prefix);
    Member(cp, "name", std::string_view(p, static_cast<std::size_t>(l0 - p)), row);
    Member(cp, "ext", std::string_view(l0 + 1, static_cast<std::size_t>(l1 - l0 - 1)), row);
    row += ",\"title\":\"";
    const std::uint64_t titleAt = base + static_cast<std::size_t>(l1 + 1 - p);
    std::size_t at = static_cast<std::size_t>(l1 + 1 - p);
    bool exact = true;
    for (;;) {
      const char* lf = static_cast<const char*>(std::memchr(p + at, '\n', n - at));
      const std::size_t end = lf ? static_cast<std::size_t>(lf - p) : n;
      std::size_t held = 0;
      exact = PutJson(cp, p + at, end - at, row, held, lf != nullptr) && exact;
      out.Put(row);
      row.clear();
      if (lf) {
        pos = end + 1;
        break;
      }
      // The held lead byte moved to the front, the next piece read after it.
      if (refill(end - held) == 0) return 0;
      at = 0;
    }
    const std::uint64_t titleSize = base + pos - 1 - titleAt;
    row += '"';
    if (!exact) {
      // The hex of the title, from the catalogue read again.
      row += ",\"title_hex\":\"";
      std::vector<char> piece(1 << 16);
      for (std::uint64_t a = titleAt, left = titleSize; left > 0;) {
        const std::size_t want = left < piece.size() ? static_cast<std::size_t>(left) : piece.size();
        const ssize_t got = ::pread(in, piece.data(), want, static_cast<off_t>(a));
        if (got <= 0) ref::Die("pread");
        PutHex(piece.data(), static_cast<std::size_t>(got), row);
        out.Put(row);
        row.clear();
        a += static_cast<std::uint64_t>(got);
        left -= static_cast<std::uint64_t>(got);
      }
      row += '"';
    }
    while (n - pos < 12) {
      if (refill(pos) == 0) return 0;
      pos = 0;
    }
    Rest(buf.data() + pos, row);
    out.Put(row);
    pos += 12;
  }
  out.Flush();
  return 0;
}
