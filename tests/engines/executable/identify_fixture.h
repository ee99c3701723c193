// Helpers of the entry-code identifier tests: trigger bytes placed in a fresh
// buffer and checksum windows made to give chosen values.
#ifndef ZERKON_TESTS_ENGINES_EXECUTABLE_IDENTIFY_FIXTURE_H_
#define ZERKON_TESTS_ENGINES_EXECUTABLE_IDENTIFY_FIXTURE_H_

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "testlib/entry_buffer.h"
#include "testlib/sum_fixture.h"

constexpr SumTarget::Kind k16 = SumTarget::kSum16x2;
constexpr SumTarget::Kind k8 = SumTarget::kSum8x4;

// Code under construction: the buffer and the positions that must not change.
struct Code {
  EntryBuffer b;
  std::set<int> fixed;

  // Hex digit pairs at Pos, kept fixed.
  Code& At(int pos, const std::string& hex) {
    std::string bytes = HexBytes(hex);
    b.Put(pos, bytes);
    for (size_t i = 0; i < bytes.size(); ++i) fixed.insert(pos + static_cast<int>(i));
    return *this;
  }
  // Makes the sums hold, changing only bytes that are not fixed.
  Code& Sums(const std::vector<SumTarget>& targets) {
    bool ok = SolveSums(b.buf, kEntryBufSize, targets, fixed);
    EXPECT_TRUE(ok) << "no bytes give these checksums";
    for (const SumTarget& t : targets)
      for (int j = 0; j < SumWidth(t.kind); ++j) fixed.insert(t.pos + j);
    return *this;
  }
  Code& Len(uint16_t n) {
    b.Len(n);
    return *this;
  }
};

#endif  // ZERKON_TESTS_ENGINES_EXECUTABLE_IDENTIFY_FIXTURE_H_
