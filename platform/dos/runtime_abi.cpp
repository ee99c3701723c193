// The C and C++ ABI pieces that the compiler's code calls: memory and string
// routines, the allocation operators, the static-object hooks, pure virtual
// calls and the 64-bit division helpers. Only the DOS program links this.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <new>

#include "platform/dos/divide64.h"
#include "platform/dos/dos_heap.h"
#include "platform/dos/dos_runtime.h"

namespace {

constexpr uint8_t kHeapOverflow = 203;
constexpr uint8_t kInvalidPointer = 204;
constexpr uint8_t kObjectError = 210;

// Pointers are 32 bits wide here, so the return address fits RuntimeError's address argument
// unchanged.
uint32_t Caller(void* return_address) { return reinterpret_cast<uint32_t>(return_address); }

// The throwing forms of new end here: a null from the heap stops the program with error 203, so
// their callers never see a null pointer.
void* Allocate(size_t size, void* caller) {
  void* p = HeapAlloc(DosHeap(), size);
  if (p == nullptr) RuntimeError(kHeapOverflow, Caller(caller));
  return p;
}

// A pointer that HeapFree rejects ends the program with error 204, reported at the code that used
// delete.
void Release(void* p, void* caller) {
  if (!HeapFree(DosHeap(), p)) RuntimeError(kInvalidPointer, Caller(caller));
}

}  // namespace

extern "C" {

void* memcpy(void* dst, const void* src, size_t n) {
  void* d = dst;
  // The instruction advances EDI and ESI and counts ECX down to 0, so it works on the copy d and
  // dst stays intact as the result. Bytes go in ascending order, which memmove relies on; n = 0
  // copies nothing.
  asm volatile("rep movsb" : "+D"(d), "+S"(src), "+c"(n) : : "memory");
  return dst;
}

void* memmove(void* dst, const void* src, size_t n) {
  uint8_t* d = static_cast<uint8_t*>(dst);
  const uint8_t* s = static_cast<const uint8_t*>(src);
  // An ascending copy is right unless dst starts inside the source. With s = 100 and n = 8, d = 96
  // may go forward, but d = 104 would overwrite bytes 104 to 107 before they are read, so it is
  // copied from the end.
  if (d <= s || d >= s + n) return memcpy(dst, src, n);
  for (size_t i = n; i > 0; --i) d[i - 1] = s[i - 1];
  return dst;
}

void* memset(void* dst, int c, size_t n) {
  void* d = dst;
  asm volatile("rep stosb" : "+D"(d), "+c"(n) : "a"(c) : "memory");
  return dst;
}

int memcmp(const void* a, const void* b, size_t n) {
  const uint8_t* x = static_cast<const uint8_t*>(a);
  const uint8_t* y = static_cast<const uint8_t*>(b);
  for (size_t i = 0; i < n; ++i)
    if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
  return 0;
}

void* memchr(const void* s, int c, size_t n) {
  const uint8_t* p = static_cast<const uint8_t*>(s);
  for (size_t i = 0; i < n; ++i)
    if (p[i] == static_cast<uint8_t>(c)) return const_cast<uint8_t*>(p + i);
  return nullptr;
}

size_t strlen(const char* s) {
  size_t n = 0;
  while (s[n] != 0) ++n;
  return n;
}

int strcmp(const char* a, const char* b) {
  const uint8_t* x = reinterpret_cast<const uint8_t*>(a);
  const uint8_t* y = reinterpret_cast<const uint8_t*>(b);
  while (*x != 0 && *x == *y) {
    ++x;
    ++y;
  }
  // The loop stops at the first difference or at a shared terminator. For "ab" and "abc" it
  // compares 0 with 'c' and gives -1; unsigned bytes put 0x80 and up after ASCII.
  return *x == *y ? 0 : (*x < *y ? -1 : 1);
}

// Static objects are never destroyed: the program ends through DosExit.
void* __dso_handle = nullptr;
// Returning 0 reports success although the destructor is not recorded.
int __cxa_atexit(void (*)(void*), void*, void*) { return 0; }

void __cxa_pure_virtual() { RuntimeError(kObjectError, Caller(__builtin_return_address(0))); }

uint64_t __udivmoddi4(uint64_t n, uint64_t d, uint64_t* rem) { return DivMod64U(n, d, rem); }
int64_t __divmoddi4(int64_t n, int64_t d, int64_t* rem) { return DivMod64S(n, d, rem); }
uint64_t __udivdi3(uint64_t n, uint64_t d) { return DivMod64U(n, d, nullptr); }
uint64_t __umoddi3(uint64_t n, uint64_t d) {
  uint64_t r;
  // Only the remainder is wanted; the returned quotient is dropped.
  DivMod64U(n, d, &r);
  return r;
}
int64_t __divdi3(int64_t n, int64_t d) { return DivMod64S(n, d, nullptr); }
int64_t __moddi3(int64_t n, int64_t d) {
  int64_t r;
  DivMod64S(n, d, &r);
  return r;
}

}  // extern "C"

namespace std {
const nothrow_t nothrow{};
}  // namespace std

// The return address is taken in the operator itself, so an error names the code that used new and
// not this wrapper.
void* operator new(size_t size) { return Allocate(size, __builtin_return_address(0)); }
void* operator new[](size_t size) { return Allocate(size, __builtin_return_address(0)); }
// The nothrow forms bypass Allocate: a failed allocation comes back as null instead of ending the
// program.
void* operator new(size_t size, const std::nothrow_t&) noexcept { return HeapAlloc(DosHeap(), size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return HeapAlloc(DosHeap(), size); }
void operator delete(void* p) noexcept { Release(p, __builtin_return_address(0)); }
void operator delete[](void* p) noexcept { Release(p, __builtin_return_address(0)); }
// The size is ignored; the block is released by its pointer alone.
void operator delete(void* p, size_t) noexcept { Release(p, __builtin_return_address(0)); }
void operator delete[](void* p, size_t) noexcept { Release(p, __builtin_return_address(0)); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p, __builtin_return_address(0)); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p, __builtin_return_address(0)); }
