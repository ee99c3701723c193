/*
 * Checks the byte helpers with worked values: ByteSpan, which counts positions from 1 and reads 0
 * outside its data, the four block sums over such spans, and the hex pattern search. The sums are
 * compared with a plain loop in ClosedForm, the search with tables of small buffers. A pattern
 * with bad digits can end the program, so the tests that use one run under a FakePlatform and
 * catch the exit.
 */
#include "support/constant.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/build_flavour.h"
#include "testlib/fake_platform.h"

namespace {

// The span points into v without owning it, so v has to outlive the span.
ByteSpan Span(const std::vector<uint8_t>& v) {
  ByteSpan s;
  s.data = v.data();
  s.len = static_cast<int32_t>(v.size());
  return s;
}

TEST(ConstantTest, ByteSpanReadsZeroOutside) {
  const std::vector<uint8_t> v = {0x11, 0x22, 0x33};
  ByteSpan s = Span(v);
  EXPECT_EQ(s.At(0), 0);
  EXPECT_EQ(s.At(1), 0x11);
  EXPECT_EQ(s.At(3), 0x33);
  EXPECT_EQ(s.At(4), 0);
  EXPECT_EQ(s.At(-5), 0);
  // The low byte comes first: 11h and 22h give 2211h. At either edge the byte outside counts as 0,
  // the low one at position 0 and the high one at position 3.
  EXPECT_EQ(s.WordAt(1), 0x2211);
  EXPECT_EQ(s.WordAt(3), 0x0033);
  EXPECT_EQ(s.WordAt(0), 0x1100);
  ByteSpan tail = s.From(2);
  EXPECT_EQ(tail.len, 2);
  EXPECT_EQ(tail.At(1), 0x22);
  EXPECT_EQ(tail.At(3), 0);
  EXPECT_EQ(s.From(4).len, 0);
  EXPECT_EQ(s.From(4).At(1), 0);
  // Position 0 gives an empty span, not the whole one.
  EXPECT_EQ(s.From(0).len, 0);
  ByteSpan none;
  EXPECT_EQ(none.At(1), 0);
}

TEST(ConstantTest, BlockSumsWorkedValues) {
  std::vector<uint8_t> b1234 = {1, 2, 3, 4};
  std::vector<uint8_t> ones(8, 1);
  std::vector<uint8_t> ramp;
  for (int i = 0; i < 16; ++i) ramp.push_back(static_cast<uint8_t>(i));
  std::vector<uint8_t> ff(32, 0xFF);
  // Each sum reads the bytes as digits of a number: 1, 2, 3, 4 to base 16 give 1234h and eight
  // ones to base 4 give 5555h. Thirty-two FFh to base 2 give 255 * (2^32 - 1), which is -255 in 32
  // bits.
  EXPECT_EQ(Sum4x16(Span(b1234)), 0x1234);
  EXPECT_EQ(Sum8x4(Span(ones)), 0x5555);
  EXPECT_EQ(Sum16x2(Span(ramp)), 0xFFEF);
  EXPECT_EQ(Sum32x2(Span(ff)), -255);
  EXPECT_EQ(static_cast<uint32_t>(Sum32x2(Span(ff))), 0xFFFFFF01u);
}

// Closed forms of the sums over an arbitrary buffer, for comparison.
uint32_t ClosedForm(const std::vector<uint8_t>& v, int p, int count, uint32_t k, uint32_t mask) {
  uint32_t h = 0;
  for (int j = 0; j < count; ++j) {
    int at = p + j;
    uint32_t b = (at >= 1 && at <= static_cast<int>(v.size())) ? v[at - 1] : 0;
    // Masking at each step gives the same as masking once at the end, since the multiplications
    // wrap modulo a power of two.
    h = (h * k + b) & mask;
  }
  return h;
}

TEST(ConstantTest, BlockSumsFromPositionsAndPastTheEnd) {
  std::vector<uint8_t> v(40);
  for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<uint8_t>(i * 37 + 11);
  ByteSpan s = Span(v);
  // Windows inside, touching the end, leaving the buffer, wholly outside.
  for (int p : {1, 2, 9, 25, 33, 37, 40, 41, 100, 0, -3}) {
    // Starts 9, 25, 33 and 37 make the windows of 32, 16, 8 and 4 bytes end exactly at position
    // 40; from 41 on, all bytes lie outside.
    EXPECT_EQ(static_cast<uint32_t>(Sum32x2(s, p)), ClosedForm(v, p, 32, 2, 0xFFFFFFFFu)) << p;
    EXPECT_EQ(Sum8x4(s, p), ClosedForm(v, p, 8, 4, 0xFFFF)) << p;
    EXPECT_EQ(Sum16x2(s, p), ClosedForm(v, p, 16, 2, 0xFFFF)) << p;
    EXPECT_EQ(Sum4x16(s, p), ClosedForm(v, p, 4, 16, 0xFFFF)) << p;
  }
  // Only the lowest bit of the first byte counts in Sum32x2.
  std::vector<uint8_t> a(32, 0), b(32, 0);
  a[0] = 0xFE;
  EXPECT_EQ(Sum32x2(Span(a)), 0);
  b[0] = 0x01;
  EXPECT_EQ(static_cast<uint32_t>(Sum32x2(Span(b))), 0x80000000u);
  // Past the end the bytes count as 0: 01 02 at the end of the span.
  std::vector<uint8_t> c = {9, 9, 1, 2};
  EXPECT_EQ(Sum4x16(Span(c), 3), 0x1200);
}

// size bounds where a match may begin, at positions 1 to size - 1, not where it ends. pos is the
// position after the match, or 0 without one: E8 00 found at 1 gives 3, an empty pattern found at
// 2 gives 2.
struct FindCase {
  const char* what;
  std::vector<uint8_t> buf;
  const char* hex;
  uint8_t first;
  uint16_t size;
  bool found;
  uint16_t pos;
};

TEST(ConstantTest, FindHexPatternWindows) {
  const std::vector<uint8_t> e8 = {0xE8, 0xE8, 0xE8, 0x00};
  const std::vector<FindCase> cases = {
      {"size 0", {0xE8, 0x00}, "E800", 0xE8, 0, false, 0},
      {"size 1", {0xE8, 0x00}, "E800", 0xE8, 1, false, 0},
      {"size 1 empty hex", {0xE8}, "", 0xE8, 1, false, 0},
      {"size 2 takes position 1", {0xE8, 0x00}, "E800", 0xE8, 2, true, 3},
      {"overlapping candidates", e8, "E8E800", 0xE8, 10, true, 5},
      {"lower case digits", e8, "e8e800", 0xE8, 10, true, 5},
      {"mixed case digits", {0xAB, 0xCD}, "aBCd", 0xAB, 2, true, 3},
      {"two occurrences: the lower one", {0, 0xB4, 0x4C, 0, 0xB4, 0x4C}, "B44C", 0xB4, 6, true, 4},
      {"no match", {0xB4, 0x4D, 0xB4, 0x4E}, "B44C", 0xB4, 4, false, 0},
      {"no candidate", {1, 2, 3}, "B4", 0xB4, 3, false, 0},
      {"candidate at Size-1, pattern reaches past Size", {0, 0, 0xCD, 0x21, 0x90, 0xC3}, "CD2190C3", 0xCD, 4, true, 7},
      {"a first byte at Size is never a candidate", {0, 0, 0, 0xCD, 0x21, 0x90, 0xC3}, "CD2190C3", 0xCD, 4, false, 0},
      {"empty pattern: the candidate itself", {5, 6, 7, 6}, "", 6, 4, true, 2},
      {"comparison past the span end does not match", {0, 0xCD, 0x21}, "CD2100", 0xCD, 3, false, 0},
      {"zero bytes past the end are not read as 0", {0, 0xCD, 0x21}, "CD2100", 0xCD, 100, false, 0},
      {"a later candidate still matches", {0xCD, 0x20, 0xCD, 0x21, 0, 0xCD}, "CD21", 0xCD, 100, true, 5},
      {"candidates only inside the span", {1, 2}, "", 0, 50, false, 0},
      {"odd last digit is ignored", {0x12, 0x34, 0x56}, "12345", 0x12, 3, true, 3},
      {"pattern byte 1 is compared with the candidate itself", {0xCD, 0x90, 0xCD}, "90", 0xCD, 3, false, 0},
  };
  for (const auto& c : cases) {
    FakePlatform fake;
    // The odd start value shows that pos is written on a miss too, where 0 is expected.
    uint16_t pos = 0xBEEF;
    bool found = FindHexPattern(Span(c.buf), c.hex, c.first, c.size, &pos);
    EXPECT_EQ(found, c.found) << c.what;
    EXPECT_EQ(pos, c.pos) << c.what;
  }
}

TEST(ConstantTest, FindHexPatternLongPatternsUseTheFirst64Digits) {
  std::vector<uint8_t> buf(40);
  for (int i = 0; i < 40; ++i) buf[i] = static_cast<uint8_t>(i + 1);
  std::string hex;
  for (int i = 0; i < 40; ++i) {
    static const char d[] = "0123456789ABCDEF";
    hex += d[(i + 1) >> 4];
    hex += d[(i + 1) & 15];
  }
  // 80 digits: the first 32 bytes are compared, the rest (even bad digits)
  // are ignored.
  std::string bad_tail = hex.substr(0, 64) + "ZZ";
  // The pattern is found at 1 and 32 bytes are compared, so pos is 33. The "ZZ" after digit 64
  // would end the program if it were decoded.
  for (const std::string& h : {hex, bad_tail}) {
    FakePlatform fake;
    uint16_t pos = 0;
    EXPECT_EQ(fake.ExpectExit([&] {
      EXPECT_TRUE(FindHexPattern(Span(buf), ShortString(h.c_str()), 1, 10, &pos));
    }), std::nullopt);
    EXPECT_EQ(pos, 33);
  }
}

TEST(ConstantTest, FindHexPatternBadPairStopsOnlyWithACandidate) {
  struct Case {
    const char* what;
    std::vector<uint8_t> buf;
    const char* hex;
    uint16_t size;
    bool stops;
  };
  // Digits are decoded when a candidate is compared. With Size 2 the E8h at position 2 is no
  // candidate, so the bad pair goes unnoticed and the call just reports no match.
  const std::vector<Case> cases = {
      {"bad second pair, candidate exists", {0xE8, 0x00}, "E8G0", 2, true},
      {"bad first digit", {0xE8, 0x00}, "x800", 5, true},
      {"blank in a pair", {0xE8, 0x00}, "E8 0", 5, true},
      {"no candidate below Size", {0x00, 0xE8}, "E8G0", 2, false},
      {"Size 0", {0xE8}, "ZZ", 0, false},
  };
  for (const auto& c : cases) {
    FakePlatform fake;
    uint16_t pos = 7;
    auto code = fake.ExpectExit([&] { FindHexPattern(Span(c.buf), c.hex, 0xE8, c.size, &pos); });
    if (c.stops) {
      EXPECT_EQ(code, 2) << c.what;
      EXPECT_EQ(fake.Console(), std::string("Constant: Internal error (val)") + kLineEnd) << c.what;
      EXPECT_TRUE(fake.ConsoleClosed()) << c.what;
    } else {
      EXPECT_EQ(code, std::nullopt) << c.what;
      EXPECT_EQ(fake.Console(), "") << c.what;
      EXPECT_EQ(pos, 0) << c.what;
    }
  }
}

TEST(ConstantTest, FindHexPatternOnTheWholeEntryBuffer) {
  static einkilo buf;
  for (int i = 0; i < kEntryBufSize; ++i) buf[i] = 0;
  buf[4999] = 0xEB;  // position 5000
  buf[5000] = 0xFE;  // position 5001, the last byte
  uint16_t pos = 0;
  // Size 5001 still admits a start at 5000. The match takes the last two bytes, so pos is 5002,
  // one past the buffer.
  EXPECT_TRUE(FindHexPattern(EntrySpan(buf), "EBFE", 0xEB, 5001, &pos));
  EXPECT_EQ(pos, 5002);
  // One more pattern byte would lie past the buffer: no match.
  EXPECT_FALSE(FindHexPattern(EntrySpan(buf), "EBFE00", 0xEB, 5001, &pos));
  EXPECT_EQ(pos, 0);
}

}  // namespace
