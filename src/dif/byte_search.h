// Finding one byte value in the short texts of a record. The texts are a few
// to a few dozen bytes long, too short for memchr to pay for its call, so
// the bytes are compared many at a time: 16 in a vector register where the
// processor has SSE2, else 8 in a machine word.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace byte_search {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// The high bit of every byte of the 8 at `p` that equals the byte repeated
// in `pattern`. The lowest bit set marks the first of them exactly; bits
// above it may be set by its borrow and are not to be looked at.
inline std::uint64_t WordMatches(const char* p, std::uint64_t pattern) {
  std::uint64_t word;
  std::memcpy(&word, p, 8);
  word ^= pattern;  // the bytes looked for are now zero
  return (word - kOnes) & ~word & kHighBits;
}

// 0x80 in exactly the bytes of the 8 at `p` that equal the byte repeated in
// `pattern`.
inline std::uint64_t ExactWordMatches(const char* p, std::uint64_t pattern) {
  constexpr std::uint64_t kLowBits = ~kHighBits;
  std::uint64_t word;
  std::memcpy(&word, p, 8);
  word ^= pattern;
  return ~(((word & kLowBits) + kLowBits) | word | kLowBits);
}

}  // namespace byte_search

// Bit i set when p[i] is `byte`, for the 64 bytes from p (all readable).
inline std::uint64_t ByteMask64(const char* p, char byte) {
  using namespace byte_search;
#if defined(__SSE2__)
  const __m128i pattern = _mm_set1_epi8(byte);
  std::uint64_t mask = 0;
  for (int k = 0; k < 64; k += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
    mask |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, pattern)))) << k;
  }
  return mask;
#else
  std::uint64_t mask = 0;
  if constexpr (std::endian::native == std::endian::little) {
    const std::uint64_t pattern = kOnes * static_cast<unsigned char>(byte);
    for (int k = 0; k < 64; k += 8) {
      // The high bit of each byte gathered into the top byte, in order.
      const std::uint64_t bits = ((ExactWordMatches(p + k, pattern) >> 7) * 0x0102040810204080ULL) >> 56;
      mask |= bits << k;
    }
  } else {
    for (int k = 0; k < 64; ++k) mask |= static_cast<std::uint64_t>(p[k] == byte) << k;
  }
  return mask;
#endif
}

// The first `byte` in [p, end), or `end` when there is none. Only the bytes
// of the range are read: its last block is the one that ends at `end`,
// overlapping bytes that did not match.
inline const char* FindByte(const char* p, const char* end, char byte) {
  using namespace byte_search;
#if defined(__SSE2__)
  if (end - p >= 16) {
    const __m128i pattern = _mm_set1_epi8(byte);
    auto matches = [&pattern](const char* at) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, pattern)));
    };
    for (; end - p > 16; p += 16) {
      if (unsigned m = matches(p)) return p + std::countr_zero(m);
    }
    p = end - 16;
    const unsigned m = matches(p);
    return m != 0 ? p + std::countr_zero(m) : end;
  }
#endif
  if constexpr (std::endian::native == std::endian::little) {
    if (end - p >= 8) {
      const std::uint64_t pattern = kOnes * static_cast<unsigned char>(byte);
      for (; end - p > 8; p += 8) {
        if (std::uint64_t m = WordMatches(p, pattern)) return p + std::countr_zero(m) / 8;
      }
      p = end - 8;
      const std::uint64_t m = WordMatches(p, pattern);
      return m != 0 ? p + std::countr_zero(m) / 8 : end;
    }
  }
  while (p < end && *p != byte) ++p;
  return p;
}
