#include "dif/short_bytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Every length up to 64 and every place of the byte looked for, with the
// same byte right before and after the range: bits come only from inside.
TEST(ByteMaskTest, ExactlyTheBytesOfTheRange) {
  for (std::size_t n = 0; n <= 64; ++n) {
    for (std::size_t at = 0; at <= n; ++at) {  // at == n: none inside
      std::string bytes(n + 2, 'x');
      bytes[0] = bytes[n + 1] = '\t';
      if (at < n) bytes[1 + at] = '\t';
      if (n > 0 && at + 1 < n) bytes[n] = '\t';  // a second one, last in the range
      std::uint64_t expected = 0;
      for (std::size_t i = 0; i < n; ++i) expected |= static_cast<std::uint64_t>(bytes[1 + i] == '\t') << i;
      ASSERT_EQ(ByteMask(bytes.data() + 1, n, '\t'), expected) << n << " " << at;
      const char* first = FindByte(bytes.data() + 1, bytes.data() + 1 + n, '\t');
      ASSERT_EQ(first - bytes.data() - 1, static_cast<std::ptrdiff_t>(at)) << n << " " << at;
    }
  }
}

// Bytes with the high bit set, and neighbours of the byte looked for, are
// no match.
TEST(ByteMaskTest, OnlyThatByteValue) {
  std::string bytes(64, '\0');
  for (int i = 0; i < 64; ++i) bytes[i] = static_cast<char>(i * 4 + 1);  // 0x01, 0x05, ... 0xFD
  bytes[9] = '\n';
  bytes[40] = '\n';
  bytes[41] = '\x0B';
  bytes[42] = '\x8A';
  EXPECT_EQ(ByteMask64(bytes.data(), '\n'), (std::uint64_t{1} << 9) | (std::uint64_t{1} << 40));
  EXPECT_EQ(ByteMask(bytes.data(), 41, '\n'), (std::uint64_t{1} << 9) | (std::uint64_t{1} << 40));
  EXPECT_EQ(ByteMask(bytes.data(), 40, '\n'), std::uint64_t{1} << 9);
}

TEST(FindByteTest, LongRanges) {
  std::string bytes(300, 'a');
  for (std::size_t at : {0u, 63u, 64u, 65u, 127u, 128u, 200u, 299u}) {
    std::string b = bytes;
    b[at] = '\n';
    EXPECT_EQ(FindByte(b.data(), b.data() + b.size(), '\n') - b.data(), static_cast<std::ptrdiff_t>(at));
  }
  EXPECT_EQ(FindByte(bytes.data(), bytes.data() + bytes.size(), '\n'), bytes.data() + bytes.size());
}

// Every length, apart and overlapping: moved forward within one text (as
// tabs are taken out in place), and into a fresh buffer with its
// neighbouring bytes left alone.
TEST(CopyBytesTest, EveryLengthApartAndOverlapping) {
  std::string source;
  for (int i = 0; i < 100; ++i) source += static_cast<char>('A' + i % 26 + (i / 26) * 0x30);
  for (std::size_t n = 0; n <= 70; ++n) {
    std::string out(n + 2, '#');
    CopyBytes(out.data() + 1, source.data(), n);
    ASSERT_EQ(out.substr(1, n), source.substr(0, n)) << n;
    ASSERT_TRUE(out.front() == '#' && out.back() == '#') << n;
    for (std::size_t shift : {1u, 3u, 8u, 17u}) {
      std::string text = source;
      CopyBytes(text.data(), text.data() + shift, n);
      ASSERT_EQ(text.substr(0, n), source.substr(shift, n)) << n << " " << shift;
      ASSERT_EQ(text.substr(n), source.substr(n)) << n << " " << shift;
    }
  }
}

}  // namespace
