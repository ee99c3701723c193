#include "engines/executable/boot_family.h"

#include "engines/executable/checksum_pair_table.h"
#include "engines/executable/hex_trigger.h"
#include "engines/executable/trigger_index.h"

const char kBootLoaderTag1[] = "[bootld-a]";
const char kBootLoaderTag2[] = "[bootld-b]";
const char kBootLoaderTag3[] = "[bootld-c]";
const char kBootLoaderTag4[] = "[bootld-d]";

// The family tables. Only the rows whose keys are known are here; the
// further rows are signature data this program lacks.

// MOV CL,6 / SHL AX,CL, then CMP AH,2.
extern const PairRow kBoot1Table[] = {
    Eq(0x03E9, 0x609E, "AP"),
    AnyC2(0xDEE9, "RP"),
    Eq(0x7E9C, 0xA5A4, "Parity_Boot.Tomalak.BC"),
    Eq(0x7E9C, 0xB5A8, "Parity_Boot.Tomalak.BB"),
    Eq(0x7E9C, 0xBDAA, "Parity_Boot.Tomalak.BA"),
    OtherC2(0x7E9C, "Tomalak.Unbekannt"),
    Eq(0xFB50, 0x5991, "Parity_Boot.A"),
    Eq(0xFB50, 0x518F, "Parity_Boot.B"),
    OtherC2(0xFB50, "Parity_Boot.Unb"),
};

// MOV [0413h],AX, then a sector write or a hard-disk test.
extern const PairRow kBoot2Table[] = {
    AnyC2(0xFE11, "Stoned.Michelangelo"),
    Above(0xFDB6, 0xE000, "HiDos"),
    Eq(0xFE62, 0x1D9A, "AntiCMOS.A"),
    Eq(0xFE62, 0x85A8, "Horse.B"),
    Eq(0xFE62, 0x0D85, "Telecom.3700"),
    Eq(0xFE62, 0x0E5D, "Telecom.3784"),
    Eq(0xFE62, 0x3CE1, "Telecom.3445"),
    OtherC2Composed(0xFE62, "Telecom? (", ")"),
    OtherC2(0xFE58, "AntiExe.Unk?"),
    OtherC2(0xFE66, "Nutcracker"),
    OtherC2(0xFE75, "Yoshi.unk"),
};

// DEC WORD PTR [0413h], then INT 12h.
extern const PairRow kBoot3Table[] = {
    Eq(0x7238, 0x97DC, "Incubus"),
    Eq(0x7238, 0xE417, "Orgasmatron"),
    Eq(0x7238, 0x0000, "Orgasmatron"),
    OtherC2Composed(0x7238, "Type_GenericBoot3a.", ""),
    // Every c2 but 0; c2 = 0 has no name, so the generic one.
    Above(0x5F1E, 0x0000, "JohnV8"),
    OtherC2(0x5B7E, "Berylium.Unk"),
    Eq(0x6E8B, 0x8EB8, "[Helix]"),
    Eq(0x70D9, 0xE2A8, "[os2/boot]"),
};

// MOV CX,1 with a sector read and a sector write.
extern const PairRow kBoot4Table[] = {
    Eq(0x7E11, 0xB6D8, " "),
    Eq(0x3862, 0xC594, "Pure.Mumzi"),
    Eq(0x3862, 0x8516, "_6000"),
    Eq(0x3862, 0x5C4A, "Pure"),
    OtherC2Composed(0x3862, "GenBoot7.", ""),
    Eq(0xE71D, 0xD8F2, "Stoned.Sepultura"),
    Eq(0xE71D, 0xE0F2, "Horse"),
    OtherC2(0xE71D, "Stoned.Unknown"),
    Eq(0x8903, 0x4D78, "Ripper"),
};

// MOV AX,[0413h], then segment arithmetic, a clock read or a disk query.
extern const PairRow kBoot5Table[] = {
    AnyC2(0x5ACA, "Brain"),
    Eq(0x83BE, 0x0292, "Ripper"),
    OtherC2Composed(0x83BE, "Ripper.Unknown(", ")"),
    Eq(0xB43A, 0xF9F0, "[FVS]"),
};

// CMP AH,2 with a sector write, then CMP AH,3, an EXE-header test or the
// INT 13h vector.
extern const PairRow kBoot6Table[] = {
    AnyC2(0x5462, "Ginger"),
    AnyC2(0xF860, "Hive"),
    Eq(0x80AF, 0xB420, "[WinXP]"),
};

extern const int kBoot1TableRows = sizeof(kBoot1Table) / sizeof(kBoot1Table[0]);
extern const int kBoot2TableRows = sizeof(kBoot2Table) / sizeof(kBoot2Table[0]);
extern const int kBoot3TableRows = sizeof(kBoot3Table) / sizeof(kBoot3Table[0]);
extern const int kBoot4TableRows = sizeof(kBoot4Table) / sizeof(kBoot4Table[0]);
extern const int kBoot5TableRows = sizeof(kBoot5Table) / sizeof(kBoot5Table[0]);
extern const int kBoot6TableRows = sizeof(kBoot6Table) / sizeof(kBoot6Table[0]);

namespace {

typedef ShortStr<50> Working;

// Tries the alternatives in order from position X with window W; true with
// *R from the first that is found.
bool FindFirstOf(TriggerIndex* index, const Trigger* triggers, int count, int32_t x, int32_t w,
                 uint16_t* r) {
  for (int i = 0; i < count; ++i)
    if (FindIndexedTrigger(index, triggers[i], x, w, r)) return true;
  return false;
}

// The checksums of one family once its searches succeeded.
struct Pair {
  bool found;
  uint16_t c1;
  uint16_t c2;
};

// The searches of the families, "window M" being the whole first part.

Pair Family1(TriggerIndex* index, uint16_t m) {
  const ByteSpan span = index->span;
  uint16_t p1 = 0, p2 = 0;
  if (!FindIndexedTrigger(index, Trigger::kShlAx6, 1, m, &p1)) return {false, 0, 0};
  if (!FindTriggerFrom(span, p1, 128, "80fc02", &p2)) return {false, 0, 0};
  // c2 begins four positions behind the end of the CMP AH,2 match
  // (P1 + P2 - 1); near the buffer's end its bytes past 5001 count as 0.
  return {true, Sum8x4(span, p1 + 5), Sum8x4(span, p1 + p2 + 3)};
}

Pair Family2(TriggerIndex* index, uint16_t m) {
  static const Trigger kSecond[] = {Trigger::kWriteSector, Trigger::kCmpDx80, Trigger::kCmpDl80};
  const ByteSpan span = index->span;
  uint16_t p1 = 0, gate = 0, p2 = 0;
  if (!FindIndexedTrigger(index, Trigger::kStoreMemSize, 1, m, &p1)) return {false, 0, 0};
  if (!FindTriggerFrom(span, p1, 32, "b106d3e0", &gate)) return {false, 0, 0};
  if (!FindFirstOf(index, kSecond, 3, 1, m, &p2)) return {false, 0, 0};
  return {true, Sum8x4(span, p1), Sum8x4(span, p2)};
}

Pair Family3(TriggerIndex* index, uint16_t m) {
  const ByteSpan span = index->span;
  uint16_t p1 = 0, p2 = 0;
  if (!FindIndexedTrigger(index, Trigger::kDecMemSize, 1, m, &p1)) return {false, 0, 0};
  if (!FindTriggerFrom(span, p1, 32, "cd12", &p2)) return {false, 0, 0};
  // P2 counts from P1 yet is taken as a buffer position.
  return {true, Sum8x4(span, p1), Sum8x4(span, p2)};
}

Pair Family4(TriggerIndex* index, uint16_t m) {
  const ByteSpan span = index->span;
  uint16_t p1 = 0, gate = 0, p2 = 0;
  if (!FindIndexedTrigger(index, Trigger::kMovCx1, 1, m, &p1)) return {false, 0, 0};
  if (!FindIndexedTrigger(index, Trigger::kReadSector, 1, m, &gate)) return {false, 0, 0};
  if (!FindIndexedTrigger(index, Trigger::kWriteSector, 1, m, &p2)) return {false, 0, 0};
  return {true, Sum16x2(span, p1), Sum16x2(span, p2)};
}

Pair Family5(TriggerIndex* index, uint16_t m) {
  static const char* const kSecond[] = {"d3c08ec0", "d3e08ec0", "b404cd1a", "b408cd13"};
  const ByteSpan span = index->span;
  uint16_t p1 = 0, p2 = 0;
  if (!FindIndexedTrigger(index, Trigger::kLoadMemSize, 1, m, &p1)) return {false, 0, 0};
  bool found = false;
  for (const char* second : kSecond)
    if ((found = FindTriggerFrom(span, p1, 64, second, &p2))) break;
  if (!found) return {false, 0, 0};
  // P2 counts from P1 yet is taken as a buffer position.
  return {true, Sum8x4(span, p1), Sum8x4(span, p2)};
}

Pair Family6(TriggerIndex* index, uint16_t m) {
  static const Trigger kSecond[] = {Trigger::kCmpAh3, Trigger::kCmpExeHeader};
  const ByteSpan span = index->span;
  uint16_t p1 = 0, gate = 0, p2 = 0;
  if (!FindIndexedTrigger(index, Trigger::kCmpAh2, 1, m, &p1)) return {false, 0, 0};
  if (!FindIndexedTrigger(index, Trigger::kWriteSector, 1, m, &gate)) return {false, 0, 0};
  // The last alternative, MOV SI,004Ch, only before P1.
  if (!FindFirstOf(index, kSecond, 2, 1, m, &p2) &&
      !FindIndexedTrigger(index, Trigger::kInt13Vector, 1, p1, &p2))
    return {false, 0, 0};
  return {true, Sum8x4(span, p1), Sum8x4(span, p2)};
}

// When a family without a name for its pair gives its generic name.
enum class GenericWhen : uint8_t { kAlways, kFamily2, kFamily4 };

struct BootFamily {
  Pair (*find)(TriggerIndex* index, uint16_t m);
  const PairRow* rows;
  int count;
  GenericWhen generic_when;
  const char* generic;
};

template <int N>
constexpr int Count(const PairRow (&)[N]) {
  return N;
}

const BootFamily kBootFamilies[] = {
    {Family1, kBoot1Table, Count(kBoot1Table), GenericWhen::kAlways, "Type_GenericBoot1."},
    {Family2, kBoot2Table, Count(kBoot2Table), GenericWhen::kFamily2, "Type_GenericBoot2."},
    {Family3, kBoot3Table, Count(kBoot3Table), GenericWhen::kAlways, "Type_GenericBoot3."},
    {Family4, kBoot4Table, Count(kBoot4Table), GenericWhen::kFamily4, "Type_GenericBoot4."},
    {Family5, kBoot5Table, Count(kBoot5Table), GenericWhen::kAlways, "Type_GenericBoot5."},
    {Family6, kBoot6Table, Count(kBoot6Table), GenericWhen::kAlways, "Type_GenericExeHeader."},
};

bool GivesGeneric(GenericWhen when, bool heur, uint16_t c1, uint16_t c2) {
  switch (when) {
    case GenericWhen::kAlways:
      return true;
    case GenericWhen::kFamily2:
      return heur || c1 > 0xFE00 || (c1 & 0xE700) == 0xE300 || c1 == 0xD1F8;
    case GenericWhen::kFamily4:
      return heur || c2 == 0x4D78;
  }
  return false;
}

// The fixed shape: PUSH SS / POP ES at positions 9 and 10 and the stack set
// to 0:7C00h at the start, then register loads up to an INT 13h that reads
// three sectors (AH = 2, AL = 3) to 7C00h. True when it holds.
bool IsMoloch(ByteSpan span) {
  if (span.At(9) != 0x16 || span.At(10) != 0x07) return false;
  uint16_t p2 = 0;
  if (!FindTriggerFrom(span, 1, 5, "fa33c08ed0bc007c", &p2)) return false;
  enum { AL, CL, DL, BL, AH, CH, DH, BH };
  uint8_t reg[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  bool moloch = false;
  int32_t i = p2 + 2;
  do {
    const uint8_t b = span.At(i);
    if (b >= 0xB0 && b <= 0xB7) {  // MOV r8,imm8
      reg[b - 0xB0] = span.At(i + 1);
      i += 1;
    } else if (b >= 0xB8 && b <= 0xBB) {  // MOV AX/CX/DX/BX,imm16
      reg[b - 0xB8] = span.At(i + 1);
      reg[b - 0xB4] = span.At(i + 2);
      i += 2;
    } else if (b == 0x8B) {  // MOV r16,r/m16: taken as BX = 7C00h
      i += 1;
      reg[BH] = 0x7C;
      reg[BL] = 0;
    } else if (b == 0xCD && reg[AH] == 2 && reg[AL] == 3 && reg[BH] == 0x7C && reg[BL] == 0) {
      moloch = true;
      i += 20;
    }
    i += 1;
  } while (i <= p2 + 22);
  return moloch;
}

}  // namespace

ShortString IdentifyGenericBoot(TriggerIndex* index, uint16_t len, bool heur) {
  const ByteSpan span = index->span;
  const uint16_t m = static_cast<uint16_t>(len - 1);
  Working working;
  for (const BootFamily& family : kBootFamilies) {
    const Pair pair = family.find(index, m);
    if (!pair.found) continue;
    const PairHit hit = LookupPair(family.rows, family.count, pair.c1, pair.c2);
    if (hit.row)
      working = PairText(*hit.row, pair.c2);
    else if (GivesGeneric(family.generic_when, heur, pair.c1, pair.c2))
      working = GenericPairName(family.generic, pair.c1, pair.c2);
    if (!working.empty()) break;
  }
  ShortString result(working);
  if (IsMoloch(span)) result = "Moloch";
  return result;
}

ShortString IdentifyGenericBoot(const einkilo& buf, uint16_t len, bool heur) {
  TriggerIndex index;
  InitTriggerIndex(&index, EntrySpan(buf), len);
  return IdentifyGenericBoot(&index, len, heur);
}

bool IsBootResidentStub(const einkilo& buf) {
  const ByteSpan span = EntrySpan(buf);
  if (span.At(39) != 0xB8 || span.At(42) != 0x8E || span.At(44) != 0xBC || span.At(47) != 0x50 ||
      span.At(52) != 0xCB)
    return false;
  uint16_t r = 0;
  return FindTriggerFrom(span, 48, 80, "8816Fd01cd122d3f00b106", &r);
}
