#include "engines/executable/hex_trigger.h"

#include <string.h>

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

uint8_t HexByte(const char* two) {
  return static_cast<uint8_t>(HexValue(two[0]) * 16 + HexValue(two[1]));
}

}  // namespace

// The same result as one FindHexPattern over the part with the limit W: the
// candidates (bytes equal to the pattern's first byte below W) are found
// with memchr inside the part's bytes, and only those whose next byte also
// agrees are handed to FindHexPattern, as a part of their own that begins at
// the candidate with the limit 2 (so that the candidate alone is compared,
// up to the end of the buffer as before).
bool FindTriggerFrom(ByteSpan buf, int32_t x, int32_t w, const char* hex, uint16_t* r) {
  *r = 0;
  if (w < 2 || x < 1 || x > buf.len || !hex[0] || !hex[1]) return false;
  if (w > 0xFFFF) w = 0xFFFF;
  const ByteSpan part = buf.From(x);
  const uint8_t first = HexByte(hex);
  const bool has_second = hex[2] && hex[3];
  const uint8_t second = has_second ? HexByte(hex + 2) : 0;
  // Candidates lie at part positions 1 .. W - 1 within the part.
  const int32_t last = w - 1 < part.len ? w - 1 : part.len;
  const uint8_t* at = part.data;
  const uint8_t* end = part.data + last;
  while (at < end) {
    const void* hit = memchr(at, first, static_cast<size_t>(end - at));
    if (!hit) return false;
    const int32_t i = static_cast<int32_t>(static_cast<const uint8_t*>(hit) - part.data) + 1;
    if (!has_second || part.At(i + 1) == second) {
      uint16_t r0 = 0;
      if (FindHexPattern(part.From(i), ShortString(hex), first, 2, &r0)) {
        *r = static_cast<uint16_t>(i - 1 + r0);
        return true;
      }
    }
    at = part.data + i;
  }
  return false;
}
