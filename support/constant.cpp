#include "support/constant.h"

#include "support/console.h"
#include "support/k_utils.h"
#include "support/kstrings.h"

namespace {

// The decoded pattern is kept combined with this mask and unmasked for
// every comparison.
constexpr uint8_t kPatternMask = 0xA5;
// At most 32 pattern bytes (64 hex digits); further digits are ignored.
constexpr int kMaxPatternBytes = 32;

// Decodes Hex into Pattern (masked); returns the byte count. A pair that is
// not two hex digits stops the program.
int DecodePattern(const ShortString& hex, uint8_t* pattern) {
  int n = hex.size() / 2;
  if (n > kMaxPatternBytes) n = kMaxPatternBytes;
  for (int k = 1; k <= n; ++k) {
    int hi = HexDigitValue(hex.Ch(2 * k - 1));
    int lo = HexDigitValue(hex.Ch(2 * k));
    if (hi < 0 || lo < 0) {
      ConWriteLn("Constant: Internal error (val)");
      HaltProgram(2);
    }
    pattern[k - 1] = static_cast<uint8_t>((hi * 16 + lo) ^ kPatternMask);
  }
  return n;
}

}  // namespace

int32_t Sum32x2(ByteSpan s, int32_t p) {
  uint32_t h = 0;
  for (int32_t j = 0; j < 32; ++j) h = h * 2u + s.At(p + j);
  return static_cast<int32_t>(h);
}

uint16_t Sum8x4(ByteSpan s, int32_t p) {
  uint16_t h = 0;
  for (int32_t j = 0; j < 8; ++j) h = static_cast<uint16_t>(h * 4u + s.At(p + j));
  return h;
}

uint16_t Sum16x2(ByteSpan s, int32_t p) {
  uint16_t h = 0;
  for (int32_t j = 0; j < 16; ++j) h = static_cast<uint16_t>(h * 2u + s.At(p + j));
  return h;
}

uint16_t Sum4x16(ByteSpan s, int32_t p) {
  uint16_t h = 0;
  for (int32_t j = 0; j < 4; ++j) h = static_cast<uint16_t>(h * 16u + s.At(p + j));
  return h;
}

bool FindHexPattern(ByteSpan buf, const ShortString& hex, uint8_t first,
                    uint16_t size, uint16_t* pos) {
  *pos = 0;
  uint8_t pattern[kMaxPatternBytes];
  int n = 0;
  bool decoded = false;
  int32_t start = 0;
  for (;;) {
    // The next candidate below Size; only bytes inside Buf can be one.
    int32_t i = start + 1;
    while (i < size && !(i <= buf.len && buf.At(i) == first)) ++i;
    if (i >= size) return false;

    if (hex.empty()) {
      *pos = static_cast<uint16_t>(i);
      return true;
    }
    if (!decoded) {
      n = DecodePattern(hex, pattern);
      decoded = true;
    }
    // Every byte is compared; one past the end of Buf is a mismatch.
    bool equal = true;
    for (int k = 1; k <= n; ++k) {
      int32_t at = i + k - 1;
      if (at > buf.len || buf.At(at) != (pattern[k - 1] ^ kPatternMask)) equal = false;
    }
    if (equal) {
      *pos = static_cast<uint16_t>(i + n);
      return true;
    }
    start = i;
  }
}
