#include "archive_store/folded_scan.h"

#include <immintrin.h>

#include <cassert>
#include <cstring>

namespace {

// Whether the needle (of two bytes or more) begins at `at`, its first and
// last byte known to be there.
inline bool Holds(const char* at, std::string_view needle) {
  return std::memcmp(at + 1, needle.data() + 1, needle.size() - 2) == 0;
}

// The places from `i` on a byte at a time.
std::size_t Rest(const char* p, std::size_t size, std::size_t i, std::string_view needle) {
  for (const std::size_t last = size - needle.size(); i <= last; ++i) {
    if (p[i] == needle.front() && p[i + needle.size() - 1] == needle.back() && Holds(p + i, needle)) return i;
  }
  return size;
}

// 16 or 32 places at a time while the bytes at the last byte's offset lie
// inside the block; then the rest one by one.
std::size_t ScanSse2(const char* p, std::size_t size, std::size_t i, std::string_view needle) {
  const std::size_t n = needle.size();
  const __m128i first = _mm_set1_epi8(needle.front()), end = _mm_set1_epi8(needle.back());
  for (; i + 16 + n - 1 <= size; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + n - 1));
    for (unsigned mask = static_cast<unsigned>(
             _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, end))));
         mask != 0; mask &= mask - 1) {
      const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(mask));
      if (Holds(p + at, needle)) return at;
    }
  }
  return Rest(p, size, i, needle);
}

__attribute__((target("avx2"))) std::size_t ScanAvx2(const char* p, std::size_t size, std::size_t i,
                                                     std::string_view needle) {
  const std::size_t n = needle.size();
  const __m256i first = _mm256_set1_epi8(needle.front()), end = _mm256_set1_epi8(needle.back());
  for (; i + 32 + n - 1 <= size; i += 32) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + n - 1));
    for (unsigned mask = static_cast<unsigned>(
             _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(b, end))));
         mask != 0; mask &= mask - 1) {
      const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(mask));
      if (Holds(p + at, needle)) return at;
    }
  }
  return Rest(p, size, i, needle);
}

}  // namespace

std::size_t FindFolded(std::string_view block, std::size_t from, std::string_view needle) {
  assert(!needle.empty());
  const std::size_t n = needle.size();
  if (block.size() < n || from > block.size() - n) return block.size();
  const char* const p = block.data();
  if (n == 1) {
    const void* at = std::memchr(p + from, needle[0], block.size() - from);
    return at ? static_cast<std::size_t>(static_cast<const char*>(at) - p) : block.size();
  }
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2 ? ScanAvx2(p, block.size(), from, needle) : ScanSse2(p, block.size(), from, needle);
}
