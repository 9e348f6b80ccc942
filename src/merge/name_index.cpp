#include "merge/name_index.h"

#include <algorithm>
#include <bit>
#include <string_view>

#include "lib/s_str.h"

namespace {

// The bytes of a suffix, up to the end of its name.
std::string_view Bytes(const NameIndex& index, const NameIndex::Suffix& s) {
  return std::string_view(index.text).substr(s.at, index.ends[s.owner] - s.at);
}

// The least owner among suffixes [from, to).
std::uint16_t LeastOwner(const NameIndex& index, std::size_t from, std::size_t to) {
  constexpr std::size_t B = NameIndex::kBlock;
  std::uint16_t least = UINT16_MAX;
  const std::size_t firstWhole = (from + B - 1) / B, lastWhole = to / B;  // blocks [firstWhole, lastWhole)
  if (firstWhole >= lastWhole) {
    for (std::size_t i = from; i < to; ++i) least = std::min(least, index.suffixes[i].owner);
    return least;
  }
  for (std::size_t i = from; i < firstWhole * B; ++i) least = std::min(least, index.suffixes[i].owner);
  for (std::size_t i = lastWhole * B; i < to; ++i) least = std::min(least, index.suffixes[i].owner);
  const std::size_t k = static_cast<std::size_t>(std::bit_width(lastWhole - firstWhole)) - 1;
  const std::vector<std::uint16_t>& level = index.minima[k];
  return std::min({least, level[firstWhole], level[lastWhole - (std::size_t{1} << k)]});
}

}  // namespace

void BuildNameIndex(const NameTable& names, int count, NameIndex& index) {
  index = NameIndex();
  index.ends.assign(1, 0);
  const int last = std::min({count, static_cast<int>(names.size()) - 1, int{UINT16_MAX}});
  std::string upper;
  for (int i = 1; i <= last; ++i) {
    upper.assign(names[i]);
    UpperCaseText(upper);
    index.text += upper;
    index.ends.push_back(static_cast<std::uint32_t>(index.text.size()));
  }
  for (int i = 1; i <= last; ++i) {
    for (std::uint32_t at = index.ends[i - 1]; at < index.ends[i]; ++at) {
      index.suffixes.push_back({at, static_cast<std::uint16_t>(i)});
    }
  }
  std::sort(index.suffixes.begin(), index.suffixes.end(), [&](const NameIndex::Suffix& a, const NameIndex::Suffix& b) {
    const int order = Bytes(index, a).compare(Bytes(index, b));
    return order != 0 ? order < 0 : a.owner < b.owner;
  });

  constexpr std::size_t B = NameIndex::kBlock;
  const std::size_t blocks = index.suffixes.size() / B;
  if (blocks == 0) return;
  std::vector<std::uint16_t> level(blocks, UINT16_MAX);
  for (std::size_t i = 0; i < blocks * B; ++i) level[i / B] = std::min(level[i / B], index.suffixes[i].owner);
  index.minima.push_back(std::move(level));
  for (std::size_t span = 2; span <= blocks; span *= 2) {
    const std::vector<std::uint16_t>& below = index.minima.back();
    std::vector<std::uint16_t> next(blocks - span + 1);
    for (std::size_t b = 0; b < next.size(); ++b) next[b] = std::min(below[b], below[b + span / 2]);
    index.minima.push_back(std::move(next));
  }
}

void BuildNameIndex(const std::vector<std::string>& names, int count, NameIndex& index) {
  BuildNameIndex(NameTable(names), count, index);
}

int FindCandidate(const NameIndex& index, const std::string& key) {
  if (key.empty()) return -1;
  std::string upperKey = key;
  UpperCaseText(upperKey);
  const std::string_view k = upperKey;
  // The suffixes that begin with the key stand together: after those less
  // than it, before those greater than it and not beginning with it.
  const auto begins = [&](const NameIndex::Suffix& s) { return Bytes(index, s).substr(0, k.size()) == k; };
  const auto first = std::partition_point(index.suffixes.begin(), index.suffixes.end(),
                                          [&](const NameIndex::Suffix& s) { return Bytes(index, s) < k; });
  if (first == index.suffixes.end() || !begins(*first)) return -1;
  const auto end = std::partition_point(first, index.suffixes.end(), begins);
  return LeastOwner(index, static_cast<std::size_t>(first - index.suffixes.begin()),
                    static_cast<std::size_t>(end - index.suffixes.begin()));
}
