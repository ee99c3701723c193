// The built program names DOS programs by the decryptor-shape identifiers,
// and the chain's order decides between two identifiers that both name a file.
#include "scanner/e2e/e2e_harness.h"

namespace {

// MOV AX; MOV CX; XOR BYTE [BX],..; DEC DI; LOOP back.
const char kMonster[] = "B8 00 00 B9 00 00 80 37 00 4F E2 F3";

TEST_F(ZerkonE2e, DecryptorShapeComIsNamed) {
  EXPECT_EQ(ReportOf("monster.com", ComFile(HexBytes(kMonster))), "Monster");
}

TEST_F(ZerkonE2e, DecryptorShapeNearMissIsNotReported) {
  // NOP in place of the DEC: the loop has no INC/DEC or 81-group instruction.
  EXPECT_EQ(ReportOf("monster.com", ComFile(HexBytes("B8 00 00 B9 00 00 80 37 00 90 E2 F3")),
                     {"-heur"}),
            "");
}

TEST_F(ZerkonE2e, OpcodePatternAnswersBeforeTheDecryptorShape) {
  // The Monster loop, and the Lucky pattern's bytes at positions 18 to 125.
  std::string code = HexBytes(kMonster);
  code.resize(130, '\0');
  const struct {
    int pos;
    uint8_t byte;
  } lucky[] = {{18, 0xFA}, {35, 0x50}, {52, 0xBB}, {54, 0xFF}, {73, 0x89},
               {74, 0x1C}, {92, 0xAD}, {109, 0x94}, {125, 0xB9}};
  for (const auto& l : lucky) code[l.pos - 1] = static_cast<char>(l.byte);
  EXPECT_EQ(ReportOf("both.com", ComFile(code)), "Lucky.Gott2/L\x84stig");
}

}  // namespace
