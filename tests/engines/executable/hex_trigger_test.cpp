#include "engines/executable/hex_trigger.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "testlib/entry_buffer.h"

namespace {

// The trigger search gives what one FindHexPattern over the part gives, for
// every start, window and pattern, near the buffer's end too.
TEST(FindTriggerFrom, AgreesWithFindHexPatternOverThePart) {
  std::mt19937 rng(3);
  EntryBuffer e;
  const char* patterns[] = {"80fc", "80fc6c", "3d004b75", "b80103", "fa33c08ed0bc007c", "cd12"};
  for (int round = 0; round < 3000; ++round) {
    // Few byte values, so that candidates and matches are frequent.
    for (int i = 0; i < kEntryBufSize; ++i) {
      static const uint8_t vals[] = {0x80, 0xFC, 0x6C, 0x3D, 0x00, 0x4B, 0x75, 0xCD, 0x12};
      e.buf[i] = vals[rng() % 9];
    }
    const char* hex = patterns[rng() % 6];
    int32_t x = static_cast<int32_t>(rng() % 5010);
    int32_t w = static_cast<int32_t>(rng() % 200);
    if (round % 5 == 0) x = kEntryBufSize - static_cast<int32_t>(rng() % 12);
    uint16_t got = 99, want = 99;
    bool found = FindTriggerFrom(e.Span(), x, w, hex, &got);
    bool expect = false;
    want = 0;
    if (x >= 1 && x <= kEntryBufSize)
      expect = FindHexPattern(e.Span().From(x), ShortString(hex),
                              static_cast<uint8_t>(std::stoi(std::string(hex, 2), nullptr, 16)),
                              static_cast<uint16_t>(w), &want);
    ASSERT_EQ(found, expect) << hex << " x=" << x << " w=" << w;
    ASSERT_EQ(got, want) << hex << " x=" << x << " w=" << w;
  }
}

TEST(FindTriggerFrom, EdgesOfPartAndWindow) {
  EntryBuffer e;
  e.Hex(10, "80 FC 6C");
  uint16_t r = 0;
  // The part's position 1 is X; R counts from there.
  EXPECT_TRUE(FindTriggerFrom(e.Span(), 10, 2, "80fc6c", &r));
  EXPECT_EQ(r, 4);
  EXPECT_TRUE(FindTriggerFrom(e.Span(), 1, 11, "80FC6C", &r));
  EXPECT_EQ(r, 13);
  // The first byte must lie below the window limit.
  EXPECT_FALSE(FindTriggerFrom(e.Span(), 1, 10, "80fc6c", &r));
  EXPECT_EQ(r, 0);
  EXPECT_FALSE(FindTriggerFrom(e.Span(), 11, 100, "80fc6c", &r));
  // Outside the buffer, or a window below 2: nothing.
  EXPECT_FALSE(FindTriggerFrom(e.Span(), 0, 100, "80fc6c", &r));
  EXPECT_FALSE(FindTriggerFrom(e.Span(), 5002, 100, "80fc6c", &r));
  EXPECT_FALSE(FindTriggerFrom(e.Span(), 10, 1, "80fc6c", &r));
  // A match may end on the buffer's last byte; one that would run past it
  // does not count.
  e.Hex(4999, "80 FC 6C");
  EXPECT_TRUE(FindTriggerFrom(e.Span(), 4990, 100, "80fc6c", &r));
  EXPECT_EQ(r, 5002 - 4990 + 1);
  e.Hex(4999, "00 80 FC");
  EXPECT_FALSE(FindTriggerFrom(e.Span(), 4990, 100, "80fc6c", &r));
  EXPECT_TRUE(FindTriggerFrom(e.Span(), 4990, 100, "80fc", &r));
  EXPECT_EQ(r, 5002 - 4990 + 1);
}

}  // namespace
