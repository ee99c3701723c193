#include "engines/executable/trivial_family.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scanner/identify_chain.h"
#include "testlib/entry_buffer.h"

namespace {

// A small overwriting virus: find first "*.COM", open, write 44 bytes from
// 100h, close. Its mask behind the code sets the trigger.
const char kTrivial[] =
    "B4 4E BA 2A 01 CD 21 B8 02 3D BA 9E 00 CD 21 93 B4 40 B1 2C BA 00 01 CD 21 B4 3E CD 21 C3 "
    "2A 2E 43 4F 4D 00";

// "*.*" and a zero byte: the trigger, 3 points and one call after the scan.
const char kMask[] = "2A 2E 2A 00";
// Pieces whose counts are known: one point; one DOS call.
const char kPoint[] = "BA 9E 00 F8";
const char kCall[] = "CD 21 F8";

std::string Repeat(const char* piece, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += std::string(piece) + " ";
  return r;
}

struct Case {
  const char* what;
  std::string hex;
  bool heur;
  const char* expected;
};

std::string NameOf(const std::string& hex, bool heur, uint16_t len = 0) {
  EntryBuffer b;
  b.Hex(1, hex);
  if (len) b.Len(len);
  return IdentifyTrivialFamily(b.buf, heur, b.len).c_str();
}

void ExpectCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(NameOf(c.hex, c.heur), c.expected) << c.what;
}

TEST(TrivialFamily, FirstBytes) {
  const std::string body = std::string(" ") + kTrivial;
  ExpectCases({
      {"the overwriting virus", kTrivial, false, "Trivial (44)"},
      {"with heuristics", kTrivial, true, "Trivial-2F4C (44)"},
      {"Leprosy.Xabaras", "E8 5C 00 E9 E3 01", false, "Leprosy.Xabaras"},
      {"Scramble", "BA CC CC C6 06 00 01 E9", false, "Scramble"},
      {"shifted body is still named", "00 00 00 00" + body, false, "Trivial (44)"},
      {"excluded first bytes", "01 8B EA 84" + body, true, ""},
      {"excluded first bytes, second form", "BE 81 00 E8" + body, true, ""},
      {"excluded first eight bytes", "FC 0E 1F BA 29 0A B8 02" + body, true, ""},
  });
}

TEST(TrivialFamily, Trigger) {
  // With the mask at the entry: 5 points and 3 calls; elsewhere 5 and 3.
  const std::string code = Repeat(kPoint, 2) + Repeat(kCall, 2);
  const std::string code5 = Repeat(kPoint, 5) + Repeat(kCall, 3);
  ExpectCases({
      {"no mask, no trigger", "F8 F8 F8 F8 " + code5, false, ""},
      {"mask *.* at the entry", std::string(kMask) + " " + code, false, "Trivial"},
      {"mask ?.C later", "F8 F8 F8 F8 " + code5 + "3F 2E 43 00", false, "Trivial"},
      {"mask after a parenthesis", "F8 F8 F8 F8 " + code5 + "29 2E 43 4F 4D 00", false, "Trivial"},
      {"dot after a letter is no mask", "F8 F8 F8 F8 " + code5 + "41 2E 43 4F 4D 00", false, ""},
      {"zero five bytes behind the dot is too far", "F8 F8 F8 F8 " + code5 + "2A 2E 43 4F 4D 4D 00", false, ""},
      {"*.co at the entry", "2A 2E 63 6F 6D 21 " + code5, false, "Trivial"},
      {"*.cO at the entry", "2A 2E 63 4F 6D 21 " + code5, false, "Trivial"},
      {"*.cx at the entry is none", "2A 2E 63 78 6D 21 " + code5, false, ""},
      {"REP MOVSB; RET; CMP AH", "F8 F8 F8 F8 F3 A4 C3 80 FC " + code5, false, "Trivial"},
      {"a companion's EXEC", "F8 F8 F8 F8 B8 00 4B CD 21 " + code5, false, "Companion"},
      {"a companion's memory calls", "F8 F8 F8 F8 B4 4D CD 21 B4 4C CD 21 " + code5, false, "Companion"},
  });
}

TEST(TrivialFamily, MaskNearTheEndOfTheBuffer) {
  const std::string code = "F8 F8 F8 F8 " + Repeat(kPoint, 5) + Repeat(kCall, 3);
  EntryBuffer b;
  b.Hex(1, code).Hex(4998, "2A 2E 43 4F");  // "*.CO" in the last four bytes
  // The byte behind the buffer reads 0: the mask counts as ended there.
  EXPECT_EQ(std::string(IdentifyTrivialFamily(b.buf, false, 5001).c_str()), "Trivial");
  // Bytes past the count read are not scanned for a mask.
  EntryBuffer c;
  c.Hex(1, code).Hex(4998, "2A 2E 43 4F");
  EXPECT_EQ(std::string(IdentifyTrivialFamily(c.buf, false, 4998).c_str()), "");
}

TEST(TrivialFamily, Decision) {
  const std::string mask = std::string(kMask) + " ";
  ExpectCases({
      {"score 3, one call", mask, false, ""},
      {"score 3, two calls", mask + Repeat(kCall, 1), false, ""},
      {"score 5, two calls", mask + Repeat(kPoint, 2) + Repeat(kCall, 1), false, ""},
      {"score 5, three calls", mask + Repeat(kPoint, 2) + Repeat(kCall, 2), false, "Trivial"},
      {"score 4, three calls", mask + Repeat(kPoint, 1) + Repeat(kCall, 2), false, ""},
      {"five INT 3 instead of calls", mask + Repeat(kPoint, 2) + Repeat(kCall, 1) + "CC CC CC CC CC", false,
       "Trivial"},
      {"four INT 3", mask + Repeat(kPoint, 2) + Repeat(kCall, 1) + "CC CC CC CC", false, ""},
      // A XOR alone with more than eight calls: not such a virus.
      {"XOR and nine calls", mask + Repeat(kPoint, 2) + Repeat(kCall, 8) + "33 C0", false, ""},
      {"XOR and eight calls", mask + Repeat(kPoint, 2) + Repeat(kCall, 7) + "33 C0", false, "Trivial"},
      // Both copy hints: score 3 suffices, and the base name is Tiny.
      {"both copy hints", mask + Repeat(kCall, 2) + "B8 00 42 33 C0", false, "Tiny"},
      // A decrement at score 0 leaves it at 0 (the 3 points come after the scan).
      {"decrement at zero", mask + "BB 01 00 " + Repeat(kCall, 2) + "B8 00 42 33 C0", false, "Tiny"},
      // A score below 2 ends before the open, read, write and close searches.
      {"low score before the searches", "F8 F8 F8 F8 " + Repeat(kCall, 2) +
           "B8 02 3D B4 3F F8 B4 40 B4 3E BB 01 00 BB 01 00 3F 2E 43 00", false, ""},
      {"score 3 reaches the searches", "F8 F8 F8 F8 " + Repeat(kCall, 2) +
           "B8 02 3D B4 3F F8 B4 40 B4 3E 3F 2E 43 00", false, "Trivial"},
      // Either pattern of a late search counts once.
      {"two patterns of one search count once", "B4 3F B9 03 00 E8 00 00 5D 81 ED " + Repeat(kPoint, 1) +
           Repeat(kCall, 3) + "3F 2E 43 00", false, ""},
      {"one point more", "B4 3F B9 03 00 E8 00 00 5D 81 ED " + Repeat(kPoint, 2) + Repeat(kCall, 3) +
           "3F 2E 43 00", false, "Tiny"},
      {"open, read, write and close", mask + "CD 21 F8 B8 02 3D B4 3F F8 B4 40 B4 3E", false, "Trivial"},
      {"open, read, write without close", mask + "CD 21 F8 B8 02 3D B4 3F F8 B4 40 B4 3D", false, ""},
      {"write right behind read is not searched", mask + "CD 21 F8 B8 02 3D B4 3F B4 40 B4 3E", false, ""},
  });
}

TEST(TrivialFamily, Naming) {
  const std::string mask = std::string(kMask) + " ";
  const std::string body = Repeat(kPoint, 2) + Repeat(kCall, 2);
  const std::string body5 = Repeat(kPoint, 5) + Repeat(kCall, 3);
  // Sum16x2 of the 16 bytes in front of position 17 is 34D0h.
  const std::string htTM = "00 00 00 00 00 00 00 34 00 00 00 00 00 00 00 D0 ";
  ExpectCases({
      {"SillyR", mask + "B4 25 CD 21 F8 " + Repeat(kPoint, 1) + Repeat(kCall, 1), false, "SillyR"},
      {"SillyR by a write and an odd interrupt", mask + "B4 40 CD FF F8 " + Repeat(kPoint, 1) + Repeat(kCall, 1),
       false, "SillyR"},
      {"Companion", mask + "B4 5B CD 21 F8 " + Repeat(kCall, 1), false, "Companion"},
      {"Companion wins over SillyR", mask + "B4 5B CD 21 F8 B4 25 CD 21 F8", false, "Companion"},
      {"length 45", mask + "B1 2D " + body, false, "Trivial (45)"},
      {"length 45 with heuristics", mask + "B1 2D " + body, true, "Trivial-025C (45)"},
      {"length 24", mask + "B1 18 " + body, false, "Trivial"},
      {"length 25", mask + "B1 19 " + body, false, "Trivial (25)"},
      {"length 999", mask + "B9 E7 03 " + body, false, "Trivial (999)"},
      {"length 1000", mask + "B9 E8 03 " + body, false, "Trivial"},
      {"length 8000h is negative", mask + "B9 00 80 " + body, false, "Trivial"},
      {"B1 at position 3 is no length", "B4 4E B1 2D " + mask + body5, false, "Trivial"},
      {"B1 at position 4 is", "F8 B4 4E B1 2D " + mask + body5, false, "Trivial (45)"},
      // The window in front of a length instruction at 4 begins before the
      // buffer; those bytes count as 0: 4 * FFh + 2 * FFh + 16h = 0610h.
      {"table name and length suffix", "FF FF 16 B1 FA " + mask + body5, false,
       "ARCV (250) (250)"},
      {"table name needs no heuristics", htTM + "B1 10 " + mask + body5, false,
       "Mini.HtTM"},
      {"table name with heuristics", htTM + "B1 10 " + mask + body5, true,
       "Mini.HtTM"},
  });
}

// The readings of two tests: MOV AH,42h/43h/57h; MOV AL,n followed by
// INT 21h, XOR CX,CX or XOR DX,DX; and XOR CX,CX; XOR DX,DX; MOV AH,42h.
TEST(TrivialFamily, SeekAndAttributeForms) {
  // 4 points and 3 calls: one point more names the code.
  const std::string base = std::string(kMask) + " " + Repeat(kPoint, 1) + Repeat(kCall, 2);
  ExpectCases({
      {"MOV AH,42h; MOV AL,0; XOR CX,CX", base + "B4 42 B0 00 33 C9", false, "Trivial"},
      {"MOV AH,57h; MOV AL,1; XOR DX,DX", base + "B4 57 B0 01 33 D2", false, "Trivial"},
      {"MOV AH,43h; MOV AL,0; INT 21h", base + "B4 43 B0 00 CD 21", false, "Trivial"},
      {"MOV AH,42h; MOV AL,0; XOR then 21h", base + "B4 42 B0 00 33 21", false, ""},
      {"MOV AH,42h; MOV AL,3", base + "B4 42 B0 03 33 C9", false, ""},
      {"XOR CX,CX; XOR DX,DX; MOV AH,42h", base + "33 C9 33 D2 B4 42", false, "Trivial"},
      {"XOR DX,DX; XOR CX,CX; MOV AH,42h", base + "33 D2 33 C9 B4 42", false, "Trivial"},
      {"XOR CX,CX; XOR DX,DX; then 21h 42h", base + "33 C9 33 D2 21 42", false, ""},
  });
}

TEST(TrivialFamily, Burger) {
  const std::string mask = std::string(kMask) + " ";
  ExpectCases({
      {"Burger", mask + "90 B8 00 00 26 A2 00 00 26 A3", false, "Burger"},
      {"Burger relative", mask + "90 B8 00 00 26 A3 00 00 27 A3", false, "Type Burger.1000"},
      {"Burger relative with heuristics", mask + "90 B8 00 00 26 A3 00 00 27 A3", true, "Type Burger.1000"},
      {"no trigger, no Burger", "F8 F8 F8 F8 90 B8 00 00 26 A2 00 00 26 A3", true, ""},
  });
}

TEST(TrivialFamily, RewritesMovBhXchg) {
  // 3 points and 1 call from the mask; B4 40 after the rewrite 1 point,
  // the two calls and the DX load the rest.
  const std::string code = std::string(kMask) + " F8 F8 F8 F8 F8 B7 40 93 CD 21 F8 CD 21 F8 BA 9E 00";
  EntryBuffer b;
  b.Hex(1, code);
  EXPECT_EQ(std::string(IdentifyTrivialFamily(b.buf, false, b.len).c_str()), "Trivial");
  EXPECT_EQ(b.buf[9], 0x90);
  EXPECT_EQ(b.buf[10], 0xB4);
  EXPECT_EQ(b.buf[11], 0x40);
  // Without the XCHG there is no rewrite, and one point less.
  EntryBuffer c;
  c.Hex(1, code).Hex(12, "94");
  EXPECT_EQ(std::string(IdentifyTrivialFamily(c.buf, false, c.len).c_str()), "");
  EXPECT_EQ(c.buf[9], 0xB7);
}

TEST(TrivialFamily, RewritesMovCxXchg) {
  EntryBuffer b;
  b.Hex(1, kMask).Hex(20, "B9 02 3D 91 C3");
  // Nothing is named (one call), yet the rewrite stays; position 24 keeps
  // its byte.
  EXPECT_EQ(std::string(IdentifyTrivialFamily(b.buf, false, b.len).c_str()), "");
  const uint8_t want[] = {0x90, 0xB8, 0x02, 0x3D, 0xC3};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(b.buf[19 + i], want[i]) << "position " << 20 + i;
  // Position 21 then scores as MOV AX,3D02h: one point more decides.
  const std::string mask = std::string(kMask) + " ";
  EXPECT_EQ(NameOf(mask + Repeat(kPoint, 1) + Repeat(kCall, 2) + "B9 02 3D 91", false), "Trivial");
  EXPECT_EQ(NameOf(mask + Repeat(kPoint, 1) + Repeat(kCall, 2) + "B9 02 3E 91", false), "");
}

TEST(TrivialFamily, NoRewriteWithoutTrigger) {
  EntryBuffer b;
  b.Hex(1, "F8 F8 B7 40 93 B9 02 3D 91");
  EXPECT_EQ(std::string(IdentifyTrivialFamily(b.buf, true, b.len).c_str()), "");
  EXPECT_EQ(b.buf[2], 0xB7);
  EXPECT_EQ(b.buf[5], 0xB9);
}

TEST(TrivialFamily, RewritesStopAtPosition170) {
  EntryBuffer b;
  b.Hex(1, kMask).Hex(170, "B7 40 93").Hex(180, "B7 40 93");
  IdentifyTrivialFamily(b.buf, false, b.len);
  EXPECT_EQ(b.buf[169], 0x90);
  EXPECT_EQ(b.buf[170], 0xB4);
  EXPECT_EQ(b.buf[171], 0x40);
  EXPECT_EQ(b.buf[179], 0xB7);
}

TEST(TrivialFamily, KitTagIsAlwaysEmpty) {
  EntryBuffer b;
  b.Hex(1, kTrivial);
  EXPECT_TRUE(GetKitTag(b.buf, b.len).empty());
  b.Fill(0xFF);
  EXPECT_TRUE(GetKitTag(b.buf, 5001).empty());
}

// The chain hands the rewritten buffer to the steps after the trivial one.
std::string g_seen;
ShortString SeesBuffer(einkilo& buf, uint16_t, bool) {
  g_seen.clear();
  for (int i = 19; i < 24; ++i) {
    static const char* digits = "0123456789ABCDEF";
    g_seen += digits[buf[i] >> 4];
    g_seen += digits[buf[i] & 15];
  }
  return ShortString();
}

TEST(TrivialFamily, LaterChainStepSeesTheRewrittenBytes) {
  ChainStep steps[2] = {kIdentifyChain[4], {6, ChainCondition::kAlways, "Probe", SeesBuffer, nullptr, nullptr}};
  ASSERT_STREQ(steps[0].identifier, "IdentifyTrivialFamily");
  EntryBuffer b;
  b.Hex(1, kMask).Hex(20, "B9 02 3D 91 C3");
  EXPECT_EQ(std::string(RunIdentifyChain(steps, 2, ShortString("x.com"), b.buf, b.len, false).c_str()), "");
  EXPECT_EQ(g_seen, "90B8023DC3");
}

TEST(TrivialFamily, IsChainStepFiveWithTheCountReadAndHeuristics) {
  const ChainStep& step = kIdentifyChain[4];
  ASSERT_STREQ(step.identifier, "IdentifyTrivialFamily");
  ASSERT_NE(step.routine, nullptr);
  EntryBuffer b;
  b.Hex(1, kTrivial);
  EXPECT_EQ(std::string(step.routine(b.buf, b.len, false).c_str()), "Trivial (44)");
  EXPECT_EQ(std::string(step.routine(b.buf, b.len, true).c_str()), "Trivial-2F4C (44)");
  // The mask lies past the count read: no trigger.
  EXPECT_EQ(std::string(step.routine(b.buf, 30, true).c_str()), "");
}

}  // namespace
