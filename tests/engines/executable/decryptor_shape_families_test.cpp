#include "engines/executable/decryptor_shape_families.h"

#include <gtest/gtest.h>

#include <string>

#include "testlib/entry_buffer.h"
#include "testlib/entry_code_text.h"

namespace {

std::string Str(const ShortString& s) { return std::string(s.data(), s.size()); }

struct Part {
  int pos;
  const char* code;
};
struct Case {
  Part parts[2];
  const char* name;
};

EntryBuffer Build(const Part (&parts)[2]) {
  EntryBuffer b;
  for (const Part& p : parts)
    if (p.code) Place(b, p.pos, p.code);
  return b;
}

TEST(IdentifyVirogenQux, VirogenStage) {
  const Case cases[] = {
      // MOV AX; MOV BX; XOR [SI],..; JNZ back: not one of the three values.
      {{{1, "B8 ?? ?? BB ?? ?? 81 34 ?? ?? 75 F8"}}, "Type Virogen.0420"},
      {{{1, "B9 ?? ?? BB ?? ?? 81 34 ?? ?? 75 F8"}}, "DeathBoy"},
      {{{1, "BE ?? ?? B9 ?? ?? 81 34 ?? ?? E2 F8"}}, "Virogen"},
      // A CS: prefix before the 81-group operation.
      {{{1, "BE ?? ?? BD ?? ?? 2E 81 34 ?? ?? E2 F8"}}, "Virogen"},
      // Runs of INC/DEC behind a position are passed over.
      {{{1, "BE ?? ?? 45 46 B9 ?? ?? 81 34 ?? ?? 4E 4F E2 F8"}}, "Virogen"},
      // The run 40 41 behind position 1 is passed over, the MOV at 4 taken.
      {{{1, "90 40 41 B8 ?? ?? BB ?? ?? 81 34 ?? ?? 75 F8"}}, "Type Virogen.0420"},
      {{{1, "40 B8 ?? ?? BB ?? ?? 81 34 ?? ?? 75 F8"}}, ""},  // a single INC at 1 stays
      {{{1, "B8 ?? ?? BB ?? ?? 81 34"}, {299, "75 F8"}}, "Type Virogen.0420"},
      {{{1, "B8 ?? ?? BB ?? ?? 81 34"}, {300, "75 F8"}}, ""},  // 300 counts as not found
      {{{1, "B8 ?? ?? BB ?? ?? 81 34 ?? ?? 75 80"}}, ""},  // 80h is not backward enough
  };
  for (const Case& c : cases) {
    EntryBuffer b = Build(c.parts);
    EXPECT_EQ(Str(IdentifyVirogenQux(b.buf, false)), c.name) << c.parts[0].code;
    EXPECT_EQ(Str(IdentifyVirogenQux(b.buf, true)), c.name) << c.parts[0].code;
  }
}

TEST(IdentifyVirogenQux, QuxStage) {
  const Case cases[] = {
      // NOP, CLD and MOV BX (three-byte junk) are passed over.
      {{{1, "90 B8 ?? ?? FC BB ?? ?? BE ?? ?? B9 ?? ?? 81 34 ?? ?? 46 75 FF"}}, "Leech"},
      {{{1, "B8 ?? ?? B8 ?? ?? B8 ?? ?? 81 34 ?? ?? 46 75 EF"}}, "[Guard]"},
      {{{1, "B8 ?? ?? B8 ?? ?? B8 ?? ?? 81 34 ?? ?? 46 75 EE"}}, "Type_QDXQUX.8546"},
      {{{1, "B8 ?? ?? B8 ?? ?? B8 ?? ?? 81 34 ?? ?? 46"}, {299, "E2 FA"}}, "Stoned"},
      {{{1, "B8 ?? ?? B8 ?? ?? B8 ?? ?? 81 34 ?? ?? 46"}, {300, "E2 FA"}}, ""},
      // The search starts one behind the four-byte instruction.
      {{{1, "B8 ?? ?? B8 ?? ?? B8 ?? ?? 81 34 ?? ?? 75 EF"}}, ""},
      // MOV DI is junk here, so only two MOVs are counted.
      {{{1, "B8 ?? ?? BF ?? ?? B8 ?? ?? 81 34 ?? ?? 46 75 EF"}}, ""},
  };
  for (const Case& c : cases) {
    EntryBuffer b = Build(c.parts);
    EXPECT_EQ(Str(IdentifyVirogenQux(b.buf, false)), c.name) << c.parts[0].code;
  }
}

TEST(IdentifyVirogenQux, SkipsStopAtTheBufferEnd) {
  // INC/DEC and junk opcodes to the last byte: no MOV follows, no match.
  EntryBuffer incs;
  incs.Fill(0x40);
  EXPECT_EQ(Str(IdentifyVirogenQux(incs.buf, true)), "");
  EntryBuffer junk;
  junk.Fill(0x90);
  EXPECT_EQ(Str(IdentifyVirogenQux(junk.buf, true)), "");
  EntryBuffer wide;
  wide.Fill(0xBB);
  EXPECT_EQ(Str(IdentifyVirogenQux(wide.buf, true)), "");
}

TEST(IdentifyFamZ, LoopValues) {
  const char* movs = "B8 ?? ?? B9 ?? ?? BE ?? ?? ?? AC";  // MOVs at 1, 4, 7; LODSB at 11
  struct Row {
    const char* loop;  // from position 12: four bytes, then the jump
    const char* plain;
    const char* generic;
  } rows[] = {
      {"03 0D 04 00 E2 F9", "PS_MPC.WeizenBier.E", "PS_MPC.WeizenBier.E"},  // 3E39
      {"01 0D 0A 0E E2 F0", "PS_MPC.WeizenBier.Death.D", "PS_MPC.WeizenBier.Death.D"},  // 1E9E
      {"08 08 0A 0E E2 F0", "Vienna", "Vienna"},  // 899E
      {"01 02 03 04 E2 F0", "", "Type_FamZ.1324"},
      {"01 02 03 04 E2 EF", "", ""},  // back by more than 16 bytes
  };
  for (const Row& r : rows) {
    EntryBuffer b;
    Place(b, 1, movs);
    Place(b, 12, r.loop);
    EXPECT_EQ(Str(IdentifyFamZ(b.buf, false)), r.plain) << r.loop;
    EXPECT_EQ(Str(IdentifyFamZ(b.buf, true)), r.generic) << r.loop;
  }
}

TEST(IdentifyFamZ, ScanWindowAndCrazyChemist) {
  const Case cases[] = {
      // CS: at 11 and JNZ F5 at 20.
      {{{1, "B8 ?? ?? B9 ?? ?? BE ?? ?? ?? 2E AC"}, {20, "75 F5"}}, "Crazy Chemist"},
      {{{1, "B8 ?? ?? B9 ?? ?? BE ?? ?? ?? 2E 2E"}, {20, "75 F5"}}, ""},  // no body byte
      // MOVs at 21: the scan covers 31 and 32.
      {{{21, "B8 ?? ?? B9 ?? ?? BE ?? ?? ?? AC E2 F0"}}, "Type_FamZ.019C"},
      // MOVs at 22: only 32 is looked at.
      {{{22, "B8 ?? ?? B9 ?? ?? BE ?? ?? ?? AC E2 F0"}}, ""},
      // MOVs at 30: the scan looks at 40 once.
      {{{30, "B8 ?? ?? B9 ?? ?? BE ?? ?? ?? E2 F0"}}, ""},
      {{{33, "B8 ?? ?? B9 ?? ?? BE ?? ?? ?? AC E2 F0"}}, ""},
  };
  for (const Case& c : cases) {
    EntryBuffer b = Build(c.parts);
    EXPECT_EQ(Str(IdentifyFamZ(b.buf, true)), c.name) << c.parts[0].pos << " " << c.parts[0].code;
  }
}

TEST(IdentifyFamWS, LoopValues) {
  struct Row {
    const char* code;
    const char* plain;
    const char* heur;
  } rows[] = {
      {"B8 00 00 B9 00 00 80 37 00 4F E2 F3", "Monster", "Monster"},
      {"00 00 B8 00 00 00 80 31 00 81 C7 00 00 E2 FA", "Close", "Close"},
      {"00 66 B9 00 00 00 00 B9 00 00 00 30 16 81 C6 00 00 E2 FE", "Screaming", "Screaming"},
      {"00 00 66 BE 00 00 00 00 BA 00 00 00 30 13 81 C7 00 00 00 4E 00 47 75 E5", "Neko", "Neko"},
      {"B9 00 00 80 30 00 43 43 00 81 EE 00 00 72 FB", "WordSwap", "WordSwap"},
      {"B8 00 00 B9 00 00 80 37 00 4F 75 F3", "", "Type_FamWS.129D"},
      // A jump before any INC/DEC or 81 does not end the loop.
      {"B8 00 00 B9 00 00 80 37 00 E2 F3", "", ""},
      // The first MOV at 17 is not looked for.
      {"00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 B8 00 00 80 37 00 4F E2 F3", "", ""},
  };
  for (const Row& r : rows) {
    EntryBuffer b;
    Place(b, 1, r.code);
    EXPECT_EQ(Str(IdentifyFamWS(b.buf, false)), r.plain) << r.code;
    EXPECT_EQ(Str(IdentifyFamWS(b.buf, true)), r.heur) << r.code;
  }
}

TEST(IdentifyStackDecoder, GenericNameFromTwoValues) {
  struct Row {
    const char* code;
    const char* name;
  } rows[] = {
      {"B8 ?? ?? BB ?? ?? 4B 75 FA", "Type_StackDecod.CF10-2E98"},
      {"90 BE ?? ?? 90 B9 ?? ?? AC 34 5A AA 49 E2 F7", "Type_StackDecod.F238-2FCC"},
      {"B8 ?? ?? BB ?? ?? 4B 75 06", ""},  // a forward jump
      {"B8 ?? ?? BB ?? ?? 90 75 FA", ""},  // no DEC before the jump
      {"B8 ?? ?? BB ?? ?? 4B 75 FB", ""},  // back before the loop start
  };
  for (const Row& r : rows) {
    EntryBuffer b;
    Place(b, 1, r.code);
    EXPECT_EQ(Str(IdentifyStackDecoder(b.buf, true)), r.name) << r.code;
    EXPECT_EQ(Str(IdentifyStackDecoder(b.buf, false)), r.name) << r.code;
  }
  // The second MOV at 79 is the last that counts.
  EntryBuffer late;
  Place(late, 1, "B8");
  Place(late, 79, "BB ?? 4B 75 FF");
  EXPECT_EQ(Str(IdentifyStackDecoder(late.buf, true)), "");  // d = 1 lies before s
  EntryBuffer late80;
  Place(late80, 1, "B8");
  Place(late80, 80, "BB");
  EXPECT_EQ(Str(IdentifyStackDecoder(late80.buf, true)), "");
}

}  // namespace
