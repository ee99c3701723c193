// The built program names a .COM file by its INT 2Fh file-table code.
#include "e2e_harness.h"

namespace {

// Sixteen bytes 00/01 whose Sum16x2 is V.
std::string Bits16(unsigned v) {
  std::string s;
  for (int bit = 15; bit >= 0; --bit) s += static_cast<char>((v >> bit) & 1);
  return s;
}

// MOV AX,1220h; two bytes; the 16 checksummed bytes; MOV AX,1216h; two
// bytes; MOV BL,ES:[DI].
std::string Int2FhCom(unsigned checksum) {
  return ComFile(HexBytes("B8 20 12 00 00") + Bits16(checksum) + HexBytes("B8 16 12 00 00 26 8A 1D"));
}

TEST_F(ZerkonE2e, FileAccessFamilyNamesAnInt2FhCom) {
  EXPECT_EQ(ReportOf("rain.com", Int2FhCom(0x87DA)), "Rain");
}

TEST_F(ZerkonE2e, FileAccessFamilyUnlistedChecksumOnlyWithHeur) {
  EXPECT_EQ(ReportOf("other.com", Int2FhCom(0x87DC)), "");
  EXPECT_EQ(ReportOf("other.com", Int2FhCom(0x87DC), {"-heur"}), "Type_Int2Fh.87DC");
}

}  // namespace
