#include "archive_store/folding.h"

#include <cstdint>

namespace {

// The full-width katakana and signs of U+FF61-U+FF9F, in their order.
constexpr char16_t kFullWidthKana[] = {
    0x3002, 0x300C, 0x300D, 0x3001, 0x30FB, 0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30E3, 0x30E5,
    0x30E7, 0x30C3, 0x30FC, 0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB, 0x30AD, 0x30AF, 0x30B1, 0x30B3,
    0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD, 0x30BF, 0x30C1, 0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB, 0x30CC,
    0x30CD, 0x30CE, 0x30CF, 0x30D2, 0x30D5, 0x30D8, 0x30DB, 0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2, 0x30E4,
    0x30E6, 0x30E8, 0x30E9, 0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30F3, 0x309B, 0x309C,
};
static_assert(sizeof kFullWidthKana / sizeof kFullWidthKana[0] == 0xFF9F - 0xFF61 + 1);

// The kana with the voiced mark (U+FF9E) or the semi-voiced one (U+FF9F)
// after `base`, 0 when there is no such character.
char32_t Combined(char32_t base, char32_t mark) {
  const bool voiced = mark == 0xFF9E;
  if (base >= 0x30CF && base <= 0x30DB && (base - 0x30CF) % 3 == 0) return base + (voiced ? 1 : 2);  // ハ..ホ
  if (!voiced) return 0;
  // カ..ヂ stand two apart, ツ..ト too; each voiced form right after its kana.
  if ((base >= 0x30AB && base <= 0x30C1 && (base - 0x30AB) % 2 == 0) ||
      (base >= 0x30C4 && base <= 0x30C8 && (base - 0x30C4) % 2 == 0)) {
    return base + 1;
  }
  if (base == 0x30A6) return 0x30F4;  // ヴ
  if (base == 0x30EF) return 0x30F7;  // ヷ
  if (base == 0x30F2) return 0x30FA;  // ヺ
  return 0;
}

void PutUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

void AppendFolded(std::string_view in, std::string& out) {
  char32_t last = 0;            // the character put last
  std::size_t lastAt = out.size();  // where it begins in `out`
  for (std::size_t i = 0; i < in.size();) {
    const unsigned char b = static_cast<unsigned char>(in[i]);
    if (b < 0x80) {
      // The common case: plain ASCII.
      out += static_cast<char>(b >= 'A' && b <= 'Z' ? b + 0x20 : b);
      last = 0;
      ++i;
      continue;
    }
    // One UTF-8 character, or a byte that begins none.
    std::size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
    char32_t c = n == 4 ? b & 0x07 : n == 3 ? b & 0x0F : b & 0x1F;
    for (std::size_t k = 1; k < n; ++k) {
      const unsigned char t = i + k < in.size() ? static_cast<unsigned char>(in[i + k]) : 0;
      if ((t & 0xC0) != 0x80) {
        n = 0;
        break;
      }
      c = (c << 6) | (t & 0x3F);
    }
    if (n == 0) {
      out += static_cast<char>(b);
      last = 0;
      ++i;
      continue;
    }
    i += n;
    if (c >= 0xFF01 && c <= 0xFF5E) {
      c -= 0xFF01 - 0x21;
      if (c >= 'A' && c <= 'Z') c += 0x20;
    } else if ((c == 0xFF9E || c == 0xFF9F) && last != 0) {
      if (const char32_t both = Combined(last, c); both != 0) {
        out.resize(lastAt);
        PutUtf8(both, out);
        last = 0;
        continue;
      }
      c = kFullWidthKana[c - 0xFF61];
    } else if (c >= 0xFF61 && c <= 0xFF9F) {
      c = kFullWidthKana[c - 0xFF61];
    }
    lastAt = out.size();
    last = c;
    PutUtf8(c, out);
  }
}

std::string Folded(std::string_view utf8) {
  std::string out;
  AppendFolded(utf8, out);
  return out;
}
