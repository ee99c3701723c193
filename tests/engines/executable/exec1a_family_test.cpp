#include "engines/executable/exec1a_family.h"

#include <gtest/gtest.h>

#include <string>

#include "identify_fixture.h"

namespace {

constexpr const char kTrigger[] = "3d004b74";

std::string Exec1a(const Code& c, uint16_t l, bool heur) {
  return IdentifyExec1aFamily(c.b.buf, l, heur).c_str();
}

// The trigger at T with the checksums behind it.
Code Occurrence(int t, uint16_t c1, uint16_t c2) {
  Code c;
  c.At(t, kTrigger).Sums({{k16, t + 4, c1}, {k8, t + 19, c2}});
  return c;
}

TEST(IdentifyExec1aFamily, NamesItsRows) {
  const struct {
    uint16_t c1, c2;
    bool heur;
    const char* name;
  } cases[] = {
      {0x4391, 0x6D73, false, "Tequila"},
      {0x5B3C, 0xDAE5, false, "Dark_Avenger"},
      {0x7AFD, 0x617C, false, "Jerusalem"},
      {0x16F7, 0x0001, false, "Storm"},
      {0x439D, 0xFFFF, false, "MMIR.Invisible Evil"},
      {0x7B7E, 0x1234, false, "MMIR.Unknown Enemy.A"},
      {0xD961, 0x0000, false, "Annihilator"},
      {0x3F27, 0x13FC, false, "_Antra"},
      {0x3F27, 0x13FD, false, "4On"},
      {0x3F27, 0x13FE, false, "4On.unk"},
      {0x83D5, 0xE216, false, "Leech.InsReal"},
      {0x83D5, 0x0001, false, "Leech.???"},
      {0x055B, 0xF3E7, false, "[SRTDRV]"},
      {0xC0D0, 0x62BB, false, "[TBAV]"},
      {0xDCB8, 0x8E6B, false, "[fp"},
      {0x4782, 0x5A4F, false, "["},
      {0x52AA, 0x40EE, true, "["},
      {0x8F66, 0x1759, true, " "},  // the exclusion, returned as it is
      {0xF95B, 0xF3E7, true, " "},
      {0xF67D, 0x54BC, true, ""},  // stop row
      {0x0000, 0x1234, true, "Type_Exec1a.0000-1234"},
      {0x0000, 0x1234, false, ""},
      {0x4391, 0x6D74, true, "Type_Exec1a.4391-6D74"},
      {0xABCD, 0x0123, true, "Type_Exec1a.ABCD-0123"},
  };
  for (const auto& k : cases) {
    Code c = Occurrence(12, k.c1, k.c2);
    EXPECT_EQ(Exec1a(c, 100, k.heur), k.name) << std::hex << k.c1 << " " << k.c2 << " heur " << k.heur;
  }
}

TEST(IdentifyExec1aFamily, StopRowsEndTheSearch) {
  // Zero bytes behind the first trigger: "" at once, even though a later
  // occurrence names its virus.
  for (uint16_t c1 : {0x0000, 0xF67D}) {
    Code c = Occurrence(1, c1, c1 ? 0x54BC : 0x0000);
    c.At(60, kTrigger).Sums({{k16, 64, 0x4391}, {k8, 79, 0x6D73}});
    EXPECT_EQ(Exec1a(c, 150, false), "") << std::hex << c1;
    EXPECT_EQ(Exec1a(c, 150, true), "") << std::hex << c1;
  }
}

TEST(IdentifyExec1aFamily, LaterOccurrencesTakeTheirOwnChecksums) {
  // The first occurrence's key does not list its c2: without Heur the
  // second occurrence decides, with its checksums taken behind it; with
  // Heur the first one's generic name.
  Code c = Occurrence(3, 0x4391, 0x0001);
  c.At(60, kTrigger).Sums({{k16, 64, 0x5B3C}, {k8, 79, 0xDAE5}});
  EXPECT_EQ(Exec1a(c, 150, false), "Dark_Avenger");
  EXPECT_EQ(Exec1a(c, 150, true), "Type_Exec1a.4391-0001");
  // Back to back, the second trigger at T + 4 is not an occurrence of its
  // own: the search resumes at T + 5.
  Code b;
  b.At(1, kTrigger).At(5, kTrigger).Sums({{k16, 5, 0x4391}, {k8, 20, 0x0002}});
  b.At(40, kTrigger).Sums({{k16, 44, 0x7AFD}, {k8, 59, 0x617C}});
  EXPECT_EQ(Exec1a(b, 150, false), "Jerusalem");
}

TEST(IdentifyExec1aFamily, TriggerPositionsWithinTheLength) {
  // L = 4: triggers at 1 and 2 only; L = 3: at 1 only; L below 3: none.
  for (int t = 1; t <= 3; ++t) {
    Code c = Occurrence(t, 0x4391, 0x6D73);
    EXPECT_EQ(Exec1a(c, 4, false), t <= 2 ? "Tequila" : "") << "T=" << t;
  }
  Code c = Occurrence(1, 0x4391, 0x6D73);
  EXPECT_EQ(Exec1a(c, 3, false), "Tequila");
  for (uint16_t l : {0, 1, 2}) EXPECT_EQ(Exec1a(c, l, true), "") << "L=" << l;
  Code second = Occurrence(2, 0x4391, 0x6D73);
  EXPECT_EQ(Exec1a(second, 3, true), "");
}

}  // namespace
