// Family tables of the entry-code identifiers: constant rows keyed by a
// pair of 16-bit code checksums (c1, c2), the lookup of a pair and the
// texts a row or a family's generic name give.
#ifndef ZERKON_ENGINES_EXECUTABLE_CHECKSUM_PAIR_TABLE_H_
#define ZERKON_ENGINES_EXECUTABLE_CHECKSUM_PAIR_TABLE_H_

#include <stdint.h>

#include "support/short_string.h"

// Which c2 values a row of a key holds.
enum class C2Match : uint8_t {
  kEqual,  // c2 equals the row's value
  kAbove,  // c2 is greater than the row's value
  kAny,    // every c2: the key's one outcome
  kOther,  // every c2 that no other row of the key holds: the fallback
};

// What a row gives.
enum class PairOutcome : uint8_t {
  kText,      // the row's text: a name, a "[" clean tag or the " " exclusion
  kComposed,  // the text, IntToHex(c2, 4), then the suffix
  kSkip,      // nothing, and no generic name either (skip and stop rows)
};

struct PairRow {
  uint16_t c1;
  C2Match match;
  uint16_t c2;
  PairOutcome outcome;
  const char* text;
  const char* suffix;  // composed rows only
};

// The result of a lookup.
struct PairHit {
  const PairRow* row;  // the row that holds (c1, c2); nullptr when none does
  bool keyed;          // c1 is a key of the table
};

// Row forms, so that a table reads as its family's decision list.
constexpr PairRow Eq(uint16_t c1, uint16_t c2, const char* text) {
  return {c1, C2Match::kEqual, c2, PairOutcome::kText, text, ""};
}
constexpr PairRow Above(uint16_t c1, uint16_t c2, const char* text) {
  return {c1, C2Match::kAbove, c2, PairOutcome::kText, text, ""};
}
constexpr PairRow AnyC2(uint16_t c1, const char* text) {
  return {c1, C2Match::kAny, 0, PairOutcome::kText, text, ""};
}
constexpr PairRow OtherC2(uint16_t c1, const char* text) {
  return {c1, C2Match::kOther, 0, PairOutcome::kText, text, ""};
}
constexpr PairRow OtherC2Composed(uint16_t c1, const char* text, const char* suffix) {
  return {c1, C2Match::kOther, 0, PairOutcome::kComposed, text, suffix};
}
constexpr PairRow SkipPair(uint16_t c1, uint16_t c2) {
  return {c1, C2Match::kEqual, c2, PairOutcome::kSkip, "", ""};
}

// The row of Rows that holds (C1, C2): a kEqual, kAbove or kAny row of the
// key C1 in table order, else the key's kOther row; row nullptr when none
// holds it. Keyed tells whether C1 is a key at all. Never fails.
PairHit LookupPair(const PairRow* rows, int count, uint16_t c1, uint16_t c2);
template <int N>
PairHit LookupPair(const PairRow (&rows)[N], uint16_t c1, uint16_t c2) {
  return LookupPair(rows, N, c1, c2);
}

// The first row of Rows whose c2 part holds C2, the rows' c1 not looked at
// (tables keyed by c2 alone); nullptr when none does.
const PairRow* LookupC2(const PairRow* rows, int count, uint16_t c2);
template <int N>
const PairRow* LookupC2(const PairRow (&rows)[N], uint16_t c2) {
  return LookupC2(rows, N, c2);
}

// The text Row gives for C2: its text, or for a composed row the text, the
// four upper-case hex digits of C2 and the suffix; "" for a skip row.
ShortString PairText(const PairRow& row, uint16_t c2);

// A family's generic name: Prefix, IntToHex(C1, 4), "-", IntToHex(C2, 4).
ShortString GenericPairName(const char* prefix, uint16_t c1, uint16_t c2);

#endif  // ZERKON_ENGINES_EXECUTABLE_CHECKSUM_PAIR_TABLE_H_
