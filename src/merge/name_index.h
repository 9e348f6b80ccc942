// A lookup index over the candidate description files: for a record's name,
// the first candidate in list order whose name contains it, letter case
// ignored by the helper library's rules. It answers as the list lookup
// (FindInList with ignore case, whole text off) would, without walking the
// whole list for every record.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct NameIndex {
  std::vector<std::string> upperNames;  // [i] = candidate i upper-cased; [0] unused
  // Every byte run of up to kRunLength bytes of an upper-cased name, to the
  // candidates holding it, in increasing order.
  std::unordered_map<std::string_view, std::vector<std::int32_t>> runs;
  static constexpr std::size_t kRunLength = 8;
};

// Indexes names(1) to names(count).
void BuildNameIndex(const std::vector<std::string>& names, int count, NameIndex& index);
// The first index whose name contains `key`, or -1; an empty key matches
// nothing.
int FindCandidate(const NameIndex& index, const std::string& key);
