// The search's scan of a folded block: where a folded text first occurs in
// it. memmem would do; this one looks at 32 (or 16) places at once for the
// text's first and last byte together and compares only where both are.
// It is kept because memmem's slow cases are the searches users type most
// (a short ASCII word, a single kana or kanji), and with them a find over a
// large archive no longer answers at once; make bench's "find" rows show
// the scan beside a plain grep of the same names and titles.
#pragma once

#include <cstddef>
#include <string_view>

// The offset of the first occurrence of `needle` (not empty) in `block`
// from `from` on, or block.size() when there is none.
std::size_t FindFolded(std::string_view block, std::size_t from, std::string_view needle);
