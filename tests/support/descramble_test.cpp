/*
 * Checks how names are stored: frequent letter pairs are packed into one-byte codes, the result is
 * scrambled with a one-byte key, and both steps can be undone. Each step is first held against
 * values worked out by hand, then the steps run together as round trips. Storing packs before it
 * scrambles, so reading has to descramble with the same key before it unpacks. Packing and
 * unpacking share the pair table, whose index numbers are the codes.
 */
#include "support/descramble.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "testlib/fake_platform.h"

namespace {

// The length is passed along with the pointer, so zero bytes inside a test string are kept.
ShortString SS(const std::string& s) { return ShortString(s.data(), s.size()); }

TEST(DescrambleTest, PairTableHas29DistinctPrintablePairs) {
  std::set<std::string> seen;
  for (int i = 1; i <= kPairCount; ++i) {
    ASSERT_NE(PairTable[i], nullptr);
    std::string p = PairTable[i];
    ASSERT_EQ(p.size(), 2u) << i;
    // Bytes 1..kPairCount are codes, so a pair holding one of them could not be told from packed
    // text.
    for (char c : p) EXPECT_GT(static_cast<uint8_t>(c), kPairCount) << i;
    EXPECT_TRUE(seen.insert(p).second) << p;
  }
}

TEST(DescrambleTest, XorWithLength) {
  struct Case {
    std::string in, want;
  };
  // Byte i, counted from 1, is xored with (length xor i). For "abc" the masks are 3^1 = 2, 3^2 = 1
  // and 3^3 = 0, which turn a, b and c all into "c".
  const std::vector<Case> cases = {
      {"", ""},
      {"abc", "ccc"},
      {"a", "a"},                                 // 1 xor 1 = 0
      {Bytes({0, 0}), Bytes({3, 0})},             // 2 xor 1, 2 xor 2
      {std::string(255, '\0'), [] {               // byte i becomes 255 xor i
         std::string w;
         for (int i = 1; i <= 255; ++i) w.push_back(static_cast<char>(255 ^ i));
         return w;
       }()},
  };
  for (const auto& c : cases) {
    ShortString s = SS(c.in);
    XorWithLength(s);
    EXPECT_EQ(Str(s), c.want);
    // The masks depend only on length and position, which the xor leaves alone, so a second pass
    // restores the text.
    XorWithLength(s);
    EXPECT_EQ(Str(s), c.in);
  }
}

TEST(DescrambleTest, DescrambleByteMapThenXor) {
  struct Case {
    std::string in;
    uint8_t key;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"", 0x55, ""},
      // One byte: (Key - 1 - b) mod 256, then xor (1 xor 1) = 0.
      {Bytes({0x10}), 0x55, Bytes({0x44})},
      {Bytes({0xFF}), 0x00, Bytes({0x00})},
      {Bytes({0x00}), 0x00, Bytes({0xFF})},
      // Two bytes: 2 xor 1 = 3 and 2 xor 2 = 0.
      {Bytes({0x01, 0x02}), 0x10, Bytes({0x0E ^ 3, 0x0D})},
  };
  for (const auto& c : cases) {
    ShortString d = DescrambleString(SS(c.in), c.key);
    EXPECT_EQ(d.size(), static_cast<int>(c.in.size()));
    EXPECT_EQ(Str(d), c.want);
    // The byte map is its own inverse, as Key - 1 - (Key - 1 - b) = b. Going back therefore takes
    // off the xor first and then maps again.
    EXPECT_EQ(Str(ScrambleString(d, c.key)), c.in);
  }
}

TEST(DescrambleTest, ScrambleIsTheInverseForEveryKey) {
  std::string all;
  for (int b = 0; b < 255; ++b) all.push_back(static_cast<char>(b));
  const std::vector<std::string> texts = {"", "x", "VBS.LoveLetter", all, "Mirc.Generic"};
  for (const auto& t : texts) {
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
    for (int key = 0; key < 256; ++key) {
      ShortString sc = ScrambleString(SS(t), static_cast<uint8_t>(key));
      ASSERT_EQ(sc.size(), static_cast<int>(t.size()));
      ASSERT_EQ(Str(DescrambleString(sc, static_cast<uint8_t>(key))), t) << key;
    }
  }
}

TEST(DescrambleTest, UnpackPairs) {
  std::string tail;
  for (int b = 30; b < 256; ++b) tail.push_back(static_cast<char>(b));
  // Byte 0 and the bytes from 30 up are no codes and pass through unchanged.
  EXPECT_EQ(Str(UnpackPairs(SS(Bytes({0}) + tail))), Bytes({0}) + tail);
  EXPECT_EQ(Str(UnpackPairs(SS(Bytes({1, 'X', 29})))),
            std::string(PairTable[1]) + "X" + PairTable[29]);
  EXPECT_EQ(Str(UnpackPairs("")), "");

  // 255 codes unpack to their first 255 characters.
  std::string codes, full;
  for (int i = 0; i < 255; ++i) {
    int c = i % kPairCount + 1;
    codes.push_back(static_cast<char>(c));
    full += PairTable[c];
  }
  ShortString u = UnpackPairs(SS(codes));
  EXPECT_EQ(u.size(), 255);
  // The 255 codes stand for 510 characters. The cut falls inside a pair: 127 whole pairs and the
  // first character of the 128th.
  EXPECT_EQ(Str(u), full.substr(0, 255));
}

TEST(DescrambleTest, PackPairsInTableOrder) {
  const std::string p1 = PairTable[1];
  // A one-character string stays, even when it begins a pair.
  EXPECT_EQ(Str(PackPairs(SS(p1.substr(0, 1)))), p1.substr(0, 1));
  EXPECT_EQ(Str(PackPairs("")), "");
  // Every entry alone packs to its code; repeated pairs all go.
  for (int i = 1; i <= kPairCount; ++i) {
    std::string e = PairTable[i];
    EXPECT_EQ(Str(PackPairs(SS(e))), Bytes({i})) << e;
    EXPECT_EQ(Str(PackPairs(SS("#" + e + "#" + e))), "#" + Bytes({i}) + "#" + Bytes({i})) << e;
  }
  // Earlier entries win: "ner" packs "er" (1) before "ne" (23).
  ASSERT_EQ(std::string(PairTable[23]), "ne");
  EXPECT_EQ(Str(PackPairs("ner")), Bytes({'n', 1}));
  // "Type_" : "pe" (3) first, then "Ty" (15); "yp" (10) is gone by then.
  EXPECT_EQ(Str(PackPairs("Type_")), Bytes({15, 3, '_'}));
}

TEST(DescrambleTest, NameRoundTrips) {
  const std::vector<std::string> names = {
      "VBS.LoveLetter", "Mirc.Generic.EXE-Dropper", "Type_Trivial.1A2B", "Internal",
      "Kalamar", "W32.Trojan.Backdoor", "a", "", std::string(200, 'q') + "Type_Integer"};
  for (const auto& n : names) {
    for (uint8_t key : {0x00, 0x37, 0xFF}) {
      ShortString stored = ScrambleString(PackPairs(SS(n)), key);
      EXPECT_EQ(Str(UnpackPairs(DescrambleString(stored, key))), n) << n;
    }
  }
  // Frequent pairs make names shorter.
  EXPECT_LT(PackPairs("Type_Integer").size(), 12);
}

}  // namespace
