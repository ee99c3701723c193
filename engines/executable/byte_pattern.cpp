/*
 * Wraps memchr for 1-based positions, which leaves 0 free to mean not found.
 */
#include "engines/executable/byte_pattern.h"

#include <string.h>

int32_t FindByte(ByteSpan s, int32_t from, int32_t to, uint8_t value) {
  if (from < 1) from = 1;
  if (to > s.len) to = s.len;
  // A negative length would wrap in size_t.
  if (from > to) return 0;
  const void* hit = memchr(s.data + (from - 1), value, static_cast<size_t>(to - from + 1));
  return hit ? static_cast<int32_t>(static_cast<const uint8_t*>(hit) - s.data) + 1 : 0;
}
