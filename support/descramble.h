// Detection names in the signature files are packed (frequent letter pairs
// replaced by the codes 1..29 of PairTable) and then scrambled with a key
// byte. A name is read as UnpackPairs(DescrambleString(bytes, key)) and
// written as ScrambleString(PackPairs(name), key).
#ifndef ZERKON_SUPPORT_DESCRAMBLE_H_
#define ZERKON_SUPPORT_DESCRAMBLE_H_

#include <stdint.h>

#include "support/short_string.h"

constexpr int kPairCount = 29;
// Entries 1..29 (index 0 unused), two characters each.
extern const char* const PairTable[kPairCount + 1];

// In place: byte i of S := byte i xor (length xor i), i from 1.
void XorWithLength(ShortString& s);
// The descrambled S: each byte (Key - 1 - b) mod 256, then XorWithLength.
ShortString DescrambleString(const ShortString& s, uint8_t key);
// The exact inverse of DescrambleString.
ShortString ScrambleString(const ShortString& s, uint8_t key);
// Bytes 1..29 replaced by their PairTable entry (cut at 255).
ShortString UnpackPairs(const ShortString& s);
// The pairs of PairTable, in table order, replaced by their codes.
ShortString PackPairs(const ShortString& s);

#endif  // ZERKON_SUPPORT_DESCRAMBLE_H_
