/*
 * Builds 64-bit division from the processor's 64-by-32-bit divide. A divisor below 2^32 takes one
 * or two such steps, a larger one a shift-and-subtract loop. The signed form divides magnitudes
 * through the unsigned one and then restores the signs.
 */
#include "platform/dos/divide64.h"

namespace {

// (Hi:Lo) / D with Hi < D: one processor division.
uint32_t Divide96(uint32_t hi, uint32_t lo, uint32_t d, uint32_t* rem) {
  uint32_t q = lo;
  uint32_t r = hi;
  // EDX:EAX is the dividend; a quotient over 32 bits would fault, hence Hi < D.
  asm("divl %2" : "+a"(q), "+d"(r) : "rm"(d) : "cc");
  *rem = r;
  return q;
}

}  // namespace

uint64_t DivMod64U(uint64_t n, uint64_t d, uint64_t* rem) {
  const uint32_t n_hi = static_cast<uint32_t>(n >> 32);
  const uint32_t n_lo = static_cast<uint32_t>(n);
  uint64_t q;
  uint64_t r;
  if ((d >> 32) == 0) {
    const uint32_t d32 = static_cast<uint32_t>(d);
    uint32_t r32;
    if (n_hi < d32) {
      q = Divide96(n_hi, n_lo, d32, &r32);  // d32 = 0 cannot come here
    } else {
      // For 5 * 2^32 + 7 over 3, q_hi is 1 with 2 left, and (2:7) / 3 gives the low half.
      const uint32_t q_hi = Divide96(0, n_hi, d32, &r32);  // faults for d32 = 0
      const uint32_t q_lo = Divide96(r32, n_lo, d32, &r32);
      q = (static_cast<uint64_t>(q_hi) << 32) | q_lo;
    }
    r = r32;
  } else {
    // D has 33 or more bits, so the quotient fits in 32 bits.
    q = 0;
    r = 0;
    for (int bit = 63; bit >= 0; --bit) {
      // The bit shifted out of r still counts when D exceeds 2^63.
      const uint64_t carry = r >> 63;
      r = (r << 1) | ((n >> bit) & 1u);
      if (carry != 0 || r >= d) {
        r -= d;
        q |= static_cast<uint64_t>(1) << bit;
      }
    }
  }
  if (rem != nullptr) *rem = r;
  return q;
}

int64_t DivMod64S(int64_t n, int64_t d, int64_t* rem) {
  const bool n_negative = n < 0;
  const bool d_negative = d < 0;
  const uint64_t un = n_negative ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  const uint64_t ud = d_negative ? 0 - static_cast<uint64_t>(d) : static_cast<uint64_t>(d);
  uint64_t ur;
  uint64_t uq = DivMod64U(un, ud, &ur);
  if (n_negative != d_negative) uq = 0 - uq;
  // The remainder follows the dividend: -7 / 2 gives -3 and -1.
  if (n_negative) ur = 0 - ur;
  if (rem != nullptr) *rem = static_cast<int64_t>(ur);
  return static_cast<int64_t>(uq);
}
