#include "engines/executable/mcb_family.h"

#include <gtest/gtest.h>

#include <string>

#include "identify_fixture.h"

namespace {

std::string Mcb(const Code& c, uint16_t len, bool heur) {
  return IdentifyMcbFamily(c.b.buf, len, heur).c_str();
}

// MCB1 as the worked layout: triggers at 1, 6 and 13 (R1 = 6), c1 over
// positions 20 to 35, c2 over 24 to 31 (inside c1's window).
Code Mcb1(uint16_t c1, uint16_t c2, int at = 1) {
  Code c;
  c.At(at, "c60600005a").At(at + 5, "c70601000800").At(at + 12, "c7060300");
  c.Sums({{k8, at + 23, c2}, {k16, at + 19, c1}});
  return c;
}

TEST(IdentifyMcbFamily, Mcb1) {
  const struct {
    uint16_t c1, c2;
    const char* name;
  } cases[] = {
      {0x13B0, 0xFE72, "Incest.Sister"},
      {0x5051, 0x0001, "Dan"},
      {0x50B1, 0xFFFF, "SFT"},
      {0x13AF, 0xFE72, "Type_MCB1.13AF-FE72"},  // below the lowest key
      {0x0000, 0x0000, "Type_MCB1.0000-0000"},
      {0x13B0, 0xFE73, ""},  // a key without its c2: the next families
  };
  for (const auto& k : cases)
    for (bool heur : {false, true}) {
      Code c = Mcb1(k.c1, k.c2);
      EXPECT_EQ(Mcb(c, 100, heur), k.name) << std::hex << k.c1 << " " << k.c2;
    }
}

TEST(IdentifyMcbFamily, Mcb1WindowsAndLaterFamilies) {
  // A key without its c2 moves on: a FileOpen chain further on names it.
  Code c = Mcb1(0x13B0, 0xFE73);
  c.At(200, "b8023d").At(210, "b43f").At(220, "b440").At(230, "b43e");
  c.Sums({{k16, 203, 0x00B1}});
  EXPECT_EQ(Mcb(c, 300, false), "Grog");
  // The second trigger one position outside its window (at R1 + 14): the
  // family yields nothing, even with a complete chain further on.
  Code w;
  w.At(1, "c60600005a").At(20, "c70601000800").At(40, "c7060300");
  Code later = Mcb1(0x5051, 0x0001, 100);
  for (int p = 100; p <= 140; ++p) w.b.buf[p - 1] = later.b.buf[p - 1];
  EXPECT_EQ(Mcb(w, 300, true), "");
  EXPECT_EQ(Mcb(later.Len(300), 300, true), "Dan");
  // One position inside the window it is found.
  Code in;
  in.At(1, "c60600005a").At(19, "c70601000800").At(40, "c7060300");
  EXPECT_NE(Mcb(in, 300, false), "");
  // The first trigger must begin below Len.
  Code dan = Mcb1(0x5051, 0x0001, 10);
  EXPECT_EQ(Mcb(dan, 11, false), "Dan");
  EXPECT_EQ(Mcb(dan, 10, false), "");
  EXPECT_EQ(Mcb(dan, 0, false), "");
  EXPECT_EQ(Mcb(dan, 1, false), "");
}

// Near the buffer's end the MCB1 windows reach past position 5001: a
// pattern that would run past it is not found, and checksum bytes past it
// count as 0.
TEST(IdentifyMcbFamily, Mcb1NearTheBuffersEnd) {
  Code c;
  c.At(4972, "c60600005a").At(4977, "c70601000800").At(4984, "c7060300");
  // R1 = 4977: c1 over 4991..5006, c2 over 4995..5002.
  EXPECT_EQ(Mcb(c, 4977, false), "Type_MCB1.0000-0000");
  c.b.buf[5000] = 0x01;  // position 5001: the last byte of c1's that exists
  // c1 = 1 * 2^5 (position 5001 is j = 10), c2 = 1 * 4^1 (j = 6).
  EXPECT_EQ(Mcb(c, 4977, false), "Type_MCB1.0020-0004");
  // The third trigger cut by the buffer's end is not found.
  Code cut;
  cut.At(4972, "c60600005a").At(4977, "c70601000800").At(4999, "c70603");
  EXPECT_EQ(Mcb(cut, 4977, true), "");
}

TEST(IdentifyMcbFamily, Mcb2) {
  const struct {
    uint16_t c1, c2;
    const char* name;
  } cases[] = {
      {0xC85E, 0x80C2, "PS_MPC"},
      {0xA35E, 0x80C2, "Annihilator"},
      {0xC85E, 0x80C3, ""},                       // key without its c2
      {0x1234, 0x0309, "PS_MPC (Mem)"},           // no key: c2 rows
      {0x1234, 0x80C2, "Annihilator"},
      {0x1234, 0x80C3, "Type_MCB2.1234-80C3"},
  };
  for (const auto& k : cases)
    for (bool heur : {false, true}) {
      // R1 = 5, R2 = 5, R3 = 5, R4 = 4 as in the worked layout, MOV WORD
      // PTR at 21 (R5 = 11): c1 over 5..20, c2 over 21..28.
      Code c;
      c.At(1, "832e0300").At(6, "832e1200").At(11, "a11200").At(14, "c606").At(21, "c706");
      c.Sums({{k8, 21, k.c2}, {k16, 5, k.c1}});
      EXPECT_EQ(Mcb(c, 100, heur), k.name) << std::hex << k.c1 << " " << k.c2;
    }
}

TEST(IdentifyMcbFamily, Mcb2PositionsAddToR1Alone) {
  // The same layout moved by 100: R1 = 105, search 3 from 110, search 4
  // from R1 + R3 + 3 = 113, search 5 from R1 + R4 + 4 = 113 (R5 = 11), and
  // c2 from R1 + R5 + 5 = 121.
  Code c;
  c.At(101, "832e0300").At(106, "832e1200").At(111, "a11200").At(114, "c606").At(121, "c706");
  c.Sums({{k8, 121, 0x80C2}, {k16, 105, 0xA35E}});
  EXPECT_EQ(Mcb(c, 200, false), "Annihilator");
  // MOV BYTE PTR found only by a search from R1 + R3 + 3: "c606" just
  // before position 113 is not seen.
  Code early;
  early.At(101, "832e0300").At(106, "832e1200").At(111, "a11200").At(112, "c606");
  early.At(121, "c706");
  EXPECT_EQ(Mcb(early, 200, true), "");
}

TEST(IdentifyMcbFamily, Mcb3) {
  const struct {
    uint16_t c1, c2;
    const char* name;
  } cases[] = {
      {0x0000, 0x0000, "[?]"},
      {0x0000, 0x1234, ""},
      {0x0306, 0xA376, "Trace"},
      {0x0306, 0xBA8D, "Midinfector"},
      {0xC72B, 0x4444, "Vice"},
      {0x1111, 0x2222, "Type_MCB3.1111-2222"},
  };
  for (const auto& k : cases) {
    // Triggers at 1 (R1 = 6), 10 and 20: R3 (from R1) = 19, c2 at 23.
    Code c;
    c.At(1, "803e00005a").At(10, "812e0300").At(20, "812e1200");
    c.Sums({{k16, 10, k.c1}, {k8, 23, k.c2}});
    EXPECT_EQ(Mcb(c, 100, false), k.name) << std::hex << k.c1 << " " << k.c2;
  }
}

TEST(IdentifyMcbFamily, Mcb3SecondChecksumStaysNearTheStart) {
  // Triggers at 301, 310 and 320: R1 = 306, R3 = 19, so c2 is taken at
  // position 23 of the buffer, far from the code.
  Code c;
  c.At(301, "803e00005a").At(310, "812e0300").At(320, "812e1200");
  c.Sums({{k16, 310, 0x0306}, {k8, 23, 0xA376}});
  EXPECT_EQ(Mcb(c, 400, false), "Trace");
  Code d = c;
  d.Sums({{k8, 327, 0xA376}});
  d.b.buf[22] ^= 1;
  EXPECT_EQ(Mcb(d, 400, false), "");
}

// FileOpen: MOV AX,3D02h at 1 (R1 = 4), MOV AH,3Fh at 10 (R2 = 9), MOV AH,40h
// searched from 13, MOV AH,3Eh at 20 (R4 = 19): c1 over 4..19, c2 over
// 23..30, from the second byte after MOV AH,3Eh.
Code FileOpen(uint16_t c1, uint16_t c2) {
  Code c;
  c.At(1, "b8023d").At(10, "b43f").At(14, "b440").At(20, "b43e");
  c.Sums({{k16, 4, c1}, {k8, 23, c2}});
  return c;
}

TEST(IdentifyMcbFamily, FileOpen) {
  const struct {
    uint16_t c1, c2;
    bool heur;
    const char* name;
  } cases[] = {
      {0x00B1, 0x1234, false, "Grog"},
      {0x033A, 0xCE3E, false, "AT_II"},
      {0x033A, 0xD55A, false, "Tiny"},
      {0x033A, 0xD55B, false, ""},
      {0x033A, 0xD55B, true, "Type_FileOpen.033A-D55B"},
      {0xB24C, 0xE239, false, "GCAE:Demo"},
      {0xB24C, 0x8C7D, false, "GCAE:Demo"},
      {0xB24C, 0xB0CC, false, "MME:Demo"},
      {0xB24C, 0x1234, false, "Mut-Eng?.1234"},
      {0x5291, 0xC45C, false, "[SBfix]"},
      {0x981C, 0xE809, false, "[f15]"},
      {0xAC5E, 0xF07B, false, "[SwapEcho]"},
      {0x7777, 0xA9DF, false, "BW"},
      {0x7777, 0xEBC5, true, "BW"},
      {0x033A, 0xA9DF, false, "BW"},  // a key without the pair
      {0x7777, 0xA9DE, false, ""},
      {0x7777, 0xA9DE, true, "Type_FileOpen.7777-A9DE"},
  };
  for (const auto& k : cases) {
    Code c = FileOpen(k.c1, k.c2);
    EXPECT_EQ(Mcb(c, 100, k.heur), k.name) << std::hex << k.c1 << " " << k.c2 << " heur " << k.heur;
  }
}

TEST(IdentifyMcbFamily, FileOpenThirdSearchStartsPastTheReadsEnd) {
  // The write search begins at R1 + R2, one byte past the position just
  // behind MOV AH,3Fh: a MOV AH,40h right behind it is not seen.
  Code c;
  c.At(1, "b8023d").At(10, "b43f").At(12, "b440").At(20, "b43e");
  c.Sums({{k16, 4, 0x00B1}});
  EXPECT_EQ(Mcb(c, 100, true), "");
  Code d;
  d.At(1, "b8023d").At(10, "b43f").At(13, "b440").At(20, "b43e");
  d.Sums({{k16, 4, 0x00B1}});
  EXPECT_EQ(Mcb(d, 100, true), "Grog");
}

TEST(IdentifyMcbFamily, FamiliesInOrder) {
  // MCB1 names the code before FileOpen is looked at.
  Code c = Mcb1(0x5051, 0x0001);
  c.At(200, "b8023d").At(210, "b43f").At(220, "b440").At(230, "b43e");
  c.Sums({{k16, 203, 0x00B1}});
  EXPECT_EQ(Mcb(c, 300, false), "Dan");
  // Nothing at all: "".
  Code none;
  EXPECT_EQ(Mcb(none, 4977, true), "");
}

}  // namespace
