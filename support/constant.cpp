// Not yet written.
#include "support/constant.h"

int32_t Sum32x2(ByteSpan, int32_t) { return 0; }
uint16_t Sum8x4(ByteSpan, int32_t) { return 0; }
uint16_t Sum16x2(ByteSpan, int32_t) { return 0; }
uint16_t Sum4x16(ByteSpan, int32_t) { return 0; }
bool FindHexPattern(ByteSpan, const ShortString&, uint8_t, uint16_t, uint16_t* pos) {
  *pos = 0;
  return false;
}
