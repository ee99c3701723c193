/*
 * Checks IdentifyRegisterLoop on small hand-built buffers holding register loads, the eight bytes
 * of the c8 checksum and a closing JNZ (75h) or LOOP (E2h). The builders lay these out at
 * positions counted from 1 and set the entry length. Check then identifies each buffer with
 * heuristics off and on, because many generic names are expected only with them on. The last test
 * also calls the chain step with a raw buffer and length.
 */
#include "engines/executable/register_loop.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "scanner/identify_chain.h"
#include "testlib/entry_buffer.h"

namespace {

// Eight bytes 0..3 whose Sum8x4 is V (its base-4 digits).
std::string C8Bytes(uint16_t v) {
  // The highest digit comes first: 21591 (5457h) gives 1, 1, 1, 0, 1, 1, 1, 3. A zero digit is
  // appended as a real zero byte, so the string has eight bytes for any V.
  std::string s;
  for (int j = 0; j < 8; ++j) s += static_cast<char>((v >> (2 * (7 - j))) & 3);
  return s;
}

// P counts from 1. Positions before 1 add zero, but nothing bounds the far end, so P + 7 must stay
// within the buffer. Bytes above 3 carry into the higher digits, and the mask drops what passes 16
// bits.
uint16_t LocalSum8x4(const EntryBuffer& b, int p) {
  uint32_t h = 0;
  for (int j = 0; j < 8; ++j) h = (h * 4 + (p + j >= 1 ? b.buf[p + j - 1] : 0)) & 0xFFFF;
  return static_cast<uint16_t>(h);
}

std::string Hex4(uint16_t v) {
  char s[8];
  std::snprintf(s, sizeof(s), "%04X", v);
  return s;
}

int HexLen(const std::string& hex) { return static_cast<int>(HexBytes(hex).size()); }

// Register loads from position 10, the eight c8 bytes right behind them and
// the loop instruction behind those.
EntryBuffer Loop(const std::string& movs, uint16_t c8, const std::string& loop,
                 uint16_t len = 200) {
  // With the six bytes of kAxCx, q is 10 + 6 + 8 = 24: loads at 10 to 15, c8 bytes at 16 to 23,
  // loop at 24.
  EntryBuffer b;
  int q = 10 + HexLen(movs) + 8;
  b.Hex(10, movs).Put(q - 8, C8Bytes(c8)).Hex(q, loop).Len(len);
  return b;
}

// MOV AX,1234h; MOV CX,0100h: mask 5000h. With JNZ back 38 the key is
// 10869 (the PKLite row).
const char kAxCx[] = "B8 34 12 B9 00 01";
EntryBuffer PkLite(uint16_t len = 200) { return Loop(kAxCx, 21591, "75 DA", len); }

std::string Identify(const EntryBuffer& b, bool heur) {
  return IdentifyRegisterLoop(b.Span(), b.len, heur).c_str();
}

struct Case {
  const char* what;
  EntryBuffer buf;
  std::string without_heur;
  std::string with_heur;
};

// EXPECT lets the remaining rows run after a mismatch, and the row's label tells which one failed.
void Check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(Identify(c.buf, false), c.without_heur) << c.what;
    EXPECT_EQ(Identify(c.buf, true), c.with_heur) << c.what;
  }
}

// The number in a row's label is the key: the loop's two bytes as a little-endian word plus the
// mask, modulo 65536. In the mask a loaded AX counts 4000h, CX 1000h, DX 0400h, BX 0100h, SP
// 0040h, SI 0004h and DI 0001h. For kAxCx with 75 DA, DA75h + 5000h = 12A75h, cut to 2A75h =
// 10869.
TEST(RegisterLoop, CaseTableRows) {
  ASSERT_EQ(LocalSum8x4(PkLite(), 16), 21591);
  EntryBuffer fam2w = Loop("B9 10 00 BE 00 01", 0x1234, "E2 FA");  // key 2790
  EntryBuffer fam1aw = Loop(kAxCx, 0, "75 DA");
  EntryBuffer pure = Loop(kAxCx, 0x0ABC, "75 EB");  // key 15221
  Check({
      {"PKLite tag", PkLite(), "[PKLite20]", "[PKLite20]"},
      {"zero load counts as not loaded", Loop("B8 34 12 B9 00 01 BA 00 00", 21591, "75 DA"),
       "[PKLite20]", "[PKLite20]"},
      {"10869 Tack", Loop(kAxCx, 14143, "75 DA"), "Tack", "Tack"},
      {"10869 I_Am", Loop(kAxCx, 26171, "75 DA"), "I_Am", "I_Am"},
      {"10869 otherwise", fam1aw, "", "Type_Fam1aW.0000"},
      {"10978 Natas", Loop(kAxCx, 43891, "E2 DA"), "Natas", "Natas"},
      {"10978 otherwise", Loop(kAxCx, 0x0123, "E2 DA"), "", "Type_Fam1bW.0123"},
      {"15221 Pure.Patched", Loop(kAxCx, 6472, "75 EB"), "Pure.Patched", "Pure.Patched"},
      {"15221 otherwise", pure, "", "Type Pure.New? [0ABC]"},
      {"2790 otherwise without Heur", fam2w, "Type_Fam2W.1234?", "Type_Fam2W.1234?"},
      {"34 Raubkopie", Loop("B9 01 00 BB 01 00 BC 01 00", 24892, "E2 EE"), "Raubkopie (1888a)",
       "Raubkopie (1888a)"},
      {"1654 TBAV", Loop("B9 01 00 BA 01 00 BF 01 00", 22437, "75 F2"), "[TBAV]", "[TBAV]"},
      {"2791 below 12288", Loop("B9 10 00 BE 00 01 BF 01 00", 12287, "E2 FA"), "Systurbo",
       "Systurbo"},
      {"2791 at 12288", Loop("B9 10 00 BE 00 01 BF 01 00", 12288, "E2 FA"), "",
       "Type_FamW.0AE7-3000"},
      {"19495 masked c8", Loop("B8 01 00 B9 01 00 BB 01 00 BC 01 00 BE 01 00 BF 01 00", 0x10DF,
                               "E2 FA"),
       "Jerusalem", "Jerusalem"},
      {"58229 above 17664", Loop("B9 01 00 BB 01 00", 17665, "75 D2"), "Leprosy", "Leprosy"},
      {"58229 at 17664", Loop("B9 01 00 BB 01 00", 17664, "75 D2"), "", "Type_FamW.E375-4500"},
      {"62581 upx", Loop("B9 01 00 BA 01 00", 28074, "75 E0"), "[upx32]", "[upx32]"},
      {"1658 TBAV", Loop("B9 01 00 BA 01 00 BE 01 00 BF 01 00", 22437, "75 F2"), "[TBAV]",
       "[TBAV]"},
      {"1658 other c8", Loop("B9 01 00 BA 01 00 BE 01 00 BF 01 00", 22438, "75 F2"), "",
       "Type_FamW.067A-57A6"},
      {"2274 ASBV 51146", Loop("B8 01 00 BA 01 00", 51146, "E2 C4"), "ASBV", "ASBV"},
      {"2274 ASBV 53194", Loop("B8 01 00 BA 01 00", 53194, "E2 C4"), "ASBV", "ASBV"},
      {"2274 ASBV 20426", Loop("B8 01 00 BA 01 00", 20426, "E2 C4"), "ASBV", "ASBV"},
      {"2274 ASBV 18378", Loop("B8 01 00 BA 01 00", 18378, "E2 C4"), "ASBV", "ASBV"},
      {"2274 ASBV 57294", Loop("B8 01 00 BA 01 00", 57294, "E2 C4"), "ASBV", "ASBV"},
      {"2791 NDOS", Loop("B9 10 00 BE 00 01 BF 01 00", 54755, "E2 FA"), "[NDOS]", "[NDOS]"},
      {"10978 Jazva", Loop(kAxCx, 49123, "E2 DA"), "Jazva", "Jazva"},
      {"15221 Pure.Funked", Loop(kAxCx, 51632, "75 EB"), "Pure.Funked", "Pure.Funked"},
      {"15221 SHIP", Loop(kAxCx, 57982, "75 EB"), "[SHIP]", "[SHIP]"},
      {"18919 FGT", Loop("B8 01 00 B9 01 00 BE 01 00 BF 01 00", 23983, "E2 F9"), "FGT", "FGT"},
      {"18919 FGT.New", Loop("B8 01 00 B9 01 00 BE 01 00 BF 01 00", 23986, "E2 F9"), "FGT.New",
       "FGT.New"},
  });
}

// Eleven loads (every register, then AX, DX, BX again), CX last set by the
// second load, seven NOPs, then the loop.
EntryBuffer Qux(const std::string& cx, const std::string& loop, int nops = 7) {
  // The loads take 33 bytes, positions 8 to 40, so seven NOPs put the loop at 48 and six at 47. CX
  // is given low byte first: "D3 03" is 03D3h = 979.
  EntryBuffer b;
  std::string movs = "B8 11 11 B9 " + cx + " BA 11 11 BB 11 11 BC 11 11 BD 11 11 BE 11 11 BF 11 11 "
                     "B8 11 11 BA 11 11 BB 11 11";
  b.Hex(8, movs);
  int at = 8 + HexLen(movs);
  for (int i = 0; i < nops; ++i) b.Hex(at++, "90");
  b.Hex(at, loop).Len(200);
  return b;
}

// The count in CX and the jump must match: 979 goes with E2 D1 and 988 with E2 DA. A mismatch
// leaves only the generic name, and only under heuristics.
TEST(RegisterLoop, EbbelWoiAndTheGenericNames) {
  Check({
      {"QUX 979", Qux("D3 03", "E2 D1"), "EbbelWoi.QUXd", "EbbelWoi.QUXd"},
      {"QUX 988", Qux("DC 03", "E2 DA"), "EbbelWoi.QUXa", "EbbelWoi.QUXa"},
      {"QUX loop of the other count", Qux("D3 03", "E2 DA"), "", "Type_EbbelWoi (979)"},
      {"EbbelWoi generic", Qux("E8 03", "E2 D1"), "", "Type_EbbelWoi (1.000)"},
      {"six NOPs: 11 loads give nothing", Qux("D3 03", "E2 D1", 6), "", ""},
      {"JNZ: not the generic", Qux("E8 03", "75 D1"), "", ""},
      {"FamW", Loop("B8 01 00 BA 01 00", 0x0042, "75 DA"), "", "Type_FamW.1E75-0042"},
  });
}

// Displacement C0h (back 64) makes a loop, BFh (back 65) does not, and loops count from position 8
// to 113. The first loop ends the search, so one with no loads before it hides a good one behind
// it.
TEST(RegisterLoop, WhatTheLoopSearchSees) {
  // 75h BFh at 10: no loop; BFh is then a MOV DI,0.
  EntryBuffer no_loop_bf = Loop("75 BF 00 00 B8 34 12 B9 00 01", 21591, "75 DA");
  EntryBuffer loop_c0 = Loop("75 C0 00 00 B8 34 12 B9 00 01", 21591, "75 DA");
  EntryBuffer at8 = PkLite();
  at8.Hex(8, "75 C0");
  EntryBuffer at7 = PkLite();
  at7.Hex(7, "E2 C0");
  // The c8 bytes move with the loop, so this buffer and the next differ only in being at the limit
  // or one past it.
  EntryBuffer at113;
  at113.Hex(10, kAxCx).Put(105, C8Bytes(21591)).Hex(113, "75 DA").Len(200);
  EntryBuffer at114;
  at114.Hex(10, kAxCx).Put(106, C8Bytes(21591)).Hex(114, "75 DA").Len(200);
  EntryBuffer one_mov = Loop("B8 34 12 00 00 00", 21591, "75 DA");
  // MOV AX,11BEh: its low byte is itself a MOV SI.
  EntryBuffer inner_mov = Loop("B8 BE 11 22", 0, "75 DA");
  // MOV CX,1; MOV AX,0C075h: the immediate is the loop.
  EntryBuffer inner_loop;
  // The loop lies at 12, so c8 covers positions 4 to 11, the loads' own bytes included. C075h +
  // 5000h wraps to the key 1075h.
  inner_loop.Hex(8, "B9 01 00 B8 75 C0").Len(200);
  Check({
      {"75 BF is no loop", no_loop_bf, "[PKLite20]", "[PKLite20]"},
      {"75 C0 is one", loop_c0, "", ""},
      {"75 C0 at 8 ends the search", at8, "", ""},
      {"a loop at 7 is not seen", at7, "[PKLite20]", "[PKLite20]"},
      {"loop at 113", at113, "[PKLite20]", "[PKLite20]"},
      {"loop at 114", at114, "", ""},
      {"a single MOV", one_mov, "", ""},
      {"MOV inside an immediate", inner_mov, "", "Type_FamW.1A79-0000"},
      {"loop inside an immediate", inner_loop, "",
       "Type_FamW.1075-" + Hex4(LocalSum8x4(inner_loop, 4))},
  });
}

TEST(RegisterLoop, OnlyReadsOf150To5000BytesAreExamined) {
  Check({
      {"149", PkLite(149), "", ""},
      {"150", PkLite(150), "[PKLite20]", "[PKLite20]"},
      {"5000", PkLite(5000), "[PKLite20]", "[PKLite20]"},
      {"5001", PkLite(5001), "", ""},
  });
  // Pins the step's index in the chain: inserting a step ahead of it fails here.
  EXPECT_EQ(kIdentifyChain[15].routine, &RegisterLoopChainStep);
  EntryBuffer b = PkLite();
  EXPECT_EQ(std::string(RegisterLoopChainStep(b.buf, 200, false).c_str()), "[PKLite20]");
  EXPECT_EQ(std::string(RegisterLoopChainStep(b.buf, 149, false).c_str()), "");
}

}  // namespace
