#include "engines/executable/call_pop_family.h"

#include <stdint.h>

#include "support/kstrings.h"

namespace {

typedef ShortStr<50> WorkName;

enum class Outcome : uint8_t {
  kName,          // Name
  kNothing,       // no name; the search goes on
  kNameIfGeneric  // Name only when GenericD is set
};

struct KeyRow {
  uint16_t key;
  Outcome outcome;
  const char* name;
};

// Who may give a table's generic name for an unlisted key.
enum class Generic : uint8_t { kAlways, kGenericD };

struct StepTable {
  const KeyRow* rows;
  int count;
  const char* prefix;  // generic name: Prefix + four hex digits
  Generic generic;
};

template <int N>
constexpr StepTable Table(const KeyRow (&rows)[N], const char* prefix, Generic generic) {
  return StepTable{rows, N, prefix, generic};
}

constexpr KeyRow Name(uint16_t key, const char* name) { return KeyRow{key, Outcome::kName, name}; }
constexpr KeyRow Nothing(uint16_t key) { return KeyRow{key, Outcome::kNothing, ""}; }

// Stage 1, CALL +2 over two bytes: Sum8x4 of the eight bytes after the POP
// (17 named keys in 10 rows, and 2 keys that give nothing).
constexpr KeyRow kCallOverTwoRows[] = {
    Name(24625, "Sirius.NoTron"), Name(25653, "Sirius.NoTron"), Name(25661, "Sirius.NoTron"),
    Name(29777, "Sirius.NoTron"), Name(30805, "Sirius.NoTron"),
    {44974, Outcome::kNameIfGeneric, "_1010 (?) oder Defender?"},
    Nothing(40878),               Nothing(49777),
};
constexpr StepTable kCallOverTwo = Table(kCallOverTwoRows, "Type FamD.", Generic::kGenericD);

// ADD SI,imm16 after the POP (7 keys, 6 names).
constexpr KeyRow kFamSRows[] = {Name(1684, "PCBB"), Name(2596, "PCBB")};
constexpr StepTable kFamS = Table(kFamSRows, "Type FamS.", Generic::kGenericD);

// POP AX; MOV BP,AX (complete).
constexpr KeyRow kFamAXRows[] = {Name(30032, "JDC"), Name(54396, "Lawine.Small")};
constexpr StepTable kFamAX = Table(kFamAXRows, "Type_FamAX.", Generic::kAlways);

// SUB BP,imm16 and a store (complete).
constexpr KeyRow kFamHtTMRows[] = {
    Name(0, "Swiss Phoenix"),
    Name(12921, "Quadratic"),
    Name(62291, "Dave"),
    Nothing(26378),
};
constexpr StepTable kFamHtTM = Table(kFamHtTMRows, "Type_FamHtTM.", Generic::kAlways);

// The main table on c8, many rows also on c16 (181 c8 keys in 162 rows);
// rows of one c8 are tried in order.
struct MainRow {
  uint16_t c8;
  bool any_c16;
  uint16_t c16;
  const char* name;
};
constexpr MainRow kMainTable[] = {
    {6115, true, 0, "Brainy"},
    {6936, false, 32313, "Leprosy"},
    {12430, false, 23464, "[PhrCrew]"},
    {12711, false, 19340, "[prot4.0com]"},
    {14739, false, 16609, "K-4"},
    {14739, false, 16805, "K-4"},
    {60196, false, 397, "Vascina"},
    {60196, false, 63746, "Joker"},
    {60196, false, 653, "[format]"},
};

// The nine-byte value's table on its low half, then its high half.
struct ShiftRow {
  uint16_t lo;
  uint16_t hi;
  const char* known;
  const char* unknown;
};
constexpr ShiftRow kShiftTable[] = {
    {24298, 14527, "Happy Shiny", "Happy Shiny.Unknown"},
    {26779, 26646, "Ph\x94nix.2000", "Ph\x94nix.Unknown"},
};

// The name Table gives for V; "" to go on.
WorkName Lookup(const StepTable& table, uint16_t v, bool generic_d) {
  for (int i = 0; i < table.count; ++i) {
    const KeyRow& row = table.rows[i];
    if (row.key != v) continue;
    if (row.outcome == Outcome::kName) return row.name;
    if (row.outcome == Outcome::kNameIfGeneric && generic_d) return row.name;
    return WorkName();
  }
  WorkName name;
  if (table.generic == Generic::kAlways || generic_d) {
    name = table.prefix;
    name += IntToHex(v, 4);
  }
  return name;
}

bool IsPushSiOrPop(uint8_t b) { return b == 0x56 || (b >= 0x58 && b <= 0x5F); }

// The position of the first CALL form from Start to Last; 0 when none.
int32_t FindCallForm(ByteSpan s, int32_t start, int32_t last) {
  for (int32_t q = start; q <= last; ++q) {
    uint8_t b0 = s.At(q), b1 = s.At(q + 1), b2 = s.At(q + 2), b3 = s.At(q + 3);
    if (b0 == 0xE8 && b1 == 0x00 && b2 == 0x00 && (IsPushSiOrPop(b3) || b3 == 0x87 || b3 == 0x8B))
      return q;
    if (b0 == 0xE8 && b1 > 0x02 && b2 == 0x00 && b3 == 0xE9) return q;
    if (b0 == 0xE8 && b1 == 0x02 && b2 == 0x00 && b3 == 0xEB && s.At(q + 4) < 0x50) return q;
    if (b0 == 0xFC && b1 == 0xE8 && s.At(q + 4) == 0xBE && s.At(q + 11) == 0xFF &&
        s.At(q + 12) == 0xE6)
      return q;
  }
  return 0;
}

}  // namespace

ShortString IdentifyCallPopFamily(const einkilo& buf, bool generic_d, bool generic_r) {
  ByteSpan s = EntrySpan(buf);

  // CALL +2 over two bytes, then PUSH SI or a POP.
  for (int32_t p = 1; p <= 4; ++p) {
    if (s.At(p) != 0xE8 || s.At(p + 1) != 0x02 || s.At(p + 2) != 0x00 || !IsPushSiOrPop(s.At(p + 5)))
      continue;
    WorkName name = Lookup(kCallOverTwo, Sum8x4(s, p + 6), generic_d);
    if (!name.empty()) return name;
  }

  // The CALL form, also behind a first JMP.
  int32_t start = 1, jump = 0;
  if (s.At(1) == 0xEB && s.At(2) < 127) {
    jump = s.At(2);
    start = 1 + jump;
  } else if (s.At(1) == 0xE9 && s.At(2) < 127 && s.At(3) == 0x00) {
    jump = s.At(2);
    start = 1 + jump;
  }
  int32_t m = FindCallForm(s, start, jump + 15);
  if (!m) return ShortString();

  WorkName name;
  if (s.At(m + 4) == 0x81 && s.At(m + 5) == 0xC6) {
    name = Lookup(kFamS, Sum8x4(s, m + 8), generic_d);
    if (!name.empty()) return name;
  }
  if (s.At(m + 3) == 0x58 && s.At(m + 4) == 0x8B && s.At(m + 5) == 0xE8) {
    uint16_t v = static_cast<uint16_t>(Sum4x16(s, m + 7) + s.At(m + 6));
    name = Lookup(kFamAX, v, generic_d);
    if (!name.empty()) return name;
  }
  if (s.At(m + 4) == 0x81 && s.At(m + 5) == 0xED &&
      ((s.At(m + 8) == 0x89 && s.At(m + 9) == 0xA6) || (s.At(m + 8) == 0x1E && s.At(m + 9) == 0x06))) {
    name = Lookup(kFamHtTM, Sum8x4(s, m + 8), generic_d);
    if (!name.empty()) return name;
  }

  uint16_t c8 = Sum8x4(s, m + 1);
  uint16_t c16 = Sum16x2(s, m + 1);
  for (const MainRow& row : kMainTable)
    if (row.c8 == c8 && (row.any_c16 || row.c16 == c16)) return row.name;

  uint32_t h = 0;
  for (int32_t k = 1; k <= 9; ++k) h = h * 16u + s.At(m + k);
  uint16_t lo = static_cast<uint16_t>(h), hi = static_cast<uint16_t>(h >> 16);
  for (const ShiftRow& row : kShiftTable)
    if (row.lo == lo) return row.hi == hi ? row.known : row.unknown;

  if (generic_r) {
    name = "Type_FamR.";
    name += IntToHex(c8, 4);
    name += ".";
    name += IntToHex(c16, 4);
  }
  return name;
}
