// The built program names a .COM file by its decryptor loop.
#include "e2e_harness.h"

namespace {

TEST_F(ZerkonE2e, EncryptedComNamesADecryptorLoop) {
  // MOV SI,100h; XOR [SI],2211h; INC SI; INC SI; LOOP back to the XOR.
  EXPECT_EQ(ReportOf("crypt.com", ComFile(HexBytes("BE 00 01 81 34 11 22 46 46 E2 F8"))),
            "CryptCOM");
}

TEST_F(ZerkonE2e, EncryptedComToolTagAndNearMissAreNotReported) {
  // The encryption tool's loop is a known clean program.
  EXPECT_EQ(ReportOf("tool.com", ComFile(HexBytes("90 30 04 00 00 46 E6 E2 F8")), {"-heur"}), "");
  // ADD [BP],2211h is no decryptor operation of the family.
  EXPECT_EQ(ReportOf("miss.com", ComFile(HexBytes("BE 00 01 81 06 11 22 46 46 E2 F8")), {"-heur"}),
            "");
}

}  // namespace
