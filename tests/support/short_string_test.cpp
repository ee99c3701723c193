/*
 * Pins down the edge rules of the length-limited strings: text beyond the limit is cut, positions
 * count from 1, and a position outside the text gives an empty or zero result instead of a
 * failure. The number tests cover both directions and refuse text that is malformed or does not
 * fit into 64 bits.
 */
#include "support/short_string.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string S(const ShortString& s) { return std::string(s.data(), s.size()); }

TEST(ShortStringTest, AppendsAreCutAtTheLimit) {
  ShortString s(std::string(250, 'a').c_str());
  // Only five of the ten characters fit after the first 250. The single character added later must
  // leave the size at 255 and not wrap it to 0.
  s += "0123456789";
  EXPECT_EQ(s.size(), 255);
  EXPECT_EQ(S(s), std::string(250, 'a') + "01234");
  s += 'x';
  EXPECT_EQ(s.size(), 255);
}

TEST(ShortStringTest, DeclaredShorterLimitsCutOnAssignment) {
  ShortStr<40> forty(std::string(60, 'z').c_str());
  EXPECT_EQ(forty.size(), 40);
  // The sum is not bound by the left operand's limit of 40, so all 44 characters arrive; assigning
  // back cuts them again.
  ShortString wide = forty + "tail";
  EXPECT_EQ(wide.size(), 44);
  forty = wide;
  EXPECT_EQ(forty.size(), 40);
}

TEST(ShortStringTest, PosFindsTheFirstOccurrenceFromAStart) {
  // "aab" in "aaab" needs a restart inside a partial match: "aa" fits at 1, the third character
  // fails, and the hit is at 2. A start of 0 counts as 1, and a start past the end finds nothing.
  struct Case {
    const char* sub;
    const char* s;
    int from;
    int want;
  } const cases[] = {
      {"aab", "aaab", 1, 2},       {"ab", "xxab", 1, 3},   {"b", "aaab", 1, 4},
      {"abc", "ab", 1, 0},         {"a", "", 1, 0},        {"a", "aba", 2, 3},
      {"a", "aba", 4, 0},          {"a", "aba", 0, 1},     {"ba", "abab", 3, 0},
      {"\x84", "x\x84y", 1, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(PosFrom(c.sub, c.s, c.from), c.want) << c.sub << " in " << c.s;
  // With "zq" added the text is 255 characters long, and each position before 254 is a near miss.
  // The match ends on the last character, where an 8-bit index could wrap.
  std::string big(253, 'z');
  EXPECT_EQ(Pos(ShortString((big + "zq").c_str()), ShortString((big + "zq").c_str())), 1);
  EXPECT_EQ(Pos("zq", ShortString((big + "zq").c_str())), 254);
}

TEST(ShortStringTest, SubstringHelpersCountFromOne) {
  ShortString s("Hello world");
  EXPECT_EQ(S(Copy(s, 7, 5)), "world");
  EXPECT_EQ(S(Copy(s, 7, 99)), "world");
  EXPECT_EQ(S(Copy(s, 12, 1)), "");
  // A start of 0 is raised to 1 and the count is kept, so two characters come back, not one.
  EXPECT_EQ(S(Copy(s, 0, 2)), "He");
  EXPECT_EQ(Pos("o", s), 5);
  EXPECT_EQ(PosFrom("o", s, 6), 8);
  EXPECT_EQ(Pos("", s), 0);
  EXPECT_EQ(Pos("xyz", s), 0);
  ShortString d = s;
  Delete(d, 6, 100);
  EXPECT_EQ(S(d), "Hello");
  Delete(d, 9, 1);
  EXPECT_EQ(S(d), "Hello");
  // Position 6 is one past the end of "Hello", so the text is appended.
  Insert(", big", d, 6);
  EXPECT_EQ(S(d), "Hello, big");
  EXPECT_EQ(s.Ch(1), 'H');
  EXPECT_EQ(s.Ch(0), 0);
  EXPECT_EQ(s.Ch(12), 0);
}

TEST(ShortStringTest, NumbersToText) {
  EXPECT_EQ(S(IntToStr(0)), "0");
  EXPECT_EQ(S(IntToStr(-2147483648LL)), "-2147483648");
  EXPECT_EQ(S(IntToStrWidth(42, 5)), "   42");
  struct Case {
    const char* text;
    bool ok;
    int64_t value;
  };
  const Case cases[] = {
      {"-123", true, -123},
      {"+7", true, 7},
      {"9223372036854775807", true, 9223372036854775807LL},
      {"-9223372036854775807", true, -9223372036854775807LL},
      {"12a", false, 0},
      {"", false, 0},
      {"-", false, 0},
      // Too large for 64 bits: no wrapped value is taken.
      {"9223372036854775808", false, 0},
      {"20000000000000000000", false, 0},
      {"99999999999999999999999", false, 0},
  };
  for (const auto& c : cases) {
    int64_t v = 0;
    EXPECT_EQ(StrToInt(c.text, &v), c.ok) << c.text;
    // The value is compared only after a success; what v holds after a refusal is left open.
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

}  // namespace
