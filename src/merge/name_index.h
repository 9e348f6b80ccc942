// A lookup index over the candidate description files: for a record's name,
// the first candidate in list order whose name contains it, letter case
// ignored by the helper library's rules. It answers as the list lookup
// (FindInList with ignore case, whole text off) would, without walking the
// whole list for every record: the suffixes of all upper-cased names stand
// sorted, so the names containing a key are the owners of one run of
// suffixes (found by binary search), and the first of them is the least
// owner in that run (a range-minimum table over blocks of suffixes).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct NameIndex {
  std::string text;                  // the upper-cased names one after another
  std::vector<std::uint32_t> ends;   // [i] = where name i ends in `text`; [0] unused
  struct Suffix {
    std::uint32_t at;     // where the suffix begins in `text`
    std::uint32_t owner;  // the name it belongs to
  };
  std::vector<Suffix> suffixes;  // sorted by their bytes
  // The least owner of each block of kBlock suffixes, then of each run of
  // 2^k blocks from block b at minima[k][b].
  static constexpr std::size_t kBlock = 32;
  std::vector<std::vector<std::uint32_t>> minima;
};

// Indexes names(1) to names(count).
void BuildNameIndex(const std::vector<std::string>& names, int count, NameIndex& index);
// The first index whose name contains `key`, or -1; an empty key matches
// nothing.
int FindCandidate(const NameIndex& index, const std::string& key);
