// The folded form that a search of the archive compares: ASCII letters in
// lower case, the full-width forms of ASCII (U+FF01-U+FF5E) as ASCII, and
// half-width katakana (U+FF61-U+FF9F) as the full-width ones, a half-width
// voiced or semi-voiced mark combined with the kana before it where the
// two have one character (ｶﾞ as ガ, ﾊﾟ as パ, ｳﾞ as ヴ). The table of cases
// in tests/data/folding_cases.tsv holds for every search of the archive,
// the page's included.
#pragma once

#include <string>
#include <string_view>

// Appends the folded form of the UTF-8 text to `out`. A byte that begins no
// UTF-8 character is copied as it is. The folded form of valid UTF-8 is
// valid UTF-8, so it never holds the bytes 0xFE and 0xFF.
void AppendFolded(std::string_view utf8, std::string& out);
std::string Folded(std::string_view utf8);
