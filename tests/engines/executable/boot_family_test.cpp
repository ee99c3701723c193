#include "engines/executable/boot_family.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "identify_fixture.h"
#include "support/kstrings.h"

namespace {

std::string Boot(const Code& c, uint16_t len, bool heur) {
  return IdentifyGenericBoot(c.b.buf, len, heur).c_str();
}

std::string Hex4(uint16_t v) { return IntToHex(v, 4).c_str(); }

// Each family's triggers with its two checksums, laid out as the family
// finds them (positions in the comments).
Code Family1(uint16_t c1, uint16_t c2) {
  // MOV CL,6 / SHL AX,CL at 1 (P1 = 5); CMP AH,2 at 20 (P2 = 19 from P1):
  // c1 from P1 + 5 = 10, c2 from P1 + P2 + 3 = 27.
  Code c;
  c.At(1, "b106d3e0").At(20, "80fc02").Sums({{k8, 10, c1}, {k8, 27, c2}});
  return c;
}
Code Family2Via(uint16_t c1, uint16_t c2, const char* second) {
  // MOV [0413h],AX at 1 (P1 = 4); SHL at 12; the write or disk test at 20.
  Code c;
  c.At(1, "a31304").At(12, "b106d3e0").At(20, second);
  int p2 = 20 + static_cast<int>(HexBytes(second).size());
  c.Sums({{k8, 4, c1}, {k8, p2, c2}});
  return c;
}
Code Family3(uint16_t c1, uint16_t c2) {
  // DEC WORD PTR [0413h] at 1 (P1 = 5); INT 12h at 30, P2 = 28 from P1,
  // taken as the buffer's position 28.
  Code c;
  c.At(1, "ff0e1304").At(30, "cd12").Sums({{k8, 5, c1}, {k8, 28, c2}});
  return c;
}
Code Family4(uint16_t c1, uint16_t c2) {
  // MOV CX,1 at 1 (P1 = 4); MOV AX,0201h at 30; MOV AX,0301h at 40 (P2 = 43).
  Code c;
  c.At(1, "b90100").At(30, "b80102").At(40, "b80103").Sums({{k16, 4, c1}, {k16, 43, c2}});
  return c;
}
Code Family5Via(uint16_t c1, uint16_t c2, const char* second, int t, int d = 39) {
  // MOV AX,[0413h] at T (P1 = T + 3); the second pattern at T + D, so
  // P2 = D + 2 from P1, taken as the buffer's position D + 2.
  Code c;
  c.At(t, "a11304").At(t + d, second).Sums({{k8, t + 3, c1}, {k8, d + 2, c2}});
  return c;
}
Code Family2(uint16_t c1, uint16_t c2) { return Family2Via(c1, c2, "b80103"); }
Code Family5(uint16_t c1, uint16_t c2) { return Family5Via(c1, c2, "d3c08ec0", 1); }
Code Family6(uint16_t c1, uint16_t c2) {
  // CMP AH,2 at 1 (P1 = 4); MOV AX,0301h at 20; CMP AH,3 at 30 (P2 = 33).
  Code c;
  c.At(1, "80fc02").At(20, "b80103").At(30, "80fc03").Sums({{k8, 4, c1}, {k8, 33, c2}});
  return c;
}

struct Case {
  std::function<Code(uint16_t, uint16_t)> make;
  uint16_t c1, c2;
  bool heur;
  const char* name;
};

TEST(IdentifyGenericBoot, FamiliesNameTheirRows) {
  const Case cases[] = {
      {Family1, 0x03E9, 0x609E, false, "AP"},
      {Family1, 0xDEE9, 0x0123, false, "RP"},
      {Family1, 0x7E9C, 0xA5A4, false, "Parity_Boot.Tomalak.BC"},
      {Family1, 0x7E9C, 0xBDAA, false, "Parity_Boot.Tomalak.BA"},
      {Family1, 0x7E9C, 0x1111, false, "Tomalak.Unbekannt"},
      {Family1, 0xFB50, 0x518F, false, "Parity_Boot.B"},
      {Family1, 0xFB50, 0x0000, false, "Parity_Boot.Unb"},
      {Family1, 0x03E9, 0x609F, false, "Type_GenericBoot1.03E9-609F"},
      {Family1, 0x1234, 0x5678, false, "Type_GenericBoot1.1234-5678"},
      {Family2, 0xFE11, 0x0001, false, "Stoned.Michelangelo"},
      {Family2, 0xFDB6, 0xE001, false, "HiDos"},
      {Family2, 0xFDB6, 0xE000, false, ""},
      {Family2, 0xFDB6, 0xE000, true, "Type_GenericBoot2.FDB6-E000"},
      {Family2, 0xFE62, 0x1D9A, false, "AntiCMOS.A"},
      {Family2, 0xFE62, 0x85A8, false, "Horse.B"},
      {Family2, 0xFE62, 0x0E5D, false, "Telecom.3784"},
      {Family2, 0xFE62, 0x1234, false, "Telecom? (1234)"},
      {Family2, 0xFE58, 0x0001, false, "AntiExe.Unk?"},
      {Family2, 0xFE66, 0x0002, false, "Nutcracker"},
      {Family2, 0xFE75, 0x0003, false, "Yoshi.unk"},
      {Family2, 0x1234, 0x0001, false, ""},
      {Family2, 0x1234, 0x0001, true, "Type_GenericBoot2.1234-0001"},
      {Family2, 0xFE01, 0x0001, false, "Type_GenericBoot2.FE01-0001"},
      {Family2, 0xFE00, 0x0001, false, ""},
      {Family2, 0xE305, 0x0001, false, "Type_GenericBoot2.E305-0001"},
      {Family2, 0xE405, 0x0001, false, ""},
      {Family2, 0xD1F8, 0x0001, false, "Type_GenericBoot2.D1F8-0001"},
      {Family3, 0x7238, 0x97DC, false, "Incubus"},
      {Family3, 0x7238, 0x0000, false, "Orgasmatron"},
      {Family3, 0x7238, 0xE417, false, "Orgasmatron"},
      {Family3, 0x7238, 0x1234, false, "Type_GenericBoot3a.1234"},
      {Family3, 0x5F1E, 0x0001, false, "JohnV8"},
      {Family3, 0x5F1E, 0x0000, false, "Type_GenericBoot3.5F1E-0000"},
      {Family3, 0x5B7E, 0x0005, false, "Berylium.Unk"},
      {Family3, 0x6E8B, 0x8EB8, false, "[Helix]"},
      {Family3, 0x70D9, 0xE2A8, false, "[os2/boot]"},
      {Family3, 0x1111, 0x2222, false, "Type_GenericBoot3.1111-2222"},
      {Family4, 0x7E11, 0xB6D8, false, " "},
      {Family4, 0x3862, 0xC594, false, "Pure.Mumzi"},
      {Family4, 0x3862, 0x8516, false, "_6000"},
      {Family4, 0x3862, 0x5C4A, false, "Pure"},
      {Family4, 0x3862, 0x1234, false, "GenBoot7.1234"},
      {Family4, 0xE71D, 0xD8F2, false, "Stoned.Sepultura"},
      {Family4, 0xE71D, 0xE0F2, false, "Horse"},
      {Family4, 0xE71D, 0x0001, false, "Stoned.Unknown"},
      {Family4, 0x8903, 0x4D78, false, "Ripper"},
      {Family4, 0x1234, 0x4D78, false, "Type_GenericBoot4.1234-4D78"},
      {Family4, 0x1234, 0x4D79, false, ""},
      {Family4, 0x1234, 0x4D79, true, "Type_GenericBoot4.1234-4D79"},
      {Family5, 0x5ACA, 0x0007, false, "Brain"},
      {Family5, 0x83BE, 0x0292, false, "Ripper"},
      {Family5, 0x83BE, 0x0ABC, false, "Ripper.Unknown(0ABC)"},
      {Family5, 0xB43A, 0xF9F0, false, "[FVS]"},
      {Family5, 0x1234, 0x5678, false, "Type_GenericBoot5.1234-5678"},
      {Family6, 0x5462, 0x0001, false, "Ginger"},
      {Family6, 0xF860, 0x0002, false, "Hive"},
      {Family6, 0x80AF, 0xB420, false, "[WinXP]"},
      {Family6, 0x1234, 0x5678, false, "Type_GenericExeHeader.1234-5678"},
  };
  for (const Case& k : cases) {
    Code c = k.make(k.c1, k.c2);
    EXPECT_EQ(Boot(c, 100, k.heur), k.name) << std::hex << k.c1 << " " << k.c2 << " heur " << k.heur;
  }
}

TEST(IdentifyGenericBoot, AlternativeSecondPatterns) {
  for (const char* second : {"b80103", "81fa8000", "80fa80"})
    EXPECT_EQ(Boot(Family2Via(0xFE11, 0x4444, second), 100, false), "Stoned.Michelangelo") << second;
  for (const char* second : {"d3c08ec0", "d3e08ec0", "b404cd1a", "b408cd13"})
    EXPECT_EQ(Boot(Family5Via(0x5ACA, 0x4444, second, 1), 100, false), "Brain") << second;
  // Family 6's MOV SI,004Ch counts only before P1.
  Code before;
  before.At(1, "be4c00").At(10, "80fc02").At(30, "b80103").Sums({{k8, 13, 0x5462}});
  EXPECT_EQ(Boot(before, 100, false), "Ginger");
  Code after;
  after.At(1, "80fc02").At(20, "be4c00").At(30, "b80103").Sums({{k8, 4, 0x5462}});
  EXPECT_EQ(Boot(after, 100, true), "");
}

TEST(IdentifyGenericBoot, FamilyOrderAndWhatEndsIt) {
  // Family 1 without a key gives its generic name; family 5 is not tried.
  Code c = Family1(0x1234, 0x5678);
  // Family 5 at 100 with its c2 at 62: apart from the other fixtures' bytes.
  Code brain = Family5Via(0x5ACA, 0x0001, "d3c08ec0", 100, 60);
  auto add_brain = [&brain](Code& to) {
    for (int p = 62; p <= 170; ++p) to.b.buf[p - 1] = brain.b.buf[p - 1];
  };
  add_brain(c);
  EXPECT_EQ(Boot(brain, 200, false), "Brain");
  EXPECT_EQ(Boot(c, 200, false), "Type_GenericBoot1.1234-5678");
  // Family 2 without its generic condition: the later families run.
  Code d = Family2(0x1234, 0x0001);
  add_brain(d);
  EXPECT_EQ(Boot(d, 200, false), "Brain");
  EXPECT_EQ(Boot(d, 200, true), "Type_GenericBoot2.1234-0001");
  // Family 4's exclusion marker ends the families.
  Code x = Family4(0x7E11, 0xB6D8);
  add_brain(x);
  EXPECT_EQ(Boot(x, 200, false), " ");
}

TEST(IdentifyGenericBoot, FirstSearchesStayBelowTheLength) {
  // Len = 4: a first trigger only at 1 or 2.
  for (int t = 1; t <= 3; ++t) {
    Code c = Family5Via(0x5ACA, 0x0001, "d3c08ec0", t);
    EXPECT_EQ(Boot(c, 4, false), t <= 2 ? "Brain" : "") << "T=" << t;
  }
}

// Family 1's c2 near the end: from P1 + P2 + 3, up to Len + 142; bytes past
// position 5001 count as 0.
TEST(IdentifyGenericBoot, Family1NearTheBuffersEnd) {
  Code c;
  c.At(4975, "b106d3e0").At(4990, "80fc02").At(4997, "01 02 03 04 05");
  uint16_t c1 = SumAt(c.b.buf, kEntryBufSize, k8, 4984);
  uint16_t c2 = SumAt(c.b.buf, kEntryBufSize, k8, 4997);  // 5002..5004 read 0
  EXPECT_EQ(c2, ((((1 * 4 + 2) * 4 + 3) * 4 + 4) * 4 + 5) * 64);
  EXPECT_EQ(Boot(c, 4977, false), "Type_GenericBoot1." + Hex4(c1) + "-" + Hex4(c2));
}

constexpr const char kMolochStart[] = "fa33c08ed0bc007c 1607";

TEST(IdentifyGenericBoot, FixedShapeMoloch) {
  const struct {
    const char* code;
    const char* name;
  } cases[] = {
      {"bb007c b80302 cd13", "Moloch"},
      {"bb007c b80202 cd13", ""},        // AL = 2
      {"8bdc b80302 cd13", "Moloch"},    // MOV BX,SP counts as BX = 7C00h
      {"b77c b300 b403 b002 cd13", ""},  // AH = 3, AL = 2
      {"b700 b37c b003 b402 b700 b37c b77c b300 cd13", "Moloch"},
      {"b80302 cd13", ""},                 // BX still 0
      {"bb007c cd13 b80302 cd13", "Moloch"},  // an INT passed over
  };
  for (const auto& k : cases) {
    Code c;
    c.At(1, kMolochStart).At(11, k.code);
    EXPECT_EQ(Boot(c, 100, false), k.name) << k.code;
  }
  // It replaces a family's name.
  Code f = Family5Via(0x5ACA, 0x0001, "d3c08ec0", 60);
  EXPECT_EQ(Boot(f, 200, false), "Brain");
  f.At(1, kMolochStart).At(11, "bb007c b80302 cd13");
  EXPECT_EQ(Boot(f, 200, false), "Moloch");
  // PUSH SS / POP ES must stand at 9 and 10, so the stack setting at 1.
  Code moved;
  moved.At(2, kMolochStart).At(12, "bb007c b80302 cd13");
  EXPECT_EQ(Boot(moved, 100, false), "");
}

TEST(IdentifyGenericBoot, MolochInstructionWindow) {
  // The INT may begin at positions up to P2 + 22 = 31, not beyond.
  Code in;
  in.At(1, kMolochStart).At(11, "bb007c b80302").At(31, "cd13");
  EXPECT_EQ(Boot(in, 100, false), "Moloch");
  Code out;
  out.At(1, kMolochStart).At(11, "bb007c b80302").At(32, "cd13");
  EXPECT_EQ(Boot(out, 100, false), "");
}

TEST(IsBootResidentStub, FixedBytesAndTheMemoryCode) {
  auto stub = [](int pattern_at) {
    Code c;
    c.At(39, "b8").At(42, "8e").At(44, "bc").At(47, "50").At(52, "cb");
    c.At(pattern_at, "8816fd01cd122d3f00b106");
    return c;
  };
  EXPECT_TRUE(IsBootResidentStub(stub(53).b.buf));
  EXPECT_TRUE(IsBootResidentStub(stub(126).b.buf));   // last start in the window
  EXPECT_FALSE(IsBootResidentStub(stub(127).b.buf));
  Code partial = stub(53);
  partial.b.buf[51] = 0xCA;  // position 52 not RETF
  EXPECT_FALSE(IsBootResidentStub(partial.b.buf));
  Code none;
  EXPECT_FALSE(IsBootResidentStub(none.b.buf));
}

TEST(BootLoaderTags, AreCleanTags) {
  for (const char* tag : {kBootLoaderTag1, kBootLoaderTag2, kBootLoaderTag3, kBootLoaderTag4}) {
    EXPECT_EQ(tag[0], '[') << tag;
    EXPECT_LE(std::string(tag).size(), 50u);
  }
  EXPECT_STRNE(kBootLoaderTag1, kBootLoaderTag2);
  EXPECT_STRNE(kBootLoaderTag3, kBootLoaderTag4);
}

}  // namespace
