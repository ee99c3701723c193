#include "engines/executable/byte_pattern.h"

bool PatternAt(ByteSpan s, int32_t p, const BytePattern& pat) {
  for (int i = 0; i < pat.count; ++i) {
    const PatternByte& b = pat.at[i];
    int32_t q = p + b.offset;
    if (q < 1 || q > s.len) return false;
    if (!b.values.Has(s.data[q - 1])) return false;
  }
  return true;
}
