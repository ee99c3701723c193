#include "engines/executable/fixed_pattern_families.h"

#include <gtest/gtest.h>

#include <string>

#include "support/kstrings.h"
#include "testlib/entry_buffer.h"
#include "testlib/entry_code_text.h"

namespace {

std::string Str(const ShortString& s) { return std::string(s.data(), s.size()); }

std::string Opcode(const EntryBuffer& b, bool heur = false) {
  return Str(IdentifyByOpcodePattern(b.buf, heur, b.len));
}

struct Case {
  int pos;           // where the code is placed
  const char* code;  // sparse hex (see entry_code_text.h)
  const char* name;
};

// Every named row of the opcode table, its bytes placed at one of the four
// positions tried; checksum rows carry bytes that give their c1.
TEST(IdentifyByOpcodePattern, EachFixedPatternIsNamed) {
  const Case cases[] = {
      {1, "@27 81 34 @31 E2 F6 @37 EB 3B", "Scitzo"},
      {2, "1E BB ?? ?? 0E ?? ?? 1F B9 ?? ?? 51 ?? ?? 81 C1 ?? ?? 58 ?? ?? ?? 07 ?? ?? ?? ?? ?? ?? E2", "HWF"},
      {3, "BB ?? ?? 0E 1F B9 ?? ?? B2 ?? 81 C1 ?? ?? EB", "Three_Tunes"},
      {4, "C7 06 ?? ?? 31 07 B0 ?? C7 06 ?? ?? D1 C8 B8 ?? ?? E9", "MNemonix"},
      {1, "1E B8 08 35 BE ?? 00 ?? ?? ?? ?? ?? ?? ?? ?? CD 21 EB FE", "Raadioga"},
      {2, "BD ?? 00 ?? 03 ?? ?? ?? ?? ?? ?? CD 16 ?? ?? ?? ?? E8 63 07", "Guerilla"},
      {3, "33 DB 2E 80 B7 0F 00 ?? 43 81 FB 8C 06 75 F3", "Major"},
      {4, "BB @2 01 @5 80 C3 @10 2E 8B 07 @15 B9 @20 80 E9 @30 2E 89 07 @40 B8 @45 05 @55 72 D1 90", "Avispa"},
      {1, "@18 E8 00 @25 15 00 @41 0E 1F @55 8D @65 81 @95 81 C1 @130 E6 @139 C3", "Paraguay"},
      {2, "BB ?? 00 B0 ?? 2E 30 07 43 F6 D8 81 FB ?? 22 76 F4", "Schiffer"},
      {3, "BE ?? ?? 56 ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? E8 5F 00 58 E8 76 00 50", "_3449"},
      {4, "BA ?? ?? B9 BA 02 ?? ?? ?? D1 CA ?? 31 ?? ?? 31 ?? ?? 31 ?? ?? E2 F2", "Skater"},
      {1, "0E BB ?? ?? 1F B2 ?? B9 ?? ?? 81 C1 ?? ?? EB @64 05 00 9E 10 10 01", "Flip (2153)"},
      {2, "0E @10 81 C1 @14 EB @64 07 00 9E 10 10 01 @71 00", "Flip (2153)"},
      {3, "2E 80 ?? ?? 00 ?? 2E ?? 06 ?? 00 ?? 2E 81 3E ?? 00 ?? 11 75 EB", "Pieck.4444.B"},
      {4, "2E C0 0E ?? ?? ?? 2E FF 06 ?? ?? ?? 2E 81 3E ?? ?? ?? ?? 75 EB", "Pieck.4444.A"},
      {1, "E8 00 00 5D 81 ED 07 01", "Father_Mac"},
      {2, "E8 01 ?? ?? ?? B8 C4 05 83 ?? ?? ?? ?? ?? 2E D2 ?? ?? ?? ?? ?? ?? 75 F3 ?? ?? DD 05", "Pres"},
      {3, "BC ?? ?? B9 ?? ?? 85 ?? ?? B0 ?? 36 ?? 03 ?? ?? 44 E5 F8", "Ontario (2048)"},
      {4, "BB ?? ?? B9 E8 03 B0 ?? 2E ?? 07 ?? ?? 43 E2 F8", "Ontario (1024)"},
      {1, "0E 1F BF ?? ?? B8 ?? ?? B9 ?? ?? 49 78 08 ?? ?? ?? ?? 4F 4F EB", "Predator II"},
      {2, "B8 ?? ?? ?? B9 ?? ?? BF ?? ?? 31 05 ?? D1 ?? 41 75", "Whiskey"},
      {3, "@3 BC ?? ?? 5B ?? ?? ?? ?? 53 ?? ?? 81 FC ?? ?? 76 F2", "Werewolf"},
      {4, "@3 BC ?? ?? 5F 81 F6 ?? ?? 56 5E 81 FC ?? ?? 72 F3", "Werewolf"},
      {1, "BE ?? ?? BF CB 01 BB ?? ?? ?? ?? 83 ?? ?? 46 43 49 75 F6", "Neptune"},
      {2, "@2 B8 8C D3 ?? ?? 15 33 75 ?? ?? 72 F9 D4 FA ?? ?? 8A C4 8B D8", "Cose"},
      {3, "B4 30 00 00 3C 00 02 02 00 02 02 00 00 BE 00 00 87", "Yankee.XPEH (5856)"},
      {4, "BE 07 01 8A ?? B9 ?? 02 AD E9 01", "DReg/Goth"},
      {1, "@1 ED BD ?? ?? 8A ?? 24 01 52 BB ?? 05 83 C3", "Mosca"},
      {2, "BA ?? ?? ?? ?? ?? ?? 1F BE ?? ?? 46 31 ?? ?? 31 ?? ?? 31 ?? ?? E2 F4", "Split_Second"},
      {3, "@9 8C C8 8E D8 B8 ?? ?? ?? ?? BB ?? ?? ?? ?? ?? ?? ?? CB 81 34 ?? ?? ?? ?? ?? ?? ?? ?? EB", "Scitzo"},
      {4, "BB D3 00 B0 ?? B9 D7 06 2E 30 07 43 E2", "Jerusalem"},
      {1, "0E 1F BE 00 02 46 81 18 03 02 03 01", "Tron"},
      {2, "B9 ?? ?? BE ?? ?? 33 ?? BF ?? ?? 03 ?? 31 ?? ?? ?? ?? ?? ?? 75", "Necros"},
      {3, "@17 FA @34 50 @51 BB @53 FF @72 89 1C @91 AD @108 94 @124 B9", "Lucky.Gott2/L\x84stig"},
      {4, "E8 00 00 5E 8D ?? ?? 04 8B ?? 81 C6 ?? ?? BE ?? ?? E8 00 00 56 2E 8B ?? 00", "Alicia"},
      {1, "E8 00 00 5B B9 24 05 80 77 0E ?? 90 43 EB 00 E2 F6", "Viking.Dec3"},
      {2, "@1 B9 B8 07 ?? E8 00 00 ?? 5B ?? 80 6F 10 ?? ?? 43 ?? E2 F7 ?? EB 6F 53", "Viking"},
      {3, "BA ?? ?? B1 ?? FA 8B EC BC", "Predator"},
      {4, "BE ?? ?? B9 ?? ?? 82 ?? ?? B0 ?? 2E ?? ?? ?? ?? ?? E2", "Ontario III"},
      {1, "B4 4A BB ?? CD 21 BC ?? ?? BE ?? ?? CD 2E", "VCL.Spawn"},
      {2, "8C ?? 8B ?? 81 C1 ?? ?? 51 33 ?? 51 CB", "SysLock"},
      {3, "8C D1 8B D4 02 02 03 8E 02 03 02 03 FB 1E", "VComm"},
  };
  for (const Case& c : cases) {
    EntryBuffer b;
    Place(b, c.pos, c.code);
    EXPECT_EQ(Opcode(b), c.name) << c.name << " at " << c.pos;
    EXPECT_EQ(Opcode(b, true), c.name) << c.name << " at " << c.pos << " with -heur";
  }
}

TEST(IdentifyByOpcodePattern, NearMissesAreNotNamed) {
  const Case cases[] = {
      // Jerusalem with its LOOP byte changed.
      {1, "BB D3 00 B0 ?? B9 D7 06 2E 30 07 43 E3", ""},
      // Yankee's bytes with a c1 other than 0A28.
      {1, "B4 30 00 00 3C 00 02 02 00 02 02 01 00 BE 00 00 87", ""},
      // Scitzo's bytes without the LOOP back (displacement F5 is not above F5h).
      {1, "@27 81 34 @31 E2 F5 @37 EB 3B", ""},
      // VCL.Spawn without its CD 2E mark.
      {1, "B4 4A BB ?? CD 21 BC ?? ?? BE", ""},
      // A pattern placed at position 5 is past the four positions tried.
      {5, "E8 00 00 5D 81 ED 07 01", ""},
      // Noone one position late.
      {5, "81 ?? ?? ?? 75 09 81 ?? 42 FB 16 00 EB 01 90 80 ?? ?? ?? E9 EA FF", ""},
  };
  for (const Case& c : cases) {
    EntryBuffer b;
    Place(b, c.pos, c.code);
    EXPECT_EQ(Opcode(b, true), c.name) << c.code;
  }
}

TEST(IdentifyByOpcodePattern, NooneAtPositionFour) {
  EntryBuffer b;
  Place(b, 4, "81 ?? ?? ?? 75 09 81 ?? 42 FB 16 00 EB 01 90 80 ?? ?? ?? E9 EA FF");
  EXPECT_EQ(Opcode(b), "Noone");
}

TEST(IdentifyByOpcodePattern, PositionThenTableOrderDecides) {
  // Lucky (row 35) at position 3 is named before Jerusalem (row 32) at 4.
  EntryBuffer b;
  Place(b, 3, "@17 FA @34 50 @51 BB @53 FF @72 89 1C @91 AD @108 94 @124 B9");
  Place(b, 4, "BB D3 00 B0 ?? B9 D7 06 2E 30 07 43 E2");
  EXPECT_EQ(Opcode(b), "Lucky.Gott2/L\x84stig");
  // Paraguay and Lucky at the same position: the earlier row wins.
  EntryBuffer same;
  Place(same, 1, "@17 FA @34 50 @51 BB @53 FF @72 89 1C @91 AD @108 94 @124 B9");
  Place(same, 1, "@18 E8 00 @25 15 00 @41 0E 1F @55 8D @65 81 @95 81 C1 @130 E6 @139 C3");
  EXPECT_EQ(Opcode(same), "Paraguay");
}

// Manzon: MOV CX, bytes 3-4 05 BE, a LOOP back at 30 (target 16) and a CS:
// prefix at 17. Another pattern at position 4 (_3449 begins BE).
EntryBuffer ManzonBuffer(uint8_t third) {
  EntryBuffer b;
  Place(b, 1, "B9 00 05 BE");
  b.buf[2] = third;
  Place(b, 4, "BE ?? ?? 56 ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? E8 5F 00 58 E8 76 00 50");
  Place(b, 17, "2E");
  Place(b, 30, "E2 F0");
  return b;
}

TEST(IdentifyManzon, LoopWithPrefixInItsBody) {
  EntryBuffer b = ManzonBuffer(0x05);
  EXPECT_EQ(Str(IdentifyManzon(b.buf)), "Manzon");
  EXPECT_EQ(Opcode(b), "Manzon");  // asked before any pattern
  EntryBuffer other = ManzonBuffer(0x06);
  EXPECT_EQ(Str(IdentifyManzon(other.buf)), "");
  EXPECT_EQ(Opcode(other), "_3449");
}

TEST(IdentifyManzon, LoopTargets) {
  struct Target {
    int loop;          // position of E2
    const char* disp;  // its displacement
    int prefix;        // position of the 2E, 0 for none
    const char* name;
  } cases[] = {
      {30, "F0", 17, "Manzon"},
      {30, "F0", 15, ""},      // the prefix lies before the target (16)
      {30, "F0", 29, "Manzon"},
      {66, "BC", 2, "Manzon"},  // target position 0: the body is 1..67
      {66, "BC", 0, ""},        // ... and position 0 holds no prefix
      {65, "BC", 2, ""},        // target before position 0
      {8, "F0", 2, ""},         // a LOOP at 8 is not looked at
      {69, "F0", 60, ""},       // nor one at 69
      {30, "BB", 20, ""},       // BB: more than 68 bytes back
  };
  for (const Target& c : cases) {
    EntryBuffer b;
    Place(b, 1, "B9 00 05 BE");
    Place(b, c.loop, std::string("E2 ") + c.disp);
    if (c.prefix) Place(b, c.prefix, "2E");
    EXPECT_EQ(Str(IdentifyManzon(b.buf)), c.name) << c.loop << " " << c.disp << " " << c.prefix;
  }
}

TEST(IdentifyByOpcodePattern, DivididePairAndTrivial) {
  // c1 (positions 5..12) 06F7, B4C0, and another value.
  struct Row {
    const char* c1_bytes;
    uint16_t c1;
    const char* plain;
    const char* heur;
  } rows[] = {
      {"00 00 00 06 03 03 01 03", 0x06F7, "VCL (Dividide.A)", "VCL (Dividide.A)"},
      {"02 03 01 00 03 00 00 00", 0xB4C0, "VCL (Dividide.B)", "VCL (Dividide.B)"},
      {"00 00 00 06 03 03 01 04", 0x06F8, "", "VCL.Trivial.06F8"},
  };
  for (const Row& r : rows) {
    EntryBuffer b;
    Place(b, 1, std::string("92 86 ED 92 ") + r.c1_bytes);
    ASSERT_EQ(Sum8x4(b.Span(), 5), r.c1);
    EXPECT_EQ(Opcode(b), r.plain);
    EXPECT_EQ(Opcode(b, true), r.heur);
  }
  // Without heuristics an unknown c1 goes on: Werewolf at position 2 is named.
  EntryBuffer b;
  Place(b, 1, "92 86 ED 92");
  Place(b, 2, "@3 BC ?? ?? 5B ?? ?? ?? ?? 53 ?? ?? 81 FC ?? ?? 76 F2");
  EXPECT_EQ(Opcode(b), "Werewolf");
  EXPECT_EQ(Opcode(b, true), "VCL.Trivial." + Str(IntToHex(Sum8x4(b.Span(), 5), 4)));
}
TEST(IdentifyByOpcodePattern, FamIBySumOfPositions14To17) {
  struct Row {
    const char* f_bytes;  // positions 14..17 (p + 13 .. p + 16)
    const char* plain;
    const char* heur;
  } rows[] = {
      {"08 02 01 08", "Annihilator", "Annihilator"},
      {"0F 04 00 02", "Golgi", "Golgi"},
      {"01 02 03 04", "", "Type FamI.1234"},
  };
  for (const Row& r : rows) {
    EntryBuffer b;
    Place(b, 1, std::string("BB ?? ?? ?? B9 ?? ?? ?? ?? 81 37 ?? ?? ") + r.f_bytes);
    EXPECT_EQ(Opcode(b), r.plain) << r.f_bytes;
    EXPECT_EQ(Opcode(b, true), r.heur) << r.f_bytes;
  }
}

TEST(IdentifyByOpcodePattern, FamXTable) {
  struct Row {
    const char* code;  // positions 1..12: c0 over 1..8, c1 over 5..12
    const char* plain;
    const char* heur;
  } rows[] = {
      {"8C C1 8B B8 E7 12 46 D1 FF 66 03 00", "Sentinel", "Sentinel"},
      {"8C 9C 8B C3 C6 A2 E4 B8 E7 01 02 03", "Peach", "Peach"},
      {"8C 37 8B 16 01 1F 4C FA 22 03 02 02", "Aurea", "Aurea"},
      {"8C 58 8B 14 35 C4 1A 57 C8 00 00 01", "Close", "Close"},
      {"8C F6 8B 7E 7B 2B DC 76 8E 02 00 00", "Hall\x94" "chen", "Hall\x94" "chen"},
      // c1 0F2C with c0 95CE instead of Sentinel's 30C9.
      {"8C DE 8B 81 11 20 84 7E FF 16 03 00", "Grace", "Grace"},
      // Sentinel's c1 with another c0.
      {"8C C2 8B B8 E7 12 46 D1 FF 66 03 00", "", "Type FamX.0F2C-40C9"},
  };
  for (const Row& r : rows) {
    EntryBuffer b;
    Place(b, 1, r.code);
    EXPECT_EQ(Opcode(b), r.plain) << r.code;
    EXPECT_EQ(Opcode(b, true), r.heur) << r.code;
  }
}

TEST(IdentifyByOpcodePattern, FamXStopValueEndsTheSearch) {
  // c1 B7A6 or ECCE at position 1; Werewolf's bytes at position 2.
  const struct Row {
    const char* code;  // positions 1..12, c1 over 5..12
    uint16_t c1;
  } rows[] = {
      {"8C 25 8B 30 BC BB 1D 5B E2 02 01 02", 0xB7A6},
      {"8C 25 8B 30 BC 00 15 5B F7 00 03 02", 0xECCE},
  };
  for (const Row& r : rows) {
    EntryBuffer b;
    Place(b, 1, r.code);
    Place(b, 2, "@3 BC ?? ?? 5B ?? ?? ?? ?? 53 ?? ?? 81 FC ?? ?? 76 F2");
    ASSERT_EQ(Sum8x4(b.Span(), 5), r.c1);
    EXPECT_EQ(Opcode(b), "") << r.code;
    EXPECT_EQ(Opcode(b, true), "") << r.code;
    // Another c1 lets position 2 be tried.
    b.buf[11] = 0x04;
    EXPECT_EQ(Opcode(b), "Werewolf") << r.code;
  }
}

// An entry CALL at position P with displacement T, and code at T + 4.
EntryBuffer CallBuffer(int p, int t, const std::string& target) {
  EntryBuffer b;
  b.buf[p - 1] = 0xE8;
  b.buf[p] = static_cast<uint8_t>(t & 0xFF);
  b.buf[p + 1] = static_cast<uint8_t>(t >> 8);
  Place(b, t + 4, target);
  b.Len(5001);
  return b;
}

TEST(IdentifyCallTarget, NamesTheCodeAtTheTarget) {
  const struct Row {
    const char* code;
    const char* plain;
    const char* heur;
  } rows[] = {
      {"B9 00 12 B9 F2 FC 81 34 @12 E2 @14 C3", "VCL (Richards Trojan)", "VCL (Richards Trojan)"},
      {"B9 00 16 B9 F9 FD 81 34 @12 E2 @14 C3", "VCL (Pearl Harbour)", "VCL (Pearl Harbour)"},
      // Another VCL trojan checksum is named with and without heuristics.
      {"BE 00 16 BE F9 FD 81 34 @12 E2 @14 C3", "Type VCL.Trojan.E648", "Type VCL.Trojan.E648"},
      {"93 5D 8B F5 56 B0 ?? B9", "Screaming_Fist.Stranger", "Screaming_Fist.Stranger"},
      {"@4 5D 55 8B F5 2E 8A ?? ?? ?? 2E", "Screaming_Fist.838II", "Screaming_Fist.838II"},
      {"@2 5E 56 2E 8A 84 ?? ?? B9 @18 E2", "Ontario", "Ontario"},
      {"@1 95 FC 5B 2E FF ?? B8 @12 3D", "Diamond", "Diamond"},
      {"@5 93 5D 8B F5 56 B0 ?? B9", "", ""},  // t + 5 is not tried
      // FamE: Sum8x4 of t..t+7 opens it, Sum8x4 of t+4..t+11 names it.
      {"00 03 03 01 D2 19 32 88 E5 03 02 00", "Screaming Fist.Stranger", "Screaming Fist.Stranger"},
      {"00 03 03 01 D2 19 32 88 FA 03 02 02", "Ontario", "Ontario"},
      {"00 03 03 01 D2 19 32 88 FF AF 02 01", "Demand", "Demand"},
      {"00 03 03 01 D2 19 32 88 FF B3 02 01", "Human Greed", "Human Greed"},
      {"02 03 00 00 A1 33 6A A2 42 01 02 03", "Vienna.BloodSpill.New", "Vienna.BloodSpill.New"},
      {"02 03 00 00 A1 33 6A A2 FF 1D 01 01", "Diamond.Damage", "Diamond.Damage"},
      {"02 03 00 00 A1 33 6A A2 FF 31 00 01", "Diamond.Damage.New", "Diamond.Damage.New"},
      // The other two checksums that open FamE: 069D and 60B2.
      {"00 00 00 00 00 2A FF 01 37 03 02 01", "Human Greed", "Human Greed"},
      {"00 01 00 00 FF FF 40 02 FF 9D 01 01", "Diamond.Damage", "Diamond.Damage"},
      {"00 03 01 01 BE BD CC E0 E5 03 02 01", "", "Type FamE.9979"},
      // A checksum outside the four that open FamE.
      {"00 03 01 02 BE BD CC E0 E5 03 02 00", "", ""},
  };
  for (const Row& r : rows) {
    EntryBuffer b = CallBuffer(1, 0x40, r.code);
    EXPECT_EQ(Str(IdentifyCallTarget(b.buf, false, 0x44)), r.plain) << r.code;
    EXPECT_EQ(Str(IdentifyCallTarget(b.buf, true, 0x44)), r.heur) << r.code;
    EXPECT_EQ(Opcode(b), r.plain) << r.code;
  }
}

TEST(IdentifyByOpcodePattern, EntryCall) {
  const char* vcl = "B9 00 12 B9 F2 FC 81 34 @12 E2 @14 C3";
  // The displacement is taken as a position, wherever the CALL stands.
  EntryBuffer at3 = CallBuffer(3, 0x40, vcl);
  EXPECT_EQ(Opcode(at3), "VCL (Richards Trojan)");
  // A displacement that is not below the count read is not followed.
  EntryBuffer b = CallBuffer(1, 0x40, vcl);
  b.Len(0x41);
  EXPECT_EQ(Opcode(b), "VCL (Richards Trojan)");
  b.Len(0x40);
  EXPECT_EQ(Opcode(b), "");
  // An empty answer at the target lets the next position be tried.
  EntryBuffer next = CallBuffer(1, 0x40, "");
  Place(next, 4, "E8 00 00 5D 81 ED 07 01");
  EXPECT_EQ(Opcode(next), "Father_Mac");
}

TEST(IdentifyCallTarget, TargetAtTheEndOfAFullRead) {
  // Target 4994: FamE's first sum covers 4994..5001; the second sum's bytes
  // past 5001 count as 0, so it ends in 00.
  EntryBuffer b = CallBuffer(1, 4990, "9E 3A EF 86 25 64 88 C0");
  EXPECT_EQ(Opcode(b, true), "Type FamE.6000");
  EXPECT_EQ(Opcode(b), "");
  // A VCL decryptor that would end past the buffer is not one.
  EntryBuffer vcl = CallBuffer(1, 4986, "B9 00 12 B9 F2 FC 81 34 @12 E2");
  EXPECT_EQ(Opcode(vcl, true), "");
  // The furthest target a full read allows.
  EntryBuffer last = CallBuffer(1, 5000, "");
  EXPECT_EQ(Str(IdentifyCallTarget(last.buf, true, 5004)), "");
}

TEST(IsCybertech, MovsLodswStoswAndLoop) {
  struct Row {
    const char* code;
    bool yes;
  } rows[] = {
      {"BE ?? ?? B9 ?? ?? BF ?? ?? FC AD ?? ?? ?? AB E2 F0", true},
      {"@31 BE ?? ?? B9 ?? ?? BF ?? ?? FC AD ?? ?? ?? AB @59 E2 FF", true},
      {"@32 BE ?? ?? B9 ?? ?? BF ?? ?? FC AD ?? ?? ?? AB @59 E2 FF", false},  // MOVs at 33
      {"BE ?? ?? B9 ?? ?? BF ?? ?? FC AD ?? ?? ?? AB E2 EF", false},  // back 17 bytes
      {"BE ?? ?? B9 ?? ?? BF ?? FC AD ?? ?? ?? AB E2 F0", false},  // CLD before a+9
      {"BE ?? ?? B9 ?? ?? BF @64 FC AD ?? ?? ?? AB @89 E2 F0", true},  // b at 65, LOOP at 90
      {"BE ?? ?? B9 ?? ?? BF @65 FC AD ?? ?? ?? AB @89 E2 F0", false},  // b at 66
      {"BE ?? ?? B9 ?? ?? BF @64 FC AD ?? ?? ?? AB @90 E2 F0", false},  // LOOP at 91
  };
  for (const Row& r : rows) {
    EntryBuffer b;
    Place(b, 1, r.code);
    EXPECT_EQ(IsCybertech(b.buf), r.yes) << r.code;
  }
}

TEST(IsHaifa, OpcodesPrefixedByteOpAndIncDecLoop) {
  const std::string opcodes = "B8 B9 BA BB 40 41 09 75 ";  // eight of the set
  struct Row {
    std::string code;
    bool yes;
  } rows[] = {
      {opcodes + "2E 80 ?? ?? 46 4F 75 F4", true},
      // The loop's own five bytes count too: with three more, eight.
      {"B8 B9 BA 2E 80 ?? ?? 46 4F 75 F4", true},
      {"B8 B9 90 2E 80 ?? ?? 46 4F 75 F4", false},
      {opcodes + "2E 80 ?? ?? 46 4F 75 F8", false},  // JNZ back by 8
      {opcodes + "2E 80 ?? ?? 48 4F 75 F4", false},  // DEC first
      {opcodes + "2E 80 @90 46 4F 75 F4", true},     // pair at 91
      {opcodes + "2E 80 @90 46 4F 74 F4", false},    // pair at 91 without JNZ
      {opcodes + "2E 80 @91 46 4F 75 F4", false},    // pair at 92
  };
  for (const Row& r : rows) {
    EntryBuffer b;
    Place(b, 1, r.code);
    EXPECT_EQ(IsHaifa(b.buf), r.yes) << r.code;
  }
}

}  // namespace
