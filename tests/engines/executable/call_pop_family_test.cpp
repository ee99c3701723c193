/*
 * Checks the names IdentifyCallPopFamily gives to code that mostly opens with a CALL and a POP.
 * Test rows place hex bytes at a 1-based position in a fresh EntryBuffer, run the routine with its
 * two switches and compare the text, where an empty string means no name. The rows also fix the
 * order of the stages: a value that one stage does not name can move on to later ones and end in a
 * generic FamR name. The last test reaches the routine through the identify chain instead of
 * calling it directly.
 */
#include "engines/executable/call_pop_family.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scanner/identify_chain.h"
#include "testlib/entry_buffer.h"

namespace {

struct Case {
  const char* what;
  int pos;
  const char* hex;
  // Lets unlisted values of the FamD and FamS stages come out as "Type FamD." or "Type FamS."
  // names; it also gates the name for 44974.
  bool generic_d;
  // Lets a recognised CALL form that no table names end as "Type_FamR." with its two checksums.
  // FamAX and FamHtTM generic names depend on neither switch.
  bool generic_r;
  const char* expected;
};

void ExpectCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EntryBuffer b;
    b.Hex(c.pos, c.hex);
    EXPECT_EQ(std::string(IdentifyCallPopFamily(b.buf, c.generic_d, c.generic_r).c_str()), c.expected)
        << c.what;
  }
}

// CALL +2 over two bytes, POP SI, and eight bytes whose Sum8x4 is 24625.
const char kNoTron[] = "E8 02 00 90 90 5E 00 00 00 60 00 00 00 31";

// The eight bytes after the POP are laid out so that the sum can be read off: the fourth is
// multiplied by 4^4 = 256 and the last by 1, so 60 and 31 give 6031h = 24625, and AF and AE give
// AFAEh. This form is tried at positions up to 4 only.
TEST(CallPopFamily, CallOverTwoBytes) {
  ExpectCases({
      {"Sirius.NoTron", 1, kNoTron, false, false, "Sirius.NoTron"},
      {"at position 4", 4, kNoTron, false, false, "Sirius.NoTron"},
      {"position 5 is not tried", 5, kNoTron, false, true, ""},
      {"PUSH SI after the skipped bytes", 1, "E8 02 00 90 90 56 00 00 00 60 00 00 00 31", false, false,
       "Sirius.NoTron"},
      {"no POP after the skipped bytes", 1, "E8 02 00 90 90 90 00 00 00 60 00 00 00 31", true, true, ""},
      {"unlisted, GenericD", 1, "E8 02 00 90 90 5E 00 00 00 00 00 00 00 31", true, false, "Type FamD.0031"},
      {"unlisted, switches off", 1, "E8 02 00 90 90 5E 00 00 00 00 00 00 00 31", false, false, ""},
      // 44974 = AFAEh: named only with GenericD; otherwise the search goes on
      // to the CALL forms (here a CALL +2 over a JMP short).
      {"44974 with GenericD", 1, "E8 02 00 EB 01 5E 00 00 00 AF 00 00 00 AE", true, false,
       "_1010 (?) oder Defender?"},
      {"44974 without GenericD goes on", 1, "E8 02 00 EB 01 5E 00 00 00 AF 00 00 00 AE", false, true,
       "Type_FamR.4480.BCF0"},
      // 40878 = 9FAEh gives nothing, not even with GenericD.
      {"40878 gives nothing", 1, "E8 02 00 90 90 5E 00 00 00 9F 00 00 00 AE", true, false, ""},
  });
}

TEST(CallPopFamily, CallForms) {
  // CALL $+3; POP SI with c8 6115: "Brainy" with any c16.
  const char* brainy = "E8 00 00 5E 9F 00 00 00 E3";
  // Both FamR values start one byte after the form's first byte: c8 takes eight bytes with factor
  // 4, c16 takes sixteen with factor 2, each kept to 16 bits. In the XCHG row c8 is 87h * 1024 +
  // 9Fh * 256 + E3h = 1C00h + 9F00h + E3h = BBE3h once the overflow is dropped. The short JMP rows
  // fix the largest accepted displacement at 4Fh.
  ExpectCases({
      {"CALL $+3 at 1", 1, brainy, false, false, "Brainy"},
      {"CALL $+3 at 15", 15, brainy, false, false, "Brainy"},
      {"CALL $+3 at 16 is past the search", 16, brainy, false, false, ""},
      {"XCHG after the CALL", 1, "E8 00 00 87 9F 00 00 00 E3", false, true, "Type_FamR.BBE3.B300"},
      {"MOV after the CALL", 1, "E8 00 00 8B 9F 00 00 00 E3", false, true, "Type_FamR.CBE3.3300"},
      {"other instruction after the CALL", 1, "E8 00 00 90 9F 00 00 00 E3", false, true, ""},
      {"CALL over a JMP near", 1, "E8 05 00 E9", false, true, "Type_FamR.E400.A000"},
      {"CALL +2 over a JMP short is not over a JMP near", 1, "E8 02 00 E9", false, true, ""},
      {"CALL +2 over a JMP short", 1, "E8 02 00 EB 4F", false, true, "Type_FamR.7B00.5000"},
      {"CALL +2 over a far JMP short", 1, "E8 02 00 EB 50", false, true, ""},
      {"CLD; CALL; MOV SI ... JMP SI", 1, "FC E8 00 00 BE 00 00 00 00 00 00 FF E6", false, true,
       "Type_FamR.BE00.0E40"},
      {"CLD form without JMP SI", 1, "FC E8 00 00 BE 00 00 00 00 00 00 FF E7", false, true, ""},
  });
}

// A first jump moves the search window of 1 to 15 by its displacement, not to the address it lands
// on: 10h gives 17 to 31, although the short jump itself leads to 19. 7Eh is the largest
// displacement accepted, with its last position at 126 + 15 = 141; at 7Fh the window stays at 1 to
// 15.
TEST(CallPopFamily, FirstJump) {
  const char* brainy = "E8 00 00 5E 9F 00 00 00 E3";
  struct JumpCase {
    const char* what;
    const char* jump;
    int call_pos;
    const char* expected;
  };
  const JumpCase cases[] = {
      {"short JMP 10h: first position 17", "EB 10", 17, "Brainy"},
      {"short JMP 10h: last position 31", "EB 10", 31, "Brainy"},
      {"short JMP 10h: 16 is before the search", "EB 10", 16, ""},
      {"short JMP 10h: 32 is past it", "EB 10", 32, ""},
      {"near JMP 0010h", "E9 10 00", 17, "Brainy"},
      {"near JMP with a high byte", "E9 10 01", 17, ""},
      {"short JMP 7Fh is no first jump", "EB 7F", 15, "Brainy"},
      {"short JMP 7Fh leaves 17 unsearched", "EB 7F", 17, ""},
      {"short JMP 7Eh", "EB 7E", 141, "Brainy"},
  };
  for (const JumpCase& c : cases) {
    EntryBuffer b;
    b.Hex(1, c.jump).Hex(c.call_pos, brainy);
    EXPECT_EQ(std::string(IdentifyCallPopFamily(b.buf, false, false).c_str()), c.expected) << c.what;
  }
}

// FamS and FamHtTM sum the eight bytes from position 9. For PCBB these are 00 00 00 06 00 00 00
// 94, so the value is 0694h; without the 06 it is the unlisted 0094h. FamHtTM accepts either 89 A6
// or 1E 06 at position 9, which is why 1E 07 gives nothing.
TEST(CallPopFamily, CodeAfterTheCall) {
  ExpectCases({
      {"FamS PCBB", 1, "E8 00 00 5E 81 C6 00 00 00 00 00 06 00 00 00 94", false, false, "PCBB"},
      {"FamS unlisted, GenericD", 1, "E8 00 00 5E 81 C6 00 00 00 00 00 00 00 00 00 94", true, false,
       "Type FamS.0094"},
      // With GenericD off an unlisted FamS value moves on to the next steps.
      {"FamS unlisted, switches off", 1, "E8 00 00 5E 81 C6 00 00 00 00 00 00 00 00 00 94", false, false,
       ""},
      {"FamS unlisted moves on", 1, "E8 00 00 5E 81 C6 00 00 00 00 00 00 00 00 00 94", false, true,
       "Type_FamR.2A80.0128"},
      {"FamAX JDC", 1, "E8 00 00 58 8B E8 00 07 05 05 00", false, false, "JDC"},
      {"FamAX generic without switches", 1, "E8 00 00 58 8B E8 01 07 05 05 00", false, false,
       "Type_FamAX.7551"},
      {"FamHtTM Swiss Phoenix", 1, "E8 00 00 5D 81 ED 00 00 89 A6 18 00 00 00 00 00", false, false,
       "Swiss Phoenix"},
      {"FamHtTM generic without switches", 1, "E8 00 00 5D 81 ED 00 00 1E 06 00 00 00 00 00 00", false,
       false, "Type_FamHtTM.E000"},
      {"FamHtTM needs the store", 1, "E8 00 00 5D 81 ED 00 00 1E 07 00 00 00 00 00 00", false, false, ""},
      {"FamHtTM 26378 goes on", 1, "E8 00 00 5D 81 ED 00 00 89 A6 31 03 00 00 00 0A", false, false, ""},
      {"FamHtTM 26378 goes on to FamR", 1, "E8 00 00 5D 81 ED 00 00 89 A6 31 03 00 00 00 0A", false, true,
       "Type_FamR.30C9.00B4"},
  });
}

// A table name can need both checksums. The last byte of the Leprosy rows is the sixteenth that
// c16 sums and lies outside c8, so changing it from 01 to 02 moves c16 from 7E39h to 7E3Ah and
// loses the name while c8 stays equal. The 60196 rows share one c8 in the same way and differ in
// c16 alone.
TEST(CallPopFamily, MainAndShiftTables) {
  // The "Unknown" names appear with both switches off, so they come from the tables and not from a
  // generic stage.
  ExpectCases({
      {"Leprosy", 1, "E8 00 00 5E A3 00 00 00 18 EC 00 01 01 01 00 00 01", false, false, "Leprosy"},
      {"Leprosy needs its c16", 1, "E8 00 00 5E A3 00 00 00 18 EC 00 01 01 01 00 00 02", false, false, ""},
      {"clean tag", 1, "E8 00 00 5E B8 00 00 00 8E FF 38 01 00 01 00 00 00", false, false, "[PhrCrew]"},
      {"clean tag prot", 1, "E8 00 00 5E B9 00 00 00 A7 A9 00 00 00 01 01 00 00", false, false,
       "[prot4.0com]"},
      {"K-4 first c16", 1, "E8 00 00 5E C1 00 00 00 93 FF FF F5 00 00 00 00 01", false, false, "K-4"},
      {"K-4 second c16", 1, "E8 00 00 5E C1 00 00 00 93 FF FF FB 00 00 01 00 01", false, false, "K-4"},
      {"60196 Vascina", 1, "E8 00 00 5E 73 00 00 00 24 FF FF FF E6 01 01 00 01", false, false, "Vascina"},
      {"60196 Joker", 1, "E8 00 00 5E 73 00 00 00 24 FF FF FF 5E 00 00 01 00", false, false, "Joker"},
      {"60196 format", 1, "E8 00 00 5E 73 00 00 00 24 FF FF FF F6 01 01 00 01", false, false, "[format]"},
      {"60196 other c16", 1, "E8 00 00 5E 73 00 00 00 24 FF FF FF FF 1B 00 00 00", false, true,
       "Type_FamR.EB24.03E8"},
      {"Happy Shiny", 1, "FC E8 00 2C BE D0 F5 0E 0E 0A 00 FF E6", false, false, "Happy Shiny"},
      {"Happy Shiny other high half", 1, "FC E8 00 2C BE D1 F5 0E 0E 0A 00 FF E6", false, false,
       "Happy Shiny.Unknown"},
      {"Ph\x94nix.2000", 1, "E8 00 00 5E 91 F7 F6 08 09 0B", false, false, "Ph\x94nix.2000"},
      {"Ph\x94nix other high half", 1, "E8 00 00 5E 92 F7 F6 08 09 0B", false, false, "Ph\x94nix.Unknown"},
  });
}

TEST(CallPopFamily, IsChainStepFourWithBothSwitchesOff) {
  const ChainStep& step = kIdentifyChain[3];
  // The index counts from 0, so 3 is the fourth step; inserting or moving a step before it breaks
  // this test.
  ASSERT_STREQ(step.identifier, "IdentifyCallPopFamily");
  // Must stop the test here, since the loop below calls through this pointer.
  ASSERT_NE(step.routine, nullptr);
  struct StepCase {
    const char* hex;
    const char* expected;
  };
  const StepCase cases[] = {
      {"E8 00 00 5E 9F 00 00 00 E3", "Brainy"},
      {"E8 02 00 90 90 5E 00 00 00 00 00 00 00 31", ""},                 // no "Type FamD."
      {"E8 02 00 EB 01 5E 00 00 00 AF 00 00 00 AE", ""},                 // no GenericD name, no FamR
      {"E8 00 00 58 8B E8 01 07 05 05 00", "Type_FamAX.7551"},           // always generic
  };
  for (const StepCase& c : cases) {
    // The chain's heuristic flag must not turn on either switch, so both values have to give the
    // same name.
    for (bool heur : {false, true}) {
      EntryBuffer b;
      b.Hex(1, c.hex);
      EXPECT_EQ(std::string(step.routine(b.buf, b.len, heur).c_str()), c.expected) << c.hex;
    }
  }
}

}  // namespace
