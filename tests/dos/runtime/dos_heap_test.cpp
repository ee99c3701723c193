// The DOS heap on an arena of its own: a model of the live blocks checks
// that blocks never overlap, stay inside the arena and keep their contents,
// that freed space is merged and reused, and that foreign pointers are refused.
#include "platform/dos/dos_heap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <vector>

namespace {

class DosHeapTest : public ::testing::Test {
 protected:
  void SetUp() override { HeapInit(&heap_, arena_, arena_ + sizeof(arena_)); }
  size_t Arena() const { return static_cast<size_t>(heap_.arena_end - heap_.arena_start); }

  alignas(16) uint8_t arena_[64 * 1024];
  Heap heap_ = {};
};

TEST_F(DosHeapTest, RandomAllocationsAgainstAModel) {
  std::mt19937 random(7);
  std::map<uint8_t*, std::pair<size_t, uint8_t>> live;  // block -> size, fill byte
  for (int step = 0; step < 100000; ++step) {
    if (live.empty() || random() % 3 != 0) {
      const size_t size = random() % 700;
      uint8_t* p = static_cast<uint8_t*>(HeapAlloc(&heap_, size));
      if (p == nullptr) continue;  // full for now
      ASSERT_GE(p, heap_.arena_start);
      ASSERT_LE(p + size, heap_.arena_end);
      auto after = live.lower_bound(p);
      if (after != live.end()) {
        ASSERT_LE(p + size, after->first);
      }
      if (after != live.begin()) {
        auto before = std::prev(after);
        ASSERT_LE(before->first + before->second.first, p);
      }
      const uint8_t fill = static_cast<uint8_t>(random());
      memset(p, fill, size);
      live[p] = {size, fill};
    } else {
      auto it = live.begin();
      std::advance(it, random() % live.size());
      for (size_t k = 0; k < it->second.first; ++k) ASSERT_EQ(it->first[k], it->second.second);
      ASSERT_TRUE(HeapFree(&heap_, it->first));
      live.erase(it);
    }
  }
  for (auto& [p, info] : live) ASSERT_TRUE(HeapFree(&heap_, p));
  EXPECT_EQ(heap_.in_use, 0u);
  EXPECT_GT(heap_.peak, 0u);
  // Everything merged back: one block of (nearly) the whole arena fits.
  void* whole = HeapAlloc(&heap_, Arena() - sizeof(HeapBlock));
  EXPECT_NE(whole, nullptr);
}

TEST_F(DosHeapTest, FreedBlocksAreReused) {
  size_t first_peak = 0;
  for (int i = 0; i < 100000; ++i) {
    void* a = HeapAlloc(&heap_, 24);
    void* b = HeapAlloc(&heap_, 100);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    HeapFree(&heap_, a);
    HeapFree(&heap_, b);
    if (i == 0) first_peak = heap_.peak;
  }
  EXPECT_EQ(heap_.in_use, 0u);
  EXPECT_EQ(heap_.peak, first_peak);
}

TEST_F(DosHeapTest, ZeroBytesGiveDistinctBlocks) {
  void* a = HeapAlloc(&heap_, 0);
  void* b = HeapAlloc(&heap_, 0);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
}

TEST_F(DosHeapTest, TooLargeRequestsFail) {
  EXPECT_EQ(HeapAlloc(&heap_, Arena()), nullptr);
  EXPECT_EQ(HeapAlloc(&heap_, static_cast<size_t>(-1)), nullptr);
  EXPECT_EQ(heap_.in_use, 0u);
}

TEST_F(DosHeapTest, ForeignPointersAreRefused) {
  uint8_t* p = static_cast<uint8_t*>(HeapAlloc(&heap_, 32));
  ASSERT_NE(p, nullptr);
  int outside = 0;
  EXPECT_FALSE(HeapFree(&heap_, &outside));
  EXPECT_FALSE(HeapFree(&heap_, p + 1));  // not a block start
  EXPECT_TRUE(HeapFree(&heap_, nullptr));
  EXPECT_TRUE(HeapFree(&heap_, p));
  EXPECT_EQ(heap_.in_use, 0u);
}

TEST(DosHeapInitTest, TooSmallArenaHasNoBlocks) {
  alignas(16) uint8_t tiny[8];
  Heap heap = {};
  HeapInit(&heap, tiny, tiny + sizeof(tiny));
  EXPECT_EQ(HeapAlloc(&heap, 1), nullptr);
}

}  // namespace
