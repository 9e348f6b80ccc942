// Finding a byte value in the short texts of a record, and copying them. The
// texts are a few to a few dozen bytes long, too short for memchr and memcpy
// to pay for their call. Bytes are compared many at a time, 16 in a vector
// register where the processor has SSE2, else 8 in a machine word, and the
// places found are given as the bits of a mask.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace short_bytes {

// Bit i set when p[i] is `byte`, for the 8 bytes from p.
inline unsigned Mask8(const char* p, char byte) {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kLowBits = 0x7F7F7F7F7F7F7F7FULL;
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    word ^= kOnes * static_cast<unsigned char>(byte);  // the bytes looked for are now 0
    // 0x80 in exactly the bytes that are 0, then those bits gathered into
    // the top byte in order.
    const std::uint64_t zeros = ~(((word & kLowBits) + kLowBits) | word | kLowBits);
    return static_cast<unsigned>(((zeros >> 7) * 0x0102040810204080ULL) >> 56);
  } else {
    unsigned mask = 0;
    for (int i = 0; i < 8; ++i) mask |= static_cast<unsigned>(p[i] == byte) << i;
    return mask;
  }
}

// The same for the 16 bytes from p.
inline unsigned Mask16(const char* p, char byte) {
#if defined(__SSE2__)
  const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(byte))));
#else
  return Mask8(p, byte) | Mask8(p + 8, byte) << 8;
#endif
}

}  // namespace short_bytes

// Bit i set when p[i] is `byte`, for the 64 bytes from p.
inline std::uint64_t ByteMask64(const char* p, char byte) {
  using short_bytes::Mask16;
  return static_cast<std::uint64_t>(Mask16(p, byte)) | static_cast<std::uint64_t>(Mask16(p + 16, byte)) << 16 |
         static_cast<std::uint64_t>(Mask16(p + 32, byte)) << 32 | static_cast<std::uint64_t>(Mask16(p + 48, byte)) << 48;
}

// The same for the n bytes from p (n at most 64), reading none past them:
// blocks that would run past the end are moved back to end there,
// overlapping bytes already looked at.
inline std::uint64_t ByteMask(const char* p, std::size_t n, char byte) {
  using short_bytes::Mask16;
  using short_bytes::Mask8;
  if (n >= 16) {
    std::uint64_t mask = 0;
    for (std::size_t k = 0; k < 64; k += 16) {
      const std::size_t at = std::min(k, n - 16);
      mask |= static_cast<std::uint64_t>(Mask16(p + at, byte)) << at;
    }
    return mask;
  }
  if (n >= 8) return Mask8(p, byte) | static_cast<std::uint64_t>(Mask8(p + n - 8, byte)) << (n - 8);
  std::uint64_t mask = 0;
  for (std::size_t i = 0; i < n; ++i) mask |= static_cast<std::uint64_t>(p[i] == byte) << i;
  return mask;
}

// The first `byte` in [p, end), or `end` when there is none.
inline const char* FindByte(const char* p, const char* end, char byte) {
  for (; end - p > 64; p += 64) {
    if (const std::uint64_t m = ByteMask64(p, byte)) return p + std::countr_zero(m);
  }
  const std::uint64_t m = ByteMask(p, static_cast<std::size_t>(end - p), byte);
  return m != 0 ? p + std::countr_zero(m) : end;
}

// Copies n bytes from `from` to `to`; the two may overlap. Texts of up to 32
// bytes are moved in at most two loads and two stores each.
inline void CopyBytes(char* to, const char* from, std::size_t n) {
  // Every case loads all it moves before it stores any.
  auto move = [to, from, n](auto word) {
    decltype(word) head, tail;
    std::memcpy(&head, from, sizeof word);
    std::memcpy(&tail, from + n - sizeof word, sizeof word);
    std::memcpy(to, &head, sizeof word);
    std::memcpy(to + n - sizeof word, &tail, sizeof word);
  };
  struct Bytes16 {
    char bytes[16];
  };
  if (n >= 16) {
    if (n > 32) {
      std::memmove(to, from, n);
    } else {
      move(Bytes16{});
    }
  } else if (n >= 8) {
    move(std::uint64_t{});
  } else if (n >= 4) {
    move(std::uint32_t{});
  } else if (n > 0) {
    const char first = from[0], middle = from[n / 2], last = from[n - 1];
    to[0] = first;
    to[n / 2] = middle;
    to[n - 1] = last;
  }
}
