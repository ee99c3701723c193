// The first identification step and the identifiers it asks give the same
// results as their plain form, which searched every trigger with one scan of
// its own: that form is kept here as the reference and run side by side with
// the program's over random buffers, buffers seeded with trigger bytes (so
// that the deep paths run) and slices of real program files, with and
// without heuristics and over a range of entry lengths.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "engines/executable/boot_family.h"
#include "engines/executable/checksum_pair_table.h"
#include "engines/executable/exec1a_family.h"
#include "engines/executable/mcb_family.h"
#include "engines/executable/resident_family.h"
#include "engines/executable/trigger_index.h"
#include "support/constant.h"
#include "testlib/test_files.h"

namespace {
namespace ref {

// One FindHexPattern over the part of Span that begins at X.
bool RefFind(ByteSpan span, int32_t x, int32_t w, const char* hex, uint16_t* r) {
  *r = 0;
  if (w < 2 || x < 1 || x > span.len) return false;
  if (w > 0xFFFF) w = 0xFFFF;
  const uint8_t first = static_cast<uint8_t>(std::stoi(std::string(hex, 2), nullptr, 16));
  return FindHexPattern(span.From(x), ShortString(hex), first, static_cast<uint16_t>(w), r);
}

namespace mcb {

// The outcome of an MCB family once its chain matched: the row's name; ""
// for a key without the pair; the generic name for a c1 that is no key
// (MCB2 first asks its rows keyed by c2).
ShortString McbOutcome(const PairRow* table, int count, const PairRow* unkeyed_rows, int unkeyed_count,
                       const char* generic, uint16_t c1, uint16_t c2) {
  const PairHit hit = LookupPair(table, count, c1, c2);
  if (hit.row) return PairText(*hit.row, c2);
  if (hit.keyed) return ShortString();
  if (const PairRow* row = LookupC2(unkeyed_rows, unkeyed_count, c2)) return PairText(*row, c2);
  return GenericPairName(generic, c1, c2);
}

// Positions below are positions of the buffer; each R is what the search
// that produced it returned, counted from that search's own start.

ShortString Mcb1(ByteSpan span, uint16_t len) {
  uint16_t r1 = 0, r2 = 0, r3 = 0;
  if (!RefFind(span, 1, len, "c60600005a", &r1)) return ShortString();
  if (!RefFind(span, r1, 15, "c70601000800", &r2)) return ShortString();
  if (!RefFind(span, r1 + r2, 24, "c7060300", &r3)) return ShortString();
  const uint16_t c1 = Sum16x2(span, r1 + 14);
  const uint16_t c2 = Sum8x4(span, r1 + 18);
  return McbOutcome(kMcb1Table, kMcb1TableRows, nullptr, 0, "Type_MCB1.", c1, c2);
}

ShortString Mcb2(ByteSpan span, uint16_t len) {
  uint16_t r1 = 0, r2 = 0, r3 = 0, r4 = 0, r5 = 0;
  if (!RefFind(span, 1, len, "832e0300", &r1)) return ShortString();
  if (!RefFind(span, r1 + 1, 6, "832e1200", &r2)) return ShortString();
  if (!RefFind(span, r1 + r2, 12, "a11200", &r3)) return ShortString();
  // R3, R4 and R5 are added to R1 alone, not to their searches' starts.
  if (!RefFind(span, r1 + r3 + 3, 20, "c606", &r4)) return ShortString();
  if (!RefFind(span, r1 + r4 + 4, 20, "c706", &r5)) return ShortString();
  const uint16_t c1 = Sum16x2(span, r1);
  const uint16_t c2 = Sum8x4(span, r1 + r5 + 5);
  return McbOutcome(kMcb2Table, kMcb2TableRows, kMcb2UnkeyedC2Rows, kMcb2UnkeyedC2RowsRows, "Type_MCB2.", c1, c2);
}

ShortString Mcb3(ByteSpan span, uint16_t len) {
  uint16_t r1 = 0, r2 = 0, r3 = 0;
  if (!RefFind(span, 1, len, "803e00005a", &r1)) return ShortString();
  if (!RefFind(span, r1, 32, "812e0300", &r2)) return ShortString();
  if (!RefFind(span, r1, 32, "812e1200", &r3)) return ShortString();
  const uint16_t c1 = Sum16x2(span, r1 + 4);
  // R3 counts from R1 yet is taken as a buffer position: c2 lies within
  // positions 9 to 46 wherever the triggers are.
  const uint16_t c2 = Sum8x4(span, r3 + 4);
  return McbOutcome(kMcb3Table, kMcb3TableRows, nullptr, 0, "Type_MCB3.", c1, c2);
}

ShortString FileOpen(ByteSpan span, uint16_t len, bool heur) {
  uint16_t r1 = 0, r2 = 0, r3 = 0, r4 = 0;
  if (!RefFind(span, 1, len, "b8023d", &r1)) return ShortString();
  if (!RefFind(span, r1, 128, "b43f", &r2)) return ShortString();
  // From R1 + R2: one byte past the position just behind the "b43f" match.
  if (!RefFind(span, r1 + r2, 128, "b440", &r3)) return ShortString();
  if (!RefFind(span, r1, 128, "b43e", &r4)) return ShortString();
  const uint16_t c1 = Sum16x2(span, r1);
  const uint16_t c2 = Sum8x4(span, r1 + r4);
  if (const PairRow* row = LookupPair(kFileOpenTable, kFileOpenTableRows, c1, c2).row) return PairText(*row, c2);
  if (const PairRow* row = LookupC2(kFileOpenC2Rows, kFileOpenC2RowsRows, c2)) return PairText(*row, c2);
  if (heur) return GenericPairName("Type_FileOpen.", c1, c2);
  return ShortString();
}


ShortString IdentifyMcbFamily(const einkilo& buf, uint16_t len, bool heur) {
  const ByteSpan span = EntrySpan(buf);
  ShortString result = Mcb1(span, len);
  if (result.empty()) result = Mcb2(span, len);
  if (result.empty()) result = Mcb3(span, len);
  if (result.empty()) result = FileOpen(span, len, heur);
  return result;
}
}  // namespace mcb

namespace exec1a {

ShortStr<50> IdentifyExec1aFamily(const einkilo& buf, uint16_t len, bool heur) {
  const ByteSpan span = EntrySpan(buf);
  const int32_t l = len;
  ShortStr<50> result;
  int32_t s = 1;
  while (s <= l - 2) {
    uint16_t p = 0;
    if (!RefFind(span, s, l - s, "3d004b74", &p)) break;
    // The position just behind the trigger is S + P - 1.
    const uint16_t c1 = Sum16x2(span, s + p - 1);
    const uint16_t c2 = Sum8x4(span, s + p + 14);
    const PairHit hit = LookupPair(kExec1aTable, kExec1aTableRows, c1, c2);
    if (hit.row && hit.row->outcome == PairOutcome::kSkip) return ShortStr<50>();
    if (hit.row) result = PairText(*hit.row, c2);
    if (result.empty() && heur) result = GenericPairName("Type_Exec1a.", c1, c2);
    if (!result.empty()) return result;
    s += p;
  }
  return result;
}
}  // namespace exec1a

namespace boot {

typedef ShortStr<50> Working;

// The searched-for texts of the families.
constexpr const char kShlAx6[] = "b106d3e0";   // MOV CL,6 / SHL AX,CL
constexpr const char kCmpAh2[] = "80fc02";     // CMP AH,2
constexpr const char kWrite1[] = "b80103";     // MOV AX,0301h

// Tries the alternatives in order from position X with window W; true with
// *R from the first that is found.
bool FindFirstOf(ByteSpan span, const char* const* hexes, int count, int32_t x, int32_t w,
                 uint16_t* r) {
  for (int i = 0; i < count; ++i)
    if (RefFind(span, x, w, hexes[i], r)) return true;
  return false;
}

// The checksums of one family once its searches succeeded.
struct Pair {
  bool found;
  uint16_t c1;
  uint16_t c2;
};

Pair Family1(ByteSpan span, uint16_t m) {
  uint16_t p1 = 0, p2 = 0;
  if (!RefFind(span, 1, m, kShlAx6, &p1)) return {false, 0, 0};
  if (!RefFind(span, p1, 128, kCmpAh2, &p2)) return {false, 0, 0};
  // c2 begins four positions behind the end of the CMP AH,2 match
  // (P1 + P2 - 1); near the buffer's end its bytes past 5001 count as 0.
  return {true, Sum8x4(span, p1 + 5), Sum8x4(span, p1 + p2 + 3)};
}

Pair Family2(ByteSpan span, uint16_t m) {
  static const char* const kSecond[] = {kWrite1, "81fa8000", "80fa80"};
  uint16_t p1 = 0, gate = 0, p2 = 0;
  if (!RefFind(span, 1, m, "a31304", &p1)) return {false, 0, 0};
  if (!RefFind(span, p1, 32, kShlAx6, &gate)) return {false, 0, 0};
  if (!FindFirstOf(span, kSecond, 3, 1, m, &p2)) return {false, 0, 0};
  return {true, Sum8x4(span, p1), Sum8x4(span, p2)};
}

Pair Family3(ByteSpan span, uint16_t m) {
  uint16_t p1 = 0, p2 = 0;
  if (!RefFind(span, 1, m, "ff0e1304", &p1)) return {false, 0, 0};
  if (!RefFind(span, p1, 32, "cd12", &p2)) return {false, 0, 0};
  // P2 counts from P1 yet is taken as a buffer position.
  return {true, Sum8x4(span, p1), Sum8x4(span, p2)};
}

Pair Family4(ByteSpan span, uint16_t m) {
  uint16_t p1 = 0, gate = 0, p2 = 0;
  if (!RefFind(span, 1, m, "b90100", &p1)) return {false, 0, 0};
  if (!RefFind(span, 1, m, "b80102", &gate)) return {false, 0, 0};
  if (!RefFind(span, 1, m, kWrite1, &p2)) return {false, 0, 0};
  return {true, Sum16x2(span, p1), Sum16x2(span, p2)};
}

Pair Family5(ByteSpan span, uint16_t m) {
  static const char* const kSecond[] = {"d3c08ec0", "d3e08ec0", "b404cd1a", "b408cd13"};
  uint16_t p1 = 0, p2 = 0;
  if (!RefFind(span, 1, m, "a11304", &p1)) return {false, 0, 0};
  if (!FindFirstOf(span, kSecond, 4, p1, 64, &p2)) return {false, 0, 0};
  // P2 counts from P1 yet is taken as a buffer position.
  return {true, Sum8x4(span, p1), Sum8x4(span, p2)};
}

Pair Family6(ByteSpan span, uint16_t m) {
  static const char* const kSecond[] = {"80fc03", "813f4d5a"};
  uint16_t p1 = 0, gate = 0, p2 = 0;
  if (!RefFind(span, 1, m, kCmpAh2, &p1)) return {false, 0, 0};
  if (!RefFind(span, 1, m, kWrite1, &gate)) return {false, 0, 0};
  // The last alternative, MOV SI,004Ch, only before P1.
  if (!FindFirstOf(span, kSecond, 2, 1, m, &p2) && !RefFind(span, 1, p1, "be4c00", &p2))
    return {false, 0, 0};
  return {true, Sum8x4(span, p1), Sum8x4(span, p2)};
}

// When a family without a name for its pair gives its generic name.
enum class GenericWhen : uint8_t { kAlways, kFamily2, kFamily4 };

struct BootFamily {
  Pair (*find)(ByteSpan span, uint16_t m);
  const PairRow* rows;
  int count;
  GenericWhen generic_when;
  const char* generic;
};

const BootFamily kBootFamilies[] = {
    {Family1, kBoot1Table, kBoot1TableRows, GenericWhen::kAlways, "Type_GenericBoot1."},
    {Family2, kBoot2Table, kBoot2TableRows, GenericWhen::kFamily2, "Type_GenericBoot2."},
    {Family3, kBoot3Table, kBoot3TableRows, GenericWhen::kAlways, "Type_GenericBoot3."},
    {Family4, kBoot4Table, kBoot4TableRows, GenericWhen::kFamily4, "Type_GenericBoot4."},
    {Family5, kBoot5Table, kBoot5TableRows, GenericWhen::kAlways, "Type_GenericBoot5."},
    {Family6, kBoot6Table, kBoot6TableRows, GenericWhen::kAlways, "Type_GenericExeHeader."},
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
  if (!RefFind(span, 1, 5, "fa33c08ed0bc007c", &p2)) return false;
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


ShortString IdentifyGenericBoot(const einkilo& buf, uint16_t len, bool heur) {
  const ByteSpan span = EntrySpan(buf);
  const uint16_t m = static_cast<uint16_t>(len - 1);
  Working working;
  for (const BootFamily& family : kBootFamilies) {
    const Pair pair = family.find(span, m);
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
}  // namespace boot

namespace resident {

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
bool TryExec1b(ByteSpan span, int32_t l, bool heur, Result* result) {
  for (int32_t s = 1; s <= l - 2;) {
    uint16_t p = 0;
    if (!RefFind(span, s, l - s, "3d004b75", &p)) return false;
    const uint16_t c1 = Sum16x2(span, p);
    const uint16_t c2 = Sum8x4(span, p + 15);
    const PairHit hit = LookupPair(kExec1bTable, kExec1bTableRows, c1, c2);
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
bool TryExec2a(ByteSpan span, int32_t l, bool heur, Result* result) {
  for (int32_t s = 1; s <= l - 2;) {
    uint16_t p = 0;
    if (!RefFind(span, s, l - s, "80fc4b74", &p)) return false;
    const uint16_t c1 = Sum16x2(span, p);
    const uint16_t c2 = Sum8x4(span, p + 15);
    const PairHit hit = LookupPair(kExec2aTable, kExec2aTableRows, c1, c2);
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
bool TryFirstOccurrence(ByteSpan span, int32_t l, bool heur, const char* trigger,
                        const PairRow* table, int count, const char* generic, Result* result) {
  uint16_t p = 0;
  if (!RefFind(span, 1, l, trigger, &p)) return false;
  const uint16_t c1 = Sum16x2(span, p);
  const uint16_t c2 = Sum8x4(span, p + 15);
  const PairHit hit = LookupPair(table, count, c1, c2);
  if (hit.row) *result = PairText(*hit.row, c2);
  if (result->empty() && heur) *result = GenericPairName(generic, c1, c2);
  return !result->empty();
}

// ExtFOpen: the first CMP AH,6Ch (first byte T at 1 .. L - 1); true when a
// short JZ or JNZ follows it, which ends the run whatever the result. c2
// begins at T - 1: for T = 1 that is position 0, which lies before the
// buffer and counts as a zero byte.
bool TryExtFOpen(ByteSpan span, int32_t l, bool heur, Result* result) {
  uint16_t p = 0;
  if (!RefFind(span, 1, l, "80fc6c", &p)) return false;
  const uint8_t jump = span.At(p);
  if (jump != 0x74 && jump != 0x75) return false;
  const uint16_t c1 = Sum16x2(span, p);
  const uint16_t c2 = Sum8x4(span, p - 4);
  const PairHit hit = LookupPair(kExtFOpenTable, kExtFOpenTableRows, c1, c2);
  if (hit.row) *result = PairText(*hit.row, c2);
  if (result->empty() && heur) *result = GenericPairName("Type_ExtFOpen.", c1, c2);
  return true;
}


ShortStr<80> IdentifyResidentFamily(const einkilo& buf, uint16_t entry_len, bool heur) {
  if (entry_len < 28) return Result();
  const uint16_t l = static_cast<uint16_t>(entry_len - 24);
  const ByteSpan span = EntrySpan(buf);
  Result result = mcb::IdentifyMcbFamily(buf, l, heur);
  if (!result.empty()) return Finish(result);
  result = exec1a::IdentifyExec1aFamily(buf, l, heur);
  if (!result.empty()) return Finish(result);
  if (TryExec1b(span, l, heur, &result)) return Finish(result);
  if (TryExec2a(span, l, heur, &result)) return Finish(result);
  if (TryFirstOccurrence(span, l, heur, "80fc4b75", kExec2bTable, kExec2bTableRows, "Type_Exec2b.", &result))
    return Finish(result);
  if (TryFirstOccurrence(span, l, heur, "80fc3e74", kFCloseTable, kFCloseTableRows, "Type_FClose.", &result))
    return Finish(result);
  if (TryExtFOpen(span, l, heur, &result)) return Finish(result);
  return Finish(boot::IdentifyGenericBoot(buf, l, heur));
}
}  // namespace resident

}  // namespace ref

// Every trigger text of the step, for seeding buffers: the whole-length
// triggers and the ones searched in windows behind them.
const char* const kSeeds[] = {
    "c60600005a", "c70601000800", "c7060300", "832e0300", "832e1200", "a11200", "c606", "c706",
    "803e00005a", "812e0300", "812e1200", "b8023d", "b43f", "b440", "b43e", "3d004b74",
    "3d004b75", "80fc4b74", "80fc4b75", "80fc3e74", "80fc6c74", "80fc6c75", "80fc6c3d",
    "b106d3e0", "80fc02", "a31304", "b80103", "81fa8000", "80fa80", "ff0e1304", "cd12", "b90100",
    "b80102", "a11304", "d3c08ec0", "d3e08ec0", "b404cd1a", "b408cd13", "80fc03", "813f4d5a",
    "be4c00", "fa33c08ed0bc007c1607", "bb007cb80302cd13", "8816fd01cd122d3f00b106",
};

struct Differ {
  std::mt19937 rng{11};
  int compared = 0;

  // Both forms of the step and of the three identifiers it asks, over Buf
  // with the entry length Len, heuristics off and on.
  void Compare(const einkilo& buf, uint16_t len, const std::string& what) {
    for (bool heur : {false, true}) {
      ASSERT_STREQ(IdentifyResidentFamily(buf, len, heur).c_str(),
                   ref::resident::IdentifyResidentFamily(buf, len, heur).c_str())
          << what << " len=" << len << " heur=" << heur;
      const uint16_t l = static_cast<uint16_t>(len >= 24 ? len - 24 : len);
      ASSERT_STREQ(IdentifyMcbFamily(buf, l, heur).c_str(), ref::mcb::IdentifyMcbFamily(buf, l, heur).c_str())
          << what << " L=" << l << " heur=" << heur;
      ASSERT_STREQ(IdentifyExec1aFamily(buf, l, heur).c_str(),
                   ref::exec1a::IdentifyExec1aFamily(buf, l, heur).c_str())
          << what << " L=" << l << " heur=" << heur;
      ASSERT_STREQ(IdentifyGenericBoot(buf, l, heur).c_str(), ref::boot::IdentifyGenericBoot(buf, l, heur).c_str())
          << what << " L=" << l << " heur=" << heur;
      ++compared;
    }
  }
  // The telling lengths and a few random ones.
  void CompareLengths(const einkilo& buf, const std::string& what) {
    for (uint16_t len : {0, 1, 5, 27, 28, 29, 30, 31, 32, 33, 64, 200, 1000, 4976, 4977, 5000, 5001}) {
      Compare(buf, len, what);
      if (::testing::Test::HasFatalFailure()) return;
    }
    for (int i = 0; i < 6; ++i) {
      Compare(buf, static_cast<uint16_t>(rng() % 5002), what);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
  // Trigger texts placed at random positions of Buf (Count of them), some
  // of them repeated back to back.
  void Seed(einkilo& buf, int count) {
    for (int k = 0; k < count; ++k) {
      std::string bytes = HexBytes(kSeeds[rng() % (sizeof(kSeeds) / sizeof(kSeeds[0]))]);
      int repeat = rng() % 8 == 0 ? 1 + static_cast<int>(rng() % 40) : 1;
      size_t at = rng() % 6 == 0 ? rng() % 64 : rng() % kEntryBufSize;
      if (rng() % 10 == 0) at = kEntryBufSize - 1 - rng() % 60;  // near the end
      for (int n = 0; n < repeat; ++n)
        for (char c : bytes) {
          if (at < kEntryBufSize) buf[at] = static_cast<uint8_t>(c);
          ++at;
        }
    }
  }
};

TEST(ResidentFamilyReference, RandomBuffers) {
  Differ d;
  static einkilo buf;
  for (int round = 0; round < 300; ++round) {
    for (uint8_t& b : buf) b = static_cast<uint8_t>(d.rng());
    d.CompareLengths(buf, "random " + std::to_string(round));
    if (HasFatalFailure()) return;
  }
}

// Bytes drawn from the triggers' own bytes and trigger texts placed among
// them, so that chains complete, checksums are zero or near it and the
// occurrence loops run over many occurrences (more than the index keeps).
TEST(ResidentFamilyReference, BuffersSeededWithTriggers) {
  Differ d;
  static einkilo buf;
  static const uint8_t kAlphabet[] = {0x00, 0x00, 0x00, 0x80, 0xFC, 0x4B, 0x74, 0x75, 0x3D, 0x6C, 0x3E,
                                      0xB8, 0x01, 0x02, 0x03, 0x13, 0x04, 0x5A, 0xC6, 0xC7, 0x06, 0xCD};
  for (int round = 0; round < 1500; ++round) {
    const int kind = round % 3;
    for (uint8_t& b : buf) {
      if (kind == 0) b = 0;
      else if (kind == 1) b = kAlphabet[d.rng() % sizeof(kAlphabet)];
      else b = static_cast<uint8_t>(d.rng());
    }
    d.Seed(buf, 1 + static_cast<int>(d.rng() % (kind == 0 ? 6 : 40)));
    d.CompareLengths(buf, "seeded " + std::to_string(round));
    if (HasFatalFailure()) return;
  }
}

// More occurrences of the Exec1b trigger than the index keeps: the early
// ones are skipped (their checksums, taken near the buffer's start, fall on
// zero bytes), and the later ones' fall on bytes that give an outcome.
TEST(ResidentFamilyReference, MoreOccurrencesThanTheIndexKeeps) {
  Differ d;
  static einkilo buf;
  const std::string trigger = HexBytes("3d004b75");
  for (int round = 0; round < 600; ++round) {
    std::memset(buf, 0, sizeof(buf));
    for (int p = 60; p < 420; ++p)
      if (d.rng() % 3 == 0) buf[p] = static_cast<uint8_t>(d.rng());
    int32_t t = 500 + static_cast<int32_t>(d.rng() % 200);
    const int occurrences = kTriggerMatchesKept - 2 + static_cast<int>(d.rng() % 30);
    for (int k = 0; k < occurrences && t + 30 < kEntryBufSize; ++k) {
      std::memcpy(buf + t - 1, trigger.data(), trigger.size());
      t += k < kTriggerMatchesKept ? 5 + static_cast<int32_t>(d.rng() % 25)
                                   : 60 + static_cast<int32_t>(d.rng() % 340);
    }
    d.Compare(buf, static_cast<uint16_t>(std::min<int32_t>(kEntryBufSize, t + 24 + d.rng() % 40)),
              "looped " + std::to_string(round));
    d.Compare(buf, kEntryBufSize, "looped " + std::to_string(round));
    if (HasFatalFailure()) return;
  }
}

// Slices of real program files: this test program and a few system ones.
TEST(ResidentFamilyReference, SlicesOfProgramFiles) {
  Differ d;
  static einkilo buf;
  int slices = 0;
  for (const char* name : {"/proc/self/exe", "/bin/sh", "/usr/bin/ls", "/usr/bin/bash"}) {
    std::ifstream in(name, std::ios::binary);
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (data.size() < 64) continue;
    for (int i = 0; i < 150; ++i) {
      const size_t at = (data.size() / 150) * static_cast<size_t>(i);
      const size_t take = std::min<size_t>(kEntryBufSize, data.size() - at);
      std::memset(buf, static_cast<int>(d.rng() & 0xFF), sizeof(buf));
      std::memcpy(buf, data.data() + at, take);
      d.Compare(buf, static_cast<uint16_t>(take), std::string(name) + " slice " + std::to_string(i));
      d.Compare(buf, static_cast<uint16_t>(d.rng() % (take + 1)), std::string(name) + " slice " + std::to_string(i));
      if (HasFatalFailure()) return;
      ++slices;
    }
  }
  EXPECT_GT(slices, 100);
}

}  // namespace
