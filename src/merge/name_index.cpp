#include "merge/name_index.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>
#include <utility>

#include "lib/s_str.h"

namespace {

using Byte = unsigned char;

// After each name in the text: its NUL and its number in two bytes.
constexpr std::size_t kAfterName = 3;

// Byte order of two NUL-ended texts from byte `depth` on: below 0 when the
// one at `a` comes first.
int CompareFrom(const Byte* a, const Byte* b, std::size_t depth) {
  for (std::size_t i = depth;; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    if (a[i] == 0) return 0;
  }
}

// The eight bytes of a NUL-ended text from `at` on as one number that
// orders as the bytes do, those after its NUL taken as 0 (the text is
// followed by room enough to read them); `ended` is set when it holds the
// NUL.
std::uint64_t Word(const Byte* at, bool& ended) {
  std::uint64_t x;
  std::memcpy(&x, at, sizeof x);
  if constexpr (std::endian::native == std::endian::little) {
    const std::uint64_t zero = (x - 0x0101010101010101u) & ~x & 0x8080808080808080u;
    ended = zero != 0;
    if (ended) {
      const int nul = std::countr_zero(zero) / 8;  // the first NUL in byte order
      x &= nul == 7 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * (nul + 1))) - 1;
    }
    return __builtin_bswap64(x);
  } else {
    ended = false;
    for (int b = 0; b < 8; ++b) {
      if (at[b] == 0) {
        ended = true;
        x &= b == 0 ? 0 : ~std::uint64_t{0} << (8 * (8 - b));
        break;
      }
    }
    return x;
  }
}

// Whether two NUL-ended texts are the same, eight bytes at a time.
bool SameText(const Byte* a, const Byte* b) {
  for (std::size_t i = 0;; i += 8) {
    bool endA, endB;
    if (Word(a + i, endA) != Word(b + i, endB)) return false;
    if (endA) return true;
  }
}

// How many first bytes, at most `limit`, two texts share, eight at a time
// (the index's text ends in room enough to read them).
std::size_t SharedBytes(const Byte* x, const Byte* y, std::size_t limit) {
  for (std::size_t i = 0; i < limit; i += 8) {
    std::uint64_t u, v;
    std::memcpy(&u, x + i, 8);
    std::memcpy(&v, y + i, 8);
    if (u != v) {
      std::size_t same = i;
      if constexpr (std::endian::native == std::endian::little) {
        same += static_cast<std::size_t>(std::countr_zero(u ^ v)) / 8;
      } else {
        while (x[same] == y[same]) ++same;
      }
      return std::min(same, limit);
    }
  }
  return limit;
}

// How many bytes from `depth` on all of the suffixes share with the first,
// up to its end; found in one pass, however many they are.
std::size_t SharedByAll(const std::uint32_t* a, std::size_t n, std::size_t depth, const Byte* t) {
  const Byte* first = t + a[0] + depth;
  std::size_t shared = std::strlen(reinterpret_cast<const char*>(first));
  for (std::size_t i = 1; i < n && shared > 0; ++i) shared = SharedBytes(first, t + a[i] + depth, shared);
  return shared;
}

// Sorts the suffixes beginning at a[0..n) of `t`, all equal in their first
// `depth` bytes, by their bytes: a three-way partition on the byte at
// `depth`, which looks at each byte of a run of equal starts once instead
// of once per comparison. Deep or unlucky splits go to std::sort.
void SortSuffixes(std::uint32_t* a, std::size_t n, std::size_t depth, const Byte* t, int budget) {
  while (n > 1) {
    if (n < 12 || budget-- == 0) {
      std::sort(a, a + n, [&](std::uint32_t x, std::uint32_t y) { return CompareFrom(t + x, t + y, depth) < 0; });
      return;
    }
    // Bytes they all share are passed over at once (names alike in their
    // first bytes would otherwise cost a pass each).
    depth += SharedByAll(a, n, depth, t);
    auto key = [&](std::size_t i) { return t[a[i] + depth]; };
    // The median of three bytes as the pivot.
    Byte x = key(0), y = key(n / 2), z = key(n - 1);
    if (x > y) std::swap(x, y);
    if (y > z) y = std::max(x, z);
    const Byte pivot = y;
    // [0, lt) below the pivot, [lt, i) equal, [gt, n) above.
    std::size_t lt = 0, i = 0, gt = n;
    while (i < gt) {
      const Byte c = key(i);
      if (c < pivot) {
        std::swap(a[lt++], a[i++]);
      } else if (c > pivot) {
        std::swap(a[i], a[--gt]);
      } else {
        ++i;
      }
    }
    SortSuffixes(a, lt, depth, t, budget);
    SortSuffixes(a + gt, n - gt, depth, t, budget);
    if (pivot == 0) return;  // the equal run ended together: they are the same
    a += lt;
    n = gt - lt;
    ++depth;
  }
}

// The least name holding suffix i: the number after its NUL, unless a name
// holds a NUL of its own.
std::uint16_t Owner(const NameIndex& index, std::size_t i) {
  if (!index.owners.empty()) return index.owners[i];
  const char* at = index.text.data() + index.suffixes[i];
  const Byte* end = reinterpret_cast<const Byte*>(at + std::strlen(at));
  return static_cast<std::uint16_t>(end[1] | end[2] << 8);
}

// The least owner among suffixes [from, to).
std::uint16_t LeastOwner(const NameIndex& index, std::size_t from, std::size_t to) {
  constexpr std::size_t B = NameIndex::kBlock;
  std::uint16_t least = UINT16_MAX;
  const std::size_t firstWhole = (from + B - 1) / B, lastWhole = to / B;  // blocks [firstWhole, lastWhole)
  if (firstWhole >= lastWhole) {
    for (std::size_t i = from; i < to; ++i) least = std::min(least, Owner(index, i));
    return least;
  }
  for (std::size_t i = from; i < firstWhole * B; ++i) least = std::min(least, Owner(index, i));
  for (std::size_t i = lastWhole * B; i < to; ++i) least = std::min(least, Owner(index, i));
  const std::size_t blocks = lastWhole - firstWhole;
  const std::size_t k = static_cast<std::size_t>(std::bit_width(blocks)) - 1;
  const std::vector<std::uint16_t>& level = index.minima[k];
  return std::min({least, level[firstWhole], level[lastWhole - (std::size_t{1} << k)]});
}

// How many first bytes of the suffix at `s` equal those of the key, from
// byte `from` on, which are known to be equal; the key holds no NUL, so the
// end of the suffix is a difference.
std::size_t Shared(const Byte* s, std::string_view key, std::size_t from) {
  std::size_t i = from;
  while (i < key.size() && s[i] == static_cast<Byte>(key[i])) ++i;
  return i;
}

// A key holding a NUL: the names are looked through one by one.
int FindByScan(const NameIndex& index, std::string_view key) {
  const std::string_view text = index.text;
  for (std::size_t i = 1; i < index.ends.size(); ++i) {
    const std::string_view name = text.substr(index.ends[i - 1], index.ends[i] - kAfterName - index.ends[i - 1]);
    if (name.find(key) != std::string_view::npos) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

void BuildNameIndex(const NameTable& names, int count, NameIndex& index) {
  index = NameIndex();
  index.ends.assign(1, 0);
  // The candidate list holds at most 32,767 names; the owners are 16 bits.
  const int last = std::min({count, static_cast<int>(names.size()) - 1, int{UINT16_MAX}});
  if (last < 1) return;
  // Sized once: every name with its NUL and its number, a suffix for every
  // byte of a name.
  std::size_t bytes = 0;
  for (int i = 1; i <= last; ++i) bytes += names[i].size() + kAfterName;
  index.text.reserve(bytes + 8);
  index.ends.reserve(static_cast<std::size_t>(last) + 1);
  std::string upper;
  for (int i = 1; i <= last; ++i) {
    upper.assign(names[i]);
    UpperCaseText(upper);
    index.text += upper;
    index.text += '\0';
    index.text += static_cast<char>(i & 0xFF);
    index.text += static_cast<char>(i >> 8);
    index.ends.push_back(static_cast<std::uint32_t>(index.text.size()));
  }
  // Room to read eight bytes from the last suffix on.
  index.text.append(8, '\0');
  const Byte* t = reinterpret_cast<const Byte*>(index.text.data());

  std::vector<std::uint32_t> all;
  all.reserve(bytes - kAfterName * static_cast<std::size_t>(last));
  for (int i = 1; i <= last; ++i) {
    for (std::uint32_t at = index.ends[i - 1]; at + kAfterName < index.ends[i]; ++at) all.push_back(at);
  }
  SortSuffixes(all.data(), all.size(), 0, t, 2 * std::bit_width(all.size()) + 64);

  // Equal suffixes stand together; each is kept once, with its least owner.
  // The name a suffix belongs to: the number after its NUL, or, should a
  // name hold a NUL of its own, the one whose bytes hold the suffix.
  bool nulInside = false;
  for (int i = 1; i <= last && !nulInside; ++i) nulInside = names[i].find('\0') != std::string_view::npos;
  auto ownerOf = [&](std::uint32_t at) {
    if (nulInside) {
      return static_cast<std::uint16_t>(std::upper_bound(index.ends.begin(), index.ends.end(), at) - index.ends.begin());
    }
    const Byte* end = t + at + std::strlen(reinterpret_cast<const char*>(t + at));
    return static_cast<std::uint16_t>(end[1] | end[2] << 8);
  };
  // Kept in place: all[0, distinct) ends up holding each suffix once.
  std::size_t distinct = 0;
  std::vector<std::uint16_t> owners;
  std::uint16_t kept = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const std::uint16_t owner = ownerOf(all[i]);
    if (i == 0 || !SameText(t + all[distinct - 1], t + all[i])) {
      all[distinct++] = all[i];
      if (nulInside) owners.push_back(owner);
      kept = owner;
    } else if (owner < kept) {
      all[distinct - 1] = all[i];
      if (nulInside) owners.back() = owner;
      kept = owner;
    }
  }
  index.suffixes.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(distinct));
  if (nulInside) index.owners = std::move(owners);
  std::vector<std::uint32_t>().swap(all);

  constexpr std::size_t B = NameIndex::kBlock;
  const std::size_t blocks = index.suffixes.size() / B;
  if (blocks == 0) return;
  std::vector<std::uint16_t> level(blocks, UINT16_MAX);
  for (std::size_t i = 0; i < blocks * B; ++i) level[i / B] = std::min(level[i / B], Owner(index, i));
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
  if (k.find('\0') != std::string_view::npos) return FindByScan(index, k);
  const Byte* t = reinterpret_cast<const Byte*>(index.text.data());
  const std::uint32_t* s = index.suffixes.data();
  const std::size_t n = index.suffixes.size();
  // The first suffix not less than the key. Every suffix between the two
  // ends of the range shares with the key what both ends share with it.
  std::size_t lo = 0, hi = n, sharedLo = 0, sharedHi = 0;
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    const std::size_t i = Shared(t + s[mid], k, std::min(sharedLo, sharedHi));
    if (i == k.size() || t[s[mid] + i] > static_cast<Byte>(k[i])) {
      hi = mid;
      sharedHi = i;
    } else {
      lo = mid + 1;
      sharedLo = i;
    }
  }
  const std::size_t from = lo;
  auto begins = [&](std::size_t at) { return Shared(t + s[at], k, 0) == k.size(); };
  if (from == n || !begins(from)) return -1;
  // The suffixes beginning with the key run on from there; the run is
  // mostly short, so its end is sought in steps that double.
  std::size_t inside = from, step = 1;
  while (inside + step < n && begins(inside + step)) {
    inside += step;
    step *= 2;
  }
  std::size_t a = inside + 1, b = std::min(n, inside + step);  // the end lies in [a, b]
  while (a < b) {
    const std::size_t mid = a + (b - a) / 2;
    if (begins(mid)) {
      a = mid + 1;
    } else {
      b = mid;
    }
  }
  return LeastOwner(index, from, a);
}
