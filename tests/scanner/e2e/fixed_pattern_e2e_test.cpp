// The built program names DOS programs by the fixed-pattern identifiers.
#include "scanner/e2e/e2e_harness.h"

namespace {

TEST_F(ZerkonE2e, FixedPatternComIsNamed) {
  // MOV BX,00D3; MOV AL,..; MOV CX,06D7; XOR CS:[BX],AL; INC BX; LOOP
  EXPECT_EQ(ReportOf("jeru.com", ComFile(HexBytes("BB D3 00 B0 5A B9 D7 06 2E 30 07 43 E2 FA"))),
            "Jerusalem");
}

TEST_F(ZerkonE2e, FixedPatternNearMissIsNotReported) {
  // The same code with a JMP instead of the LOOP.
  EXPECT_EQ(ReportOf("jeru.com", ComFile(HexBytes("BB D3 00 B0 5A B9 D7 06 2E 30 07 43 EB FA"))), "");
}

TEST_F(ZerkonE2e, HaifaOnlyInProgramFiles) {
  const std::string haifa = ComFile(HexBytes("B8 B9 BA BB 40 41 09 75 2E 80 37 55 46 4F 75 F4"));
  EXPECT_EQ(ReportOf("haifa.com", haifa), "Haifa");
  EXPECT_EQ(ReportOf("haifa.dat", haifa, {"-all"}), "");
}

}  // namespace
