#include "merge/name_index.h"

#include <algorithm>
#include <cstring>

#include "lib/s_str.h"

namespace {

std::uint64_t Pack(const char* bytes, std::size_t length) {
  std::uint64_t word = 0;
  std::memcpy(&word, bytes, length);
  return word;
}

std::size_t SlotOf(std::uint64_t bytes, std::size_t length, std::size_t mask) {
  // The finaliser of splitmix64: every bit of the run reaches the low bits.
  std::uint64_t h = bytes ^ (static_cast<std::uint64_t>(length) << 59);
  h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ULL;
  h = (h ^ (h >> 27)) * 0x94D049BB133111EBULL;
  return static_cast<std::size_t>(h ^ (h >> 31)) & mask;
}

// The slot holding the run, or the empty slot where it would go.
std::size_t Probe(const std::vector<NameIndex::Slot>& slots, std::uint64_t bytes, std::size_t length) {
  const std::size_t mask = slots.size() - 1;
  std::size_t s = SlotOf(bytes, length, mask);
  while (slots[s].length != 0 && (slots[s].bytes != bytes || slots[s].length != length)) s = (s + 1) & mask;
  return s;
}

void Grow(NameIndex& index) {
  std::vector<NameIndex::Slot> old(std::max<std::size_t>(64, index.slots.size() * 2));
  old.swap(index.slots);
  for (const NameIndex::Slot& slot : old) {
    if (slot.length != 0) index.slots[Probe(index.slots, slot.bytes, slot.length)] = slot;
  }
}

void Add(NameIndex& index, const char* run, std::size_t length, std::int32_t candidate) {
  if ((index.used + 1) * 2 > index.slots.size()) Grow(index);
  const std::uint64_t bytes = Pack(run, length);
  NameIndex::Slot& slot = index.slots[Probe(index.slots, bytes, length)];
  if (slot.length == 0) {
    slot = {bytes, static_cast<std::uint32_t>(length), candidate, static_cast<std::uint32_t>(index.holders.size())};
    index.holders.push_back({candidate});
    ++index.used;
  } else if (index.holders[slot.holders].back() != candidate) {
    index.holders[slot.holders].push_back(candidate);
  }
}

}  // namespace

void BuildNameIndex(const std::vector<std::string>& names, int count, NameIndex& index) {
  index = NameIndex();
  Grow(index);
  index.upperNames.assign(1, std::string());
  const int last = std::min<int>(count, static_cast<int>(names.size()) - 1);
  for (int i = 1; i <= last; ++i) {
    std::string upper = names[i];
    UpperCaseText(upper);
    for (std::size_t start = 0; start < upper.size(); ++start) {
      const std::size_t longest = std::min(NameIndex::kRunLength, upper.size() - start);
      for (std::size_t len = 1; len <= longest; ++len) Add(index, upper.data() + start, len, i);
    }
    index.upperNames.push_back(std::move(upper));
  }
}

int FindCandidate(const NameIndex& index, const std::string& key) {
  if (key.empty()) return -1;
  std::string upperKey = key;
  UpperCaseText(upperKey);
  const std::size_t run = std::min(upperKey.size(), NameIndex::kRunLength);
  const NameIndex::Slot& slot = index.slots[Probe(index.slots, Pack(upperKey.data(), run), run)];
  if (slot.length == 0) return -1;
  if (upperKey.size() <= NameIndex::kRunLength) return slot.first;
  // A longer key: among the names holding its first bytes.
  for (std::int32_t i : index.holders[slot.holders]) {
    if (index.upperNames[i].find(upperKey) != std::string::npos) return i;
  }
  return -1;
}
