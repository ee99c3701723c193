/*
 * Scans rows linearly, so table order decides between overlapping rows. A lookup yields a row,
 * which PairText turns into text; GenericPairName needs no row and builds its name from both
 * checksums.
 */
#include "engines/executable/checksum_pair_table.h"

#include "support/kstrings.h"

namespace {

bool Holds(const PairRow& row, uint16_t c2) {
  switch (row.match) {
    case C2Match::kEqual:
      return c2 == row.c2;
    case C2Match::kAbove:
      return c2 > row.c2;
    case C2Match::kAny:
      return true;
    case C2Match::kOther:
      // LookupPair handles fallback rows itself; in LookupC2 they never match.
      return false;
  }
  return false;
}

}  // namespace

PairHit LookupPair(const PairRow* rows, int count, uint16_t c1, uint16_t c2) {
  PairHit hit{nullptr, false};
  const PairRow* fallback = nullptr;
  for (int i = 0; i < count; ++i) {
    const PairRow& row = rows[i];
    if (row.c1 != c1) continue;
    hit.keyed = true;
    if (row.match == C2Match::kOther) {
      // Only remembered, since a later row of the key may still hold c2: in kBoot1Table, 0xFB50
      // with 0x518F gives its own row, with 0x0001 the fallback.
      if (!fallback) fallback = &row;
    } else if (Holds(row, c2)) {
      hit.row = &row;
      return hit;
    }
  }
  // Null with keyed set means c1 is listed but no row takes c2.
  hit.row = fallback;
  return hit;
}

const PairRow* LookupC2(const PairRow* rows, int count, uint16_t c2) {
  for (int i = 0; i < count; ++i)
    if (Holds(rows[i], c2)) return &rows[i];
  return nullptr;
}

ShortString PairText(const PairRow& row, uint16_t c2) {
  switch (row.outcome) {
    case PairOutcome::kText:
      return ShortString(row.text);
    case PairOutcome::kComposed: {
      ShortString r(row.text);
      r += IntToHex(c2, 4);
      r += row.suffix;
      return r;
    }
    case PairOutcome::kSkip:
      break;
  }
  return ShortString();
}

ShortString GenericPairName(const char* prefix, uint16_t c1, uint16_t c2) {
  ShortString r(prefix);
  r += IntToHex(c1, 4);
  r += "-";
  r += IntToHex(c2, 4);
  return r;
}
