// The memory and string routines of the DOS runtime (platform/dos/runtime_lib.cpp):
// the part of <string.h> that the product uses, for the freestanding DOS build.
#ifndef ZERKON_PLATFORM_DOS_INCLUDE_STRING_H_
#define ZERKON_PLATFORM_DOS_INCLUDE_STRING_H_

#include <stddef.h>

extern "C" {
void* memcpy(void* dst, const void* src, size_t n);
void* memmove(void* dst, const void* src, size_t n);
void* memset(void* dst, int c, size_t n);
int memcmp(const void* a, const void* b, size_t n);
void* memchr(const void* s, int c, size_t n);
size_t strlen(const char* s);
int strcmp(const char* a, const char* b);
}

#endif  // ZERKON_PLATFORM_DOS_INCLUDE_STRING_H_
