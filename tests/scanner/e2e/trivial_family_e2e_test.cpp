// The built program names a small overwriting virus in a .COM file.
#include "scanner/e2e/e2e_harness.h"

namespace {

// Find first "*.COM", open, write 44 bytes from 100h, close; the mask
// behind the code.
const char kTrivial[] =
    "B4 4E BA 2A 01 CD 21 B8 02 3D BA 9E 00 CD 21 93 B4 40 B1 2C BA 00 01 CD 21 B4 3E CD 21 C3 "
    "2A 2E 43 4F 4D 00";

TEST_F(ZerkonE2e, TrivialComIsNamed) {
  EXPECT_EQ(ReportOf("trivial.com", ComFile(HexBytes(kTrivial))), "Trivial (44)");
}

TEST_F(ZerkonE2e, TrivialComWithHeuristicsCarriesItsChecksum) {
  EXPECT_EQ(ReportOf("trivial.com", ComFile(HexBytes(kTrivial)), {"-heur"}), "Trivial-2F4C (44)");
}

TEST_F(ZerkonE2e, TrivialNearMissIsNotReported) {
  // "A.COM" is no file mask: the code is never scored.
  const char near[] =
      "B4 4E BA 2A 01 CD 21 B8 02 3D BA 9E 00 CD 21 93 B4 40 B1 2C BA 00 01 CD 21 B4 3E CD 21 C3 "
      "41 2E 43 4F 4D 00";
  EXPECT_EQ(ReportOf("near.com", ComFile(HexBytes(near))), "");
  // With heuristics a later step's generic name may fire on the same plain
  // DOS calls, but not this identifier's.
  EXPECT_EQ(ReportOf("near.com", ComFile(HexBytes(near)), {"-heur"}).rfind("Trivial", 0), std::string::npos);
}

}  // namespace
