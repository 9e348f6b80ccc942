// A lookup index over the candidate description files: for a record's name,
// the first candidate in list order whose name contains it, letter case
// ignored by the helper library's rules. It answers as the list lookup
// (FindInList with ignore case, whole text off) would, without walking the
// whole list for every record: every suffix of every upper-cased name stands
// sorted, so the names containing a key are the owners of one run of
// suffixes (a binary search finds it), and the first of them is the least
// owner in that run (a range-minimum table over blocks of suffixes keeps the
// answer quick however long the run).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/name_table.h"

struct NameIndex {
  std::string text;                 // the upper-cased names one after another
  std::vector<std::uint32_t> ends;  // [i] = where name i ends in `text`; [0] = 0
  struct Suffix {
    std::uint32_t at;     // where it begins in `text`
    std::uint16_t owner;  // the number of the name it is in (the list holds fewer than 65,536)
  };
  std::vector<Suffix> suffixes;  // by their bytes, then by owner
  // The least owner of each block of kBlock suffixes, then of each run of
  // 2^k blocks from block b at minima[k][b].
  static constexpr std::size_t kBlock = 32;
  std::vector<std::vector<std::uint16_t>> minima;
};

// Indexes names(1) to names(count).
void BuildNameIndex(const NameTable& names, int count, NameIndex& index);
void BuildNameIndex(const std::vector<std::string>& names, int count, NameIndex& index);
// The first index whose name contains `key`, or -1; an empty key matches
// nothing.
int FindCandidate(const NameIndex& index, const std::string& key);
