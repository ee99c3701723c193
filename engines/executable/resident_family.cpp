#include "engines/executable/resident_family.h"

#include "engines/executable/boot_family.h"
#include "engines/executable/checksum_pair_table.h"
#include "engines/executable/exec1a_family.h"
#include "engines/executable/mcb_family.h"
#include "engines/executable/trigger_index.h"

// The family tables: c1 = Sum16x2 of 16 bytes, c2 = Sum8x4 of 8 bytes of the
// code behind the trigger. Only the rows whose keys are known are here; the
// further rows of Exec1b, Exec2a and Exec2b are signature data this program
// lacks. FClose and ExtFOpen are complete.

// CMP AX,4B00h / JNZ short.
extern const PairRow kExec1bTable[] = {
    // Skip rows: the occurrence gives nothing, not even a generic name.
    SkipPair(0x0000, 0x0000),
    SkipPair(0x2C1B, 0x7383),
    Eq(0x2DF0, 0xC478, "Jerusalem"),
    Eq(0x2DF0, 0xF378, "Jerusalem"),
    OtherC2(0x2DF0, "Jerusalem.?"),
    // Known clean programs.
    Eq(0x52AA, 0x40EE, "[TBAV]"),
    Eq(0x6E3C, 0x5FCC, "[32ext]"),
    Eq(0x7949, 0x8166, "[Diet]"),
    Eq(0xB095, 0xEA07, "[win95b]"),
    Eq(0xBB80, 0x412A, "[fp"),
    Eq(0xE938, 0x60C2, "[drweb]"),
    Eq(0xF14D, 0x7FB3, "[fp"),
    // Exclusions.
    Eq(0x6D49, 0xA890, " "),
    Eq(0xC0D0, 0x62BB, " "),
    // Viruses.
    Eq(0x00F4, 0x2E7F, "TinyFam"),
    Eq(0x6CA8, 0x78AB, "Frodo"),
    Eq(0xA6ED, 0xA968, "One_Half"),
};

// CMP AH,4Bh / JZ short.
extern const PairRow kExec2aTable[] = {
    Eq(0x0000, 0x0000, "["),
    AnyC2(0x0494, "NRLG"),
    AnyC2(0xC2A3, "Murphy"),
    Eq(0xFE5E, 0x0278, "Amazon"),
    Eq(0xFE5E, 0xE3FC, "Amazon"),
    Eq(0xFE5E, 0xF8E8, "Amazon"),
    OtherC2Composed(0xFE5E, "Amazon?.[", "]"),
    // Known clean programs.
    Eq(0x0CEC, 0x65C0, "[opendos]"),
    Eq(0x2E04, 0xE21A, "[symantec]"),
    Eq(0x30EC, 0x65C0, "[ndos]"),
    Eq(0x3AC4, 0x5E24, "[sfe.pts]"),
    Eq(0x3AC4, 0x5E85, "[sfe.pts]"),
    Eq(0x67A0, 0x87FA, "[com,cr]"),
    Eq(0x689A, 0x07FA, "[dos600]"),
    Eq(0x6D34, 0x1760, "[nkd]"),
    Eq(0xB66D, 0x47AA, "[undel]"),
    Eq(0xB75C, 0xA268, "[rb2]"),
    Eq(0xC7AA, 0xE3B8, "[ide]"),
    Eq(0xD20C, 0x49D5, "[vc]"),
    Eq(0xD4EC, 0x65C0, "[od7]"),
    Eq(0xDCEC, 0x65C0, "[drdos]"),
    Eq(0xEF6D, 0x432F, "[ndos]"),
    // Exclusions.
    Eq(0x18EC, 0x65C0, " "),
    Eq(0x225E, 0x3C14, " "),
    Eq(0x2697, 0x2BEE, " "),
    Eq(0x3CEC, 0x65C0, " "),
    Eq(0x3E58, 0xC5E4, " "),
    Eq(0x4C00, 0x87FA, " "),
    Eq(0x5B3A, 0x07FA, " "),
    Eq(0x64C0, 0x87BA, " "),
    Eq(0x7248, 0x4EEA, " "),
    Eq(0x7440, 0x87FA, " "),
    Eq(0x9209, 0x1326, " "),
    Eq(0xD0EC, 0x65C0, " "),
    Eq(0xD8C9, 0x727C, " "),
    Eq(0xE23A, 0x7B8E, " "),
    Eq(0xF0EC, 0x65C0, " "),
    // Viruses.
    Eq(0x019E, 0x5CA2, "Connie"),
    Eq(0x4BFE, 0x8C99, "Cascade"),
    Eq(0x49EE, 0x0B4F, "Jerusalem"),
};

// CMP AH,4Bh / JNZ short.
extern const PairRow kExec2bTable[] = {
    AnyC2(0x57D2, "Avalanche"),
    AnyC2(0xDB38, "Helloween"),
    Eq(0x9BE0, 0xBE9E, "LB.Jahr"),
    Eq(0x9BE0, 0xC09E, "LB.Fast"),
    OtherC2(0x9BE0, "LB.???"),
    // Known clean programs.
    Eq(0x0285, 0xE392, "[Win.Vista.SP1de]"),
    Eq(0x1A2A, 0xFBE8, "[soh]"),
    Eq(0x6B7A, 0x2830, "[WinXP]"),
    Eq(0xBDE4, 0xE1DF, "[fp"),
    // Exclusions.
    Eq(0x7700, 0x3614, " "),
    Eq(0xC494, 0xD1DD, " "),
    // Viruses.
    Eq(0x0050, 0x07AE, "Frodo.Fish"),
    Eq(0xE030, 0x078E, "Frodo"),
};

// CMP AH,3Eh / JZ short.
extern const PairRow kFCloseTable[] = {
    Eq(0x0D01, 0x69C3, "Digress"),
    Eq(0x53D8, 0xB374, "Nr. of the Beast.D"),
    Eq(0x57B3, 0xB109, "Crazy_Imp"),
    Eq(0x62D7, 0x4026, "CodeJournal"),
    Eq(0x6E32, 0x0B40, "ShiftObj"),
    Eq(0x6EA6, 0x5D0E, "Grog"),
    Eq(0x854F, 0x823D, "Phoenix.Evil"),
    Eq(0x85DA, 0xED3F, "Writer"),
    Eq(0x9B32, 0x6DAC, "[vgac]"),
    Eq(0xA0A8, 0x781F, "GayRich"),
    Eq(0xA10C, 0xDDE3, "SVC.4644"),
    Eq(0xAAA6, 0x5D0E, "Grog"),
    Eq(0xB7E1, 0x578E, "Panadenia"),
    Eq(0xC0A0, 0x42D2, " "),
    Eq(0xCA32, 0x0B40, "Phalcon.Storm"),
    Eq(0xCA32, 0x0D40, "Objective"),
    Eq(0xCA32, 0xAF40, "Objective"),
    Eq(0xD735, 0xCE15, "Nr. of the Beast.C"),
    Eq(0xE23C, 0xBCF8, "_484"),
    Eq(0xF884, 0xE611, "Enola"),
    Eq(0xFC81, 0x69C3, "Digress"),
};

// CMP AH,6Ch / JZ or JNZ short; c1 from the jump byte, c2 from the byte
// before the comparison.
extern const PairRow kExtFOpenTable[] = {
    Eq(0x15C1, 0x7EA0, "PI"),
    Eq(0x5DBE, 0xFD0A, "Crucifix"),
    Eq(0x95BE, 0xFDA6, "Crucifix"),
    Eq(0x9A3B, 0xBEBC, "Eddy"),
    Eq(0xBA3D, 0x7E6C, "Burglar"),
    Eq(0xC3BE, 0xFD08, "Crucifix"),
    Eq(0xD5B2, 0x7E6C, "Horns"),
    Eq(0xD958, 0xFDC2, " "),
    Eq(0xE496, 0x7C62, "Guerilla"),
    Eq(0xFBBE, 0xFDC8, "Crux"),
};

extern const int kExec1bTableRows = sizeof(kExec1bTable) / sizeof(kExec1bTable[0]);
extern const int kExec2aTableRows = sizeof(kExec2aTable) / sizeof(kExec2aTable[0]);
extern const int kExec2bTableRows = sizeof(kExec2bTable) / sizeof(kExec2bTable[0]);
extern const int kFCloseTableRows = sizeof(kFCloseTable) / sizeof(kFCloseTable[0]);
extern const int kExtFOpenTableRows = sizeof(kExtFOpenTable) / sizeof(kExtFOpenTable[0]);

namespace {

typedef ShortStr<80> Result;

// Clears, before the driver returns, a result holding "0000-0000" (a
// generic name of two zero checksums) and the exclusion marker.
Result Finish(const Result& result) {
  if (Pos(ShortString("0000-0000"), ShortString(result)) > 0) return Result();
  if (result == " ") return Result();
  return result;
}

// Exec1b: every occurrence of the trigger, first byte at S .. L - 2. Its
// checksums lie at the position the search returns within its part, counted
// from the buffer's start (S - 1 bytes before the trigger's own end for an
// occurrence after the first): the table keys were taken that way.
// True when the run ends with *Result.
bool TryExec1b(TriggerIndex* index, int32_t l, bool heur, Result* result) {
  const ByteSpan span = index->span;
  for (int32_t s = 1; s <= l - 2;) {
    uint16_t p = 0;
    if (!FindIndexedTrigger(index, Trigger::kExec1b, s, l - s, &p)) return false;
    const uint16_t c1 = Sum16x2(span, p);
    const uint16_t c2 = Sum8x4(span, p + 15);
    const PairHit hit = LookupPair(kExec1bTable, c1, c2);
    if (!(hit.row && hit.row->outcome == PairOutcome::kSkip)) {
      if (hit.row) *result = PairText(*hit.row, c2);
      if (result->empty() && heur) *result = GenericPairName("Type_Exec1b.", c1, c2);
      if (!result->empty()) return true;
    }
    s += p;
  }
  return false;
}

// Exec2a: every occurrence like Exec1b; a key without the pair's row goes
// on to the next occurrence, a c1 that is no key ends the run, with the
// generic name under Heur. True when the run ends with *Result.
bool TryExec2a(TriggerIndex* index, int32_t l, bool heur, Result* result) {
  const ByteSpan span = index->span;
  for (int32_t s = 1; s <= l - 2;) {
    uint16_t p = 0;
    if (!FindIndexedTrigger(index, Trigger::kExec2a, s, l - s, &p)) return false;
    const uint16_t c1 = Sum16x2(span, p);
    const uint16_t c2 = Sum8x4(span, p + 15);
    const PairHit hit = LookupPair(kExec2aTable, c1, c2);
    if (!hit.keyed) {
      if (heur) *result = GenericPairName("Type_Exec2a.", c1, c2);
      return true;
    }
    if (hit.row) *result = PairText(*hit.row, c2);
    if (!result->empty()) return true;
    s += p;
  }
  return false;
}

// Exec2b and FClose: the first occurrence only, first byte at 1 .. L - 1;
// c1 over the 16 bytes behind it, c2 over the 8 bytes from the last of
// them (which reach EntryLen + 1 at the latest). True when the run ends.
template <int N>
bool TryFirstOccurrence(TriggerIndex* index, int32_t l, bool heur, Trigger trigger,
                        const PairRow (&table)[N], const char* generic, Result* result) {
  const ByteSpan span = index->span;
  uint16_t p = 0;
  if (!FindIndexedTrigger(index, trigger, 1, l, &p)) return false;
  const uint16_t c1 = Sum16x2(span, p);
  const uint16_t c2 = Sum8x4(span, p + 15);
  const PairHit hit = LookupPair(table, c1, c2);
  if (hit.row) *result = PairText(*hit.row, c2);
  if (result->empty() && heur) *result = GenericPairName(generic, c1, c2);
  return !result->empty();
}

// ExtFOpen: the first CMP AH,6Ch (first byte T at 1 .. L - 1); true when a
// short JZ or JNZ follows it, which ends the run whatever the result. c2
// begins at T - 1: for T = 1 that is position 0, which lies before the
// buffer and counts as a zero byte.
bool TryExtFOpen(TriggerIndex* index, int32_t l, bool heur, Result* result) {
  const ByteSpan span = index->span;
  uint16_t p = 0;
  if (!FindIndexedTrigger(index, Trigger::kExtFOpen, 1, l, &p)) return false;
  const uint8_t jump = span.At(p);
  if (jump != 0x74 && jump != 0x75) return false;
  const uint16_t c1 = Sum16x2(span, p);
  const uint16_t c2 = Sum8x4(span, p - 4);
  const PairHit hit = LookupPair(kExtFOpenTable, c1, c2);
  if (hit.row) *result = PairText(*hit.row, c2);
  if (result->empty() && heur) *result = GenericPairName("Type_ExtFOpen.", c1, c2);
  return true;
}

}  // namespace

ShortStr<80> IdentifyResidentFamily(const einkilo& buf, uint16_t entry_len, bool heur) {
  if (entry_len < 28) return Result();
  const uint16_t l = static_cast<uint16_t>(entry_len - 24);
  // One index of the first triggers for all the searches below: no search
  // reaches beyond a first position of L.
  TriggerIndex index;
  InitTriggerIndex(&index, EntrySpan(buf), l);
  Result result = IdentifyMcbFamily(&index, l, heur);
  if (!result.empty()) return Finish(result);
  result = IdentifyExec1aFamily(&index, l, heur);
  if (!result.empty()) return Finish(result);
  if (TryExec1b(&index, l, heur, &result)) return Finish(result);
  if (TryExec2a(&index, l, heur, &result)) return Finish(result);
  if (TryFirstOccurrence(&index, l, heur, Trigger::kExec2b, kExec2bTable, "Type_Exec2b.", &result))
    return Finish(result);
  if (TryFirstOccurrence(&index, l, heur, Trigger::kFClose, kFCloseTable, "Type_FClose.", &result))
    return Finish(result);
  if (TryExtFOpen(&index, l, heur, &result)) return Finish(result);
  return Finish(IdentifyGenericBoot(&index, l, heur));
}
