// Shared buffer and list types, the four block sums and the hex-pattern
// search on which the identification routines rest.
// Every read of a buffer goes through ByteSpan, which never reads outside the
// bytes it was given: a position outside them reads as 0.
#ifndef ZERKON_SUPPORT_CONSTANT_H_
#define ZERKON_SUPPORT_CONSTANT_H_

#include <stdint.h>

#include "support/short_string.h"

constexpr int kEntryBufSize = 5001;
constexpr int kMaxTrojans = 2760;

// The entry-code buffer type, indices 0..5000.
typedef uint8_t einkilo[kEntryBufSize];
typedef einkilo* pEinKilo;
typedef int32_t aTrojansPtr[kMaxTrojans];
typedef uint8_t aChkTrojPtr[kMaxTrojans];

struct aWin32Trojan {
  int32_t v[4];
  ShortStr<42> name;
};

typedef uint8_t TremorBuffer[65535];
typedef TremorBuffer* TremorBufferPtr;
enum TremorState : uint8_t { TR_OK = 0, TR_NOT = 1, TR_ERROR = 2 };
struct aTwoLongInt {
  int32_t a;
  int32_t b;
};

// A read-only view of Len bytes; positions count from 1.
struct ByteSpan {
  const uint8_t* data = nullptr;
  int32_t len = 0;

  // The byte at position P (1-based); 0 when P lies outside the bytes.
  uint8_t At(int32_t p) const {
    return (p >= 1 && p <= len) ? data[p - 1] : 0;
  }
  // The little-endian word of the bytes at P and P + 1 (each 0 outside).
  uint16_t WordAt(int32_t p) const {
    return static_cast<uint16_t>(At(p) | (At(p + 1) << 8));
  }
  // The view that starts at position P of this one (empty when P is outside).
  ByteSpan From(int32_t p) const {
    ByteSpan r;
    if (p >= 1 && p <= len) {
      r.data = data + (p - 1);
      r.len = len - (p - 1);
    }
    return r;
  }
};

// The whole entry-code buffer as a span.
inline ByteSpan EntrySpan(const einkilo& buf) {
  ByteSpan s;
  s.data = buf;
  s.len = kEntryBufSize;
  return s;
}

// The block sums over the bytes from position P (1-based) of S; bytes that
// would lie outside S count as 0.
// 32 bytes, h := h*2 + byte, 32-bit.
int32_t Sum32x2(ByteSpan s, int32_t p = 1);
// 8 bytes, h := h*4 + byte, 16-bit.
uint16_t Sum8x4(ByteSpan s, int32_t p = 1);
// 16 bytes, h := h*2 + byte, 16-bit.
uint16_t Sum16x2(ByteSpan s, int32_t p = 1);
// 4 bytes, h := h*16 + byte, 16-bit.
uint16_t Sum4x16(ByteSpan s, int32_t p = 1);

// Searches Buf for the pattern Hex (hex digit pairs, either case) at a
// candidate position i < Size whose byte equals First; true with *Pos just
// past the lowest match (an empty Hex: true with *Pos = i); false with
// *Pos = 0 otherwise. Only positions inside Buf are candidates, and a
// comparison that would reach past the end of Buf does not match. Only the
// first 64 digits of Hex count. A bad hex pair (decoded only once a
// candidate exists) writes "Constant: Internal error (val)" and ends the
// program with code 2.
bool FindHexPattern(ByteSpan buf, const ShortString& hex, uint8_t first,
                    uint16_t size, uint16_t* pos);

#endif  // ZERKON_SUPPORT_CONSTANT_H_
