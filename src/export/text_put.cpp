#include "export/text_put.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "dif/dif_file.h"
#include "dos/cp932.h"

namespace {

// What a byte below 0x80 becomes: itself, or its escape.
struct AsciiForm {
  char bytes[6];
  unsigned char size;
  bool plain;  // the byte itself
};

// What the character at a byte from 0x80 up becomes, by that byte and the
// next: one of one byte or of two (a lead byte and its trail). A character
// whose UTF-8 would hold a byte to escape takes the slow path.
struct CharForm {
  char bytes[3];
  unsigned char meta;  // bits 6-7 UTF-8 size, bit 0 exact, bit 1 slow, bit 2 two bytes
};
static_assert(sizeof(CharForm) == 4);
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "CharForm is read as one little-endian word");
// kOdd: the form takes another number of bytes than its first byte says by
// being a lead byte or not (a lead byte whose trail makes no character).
constexpr unsigned char kExact = 1, kSlow = 2, kTwoBytes = 4, kOdd = 8;
constexpr int kSizeShift = 6;
// The same read from the form as one word.
constexpr std::uint32_t kWordExact = std::uint32_t{kExact} << 24, kWordSlowOrOdd = std::uint32_t{kSlow | kOdd} << 24;
constexpr int kWordSizeShift = 24 + kSizeShift;

constexpr char kReplacement[] = "\xEF\xBF\xBD";

class Forms {
 public:
  explicit Forms(TextEscape escape) : pairs_(128 * 256) {
    for (int b = 0; b < 0x80; ++b) {
      const char c = static_cast<char>(b);
      std::string form;
      if (escape == TextEscape::kJson) {
        // RapidJSON's writer says how each byte is written in a string.
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> json(buffer);
        json.String(&c, 1);
        form.assign(buffer.GetString() + 1, buffer.GetSize() - 2);
      } else {
        form = c == '"' ? std::string("\"\"") : std::string(1, c);
      }
      std::memcpy(ascii_[b].bytes, form.data(), form.size());
      ascii_[b].size = static_cast<unsigned char>(form.size());
      ascii_[b].plain = form.size() == 1 && form[0] == c;
    }
    // Every byte from 0x80 up alone and with every byte after it, through
    // the conversion itself.
    for (int b = 0x80; b < 0x100; ++b) {
      const char one[1] = {static_cast<char>(b)};
      CharForm& single = singles_[b - 0x80];
      Fill(std::string_view(one, 1), single);
      const bool lead = !(single.meta & kExact) && std::memcmp(single.bytes, kReplacement, 3) == 0;
      for (int t = 0; t < 0x100; ++t) {
        CharForm& pair = pairs_[(b - 0x80) << 8 | t];
        const char two[2] = {static_cast<char>(b), static_cast<char>(t)};
        // A lead byte whose trail makes no character with it is its U+FFFD
        // alone, as any other byte is its own character.
        if (!lead || !Fill(std::string_view(two, 2), pair)) pair = single;
        // The loop takes the next character's place from the lead byte,
        // not from the table; where they differ the form says so.
        if (((pair.meta & kTwoBytes) != 0) != dos::IsLeadByte(static_cast<unsigned char>(b))) pair.meta |= kOdd;
      }
    }
  }

  const AsciiForm* AsciiTable() const { return ascii_; }
  const AsciiForm& Ascii(unsigned char b) const { return ascii_[b]; }
  const CharForm* SingleTable() const { return singles_; }
  const CharForm* PairTable() const { return pairs_.data(); }

 private:
  // False for bytes that make more than one character.
  bool Fill(std::string_view sjis, CharForm& form) const {
    char utf8[16];
    bool exact;
    const std::size_t n = dos::PutCp932AsUtf8(sjis, utf8, exact);
    if (n > 3) return false;
    form = CharForm{};
    std::memcpy(form.bytes, utf8, n);
    form.meta = static_cast<unsigned char>(n << kSizeShift | (exact ? kExact : 0) | (sjis.size() == 2 ? kTwoBytes : 0));
    for (std::size_t i = 0; i < n; ++i) {
      const auto u = static_cast<unsigned char>(utf8[i]);
      if (u < 0x80 && !ascii_[u].plain) form.meta |= kSlow;
    }
    return true;
  }

  AsciiForm ascii_[0x80];
  CharForm singles_[0x80];
  std::vector<CharForm> pairs_;  // by (byte - 0x80) << 8 | next byte
};

// The bytes of the character a byte begins, by that byte alone: two for a
// lead byte.
struct CharBytes {
  unsigned char of[256];
  constexpr CharBytes() : of() {
    for (int b = 0; b < 256; ++b) of[b] = dos::IsLeadByte(static_cast<unsigned char>(b)) ? 2 : 1;
  }
};
constexpr CharBytes kCharBytes;

// A character whose UTF-8 holds a byte to escape: converted alone, each of
// its bytes then put in its form.
char* PutSlow(const Forms& forms, std::string_view sjis, char* to, bool& exact) {
  char utf8[16];
  bool charExact;
  const std::size_t n = dos::PutCp932AsUtf8(sjis, utf8, charExact);
  exact = exact && charExact;
  for (std::size_t i = 0; i < n; ++i) {
    const auto u = static_cast<unsigned char>(utf8[i]);
    if (u < 0x80) {
      std::memcpy(to, forms.Ascii(u).bytes, forms.Ascii(u).size);
      to += forms.Ascii(u).size;
    } else {
      *to++ = utf8[i];
    }
  }
  return to;
}

// Copies the run of bytes below 0x80 that stand for themselves from `p`
// on, where one is; `p` is left at the first byte after it.
template <TextEscape kEscape>
char* PutPlainRun(const AsciiForm* ascii, const unsigned char*& p, const unsigned char* end, char* to) {
#if defined(__SSE2__)
  // Sixteen bytes at a time, all of them put: the room holds them.
  while (end - p >= 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i special = _mm_cmpeq_epi8(x, _mm_set1_epi8('"'));
    if constexpr (kEscape == TextEscape::kJson) {
      // Signed: bytes from 0x80 up are below 0x20 too.
      special = _mm_or_si128(special, _mm_cmplt_epi8(x, _mm_set1_epi8(0x20)));
      special = _mm_or_si128(special, _mm_cmpeq_epi8(x, _mm_set1_epi8('\\')));
    } else {
      special = _mm_or_si128(special, x);
    }
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(special));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), x);
    if (mask != 0) {
      const unsigned plain = static_cast<unsigned>(__builtin_ctz(mask));
      p += plain;
      return to + plain;
    }
    p += 16;
    to += 16;
  }
#endif
  // Eight at a time. The lowest byte found is the first that needs more
  // (a borrow only marks bytes above a zero byte).
  while (end - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
    const auto hasZero = [](std::uint64_t w) { return (w - kOnes) & ~w & kHigh; };
    std::uint64_t special = (word & kHigh) | hasZero(word ^ (kOnes * '"'));
    if constexpr (kEscape == TextEscape::kJson) {
      // A byte below 0x20 has none of the bits 0xE0.
      special |= hasZero(word & ~(kOnes * 0x1F)) | hasZero(word ^ (kOnes * '\\'));
    }
    std::memcpy(to, &word, 8);
    if (special != 0) {
      const unsigned plain = static_cast<unsigned>(__builtin_ctzll(special)) / 8;
      p += plain;
      return to + plain;
    }
    p += 8;
    to += 8;
  }
  // The rest a byte at a time.
  while (p < end && *p < 0x80 && ascii[*p].plain) *to++ = static_cast<char>(*p++);
  return to;
}

template <TextEscape kEscape>
char* Put(const Forms& forms, std::string_view sjis, char* to, bool& exact) {
  // The tables in locals: what is put through `to` cannot change them.
  const AsciiForm* const ascii = forms.AsciiTable();
  const CharForm* const singles = forms.SingleTable();
  const CharForm* const pairs = forms.PairTable();
  const unsigned char* p = reinterpret_cast<const unsigned char*>(sjis.data());
  const unsigned char* const end = p + sjis.size();
  // The forms put, ANDed together: their exact bits tell whether all were.
  std::uint32_t all = ~std::uint32_t{0};
  while (p < end) {
    unsigned b = *p;
    if (b < 0x80) {
      const AsciiForm& form = ascii[b];
      if (!form.plain) {
        std::memcpy(to, form.bytes, sizeof form.bytes);
        to += form.size;
        ++p;
      } else {
        to = PutPlainRun<kEscape>(ascii, p, end, to);
      }
      continue;
    }
    // A run of characters from 0x80 up. Where the next character begins is
    // known from the lead byte alone, so that finding it waits for no
    // look-up in the large table. Two bytes or more are left in the loop.
    const unsigned char* const last = end - 1;
    if (p < last) do {
      std::uint32_t word;
      std::memcpy(&word, &pairs[(std::size_t{b} << 8 | p[1]) - 0x8000], 4);
      if (__builtin_expect(word & kWordSlowOrOdd, 0)) {
        const std::size_t takes = 1 + ((word >> 24 & kTwoBytes) != 0);
        if (word >> 24 & kSlow) {
          bool charExact = true;
          to = PutSlow(forms, std::string_view(reinterpret_cast<const char*>(p), takes), to, charExact);
          if (!charExact) all = 0;
        } else {
          std::memcpy(to, &word, 4);
          to += word >> kWordSizeShift;
          all &= word;
        }
        p += takes;
      } else {
        // The fourth byte lands where the next character goes.
        std::memcpy(to, &word, 4);
        to += word >> kWordSizeShift;
        all &= word;
        p += kCharBytes.of[b];
      }
      if (__builtin_expect(p >= last, 0)) break;
    } while ((b = *p) >= 0x80);
    if (p == last && (b = *p) >= 0x80) {
      // The last byte of the text.
      std::uint32_t word;
      std::memcpy(&word, &singles[b - 0x80], 4);
      if (__builtin_expect(word & kWordSlowOrOdd, 0)) {
        bool charExact = true;
        to = PutSlow(forms, std::string_view(reinterpret_cast<const char*>(p), 1), to, charExact);
        if (!charExact) all = 0;
      } else {
        std::memcpy(to, &word, 4);
        to += word >> kWordSizeShift;
        all &= word;
      }
      ++p;
    }
  }
  exact = (all & kWordExact) != 0;
  return to;
}

}  // namespace

char* PutText(TextEscape escape, std::string_view sjis, char* to, bool& exact) {
  // Each table made when first used.
  if (escape == TextEscape::kJson) {
    static const Forms json(TextEscape::kJson);
    return Put<TextEscape::kJson>(json, sjis, to, exact);
  }
  static const Forms csv(TextEscape::kCsv);
  return Put<TextEscape::kCsv>(csv, sjis, to, exact);
}

namespace {

struct HexTable {
  char digits[256][2];
  HexTable() {
    static const char kDigits[] = "0123456789abcdef";
    for (int b = 0; b < 256; ++b) {
      digits[b][0] = kDigits[b >> 4];
      digits[b][1] = kDigits[b & 15];
    }
  }
};

const HexTable kHex;

// The five letters of every flag byte, each in eight bytes.
struct AttributeTable {
  char columns[256][8] = {};
  AttributeTable() {
    for (int flag = 0; flag < 256; ++flag) PutAttributeColumn(static_cast<std::uint8_t>(flag), columns[flag]);
  }
};

const AttributeTable kAttributes;

}  // namespace

char* PutHex(std::string_view bytes, char* to) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const unsigned char* const end = p + bytes.size();
#if defined(__SSE2__)
  // Eight bytes at a time: their halves side by side, high half first, each
  // made a digit.
  for (; end - p >= 8; p += 8, to += 16) {
    const __m128i x = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    const __m128i low = _mm_set1_epi8(0x0F);
    const __m128i halves = _mm_unpacklo_epi8(_mm_and_si128(_mm_srli_epi16(x, 4), low), _mm_and_si128(x, low));
    const __m128i letters = _mm_and_si128(_mm_cmpgt_epi8(halves, _mm_set1_epi8(9)), _mm_set1_epi8('a' - '0' - 10));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_add_epi8(_mm_add_epi8(halves, _mm_set1_epi8('0')), letters));
  }
#endif
  for (; p < end; ++p, to += 2) std::memcpy(to, kHex.digits[*p], 2);
  return to;
}

char* PutAttributes(std::uint8_t flag, char* to) {
  std::memcpy(to, kAttributes.columns[flag], 8);
  return to + 5;
}
