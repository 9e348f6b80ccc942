// A lookup index over the candidate description files: for a record's name,
// the first candidate in list order whose name contains it, letter case
// ignored by the helper library's rules. It answers as the list lookup
// (FindInList with ignore case, whole text off) would, without walking the
// whole list for every record: the distinct suffixes of all upper-cased
// names stand sorted, each with the first name holding it, so the names
// containing a key are the holders of one run of suffixes (found by a
// binary search that never compares again the bytes both ends of its range
// share with the key), and the first of them is the least holder in that
// run (a range-minimum table over blocks of suffixes).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/name_table.h"

struct NameIndex {
  // The upper-cased names one after another, each followed by a NUL and its
  // number in two bytes, low byte first. No name from a folder holds a NUL;
  // one that did would end a suffix as the end of its name does. Eight NULs
  // end the text.
  std::string text;
  std::vector<std::uint32_t> ends;  // [i] = where name i+1 begins in `text`; [0] = 0
  // The distinct suffixes sorted by their bytes: where each begins in
  // `text`, in the least name holding it (whose number follows it there).
  // Names are numbered as the candidate list is, which holds fewer than
  // 65,536. Only when a name holds a NUL are the least names kept apart,
  // in `owners`.
  std::vector<std::uint32_t> suffixes;
  std::vector<std::uint16_t> owners;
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
