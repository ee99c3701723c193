#include "engines/executable/mcb_family.h"

#include "engines/executable/checksum_pair_table.h"
#include "engines/executable/hex_trigger.h"
#include "engines/executable/trigger_index.h"

// The family tables. Only the rows whose keys are known are here; the
// further rows are signature data this program lacks.

// MOV BYTE PTR [0],5Ah / MOV WORD PTR [1],8 / MOV WORD PTR [3],imm16.
// Every c1 below the lowest key, 13B0h, gives the generic name.
extern const PairRow kMcb1Table[] = {
    Eq(0x13B0, 0xFE72, "Incest.Sister"),
    AnyC2(0x5051, "Dan"),
    AnyC2(0x50B1, "SFT"),
};

// SUB WORD PTR [3] / SUB WORD PTR [12h] / MOV AX,[12h] / MOV BYTE / MOV WORD.
extern const PairRow kMcb2Table[] = {
    Eq(0xC85E, 0x80C2, "PS_MPC"),
    Eq(0xA35E, 0x80C2, "Annihilator"),
};
// MCB2 rows for a c1 that is no key of the table, keyed by c2 alone.
extern const PairRow kMcb2UnkeyedC2Rows[] = {
    Eq(0, 0x0309, "PS_MPC (Mem)"),
    Eq(0, 0x80C2, "Annihilator"),
};

// CMP BYTE PTR [0],5Ah / SUB WORD PTR [3] / SUB WORD PTR [12h].
extern const PairRow kMcb3Table[] = {
    Eq(0x0000, 0x0000, "[?]"),
    Eq(0x0306, 0xA376, "Trace"),
    Eq(0x0306, 0xBA8D, "Midinfector"),
    AnyC2(0xC72B, "Vice"),
};

// MOV AX,3D02h / MOV AH,3Fh / MOV AH,40h / MOV AH,3Eh.
extern const PairRow kFileOpenTable[] = {
    AnyC2(0x00B1, "Grog"),
    Eq(0x033A, 0xCE3E, "AT_II"),
    Eq(0x033A, 0xD55A, "Tiny"),
    Eq(0xB24C, 0xE239, "GCAE:Demo"),
    Eq(0xB24C, 0x8C7D, "GCAE:Demo"),
    Eq(0xB24C, 0xB0CC, "MME:Demo"),
    OtherC2Composed(0xB24C, "Mut-Eng?.", ""),
    // Known clean programs.
    Eq(0x5291, 0xC45C, "[SBfix]"),
    Eq(0x981C, 0xE809, "[f15]"),
    Eq(0xAC5E, 0xF089, "[SwapEcho]"),
    Eq(0xAC5E, 0xF07B, "[SwapEcho]"),
};
// FileOpen rows for any c1 the table leaves unnamed, keyed by c2 alone.
extern const PairRow kFileOpenC2Rows[] = {
    Eq(0, 0xA9DF, "BW"),
    Eq(0, 0xEBC5, "BW"),
};

extern const int kMcb1TableRows = sizeof(kMcb1Table) / sizeof(kMcb1Table[0]);
extern const int kMcb2TableRows = sizeof(kMcb2Table) / sizeof(kMcb2Table[0]);
extern const int kMcb2UnkeyedC2RowsRows = sizeof(kMcb2UnkeyedC2Rows) / sizeof(kMcb2UnkeyedC2Rows[0]);
extern const int kMcb3TableRows = sizeof(kMcb3Table) / sizeof(kMcb3Table[0]);
extern const int kFileOpenTableRows = sizeof(kFileOpenTable) / sizeof(kFileOpenTable[0]);
extern const int kFileOpenC2RowsRows = sizeof(kFileOpenC2Rows) / sizeof(kFileOpenC2Rows[0]);

namespace {

// The outcome of an MCB family once its chain matched: the row's name; ""
// for a key without the pair; the generic name for a c1 that is no key
// (MCB2 first asks its rows keyed by c2).
template <int N>
ShortString McbOutcome(const PairRow (&table)[N], const PairRow* unkeyed_rows, int unkeyed_count,
                       const char* generic, uint16_t c1, uint16_t c2) {
  const PairHit hit = LookupPair(table, c1, c2);
  if (hit.row) return PairText(*hit.row, c2);
  if (hit.keyed) return ShortString();
  if (const PairRow* row = LookupC2(unkeyed_rows, unkeyed_count, c2)) return PairText(*row, c2);
  return GenericPairName(generic, c1, c2);
}

// Positions below are positions of the buffer; each R is what the search
// that produced it returned, counted from that search's own start.

ShortString Mcb1(TriggerIndex* index, uint16_t len) {
  const ByteSpan span = index->span;
  uint16_t r1 = 0, r2 = 0, r3 = 0;
  if (!FindIndexedTrigger(index, Trigger::kMcb1Block, 1, len, &r1)) return ShortString();
  if (!FindTriggerFrom(span, r1, 15, "c70601000800", &r2)) return ShortString();
  if (!FindTriggerFrom(span, r1 + r2, 24, "c7060300", &r3)) return ShortString();
  const uint16_t c1 = Sum16x2(span, r1 + 14);
  const uint16_t c2 = Sum8x4(span, r1 + 18);
  return McbOutcome(kMcb1Table, nullptr, 0, "Type_MCB1.", c1, c2);
}

ShortString Mcb2(TriggerIndex* index, uint16_t len) {
  const ByteSpan span = index->span;
  uint16_t r1 = 0, r2 = 0, r3 = 0, r4 = 0, r5 = 0;
  if (!FindIndexedTrigger(index, Trigger::kMcb2Shrink, 1, len, &r1)) return ShortString();
  if (!FindTriggerFrom(span, r1 + 1, 6, "832e1200", &r2)) return ShortString();
  if (!FindTriggerFrom(span, r1 + r2, 12, "a11200", &r3)) return ShortString();
  // R3, R4 and R5 are added to R1 alone, not to their searches' starts.
  if (!FindTriggerFrom(span, r1 + r3 + 3, 20, "c606", &r4)) return ShortString();
  if (!FindTriggerFrom(span, r1 + r4 + 4, 20, "c706", &r5)) return ShortString();
  const uint16_t c1 = Sum16x2(span, r1);
  const uint16_t c2 = Sum8x4(span, r1 + r5 + 5);
  return McbOutcome(kMcb2Table, kMcb2UnkeyedC2Rows, 2, "Type_MCB2.", c1, c2);
}

ShortString Mcb3(TriggerIndex* index, uint16_t len) {
  const ByteSpan span = index->span;
  uint16_t r1 = 0, r2 = 0, r3 = 0;
  if (!FindIndexedTrigger(index, Trigger::kMcb3LastBlock, 1, len, &r1)) return ShortString();
  if (!FindTriggerFrom(span, r1, 32, "812e0300", &r2)) return ShortString();
  if (!FindTriggerFrom(span, r1, 32, "812e1200", &r3)) return ShortString();
  const uint16_t c1 = Sum16x2(span, r1 + 4);
  // R3 counts from R1 yet is taken as a buffer position: c2 lies within
  // positions 9 to 46 wherever the triggers are.
  const uint16_t c2 = Sum8x4(span, r3 + 4);
  return McbOutcome(kMcb3Table, nullptr, 0, "Type_MCB3.", c1, c2);
}

ShortString FileOpen(TriggerIndex* index, uint16_t len, bool heur) {
  const ByteSpan span = index->span;
  uint16_t r1 = 0, r2 = 0, r3 = 0, r4 = 0;
  if (!FindIndexedTrigger(index, Trigger::kFileOpen, 1, len, &r1)) return ShortString();
  if (!FindTriggerFrom(span, r1, 128, "b43f", &r2)) return ShortString();
  // From R1 + R2: one byte past the position just behind the "b43f" match.
  if (!FindTriggerFrom(span, r1 + r2, 128, "b440", &r3)) return ShortString();
  if (!FindTriggerFrom(span, r1, 128, "b43e", &r4)) return ShortString();
  const uint16_t c1 = Sum16x2(span, r1);
  const uint16_t c2 = Sum8x4(span, r1 + r4);
  if (const PairRow* row = LookupPair(kFileOpenTable, c1, c2).row) return PairText(*row, c2);
  if (const PairRow* row = LookupC2(kFileOpenC2Rows, c2)) return PairText(*row, c2);
  if (heur) return GenericPairName("Type_FileOpen.", c1, c2);
  return ShortString();
}

}  // namespace

ShortString IdentifyMcbFamily(TriggerIndex* index, uint16_t len, bool heur) {
  ShortString result = Mcb1(index, len);
  if (result.empty()) result = Mcb2(index, len);
  if (result.empty()) result = Mcb3(index, len);
  if (result.empty()) result = FileOpen(index, len, heur);
  return result;
}

ShortString IdentifyMcbFamily(const einkilo& buf, uint16_t len, bool heur) {
  TriggerIndex index;
  InitTriggerIndex(&index, EntrySpan(buf), len);
  return IdentifyMcbFamily(&index, len, heur);
}
