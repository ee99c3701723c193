#include "engines/executable/encrypted_com.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "scanner/identify_chain.h"
#include "testlib/entry_buffer.h"

namespace {

// Entry code placed at the identifier's own positions: position i is the
// buffer's byte at offset i (position 0 the first byte read).
struct Com {
  EntryBuffer e;
  Com& At(int i, const std::string& hex) {
    e.Hex(i + 1, hex);
    return *this;
  }
  uint8_t B(int i) const { return i >= 0 && i < kEntryBufSize ? e.buf[i] : 0; }
  // The block sums as written, bytes outside the buffer taken as 0.
  uint16_t Sum8(int i) const {
    uint32_t h = 0;
    for (int j = 0; j < 8; ++j) h = (h * 4 + B(i + j)) & 0xFFFF;
    return static_cast<uint16_t>(h);
  }
  uint16_t Sum4(int i) const {
    uint32_t h = 0;
    for (int j = 0; j < 4; ++j) h = (h * 16 + B(i + j)) & 0xFFFF;
    return static_cast<uint16_t>(h);
  }
  // The kit's weighted sum at working position P with the loop's
  // displacement at L.
  uint16_t Weighted(int p, int l) const {
    return static_cast<uint16_t>(B(1) + 4 * B(4) + 16 * B(p) + 32 * B(p + 1) + 64 * B(l - 1) +
                                 3 * B(l - 2) + 5 * B(l));
  }
};

Com C(const std::string& hex_at_1) { return Com().At(1, hex_at_1); }

std::string Hex4(uint16_t v) {
  char s[8];
  std::snprintf(s, sizeof(s), "%04X", v);
  return s;
}

std::string Identify(const Com& c, bool heur) {
  return IdentifyEncryptedCom(c.e.Span(), heur).c_str();
}

struct Case {
  const char* what;
  Com com;
  std::string without_heur;
  std::string with_heur;
};

void Check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(Identify(c.com, false), c.without_heur) << c.what;
    EXPECT_EQ(Identify(c.com, true), c.with_heur) << c.what;
  }
}

TEST(EncryptedCom, LoopSearch) {
  Check({
      {"no loop", Com(), "", ""},
      {"LOOP reaching position 1", C("66 35 E2 FC"), "Argyle", "Argyle"},
      {"LOOP target before position 1", C("66 35 E2 FB"), "", ""},
      // The MOV's high byte starts a LOOP whose target lies before position
      // 1; the later loop is never looked at.
      {"MOV immediate examined", C("B9 00 E2 FA").At(10, "66 35 E2 FC"), "", ""},
      {"loop opcode at 82", Com().At(80, "66 35 E2 FC"), "Argyle", "Argyle"},
      {"loop opcode at 83", Com().At(81, "66 35 E2 FC"), "", ""},
      {"MOV in the last pass", Com().At(80, "66 35 B8 00 EB FA"), "Argyle", "Argyle"},
      {"JMP displacement FCh is no loop", C("66 35 EB FC"), "", ""},
  });
}

// The kit's decryptor: a byte X, MOV SI,hi*256, MOV CX,16, XOR [SI],key,
// INC SI twice, LOOP back to the XOR.
Com Kit(uint8_t x, uint8_t hi) {
  char head[32];
  std::snprintf(head, sizeof(head), "%02X BE 00 %02X", x, hi);
  return C(std::string(head) + " B9 10 00 81 34 11 22 46 46 E2 F8");
}

TEST(EncryptedCom, PsMpcKit) {
  Com bastard = Kit(0, 0x34);
  ASSERT_EQ(bastard.Weighted(8, 15), 19850);
  Com tools = Kit(2, 0x85);
  ASSERT_EQ(tools.Weighted(8, 15), 20176);
  Com plain = Kit(0, 0);
  Com offspring = Kit(0, 0).At(30, "E2 F4 90");
  Com listed_offspring = Kit(2, 0x85).At(30, "E2 F4 90");
  Com sp_loaded = C("00 BC 00 01 B9 10 00 81 34 11 22 46 46 E2 F8");
  // NOP, XOR [SI],AX: V2Px with Heur; without, the kit sum behind the NOP.
  Com v2px = C("00 BE 00 00 B9 10 00 90 31 04 46 46 E2 F9");
  Com type_v2px = C("00 BE 00 00 B9 10 00 33 D2 31 04 46 E2 F9");
  Com v2px_two = C("00 BE 00 00 B9 10 00 33 D2 31 04 31 05 E2 F8");
  Com no_junk = C("00 BE 00 00 B9 10 00 31 04 46 46 E2 FA");
  Check({
      {"T1 letter row", bastard, "PS-MPC.Bastard.A", "PS-MPC.Bastard.A"},
      {"T1 tag", tools, "[CryptCOM]", "[CryptCOM]"},
      {"unlisted sum", plain, "Type_PSMPC2." + Hex4(plain.Weighted(8, 15)),
       "Type_PSMPC2." + Hex4(plain.Weighted(8, 15))},
      {"Offspring", offspring, "Offspring", "Offspring"},
      {"listed sum replaces Offspring", listed_offspring, "[CryptCOM]", "[CryptCOM]"},
      {"SP loaded: Crypt1 instead", sp_loaded, "CryptCOM", "CryptCOM"},
      {"V2Px after junk", v2px, "Type_PSMPC2." + Hex4(v2px.Weighted(9, 14)), "V2Px"},
      {"one XOR: Type_V2Px", type_v2px, "", "Type_V2Px"},
      {"two XORs: V2Px", v2px_two, "", "V2Px"},
      {"XOR without junk", no_junk, "Type_PSMPC2." + Hex4(no_junk.Weighted(8, 13)),
       "Type_PSMPC2." + Hex4(no_junk.Weighted(8, 13))},
  });
  EXPECT_EQ(plain.Weighted(8, 15), 0x4CBA);
}

std::string Hex2(int v) {
  char s[16];
  std::snprintf(s, sizeof(s), "%02X", v);
  return s;
}

// A kit loop whose weighted sum is S: byte 1, MOV SI with its high byte at
// 4, MOV CX,16, the target at 8 (its byte 00h or 81h and the next byte),
// INC SI at 36 and a LOOP back to 8 at 37.
Com KitSum(int s) {
  int r = s - (64 * 0xE2 + 3 * 0x46 + 5 * 0xE1);
  int bp = r > 32 * 255 + 1275 ? 0x81 : 0;
  r -= 16 * bp;
  int bp1 = r > 1275 ? (r - 1275 + 31) / 32 : 0;
  r -= 32 * bp1;
  int b4 = r / 4 < 255 ? r / 4 : 255;
  int b1 = r - 4 * b4;
  return Com()
      .At(1, Hex2(b1) + " BE 00 " + Hex2(b4) + " B9 10 00 " + Hex2(bp) + " " + Hex2(bp1))
      .At(36, "46 E2 E1");
}

TEST(EncryptedCom, PsMpcKitTable) {
  const struct {
    int sum;
    const char* name;
  } rows[] = {
      {16092, "Jerusalem.PcVrsDs.Guru"}, {17056, "Jerusalem.PcVrsDs.Guru"},
      {17185, "Monster"},                {17734, "Monster"},
      {18920, "PS-MPC"},                 {22687, "PS-MPC"},
      {16465, "[Tools]"},                {18095, "[Tools]"},
      {25829, "[Tools]"},                {20176, "[CryptCOM]"},
      {19850, "PS-MPC.Bastard.A"},       {20880, "PS-MPC.Bastard.A"},
      {21130, "PS-MPC.Bastard.A"},       {17186, "Type_PSMPC2.4322"},
  };
  for (const auto& row : rows) {
    Com c = KitSum(row.sum);
    ASSERT_EQ(c.Weighted(8, 38), row.sum);
    EXPECT_EQ(Identify(c, false), row.name) << row.sum;
    EXPECT_EQ(Identify(c, true), row.name) << row.sum;
  }
}

// MOV WORD PTR [4],1; MOV CX,count; MOV SI,100h; then Body at the target
// and a backward LOOP (or JNZ) of displacement F8h.
Com Lawine(const std::string& cx, const std::string& body, const char* loop = "E2") {
  return C("C7 06 04 00 01 00 B9 " + cx + " BE 00 01 " + body + " " + loop + " F8");
}

TEST(EncryptedCom, LawineAndTheKitStageLeftEmpty) {
  Check({
      {"Lawine", Lawine("00 10", "80 34 55 46 90 90"), kLawineName, kLawineName},
      {"Lawine CX 2048", Lawine("00 08", "80 34 55 46 90 90"), "", ""},
      // The kit stage skips the NOP and leaves the working position behind it.
      {"Lawine behind a NOP", Lawine("00 10", "90 80 34 55 46 90"), kLawineName, kLawineName},
      {"JNZ: no kit stage, no skip", Lawine("00 10", "90 80 34 55 46 90", "75"), "", ""},
  });
}

TEST(EncryptedCom, Operation81h) {
  Com crypt2_bw = C("81 34 11 22 83 C6 0C 00 01 75 F5");
  ASSERT_EQ(crypt2_bw.Sum8(4) & 0x0FFF, 1753);
  Com ahpsmg = C("81 34 11 22 83 C6 02 00 00 02 03 01 01 00 E2 F0");
  ASSERT_EQ(ahpsmg.Sum8(9), 12728);
  Com crypt2 = C("81 34 11 22 83 C6 02 00 00 00 00 00 00 00 E2 F0");
  Com crypt1_kit = C("81 34 11 22 46 46 00 00 0D 75 F5");
  ASSERT_EQ(crypt1_kit.Sum4(8), 5445);
  Com crypt2_kit = C("83 C6 00 00 00 00 00 00 81 34 0D 03 00 00 E2 F8");
  ASSERT_EQ(crypt2_kit.Sum8(9), 48000);
  Check({
      {"Crypt1 CryptCOM", C("81 34 11 22 46 46 E2 F8"), "CryptCOM", "CryptCOM"},
      {"Crypt1 Annihilator", C("81 34 11 22 46 46 90 43 02 EB F5"), "PS-MPC.Annihilator",
       "PS-MPC.Annihilator"},
      {"Crypt1 unlisted", C("81 34 11 22 46 47 E2 F8"), "Type_Crypt1.B618", "Type_Crypt1.B618"},
      {"CS prefix stepped over", C("BE 00 01 2E 81 34 11 22 46 46 E2 F7"), "Type_Crypt1.B517",
       "Type_Crypt1.B517"},
      {"Crypt2 T3", ahpsmg, "AHPSMG", "AHPSMG"},
      {"Crypt2 T3b", crypt2_bw, "BW", "BW"},
      {"Crypt2 unlisted", crypt2, "Type_Crypt2." + Hex4(crypt2.Sum8(9)),
       "Type_Crypt2." + Hex4(crypt2.Sum8(9))},
      {"Crypt4", C("81 04 00 00 A7 E2 F9"), "HtTM.Bastard", "HtTM.Bastard"},
      {"Crypt4 3769", C("81 2C 00 00 A7 E2 F9"), "HtTM.Bastard", "HtTM.Bastard"},
      {"Crypt1 T2 lowest kit key", crypt1_kit, "PS-MPC", "PS-MPC"},
      {"Crypt2 T3 48000", crypt2_kit, "PS-MPC.Annihilator.A", "PS-MPC.Annihilator.A"},
      {"Crypt4 unlisted", C("81 34 00 00 A7 E2 F9"), "Type_Crypt4.0EF9", "Type_Crypt4.0EF9"},
      {"Crypt5", C("81 2C 00 00 A6 4B 75 F8"), "HtTM.Bastard", "HtTM.Bastard"},
      {"Crypt5 unlisted", C("81 2C 00 00 A6 4A 75 F8"), "Type_Crypt5.1AFA", "Type_Crypt5.1AFA"},
      {"ModRM outside the set", C("81 06 00 00 A7 E2 F9"), "", ""},
  });
}

// ROL AX,1 at 3 (the target), c1 over 9..16 = 52266, c2 over 1..8.
Com Crypt3(const std::string& head = "01 02 D1 C0 3B 03 00 00",
           const std::string& tail = "03 00 01 03 02 03 E2 F2") {
  return C(head + " " + tail);
}

// A Crypt3 loop whose sums are C1 (positions 9..16) and C2 (1..8): ROL
// AX,1 at 5, the LOOP at 15 back to a NOP at its target, and bytes below
// 40h in the other positions, chosen to give the sums.
Com Crypt3Sums(uint16_t c1, uint16_t c2) {
  uint8_t b[17] = {};
  bool fixed[17] = {};
  auto fix = [&](int i, uint8_t v) { b[i] = v, fixed[i] = true; };
  const uint8_t disp = static_cast<uint8_t>(0xF0 | ((c1 - 8) & 0x0F));
  fix(15, 0xE2);
  fix(16, disp);
  fix(5, 0xD1);
  fix(6, 0xC0);
  fix(16 - (255 - disp), 0x90);  // the loop target
  for (int first : {1, 9}) {
    uint32_t want = first == 1 ? c2 : c1;
    uint32_t rest = want;
    for (int i = first; i < first + 8; ++i)
      if (fixed[i]) rest -= b[i] * (1u << (2 * (first + 7 - i)));
    rest &= 0xFFFF;
    // The free positions from the lowest weight up; each takes the digits
    // up to the next free position's weight.
    for (int i = first + 7; i >= first; --i) {
      if (fixed[i]) continue;
      uint32_t w = 1u << (2 * (first + 7 - i));
      int next = i - 1;
      while (next >= first && fixed[next]) --next;
      uint32_t span = next >= first ? (1u << (2 * (first + 7 - next))) / w : 0x10000 / w;
      b[i] = static_cast<uint8_t>((rest / w) % span);
      rest = (rest - b[i] * w) & 0xFFFF;
    }
  }
  Com c;
  for (int i = 1; i <= 16; ++i) c.e.buf[i] = b[i];
  c.e.len = 17;
  return c;
}

TEST(EncryptedCom, Crypt3) {
  Com wrzod = Crypt3();
  ASSERT_EQ(wrzod.Sum8(9), 52266);
  ASSERT_EQ(wrzod.Sum8(1), 29424);
  Com other_c2 = Crypt3("00 02 D1 C0 3B 03 00 00");
  Com other_c1 = Crypt3("01 02 D1 C0 3B 03 00 00", "03 00 01 03 02 04 E2 F2");
  Com lodsw = Crypt3("00 02 AD 90 D1 C0 00 00");
  // A short loop: c1 starts two positions before position 0, c2 lies wholly
  // before it; position 0 is the buffer's first byte.
  Com short_loop = C("D1 C0 46 E2 FC").At(0, "01");
  ASSERT_NE(short_loop.Sum8(-2), C("D1 C0 46 E2 FC").Sum8(-2));
  Check({
      {"T6 c1 and c2", wrzod, "Wrzod", "Wrzod"},
      {"T6 c1 with another c2", other_c2, "Type_Crypt3b." + Hex4(other_c2.Sum8(1)),
       "Type_Crypt3b." + Hex4(other_c2.Sum8(1))},
      {"unlisted c1", other_c1, "",
       "Type_Crypt3a." + Hex4(other_c1.Sum8(9)) + "-" + Hex4(other_c1.Sum8(1))},
      {"FamWL replaces Crypt3", lodsw, "Type_Crypt3b." + Hex4(lodsw.Sum8(1)), "Type_FamWL.00F2"},
      {"windows before position 0", short_loop, "",
       "Type_Crypt3a." + Hex4(short_loop.Sum8(-2)) + "-0000"},
  });
  const struct {
    uint16_t c1, c2;
    const char* without_heur;
    std::string with_heur;
  } rows[] = {
      {472, 54515, "Polifemo", "Polifemo"},
      {472, 54516, "", "Type_Crypt3a.01D8-D4F4"},
      {12256, 1234, "WeizenBier", "WeizenBier"},
      {12768, 7, "WeizenBier", "WeizenBier"},
      {25281, 99, "BW", "BW"},
      {40288, 41959, "Lesson_I", "Lesson_I"},
      {40288, 37863, "Lesson_I.Paradise", "Lesson_I.Paradise"},
      {40288, 37864, "", "Type_Crypt3a.9D60-93E8"},
      {47392, 0x1000 + 2783, "Trance", "Trance"},
      {47392, 0xF000 + 2783, "Trance", "Trance"},
      {47392, 2784, "", "Type_Crypt3a.B920-0AE0"},
      {52266, 29424, "Wrzod", "Wrzod"},
      {52266, 35872, "Ill", "Ill"},
      {52266, 35873, "Type_Crypt3b.8C21", "Type_Crypt3b.8C21"},
  };
  for (const auto& row : rows) {
    Com c = Crypt3Sums(row.c1, row.c2);
    ASSERT_EQ(c.Sum8(9), row.c1) << row.c1 << " " << row.c2;
    ASSERT_EQ(c.Sum8(1), row.c2) << row.c1 << " " << row.c2;
    EXPECT_EQ(Identify(c, false), row.without_heur) << row.c1 << " " << row.c2;
    EXPECT_EQ(Identify(c, true), row.with_heur) << row.c1 << " " << row.c2;
  }
}

TEST(EncryptedCom, LateStages) {
  Com slowly = C("66 31 14 40 41 42 E2 F8 0E 03 02");
  ASSERT_EQ(slowly.Sum8(4), 14574);
  Com argyle = C("66 31 14 40 41 42 E2 F8 0E 03 03");
  Check({
      {"Crypt6 Ash", C("30 04 00 00 46 E2 F9"), "Ash", "Ash"},
      {"Crypt6 tag", C("30 04 00 00 46 E6 E2 F8"), "[TPC-Scramble]", "[TPC-Scramble]"},
      {"Crypt6 unlisted", C("30 04 00 00 46 E5 E2 F8"), "Type_Crypt6.5526", "Type_Crypt6.5526"},
      {"Argyle", C("66 35 11 22 33 44 E2 F8"), "Argyle", "Argyle"},
      {"Slowly", slowly, "Slowly", "Slowly"},
      {"Argyle generic", argyle, "", "Type_Argyle." + Hex4(argyle.Sum8(4))},
      {"WWT.Sabrina", C("B9 01 00 BA 80 00 90").At(31, "75 E6"), "WWT.Sabrina", "WWT.Sabrina"},
      {"Sabrina with DX 127", C("B9 01 00 BA 7F 00 90").At(31, "75 E6"), "", ""},
      {"FamWL GT-Spoof", C("AD 35 11 22 AB 90 E2 F8"), "GT-Spoof", "GT-Spoof"},
      {"FamWL tag", C("BF E8 3B AD 35 11 22 AB 90 E2 F8"), "[DC]", "[DC]"},
      {"FamWL unlisted", C("BF 01 00 AD 35 11 22 AB 90 E2 F8"), "", "Type_FamWL.00F9"},
      {"FamY Dune", C("BF 23 10 28 04 46 90 90 90 E2 F8"), "Dune", "Dune"},
      {"FamY unlisted", C("BF 24 10 28 04 46 90 90 90 E2 F8"), "", "Type_FamY.111C"},
      {"SPE:Alive", C("B8 00 00 BB 00 00 BE 00 07 90 90 2E 31 05 47 47 75 F9"), "SPE:Alive",
       "SPE:Alive"},
      {"SPE:Alive needs byte 9 07h", C("B8 00 00 BB 00 00 BE 00 06 90 90 2E 31 05 47 47 75 F9"),
       "", ""},
      {"Pojer", C("FA 06 1E E8 00 00 5E 30 17 43 90 90 E2 F9"), "Pojer", "Pojer"},
      {"Pojer without CALL", C("FA 06 1E E8 00 01 5E 30 17 43 90 90 E2 F9"), "", ""},
  });
}

TEST(EncryptedCom, ChainStepCountsFromTheSecondByte) {
  EXPECT_EQ(kIdentifyChain[1].routine, &EncryptedComChainStep);
  EntryBuffer b;
  b.Hex(2, "66 35 E2 FC").Len(100);  // offsets 1..4: positions 1..4
  EXPECT_EQ(std::string(EncryptedComChainStep(b.buf, b.len, false).c_str()), "Argyle");
  EntryBuffer first;
  first.Hex(1, "66 35 E2 FC").Len(100);  // offsets 0..3: the LOOP at position 2
  EXPECT_EQ(std::string(EncryptedComChainStep(first.buf, first.len, false).c_str()), "");
}

}  // namespace
