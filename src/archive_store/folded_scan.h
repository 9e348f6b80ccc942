// The search's scan of a folded block: where a folded text first occurs in
// it. memmem would do; this one looks at 32 (or 16) places at once for the
// text's first and last byte together and compares only where both are.
// Over the folded names and titles of a million records it takes 3.5 to
// 4.5 ms where glibc's memmem takes 7 to 26 ms (short ASCII words and
// single kana or kanji are memmem's slow cases), which brings --find at a
// million records from about 25 ms to about 20 (make bench: "find").
#pragma once

#include <cstddef>
#include <string_view>

// The offset of the first occurrence of `needle` (not empty) in `block`
// from `from` on, or block.size() when there is none.
std::size_t FindFolded(std::string_view block, std::size_t from, std::string_view needle);
