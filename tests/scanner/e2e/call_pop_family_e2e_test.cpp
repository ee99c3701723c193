// The built program names a CALL/POP virus in a .COM file; the chain asks
// the identifier with both switches for generic names off.
#include "scanner/e2e/e2e_harness.h"

namespace {

TEST_F(ZerkonE2e, CallPopComIsNamed) {
  // CALL $+3; POP SI and the bytes of the family's checksum.
  EXPECT_EQ(ReportOf("brainy.com", ComFile(HexBytes("E8 00 00 5E 9F 00 00 00 E3"))), "Brainy");
}

TEST_F(ZerkonE2e, CallPopNearMissIsNotReported) {
  EXPECT_EQ(ReportOf("near.com", ComFile(HexBytes("E8 00 00 5E 9F 00 00 00 E4")), {"-heur"}), "");
}

TEST_F(ZerkonE2e, CallPopGenericNamesStayOffWithHeuristics) {
  // An unlisted CALL +2 value: "Type FamD." only with the switch, which the
  // per-file check never sets.
  EXPECT_EQ(ReportOf("famd.com", ComFile(HexBytes("E8 02 00 90 90 5E 00 00 00 00 00 00 00 31")), {"-heur"}),
            "");
}

}  // namespace
