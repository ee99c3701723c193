// Which build this code is compiled for. The product library is built twice:
// ZERKON_DOS=1 selects the DOS forms of the routines that differ between the
// builds, ZERKON_DOS=0 the Linux forms.
#ifndef ZERKON_SUPPORT_BUILD_FLAVOUR_H_
#define ZERKON_SUPPORT_BUILD_FLAVOUR_H_

#ifndef ZERKON_DOS
#error "ZERKON_DOS must be defined to 0 (Linux build) or 1 (DOS build)"
#endif

constexpr bool kDosBuild = ZERKON_DOS != 0;

// The path separator of the build.
constexpr char kPathSep = kDosBuild ? '\\' : '/';
// The line end that the build writes to the console and to text files.
constexpr const char* kLineEnd = kDosBuild ? "\r\n" : "\n";

#endif  // ZERKON_SUPPORT_BUILD_FLAVOUR_H_
