// The floating-point routines of <math.h> that the product uses, for the
// freestanding DOS build (platform/dos/runtime_math.cpp, x87 code).
#ifndef ZERKON_PLATFORM_DOS_INCLUDE_MATH_H_
#define ZERKON_PLATFORM_DOS_INCLUDE_MATH_H_

extern "C" {
double trunc(double x);
double nearbyint(double x);
double floor(double x);
double ceil(double x);
double fabs(double x);
}

#define isinf(x) __builtin_isinf(x)
#define isnan(x) __builtin_isnan(x)
#define isfinite(x) __builtin_isfinite(x)
#define HUGE_VAL (__builtin_huge_val())
#define INFINITY (__builtin_inff())
#define NAN (__builtin_nanf(""))

#endif  // ZERKON_PLATFORM_DOS_INCLUDE_MATH_H_
