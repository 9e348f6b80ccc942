#include "merge/name_index.h"

#include <algorithm>
#include <bit>
#include <string_view>

#include "lib/s_str.h"

namespace {

std::string_view SuffixBytes(const NameIndex& index, const NameIndex::Suffix& s) {
  return std::string_view(index.text).substr(s.at, index.ends[s.owner] - s.at);
}

// Byte order of two short texts, compared in place (names are a few dozen
// bytes at most: a library call per comparison would cost more than the
// comparison): below 0 when a comes first, 0 when equal.
int CompareShort(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// The least owner among suffixes [from, to).
std::uint32_t LeastOwner(const NameIndex& index, std::size_t from, std::size_t to) {
  constexpr std::size_t B = NameIndex::kBlock;
  std::uint32_t least = UINT32_MAX;
  const std::size_t firstWhole = (from + B - 1) / B, lastWhole = to / B;  // blocks [firstWhole, lastWhole)
  if (firstWhole >= lastWhole) {
    for (std::size_t i = from; i < to; ++i) least = std::min(least, index.suffixes[i].owner);
    return least;
  }
  for (std::size_t i = from; i < firstWhole * B; ++i) least = std::min(least, index.suffixes[i].owner);
  for (std::size_t i = lastWhole * B; i < to; ++i) least = std::min(least, index.suffixes[i].owner);
  const std::size_t blocks = lastWhole - firstWhole;
  const std::size_t k = static_cast<std::size_t>(std::bit_width(blocks)) - 1;
  const std::vector<std::uint32_t>& level = index.minima[k];
  return std::min({least, level[firstWhole], level[lastWhole - (std::size_t{1} << k)]});
}

}  // namespace

void BuildNameIndex(const std::vector<std::string>& names, int count, NameIndex& index) {
  index = NameIndex();
  index.ends.assign(1, 0);
  const int last = std::min<int>(count, static_cast<int>(names.size()) - 1);
  // Sized once: a suffix for every byte of every name.
  std::size_t bytes = 0;
  for (int i = 1; i <= last; ++i) bytes += names[i].size();
  index.text.reserve(bytes);
  index.ends.reserve(static_cast<std::size_t>(std::max(last, 0)) + 1);
  index.suffixes.reserve(bytes);
  std::string upper;
  for (int i = 1; i <= last; ++i) {
    upper = names[i];
    UpperCaseText(upper);
    const std::uint32_t start = static_cast<std::uint32_t>(index.text.size());
    index.text += upper;
    index.ends.push_back(static_cast<std::uint32_t>(index.text.size()));
    for (std::uint32_t at = start; at < index.text.size(); ++at) {
      index.suffixes.push_back({at, static_cast<std::uint32_t>(i)});
    }
  }
  std::sort(index.suffixes.begin(), index.suffixes.end(),
            [&index](const NameIndex::Suffix& a, const NameIndex::Suffix& b) {
              return CompareShort(SuffixBytes(index, a), SuffixBytes(index, b)) < 0;
            });
  constexpr std::size_t B = NameIndex::kBlock;
  const std::size_t blocks = index.suffixes.size() / B;
  if (blocks == 0) return;
  std::vector<std::uint32_t> level(blocks, UINT32_MAX);
  for (std::size_t i = 0; i < blocks * B; ++i) {
    level[i / B] = std::min(level[i / B], index.suffixes[i].owner);
  }
  index.minima.push_back(std::move(level));
  for (std::size_t span = 2; span <= blocks; span *= 2) {
    const std::vector<std::uint32_t>& below = index.minima.back();
    std::vector<std::uint32_t> next(blocks - span + 1);
    for (std::size_t b = 0; b < next.size(); ++b) next[b] = std::min(below[b], below[b + span / 2]);
    index.minima.push_back(std::move(next));
  }
}

int FindCandidate(const NameIndex& index, const std::string& key) {
  if (key.empty()) return -1;
  std::string upperKey = key;
  UpperCaseText(upperKey);
  const std::string_view k = upperKey;
  const auto begin = index.suffixes.begin(), end = index.suffixes.end();
  // The suffixes that begin with the key stand together from the first
  // that is not less than it.
  const auto from = std::partition_point(
      begin, end, [&](const NameIndex::Suffix& s) { return CompareShort(SuffixBytes(index, s), k) < 0; });
  const auto to = std::partition_point(from, end, [&](const NameIndex::Suffix& s) {
    return CompareShort(SuffixBytes(index, s).substr(0, k.size()), k) == 0;
  });
  if (from == to) return -1;
  return static_cast<int>(LeastOwner(index, static_cast<std::size_t>(from - begin), static_cast<std::size_t>(to - begin)));
}
