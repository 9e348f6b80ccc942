/*
 * Turns file patterns into the names of the entries they match, within the caller's own table and
 * count. Expand drives both table types: Collect runs the directory searches and gathers the names
 * in a separate table, then Store puts them over the patterns. Given a reference time stamp,
 * Collect also drops entries that are not newer, judged by the date and time the search leaves in
 * FoundDate and FoundTime.
 */
#include "merge/candidates.h"

#include <algorithm>
#include <string_view>

#include "dos/cp932.h"
#include "dos/search.h"
#include "lib/s_date.h"
#include "lib/s_time.h"
#include "runtime/runtime.h"

namespace {

// The reference time stamp of ExpandNewerPatterns.
struct Reference {
  std::int32_t day = 0;
  double seconds = 0;
};

// Judges the entry found last, so it must run before the next search step. The seconds count only
// on an equal day: against day 100 and 3600 seconds, day 101 at 0 is newer, day 100 at 3600 is
// not.
bool IsNewer(const Reference& reference) {
  std::string date = FoundDate;
  std::string time = FoundTime;
  const std::int32_t day = DateToDayNumber(date);
  const double seconds = TimeToSeconds(time);
  return day > reference.day || (day == reference.day && seconds > reference.seconds);
}

// The names of the entries matching table(1) to table(count), packed, from
// entry 1 on.
template <class Table>
NameTable Collect(std::int16_t count, const Table& table, const Reference* newerThan) {
  NameTable result;
  // Entry 0 is a placeholder, so that the names start at 1 as in the caller's table.
  result.push_back("");
  bool full = false;
  std::string pattern, name;
  for (int i = 1; i <= count && !full && i < static_cast<int>(table.size()); ++i) {
    pattern.assign(table[i]);
    const std::string folder = FolderPart(pattern);
    std::string found;
    // Only a search for newer files needs each one's time stamp.
    std::int16_t r = newerThan ? FindFirstEntry(pattern, found) : FindFirstName(pattern, found);
    for (; r == 0; r = FindNextEntry(found)) {
      if (newerThan && !IsNewer(*newerThan)) continue;
      // With entry 0 counted, a size of 32768 means 32767 names are held. Only a further match
      // sets `full`, so exactly 32767 matches bring no message.
      if (result.size() > static_cast<std::size_t>(kMaxCandidates)) {
        full = true;
        break;
      }
      name.assign(folder).append(found);
      result.push_back(name);
    }
  }
  RestoreTransferArea();
  if (full) {
    ConsoleLine(dos::Sjis("DEVAZU: 一致するファイルが 32767 個を超えました。それより後のファイルは使いません。"));
  }
  return result;
}

// Entries 1 to n of the table become the names (entries 1 to n of
// `names`); entry 0 and those above n stay as they were.
void Store(NameTable& names, NameTable& table) {
  const std::size_t n = names.size();
  const std::string_view first = table.empty() ? std::string_view() : table[0];
  if (first.empty() && table.size() <= n) {
    names.shrink_to_fit();
    table = std::move(names);
    return;
  }
  // `first` points into the old table, which therefore must stay untouched until `whole` is
  // complete. With two names (n = 3) and a table of five entries, 1 and 2 are replaced while 3 and
  // 4 are carried over.
  std::size_t bytes = names.bytes() + first.size();
  for (std::size_t j = n; j < table.size(); ++j) bytes += table[j].size();
  NameTable whole;
  whole.reserve(std::max(n, table.size()), bytes);
  whole.push_back(first);
  for (std::size_t j = 1; j < n; ++j) whole.push_back(names[j]);
  for (std::size_t j = n; j < table.size(); ++j) whole.push_back(table[j]);
  table = std::move(whole);
}

void Store(NameTable& names, std::vector<std::string>& table) {
  if (table.size() < names.size()) table.resize(names.size());
  for (std::size_t j = 1; j < names.size(); ++j) table[j] = names[j];
}

template <class Table>
void Expand(std::int16_t& count, Table& table, const Reference* newerThan) {
  NameTable names = Collect(count, table, newerThan);
  // Entry 0 is not counted, and the limit in Collect keeps the result within 16 bits. Without a
  // match the count becomes 0 while the old patterns stay in the table, so callers must go by the
  // count.
  count = static_cast<std::int16_t>(names.size() - 1);
  Store(names, table);
}

}  // namespace

void ExpandPatterns(std::int16_t& count, NameTable& table) { Expand(count, table, nullptr); }
void ExpandPatterns(std::int16_t& count, std::vector<std::string>& table) { Expand(count, table, nullptr); }

void ExpandNewerPatterns(std::int16_t& count, NameTable& table, std::int32_t referenceDay, double referenceSeconds) {
  const Reference reference{referenceDay, referenceSeconds};
  Expand(count, table, &reference);
}
void ExpandNewerPatterns(std::int16_t& count, std::vector<std::string>& table, std::int32_t referenceDay,
                         double referenceSeconds) {
  const Reference reference{referenceDay, referenceSeconds};
  Expand(count, table, &reference);
}
