#include "support/descramble.h"

// The letter pairs that detection names use most, most frequent first
// (earlier entries win when PackPairs finds overlapping pairs).
const char* const PairTable[kPairCount + 1] = {
    "",                                                            // unused
    "er", "in", "pe", "an", "ar", "al", "ri", "on", "en", "yp",   // 1..10
    "ro", "at", "ir", "or", "Ty", "ra", "il", "e_", "le", "te",   // 11..20
    "st", "us", "ne", "la", "is", "am", "to", "re", "nt",         // 21..29
};

void XorWithLength(ShortString& s) {
  const int len = s.size();
  for (int i = 1; i <= len; ++i)
    s.SetCh(i, static_cast<uint8_t>(s.Ch(i) ^ (len ^ i)));
}

namespace {

// The byte map shared by both directions: (Key - 1 - b) mod 256, which is
// its own inverse.
void NotMinusKey(ShortString& t, uint8_t key) {
  for (int i = 1; i <= t.size(); ++i)
    t.SetCh(i, static_cast<uint8_t>(key - 1 - t.Ch(i)));
}

}  // namespace

ShortString DescrambleString(const ShortString& s, uint8_t key) {
  ShortString t = s;
  NotMinusKey(t, key);
  XorWithLength(t);
  return t;
}

ShortString ScrambleString(const ShortString& s, uint8_t key) {
  ShortString t = s;
  XorWithLength(t);
  NotMinusKey(t, key);
  return t;
}

ShortString UnpackPairs(const ShortString& s) {
  ShortString r;
  for (int i = 1; i <= s.size(); ++i) {
    uint8_t c = s.Ch(i);
    if (c >= 1 && c <= kPairCount)
      r += PairTable[c];
    else
      r.Append(c);
  }
  return r;
}

ShortString PackPairs(const ShortString& s) {
  ShortString t = s;
  if (t.size() <= 1) return t;
  for (int code = 1; code <= kPairCount; ++code) {
    const ShortString pair(PairTable[code]);
    for (int p = Pos(pair, t); p > 0; p = Pos(pair, t)) {
      t.SetCh(p, static_cast<uint8_t>(code));
      Delete(t, p + 1, 1);
    }
  }
  return t;
}
