#include "engines/executable/resident_family.h"

#include <gtest/gtest.h>

#include <string>

#include "identify_fixture.h"
#include "scanner/identify_chain.h"
#include "support/kstrings.h"

namespace {

std::string Resident(const Code& c, bool heur) {
  return IdentifyResidentFamily(c.b.buf, c.b.len, heur).c_str();
}

// The INT 21h comparison Trigger at T, c1 over the 16 bytes behind it and
// c2 over the 8 bytes from the last of them.
Code Handler(const char* trigger, int t, uint16_t c1, uint16_t c2, uint16_t len = 120) {
  Code c;
  c.At(t, trigger).Sums({{k16, t + 4, c1}, {k8, t + 19, c2}}).Len(len);
  return c;
}

// CMP AH,6Ch with the jump byte Jump at T; c1 from the jump byte, c2 from
// the byte before the comparison.
Code ExtOpen(int t, const char* jump, uint16_t c1, uint16_t c2, uint16_t len = 120) {
  Code c;
  c.At(t, std::string("80fc6c") + jump).Sums({{k16, t + 3, c1}, {k8, t - 1, c2}}).Len(len);
  return c;
}

constexpr const char kExec1b[] = "3d004b75";
constexpr const char kExec2a[] = "80fc4b74";
constexpr const char kExec2b[] = "80fc4b75";
constexpr const char kFClose[] = "80fc3e74";

struct Case {
  const char* trigger;
  uint16_t c1, c2;
  bool heur;
  const char* name;
};

TEST(IdentifyResidentFamily, HandlerFamiliesNameTheirRows) {
  const Case cases[] = {
      // Exec1b: rows, fallback, clean tag, exclusion, skip rows, generic.
      {kExec1b, 0x00F4, 0x2E7F, false, "TinyFam"},
      {kExec1b, 0x6CA8, 0x78AB, false, "Frodo"},
      {kExec1b, 0xA6ED, 0xA968, false, "One_Half"},
      {kExec1b, 0x2DF0, 0xF378, false, "Jerusalem"},
      {kExec1b, 0x2DF0, 0x0001, false, "Jerusalem.?"},
      {kExec1b, 0x52AA, 0x40EE, false, "[TBAV]"},
      {kExec1b, 0xBB80, 0x412A, false, "[fp"},
      {kExec1b, 0x6D49, 0xA890, true, ""},
      {kExec1b, 0x2C1B, 0x7383, true, ""},
      {kExec1b, 0x2C1B, 0x7384, true, "Type_Exec1b.2C1B-7384"},
      {kExec1b, 0x1234, 0xABCD, true, "Type_Exec1b.1234-ABCD"},
      {kExec1b, 0x1234, 0xABCD, false, ""},
      // Exec2a: rows for every c2, composed name, keys without the pair.
      {kExec2a, 0x019E, 0x5CA2, false, "Connie"},
      {kExec2a, 0x4BFE, 0x8C99, false, "Cascade"},
      {kExec2a, 0x0494, 0x7777, false, "NRLG"},
      {kExec2a, 0xC2A3, 0x0000, false, "Murphy"},
      {kExec2a, 0xFE5E, 0xE3FC, false, "Amazon"},
      {kExec2a, 0xFE5E, 0x0ABC, false, "Amazon?.[0ABC]"},
      {kExec2a, 0x2E04, 0xE21A, false, "[symantec]"},
      {kExec2a, 0xEF6D, 0x432F, false, "[ndos]"},
      {kExec2a, 0x225E, 0x3C14, true, ""},
      {kExec2a, 0x019E, 0x0001, true, ""},  // a key: no generic name
      {kExec2a, 0x1234, 0xABCD, true, "Type_Exec2a.1234-ABCD"},
      // Exec2b.
      {kExec2b, 0x0050, 0x07AE, false, "Frodo.Fish"},
      {kExec2b, 0xE030, 0x078E, false, "Frodo"},
      {kExec2b, 0x57D2, 0x1111, false, "Avalanche"},
      {kExec2b, 0xDB38, 0x2222, false, "Helloween"},
      {kExec2b, 0x9BE0, 0xC09E, false, "LB.Fast"},
      {kExec2b, 0x9BE0, 0xC09F, false, "LB.???"},
      {kExec2b, 0x0285, 0xE392, false, "[Win.Vista.SP1de]"},
      {kExec2b, 0xC494, 0xD1DD, true, ""},
      {kExec2b, 0xE030, 0x078F, true, "Type_Exec2b.E030-078F"},
      {kExec2b, 0xE030, 0x078F, false, ""},
      // FClose, every row.
      {kFClose, 0x0D01, 0x69C3, false, "Digress"},
      {kFClose, 0x53D8, 0xB374, false, "Nr. of the Beast.D"},
      {kFClose, 0x57B3, 0xB109, false, "Crazy_Imp"},
      {kFClose, 0x62D7, 0x4026, false, "CodeJournal"},
      {kFClose, 0x6E32, 0x0B40, false, "ShiftObj"},
      {kFClose, 0x6EA6, 0x5D0E, false, "Grog"},
      {kFClose, 0x854F, 0x823D, false, "Phoenix.Evil"},
      {kFClose, 0x85DA, 0xED3F, false, "Writer"},
      {kFClose, 0x9B32, 0x6DAC, false, "[vgac]"},
      {kFClose, 0xA0A8, 0x781F, false, "GayRich"},
      {kFClose, 0xA10C, 0xDDE3, false, "SVC.4644"},
      {kFClose, 0xAAA6, 0x5D0E, false, "Grog"},
      {kFClose, 0xB7E1, 0x578E, false, "Panadenia"},
      {kFClose, 0xC0A0, 0x42D2, true, ""},
      {kFClose, 0xCA32, 0x0B40, false, "Phalcon.Storm"},
      {kFClose, 0xCA32, 0x0D40, false, "Objective"},
      {kFClose, 0xCA32, 0xAF40, false, "Objective"},
      {kFClose, 0xD735, 0xCE15, false, "Nr. of the Beast.C"},
      {kFClose, 0xE23C, 0xBCF8, false, "_484"},
      {kFClose, 0xF884, 0xE611, false, "Enola"},
      {kFClose, 0xFC81, 0x69C3, false, "Digress"},
      {kFClose, 0xCA32, 0x0C40, true, "Type_FClose.CA32-0C40"},
      {kFClose, 0xCA32, 0x0C40, false, ""},
  };
  for (const Case& k : cases) {
    // At the start and further in.
    for (int t : {1, 37}) {
      Code c = Handler(k.trigger, t, k.c1, k.c2);
      EXPECT_EQ(Resident(c, k.heur), k.name)
          << k.trigger << " T=" << t << std::hex << " c1=" << k.c1 << " c2=" << k.c2 << " heur=" << k.heur;
    }
  }
}

TEST(IdentifyResidentFamily, ExtFOpenEveryRowAfterEitherJump) {
  const struct {
    uint16_t c1, c2;
    const char* name;
  } rows[] = {
      {0x15C1, 0x7EA0, "PI"},      {0x5DBE, 0xFD0A, "Crucifix"}, {0x95BE, 0xFDA6, "Crucifix"},
      {0x9A3B, 0xBEBC, "Eddy"},    {0xBA3D, 0x7E6C, "Burglar"},  {0xC3BE, 0xFD08, "Crucifix"},
      {0xD5B2, 0x7E6C, "Horns"},   {0xD958, 0xFDC2, ""},         {0xE496, 0x7C62, "Guerilla"},
      {0xFBBE, 0xFDC8, "Crux"},
  };
  for (const auto& row : rows)
    for (const char* jump : {"74", "75"}) {
      Code c = ExtOpen(20, jump, row.c1, row.c2);
      EXPECT_EQ(Resident(c, true), row.name) << std::hex << row.c1 << " jump " << jump;
    }
  // No row: the generic name with Heur only; the run ends either way.
  Code c = ExtOpen(20, "75", 0x15C1, 0x7EA4);
  EXPECT_EQ(Resident(c, true), "Type_ExtFOpen.15C1-7EA4");
  EXPECT_EQ(Resident(c, false), "");
}

// The trigger at T = 1: c2 begins at position 0, before the buffer, which
// counts as a zero byte; the row still matches when that byte's share of
// the sum is zero.
TEST(IdentifyResidentFamily, ExtFOpenAtTheFirstPositionReadsZeroBeforeTheBuffer) {
  Code c;
  c.At(1, "80fc6c75").Sums({{k16, 4, 0x15C1}}).Len(120);
  // c2 = 0 * 4^7 + the sum of positions 1 to 7.
  uint16_t c2 = 0;
  for (int p = 1; p <= 7; ++p) c2 = static_cast<uint16_t>(c2 * 4 + c.b.buf[p - 1]);
  EXPECT_EQ(Resident(c, true), "Type_ExtFOpen.15C1-" + std::string(IntToHex(c2, 4).c_str()));
}

TEST(IdentifyResidentFamily, ShortReadsAndTheWorkingLength) {
  // 27 bytes: nothing at all; 28 bytes: L = 4, a trigger at 1 to 3.
  Code digress = Handler(kFClose, 1, 0x0D01, 0x69C3, 27);
  EXPECT_EQ(Resident(digress, true), "");
  digress.Len(28);
  EXPECT_EQ(Resident(digress, true), "Digress");
  for (int t = 1; t <= 4; ++t) {
    Code c = Handler(kFClose, t, 0x0D01, 0x69C3, 28);
    EXPECT_EQ(Resident(c, false), t <= 3 ? "Digress" : "") << "FClose T=" << t;
    Code e = Handler(kExec1b, t, 0x00F4, 0x2E7F, 28);
    EXPECT_EQ(Resident(e, false), t <= 2 ? "TinyFam" : "") << "Exec1b T=" << t;
  }
  // The bytes behind EntryLen are read as they stand.
  Code stale = Handler(kFClose, 1, 0x0D01, 0x69C3, 28);
  stale.b.buf[26] ^= 1;  // position 27, inside the read
  EXPECT_EQ(Resident(stale, false), "");
  stale = Handler(kFClose, 3, 0x0D01, 0x69C3, 28);  // c2 reaches position 29
  EXPECT_EQ(Resident(stale, false), "Digress");
  stale.b.buf[28] ^= 1;
  EXPECT_EQ(Resident(stale, false), "");
}

// At EntryLen 5001 the last FClose trigger position is L - 1 = 4976, and
// its c2 reaches position 5002, past the buffer: that byte counts as 0.
TEST(IdentifyResidentFamily, ChecksumByteAfterTheBufferCountsAsZero) {
  Code c;
  c.At(4976, kFClose).At(4995, "01 02 03 04 05 06 07").Sums({{k16, 4980, 0x0D01}}).Len(5001);
  uint16_t c2 = 0;
  for (int p = 4995; p <= 5002; ++p) c2 = static_cast<uint16_t>(c2 * 4 + (p <= 5001 ? c.b.buf[p - 1] : 0));
  EXPECT_EQ(Resident(c, true), "Type_FClose.0D01-" + std::string(IntToHex(c2, 4).c_str()));
  // A trigger at T = L is not looked at.
  Code past;
  past.At(4977, kFClose).Len(5001);
  EXPECT_EQ(Resident(past, true), "");
}

TEST(IdentifyResidentFamily, Exec2aKeyOrNoKey) {
  // No key: the run ends, without Heur with "", and the boot identification
  // is not asked even for boot code.
  Code c;
  c.At(1, "fa33c08ed0bc007c 1607 bb007c b80302 cd13");
  EXPECT_EQ(Resident(c.Len(120), false), "Moloch");
  Code d = c;
  d.At(60, kExec2a).Sums({{k16, 64, 0x1234}, {k8, 79, 0x5678}});
  EXPECT_EQ(Resident(d, false), "");
  EXPECT_EQ(Resident(d, true), "Type_Exec2a.1234-5678");
  // Zero bytes behind the trigger: (0000h, 0000h) gives "[".
  Code z;
  z.At(30, kExec2a).Len(120);
  EXPECT_EQ(Resident(z, false), "[");
  EXPECT_EQ(Resident(z, true), "[");
  // A key without the pair goes on with the next occurrence, without a
  // generic name, and later families run.
  Code k = Handler(kExec2a, 1, 0x019E, 0x0001);
  k.At(60, kFClose).Sums({{k16, 64, 0x0D01}, {k8, 79, 0x69C3}});
  EXPECT_EQ(Resident(k, true), "Digress");
}

TEST(IdentifyResidentFamily, ZeroChecksumsAndExclusionsEndTheRun) {
  // Exec2b followed by zero bytes: with Heur "Type_Exec2b.0000-0000" is
  // cleared and FClose is not tried; without Heur FClose runs.
  Code c;
  c.At(1, kExec2b);
  c.At(60, kFClose).Sums({{k16, 64, 0x0D01}, {k8, 79, 0x69C3}}).Len(120);
  EXPECT_EQ(Resident(c, true), "");
  EXPECT_EQ(Resident(c, false), "Digress");
  // The FClose exclusion: ExtFOpen is not tried.
  Code x = Handler(kFClose, 1, 0xC0A0, 0x42D2);
  EXPECT_EQ(Resident(x, true), "");
  Code pi = ExtOpen(60, "75", 0x15C1, 0x7EA0);
  EXPECT_EQ(Resident(pi, true), "PI");
  x.At(60, "80fc6c75").Sums({{k16, 63, 0x15C1}, {k8, 59, 0x7EA0}});
  EXPECT_EQ(Resident(x, true), "");
}

TEST(IdentifyResidentFamily, OnlyTheFirstExtendedOpenCounts) {
  // The first "80fc6c" is followed by 3Dh: ExtFOpen is not tried, the boot
  // identification runs (and names the boot code at the start).
  Code c;
  c.At(1, "fa33c08ed0bc007c 1607 bb007c b80302 cd13");
  c.At(40, "80fc6c3d");
  c.At(70, "80fc6c75").Sums({{k16, 73, 0x15C1}, {k8, 69, 0x7EA0}}).Len(150);
  EXPECT_EQ(Resident(c, true), "Moloch");
  // A first extended open with its jump ends the run even with "".
  Code d;
  d.At(1, "fa33c08ed0bc007c 1607 bb007c b80302 cd13");
  d.At(70, "80fc6c75").Sums({{k16, 73, 0x15C1}, {k8, 69, 0x7EA1}}).Len(150);
  EXPECT_EQ(Resident(d, false), "");
  EXPECT_EQ(Resident(d, true), "Type_ExtFOpen.15C1-7EA1");
}

TEST(IdentifyResidentFamily, Exec1bLaterOccurrencesTakeTheirChecksumsFromThePartPosition) {
  // First occurrence at T1 = 1 with the skip pair; the search goes on from
  // 6, and the second occurrence at T2 = 40 has c1 at T2 - T1 = 39 and c2
  // at 54.
  Code c;
  c.At(1, kExec1b).Sums({{k16, 5, 0x2C1B}, {k8, 20, 0x7383}});
  c.At(40, kExec1b).Sums({{k16, 39, 0x00F4}, {k8, 54, 0x2E7F}}).Len(150);
  EXPECT_EQ(Resident(c, true), "TinyFam");
  // The same pair behind the second trigger itself is not what it looks at.
  Code d;
  d.At(1, kExec1b).Sums({{k16, 5, 0x2C1B}, {k8, 20, 0x7383}});
  d.At(40, kExec1b).Sums({{k16, 44, 0x00F4}, {k8, 59, 0x2E7F}}).Len(150);
  EXPECT_NE(Resident(d, false), "TinyFam");
}

TEST(IdentifyResidentFamily, Exec1bBackToBackTriggersAreOneOccurrence) {
  // Triggers at 1 and 5: the search resumes at 6, so the next occurrence is
  // the one at 30, with c1 at 30 - 6 + 5 = 29 (had the one at 5 counted,
  // the search would resume at 10 and take c1 at 25).
  Code c;
  c.At(1, kExec1b).At(5, kExec1b).Sums({{k16, 5, 0x00F4}, {k8, 20, 0x0001}});
  c.At(30, kExec1b).Sums({{k16, 29, 0x6CA8}, {k8, 44, 0x78AB}}).Len(150);
  EXPECT_EQ(Resident(c, false), "Frodo");
  // With Heur the first occurrence's key without its c2 gives the generic
  // name at once.
  EXPECT_EQ(Resident(c, true), "Type_Exec1b.00F4-0001");
}

TEST(IdentifyResidentFamily, CalledIdentifiersComeFirstAndTheirResultsAreCleared) {
  // An MCB1 chain with zero checksums: "Type_MCB1.0000-0000" is cleared and
  // no later family runs.
  Code c;
  c.At(1, "c60600005a").At(6, "c70601000800").At(13, "c7060300");
  c.At(60, kFClose).Sums({{k16, 64, 0x0D01}, {k8, 79, 0x69C3}}).Len(120);
  EXPECT_EQ(Resident(c, true), "");
  // The Exec1a exclusion ends the run with "".
  Code x;
  x.At(1, "3d004b74").Sums({{k16, 5, 0x8F66}, {k8, 20, 0x1759}});
  x.At(60, kFClose).Sums({{k16, 64, 0x0D01}, {k8, 79, 0x69C3}}).Len(120);
  EXPECT_EQ(Resident(x, true), "");
  // An Exec1a name comes before the handler families.
  Code t;
  t.At(1, "3d004b74").Sums({{k16, 5, 0x4391}, {k8, 20, 0x6D73}});
  t.At(60, kFClose).Sums({{k16, 64, 0x0D01}, {k8, 79, 0x69C3}}).Len(120);
  EXPECT_EQ(Resident(t, false), "Tequila");
}

}  // namespace

namespace {

// The driver is the chain's first step.
TEST(IdentifyChainStepOne, IsTheResidentFamilyDriver) {
  ASSERT_NE(kIdentifyChain[0].routine, nullptr);
  Code c = Handler(kFClose, 1, 0x0D01, 0x69C3);
  EXPECT_STREQ(RunIdentifyChain(kIdentifyChain, kIdentifyChainSteps, "x.com", c.b.buf, c.b.len, false)
                   .c_str(),
               "Digress");
  Code clean = Handler(kExec1b, 1, 0x52AA, 0x40EE);
  EXPECT_STREQ(kIdentifyChain[0].routine(clean.b.buf, clean.b.len, false).c_str(), "[TBAV]");
}

}  // namespace
