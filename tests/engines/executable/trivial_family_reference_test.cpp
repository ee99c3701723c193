// The trivial-family identifier against a reference copy of its first form
// (each pattern search through FindHexPattern): both must give the same
// name and leave the same bytes in the buffer (the identifier rewrites
// instruction forms once its trigger holds) for random buffers, buffers
// dense in the family's trigger and score bytes, slices of real files,
// with and without heuristics, over read lengths across the range.
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "engines/executable/trivial_family.h"
#include "support/constant.h"
#include "support/kstrings.h"

namespace {
namespace reference {


// ---------------------------------------------------------------------------
// Byte conditions at an offset from the position being tested.

enum class Op : uint8_t {
  kNone,   // no condition (unused slot)
  kIs,     // the byte is one of V[0..N-1]
  kBelow,  // the byte is below V[0]
  kAbove,  // the byte is above V[0]
  kPair    // the byte and the next are one of the pairs V[0]V[1], V[2]V[3], ...
};

struct Cond {
  int8_t at = 0;
  Op op = Op::kNone;
  uint8_t n = 0;
  uint8_t v[7] = {};
};

template <typename... T>
constexpr Cond Is(int at, T... values) {
  Cond c;
  c.at = static_cast<int8_t>(at);
  c.op = Op::kIs;
  const uint8_t list[] = {static_cast<uint8_t>(values)...};
  c.n = sizeof...(values);
  for (int i = 0; i < c.n; ++i) c.v[i] = list[i];
  return c;
}
constexpr Cond Below(int at, uint8_t limit) {
  Cond c;
  c.at = static_cast<int8_t>(at);
  c.op = Op::kBelow;
  c.v[0] = limit;
  return c;
}
constexpr Cond Above(int at, uint8_t limit) {
  Cond c;
  c.at = static_cast<int8_t>(at);
  c.op = Op::kAbove;
  c.v[0] = limit;
  return c;
}
// Pairs written as words, first byte high: Pair(4, 0xCD21, 0x33C9).
template <typename... T>
constexpr Cond Pair(int at, T... words) {
  Cond c;
  c.at = static_cast<int8_t>(at);
  c.op = Op::kPair;
  const uint16_t list[] = {static_cast<uint16_t>(words)...};
  c.n = sizeof...(words);
  for (int i = 0; i < c.n; ++i) {
    c.v[2 * i] = static_cast<uint8_t>(list[i] >> 8);
    c.v[2 * i + 1] = static_cast<uint8_t>(list[i]);
  }
  return c;
}

bool Holds(ByteSpan s, int32_t p, const Cond& c) {
  uint8_t b = s.At(p + c.at);
  switch (c.op) {
    case Op::kNone:
      return true;
    case Op::kIs:
      for (int i = 0; i < c.n; ++i)
        if (b == c.v[i]) return true;
      return false;
    case Op::kBelow:
      return b < c.v[0];
    case Op::kAbove:
      return b > c.v[0];
    case Op::kPair: {
      uint8_t next = s.At(p + c.at + 1);
      for (int i = 0; i < c.n; ++i)
        if (b == c.v[2 * i] && next == c.v[2 * i + 1]) return true;
      return false;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------
// The score tests, run in this order at every position 1 to 170.

constexpr uint8_t kCopyXor = 1;   // a byte 33h (XOR)
constexpr uint8_t kCopySeek = 2;  // MOV AX,4200h
constexpr uint8_t kCopyBoth = kCopyXor | kCopySeek;
constexpr uint8_t kSillyR = 1;
constexpr uint8_t kCompanion = 2;

enum class Action : uint8_t {
  kScore,          // apply the counts
  kBurger,         // name the Burger form and stop
  kRewriteMovBh,   // B7 ?? 93 -> 90 B4 ??
  kRewriteMovCx    // B9 ?? ?? 91 -> 90 B8 ?? ??
};

struct ScoreTest {
  uint8_t number;      // the test's number, for reading the table
  Cond c[6];
  int8_t score = 0;    // a decrement applies only while the score is above 0
  uint8_t calls = 0;
  uint8_t int3 = 0;
  uint8_t copy = 0;    // copy-flag bits set
  uint8_t flags = 0;   // kSillyR, kCompanion
  uint8_t before = 0;  // only at positions below this (0: at every position)
  Action action = Action::kScore;
};

// Tests whose effect has a further condition appear as two rows: the test,
// then the same bytes with that condition and the further effect.
constexpr ScoreTest kScoreTests[] = {
    {.number = 11, .c = {Is(0, 0x90), Is(1, 0xB8), Is(2, 0x00), Is(3, 0x00), Is(4, 0x26), Is(5, 0xA2, 0xA3)},
     .action = Action::kBurger},
    {.number = 12, .c = {Is(0, 0xB7), Is(2, 0x93)}, .action = Action::kRewriteMovBh},
    {.number = 13, .c = {Is(0, 0xB9), Is(3, 0x91)}, .action = Action::kRewriteMovCx},
    {.number = 14, .c = {Is(0, 0xBA), Is(2, 0x01), Below(1, 0x64)}, .score = 1},
    {.number = 15, .c = {Is(0, 0xBA), Is(1, 0x9E), Is(2, 0x00)}, .score = 1},
    {.number = 16, .c = {Is(0, 0xB8), Is(1, 0x01), Is(2, 0x43), Is(3, 0x33)}, .score = 1},
    {.number = 17, .c = {Is(0, 0x8D), Is(1, 0x96), Is(3, 0x01), Below(2, 0x64)}, .score = 1},
    {.number = 18, .c = {Is(0, 0x8D), Is(1, 0x96), Is(2, 0x9E), Is(3, 0x00)}, .score = 1},
    {.number = 19, .c = {Is(0, 0xB8), Is(2, 0x3D), Below(1, 3)}, .score = 1},
    {.number = 20, .c = {Is(0, 0xB8), Is(2, 0x4B), Below(1, 3)}, .score = 1, .flags = kCompanion},
    {.number = 20, .c = {Is(0, 0xB8), Is(2, 0x4B), Below(1, 3), Is(3, 0xCC, 0xCD)}, .calls = 1},
    {.number = 21, .c = {Is(0, 0xB4), Is(1, 0x3C, 0x3E, 0x40, 0x4E)}, .score = 1},
    {.number = 21,
     .c = {Is(0, 0xB4), Is(1, 0x3C, 0x3E, 0x40, 0x4E), Is(2, 0xCD), Is(3, 0xB8, 0xC0, 0xC5, 0xD6, 0xE5, 0xF7, 0xFF)},
     .score = 1, .calls = 1, .flags = kSillyR},
    // MOV AH,42h/43h/57h; MOV AL,0..2; then INT 21h, XOR CX,CX or XOR DX,DX.
    {.number = 22, .c = {Is(0, 0xB4), Is(1, 0x42, 0x43, 0x57), Is(2, 0xB0), Below(3, 3), Pair(4, 0xCD21, 0x33C9, 0x33D2)},
     .score = 1},
    {.number = 23, .c = {Is(0, 0xB4), Is(1, 0x2A, 0x3D, 0x3E, 0x4E), Pair(2, 0xBA9E, 0xB907, 0xCD21)}, .score = 1},
    {.number = 24,
     .c = {Is(0, 0xB4), Is(1, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x43), Is(2, 0xB0), Below(3, 3), Is(4, 0xBA), Is(7, 0xCC, 0xCD)},
     .score = 1},
    {.number = 25, .c = {Is(0, 0xB4), Is(1, 0x3F, 0x4E, 0x4F), Is(2, 0xB9), Is(5, 0xBA), Is(8, 0xCD), Is(9, 0x21)},
     .score = 1},
    {.number = 26, .c = {Is(0, 0xB4), Is(1, 0x3F, 0x4E, 0x4F), Is(2, 0xB9), Is(4, 0x00), Is(5, 0xCD), Is(6, 0x21)},
     .score = 1},
    {.number = 27, .c = {Is(0, 0xB4), Is(1, 0x3F, 0x40, 0x42), Is(2, 0xB1), Is(4, 0x99), Is(5, 0xCD), Is(6, 0x21)},
     .score = 1},
    {.number = 28, .c = {Is(0, 0xB9), Is(3, 0xBA), Is(6, 0xB4), Is(7, 0x3F, 0x4E), Is(8, 0xCD), Is(9, 0x21)}, .score = 1},
    {.number = 29, .c = {Is(0, 0xB0), Below(1, 3), Is(2, 0xB4), Is(3, 0x3D, 0x43), Is(4, 0xCD), Is(5, 0x21)}, .score = 1},
    {.number = 30, .c = {Is(0, 0xBB), Is(1, 0x01), Is(2, 0x00)}, .score = -1},
    {.number = 31, .c = {Is(0, 0xB9), Is(2, 0x00), Below(1, 0x18)}, .score = -1},
    {.number = 32, .c = {Is(0, 0xBA), Is(2, 0x00), Below(1, 0x80)}, .score = -1},
    {.number = 33, .c = {Is(0, 0xBF), Is(1, 0x00), Is(2, 0x01), Is(3, 0xA4, 0xA5)}, .score = 1, .copy = kCopyBoth},
    // INT 21h and what stands around it; the bytes before position 1 read 0.
    {.number = 34, .c = {Is(0, 0xCD), Is(1, 0x21)}, .calls = 1},
    {.number = 34, .c = {Is(0, 0xCD), Is(1, 0x21), Is(2, 0x93)}, .score = 1},
    {.number = 34, .c = {Is(0, 0xCD), Is(1, 0x21), Is(2, 0x8B), Is(3, 0xD8)}, .score = 1},
    {.number = 34, .c = {Is(0, 0xCD), Is(1, 0x21), Is(-2, 0xB4), Is(-1, 0x09)}, .score = -1},
    {.number = 34, .c = {Is(0, 0xCD), Is(1, 0x21), Is(-2, 0xB4), Is(-1, 0x5B)}, .score = 2, .calls = 1,
     .flags = kCompanion},
    {.number = 34, .c = {Is(0, 0xCD), Is(1, 0x21), Is(-3, 0xB8), Is(-1, 0x57)}, .score = 1},
    {.number = 34, .c = {Is(0, 0xCD), Is(1, 0x21), Is(-5, 0xB4), Is(-4, 0x1A), Is(-3, 0xBA)}, .score = 1},
    {.number = 34, .c = {Is(0, 0xCD), Is(1, 0x21), Is(-3, 0xBA), Is(-2, 0x82, 0x9E), Is(-1, 0x00)}, .score = 1},
    {.number = 34, .c = {Is(0, 0xCD), Is(1, 0x21), Is(-5, 0xBA), Is(-2, 0xB4), Is(-1, 0x3B)}, .score = 1},
    {.number = 35, .c = {Is(0, 0x9C), Is(1, 0x2E), Is(2, 0xFF)}, .calls = 1},
    {.number = 36, .c = {Is(0, 0xCD), Is(1, 0x27)}, .calls = 1, .before = 40},
    // XOR CX,CX and XOR DX,DX, then MOV AH,42h: a seek to the start.
    {.number = 37, .c = {Is(0, 0x33), Is(1, 0xC9, 0xD2), Is(2, 0x33), Is(3, 0xC9, 0xD2), Is(4, 0xB4), Is(5, 0x42)},
     .score = 1},
    {.number = 38, .c = {Is(0, 0xCC)}, .int3 = 1},
    {.number = 39, .c = {Is(0, 0xB8), Is(1, 0x00), Is(2, 0x42)}, .copy = kCopySeek},
    {.number = 40, .c = {Is(0, 0x33)}, .copy = kCopyXor},
    {.number = 41, .c = {Is(0, 0xB8), Is(1, 0x24), Is(2, 0xBA)}, .score = 1},
    {.number = 42, .c = {Is(0, 0xB8), Is(1, 0x21, 0x24), Is(2, 0x25, 0x35), Is(3, 0xCD), Is(4, 0x21)}, .score = 1,
     .calls = 1},
    {.number = 42, .c = {Is(0, 0xB8), Is(1, 0x21), Is(2, 0x25, 0x35), Is(3, 0xCD), Is(4, 0x21)}, .flags = kSillyR},
    {.number = 43, .c = {Is(0, 0xB1), Below(1, 0xAA), Is(2, 0xF3), Is(3, 0xA4)}, .score = 1, .calls = 1,
     .flags = kSillyR},
    {.number = 44, .c = {Is(0, 0xB4), Is(1, 0x1A, 0x25, 0x35, 0x3C), Is(2, 0xCD), Is(3, 0x21)}, .score = 1},
    {.number = 44, .c = {Is(0, 0xB4), Is(1, 0x25, 0x35), Is(2, 0xCD), Is(3, 0x21)}, .flags = kSillyR},
    {.number = 45, .c = {Is(0, 0xB4), Is(1, 0x40), Is(2, 0x87, 0xB1, 0xEB)}, .score = 1, .calls = 1},
    {.number = 46, .c = {Is(0, 0x1F), Is(1, 0x61, 0xCF), Is(2, 0xEA)}, .score = 1, .calls = 1, .flags = kSillyR},
    {.number = 47, .c = {Is(0, 0x80), Is(1, 0xFC), Is(2, 0x3C, 0x3D, 0x3E, 0x40), Is(3, 0x74, 0x75), Below(5, 0x80)},
     .score = 1, .calls = 1, .flags = kSillyR},
    {.number = 48, .c = {Is(0, 0xEB), Above(1, 0xE2)}, .score = 1, .before = 40},
};

// ---------------------------------------------------------------------------
// Fixed bytes at the entry and pattern searches.

// The first bytes, compared from position 1; a null name returns "".
struct EntryRow {
  uint8_t n;
  uint8_t bytes[8];
  const char* name;
};
constexpr EntryRow kEntryRows[] = {
    {4, {0x01, 0x8B, 0xEA, 0x84}, nullptr},
    {4, {0xBE, 0x81, 0x00, 0xE8}, nullptr},
    {6, {0xE8, 0x5C, 0x00, 0xE9, 0xE3, 0x01}, "Leprosy.Xabaras"},
    {8, {0xBA, 0xCC, 0xCC, 0xC6, 0x06, 0x00, 0x01, 0xE9}, "Scramble"},
    {8, {0xFC, 0x0E, 0x1F, 0xBA, 0x29, 0x0A, 0xB8, 0x02}, nullptr},
};

// Masks at the entry that set the trigger.
constexpr uint8_t kEntryMasks[][4] = {
    {'*', '.', 'c', 'o'}, {'*', '.', 'C', 'O'}, {'*', '.', 'e', '*'}, {'*', '.', 'C', 'o'}, {'*', '.', 'c', 'O'},
};

// Four bytes at the entry that add to the counts after the scan.
constexpr uint8_t kEntryBonus[][4] = {
    {0x2A, 0x2E, 0x2A, 0x00}, {0x2A, 0x2E, 0x43, 0x4F}, {0xB8, 0x21, 0x35, 0xCD},
};

// A search: found when one of its patterns occurs with its first byte at a
// position below Size (0: below the count of bytes read); the effect is
// applied once.
struct Search {
  const char* hex[3];
  uint16_t size;
  int8_t score;
  uint8_t copy;
  uint8_t flags;
};

// These set the trigger when found.
constexpr Search kTriggerSearches[] = {
    {{"f3a4c380fc"}, 170, 1, 0, 0},
    {{"2a2e455845434f4d"}, 170, 1, 0, 0},
    {{"cd2780fc4b75"}, 170, 1, 0, kSillyR},
    {{"cd219387d6b440cd21"}, 30, 1, 0, 0},
};
// Asked only while there is no trigger: a companion's EXEC.
constexpr Search kCompanionSearch = {{"b8004bcd21", "b44dcd21b44ccd21"}, 170, 0, 0, kCompanion};

constexpr Search kLateSearches[] = {
    {{"b740ba000193"}, 170, 2, 0, 0},
    {{"b82435cd21"}, 170, 2, 0, 0},
    {{"e80100c3bb"}, 170, 2, 0, 0},
    {{"ba0001b440"}, 170, 1, 0, 0},
    {{"803de874"}, 170, 1, 0, kSillyR},
    {{"b43fb90300", "e800005d81ed"}, 0, 1, kCopyBoth, 0},
    {{"66c705636f6d20cd21", "b45bb90001cd2172", "2a2e652a00636f00"}, 0, 3, kCopyBoth, kCompanion},
    {{"b80001ffe0"}, 0, 2, 0, 0},
};

// The family table on the checksum in front of the length instruction.
struct FamilyRow {
  uint16_t c;
  const char* name;
};
constexpr FamilyRow kFamilyTable[] = {
    {0x0610, "ARCV (250)"},      {0x0671, "Trivial.Define"}, {0x097A, "ZigZag"},
    {0x1B78, "Little"},          {0x2A0C, "Mini.DeathDog"},  {0x34D0, "Mini.HtTM"},
    {0x3722, "Leprosy"},         {0x55C0, "MSK.Blaze"},      {0x5FA3, "Dutch"},
    {0x61AC, "Mini.AntiWin"},    {0x63DC, "Leprosy,Raping"}, {0x674C, "MMIR.Infernal"},
    {0x6BF5, "Pixel.Hydra"},     {0x6F4C, "Mini.Define"},    {0x71B3, "Trivial (30.BX)"},
    {0x8F60, "SMEG:{Trivial}"},  {0x9B33, "Gergana"},        {0x9BF5, "Pixel.Hydra"},
    {0x9EE6, "Trivial (30/31)"}, {0xAD4C, "MMIR.Human Greed"}, {0xB7B9, "Mini.Explode"},
    {0xC083, "Fatman"},          {0xDAEF, "MMIR.Marked"},    {0xE2A1, "Pixel.New"},
    {0xE769, "Pixel.Cure"},      {0xFA31, "Mini.AWVCK"},
};

// ---------------------------------------------------------------------------

bool StartsWith(ByteSpan s, const uint8_t* bytes, int n) {
  for (int i = 0; i < n; ++i)
    if (s.At(1 + i) != bytes[i]) return false;
  return true;
}

uint8_t HexValue(char c) {
  return static_cast<uint8_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
}

// Finds Hex with its first byte in the window; Pos is set behind the match.
bool Find(ByteSpan s, const char* hex, uint16_t size, uint16_t* pos) {
  uint8_t first = static_cast<uint8_t>(HexValue(hex[0]) * 16 + HexValue(hex[1]));
  // Without the first byte at a position below Size there is no match.
  int32_t window = size - 1 < s.len ? size - 1 : s.len;
  if (window <= 0 || !memchr(s.data, first, static_cast<size_t>(window))) {
    *pos = 0;
    return false;
  }
  return FindHexPattern(s, ShortString(hex), first, size, pos);
}

bool Found(ByteSpan s, const Search& search, uint16_t len) {
  uint16_t size = search.size ? search.size : len;
  uint16_t pos = 0;
  for (const char* hex : search.hex)
    if (hex && Find(s, hex, size, &pos)) return true;
  return false;
}

// The working counts of one call.
struct Counts {
  uint16_t score = 0;
  uint16_t calls = 0;
  uint16_t int3 = 0;
  uint8_t copy = 0;
  uint8_t flags = 0;

  void Add(int8_t delta) {
    if (delta >= 0) {
      score = static_cast<uint16_t>(score + delta);
    } else {
      for (int i = 0; i < -delta; ++i)
        if (score > 0) --score;
    }
  }
  void Apply(int8_t delta, uint8_t more_calls, uint8_t copy_bits, uint8_t flag_bits) {
    Add(delta);
    calls = static_cast<uint16_t>(calls + more_calls);
    copy |= copy_bits;
    flags |= flag_bits;
  }
};

// Sets the byte at position P of Buf (inside the buffer only).
void Put(einkilo& buf, int32_t p, uint8_t v) {
  if (p >= 1 && p <= kEntryBufSize) buf[p - 1] = v;
}

// The file-mask scan: ")", "*" or "?", a dot, a name character and a zero
// byte behind a printable one within the next four bytes.
bool HasFileMask(ByteSpan s, uint16_t len) {
  int32_t last = len < s.len ? len : s.len;
  for (int32_t p = 2; p <= last; ++p) {
    // The next dot inside the span's bytes.
    const void* dot = memchr(s.data + (p - 1), 0x2E, static_cast<size_t>(last - p + 1));
    if (!dot) return false;
    p = static_cast<int32_t>(static_cast<const uint8_t*>(dot) - s.data) + 1;
    uint8_t next = s.At(p + 1), before = s.At(p - 1);
    if (next <= 0x20 || next >= 0x7B || s.At(p + 2) > 0x7B) continue;
    if (before != 0x29 && before != 0x2A && before != 0x3F) continue;
    for (int32_t k = 2; k <= 4; ++k)
      if (s.At(p + k) == 0x00 && s.At(p + k - 1) > 0x20) return true;
  }
  return false;
}

// The four searches that accept code the counts left out: open, read, write
// and close one behind the other.
bool HasOpenReadWriteClose(ByteSpan s) {
  uint16_t pos = 0;
  if (!Find(s, "b8023d", 190, &pos)) return false;
  int32_t p = pos;
  if (!Find(s.From(p), "b43f", 64, &pos)) return false;
  int32_t q = p + pos - 1;
  if (!Find(s.From(q + 1), "b440", 64, &pos)) return false;
  return Find(s.From(p), "b43e", 64, &pos);
}


ShortString IdentifyTrivialFamily(einkilo& buf, bool heur, uint16_t len) {
  ByteSpan s = EntrySpan(buf);

  for (const EntryRow& row : kEntryRows)
    if (StartsWith(s, row.bytes, row.n)) return row.name ? ShortString(row.name) : ShortString();

  // The trigger.
  Counts n;
  bool trigger = len >= 2 && HasFileMask(s, len);
  for (const auto& mask : kEntryMasks)
    if (StartsWith(s, mask, 4)) trigger = true;
  for (const Search& search : kTriggerSearches) {
    if (!Found(s, search, len)) continue;
    trigger = true;
    n.Apply(search.score, 0, search.copy, search.flags);
  }
  if (!trigger && Found(s, kCompanionSearch, len)) {
    trigger = true;
    n.flags |= kCompanion;
  }
  if (!trigger) return ShortString();

  // The score over the first 170 positions; the rewrites change what the
  // tests after them see.
  for (int32_t p = 1; p <= 170; ++p) {
    for (const ScoreTest& t : kScoreTests) {
      if (t.before && p >= t.before) continue;
      bool holds = true;
      for (const Cond& c : t.c) {
        if (c.op == Op::kNone) break;
        if (!Holds(s, p, c)) {
          holds = false;
          break;
        }
      }
      if (!holds) continue;
      switch (t.action) {
        case Action::kScore:
          n.Apply(t.score, t.calls, t.copy, t.flags);
          n.int3 = static_cast<uint16_t>(n.int3 + t.int3);
          break;
        case Action::kBurger: {
          uint8_t b8 = s.At(p + 8), b9 = s.At(p + 9);
          if (b8 == 0x26 && (b9 == 0xA2 || b9 == 0xA3)) return ShortString("Burger");
          ShortString name("Type Burger.");
          name += IntToHex(Sum16x2(s, p + 6), 4);
          return name;
        }
        case Action::kRewriteMovBh:
          Put(buf, p + 2, s.At(p + 1));
          Put(buf, p + 1, 0xB4);
          Put(buf, p, 0x90);
          break;
        case Action::kRewriteMovCx:
          Put(buf, p + 3, s.At(p + 2));
          Put(buf, p + 2, s.At(p + 1));
          Put(buf, p + 1, 0xB8);
          Put(buf, p, 0x90);
          break;
      }
    }
  }

  for (const auto& bytes : kEntryBonus) {
    if (StartsWith(s, bytes, 4)) {
      n.Apply(3, 1, 0, 0);
      break;
    }
  }
  if ((s.At(6) & 0xCD) == 0xCD && (s.At(7) & 0x21) == 0x21 && (s.At(8) & 0xB4) == 0xB4) n.Apply(1, 1, 0, 0);
  static const uint8_t kFindFirst[4] = {0xB4, 0x4E, 0xB1, 0x20};
  if (StartsWith(s, kFindFirst, 4)) n.Add(1);
  for (const Search& search : kLateSearches)
    if (Found(s, search, len)) n.Apply(search.score, 0, search.copy, search.flags);

  // The decision.
  if (n.score < 2 || n.calls < 2) return ShortString();
  if (n.copy == kCopyXor && n.calls > 8) return ShortString();
  bool accepted = (n.score > 4 || (n.score > 2 && n.copy == kCopyBoth)) && (n.calls > 2 || n.int3 > 4);
  if (!accepted && !HasOpenReadWriteClose(s)) return ShortString();

  ShortStr<80> name(n.copy == kCopyBoth ? "Tiny" : "Trivial");
  if (n.flags & kSillyR) name = "SillyR";
  if (n.flags & kCompanion) name = "Companion";
  ShortString tag = ::GetKitTag(buf, len);
  if (!tag.empty()) name = tag;

  // The length instruction (MOV CL or MOV CX) and the 16 bytes in front of
  // it; bytes before position 1 count as 0.
  int32_t at = 171;
  bool has_length = false;
  int16_t length = 0;
  for (int32_t p = 4; p <= 171; ++p) {
    if (s.At(p) == 0xB1) {
      length = s.At(p + 1);
    } else if (s.At(p) == 0xB9) {
      length = static_cast<int16_t>(s.WordAt(p + 1));
    } else {
      continue;
    }
    at = p;
    has_length = true;
    break;
  }
  uint16_t c = Sum16x2(s, at - 16);
  bool listed = false;
  for (const FamilyRow& row : kFamilyTable) {
    if (row.c == c) {
      name = row.name;
      listed = true;
      break;
    }
  }
  if (!listed && heur) {
    name += "-";
    name += IntToHex(c, 4);
  }
  if (has_length && length > 24 && length < 1000) {
    name += " (";
    name += SmallThousands(length);
    name += ")";
  }
  return name;
}

}  // namespace reference

std::string Text(const ShortString& s) { return std::string(s.data(), s.size()); }

// The bytes the family's searches and tests look for, so that random
// buffers built from them reach the triggers, the score and the decision.
const std::vector<uint8_t> kTriggerBytes = {
    0x2A, 0x2E, 0x3F, 0x29, 0x00, 0x63, 0x6F, 0x43, 0x4F, 0x65, 0x45, 0x58, 0x4D, 0xF3, 0xA4, 0xC3, 0x80,
    0xFC, 0xCD, 0x27, 0x4B, 0x75, 0x21, 0x93, 0x87, 0xD6, 0xB4, 0x40, 0xB8, 0x4D, 0x4C, 0xB7, 0xBA,
    0x01, 0x35, 0x24, 0xE8, 0xBB, 0x3D, 0x74, 0x3F, 0xB9, 0x03, 0x5D, 0x81, 0xED, 0x66, 0xC7, 0x05,
    0x6D, 0x20, 0x5B, 0x72, 0xFF, 0xE0, 0x02, 0x3E, 0x3C, 0x4E, 0x90, 0x26, 0xA2, 0xA3, 0x91, 0x9E,
    0x8D, 0x96, 0x42, 0x43, 0x57, 0xB0, 0x33, 0xC9, 0xD2, 0xB1, 0x99, 0x9C, 0x2E, 0xCC, 0x1A, 0x25,
    0xBF, 0xA5, 0x8B, 0xD8, 0x09, 0x3B, 0x82, 0x1F, 0x61, 0xCF, 0xEA, 0xEB, 0xE5, 0xF7, 0x5A, 0x10,
};

// Snippets that complete a trigger, a score or the decision when placed
// into a buffer.
const std::vector<std::vector<uint8_t>> kSnippets = {
    {0x2A, 0x2E, 0x63, 0x6F, 0x6D, 0x00},                    // *.com
    {0x2A, 0x2E, 0x43, 0x4F, 0x4D, 0x00},                    // *.COM
    {0x2A, 0x2E, 0x45, 0x58, 0x45, 0x43, 0x4F, 0x4D},        // *.EXECOM
    {0xF3, 0xA4, 0xC3, 0x80, 0xFC},
    {0xCD, 0x27, 0x80, 0xFC, 0x4B, 0x75},
    {0xCD, 0x21, 0x93, 0x87, 0xD6, 0xB4, 0x40, 0xCD, 0x21},
    {0xB8, 0x00, 0x4B, 0xCD, 0x21},
    {0xB4, 0x4D, 0xCD, 0x21, 0xB4, 0x4C, 0xCD, 0x21},
    {0xB4, 0x4E, 0xCD, 0x21},
    {0xB4, 0x3D, 0xCD, 0x21},
    {0xB4, 0x40, 0xCD, 0x21},
    {0xB4, 0x3E, 0xCD, 0x21},
    {0xB8, 0x02, 0x3D, 0xB4, 0x3F, 0xB4, 0x40, 0xB4, 0x3E},
    {0xB8, 0x02, 0x3D, 0xCD, 0x21, 0xB4, 0x3F, 0xCD, 0x21, 0xB4, 0x40, 0xCD, 0x21, 0xB4, 0x3E, 0xCD, 0x21},
    {0xB7, 0x40, 0x93},
    {0xB9, 0x20, 0x00, 0x91},
    {0xB7, 0x40, 0xBA, 0x00, 0x01, 0x93},
    {0xB8, 0x24, 0x35, 0xCD, 0x21},
    {0xE8, 0x01, 0x00, 0xC3, 0xBB},
    {0xBA, 0x00, 0x01, 0xB4, 0x40},
    {0x80, 0x3D, 0xE8, 0x74},
    {0xB4, 0x3F, 0xB9, 0x03, 0x00},
    {0xE8, 0x00, 0x00, 0x5D, 0x81, 0xED},
    {0x66, 0xC7, 0x05, 0x63, 0x6F, 0x6D, 0x20, 0xCD, 0x21},
    {0xB4, 0x5B, 0xB9, 0x00, 0x01, 0xCD, 0x21, 0x72},
    {0x2A, 0x2E, 0x65, 0x2A, 0x00, 0x63, 0x6F, 0x00},
    {0xB8, 0x00, 0x01, 0xFF, 0xE0},
    {0x90, 0xB8, 0x00, 0x00, 0x26, 0xA2},
    {0xBF, 0x00, 0x01, 0xA4},
    {0x33, 0xC9, 0x33, 0xD2, 0xB4, 0x42},
    {0xB8, 0x00, 0x42},
    {0xB1, 0x80, 0xF3, 0xA4},
    {0xB9, 0x20, 0x01},
};

struct Case {
  std::vector<uint8_t> bytes;  // kEntryBufSize bytes
  uint16_t len;
};

// Expects the same name and the same buffer afterwards from both forms.
void ExpectSame(const Case& c, bool heur, int* named, int* rewritten) {
  einkilo a, b;
  memcpy(a, c.bytes.data(), kEntryBufSize);
  memcpy(b, c.bytes.data(), kEntryBufSize);
  const std::string want = Text(reference::IdentifyTrivialFamily(a, heur, c.len));
  const std::string got = Text(IdentifyTrivialFamily(b, heur, c.len));
  ASSERT_EQ(got, want) << "len " << c.len << " heur " << heur;
  ASSERT_EQ(memcmp(a, b, kEntryBufSize), 0) << "len " << c.len << " heur " << heur;
  if (!want.empty()) ++*named;
  if (memcmp(a, c.bytes.data(), kEntryBufSize) != 0) ++*rewritten;
}

uint16_t RandomLen(std::mt19937& rng) {
  switch (rng() % 4) {
    case 0: return static_cast<uint16_t>(rng() % 200);
    case 1: return static_cast<uint16_t>(rng() % 64 + 160);
    case 2: return static_cast<uint16_t>(kEntryBufSize - rng() % 3);
    default: return static_cast<uint16_t>(rng() % (kEntryBufSize + 1));
  }
}

std::vector<Case> Cases() {
  std::vector<Case> out;
  std::mt19937 rng(4112);
  // Random bytes.
  for (int i = 0; i < 400; ++i) {
    Case c{std::vector<uint8_t>(kEntryBufSize), RandomLen(rng)};
    for (uint8_t& x : c.bytes) x = static_cast<uint8_t>(rng());
    out.push_back(std::move(c));
  }
  // Zeros and 0xFF.
  out.push_back(Case{std::vector<uint8_t>(kEntryBufSize, 0), kEntryBufSize});
  out.push_back(Case{std::vector<uint8_t>(kEntryBufSize, 0xFF), 100});
  // Dense in the family's bytes, with snippets at random places, often near
  // the start, the window ends (30, 170, 190) and the read length.
  for (int i = 0; i < 6000; ++i) {
    Case c{std::vector<uint8_t>(kEntryBufSize), RandomLen(rng)};
    const int dense = static_cast<int>(rng() % 4);
    for (uint8_t& x : c.bytes)
      x = (rng() % 4 < static_cast<uint32_t>(dense)) ? kTriggerBytes[rng() % kTriggerBytes.size()]
                                                      : static_cast<uint8_t>(rng());
    const int snippets = static_cast<int>(rng() % 12);
    for (int k = 0; k < snippets; ++k) {
      const std::vector<uint8_t>& sn = kSnippets[rng() % kSnippets.size()];
      int at;
      switch (rng() % 4) {
        case 0: at = static_cast<int>(rng() % 20); break;
        case 1: at = static_cast<int>(rng() % 200); break;
        case 2: at = std::max(0, static_cast<int>(c.len) - 12 + static_cast<int>(rng() % 16)); break;
        default: at = static_cast<int>(rng() % kEntryBufSize); break;
      }
      for (size_t j = 0; j < sn.size() && at + j < kEntryBufSize; ++j) c.bytes[at + j] = sn[j];
    }
    out.push_back(std::move(c));
  }
  // Slices of real files.
  for (const char* f : {"/usr/bin/ls", "/usr/bin/bash", "/bin/sh"}) {
    std::ifstream in(f, std::ios::binary);
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (data.size() < 64) continue;
    for (int i = 0; i < 300; ++i) {
      size_t at = (data.size() / 300) * static_cast<size_t>(i);
      Case c{std::vector<uint8_t>(kEntryBufSize), 0};
      size_t take = std::min<size_t>(kEntryBufSize, data.size() - at);
      memcpy(c.bytes.data(), data.data() + at, take);
      c.len = static_cast<uint16_t>(i % 3 == 0 ? take : RandomLen(rng));
      out.push_back(std::move(c));
    }
  }
  return out;
}

TEST(TrivialFamilyReference, SameNamesAndRewrites) {
  int named = 0, rewritten = 0;
  for (const Case& c : Cases()) {
    for (bool heur : {false, true}) {
      ExpectSame(c, heur, &named, &rewritten);
      if (HasFatalFailure()) return;
    }
  }
  // The cases reach the names and the rewrites, not only the early "".
  EXPECT_GT(named, 100);
  EXPECT_GT(rewritten, 100);
}

}  // namespace
