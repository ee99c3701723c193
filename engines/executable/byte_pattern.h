// Byte sets and byte patterns of the identifiers' tables, written as text and
// turned into data when the program is compiled.
//
// A set text lists values and ranges in hex, separated by blanks or "/":
// "09 2E 40-4F 75", "80/C0". A pattern text is a sequence of blank-separated
// tokens, each naming the byte at the next offset: "??" any byte, otherwise a
// set ("B8-BF", "B9/BB/BE/BF", "8D/B8-BF"); "@N" (decimal) moves the next
// offset to N. "1E BB ?? ?? 0E" tests offsets 0, 1 and 4; "BB @2 01 @5 80"
// tests offsets 0, 2 and 5.
#ifndef ZERKON_ENGINES_EXECUTABLE_BYTE_PATTERN_H_
#define ZERKON_ENGINES_EXECUTABLE_BYTE_PATTERN_H_

#include <stdint.h>

#include "support/constant.h"

// Called only for a malformed table text; being neither constexpr nor
// defined, it makes such a table fail to compile.
void MalformedPatternText();

// A set of byte values.
struct ByteSet {
  uint8_t bits[32] = {};

  // True when B is in the set.
  constexpr bool Has(uint8_t b) const { return (bits[b >> 3] >> (b & 7)) & 1; }
  // Adds the values Lo to Hi.
  constexpr void AddRange(int lo, int hi) {
    for (int v = lo; v <= hi; ++v) bits[v >> 3] |= static_cast<uint8_t>(1u << (v & 7));
  }
};

namespace byte_pattern_text {

constexpr int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reads two hex digits at *At; a malformed text does not compile.
constexpr int HexByte(const char* text, int* at) {
  int hi = HexDigit(text[*at]);
  int lo = hi < 0 ? -1 : HexDigit(text[*at + 1]);
  if (hi < 0 || lo < 0) MalformedPatternText();
  *at += 2;
  return hi * 16 + lo;
}

// Reads one set token ("B8-BF/C0") at *At into Set; stops at a blank or the end.
constexpr void SetToken(const char* text, int* at, ByteSet* set) {
  for (;;) {
    int lo = HexByte(text, at);
    int hi = lo;
    if (text[*at] == '-') {
      ++*at;
      hi = HexByte(text, at);
      if (hi < lo) MalformedPatternText();
    }
    set->AddRange(lo, hi);
    if (text[*at] != '/') return;
    ++*at;
  }
}

}  // namespace byte_pattern_text

// The set written as Text ("09 2E 40-4F 75 80 B8-BF").
constexpr ByteSet MakeByteSet(const char* text) {
  ByteSet set;
  int at = 0;
  while (text[at]) {
    if (text[at] == ' ' || text[at] == '/') {
      ++at;
      continue;
    }
    byte_pattern_text::SetToken(text, &at, &set);
  }
  return set;
}

// One tested byte of a pattern: its offset and the values it may hold.
struct PatternByte {
  uint8_t offset = 0;
  ByteSet values;
};

constexpr int kMaxPatternBytes = 20;

// The tested bytes of a pattern, by offset from the position it is tried at.
struct BytePattern {
  uint8_t count = 0;
  PatternByte at[kMaxPatternBytes] = {};
};

// The pattern written as Text (see the top of this file).
constexpr BytePattern MakePattern(const char* text) {
  BytePattern pat;
  int at = 0;
  int offset = 0;
  while (text[at]) {
    char c = text[at];
    if (c == ' ') {
      ++at;
    } else if (c == '?') {
      if (text[at + 1] != '?') MalformedPatternText();
      at += 2;
      ++offset;
    } else if (c == '@') {
      ++at;
      offset = 0;
      if (text[at] < '0' || text[at] > '9') MalformedPatternText();
      while (text[at] >= '0' && text[at] <= '9') offset = offset * 10 + (text[at++] - '0');
    } else {
      if (pat.count == kMaxPatternBytes || offset > 255) MalformedPatternText();
      PatternByte& b = pat.at[pat.count++];
      b.offset = static_cast<uint8_t>(offset);
      byte_pattern_text::SetToken(text, &at, &b.values);
      ++offset;
    }
  }
  return pat;
}

// True when every tested byte of Pat holds at position P of S onwards; a
// tested byte that would lie outside S makes the pattern not match. An empty
// pattern matches anywhere.
inline bool PatternAt(ByteSpan s, int32_t p, const BytePattern& pat) {
  for (int i = 0; i < pat.count; ++i) {
    const PatternByte& b = pat.at[i];
    int32_t q = p + b.offset;
    if (q < 1 || q > s.len || !b.values.Has(s.data[q - 1])) return false;
  }
  return true;
}

// The first position from From to To (both inside or clamped to S) whose
// byte is Value; 0 when there is none.
int32_t FindByte(ByteSpan s, int32_t from, int32_t to, uint8_t value);

// True when the byte at position P of S is in Set (a position outside S
// reads as 0).
inline bool InSet(ByteSpan s, int32_t p, const ByteSet& set) { return set.Has(s.At(p)); }

#endif  // ZERKON_ENGINES_EXECUTABLE_BYTE_PATTERN_H_
