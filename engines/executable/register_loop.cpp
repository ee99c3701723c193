#include "engines/executable/register_loop.h"

#include "engines/executable/register_loop_tables.h"
#include "support/kstrings.h"

namespace {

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
