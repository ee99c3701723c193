#include "engines/executable/register_loop.h"

#include "support/kstrings.h"

namespace {

// ---------------------------------------------------------------------------
// The case table over the key k (register mask plus loop word). Each key's
// rows test c8 in order and the first that matches gives the name; its
// "otherwise" row, last, gives a composite name when none did. 124 keys, 13
// known; rows are added here as their values become known.

enum class C8Test : uint8_t {
  kEqual,          // c8 = Value
  kBelow,          // c8 < Value
  kAbove,          // c8 > Value
  kLow12,          // (c8 and 0FFFh) = Value
  kOtherwise,      // none matched: Name + hex4(c8) + Suffix
  kOtherwiseHeur,  // the same, with Heur only
};

struct CaseRow {
  uint16_t key;
  C8Test test;
  uint16_t value;
  const char* name;
  const char* suffix;  // for the otherwise rows
};

const CaseRow kCaseTable[] = {
    {34, C8Test::kEqual, 24892, "Raubkopie (1888a)", nullptr},
    {1654, C8Test::kEqual, 22437, "[TBAV]", nullptr},
    {1658, C8Test::kEqual, 22437, "[TBAV]", nullptr},
    {2274, C8Test::kEqual, 51146, "ASBV", nullptr},
    {2274, C8Test::kEqual, 53194, "ASBV", nullptr},
    {2274, C8Test::kEqual, 20426, "ASBV", nullptr},
    {2274, C8Test::kEqual, 18378, "ASBV", nullptr},
    {2274, C8Test::kEqual, 57294, "ASBV", nullptr},
    // 2790: 29 c8 values with 22 names and tags, values not available.
    {2790, C8Test::kOtherwise, 0, "Type_Fam2W.", "?"},
    {2791, C8Test::kEqual, 54755, "[NDOS]", nullptr},
    {2791, C8Test::kBelow, 12288, "Systurbo", nullptr},
    {10869, C8Test::kEqual, 14143, "Tack", nullptr},
    {10869, C8Test::kEqual, 21591, "[PKLite20]", nullptr},
    {10869, C8Test::kEqual, 26171, "I_Am", nullptr},
    {10869, C8Test::kOtherwiseHeur, 0, "Type_Fam1aW.", ""},
    {10978, C8Test::kEqual, 43891, "Natas", nullptr},
    {10978, C8Test::kEqual, 49123, "Jazva", nullptr},
    {10978, C8Test::kOtherwiseHeur, 0, "Type_Fam1bW.", ""},
    {15221, C8Test::kEqual, 6472, "Pure.Patched", nullptr},
    {15221, C8Test::kEqual, 51632, "Pure.Funked", nullptr},
    {15221, C8Test::kEqual, 57982, "[SHIP]", nullptr},
    {15221, C8Test::kOtherwiseHeur, 0, "Type Pure.New? [", "]"},
    {18919, C8Test::kEqual, 23983, "FGT", nullptr},
    {18919, C8Test::kEqual, 23986, "FGT.New", nullptr},
    {19495, C8Test::kLow12, 223, "Jerusalem", nullptr},
    {58229, C8Test::kAbove, 17664, "Leprosy", nullptr},
    {62581, C8Test::kEqual, 28074, "[upx32]", nullptr},
};

bool Matches(const CaseRow& row, uint16_t c8) {
  switch (row.test) {
    case C8Test::kEqual: return c8 == row.value;
    case C8Test::kBelow: return c8 < row.value;
    case C8Test::kAbove: return c8 > row.value;
    case C8Test::kLow12: return (c8 & 0x0FFF) == row.value;
    default: return false;
  }
}

// The case table's name for key K and checksum C8; "" when it gives none.
ShortString CaseName(uint16_t k, uint16_t c8, bool heur) {
  for (const CaseRow& row : kCaseTable) {
    if (row.key != k) continue;
    if (row.test == C8Test::kOtherwise || row.test == C8Test::kOtherwiseHeur) {
      if (row.test == C8Test::kOtherwiseHeur && !heur) continue;
      ShortString r(row.name);
      r += IntToHex(c8, 4);
      r += row.suffix;
      return r;
    }
    if (Matches(row, c8)) return ShortString(row.name);
  }
  return ShortString();
}

// The QUX shape: a LOOP back 47 bytes with CX 979, or 38 bytes with CX 988.
constexpr uint16_t kQuxCx1 = 979, kQuxLoop1 = 53730;
constexpr uint16_t kQuxCx2 = 988, kQuxLoop2 = 56034;
constexpr uint16_t kManyRegisters = 5397;  // pattern 1515h

enum Register { kAX, kCX, kDX, kBX, kSP, kBP, kSI, kDI, kRegisterCount };

// The bytes the loop search looks at further: a MOV reg,imm16, a junk
// byte (or NEG DX's first), a loop opcode.
struct LoopSearchBytes {
  bool any[256] = {};
  constexpr LoopSearchBytes() {
    for (int b = 0xB8; b <= 0xBF; ++b) any[b] = true;
    const uint8_t others[] = {0xF7, 0x90, 0xA1, 0xF5, 0xF8, 0xF9, 0xFB, 0xFC, 0x75, 0xE2};
    for (uint8_t b : others) any[b] = true;
  }
};
constexpr LoopSearchBytes kLoopSearch;

constexpr int32_t kFirstPosition = 8;
constexpr int32_t kLastPosition = 113;

}  // namespace

ShortString IdentifyRegisterLoop(ByteSpan entry, uint16_t entry_len, bool heur) {
  ShortString name;
  if (entry_len < 150 || entry_len > 5000) return name;

  uint16_t reg[kRegisterCount] = {};
  uint16_t mov_count = 0, junk_count = 0;
  int32_t q = 0;
  for (int32_t p = kFirstPosition; p <= kLastPosition; ++p) {
    uint8_t b = entry.At(p);
    if (!kLoopSearch.any[b]) continue;  // a byte that none of the tests takes
    uint8_t next = entry.At(p + 1);
    if (b >= 0xB8 && b <= 0xBF) {
      reg[b - 0xB8] = static_cast<uint16_t>(next | (entry.At(p + 2) << 8));
      ++mov_count;
    }
    if ((b == 0xF7 && next == 0xDA) || b == 0x90 || b == 0xA1 || b == 0xF5 || b == 0xF8 ||
        b == 0xF9 || b == 0xFB || b == 0xFC)
      ++junk_count;
    if ((b == 0x75 || b == 0xE2) && next >= 0xC0) {
      q = p;
      break;
    }
  }
  if (q == 0 || mov_count < 2) return name;

  // A loop at position 8 follows no load, so the window below never takes
  // position 0 into a result; it reads as 0 there.
  const uint16_t c8 = Sum8x4(entry, q - 8);
  const uint16_t w = static_cast<uint16_t>(entry.At(q) | (entry.At(q + 1) << 8));
  uint16_t m = 0;
  for (uint16_t v : reg) m = static_cast<uint16_t>(4 * m + (v != 0 ? 1 : 0));
  const uint16_t k = static_cast<uint16_t>(m + w);
  const uint16_t cx = reg[kCX];

  if (junk_count >= 7 && mov_count > 10 && m >= kManyRegisters &&
      ((cx == kQuxCx1 && w == kQuxLoop1) || (cx == kQuxCx2 && w == kQuxLoop2))) {
    name = "EbbelWoi.QUX";
    name += static_cast<char>('a' + (cx & 3));
    return name;
  }
  name = CaseName(k, c8, heur);
  if (junk_count >= 7 && mov_count > 10 && k >= kManyRegisters && name.empty() && heur &&
      cx >= 769 && cx <= 4351 && (w & 0xFF) == 0xE2) {
    name = "Type_EbbelWoi (";
    name += SmallThousands(static_cast<int16_t>(cx));
    name += ")";
    return name;
  }
  if (name.empty() && mov_count < 8 && heur) {
    name = "Type_FamW.";
    name += IntToHex(k, 4);
    name += "-";
    name += IntToHex(c8, 4);
  }
  return name;
}

ShortString RegisterLoopChainStep(einkilo& buf, uint16_t entry_len, bool heur) {
  return IdentifyRegisterLoop(EntrySpan(buf), entry_len, heur);
}
