// The <math.h> routines of the DOS build, with the x87 coprocessor: rounding
// to a whole number in a chosen rounding mode.
#include <math.h>
#include <stdint.h>

namespace {

// x87 rounding-control values (control word bits 10-11).
constexpr uint16_t kRoundNearest = 0x0000;
constexpr uint16_t kRoundDown = 0x0400;
constexpr uint16_t kRoundUp = 0x0800;
constexpr uint16_t kRoundTowardZero = 0x0C00;

// X rounded to a whole number with rounding mode Mode; infinities and NaNs
// come back unchanged.
double RoundWith(double x, uint16_t mode) {
  uint16_t saved;
  asm volatile("fnstcw %0" : "=m"(saved));
  const uint16_t control = static_cast<uint16_t>((saved & ~0x0C00) | mode);
  asm volatile("fldcw %0" : : "m"(control));
  double r;
  asm volatile("frndint" : "=t"(r) : "0"(x));
  asm volatile("fldcw %0" : : "m"(saved));
  return r;
}

}  // namespace

extern "C" {

double trunc(double x) { return RoundWith(x, kRoundTowardZero); }
double nearbyint(double x) { return RoundWith(x, kRoundNearest); }
double floor(double x) { return RoundWith(x, kRoundDown); }
double ceil(double x) { return RoundWith(x, kRoundUp); }
double fabs(double x) { return __builtin_fabs(x); }

}  // extern "C"
