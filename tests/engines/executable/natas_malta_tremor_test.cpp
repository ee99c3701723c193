#include "engines/executable/natas_malta_tremor.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "testlib/entry_buffer.h"
#include "testlib/entry_code_text.h"

namespace {

std::string Str(const ShortString& s) { return std::string(s.data(), s.size()); }

typedef std::vector<std::pair<int, std::string>> Code;

EntryBuffer Build(const Code& code, uint16_t len) {
  EntryBuffer b;
  for (const auto& [pos, hex] : code) Place(b, pos, hex);
  b.Len(len);
  return b;
}

// A decryptor that passes the counting pass: MOV SI, MOV CX, a key
// instruction, INC/DEC and short jumps, LOOP back.
std::string Decryptor(const std::string& key_insn) {
  return "BE 00 00 00 B9 00 00 00 " + key_insn +
         " 46 46 EB 00 EB 00 EB 00 EB 00 EB 00 EB 00 EB 00 EB 00 E2 F0";
}

TEST(IdentifyNatas, KeyTableAndGenericNames) {
  const struct Row {
    Code code;
    const char* name;
  } rows[] = {
      // ADD SI,key for every row of the table.
      {{{1, Decryptor("81 C6 EA 08")}}, "Natas.Priest.4738"},
      {{{1, Decryptor("81 C6 EB 08")}}, "Natas.Priest.4740"},
      {{{1, Decryptor("81 C6 EC 08")}}, "Natas.Priest.4742"},
      {{{1, Decryptor("81 C6 ED 08")}}, "Natas.Priest.4744"},
      {{{1, Decryptor("81 C6 EE 08")}}, "Natas.Priest.4746"},
      {{{1, Decryptor("81 C6 EF 08")}}, "Natas.4748"},
      {{{1, Decryptor("81 C6 FC 08")}}, "Natas.Never.4774"},
      {{{1, Decryptor("81 C6 02 09")}}, "Natas.Never.4786"},
      {{{1, Decryptor("81 C6 67 09")}}, "Natas.Never.4988"},
      {{{1, Decryptor("C7 C7 FC 08")}}, "Natas.Never.4774"},  // MOV DI,08FC
      // The key of the first rule, in the bytes behind position 1.
      {{{1, "BE 02 09 00 B9 00 00 00 46 46 EB 00 EB 00 EB 00 EB 00 EB 00 EB 00 EB 00 EB 00 E2 F0"}},
       "Natas.Never.4786"},
      // Key 08BF is not in the table: the generic name (eight 81/C6 bytes).
      {{{1, Decryptor("81 C6 BF 08 00 81 C6 00 00 00 81 C6 00 00 00 81 C6 00 00 00")}},
       "Type_Natas [08BF])"},
      // The same key with only two 81/C6/C7 bytes: the level note.
      {{{1, Decryptor("81 C6 BF 08 00")}}, "eventuell Natas (einsenden!!!) (Level-2)"},
      // No key and only two 81/C6/C7 bytes.
      {{{1, Decryptor("81 C6 00 00 00")}}, ""},
  };
  for (const Row& r : rows) {
    EntryBuffer b = Build(r.code, 174);
    EXPECT_EQ(Str(IdentifyNatas(b.buf, 174, false)), r.name) << r.code[0].second;
    EXPECT_EQ(Str(IdentifyNatas(b.buf, 174, true)), r.name) << r.code[0].second;
  }
  // The note is exactly 40 characters long.
  EXPECT_EQ(std::string(rows[12].name).size(), 40u);
}

TEST(IdentifyNatas, OnlyExactly174Bytes) {
  EntryBuffer b = Build({{1, Decryptor("81 C6 EA 08")}}, 174);
  EXPECT_EQ(Str(IdentifyNatas(b.buf, 173, false)), "");
  EXPECT_EQ(Str(IdentifyNatas(b.buf, 175, false)), "");
  EXPECT_TRUE(NatasDecryptorLevel(b.buf));
}

TEST(NatasDecryptorLevel, Exclusions) {
  const std::string d = Decryptor("81 C6 EA 08");
  const std::string incs = "BE 00 00 00 B9 00 00 00 81 C6 EA 08 46 46 46 46 46 46 46 46 46";
  const struct Row {
    Code code;
    bool level;
  } rows[] = {
      {{{1, d}}, true},
      {{{1, "9A" + d.substr(2)}}, false},                 // CALL FAR first
      {{{1, "B8 8C D3 15"}, {20, d}}, false},
      {{{1, "20 20 50 4B 4C 49 54 45"}, {20, d}}, true},  // PKLITE at character 3
      {{{1, "20 20 20 20 20 20 20 20 20 20 50 4B 4C 49 54 45"}, {20, d}}, false},  // at 11
      {{{1, "D1 EB D1 EB D1 EB D1 EB"}, {20, d}}, true},
      {{{1, "20 20 20 20 20 D1 EB D1 EB D1 EB D1 EB"}, {20, d}}, false},  // at 6
      // The loop test: a jump back at 173 counts, one at 174 does not.
      {{{1, incs}, {173, "E2 F0"}}, true},
      {{{1, incs}, {174, "E2 F0"}}, false},
      // Interrupt calls weigh against garbage: k falls below 8.
      {{{1, d}, {40, "CD 21 CD 21"}}, false},
  };
  for (const Row& r : rows) {
    EntryBuffer b = Build(r.code, 174);
    EXPECT_EQ(NatasDecryptorLevel(b.buf), r.level) << r.code[0].second;
  }
}

TEST(IdentifyNatas, CriCriLoop) {
  // ES: MOV AL,[BX]; ... the loop bytes, and a JMP to a byte behind a RET.
  const std::string loop = "26 8A 00 07 13 2E 30";  // from position p - 1
  const struct Row {
    int loop_at;  // p, the 8A
    int jmp_at;
    const char* name;
  } rows[] = {
      {30, 10, "CriCri"},  // the furthest JMP: p - 20
      {30, 9, ""},         // p - 21
      {30, 30, ""},        // the JMP cannot stand on the 8A itself
      {20, 1, "CriCri"},   // p = 20: the window ends at position 1
      {15, 1, ""},         // p < 20 has no window
      {512, 500, "CriCri"},
      {513, 500, ""},
  };
  for (const Row& r : rows) {
    EntryBuffer b;
    Place(b, r.jmp_at, "E9 03 00 ?? ?? C3");
    Place(b, r.loop_at - 1, loop);
    b.Len(1000);
    EXPECT_EQ(Str(IdentifyNatas(b.buf, 1000, false)), r.name) << r.loop_at << " " << r.jmp_at;
  }
}

// NOPs, MOV SI, MOV CX, LODSW, XOR AX, STOSW, LOOP back by 7.
const char kMalta[] = "90 90 90 90 90 90 90 90 BE 00 01 B9 10 00 AD 35 34 12 AB E2 F9";

TEST(IsMalta, DecryptorLoop) {
  const struct Row {
    Code code;
    bool yes;
  } rows[] = {
      {{{1, kMalta}}, true},
      {{{1, kMalta}, {60, "B4 30 CD 21"}}, false},  // get DOS version
      {{{1, kMalta}, {84, "B4 30 CD 21"}}, false},  // ... up to position 87
      {{{1, kMalta}, {85, "B4 30 CD 21"}}, true},
      // Six bytes of the set are too few; two NOPs more make eight.
      {{{1, "00 00 00 00 00 00 90 90 BE 00 01 B9 10 00 AD 35 34 12 AB E2 F9"}}, true},
      {{{1, "00 00 00 00 00 00 00 90 BE 00 01 B9 10 00 AD 35 34 12 AB E2 F9"}}, false},
      // LOOP back by 13: more than the second MOV's position (12).
      {{{1, "90 90 90 90 90 90 90 90 BE 00 01 B9 10 00 AD 35 34 12 AB E2 F3"}}, false},
      // E2 80 is a displacement of -128 and passes the distance test.
      {{{1, "90 90 90 90 90 90 90 90 BE 00 01 B9 10 00 AD 35 34 12 AB E2 80"}}, true},
      // No LOOP behind the STOSW.
      {{{1, "90 90 90 90 90 90 90 90 BE 00 01 B9 10 00 AD 35 34 12 AB 90 F9"}}, false},
      // STOSW right behind the 35 is not taken.
      {{{1, "90 90 90 90 90 90 90 90 BE 00 01 B9 10 00 AD 35 AB 12 90 E2 F9"}}, false},
      // MOV DS,BP; PUSH CS; POP ES; XOR DI,DI; MOV SI behind the LOOP.
      {{{1, kMalta}, {22, "8E DD 0E 07 33 FF BE"}}, false},
      {{{1, kMalta}, {83, "8E DD 0E 07 33 FF BE"}}, false},  // e + 63
      {{{1, kMalta}, {84, "8E DD 0E 07 33 FF BE"}}, true},
  };
  for (const Row& r : rows) {
    EntryBuffer b = Build(r.code, 200);
    EXPECT_EQ(IsMalta(b.buf), r.yes) << r.code.back().first << " " << r.code.back().second;
  }
}

TEST(IdentifyTremor, DecryptorAndSize) {
  const std::string tremor = "BE 00 01 BF 00 01 B9 10 00 90 90 31 14 46 47 E2 F9";
  EntryBuffer b = Build({{1, tremor}}, 200);
  EXPECT_EQ(Str(IdentifyTremor(b.buf, 4000)), "Tremor.4000");
  EXPECT_EQ(Str(IdentifyTremor(b.buf, 0)), "Tremor.4000");
  EXPECT_EQ(Str(IdentifyTremor(b.buf, 4001)), "PolyVir.???");
  const struct Row {
    std::string code;
    const char* name;
  } rows[] = {
      // Two MOVs and a LEA DI,[...] with a segment byte make three.
      {"BE 00 01 8D 3E 00 01 B9 10 00 90 31 14 46 47 E2 F9", "Tremor.4000"},
      {"BE 00 01 90 90 90 90 90 90 90 90 31 14 46 47 E2 F9", ""},  // one MOV
      {"BE 00 01 BF 00 01 B9 10 00 90 31 14 46 47 E2 F9", ""},     // XOR at 11
      {"BE 00 01 BF 00 01 B9 10 00 90 90 8D 5F 90 90 78 F0", "Tremor.4000"},
      {"BE 00 01 BF 00 01 B9 10 00 90 90 31 14 E2 F9", ""},        // loop at q + 2
      {"BE 00 01 BF 00 01 B9 10 00 90 90 31 14 46 47 79 F9", ""},  // JNS is not one
  };
  for (const Row& r : rows) {
    EntryBuffer c = Build({{1, r.code}}, 200);
    EXPECT_EQ(Str(IdentifyTremor(c.buf, 4000)), r.name) << r.code;
  }
}

}  // namespace
