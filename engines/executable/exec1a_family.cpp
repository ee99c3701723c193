#include "engines/executable/exec1a_family.h"

#include "engines/executable/checksum_pair_table.h"

// c1 = Sum16x2 of the 16 bytes behind the trigger, c2 = Sum8x4 of the 8
// bytes from the last of them. Only the rows whose keys are known are here;
// the family's further rows are signature data this program lacks.
extern const PairRow kExec1aTable[] = {
    // Stop rows: nothing, and no later occurrence is looked at.
    SkipPair(0x0000, 0x0000),
    SkipPair(0xF67D, 0x54BC),
    // One name for every c2.
    AnyC2(0x16F7, "Storm"),
    AnyC2(0x439D, "MMIR.Invisible Evil"),
    AnyC2(0x5B4E, "Scitzo"),
    AnyC2(0x7B7E, "MMIR.Unknown Enemy.A"),
    AnyC2(0xD961, "Annihilator"),
    // Listed c2 values with a fallback.
    Eq(0x3F27, 0x13FC, "_Antra"),
    Eq(0x3F27, 0x13FD, "4On"),
    OtherC2(0x3F27, "4On.unk"),
    Eq(0x83D5, 0xCD26, "Leech"),
    Eq(0x83D5, 0xE216, "Leech.InsReal"),
    OtherC2(0x83D5, "Leech.???"),
    // Known clean programs.
    Eq(0x055B, 0xF3E7, "[SRTDRV]"),
    Eq(0x10D2, 0x6E20, "[APPEND]"),
    Eq(0x270B, 0xB785, "[AM]"),
    Eq(0x765D, 0xC8AE, "[rs232]"),
    Eq(0x7941, 0x2016, "[cpdesk]"),
    Eq(0x895B, 0xF3E7, "[ZIP100]"),
    Eq(0xC0D0, 0x62BB, "[TBAV]"),
    Eq(0xC15B, 0xF3E7, "[ZIP100]"),
    Eq(0xDCB8, 0x8E6B, "[fp"),
    Eq(0x4782, 0x5A4F, "["),
    Eq(0x52AA, 0x40EE, "["),
    // Exclusions.
    Eq(0x2D5B, 0xF3E7, " "),
    Eq(0x395B, 0xF3E7, " "),
    Eq(0x755B, 0xF3E7, " "),
    Eq(0x8F66, 0x1759, " "),
    Eq(0x915B, 0xF3E7, " "),
    Eq(0xD95B, 0xF3E7, " "),
    Eq(0xF95B, 0xF3E7, " "),
    // Viruses.
    Eq(0x4391, 0x6D73, "Tequila"),
    Eq(0x5B3C, 0xDAE5, "Dark_Avenger"),
    Eq(0x7AFD, 0x617C, "Jerusalem"),
};

extern const int kExec1aTableRows = sizeof(kExec1aTable) / sizeof(kExec1aTable[0]);

ShortStr<50> IdentifyExec1aFamily(TriggerIndex* index, uint16_t len, bool heur) {
  const ByteSpan span = index->span;
  const int32_t l = len;
  ShortStr<50> result;
  int32_t s = 1;
  while (s <= l - 2) {
    uint16_t p = 0;
    if (!FindIndexedTrigger(index, Trigger::kExec1a, s, l - s, &p)) break;
    // The position just behind the trigger is S + P - 1.
    const uint16_t c1 = Sum16x2(span, s + p - 1);
    const uint16_t c2 = Sum8x4(span, s + p + 14);
    const PairHit hit = LookupPair(kExec1aTable, c1, c2);
    if (hit.row && hit.row->outcome == PairOutcome::kSkip) return ShortStr<50>();
    if (hit.row) result = PairText(*hit.row, c2);
    if (result.empty() && heur) result = GenericPairName("Type_Exec1a.", c1, c2);
    if (!result.empty()) return result;
    s += p;
  }
  return result;
}

ShortStr<50> IdentifyExec1aFamily(const einkilo& buf, uint16_t len, bool heur) {
  TriggerIndex index;
  InitTriggerIndex(&index, EntrySpan(buf), len);
  return IdentifyExec1aFamily(&index, len, heur);
}
