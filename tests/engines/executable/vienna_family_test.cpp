#include "engines/executable/vienna_family.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "testlib/entry_buffer.h"
#include "testlib/entry_code_text.h"

namespace {

std::string Str(const ShortString& s) { return std::string(s.data(), s.size()); }

struct Case {
  std::vector<std::pair<int, const char*>> code;
  const char* plain;    // Generic false
  const char* generic;  // Generic true
};

void Check(const Case& c) {
  EntryBuffer b;
  for (const auto& [pos, hex] : c.code) Place(b, pos, hex);
  std::string where = std::to_string(c.code.back().first) + " " + c.code.back().second;
  EXPECT_EQ(Str(IdentifyViennaFamily(b.buf, false)), c.plain) << where;
  EXPECT_EQ(Str(IdentifyViennaFamily(b.buf, true)), c.generic) << where;
}

TEST(IdentifyViennaFamily, FamilyTableAndGenericName) {
  // MOV SI,0100h at 8, MOV CX,3 at 11, six more bytes, REP MOVSB at 20 and
  // the byte behind it: the fold of positions 8..19 and 22.
  const Case cases[] = {
      {{{8, "BE 00 01 B9 03 00 A2 A6 A7 23 E7 D0 F3 A4 8F"}}, "Vienna", "Vienna"},  // 006F
      {{{8, "BE 00 01 B9 03 00 DC BE B2 C4 D2 DA F3 A4 DF"}}, "Vienna", "Vienna"},  // 0102
      {{{8, "BE 00 01 B9 03 00 F8 78 21 14 2B C6 F3 A4 44"}}, "Vienna", "Vienna"},  // 0301
      {{{8, "BE 00 01 B9 03 00 1E BB 22 E4 A4 DD F3 A4 6F"}}, "Vienna", "Vienna"},  // 03AE
      {{{8, "BE 00 01 B9 03 00 F8 75 7A 1C BE 6E F3 A4 56"}}, "Minsk", "Minsk"},  // 040C
      {{{8, "BE 00 01 B9 03 00 AE 29 1C 47 F0 67 F3 A4 5A"}}, "H-Andoromeda", "H-Andoromeda"},  // 0DAE
      {{{8, "BE 00 01 B9 03 00 C1 96 81 F4 A1 3B F3 A4 33"}}, "H-Andoromeda", "H-Andoromeda"},  // 1020
      {{{8, "BE 00 01 B9 03 00 C7 DA CF AC 22 F0 F3 A4 FC"}}, "H-Andoromeda", "H-Andoromeda"},  // 2079
      {{{8, "BE 00 01 B9 03 00 79 6C 2C E1 64 16 F3 A4 AF"}}, "H-Andoromeda", "H-Andoromeda"},  // 3CBC
      {{{8, "BE 00 01 B9 03 00 B4 EB 89 02 C4 D4 F3 A4 42"}}, "H-Andoromeda", "H-Andoromeda"},  // BB25
      {{{8, "BE 00 01 B9 03 00 A3 E6 C8 A0 CC 6E F3 A4 20"}}, "Vienna.BNB", "Vienna.BNB"},  // FF50
      {{{8, "BE 00 01 B9 03 00 A2 A6 A7 23 E7 D0 F3 A4 90"}}, "", "Type_FamVienna.[1C60]"},
      // Without MOV CX in front: no REP MOVSB is accepted.
      {{{8, "BE 00 01 90 03 00 A2 A6 A7 23 E7 D0 F3 A4 8F"}}, "", ""},
  };
  for (const Case& c : cases) Check(c);
}

TEST(IdentifyViennaFamily, SearchWindowAndMarks) {
  const Case cases[] = {
      // EB 10 moves the search to 17..77; LEA SI and MOV CX,01xxh mark it.
      {{{1, "EB 10"}, {60, "8D 76 02 B9 00 01"}, {70, "F3 A4 00"}}, "", "Type_FamVienna.[4975]"},
      {{{1, "EB 10"}, {70, "8D 76 02 B9 00 01"}, {78, "F3 A4 00"}}, "", ""},
      // EB 7F is no short JMP here: the search covers 7..61.
      {{{1, "EB 7F"}, {48, "BE 00 01 B9 09 00"}, {61, "F3 A4"}}, "", "Type_FamVienna.[5D5D]"},
      {{{1, "EB 7F"}, {49, "BE 00 01 B9 09 00"}, {62, "F3 A4"}}, "", ""},
      // A REP MOVSB at 13 is examined from position 1 on (position 0 holds
      // no mark); one at 12 never is.
      {{{1, "BE 00 01 B9 04 00"}, {13, "F3 A4"}}, "", "Type_FamVienna.[88B2]"},
      {{{1, "BE 00 01 B9 04 00"}, {12, "F3 A4"}}, "", ""},
      // Marks in front of two different REP MOVSB do not combine.
      {{{8, "BE 00 01"}, {14, "F3 A4"}, {30, "B9 03 00"}, {36, "F3 A4"}}, "", ""},
  };
  for (const Case& c : cases) Check(c);
}

}  // namespace
