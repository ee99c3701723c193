/*
 * Checks the names that IdentifyDeltaFamily gives to small hand-written pieces of 16-bit entry
 * code. A table row lists bytes, where they go and the heuristics flag; Run lays them into a fresh
 * EntryBuffer and returns the name, and ExpectCases compares it with the expected text. The tests
 * follow the order in which the routine decides: decryptor loop first, then the delta idiom (CALL
 * to the next instruction, POP, subtract) with its key tables, then a second CALL further on. Many
 * rows come in pairs just inside and just outside a limit. The final test reaches the routine
 * through the identification chain.
 */
#include "engines/executable/delta_family.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scanner/identify_chain.h"
#include "testlib/entry_buffer.h"

namespace {

// A run of bytes and its place in the entry buffer. Positions count from 1, so pos 1 is buf[0];
// limits quoted in the tables, such as 15 or 1999, are in this numbering.
struct Placed {
  int pos;
  // Borrowed, not copied: the text must outlive the Case that holds it. Literals do; a string
  // built at run time has to be kept in a variable of the test.
  const char* hex;
};

struct Case {
  const char* what;
  // Several pieces allow a distant second pattern, as in the rows that put a copy loop at 100 or
  // an INC loop at 1999, without spelling out the gap.
  std::vector<Placed> code;
  bool heur;
  // An empty string means that no name may be given, which the near-miss rows rely on.
  const char* expected;
};

// Builds a new buffer per case, so bytes from one row cannot leak into the next.
std::string Run(const Case& c) {
  EntryBuffer b;
  for (const Placed& p : c.code) b.Hex(p.pos, p.hex);
  // The pointer from c_str() belongs to a temporary result, but the std::string return value is
  // built from it before that temporary is destroyed.
  return IdentifyDeltaFamily(b.buf, c.heur).c_str();
}

// Uses EXPECT rather than ASSERT, so a failing row is reported by its label and the remaining rows
// still run. Run returns a std::string, which makes the comparison one of text and not of
// pointers.
void ExpectCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(Run(c), c.expected) << c.what;
}

// MOV SI; MOV CX,len; XOR word CS:[SI],key; INC SI; INC SI; LOOP: the kit's
// two-step loop, with its length and loop displacement as given.
std::string KitALoop(const char* cx, const char* disp = "F6") {
  // cx is written as it lies in memory, low byte first: "64 00" is 100. The code built here is 15
  // bytes long with a zero key, and 15 is also the constant in n = 2 * CX + 15, the length shown
  // in the name.
  return std::string("BE 00 01 B9 ") + cx + " 2E 81 34 00 00 46 46 E2 " + disp;
}

TEST(DecryptorLoop, ShapesAndKits) {
  // CX = 100 gives 2 * 100 + 15 = 215. These strings are named locals because the rows store just
  // their c_str() pointers, which must stay valid until ExpectCases returns.
  const std::string kit_a_215 = KitALoop("64 00");
  // 5Ch is 92, giving 199; one more in CX gives 201. As n moves in steps of two, these are the
  // nearest values on either side of the lower limit.
  const std::string kit_a_199 = KitALoop("5C 00");
  const std::string kit_a_201 = KitALoop("5D 00");
  // 0250h is 592, giving 1199, which is printed with a dot as 1.199; 0251h gives 1201, past the
  // upper limit.
  const std::string kit_a_1199 = KitALoop("50 02");
  const std::string kit_a_1201 = KitALoop("51 02");
  // Near misses change as little as possible: the BW pair differs in one opcode (31h against 33h),
  // the TEST pair in one operand byte (E1h against E0h), and the loop-end pair has eight against
  // nine INC SI before the LOOP. In the FamG row the suffix 1234 is the last two code bytes in
  // reading order.
  ExpectCases({
      {"BW shape", {{1, "B8 00 00 B9 00 00 B8 00 00 2E 31 07"}}, false, "BW"},
      {"BW shape needs the XOR", {{1, "B8 00 00 B9 00 00 B8 00 00 2E 33 07"}}, false, ""},
      {"anti-debug jumps", {{1, "BE 00 01 B9 00 01 EB FC 80 00 00 EB F4"}}, false, "VCL.AntiDebug"},
      {"Sirius shape", {{1, "BE 00 01 B9 00 01 BF 00 00 F7 84 00 00 00 00 00 00 09 00 75 F6"}},
       false, "Sirius"},
      {"other FamG value, no heuristics needed",
       {{1, "BE 00 01 B9 00 01 BF 00 00 F7 84 00 00 00 00 00 00 41 00 12 34"}}, false,
       "FamG.1234"},
      {"Skism shape", {{1, "BE 00 01 B9 00 01 B9 00 00 FC AC 34 00 AA"}}, false, "Skism.Bomb"},
      // Kit A: two or more counting instructions before the LOOP.
      {"kit A with its length", {{1, kit_a_215.c_str()}}, false, "PS-MPC (215)"},
      {"kit A generic with heuristics", {{1, kit_a_215.c_str()}}, true, "Type PS-MPC (215)(A).AF34"},
      {"kit A table row", {{1, "B8 00 01 B9 A8 F6 2E 81 34 00 00 46 46 E2 E2"}}, false, "Ear.Common"},
      {"kit A table row with heuristics", {{1, "B8 00 01 B9 A5 FB 2E 81 34 00 00 46 46 E2 E6"}},
       true, "BW.DP/4"},
      // n = 2 * CX + 15 is always odd: 199 and 1201 leave the length out.
      {"length 199", {{1, kit_a_199.c_str()}}, false, "PS-MPC"},
      {"length 201", {{1, kit_a_201.c_str()}}, false, "PS-MPC (201)"},
      {"length 1199", {{1, kit_a_1199.c_str()}}, false, "PS-MPC (1.199)"},
      {"length 1201", {{1, kit_a_1201.c_str()}}, false, "PS-MPC"},
      {"zeroing lead-in moves the shape", {{1, "B8 00 00 31 C0 81 C6 00 00 81 34 00 00 46 46 E2 F8"}},
       true, "Type PS-MPC(A).F10A"},
      {"zeroing lead-in without heuristics", {{1, "B8 00 00 31 C0 81 C6 00 00 81 34 00 00 46 46 E2 F8"}},
       false, "PS-MPC"},
      // Kit B: at most one counting instruction.
      {"kit B table row", {{1, "BE 00 01 B9 00 01 2E 81 34 00 00 08 55 FF E2 F0"}}, false, "Haifa"},
      {"kit B generic without heuristics", {{1, "BE 00 01 B9 00 01 81 34 00 00 05 02 48 E2 E8"}},
       false, "Type_PS-MPC(B).1225"},
      {"loop end not within eight bytes", {{1, "BE 00 01 B9 00 00 81 34 00 00 46 46 46 46 46 46 46 46 46 E2 F0"}},
       false, ""},
      {"loop end within eight bytes", {{1, "BE 00 01 B9 00 00 81 34 00 00 46 46 46 46 46 46 46 46 E2 F0"}},
       false, "PS-MPC"},
      {"no MOV pair", {{1, "90 00 01 B9 00 01 81 34 00 00 46 46 E2 F0"}}, false, ""},
      // The advances move the shape's start past further instructions.
      {"advance over MOV and ADD", {{1, "BE 00 01 8B 00 00 00 00 8B 00 2E 81 34 00 00 46 46 E2 F0"}}, false,
       "PS-MPC"},
      {"advance over a LOOP $ and INC", {{1, "BE 00 01 B9 00 01 E2 FE 46 81 34 00 00 46 46 E2 F0"}}, false,
       "PS-MPC"},
      {"advance over a TEST", {{1, "BE 00 01 B9 00 01 85 E1 81 34 00 00 46 46 E2 F0"}}, false, "PS-MPC"},
      {"no advance over a TEST of a low register", {{1, "BE 00 01 B9 00 01 85 E0 81 34 00 00 46 46 E2 F0"}},
       false, ""},
      {"shape found at the third start", {{3, kit_a_215.c_str()}}, false, "PS-MPC (215)"},
      {"a fourth start is not tried", {{4, kit_a_215.c_str()}}, false, ""},
  });
}

TEST(DecryptorLoop, KitBKeyThatLooksFurtherLetsTheDeltaIdiomDecide) {
  // Key 4644; the loop's displacement byte E8h starts CALL $+3 at 15.
  const char* loop = "BE 00 01 B9 00 01 81 34 00 00 04 02 48 E2 E8 00 00 5D 81 ED 00 00 00 01";
  // One buffer serves both halves, so the delta idiom at 15 is still there when the key changes.
  EntryBuffer b;
  b.Hex(1, loop);
  // Asks the loop check alone first. Its empty answer shows that the CV4.A below comes from the
  // delta idiom and not from the loop.
  EXPECT_EQ(std::string(IdentifyDecryptorLoop(b.buf, true).c_str()), "");
  EXPECT_EQ(std::string(IdentifyDeltaFamily(b.buf, true).c_str()), "CV4.A");
  // Overwrites one byte, 04 to 05, which raises the key by one; 4645 is 1225h, the suffix expected
  // next. The loop's name now wins although the delta idiom is still present, so the loop check
  // has priority.
  b.Hex(11, "05");  // key 4645
  EXPECT_EQ(std::string(IdentifyDeltaFamily(b.buf, true).c_str()), "Type_PS-MPC(B).1225");
}

TEST(DeltaFamily, DeltaFormsAndTheCallPosition) {
  // The accepted forms share the bytes 00 01 eight positions after the CALL, the key of CV4.A, so
  // a row that yields nothing fails on its form or position and not on its key. The LEA pair
  // differs only in the byte before the CALL, 50h (PUSH AX) against 51h.
  ExpectCases({
      {"SUB BP form", {{1, "E8 00 00 5D 81 ED 00 00 00 01"}}, false, "CV4.A"},
      {"SUB BX form", {{1, "E8 00 00 5B 81 EB 00 00 00 01"}}, false, "CV4.A"},
      {"IN AL,21h form", {{1, "E8 00 00 5E E4 21 00 00 00 01"}}, false, "CV4.A"},
      {"POP AX; SUB AX form", {{1, "E8 00 00 58 2D 00 00 95 00 01"}}, false, "CV4.A"},
      {"SUB AX form needs POP AX", {{1, "E8 00 00 5B 2D 00 00 95 00 01"}}, false, ""},
      {"LEA form after PUSH AX", {{1, "50 E8 00 00 5D 8D 77 00 00 00 01"}}, false, "CV4.A"},
      {"LEA form without PUSH AX", {{1, "51 E8 00 00 5D 8D 77 00 00 00 01"}}, false, ""},
      // The byte before the buffer reads as 0: never a PUSH AX.
      {"LEA form with the CALL at position 1", {{1, "E8 00 00 5D 8D 77 00 00 00 01"}}, false, ""},
      {"CALL at 15 is seen", {{15, "E8 00 00 5D 81 ED 00 00 00 01"}}, false, "CV4.A"},
      {"CALL at 16 is not", {{16, "E8 00 00 5D 81 ED 00 00 00 01"}}, false, ""},
      {"POP DI is not a delta form", {{1, "E8 00 00 5F 81 EF 00 00 00 01"}}, false, ""},
  });
}

TEST(DeltaFamily, MainTable) {
  // The key is the two bytes after the delta computation, first byte high: 12 34 reads as 1234h,
  // and keys from E800h to E8FFh begin with a CALL opcode. The row without heuristics carries E8
  // 08 00, which the second-CALL stage would name Made, so its empty result proves that stage is
  // not reached. Later searches are pinned by position: kit code is found at 40 but not at 64, the
  // INC loop at 1999 but not at 2000.
  ExpectCases({
      {"Ash", {{1, "E8 00 00 5D 81 ED 00 00 3E C6"}}, false, "Ash"},
      {"Ash second key", {{1, "E8 00 00 5D 81 ED 00 00 89 86"}}, false, "Ash"},
      {"Dark Avenger", {{1, "E8 00 00 5D 81 ED 00 00 FC 2E"}}, false, "Dark Avenger"},
      {"Dark Avenger second key", {{1, "E8 00 00 5D 81 ED 00 00 FC 90"}}, false, "Dark Avenger"},
      {"VCL lowest key", {{1, "E8 00 00 5D 81 ED 00 00 E8 0F"}}, false, "VCL"},
      {"VCL highest key", {{1, "E8 00 00 5D 81 ED 00 00 E8 FC"}}, false, "VCL"},
      // Unlisted: a CALL after the delta computation is generic without heuristics.
      {"unlisted CALL", {{1, "E8 00 00 5D 81 ED 00 00 E8 10"}}, false, "Type_VCL.E810"},
      {"unlisted E900 with heuristics", {{1, "E8 00 00 5D 81 ED 00 00 E9 00 E8 08 00"}}, true,
       "Type_VCL.E900"},
      // Below E800h: generic only with heuristics, and the second CALL is not asked.
      {"unlisted without heuristics", {{1, "E8 00 00 5D 81 ED 00 00 12 34 E8 08 00"}}, false, ""},
      {"unlisted with heuristics", {{1, "E8 00 00 5D 81 ED 00 00 12 34"}}, true,
       "Type_FamVCLA.1234/8C10"},
      {"unlisted with the kit's code later", {{1, "E8 00 00 5D 81 ED 00 00 12 34"},
                                               {40, "E8 00 00 5D 81 ED 06 01 8D B6"}},
       false, "VCL"},
      {"kit code too far", {{1, "E8 00 00 5D 81 ED 00 00 12 34"}, {64, "E8 00 00 5D 81 ED 06 01 8D B6"}},
       false, ""},
      {"unlisted with INC DI loop", {{1, "E8 00 00 5D 81 ED 00 00 12 34"}, {1999, "47 47 E2 F8 C3"}},
       false, "VCL"},
      {"unlisted with INC SI loop", {{1, "E8 00 00 5D 81 ED 00 00 E9 00"}, {1999, "46 46 E2 F8 C3"}},
       false, "VCL"},
      {"loop at 2000 is past the limit", {{1, "E8 00 00 5D 81 ED 00 00 12 34"}, {2000, "46 46 E2 F8 C3"}},
       true, "Type_FamVCLA.1234/8C10"},
  });
}

TEST(DeltaFamily, SecondValueRows) {
  // Labels give the key in decimal: 1E 06 is 1E06h, or 7686, and 8D B6 is 36278. Under such a key
  // a further value decides, often d, the constant subtracted: Basho needs A3 FF, and A3 FE gives
  // no name. Rows that "go on" fall through to the second CALL; for 13275 with another d, the
  // following E8 08 00 then gives Made.
  ExpectCases({
      {"1566 generic", {{1, "E8 00 00 5D 81 ED 00 00 06 1E 00"}}, false, "Type_PS-MPC(G).04D8"},
      {"3598 VC2000", {{1, "E8 00 00 5D 81 ED 03 00 0E 0E 5F"}}, false, "VC2000"},
      {"3598 generic", {{1, "E8 00 00 5D 81 ED 03 00 0E 0E 60"}}, false, "Type_VC2000.A.0878"},
      {"7686 Nado", {{1, "E8 00 00 5B 81 EB 4C FC 1E 06 E8 63 05 84 01 01 00 00 02"}}, false, "Nado."},
      {"7686 with the checksum goes on",
       {{1, "E8 00 00 5B 81 EB 4C FC 1E 06 E8 63 05 84 01 01 00 00 01"}}, false, "Father_Mac"},
      {"7686 generic", {{1, "E8 00 00 5D 81 ED 00 00 1E 06"}}, false, "Type_FamVK1.8C10"},
      {"13248 generic", {{1, "E8 00 00 5D 81 ED 00 00 33 C0"}}, false, "Type_BW.Generic.[8C10]"},
      {"13275 Cheese", {{1, "E8 00 00 5B 81 EB 4C FD 33 DB"}}, false, "Cheese"},
      {"13275 other d goes on", {{1, "E8 00 00 5D 81 ED 00 00 33 DB E8 08 00"}}, false, "Made"},
      {"20563 generic", {{1, "E8 00 00 5D 81 ED 00 00 50 53"}}, false, "Type_NPox.8C10"},
      {"35756 Danish Tiny.New", {{1, "E8 00 00 5B 81 EB 97 FD 8B AC"}}, false, "Danish Tiny.New"},
      {"35756 Kennedy", {{1, "E8 00 00 5B 81 EB 9C FD 8B AC"}}, false, "Kennedy"},
      {"35756 generic", {{1, "E8 00 00 5D 81 ED 00 00 8B AC"}}, false, "Type_Danish Tiny.8C10"},
      {"35781 on d'", {{1, "E8 00 00 5D 81 ED 00 00 8B C5 00 37 00 00 00 02"}}, false,
       "MMIR.Bad_Attitude"},
      {"35781 generic", {{1, "E8 00 00 5D 81 ED 00 00 8B C5 00 00 00 00 00 02"}}, false, "Type_MMIR.1002"},
      {"36278 SUB AX", {{1, "E8 00 00 5D 2D 00 00 95 8D B6"}}, false, "Annihilator"},
      {"36278 Seventh Son A, letter Z", {{1, "E8 00 00 5D 81 ED 03 00 8D B6 55"}}, false, "Seventh Son.AZ"},
      {"36278 Seventh Son A, letter A", {{1, "E8 00 00 5D 81 ED 03 00 8D B6 56"}}, false, "Seventh Son.AA"},
      {"36278 Seventh Son B", {{1, "E8 00 00 5D 81 ED 06 00 8D B6 76"}}, false, "Seventh Son.BU"},
      {"36278 generic", {{1, "E8 00 00 5D 81 ED 00 00 8D B6 00"}}, false, "Type_FamVCLH.0FA8"},
      {"36278 the kit's own code", {{1, "E8 00 00 5D 81 ED 06 01 8D B6"}}, false, "VCL"},
      {"36278 kit code with a copy loop", {{1, "E8 00 00 5D 81 ED 06 01 8D B6"}, {100, "BE 00 01 56 B9"}},
       false, "VCL.Comp"},
      {"36278 other instruction", {{1, "E8 00 00 5D 31 00 00 95 8D B6"}}, false, "Type_FamVCLB.31"},
      {"36279 Annihilator", {{1, "E8 00 00 5B 81 EB 00 29 8D B7"}}, false, "Annihilator"},
      {"36279 key that goes on", {{1, "E8 00 00 5B 81 EB 00 74 8D B7 E8 00 00"}}, false, "Intended"},
      {"36279 generic", {{1, "E8 00 00 5D 81 ED 00 00 8D B7"}}, false, "Type_VCLSirius2.8C10"},
      {"45062 Immortal", {{1, "E8 00 00 5B 81 EB 96 FC B0 06"}}, false, "Immortal"},
      {"45062 other d", {{1, "E8 00 00 5D 81 ED 00 00 B0 06"}}, true, ""},
      {"46106 Basho", {{1, "E8 00 00 5D 81 ED A3 FF B4 1A"}}, false, "Basho"},
      {"46106 other d", {{1, "E8 00 00 5D 81 ED A3 FE B4 1A"}}, true, ""},
      {"46151 VC2000", {{1, "E8 00 00 5D 81 ED EF 00 B4 47 A4"}}, false, "VC2000"},
      {"46151 Mango", {{1, "E8 00 00 5D 81 ED 03 00 B4 47 72"}}, false, "Mango"},
      {"46151 generic", {{1, "E8 00 00 5D 81 ED 00 00 B4 47 00"}}, false, "Type_VCLVC2000.B.105C"},
      {"47277 generic", {{1, "E8 00 00 5D 81 ED 00 00 B8 AD"}}, false, "Type_VCLEar.[8C10]"},
      {"48770 Awake", {{1, "E8 00 00 5B 81 EB 28 FD BE 82"}}, false, "Awake"},
      {"48770 other d", {{1, "E8 00 00 5B 81 EB 28 FE BE 82"}}, false, ""},
  });
}

TEST(DeltaFamily, SecondCall) {
  // Most rows use POP DI, which is no delta form, so the key tables stay out of the way. The
  // CALL's displacement is read low byte first, unlike the key: E8 34 12 gives 1234. Displacement
  // 2 leads to table D, where the SUB constant picks the name: 09 00 is Jerkin, 0D 01 is Ash. In
  // the limit rows p is the POP at 4, so 17 is p+13 and 18 is p+14.
  ExpectCases({
      {"table C", {{1, "E8 00 00 5F 81 EF 00 00 E8 00 00"}}, false, "Intended"},
      {"table C Made", {{1, "E8 00 00 5F 81 EF 00 00 E8 09 00"}}, false, "Made"},
      {"table C Father_Mac", {{1, "E8 00 00 5F 81 EF 00 00 E8 E8 02"}}, false, "Father_Mac"},
      {"table C generic without heuristics", {{1, "E8 00 00 5F 81 EF 00 00 E8 34 12"}}, false,
       "Type_FamC.1234"},
      {"table D", {{1, "E8 00 00 5F 81 EF 09 00 E8 02 00"}}, false, "Jerkin"},
      {"table D Ash", {{1, "E8 00 00 5F 81 EF 0D 01 E8 02 00"}}, false, "Ash"},
      {"table D Sirius with its length", {{1, "E8 00 00 5F 81 EF 1A 90 E8 02 00"}, {19, "C7 03"}},
       false, "Sirius (1.000)"},
      {"table D generic", {{1, "E8 00 00 5F 81 EF 34 12 E8 02 00"}}, false, "Type_Sirius1.1234"},
      {"SUB of a byte constant", {{1, "E8 00 00 5D 83 ED 03 E8 08 00"}}, false, "Made"},
      {"LEA SI,[BP+disp8]", {{1, "E8 00 00 5D 8D 76 06 E8 09 00"}}, false, "Made"},
      {"POP SI; PUSH SI", {{1, "E8 00 00 5E 56 81 EE 00 00 E8 08 00"}}, false, "Made"},
      {"PUSH SI without POP SI", {{1, "E8 00 00 5B 56 81 EE 00 00 E8 08 00"}}, false, ""},
      {"no SUB or LEA", {{1, "E8 00 00 5F 01 EF 00 00 E8 08 00"}}, false, ""},
      {"CALL at p+13", {{1, "E8 00 00 5F 81 EF 00 00"}, {17, "E8 08 00"}}, false, "Made"},
      {"CALL at p+14 is not seen", {{1, "E8 00 00 5F 81 EF 00 00"}, {18, "E8 08 00"}}, true, ""},
  });
}

TEST(DeltaFamily, IsChainStepThreeWithTheHeuristicsFlag) {
  // Index 2 is the third step, so reordering the chain breaks this test on purpose: the position
  // is part of what is checked.
  const ChainStep& step = kIdentifyChain[2];
  ASSERT_STREQ(step.identifier, "IdentifyDeltaFamily");
  // ASSERT ends the test here on a null pointer, before the calls through it below.
  ASSERT_NE(step.routine, nullptr);
  EntryBuffer b;
  // The unlisted key 1234h gets a name only with heuristics, so the two calls differ in the flag
  // alone and would expose a step that drops or fixes it.
  b.Hex(1, "E8 00 00 5D 81 ED 00 00 12 34");
  EXPECT_EQ(std::string(step.routine(b.buf, b.len, false).c_str()), "");
  EXPECT_EQ(std::string(step.routine(b.buf, b.len, true).c_str()), "Type_FamVCLA.1234/8C10");
}

}  // namespace
