// The built program names DOS programs of the Vienna family.
#include "scanner/e2e/e2e_harness.h"

namespace {

// Seven bytes, MOV SI,0100h; MOV CX,3; six bytes; REP MOVSB.
std::string ViennaCode(const char* count) {
  return HexBytes(std::string("90 90 90 90 90 90 90 BE 00 01 ") + count +
                  " 03 00 A2 A6 A7 23 E7 D0 F3 A4 8F");
}

TEST_F(ZerkonE2e, ViennaComIsNamed) {
  EXPECT_EQ(ReportOf("vienna.com", ComFile(ViennaCode("B9"))), "Vienna");
}

TEST_F(ZerkonE2e, ViennaGenericNameComesWithoutHeur) {
  std::string code = ViennaCode("B9");
  code.back() = '\x90';
  EXPECT_EQ(ReportOf("vienna.com", ComFile(code)), "Type_FamVienna.[1C60]");
}

TEST_F(ZerkonE2e, ViennaNearMissIsNotReported) {
  // MOV DX in place of MOV CX.
  EXPECT_EQ(ReportOf("vienna.com", ComFile(ViennaCode("BA")), {"-heur"}), "");
}

}  // namespace
