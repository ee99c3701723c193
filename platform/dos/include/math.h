// The part of <math.h> that the product uses, for the freestanding DOS
// build: rounding on the 80x87 (no libm is linked).
#ifndef ZERKON_PLATFORM_DOS_INCLUDE_MATH_H_
#define ZERKON_PLATFORM_DOS_INCLUDE_MATH_H_

#define isinf(x) __builtin_isinf(x)
#define isnan(x) __builtin_isnan(x)

// X rounded to an integer in the current rounding mode (half to even).
inline double nearbyint(double x) {
  double r;
  __asm__("frndint" : "=t"(r) : "0"(x));
  return r;
}

// X rounded towards zero.
inline double trunc(double x) {
  unsigned short saved, chop;
  __asm__ volatile("fnstcw %0" : "=m"(saved));
  chop = static_cast<unsigned short>(saved | 0x0C00);
  double r;
  __asm__ volatile("fldcw %2\n\tfrndint\n\tfldcw %3" : "=t"(r) : "0"(x), "m"(chop), "m"(saved));
  return r;
}

#endif  // ZERKON_PLATFORM_DOS_INCLUDE_MATH_H_
