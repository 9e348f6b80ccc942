// The merge's candidate list: a list of file patterns turned into the names
// of the directory entries that match them, in the order the folder holds
// them, each name with the pattern's folder part in front.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/name_table.h"

// The table (the run's NameList): table(1) to table(count) hold the patterns
// on the way in and the names on the way out; index 0 is never used. It
// grows as needed and holds at most kMaxCandidates names.
constexpr std::int16_t kMaxCandidates = INT16_MAX;

// Replaces the patterns by the names of all matching entries.
void ExpandPatterns(std::int16_t& count, NameTable& table);
void ExpandPatterns(std::int16_t& count, std::vector<std::string>& table);
// The same, keeping only entries stamped later than the reference time
// stamp, a DateToDayNumber day and a TimeToSeconds value (the same second is
// not later).
void ExpandNewerPatterns(std::int16_t& count, NameTable& table, std::int32_t referenceDay, double referenceSeconds);
void ExpandNewerPatterns(std::int16_t& count, std::vector<std::string>& table, std::int32_t referenceDay,
                         double referenceSeconds);
