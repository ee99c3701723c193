/*
 * Checks the trigger index against the plain search it stands in for. One test pins the hex text
 * of each trigger; the other fills a buffer with planted triggers, builds an index over part of it
 * and puts the same random queries to FindIndexedTrigger and FindTriggerFrom. Both must agree on
 * the result and on the position written, so the plain search serves as the reference.
 */
#include "engines/executable/trigger_index.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engines/executable/hex_trigger.h"
#include "testlib/test_files.h"

namespace {

TEST(TriggerIndex, TriggerTexts) {
  const struct {
    Trigger t;
    const char* hex;
  } cases[] = {
      {Trigger::kMcb1Block, "c60600005a"}, {Trigger::kMcb2Shrink, "832e0300"},
      {Trigger::kMcb3LastBlock, "803e00005a"}, {Trigger::kFileOpen, "b8023d"},
      {Trigger::kExec1a, "3d004b74"},      {Trigger::kExec1b, "3d004b75"},
      {Trigger::kExec2a, "80fc4b74"},      {Trigger::kExec2b, "80fc4b75"},
      {Trigger::kFClose, "80fc3e74"},      {Trigger::kExtFOpen, "80fc6c"},
      {Trigger::kShlAx6, "b106d3e0"},      {Trigger::kStoreMemSize, "a31304"},
      {Trigger::kWriteSector, "b80103"},   {Trigger::kCmpDx80, "81fa8000"},
      {Trigger::kCmpDl80, "80fa80"},       {Trigger::kDecMemSize, "ff0e1304"},
      {Trigger::kMovCx1, "b90100"},        {Trigger::kReadSector, "b80102"},
      {Trigger::kLoadMemSize, "a11304"},   {Trigger::kCmpAh2, "80fc02"},
      {Trigger::kCmpAh3, "80fc03"},        {Trigger::kCmpExeHeader, "813f4d5a"},
      {Trigger::kInt13Vector, "be4c00"},
  };
  // A trigger added without a row here stops the build.
  static_assert(sizeof(cases) / sizeof(cases[0]) == kTriggerCount);
  for (const auto& k : cases) EXPECT_STREQ(TriggerHex(k.t), k.hex);
}

// The index answers every search of a trigger as FindTriggerFrom does, from
// every start and window, beyond its cover too.
TEST(TriggerIndex, AgreesWithFindTriggerFrom) {
  // The fixed seed makes a failing round repeatable.
  std::mt19937 rng(5);
  static einkilo buf;
  for (int round = 0; round < 400; ++round) {
    // Odd rounds start from noise, even rounds from zeros, where nearly all matches are planted
    // ones.
    for (uint8_t& b : buf) b = round % 2 ? static_cast<uint8_t>(rng()) : 0;
    // Triggers at random places, some of them many times over (more than
    // the index keeps), some cut by the buffer's end.
    for (int k = 10 + static_cast<int>(rng() % 60); k > 0; --k) {
      const std::string bytes = HexBytes(TriggerHex(static_cast<Trigger>(rng() % kTriggerCount)));
      // One time in ten the run starts in the last ten bytes, so the bounds check below can cut a
      // trigger short.
      size_t at = rng() % 10 == 0 ? kEntryBufSize - 1 - rng() % 10 : rng() % kEntryBufSize;
      for (int n = rng() % 6 == 0 ? 40 : 1; n > 0; --n)
        for (char c : bytes)
          if (at < kEntryBufSize) buf[at++] = static_cast<uint8_t>(c);
    }
    TriggerIndex index;
    const int32_t cover = static_cast<int32_t>(rng() % 5010);
    InitTriggerIndex(&index, EntrySpan(buf), cover);
    for (int q = 0; q < 200; ++q) {
      const Trigger t = static_cast<Trigger>(rng() % kTriggerCount);
      const int32_t x = static_cast<int32_t>(rng() % 4 == 0 ? 1 + rng() % 8 : rng() % 5004);
      // Two windows in three are under 200; the others reach 69999, more than 16 bits hold.
      const int32_t w = static_cast<int32_t>(rng() % 3 ? rng() % 200 : rng() % 70000);
      // Equal start values also compare what each search leaves in the position on a miss.
      uint16_t got = 7, want = 7;
      const bool found = FindIndexedTrigger(&index, t, x, w, &got);
      ASSERT_EQ(found, FindTriggerFrom(EntrySpan(buf), x, w, TriggerHex(t), &want))
          << TriggerHex(t) << " x=" << x << " w=" << w << " cover=" << cover;
      ASSERT_EQ(got, want) << TriggerHex(t) << " x=" << x << " w=" << w << " cover=" << cover;
    }
  }
}

}  // namespace
