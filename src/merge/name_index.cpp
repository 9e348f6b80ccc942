#include "merge/name_index.h"

#include <algorithm>

#include "lib/s_str.h"

void BuildNameIndex(const std::vector<std::string>& names, int count, NameIndex& index) {
  index.runs.clear();
  index.upperNames.assign(1, std::string());
  const int last = std::min<int>(count, static_cast<int>(names.size()) - 1);
  for (int i = 1; i <= last; ++i) {
    index.upperNames.push_back(names[i]);
    UpperCaseText(index.upperNames.back());
  }
  // The views below point into upperNames, which is not touched again.
  for (int i = 1; i < static_cast<int>(index.upperNames.size()); ++i) {
    std::string_view name = index.upperNames[i];
    for (std::size_t start = 0; start < name.size(); ++start) {
      const std::size_t longest = std::min(NameIndex::kRunLength, name.size() - start);
      for (std::size_t len = 1; len <= longest; ++len) {
        std::vector<std::int32_t>& holders = index.runs[name.substr(start, len)];
        if (holders.empty() || holders.back() != i) holders.push_back(i);
      }
    }
  }
}

int FindCandidate(const NameIndex& index, const std::string& key) {
  if (key.empty()) return -1;
  thread_local std::string upperKey;
  upperKey.assign(key);
  UpperCaseText(upperKey);
  const std::string_view k = upperKey;
  // A longer key is looked for among the names holding its first bytes.
  auto it = index.runs.find(k.substr(0, NameIndex::kRunLength));
  if (it == index.runs.end()) return -1;
  if (k.size() <= NameIndex::kRunLength) return it->second.front();
  for (std::int32_t i : it->second) {
    if (index.upperNames[i].find(k) != std::string::npos) return i;
  }
  return -1;
}
