// Figures for the helper library: the character walkers must grow linearly
// with the text, and a warmed-up list lookup must not allocate.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "lib/s_find2.h"
#include "lib/s_str.h"

namespace {
// Raised by the replaced operator new below; main takes the difference between two readings. It is
// a plain counter, enough for the single thread here.
std::size_t allocations = 0;
}

// Replaces the global operator new for the whole program, so allocations made inside the library
// count too; the default array form also ends up here.
void* operator new(std::size_t size) {
  ++allocations;
  // malloc(0) may return null, which would look like a failure, so an empty request asks for one
  // byte.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

double Seconds(const std::chrono::steady_clock::time_point& since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Kana, tabs and ASCII mixed, with a NUL only at the very end.
std::string MixedText(std::size_t bytes) {
  std::string text;
  text.reserve(bytes + 1);
  while (text.size() + 4 <= bytes) text += "\x82\xA0\tA";
  // Each group is 4 bytes, so 1048576 gives 262144 groups and, with this NUL, 1048577 bytes, just
  // what was reserved.
  text += '\0';
  return text;
}

}  // namespace

int main() {
  const std::string tab = "\t";
  // Built by count, because a std::string made from the literal "\0" would be empty.
  const std::string nul(1, '\0');
  // Linear growth shows as a steady MB/s over the three sizes.
  for (std::size_t bytes : {std::size_t{1} << 20, std::size_t{8} << 20, std::size_t{32} << 20}) {
    const std::string text = MixedText(bytes);
    auto start = std::chrono::steady_clock::now();
    const std::string removed = RemoveChar(text, tab);
    const double removeSeconds = Seconds(start);
    start = std::chrono::steady_clock::now();
    const std::string before = TextBefore(text, nul);
    const double beforeSeconds = Seconds(start);
    std::printf("%9zu bytes: RemoveChar %.4f s (%.0f MB/s), TextBefore %.4f s (%.0f MB/s) [%zu %zu]\n",
                text.size(), removeSeconds, text.size() / removeSeconds / 1e6, beforeSeconds,
                text.size() / beforeSeconds / 1e6, removed.size(), before.size());
  }

  // Slot 0 stays empty so that entry i carries number i, matching the range 1 to 30000 passed
  // below.
  std::vector<std::string> table(1);
  for (int i = 1; i <= 30000; ++i) table.push_back("description_file_" + std::to_string(i) + ".iff");
  // Apart from case, this text occurs only in entry 29999, near the end of the table.
  const std::string key = "FILE_29999.";
  FindInList(table, key, 1, 30000, 1, 0);  // warm up the folding buffers
  // Read after the warm-up call, so its allocations are left out; anything added before the second
  // reading must not allocate.
  const std::size_t before = allocations;
  const auto start = std::chrono::steady_clock::now();
  int found = 0;
  constexpr int kRounds = 100;
  for (int round = 0; round < kRounds; ++round) found = FindInList(table, key, 1, 30000, 1, 0);
  const double seconds = Seconds(start);
  const std::size_t made = allocations - before;
  std::printf("FindInList, ignore case, 30000 entries: %.2f ms per call, %zu allocations in %d calls"
              " (found %d)\n",
              seconds / kRounds * 1e3, made, kRounds, found);
  // Only allocations decide the exit status; the times are just printed.
  return made == 0 ? 0 : 1;
}
