/*
 * Checks how a pair of checksums is looked up in a table of PairRow entries and turned into text.
 * LookupPair reports two things: whether the first checksum occurs in the table at all, and which
 * row, if any, holds the whole pair. PairText then builds the name from that row and the second
 * checksum.
 */
#include "engines/executable/checksum_pair_table.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The fallback of a key holds only what none of its other rows holds, in
// whatever order the rows stand.
constexpr PairRow kRows[] = {
    OtherC2(0x1000, "Fam.other"),
    Eq(0x1000, 0x0001, "Fam.one"),
    Above(0x2000, 0xE000, "Fam.high"),
    AnyC2(0x3000, "Fam.any"),
    OtherC2Composed(0x4000, "Fam?.(", ")"),
    Eq(0x4000, 0x0002, "Fam.two"),
    SkipPair(0x5000, 0x0000),
    Eq(0x6000, 0x0003, "[clean]"),
    Eq(0x6000, 0x0004, " "),
};

TEST(LookupPair, FindsTheRowThatHoldsThePair) {
  // A keyed pair can still lack a row: Above is strict, so E001h matches 0x2000's row and E000h
  // does not.
  struct Case {
    uint16_t c1, c2;
    bool keyed;
    const char* text;  // nullptr: no row
  } cases[] = {
      {0x1000, 0x0001, true, "Fam.one"},
      {0x1000, 0x0002, true, "Fam.other"},
      {0x2000, 0xE001, true, "Fam.high"},
      {0x2000, 0xE000, true, nullptr},
      {0x3000, 0x0000, true, "Fam.any"},
      {0x3000, 0xFFFF, true, "Fam.any"},
      {0x4000, 0x0002, true, "Fam.two"},
      {0x4000, 0x00AB, true, "Fam?.(00AB)"},
      {0x5000, 0x0000, true, ""},
      {0x5000, 0x0001, true, nullptr},
      {0x6000, 0x0003, true, "[clean]"},
      {0x6000, 0x0004, true, " "},
      {0x6000, 0x0005, true, nullptr},
      {0x7000, 0x0001, false, nullptr},
  };
  for (const Case& c : cases) {
    PairHit hit = LookupPair(kRows, c.c1, c.c2);
    EXPECT_EQ(hit.keyed, c.keyed) << std::hex << c.c1 << " " << c.c2;
    // A null text expects no row, so the loop must move on before the row is dereferenced.
    if (!c.text) {
      EXPECT_EQ(hit.row, nullptr) << std::hex << c.c1 << " " << c.c2;
      continue;
    }
    ASSERT_NE(hit.row, nullptr) << std::hex << c.c1 << " " << c.c2;
    EXPECT_STREQ(PairText(*hit.row, c.c2).c_str(), c.text);
  }
  // A skip row also yields empty text; only its outcome tells it from a name.
  EXPECT_EQ(LookupPair(kRows, 0x5000, 0).row->outcome, PairOutcome::kSkip);
}

TEST(LookupC2, LooksAtTheSecondChecksumOnly) {
  // The first checksum is 0 in both rows because this lookup ignores it.
  constexpr PairRow rows[] = {Eq(0, 0xA9DF, "BW"), Eq(0, 0xEBC5, "BW.b")};
  ASSERT_NE(LookupC2(rows, 0xEBC5), nullptr);
  EXPECT_STREQ(LookupC2(rows, 0xEBC5)->text, "BW.b");
  EXPECT_EQ(LookupC2(rows, 0x1234), nullptr);
}

TEST(GenericPairName, FourUpperCaseDigitsEach) {
  EXPECT_STREQ(GenericPairName("Type_X.", 0x0F3C, 0x1a2b).c_str(), "Type_X.0F3C-1A2B");
  EXPECT_STREQ(GenericPairName("Type_X.", 0, 0).c_str(), "Type_X.0000-0000");
}

}  // namespace
