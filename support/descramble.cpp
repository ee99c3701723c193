// Not yet written.
#include "support/descramble.h"

const char* const PairTable[kPairCount + 1] = {""};
void XorWithLength(ShortString&) {}
ShortString DescrambleString(const ShortString& s, uint8_t) { return s; }
ShortString ScrambleString(const ShortString& s, uint8_t) { return s; }
ShortString UnpackPairs(const ShortString& s) { return s; }
ShortString PackPairs(const ShortString& s) { return s; }
