#include "engines/executable/fixed_pattern_families.h"

#include <bit>

#include "engines/executable/byte_pattern.h"
#include "engines/executable/family_table.h"
#include "support/kstrings.h"

namespace {

// What a row of the opcode table asks beyond its bytes.
enum class OpcodeStep : uint8_t {
  kName,       // the bytes (and c1 when given) name the row
  kLoopBack,   // and a LOOP back by at most 10 bytes at p+31 .. p+36
  kSpawn,      // and the four VCL.Spawn marks between p+2 and p+18
  kDividide,   // the Dividide table by c1
  kFamI,       // the FamI table by Sum4x16 of p+13 .. p+16
  kCall,       // an entry CALL: the code at its target
  kFamX,       // the FamX table by c1 and c0
};

struct OpcodeRow {
  OpcodeStep step;
  const char* name;
  BytePattern bytes;  // from position p
  bool check_c1 = false;
  uint16_t c1 = 0;    // c1 = Sum8x4 of p+4 .. p+11 must be this
};

constexpr OpcodeStep kName = OpcodeStep::kName;

// Tried in this order at each of the positions 1 to 4.
constexpr OpcodeRow kOpcodeRows[] = {
    {OpcodeStep::kLoopBack, "Scitzo", MakePattern("@27 81 34 @37 EB 3B")},
    {kName, "HWF", MakePattern("1E BB ?? ?? 0E ?? ?? 1F B9 ?? ?? 51 ?? ?? 81 C1 ?? ?? 58 ?? ?? ?? 07 ?? ?? ?? ?? ?? ?? E2")},
    {kName, "Three_Tunes", MakePattern("BB ?? ?? 0E 1F B9 ?? ?? B2 ?? 81 C1 ?? ?? EB")},
    {kName, "MNemonix", MakePattern("C7 06 ?? ?? 31 07 B0 ?? C7 06 ?? ?? D1 C8 B8 ?? ?? E9")},
    {kName, "Raadioga", MakePattern("1E B8 08 35 BE ?? 00 ?? ?? ?? ?? ?? ?? ?? ?? CD 21 EB FE")},
    {kName, "Guerilla", MakePattern("BD ?? 00 ?? 00-07 ?? ?? ?? ?? ?? ?? CD 16 ?? ?? ?? ?? E8 63 07")},
    {kName, "Major", MakePattern("33 DB 2E 80 B7 0F 00 ?? 43 81 FB 8C 06 75 F3")},
    {kName, "Avispa", MakePattern("BB @2 01 @5 80 C3 @10 2E 8B 07 @15 B9 @20 80 E9 @30 2E 89 07 @40 B8 @45 05 @55 72 D1 90")},
    {kName, "Paraguay", MakePattern("@18 E8 00 @25 15 00 @41 0E 1F @55 8D @65 81 @95 81 C1 @130 E6 @139 C3")},
    {kName, "Schiffer", MakePattern("BB ?? 00 B0 ?? 2E 30 07 43 F6 D8 81 FB ?? 22 76 F4")},
    {kName, "_3449", MakePattern("BE ?? ?? 56 ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? E8 5F 00 58 E8 76 00 50")},
    {kName, "Skater", MakePattern("BA ?? ?? B9 BA 02 ?? ?? ?? D1 CA ?? 31 ?? ?? 31 ?? ?? 31 ?? ?? E2 F2")},
    {kName, "Flip (2153)", MakePattern("0E BB ?? ?? 1F B2 ?? B9 ?? ?? 81 C1 ?? ?? EB @64 05 00 9E 10 10 01")},
    {kName, "Flip (2153)", MakePattern("0E @10 81 C1 @14 EB @64 00-07 00 9E 10 10 01 @71 00")},
    {kName, "Pieck.4444.B", MakePattern("2E 80 ?? ?? 00 ?? 2E ?? 06 ?? 00 ?? 2E 81 3E ?? 00 ?? 11 75 EB")},
    {kName, "Pieck.4444.A", MakePattern("2E 80/C0 06/0E/2E ?? ?? ?? 2E 83/FF 06 ?? ?? ?? 2E 81 3E ?? ?? ?? ?? 75 EB")},
    {kName, "Father_Mac", MakePattern("E8 00 00 5D 81 ED 07 01")},
    {kName, "Pres", MakePattern("E8 01 ?? ?? ?? B8 C4 05 83 ?? ?? ?? ?? ?? 2E D2 ?? ?? ?? ?? ?? ?? 75 F3 ?? ?? DD 05")},
    {kName, "Ontario (2048)", MakePattern("B8-BF ?? ?? B9 ?? ?? 80-87 ?? ?? B0 ?? 2E/36 ?? 00-07 ?? ?? 40-47 E0-E7 F8")},
    {kName, "Ontario (1024)", MakePattern("BB ?? ?? B9 E8 03 B0 ?? 2E ?? 07 ?? ?? 43 E2 F8")},
    {kName, "Predator II", MakePattern("0E 1F BF ?? ?? B8 ?? ?? B9 ?? ?? 49 78 08 ?? ?? ?? ?? 4F 4F EB")},
    {kName, "Whiskey", MakePattern("B8 ?? ?? ?? B9 ?? ?? BF ?? ?? 31 05 ?? D1 ?? 41 75")},
    {kName, "Werewolf", MakePattern("@3 BC ?? ?? 58-5F ?? ?? ?? ?? 50-57 ?? ?? 81 FC ?? ?? 72/76 F2")},
    {kName, "Werewolf", MakePattern("@3 BC ?? ?? 58-5F 81 F0-F7 ?? ?? 50-57 58-5F 81 FC ?? ?? 70-77 F3")},
    {kName, "Neptune", MakePattern("B8-BF ?? ?? B8-BF CB 01 B8-BF ?? ?? ?? ?? 83 ?? ?? 40-47 40-47 48-4F 75 F6")},
    {kName, "Cose", MakePattern("@2 B8 8C D3 ?? ?? 15 33 75 ?? ?? 70-77 F9 D4 F8-FF ?? ?? 8A C4 8B D8")},
    {kName, "Yankee.XPEH (5856)", MakePattern("B4 30 ?? ?? 3C ?? ?? ?? ?? ?? ?? ?? ?? BE ?? ?? 87"), true, 0x0A28},
    {kName, "DReg/Goth", MakePattern("BE 07 01 88-8F ?? B9 ?? 00-07 AD E8-EF 00-07")},
    {kName, "Mosca", MakePattern("@1 ED BD ?? ?? 8A ?? 24 01 50-57 B8-BF ?? 05 83 C0-C7")},
    {kName, "Split_Second", MakePattern("B8-BF ?? ?? ?? ?? ?? ?? 1F B8-BF ?? ?? 40-47 31 ?? ?? 31 ?? ?? 31 ?? ?? E2 F4")},
    {kName, "Scitzo", MakePattern("@9 8C C8 8E D8 B8-BF ?? ?? ?? ?? B8-BF ?? ?? ?? ?? ?? ?? ?? C8-CF 81 34 ?? ?? ?? ?? ?? ?? ?? ?? EB")},
    {kName, "Jerusalem", MakePattern("BB D3 00 B0 ?? B9 D7 06 2E 30 07 43 E2")},
    {kName, "Tron", MakePattern("0E 1F BE ?? ?? 46 81"), true, 0xFCED},
    {kName, "Necros", MakePattern("B8-BF ?? ?? B8-BF ?? ?? 03/33 ?? B8-BF ?? ?? 03/33 ?? 31 ?? ?? ?? ?? ?? ?? 75")},
    {kName, "Lucky.Gott2/L\x84stig", MakePattern("@17 FA @34 50 @51 BB @53 FF @72 89 1C @91 AD @108 94 @124 B9")},
    {kName, "Alicia", MakePattern("E8 00 00 58-5F 8D ?? ?? 00-07 8B ?? 81 C0-C7 ?? ?? B8-BF ?? ?? E8 00 00 50-57 2E 8B ?? 00")},
    {kName, "Viking.Dec3", MakePattern("E8 00 00 5B B9 24 05 80 77 0E ?? 90 43 EB 00 E2 F6")},
    {kName, "Viking", MakePattern("@1 B9 B8 07 ?? E8 00 00 ?? 5B ?? 80 6F 10 ?? ?? 43 ?? E2 F7 ?? EB 6F 53")},
    {OpcodeStep::kDividide, nullptr, MakePattern("92 86 ED 92")},
    {kName, "Predator", MakePattern("BA ?? ?? B1 ?? FA 89/8B E5/EC BC")},
    {OpcodeStep::kFamI, nullptr, MakePattern("BB ?? ?? ?? B9 ?? ?? ?? ?? 81 37")},
    {kName, "Ontario III", MakePattern("B9/BB/BE/BF ?? ?? B9/BB/BE/BF ?? ?? 82 ?? ?? B0 ?? 2E ?? ?? ?? ?? ?? E2")},
    {OpcodeStep::kSpawn, "VCL.Spawn", MakePattern("B4 4A BB")},
    {OpcodeStep::kCall, nullptr, MakePattern("E8")},
    {kName, "SysLock", MakePattern("8C ?? 8B ?? 81 C1 ?? ?? 51 33 ?? 51 CB")},
    {kName, "VComm", MakePattern("8C D1 8B D4 ?? ?? ?? 8E ?? ?? ?? ?? FB 1E"), true, 0x3ABB},
    {OpcodeStep::kFamX, nullptr, MakePattern("8C ?? 8B")},
};

constexpr int kOpcodeRowCount = sizeof(kOpcodeRows) / sizeof(kOpcodeRows[0]);
static_assert(kOpcodeRowCount <= 64, "the row index holds one bit per row");

// The rows that can hold at a position, found by lookups instead of a test
// of every row: each row is filed under the offset of its first tested byte
// and the values that byte takes, so the candidates at P are the union, over
// those offsets O, of the rows filed under O and the byte at P + O. Bit i is
// row i, so ascending bits keep the table order.
constexpr int kMaxFirstOffsets = 8;
struct RowIndex {
  int offsets = 0;
  uint8_t offset[kMaxFirstOffsets] = {};
  uint64_t rows[kMaxFirstOffsets][256] = {};
};
constexpr RowIndex MakeRowIndex() {
  RowIndex ix;
  for (int i = 0; i < kOpcodeRowCount; ++i) {
    const BytePattern& pat = kOpcodeRows[i].bytes;
    if (pat.count == 0) MalformedPatternText();
    int o = 0;
    while (o < ix.offsets && ix.offset[o] != pat.at[0].offset) ++o;
    if (o == ix.offsets) {
      if (ix.offsets == kMaxFirstOffsets) MalformedPatternText();
      ix.offset[ix.offsets++] = pat.at[0].offset;
    }
    for (int b = 0; b < 256; ++b)
      if (pat.at[0].values.Has(static_cast<uint8_t>(b))) ix.rows[o][b] |= uint64_t{1} << i;
  }
  return ix;
}
constexpr RowIndex kRowsByFirstByte = MakeRowIndex();

// Tried at position 4 before the table.
constexpr BytePattern kNoone =
    MakePattern("81 ?? ?? ?? 75 09 81 ?? 42 FB 16 00 EB 01 90 80 ?? ?? ?? E9 EA FF");

// The Scitzo LOOP: E2 with a displacement above F5h at one of p+31 .. p+36.
constexpr int kScitzoLoopFrom = 31;
constexpr int kScitzoLoopTo = 36;
constexpr uint8_t kScitzoLoopAbove = 0xF5;

// The VCL.Spawn marks: each must begin at some position of p+2 .. p+18.
constexpr BytePattern kSpawnMarks[] = {MakePattern("CD 21"), MakePattern("CD 2E"),
                                       MakePattern("BC"), MakePattern("BE")};
constexpr int kSpawnFrom = 2;
constexpr int kSpawnTo = 18;

// Dividide by c1; any other c1 is "VCL.Trivial." with heuristics.
constexpr KeyedName kDividideRows[] = {
    {0x06F7, "VCL (Dividide.A)"},
    {0xB4C0, "VCL (Dividide.B)"},
};
// FamI by Sum4x16 of p+13 .. p+16; any other value is "Type FamI." with
// heuristics.
constexpr KeyedName kFamIRows[] = {
    {0x8218, "Annihilator"},
    {0xF402, "Golgi"},
};
constexpr int kFamIKeyAt = 13;

// The FamX table: rows in order, the first that holds decides.
enum class FamXOutcome : uint8_t { kName, kStop };
struct FamXRow {
  bool any_c1;    // true: the row holds for every c1
  uint16_t c1;
  bool check_c0;
  uint16_t c0;    // c0 = Sum8x4 of p .. p+7 must be this
  FamXOutcome outcome;
  const char* name;
};
constexpr FamXRow kFamXRows[] = {
    {false, 0x0F2C, true, 0x30C9, FamXOutcome::kName, "Sentinel"},
    {false, 0x21DB, true, 0xEEE8, FamXOutcome::kName, "Peach"},
    {false, 0x62BA, true, 0xB65A, FamXOutcome::kName, "Aurea"},
    {false, 0x7101, true, 0xDA3F, FamXOutcome::kName, "Close"},
    {false, 0x79A0, true, 0x2F56, FamXOutcome::kName, "Hall\x94" "chen"},
    {false, 0xB7A6, false, 0, FamXOutcome::kStop, nullptr},
    {false, 0xECCE, false, 0, FamXOutcome::kStop, nullptr},
    {true, 0, true, 0x95CE, FamXOutcome::kName, "Grace"},
};

// The VCL trojan decryptor at a CALL target, named by Sum8x4 of t .. t+7.
constexpr BytePattern kVclTrojan = MakePattern("B9/BE ?? ?? B9/BE ?? ?? 81 34 @12 E2 @14 C3");
constexpr KeyedName kVclTrojanRows[] = {
    {0x8F78, "VCL (Richards Trojan)"},
    {0xA148, "VCL (Pearl Harbour)"},
};

// Patterns at a CALL target, tried at t .. t+4, position outermost.
struct TargetRow {
  BytePattern bytes;
  const char* name;
};
constexpr TargetRow kTargetRows[] = {
    {MakePattern("93 5D 8B F5 56 B0 ?? B9"), "Screaming_Fist.Stranger"},
    {MakePattern("5D 55 8B F5 2E 8A ?? ?? ?? 2E"), "Screaming_Fist.838II"},
    {MakePattern("5E 56 2E 8A 84 ?? ?? B9 @16 E2"), "Ontario"},
    {MakePattern("95 FC 5B 2E FF ?? B8 @11 3D"), "Diamond"},
};
constexpr int kTargetShifts = 4;

// FamE: Sum8x4 of t .. t+7 must be one of these, then Sum8x4 of t+4 .. t+11
// names the virus.
constexpr KeyedName kFamEGate[] = {
    {0x7460, ""}, {0xDDBA, ""}, {0x069D, ""}, {0x60B2, ""},
};
constexpr KeyedName kFamERows[] = {
    {0x9978, "Screaming Fist.Stranger"},
    {0x9EBA, "Ontario"},
    {0xAAB9, "Demand"},
    {0xAAF9, "Human Greed"},
    {0xCA9B, "Vienna.BloodSpill.New"},
    {0xFB95, "Diamond.Damage"},
    {0xFCD1, "Diamond.Damage.New"},
};

// Haifa's opcodes, of which positions 1-35 need at least 8.
constexpr ByteSet kHaifaOpcodes = MakeByteSet("09 2E 40-4F 75 80 B8-BF");

// What one row of the opcode table decides at a position.
enum class RowAnswer : uint8_t { kGoOn, kName, kStop };

// The generic name Prefix + four hex digits of Value.
ShortString Generic(const char* prefix, uint16_t value) {
  return ShortString(prefix) + IntToHex(value, 4);
}

RowAnswer FamX(ByteSpan s, int32_t p, uint16_t c1, bool heur, ShortString* name) {
  uint16_t c0 = Sum8x4(s, p);
  for (const FamXRow& row : kFamXRows) {
    if (!row.any_c1 && row.c1 != c1) continue;
    if (row.check_c0 && row.c0 != c0) continue;
    if (row.outcome == FamXOutcome::kStop) return RowAnswer::kStop;
    *name = row.name;
    return RowAnswer::kName;
  }
  if (!heur) return RowAnswer::kGoOn;
  *name = Generic("Type FamX.", c1) + "-" + IntToHex(c0, 4);
  return RowAnswer::kName;
}

// A checksum family: its row for Key, else with heuristics Prefix + Key.
template <int N>
RowAnswer ChecksumFamily(const KeyedName (&rows)[N], uint16_t key, const char* prefix,
                         bool heur, ShortString* name) {
  if (const char* n = LookupKey(rows, key)) {
    *name = n;
    return RowAnswer::kName;
  }
  if (!heur) return RowAnswer::kGoOn;
  *name = Generic(prefix, key);
  return RowAnswer::kName;
}

bool LoopBack(ByteSpan s, int32_t p) {
  for (int32_t q = p + kScitzoLoopFrom; q <= p + kScitzoLoopTo; ++q)
    if (s.At(q) == 0xE2 && s.At(q + 1) > kScitzoLoopAbove) return true;
  return false;
}

bool SpawnMarks(ByteSpan s, int32_t p) {
  for (const BytePattern& mark : kSpawnMarks) {
    bool found = false;
    for (int32_t q = p + kSpawnFrom; q <= p + kSpawnTo && !found; ++q) found = PatternAt(s, q, mark);
    if (!found) return false;
  }
  return true;
}

// The answer of ROW, whose bytes match at P.
RowAnswer RowAt(const einkilo& buf, ByteSpan s, int32_t p, const OpcodeRow& row,
                uint16_t c1, bool heur, uint16_t len, ShortString* name) {
  switch (row.step) {
    case OpcodeStep::kName:
      break;
    case OpcodeStep::kLoopBack:
      if (!LoopBack(s, p)) return RowAnswer::kGoOn;
      break;
    case OpcodeStep::kSpawn:
      if (!SpawnMarks(s, p)) return RowAnswer::kGoOn;
      break;
    case OpcodeStep::kDividide:
      return ChecksumFamily(kDividideRows, c1, "VCL.Trivial.", heur, name);
    case OpcodeStep::kFamI:
      return ChecksumFamily(kFamIRows, Sum4x16(s, p + kFamIKeyAt), "Type FamI.", heur, name);
    case OpcodeStep::kCall: {
      // The displacement is used as a position of the buffer, wherever the
      // CALL stands; an empty answer leaves the following rows to decide.
      uint16_t t = s.WordAt(p + 1);
      if (t >= len) return RowAnswer::kGoOn;
      *name = IdentifyCallTarget(buf, heur, static_cast<uint16_t>(t + 4));
      return name->empty() ? RowAnswer::kGoOn : RowAnswer::kName;
    }
    case OpcodeStep::kFamX:
      return FamX(s, p, c1, heur, name);
  }
  *name = row.name;
  return RowAnswer::kName;
}

}  // namespace

ShortString IdentifyManzon(const einkilo& buf) {
  ByteSpan s = EntrySpan(buf);
  if (s.At(1) != 0xB9) return ShortString();
  int32_t q = 9;
  while (q <= 68 && !(s.At(q) == 0xE2 && s.At(q + 1) > 0xBB)) ++q;
  if (q > 68) return ShortString();
  // The LOOP's target; one before position 1 ends the test. Position 0, the
  // target of the furthest LOOP from position 66, is no byte of the buffer
  // and holds no prefix.
  int32_t target = q + s.At(q + 1) - 254;
  if (static_cast<uint16_t>(target) > q + 1) return ShortString();
  bool prefix = false;
  for (int32_t i = target; i <= q + 1 && !prefix; ++i) prefix = i >= 1 && s.At(i) == 0x2E;
  if (!prefix) return ShortString();
  if (s.At(3) == 0x05 && s.At(4) == 0xBE) return ShortString("Manzon");
  return ShortString();
}

ShortString IdentifyCallTarget(const einkilo& buf, bool heur, uint16_t t) {
  // A target near the end of a full read has some of its tested bytes
  // outside the buffer: such a pattern does not match, and such bytes count
  // as 0 in the checksums.
  ByteSpan s = EntrySpan(buf);
  if (PatternAt(s, t, kVclTrojan)) {
    uint16_t c = Sum8x4(s, t);
    if (const char* n = LookupKey(kVclTrojanRows, c)) return ShortString(n);
    return Generic("Type VCL.Trojan.", c);
  }
  for (int32_t q = t; q <= t + kTargetShifts; ++q)
    for (const TargetRow& row : kTargetRows)
      if (PatternAt(s, q, row.bytes)) return ShortString(row.name);
  if (!LookupKey(kFamEGate, Sum8x4(s, t))) return ShortString();
  uint16_t d = Sum8x4(s, t + 4);
  if (const char* n = LookupKey(kFamERows, d)) return ShortString(n);
  if (heur) return Generic("Type FamE.", d);
  return ShortString();
}

ShortString IdentifyByOpcodePattern(const einkilo& buf, bool heur, uint16_t len) {
  ShortString name = IdentifyManzon(buf);
  if (!name.empty()) return name;
  ByteSpan s = EntrySpan(buf);
  if (PatternAt(s, 4, kNoone)) return ShortString("Noone");
  for (int32_t p = 1; p <= 4; ++p) {
    uint16_t c1 = Sum8x4(s, p + 4);
    uint64_t candidates = 0;
    for (int o = 0; o < kRowsByFirstByte.offsets; ++o)
      candidates |= kRowsByFirstByte.rows[o][s.At(p + kRowsByFirstByte.offset[o])];
    for (uint64_t rows = candidates; rows; rows &= rows - 1) {
      const OpcodeRow& row = kOpcodeRows[std::countr_zero(rows)];
      if (!PatternAt(s, p, row.bytes)) continue;
      if (row.check_c1 && c1 != row.c1) continue;
      RowAnswer a = RowAt(buf, s, p, row, c1, heur, len, &name);
      if (a == RowAnswer::kName) return name;
      if (a == RowAnswer::kStop) return ShortString();
    }
  }
  return ShortString();
}

bool IsCybertech(const einkilo& buf) {
  ByteSpan s = EntrySpan(buf);
  int32_t a = 1;
  while (a <= 32 && !(s.At(a) == 0xBE && s.At(a + 3) == 0xB9 && s.At(a + 6) == 0xBF)) ++a;
  if (a > 32) return false;
  int32_t b = a + 9;
  while (b <= 65 && !(s.At(b) == 0xFC && s.At(b + 1) == 0xAD && s.At(b + 5) == 0xAB)) ++b;
  if (b > 65) return false;
  for (int32_t c = b + 3; c <= 90; ++c)
    if (s.At(c) == 0xE2 && s.At(c + 1) >= 0xF0) return true;
  return false;
}

bool IsHaifa(const einkilo& buf) {
  ByteSpan s = EntrySpan(buf);
  int count = 0;
  for (int32_t p = 1; p <= 35; ++p) count += InSet(s, p, kHaifaOpcodes);
  if (count < 8) return false;
  int32_t a = 1;
  while (a <= 66 && !(s.At(a) == 0x2E && s.At(a + 1) == 0x80)) ++a;
  if (a > 66) return false;
  for (int32_t c = a + 3; c <= 91; ++c) {
    uint8_t b0 = s.At(c), b1 = s.At(c + 1), b3 = s.At(c + 3);
    if (b0 >= 0x40 && b0 <= 0x47 && b1 >= 0x47 && b1 <= 0x4F && s.At(c + 2) == 0x75 &&
        b3 >= 0xF0 && b3 <= 0xF7)
      return true;
  }
  return false;
}
