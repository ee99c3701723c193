// The trivial-family identifier's tables: byte conditions, the score tests,
// the fixed entry bytes and the family names, shared by the identifier and
// its reference test.
#ifndef ZERKON_ENGINES_EXECUTABLE_TRIVIAL_FAMILY_TABLES_H_
#define ZERKON_ENGINES_EXECUTABLE_TRIVIAL_FAMILY_TABLES_H_

#include <stdint.h>

namespace trivial_family_tables {

// ---------------------------------------------------------------------------
// Byte conditions at an offset from the position being tested.

enum class Op : uint8_t {
  kNone,   // no condition (unused slot)
  kIs,     // the byte is one of V[0..N-1]
  kBelow,  // the byte is below V[0]
  kAbove,  // the byte is above V[0]
  kPair    // the byte and the next are one of the pairs V[0]V[1], V[2]V[3], ...
};

// One condition of a score test; Op::kNone ends a test's list.
struct Cond {
  int8_t at = 0;
  Op op = Op::kNone;
  uint8_t n = 0;
  uint8_t v[7] = {};
};

// The byte at At is one of Values.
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
// The byte at At compared with Limit by Op (kBelow or kAbove).
constexpr Cond Bound(int at, Op op, uint8_t limit) {
  Cond c;
  c.at = static_cast<int8_t>(at);
  c.op = op;
  c.v[0] = limit;
  return c;
}
// The byte at At is below Limit.
constexpr Cond Below(int at, uint8_t limit) { return Bound(at, Op::kBelow, limit); }
// The byte at At is above Limit.
constexpr Cond Above(int at, uint8_t limit) { return Bound(at, Op::kAbove, limit); }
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

// ---------------------------------------------------------------------------
// The score tests, run in this order at every position 1 to 170.

inline constexpr uint8_t kCopyXor = 1;   // a byte 33h (XOR)
inline constexpr uint8_t kCopySeek = 2;  // MOV AX,4200h
inline constexpr uint8_t kCopyBoth = kCopyXor | kCopySeek;
inline constexpr uint8_t kSillyR = 1;     // flag: name the SillyR form
inline constexpr uint8_t kCompanion = 2;  // flag: name the Companion form

// What a score test does when its conditions hold.
enum class Action : uint8_t {
  kScore,          // apply the counts
  kBurger,         // name the Burger form and stop
  kRewriteMovBh,   // B7 ?? 93 -> 90 B4 ??
  kRewriteMovCx    // B9 ?? ?? 91 -> 90 B8 ?? ??
};

// A score test: its conditions and the counts it adds.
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
inline constexpr ScoreTest kScoreTests[] = {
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
// Fixed bytes at the entry.

// The first bytes, compared from position 1; a null name returns "".
struct EntryRow {
  uint8_t n;
  uint8_t bytes[8];
  const char* name;
};
inline constexpr EntryRow kEntryRows[] = {
    {4, {0x01, 0x8B, 0xEA, 0x84}, nullptr},
    {4, {0xBE, 0x81, 0x00, 0xE8}, nullptr},
    {6, {0xE8, 0x5C, 0x00, 0xE9, 0xE3, 0x01}, "Leprosy.Xabaras"},
    {8, {0xBA, 0xCC, 0xCC, 0xC6, 0x06, 0x00, 0x01, 0xE9}, "Scramble"},
    {8, {0xFC, 0x0E, 0x1F, 0xBA, 0x29, 0x0A, 0xB8, 0x02}, nullptr},
};

// Masks at the entry that set the trigger.
inline constexpr uint8_t kEntryMasks[][4] = {
    {'*', '.', 'c', 'o'}, {'*', '.', 'C', 'O'}, {'*', '.', 'e', '*'}, {'*', '.', 'C', 'o'}, {'*', '.', 'c', 'O'},
};

// Four bytes at the entry that add to the counts after the scan.
inline constexpr uint8_t kEntryBonus[][4] = {
    {0x2A, 0x2E, 0x2A, 0x00}, {0x2A, 0x2E, 0x43, 0x4F}, {0xB8, 0x21, 0x35, 0xCD},
};

// The family table on the checksum in front of the length instruction.
struct FamilyRow {
  uint16_t c;
  const char* name;
};
inline constexpr FamilyRow kFamilyTable[] = {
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

}  // namespace trivial_family_tables

#endif  // ZERKON_ENGINES_EXECUTABLE_TRIVIAL_FAMILY_TABLES_H_
