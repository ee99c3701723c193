/*
 * Take marks the slots of a line's byte pairs, so that FindBytes need only run for words whose
 * pairs are marked. Different pairs can share a slot, so a mark may cause a needless search but
 * never hides a word.
 */
#include "engines/script/line_words.h"

#include <string.h>

int FindBytes(const char* w, int n, const uint8_t* hay, int len) {
  if (n <= 0 || w == nullptr) return 0;
  int last = len - n;  // the last 0-based start that leaves room for W
  const uint8_t first = static_cast<uint8_t>(w[0]);
  for (int i = 0; i <= last; ++i) {
    const void* hit = memchr(hay + i, first, static_cast<size_t>(last - i + 1));
    if (!hit) return 0;
    // Jumps to the hit; the loop's increment then resumes one byte after it.
    i = static_cast<int>(static_cast<const uint8_t*>(hit) - hay);
    if (memcmp(hay + i + 1, w + 1, static_cast<size_t>(n - 1)) == 0) return i + 1;
  }
  return 0;
}

void LinePairs::Take(const ShortString& l) {
  // A new stamp voids the old marks without clearing the table. When the 16 bits wrap to 0, old
  // marks could match again, so the table is zeroed and stamping restarts at 1.
  if (++stamp_ == 0) {
    for (uint16_t& v : pair_) v = 0;
    stamp_ = 1;
  }
  const uint8_t* b = l.bytes();
  const uint16_t stamp = stamp_;
  for (int i = 0, n = l.size(); i + 1 < n; ++i) pair_[LineWord::PairSlot(b[i], b[i + 1])] = stamp;
}

void LinePairs::Take(const ShortString& l, const PairGroups& groups, uint64_t may[2]) {
  if (++stamp_ == 0) {
    for (uint16_t& v : pair_) v = 0;
    stamp_ = 1;
  }
  const uint8_t* b = l.bytes();
  const uint16_t stamp = stamp_;
  uint64_t m0 = 0, m1 = 0;
  for (int i = 0, n = l.size(); i + 1 < n; ++i) {
    uint16_t slot = LineWord::PairSlot(b[i], b[i + 1]);
    pair_[slot] = stamp;
    uint8_t g = groups.group[slot];
    if (g != 0) {
      m0 |= groups.mask[g][0];
      m1 |= groups.mask[g][1];
    }
  }
  may[0] = m0;
  may[1] = m1;
}
