// A lookup index over the candidate description files: for a record's name,
// the first candidate in list order whose name contains it, letter case
// ignored by the helper library's rules. It answers as the list lookup
// (FindInList with ignore case, whole text off) would, without walking the
// whole list for every record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct NameIndex {
  // Byte runs of up to kRunLength bytes are held packed in one word.
  static constexpr std::size_t kRunLength = 8;
  struct Slot {
    std::uint64_t bytes = 0;   // the run, zero-padded
    std::uint32_t length = 0;  // 0: an empty slot
    std::int32_t first = 0;    // the first candidate holding the run
    std::uint32_t holders = 0; // its place in `holders`
  };
  std::vector<std::string> upperNames;  // [i] = candidate i upper-cased; [0] unused
  // Every run of every upper-cased name, open addressing, a power of two long.
  std::vector<Slot> slots;
  std::size_t used = 0;
  // Per run, all candidates holding it in increasing order (for keys longer
  // than a run, which are looked for among the holders of their first bytes).
  std::vector<std::vector<std::int32_t>> holders;
};

// Indexes names(1) to names(count).
void BuildNameIndex(const std::vector<std::string>& names, int count, NameIndex& index);
// The first index whose name contains `key`, or -1; an empty key matches
// nothing.
int FindCandidate(const NameIndex& index, const std::string& key);
