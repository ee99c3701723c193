// The built program names a .COM file by its register loads and loop, and
// leaves a packer's start-up code alone.
#include "e2e_harness.h"

namespace {

// Eight bytes 0..3 whose Sum8x4 is V.
std::string C8Bytes(unsigned v) {
  std::string s;
  for (int j = 0; j < 8; ++j) s += static_cast<char>((v >> (2 * (7 - j))) & 3);
  return s;
}

// Nine bytes, MOV AX,1234h, MOV CX,0100h, eight bytes summing to C8, JNZ
// back 38 bytes; 200 bytes in all.
std::string RegisterLoopCom(unsigned c8) {
  return ComFile(std::string(9, '\0') + HexBytes("B8 34 12 B9 00 01") + C8Bytes(c8) +
                     HexBytes("75 DA"),
                 200);
}

TEST_F(ZerkonE2e, RegisterLoopNamesADecryptor) {
  EXPECT_EQ(ReportOf("tack.com", RegisterLoopCom(14143)), "Tack");
}

TEST_F(ZerkonE2e, RegisterLoopPackerTagIsNotReported) {
  EXPECT_EQ(ReportOf("packed.com", RegisterLoopCom(21591), {"-heur"}), "");
  EXPECT_EQ(ReportOf("other.com", RegisterLoopCom(100)), "");
  EXPECT_EQ(ReportOf("other.com", RegisterLoopCom(100), {"-heur"}), "Type_Fam1aW.0064");
}

}  // namespace
