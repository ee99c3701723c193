// End-to-end: .COM programs whose entry code the built program names through
// the first step of its identification chain (resident INT 21h handlers,
// Exec1a, MCB and boot code), and near misses it does not report.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "e2e_harness.h"
#include "testlib/sum_fixture.h"

namespace {

// Entry code under construction, positions counted from 1 as the
// identifiers count them.
struct Entry {
  std::vector<uint8_t> b = std::vector<uint8_t>(160, 0);
  std::set<int> fixed;

  Entry& At(int pos, const std::string& hex) {
    std::string bytes = HexBytes(hex);
    for (size_t i = 0; i < bytes.size(); ++i) {
      b[static_cast<size_t>(pos - 1) + i] = static_cast<uint8_t>(bytes[i]);
      fixed.insert(pos + static_cast<int>(i));
    }
    return *this;
  }
  Entry& Sums(const std::vector<SumTarget>& targets) {
    EXPECT_TRUE(SolveSums(b.data(), static_cast<int>(b.size()), targets, fixed));
    return *this;
  }
  // The .COM file: a near JMP to the code right behind it.
  std::string Com() const { return ComFile(std::string(b.begin(), b.end()), 200); }
};

constexpr SumTarget::Kind k16 = SumTarget::kSum16x2;
constexpr SumTarget::Kind k8 = SumTarget::kSum8x4;

TEST_F(ZerkonE2e, ResidentHandlerFamilyIsNamed) {
  // CMP AH,3Eh / JZ short with the checksums of "Digress".
  Entry digress;
  digress.At(1, "80fc3e74").Sums({{k16, 5, 0x0D01}, {k8, 20, 0x69C3}});
  EXPECT_EQ(ReportOf("fclose.com", digress.Com()), "Digress");
  // One checksum off: nothing without heuristics, the generic name with.
  Entry miss;
  miss.At(1, "80fc3e74").Sums({{k16, 5, 0x0D01}, {k8, 20, 0x69C4}});
  EXPECT_EQ(ReportOf("fclose2.com", miss.Com()), "");
  EXPECT_EQ(ReportOf("fclose3.com", miss.Com(), {"-heur"}), "Type_FClose.0D01-69C4");
}

TEST_F(ZerkonE2e, KnownCleanHandlerIsNotReported) {
  // CMP AX,4B00h / JNZ short with the checksums of the "[TBAV]" tag.
  Entry clean;
  clean.At(1, "3d004b75").Sums({{k16, 5, 0x52AA}, {k8, 20, 0x40EE}});
  EXPECT_EQ(ReportOf("clean.com", clean.Com(), {"-heur"}), "");
  // The same code with one checksum off is a generic find under -heur.
  Entry other;
  other.At(1, "3d004b75").Sums({{k16, 5, 0x52AA}, {k8, 20, 0x40EF}});
  EXPECT_EQ(ReportOf("other.com", other.Com(), {"-heur"}), "Type_Exec1b.52AA-40EF");
}

TEST_F(ZerkonE2e, Exec1aFamilyIsNamed) {
  Entry tequila;
  tequila.At(10, "3d004b74").Sums({{k16, 14, 0x4391}, {k8, 29, 0x6D73}});
  EXPECT_EQ(ReportOf("exec1a.com", tequila.Com()), "Tequila");
  Entry miss;
  miss.At(10, "3d004b74").Sums({{k16, 14, 0x4391}, {k8, 29, 0x6D72}});
  EXPECT_EQ(ReportOf("exec1a2.com", miss.Com()), "");
}

TEST_F(ZerkonE2e, McbFamilyIsNamed) {
  // MOV BYTE PTR [0],5Ah / MOV WORD PTR [1],8 / MOV WORD PTR [3],imm16 with
  // the first checksum of "Dan".
  Entry dan;
  dan.At(1, "c60600005a").At(6, "c70601000800").At(13, "c7060300").Sums({{k16, 20, 0x5051}});
  EXPECT_EQ(ReportOf("mcb.com", dan.Com()), "Dan");
  // The second instruction just outside its window: not reported.
  Entry miss;
  miss.At(1, "c60600005a").At(20, "c70601000800").At(27, "c7060300").Sums({{k16, 34, 0x5051}});
  EXPECT_EQ(ReportOf("mcb2.com", miss.Com(), {"-heur"}), "");
}

TEST_F(ZerkonE2e, BootCodeIsNamed) {
  // Boot code that reloads itself: three sectors read to 0:7C00h.
  Entry moloch;
  moloch.At(1, "fa33c08ed0bc007c 1607 bb007c b80302 cd13");
  EXPECT_EQ(ReportOf("boot.com", moloch.Com()), "Moloch");
  // MOV AX,[0413h] ... MOV AH,8 / INT 13h with the first checksum of "Brain".
  Entry brain;
  brain.At(1, "a11304").At(40, "b408cd13").Sums({{k8, 4, 0x5ACA}});
  EXPECT_EQ(ReportOf("brain.com", brain.Com()), "Brain");
  // Two sectors instead of three: nothing.
  Entry miss;
  miss.At(1, "fa33c08ed0bc007c 1607 bb007c b80202 cd13");
  EXPECT_EQ(ReportOf("boot2.com", miss.Com(), {"-heur"}), "");
}

}  // namespace
