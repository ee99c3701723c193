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

// Every QUX table row: three MOVs, XOR WORD [SI],..; INC SI; the jump and
// its displacement give the value.
TEST(IdentifyVirogenQux, QuxTable) {
  const struct Row {
    const char* code;
    const char* name;
  } rows[] = {
      {"B8 ?? ?? B8 ?? ?? B8 ?? ?? 81 34 ?? ?? 46 74 FE", "Lezbosex"},
      {"B8 ?? ?? B9 ?? ?? BE ?? ?? 81 34 ?? ?? 46 74 FF", "V160"},
      {"B8 ?? ?? B8 ?? ?? B8 ?? ?? 81 34 ?? ?? 46 75 C3", "Mithrandir"},
      {"B8 ?? ?? B8 ?? ?? B8 ?? ?? 81 34 ?? ?? 46 75 EF", "[Guard]"},
      {"B8 ?? ?? BE ?? ?? B8 ?? ?? 81 34 ?? ?? 46 75 FE", "Rasek"},
      {"B8 ?? ?? BE ?? ?? B9 ?? ?? 81 34 ?? ?? 46 75 FF", "Leech"},
      {"BC ?? ?? BC ?? ?? B8 ?? ?? 81 34 ?? ?? 46 75 FE", "Weirdo"},
      {"BC ?? ?? BC ?? ?? BA ?? ?? 81 34 ?? ?? 46 75 FF", "Father_Chris"},
      {"BC ?? ?? BE ?? ?? BE ?? ?? 81 34 ?? ?? 46 75 FE", "Aga"},
      {"B8 ?? ?? B8 ?? ?? B8 ?? ?? 81 34 ?? ?? 46 E2 8D", "[fp]"},
      {"B8 ?? ?? B8 ?? ?? B8 ?? ?? 81 34 ?? ?? 46 E2 FA", "Stoned"},
      {"B8 ?? ?? B8 ?? ?? B8 ?? ?? 81 34 ?? ?? 46 E2 FE", "[fp]"},
      {"B8 ?? ?? B8 ?? ?? BA ?? ?? 81 34 ?? ?? 46 E2 FF", "Disnomia"},
      {"B8 ?? ?? BC ?? ?? BE ?? ?? 81 34 ?? ?? 46 E2 FF", "Flaco"},
      {"B9 ?? ?? BC ?? ?? BA ?? ?? 81 34 ?? ?? 46 E2 FF", "Skater"},
      {"BC ?? ?? B8 ?? ?? BC ?? ?? 81 34 ?? ?? 46 E2 FF", "EbbelWoi.QUX"},
  };
  for (const Row& r : rows) {
    EntryBuffer b;
    Place(b, 1, r.code);
    EXPECT_EQ(Str(IdentifyVirogenQux(b.buf, false)), r.name) << r.code;
  }
}

TEST(IdentifyVirogenQux, QuxStage) {
  const Case cases[] = {
      // NOP, CLD and MOV BX (three-byte junk) are passed over.
      {{{1, "90 B8 ?? ?? FC BB ?? ?? BE ?? ?? B9 ?? ?? 81 34 ?? ?? 46 75 FF"}}, "Leech"},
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

// Every FamZ row whose value is known, then the generic name.
TEST(IdentifyFamZ, LoopValues) {
  const char* movs = "B8 ?? ?? B9 ?? ?? BE ?? ?? ?? AC";  // MOVs at 1, 4, 7; LODSB at 11
  struct Row {
    const char* loop;  // from position 12: four bytes, then the jump
    const char* plain;
    const char* generic;
  } rows[] = {
      {"00 07 00 0E E2 F0", "Argyle (Gen-1)", "Argyle (Gen-1)"},  // 07FE
      {"00 08 04 01 E2 F0", "F-soft", "F-soft"},  // 0931
      {"01 08 06 02 E2 F0", "Skater", "Skater"},  // 1952
      {"01 0D 0A 0E E2 F0", "PS_MPC.WeizenBier.Death.D", "PS_MPC.WeizenBier.Death.D"},  // 1E9E
      {"02 07 0F 03 E2 F0", "Skater", "Skater"},  // 28E3
      {"03 0D 04 09 E2 F0", "PS_MPC.WeizenBier.E", "PS_MPC.WeizenBier.E"},  // 3E39
      {"03 0D 0C 09 E2 F0", "PS_MPC.WeizenBier.C", "PS_MPC.WeizenBier.C"},  // 3EB9
      {"07 02 00 0F E2 F0", "Skater", "Skater"},  // 72FF
      {"08 08 0A 0E E2 F0", "Vienna", "Vienna"},  // 899E
      {"09 03 0D 09 E2 F0", "PS_MPC.WeizenBier.E", "PS_MPC.WeizenBier.E"},  // 94C9
      {"09 03 0E 01 E2 F0", "PS_MPC.WeizenBier.C", "PS_MPC.WeizenBier.C"},  // 94D1
      {"0A 0A 06 0D E2 F0", "F-soft", "F-soft"},  // AB5D
      {"0B 0B 05 0D E2 F0", "F-soft", "F-soft"},  // BC4D
      {"0D 0A 0C 05 E2 F0", "PS_MPC.WeizenBier.Death.A", "PS_MPC.WeizenBier.Death.A"},  // DBB5
      {"0D 0D 07 09 E2 F0", "F-soft", "F-soft"},  // DE69
      {"0F 03 0D 09 E2 F0", "PS_MPC.WeizenBier.Lamer.A", "PS_MPC.WeizenBier.Lamer.A"},  // F4C9
      {"0F 03 0E 01 E2 F0", "PS_MPC.WeizenBier.Lamer.D", "PS_MPC.WeizenBier.Lamer.D"},  // F4D1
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

// Every FamWS table row, then the generic name and near misses.
TEST(IdentifyFamWS, LoopValues) {
  struct Row {
    const char* code;
    const char* plain;
    const char* heur;
  } rows[] = {
      {"00 00 B8 00 00 00 30 1A 00 00 00 4F E2 F0", "YAM.Math", "YAM.Math"},  // 0B12
      {"00 00 B8 00 00 00 30 1A 00 00 00 00 00 00 00 00 00 00 00 4F E2 F0", "Alia", "Alia"},  // 0B32
      {"00 00 B9 00 00 80 3A 00 81 00 00 00 41 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 4F 75 F0", "EVC", "EVC"},  // 0B91
      {"00 66 B9 00 00 00 00 00 30 17 00 00 00 4F E2 F0", "Screaming", "Screaming"},  // 0D1A
      {"00 00 B9 00 00 BA 00 00 00 00 80 3A 00 00 00 46 81 00 00 00 00 00 00 00 00 00 4F 72 F0", "VLAD.Insert", "VLAD.Insert"},  // 12FE
      {"BF 00 00 00 80 39 00 00 00 4F E2 F0", "Monster", "Monster"},  // 130A
      {"BF 00 00 00 80 39 00 00 00 00 4F E2 F0", "VLAD.Insert", "VLAD.Insert"},  // 130E
      {"00 BF 00 00 BA 00 00 80 35 00 00 00 00 00 00 4F E2 F0", "TPVO", "TPVO"},  // 1422
      {"00 00 BE 00 00 00 80 36 00 4F E2 F0", "Close", "Close"},  // 150A
      {"00 00 B9 00 00 B9 00 00 80 39 00 4F E2 F0", "Trivial", "Trivial"},  // 1512
      {"66 BF 00 00 00 00 B9 00 00 80 39 00 00 00 00 00 4F E2 F0", "Avalanche.MJ", "Avalanche.MJ"},  // 1626
      {"66 BF 00 00 00 00 B9 00 00 80 39 00 00 00 00 00 00 4F E2 F0", "Avalanche.MJ", "Avalanche.MJ"},  // 162A
      {"00 00 00 00 00 00 00 00 BE 00 00 80 38 00 00 00 4F E2 F0", "PCBB", "PCBB"},  // 1B26
      {"00 00 00 00 00 00 00 00 BE 00 00 80 38 00 00 00 00 4F E2 F0", "Omt", "Omt"},  // 1B2A
      {"00 00 00 00 00 00 00 00 00 00 BF 00 00 80 34 00 4F E2 F0", "Monster", "Monster"},  // 1D26
      {"B8 00 00 30 10 @19 4F @23 4F 72 F0", "Disillusion", "Disillusion"},  // 4352
      {"00 00 BB 00 00 BA 00 00 30 1B 00 41 00 00 00 00 00 00 00 00 00 00 4F 71 F0", "Neko", "Neko"},  // 524D
      {"00 00 00 00 00 00 00 00 BE 00 00 BA 00 00 00 00 30 1C 4F 00 00 00 00 00 00 00 00 00 00 4F 71 F0", "Firewalker", "Firewalker"},  // 8349
      {"B8 00 00 80 3E 00 46 47 00 4F 72 F0", "WordSwap", "WordSwap"},  // 889A
      {"B9 00 00 80 38 00 4F 4F 70 F0", "WordSwap", "WordSwap"},  // 9170
      {"B9 00 00 80 38 00 4F 4F 71 F0", "WordSwap", "WordSwap"},  // 9171
      {"B9 00 00 B9 00 00 00 00 80 34 00 00 00 40 00 00 43 00 00 00 00 00 00 00 00 00 00 4F E2 F0", "WordSwap", "WordSwap"},  // 9172
      {"B9 00 00 B9 00 00 00 00 80 34 00 00 00 40 00 00 43 00 00 00 00 00 00 00 00 00 00 00 4F E2 F0", "WordSwap", "WordSwap"},  // 9176
      {"B9 00 00 80 38 00 4F 00 00 4F 73 F0", "WordSwap", "WordSwap"},  // 917B
      {"B9 00 00 80 38 00 00 46 00 00 00 00 00 00 00 00 00 00 00 00 4F 70 F0", "[zutil]", "[zutil]"},  // 91C4
      {"00 00 00 00 00 66 B8 00 00 00 00 80 37 00 47 00 4F 71 F0", "Sarov", "Sarov"},  // D295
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
