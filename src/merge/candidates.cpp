#include "merge/candidates.h"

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

bool IsNewer(const Reference& reference) {
  std::string date = FoundDate;
  std::string time = FoundTime;
  const std::int32_t day = DateToDayNumber(date);
  const double seconds = TimeToSeconds(time);
  return day > reference.day || (day == reference.day && seconds > reference.seconds);
}

void Expand(std::int16_t& count, std::vector<std::string>& table, const Reference* newerThan) {
  std::vector<std::string> result(1);
  bool full = false;
  for (int i = 1; i <= count && !full && i < static_cast<int>(table.size()); ++i) {
    const std::string folder = FolderPart(table[i]);
    std::string found;
    for (std::int16_t r = FindFirstEntry(table[i], found); r == 0; r = FindNextEntry(found)) {
      if (newerThan && !IsNewer(*newerThan)) continue;
      if (result.size() > static_cast<std::size_t>(kMaxCandidates)) {
        full = true;
        break;
      }
      result.push_back(folder + found);
    }
  }
  RestoreTransferArea();
  if (full) {
    ConsoleLine(dos::Sjis("DEVAZU: 一致するファイルが 32767 個を超えました。それより後のファイルは使いません。"));
  }
  count = static_cast<std::int16_t>(result.size() - 1);
  if (table.size() < result.size()) table.resize(result.size());
  for (std::size_t j = 1; j < result.size(); ++j) table[j] = std::move(result[j]);
}

}  // namespace

void ExpandPatterns(std::int16_t& count, std::vector<std::string>& table) { Expand(count, table, nullptr); }

void ExpandNewerPatterns(std::int16_t& count, std::vector<std::string>& table, std::int32_t referenceDay,
                         double referenceSeconds) {
  const Reference reference{referenceDay, referenceSeconds};
  Expand(count, table, &reference);
}
