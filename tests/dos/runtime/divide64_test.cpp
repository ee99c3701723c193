// The 64-bit division of the DOS runtime against the host's own division.
#include "platform/dos/divide64.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>

namespace {

// Checks DivMod64U and DivMod64S by comparing quotient and remainder with the results of / and %.
// Fixed rows cover the boundaries of operand size and sign, and a seeded random run covers mixed
// widths. Cases that the operators cannot serve as a reference for, such as the lowest value
// divided by -1, have their expected results written out.
TEST(Divide64Test, UnsignedEdgeCases) {
  struct Row {
    uint64_t n, d;
  };
  const Row rows[] = {
      {0, 1},
      {1, 1},
      {0xFFFFFFFFFFFFFFFFull, 1},
      {0xFFFFFFFFFFFFFFFFull, 0xFFFFFFFFFFFFFFFFull},
      {0xFFFFFFFFFFFFFFFEull, 0xFFFFFFFFFFFFFFFFull},
      {0xFFFFFFFFFFFFFFFFull, 0xFFFFFFFFull},           // divisor of 32 bits, high part >= it
      {0x00000000FFFFFFFEull, 0xFFFFFFFFull},           // high part below the divisor
      {0xFFFFFFFFFFFFFFFFull, 0x100000000ull},          // the smallest 33-bit divisor
      {0x8000000000000000ull, 0x8000000000000001ull},   // remainder with the top bit set
      {0xFFFFFFFFFFFFFFFFull, 0x8000000000000000ull},
      {0xFEDCBA9876543210ull, 0x12345ull},
      {0xFEDCBA9876543210ull, 0x100000001ull},
  };
  for (const Row& r : rows) {
    // A start value that no row expects as its remainder, so a call that leaves rem unwritten
    // fails.
    uint64_t rem = 12345;
    EXPECT_EQ(DivMod64U(r.n, r.d, &rem), r.n / r.d) << r.n << " / " << r.d;
    EXPECT_EQ(rem, r.n % r.d) << r.n << " % " << r.d;
  }
  // The remainder pointer may be null.
  EXPECT_EQ(DivMod64U(100, 7, nullptr), 14u);
}

// The remainder takes the sign of the dividend: -7 / 2 is -3 rest -1, and 7 / -2 is -3 rest 1.
TEST(Divide64Test, SignedRoundsTowardZero) {
  struct Row {
    int64_t n, d;
  };
  const int64_t kMin = std::numeric_limits<int64_t>::min();
  const int64_t kMax = std::numeric_limits<int64_t>::max();
  const Row rows[] = {
      {-7, 2}, {7, -2}, {-7, -2}, {7, 2}, {kMin, 1}, {kMin, kMax}, {kMax, kMin},
      {kMin, 2}, {-1234567890123456789ll, 987654321}, {-1234567890123456789ll, -7},
  };
  for (const Row& r : rows) {
    int64_t rem = 0;
    EXPECT_EQ(DivMod64S(r.n, r.d, &rem), r.n / r.d) << r.n << " / " << r.d;
    EXPECT_EQ(rem, r.n % r.d) << r.n << " % " << r.d;
  }
  int64_t rem = 1;
  // The true quotient, 2^63, does not fit in int64_t and the / operator is undefined here, so this
  // pair cannot join the rows.
  EXPECT_EQ(DivMod64S(kMin, -1, &rem), kMin);  // wraps, as stated
  EXPECT_EQ(rem, 0);
}

TEST(Divide64Test, RandomOperandsOfEveryWidth) {
  std::mt19937_64 random(42);
  for (int i = 0; i < 200000; ++i) {
    const int n_bits = 1 + static_cast<int>(random() % 64);
    const int d_bits = 1 + static_cast<int>(random() % 64);
    // Drawing the width first gives small operands a fair share; plain 64-bit draws would nearly
    // all be large. Width 1 shifts by 63 and leaves 0 or 1.
    const uint64_t n = random() >> (64 - n_bits);
    uint64_t d = random() >> (64 - d_bits);
    if (d == 0) d = 1;
    uint64_t rem;
    ASSERT_EQ(DivMod64U(n, d, &rem), n / d) << n << " / " << d;
    ASSERT_EQ(rem, n % d) << n << " % " << d;
    const int64_t sn = static_cast<int64_t>(n) * ((random() & 1) ? -1 : 1);
    // Halving keeps the value below 2^63, so the cast cannot turn it negative, and the low bit
    // keeps it from being 0: d = 1 gives 1, d = 8 gives 5.
    const int64_t sd = static_cast<int64_t>(d >> 1 | 1) * ((random() & 1) ? -1 : 1);
    int64_t srem;
    ASSERT_EQ(DivMod64S(sn, sd, &srem), sn / sd) << sn << " / " << sd;
    ASSERT_EQ(srem, sn % sd) << sn << " % " << sd;
  }
}

}  // namespace
