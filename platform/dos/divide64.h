// 64-bit division for the 32-bit DOS build, written with 32-bit divisions,
// shifts and subtractions only (the compiler's helpers call these).
#ifndef ZERKON_PLATFORM_DOS_DIVIDE64_H_
#define ZERKON_PLATFORM_DOS_DIVIDE64_H_

#include <stdint.h>

// N / D, and *Rem = N % D when Rem is not nullptr. D = 0 raises the
// processor's division fault, like a 32-bit division by zero.
uint64_t DivMod64U(uint64_t n, uint64_t d, uint64_t* rem);
// N / D rounded toward zero, *Rem with the sign of N; INT64_MIN / -1 wraps to
// INT64_MIN with remainder 0.
int64_t DivMod64S(int64_t n, int64_t d, int64_t* rem);

#endif  // ZERKON_PLATFORM_DOS_DIVIDE64_H_
