// S_FIND2: lookup of a key in a range of a table of texts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The first index i from `first` to `last` whose entry matches `key`, or -1.
// wholeText non-zero: the entry equals the key; 0: the key occurs in the
// entry as a plain byte run (which may start at a second byte). ignoreCase
// non-zero compares upper-cased copies (S_STR case rules). An empty key with
// wholeText 0 matches nothing. Indexes outside the table are never looked
// at; neither the table nor the key is changed.
int FindInList(const std::vector<std::string>& table, const std::string& key,
               int16_t first, int16_t last, int16_t ignoreCase, int16_t wholeText);
