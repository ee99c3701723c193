#include "engines/executable/trigger_index.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engines/executable/hex_trigger.h"
#include "testlib/test_files.h"

namespace {

// The index answers every search of a trigger as FindTriggerFrom does, from
// every start and window, beyond its cover too.
TEST(TriggerIndex, AgreesWithFindTriggerFrom) {
  std::mt19937 rng(5);
  static einkilo buf;
  for (int round = 0; round < 400; ++round) {
    for (uint8_t& b : buf) b = round % 2 ? static_cast<uint8_t>(rng()) : 0;
    // Triggers at random places, some of them many times over (more than
    // the index keeps), some cut by the buffer's end.
    for (int k = 10 + static_cast<int>(rng() % 60); k > 0; --k) {
      const std::string bytes = HexBytes(TriggerHex(static_cast<Trigger>(rng() % kTriggerCount)));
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
      const int32_t w = static_cast<int32_t>(rng() % 3 ? rng() % 200 : rng() % 70000);
      uint16_t got = 7, want = 7;
      const bool found = FindIndexedTrigger(&index, t, x, w, &got);
      ASSERT_EQ(found, FindTriggerFrom(EntrySpan(buf), x, w, TriggerHex(t), &want))
          << TriggerHex(t) << " x=" << x << " w=" << w << " cover=" << cover;
      ASSERT_EQ(got, want) << TriggerHex(t) << " x=" << x << " w=" << w << " cover=" << cover;
    }
  }
}

}  // namespace
