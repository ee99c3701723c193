// Fixture bytes for the checksum-keyed identifiers: fills bytes of a buffer
// so that Sum16x2 and Sum8x4 windows at given positions take given values,
// leaving every position outside the windows, and every position listed as
// fixed (trigger bytes), as it stands. Header only: the end-to-end tests
// use it without the product library.
#ifndef ZERKON_TESTS_TESTLIB_SUM_FIXTURE_H_
#define ZERKON_TESTS_TESTLIB_SUM_FIXTURE_H_

#include <stdint.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

struct SumTarget {
  enum Kind { kSum16x2, kSum8x4 } kind;
  int pos;         // the window's first position, counted from 1
  uint16_t value;  // what the sum must give
};

inline int SumWidth(SumTarget::Kind k) { return k == SumTarget::kSum16x2 ? 16 : 8; }

// The weight of the byte at window offset J (mod 2^16).
inline uint16_t SumWeight(SumTarget::Kind k, int j) {
  uint32_t w = 1;
  for (int n = SumWidth(k) - 1 - j; n > 0; --n) w = w * (k == SumTarget::kSum16x2 ? 2 : 4);
  return static_cast<uint16_t>(w);
}

// The sum over Buf (Size bytes; positions outside it read 0).
inline uint16_t SumAt(const uint8_t* buf, int size, SumTarget::Kind k, int pos) {
  uint32_t h = 0;
  for (int j = 0; j < SumWidth(k); ++j) {
    int p = pos + j;
    uint8_t b = (p >= 1 && p <= size) ? buf[p - 1] : 0;
    h = (h * (k == SumTarget::kSum16x2 ? 2 : 4) + b) & 0xFFFF;
  }
  return static_cast<uint16_t>(h);
}

namespace sum_fixture_detail {

// Sets one or two of the Usable positions so that target T holds, the
// other bytes as they stand; false when no pair of them reaches it.
inline bool SolveOne(uint8_t* buf, int size, const SumTarget& t, const std::vector<int>& usable) {
  if (SumAt(buf, size, t.kind, t.pos) == t.value) return true;
  for (size_t a = 0; a < usable.size(); ++a) {
    for (size_t b = a + 1; b < usable.size(); ++b) {
      uint8_t save_a = buf[usable[a] - 1], save_b = buf[usable[b] - 1];
      buf[usable[a] - 1] = 0;
      buf[usable[b] - 1] = 0;
      uint16_t need = static_cast<uint16_t>(t.value - SumAt(buf, size, t.kind, t.pos));
      uint16_t wa = SumWeight(t.kind, usable[a] - t.pos);
      uint16_t wb = SumWeight(t.kind, usable[b] - t.pos);
      for (int va = 0; va < 256; ++va)
        for (int vb = 0; vb < 256; ++vb)
          if (static_cast<uint16_t>(va * wa + vb * wb) == need) {
            buf[usable[a] - 1] = static_cast<uint8_t>(va);
            buf[usable[b] - 1] = static_cast<uint8_t>(vb);
            return true;
          }
      buf[usable[a] - 1] = save_a;
      buf[usable[b] - 1] = save_b;
    }
  }
  return false;
}

}  // namespace sum_fixture_detail

// Makes every target hold by changing bytes inside the targets' windows that
// are not Fixed and lie inside Buf; true when it succeeded. Bytes it does
// not need stay 0 where it had to touch them.
inline bool SolveSums(uint8_t* buf, int size, std::vector<SumTarget> targets,
                      const std::set<int>& fixed) {
  std::vector<uint8_t> original(buf, buf + size);
  std::mt19937 rng(7);
  std::vector<int> order(targets.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  for (int attempt = 0; attempt < 200; ++attempt) {
    std::copy(original.begin(), original.end(), buf);
    std::set<int> free_positions;
    for (const SumTarget& t : targets)
      for (int j = 0; j < SumWidth(t.kind); ++j) {
        int p = t.pos + j;
        if (p >= 1 && p <= size && !fixed.count(p)) free_positions.insert(p);
      }
    if (attempt > 0)  // other bytes for the positions no target solves
      for (int p : free_positions) buf[p - 1] = static_cast<uint8_t>(rng() & 0xFF);
    else
      for (int p : free_positions) buf[p - 1] = 0;
    std::vector<int> ord = order;
    if (attempt % 2 == 1) std::reverse(ord.begin(), ord.end());
    bool ok = true;
    std::set<int> locked;
    for (int idx : ord) {
      const SumTarget& t = targets[static_cast<size_t>(idx)];
      std::vector<int> usable;
      for (int j = SumWidth(t.kind) - 1; j >= 0; --j) {  // low weights first
        int p = t.pos + j;
        if (free_positions.count(p) && !locked.count(p)) usable.push_back(p);
      }
      // The two lowest-weight usable positions and a few more suffice.
      if (usable.size() > 10) usable.resize(10);
      if (!sum_fixture_detail::SolveOne(buf, size, t, usable)) {
        ok = false;
        break;
      }
      for (int j = 0; j < SumWidth(t.kind); ++j) locked.insert(t.pos + j);
    }
    if (ok) {
      bool all = true;
      for (const SumTarget& t : targets)
        all = all && SumAt(buf, size, t.kind, t.pos) == t.value;
      if (all) return true;
    }
  }
  std::copy(original.begin(), original.end(), buf);
  return false;
}

#endif  // ZERKON_TESTS_TESTLIB_SUM_FIXTURE_H_
