// The built program names a delta-offset virus in a .COM file.
#include "scanner/e2e/e2e_harness.h"

namespace {

// CALL $+3; POP BP; SUB BP,0106h; LEA SI,[BP+...]: the kit's entry code.
const char kVclEntry[] = "E8 00 00 5D 81 ED 06 01 8D B6 00 01";

TEST_F(ZerkonE2e, DeltaOffsetComIsNamed) {
  EXPECT_EQ(ReportOf("vcl.com", ComFile(HexBytes(kVclEntry))), "VCL");
}

TEST_F(ZerkonE2e, DeltaOffsetNearMissIsNotReported) {
  // SUB DI instead of SUB BP: no delta computation.
  EXPECT_EQ(ReportOf("near.com", ComFile(HexBytes("E8 00 00 5D 81 EF 06 01 8D B6 00 01")), {"-heur"}),
            "");
}

}  // namespace
