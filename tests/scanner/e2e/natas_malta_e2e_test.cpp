// The built program names the Natas decryptor (only in a program file whose
// entry code is exactly 174 bytes long) and, with heuristics, the Malta one.
#include "scanner/e2e/e2e_harness.h"

namespace {

// E9 00 00, then the decryptor padded with zeros to Length bytes.
std::string NatasCom(size_t length) {
  std::string code = HexBytes(
      "BE 00 00 00 B9 00 00 00 81 C6 EA 08 46 46 EB 00 EB 00 EB 00 EB 00 EB 00 EB 00 EB 00 EB 00 "
      "E2 F0");
  code.resize(length, '\0');
  return std::string("\xE9\x00\x00", 3) + code;
}

TEST_F(ZerkonE2e, NatasComIsNamed) { EXPECT_EQ(ReportOf("natas.com", NatasCom(174)), "Natas.Priest.4738"); }

TEST_F(ZerkonE2e, NatasNearMissIsNotReported) {
  EXPECT_EQ(ReportOf("natas.com", NatasCom(175)), "");
  EXPECT_EQ(ReportOf("natas.dat", NatasCom(174), {"-all"}), "");
}

TEST_F(ZerkonE2e, MaltaOnlyWithHeur) {
  // The LOOP goes back to a PUSH DS: a LOOP back to the LODSW itself is named
  // by the encrypted-COM identifier's FamWL generic name first.
  const std::string malta =
      ComFile(HexBytes("90 90 90 90 90 90 90 90 BE 00 01 B9 10 00 1E AD 35 34 12 AB E2 F8"));
  EXPECT_EQ(ReportOf("malta.com", malta, {"-heur"}), "Malta");
  EXPECT_EQ(ReportOf("malta.com", malta), "");
}

}  // namespace
