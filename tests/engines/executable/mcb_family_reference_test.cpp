// The MCB and FileOpen identifier against a reference copy of its first
// form (each first trigger searched directly over the working length, no
// shared index): both must give the same name for random buffers, buffers
// dense in the triggers' bytes, slices of real files, with and without
// heuristics, over read lengths across the range.
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "engines/executable/checksum_pair_table.h"
#include "engines/executable/hex_trigger.h"
#include "engines/executable/mcb_family.h"
#include "engines/executable/trigger_index.h"
#include "support/constant.h"

namespace {
namespace reference {


// The outcome of an MCB family once its chain matched: the row's name; ""
// for a key without the pair; the generic name for a c1 that is no key
// (MCB2 first asks its rows keyed by c2).
ShortString McbOutcome(const PairRow* table, int N, const PairRow* unkeyed_rows, int unkeyed_count,
                       const char* generic, uint16_t c1, uint16_t c2) {
  const PairHit hit = LookupPair(table, N, c1, c2);
  if (hit.row) return PairText(*hit.row, c2);
  if (hit.keyed) return ShortString();
  if (const PairRow* row = LookupC2(unkeyed_rows, unkeyed_count, c2)) return PairText(*row, c2);
  return GenericPairName(generic, c1, c2);
}

// Positions below are positions of the buffer; each R is what the search
// that produced it returned, counted from that search's own start.

ShortString Mcb1(ByteSpan span, uint16_t len) {
  uint16_t r1 = 0, r2 = 0, r3 = 0;
  if (!FindTriggerFrom(span, 1, len, TriggerHex(Trigger::kMcb1Block), &r1)) return ShortString();
  if (!FindTriggerFrom(span, r1, 15, "c70601000800", &r2)) return ShortString();
  if (!FindTriggerFrom(span, r1 + r2, 24, "c7060300", &r3)) return ShortString();
  const uint16_t c1 = Sum16x2(span, r1 + 14);
  const uint16_t c2 = Sum8x4(span, r1 + 18);
  return McbOutcome(kMcb1Table, kMcb1TableRows, nullptr, 0, "Type_MCB1.", c1, c2);
}

ShortString Mcb2(ByteSpan span, uint16_t len) {
  uint16_t r1 = 0, r2 = 0, r3 = 0, r4 = 0, r5 = 0;
  if (!FindTriggerFrom(span, 1, len, TriggerHex(Trigger::kMcb2Shrink), &r1)) return ShortString();
  if (!FindTriggerFrom(span, r1 + 1, 6, "832e1200", &r2)) return ShortString();
  if (!FindTriggerFrom(span, r1 + r2, 12, "a11200", &r3)) return ShortString();
  // R3, R4 and R5 are added to R1 alone, not to their searches' starts.
  if (!FindTriggerFrom(span, r1 + r3 + 3, 20, "c606", &r4)) return ShortString();
  if (!FindTriggerFrom(span, r1 + r4 + 4, 20, "c706", &r5)) return ShortString();
  const uint16_t c1 = Sum16x2(span, r1);
  const uint16_t c2 = Sum8x4(span, r1 + r5 + 5);
  return McbOutcome(kMcb2Table, kMcb2TableRows, kMcb2UnkeyedC2Rows, kMcb2UnkeyedC2RowsRows, "Type_MCB2.", c1, c2);
}

ShortString Mcb3(ByteSpan span, uint16_t len) {
  uint16_t r1 = 0, r2 = 0, r3 = 0;
  if (!FindTriggerFrom(span, 1, len, TriggerHex(Trigger::kMcb3LastBlock), &r1)) return ShortString();
  if (!FindTriggerFrom(span, r1, 32, "812e0300", &r2)) return ShortString();
  if (!FindTriggerFrom(span, r1, 32, "812e1200", &r3)) return ShortString();
  const uint16_t c1 = Sum16x2(span, r1 + 4);
  // R3 counts from R1 yet is taken as a buffer position: c2 lies within
  // positions 9 to 46 wherever the triggers are.
  const uint16_t c2 = Sum8x4(span, r3 + 4);
  return McbOutcome(kMcb3Table, kMcb3TableRows, nullptr, 0, "Type_MCB3.", c1, c2);
}

ShortString FileOpen(ByteSpan span, uint16_t len, bool heur) {
  uint16_t r1 = 0, r2 = 0, r3 = 0, r4 = 0;
  if (!FindTriggerFrom(span, 1, len, TriggerHex(Trigger::kFileOpen), &r1)) return ShortString();
  if (!FindTriggerFrom(span, r1, 128, "b43f", &r2)) return ShortString();
  // From R1 + R2: one byte past the position just behind the "b43f" match.
  if (!FindTriggerFrom(span, r1 + r2, 128, "b440", &r3)) return ShortString();
  if (!FindTriggerFrom(span, r1, 128, "b43e", &r4)) return ShortString();
  const uint16_t c1 = Sum16x2(span, r1);
  const uint16_t c2 = Sum8x4(span, r1 + r4);
  if (const PairRow* row = LookupPair(kFileOpenTable, kFileOpenTableRows, c1, c2).row) return PairText(*row, c2);
  if (const PairRow* row = LookupC2(kFileOpenC2Rows, kFileOpenC2RowsRows, c2)) return PairText(*row, c2);
  if (heur) return GenericPairName("Type_FileOpen.", c1, c2);
  return ShortString();
}


ShortString IdentifyMcbFamily(const einkilo& buf, uint16_t len, bool heur) {
  const ByteSpan span = EntrySpan(buf);
  ShortString result = Mcb1(span, len);
  if (result.empty()) result = Mcb2(span, len);
  if (result.empty()) result = Mcb3(span, len);
  if (result.empty()) result = FileOpen(span, len, heur);
  return result;
}

}  // namespace reference

std::string Text(const ShortString& s) { return std::string(s.data(), s.size()); }

// The chains' patterns; buffers built from them reach every step.
const std::vector<std::vector<uint8_t>> kSnippets = {
    {0xC6, 0x06, 0x00, 0x00, 0x5A},
    {0xC7, 0x06, 0x01, 0x00, 0x08, 0x00},
    {0xC7, 0x06, 0x03, 0x00},
    {0x83, 0x2E, 0x03, 0x00},
    {0x83, 0x2E, 0x12, 0x00},
    {0xA1, 0x12, 0x00},
    {0xC6, 0x06},
    {0xC7, 0x06},
    {0x80, 0x3E, 0x00, 0x00, 0x5A},
    {0x81, 0x2E, 0x03, 0x00},
    {0x81, 0x2E, 0x12, 0x00},
    {0xB8, 0x02, 0x3D},
    {0xB4, 0x3F},
    {0xB4, 0x40},
    {0xB4, 0x3E},
    {0x81, 0x3F, 0x4D, 0x5A},
    {0xB8, 0x01, 0x03},
    {0xB8, 0x01, 0x02},
};
const std::vector<uint8_t> kBytes = {0xC6, 0x06, 0x00, 0x5A, 0xC7, 0x01, 0x08, 0x03, 0x83, 0x2E, 0x12,
                                     0xA1, 0x80, 0x3E, 0x81, 0xB8, 0x02, 0x3D, 0xB4, 0x3F, 0x40, 0x4D};

struct Case {
  std::vector<uint8_t> bytes;  // kEntryBufSize bytes
  uint16_t len;
};

uint16_t RandomLen(std::mt19937& rng) {
  switch (rng() % 4) {
    case 0: return static_cast<uint16_t>(rng() % 64);
    case 1: return static_cast<uint16_t>(rng() % 400);
    case 2: return static_cast<uint16_t>(kEntryBufSize - rng() % 3);
    default: return static_cast<uint16_t>(rng() % (kEntryBufSize + 1));
  }
}

std::vector<Case> Cases() {
  std::vector<Case> out;
  std::mt19937 rng(4105);
  for (int i = 0; i < 300; ++i) {
    Case c{std::vector<uint8_t>(kEntryBufSize), RandomLen(rng)};
    for (uint8_t& x : c.bytes) x = static_cast<uint8_t>(rng());
    out.push_back(std::move(c));
  }
  out.push_back(Case{std::vector<uint8_t>(kEntryBufSize, 0), kEntryBufSize});
  // Dense in the chains' bytes, the patterns placed close together (the
  // later steps search short windows behind the first trigger), often near
  // the start and around the read length.
  for (int i = 0; i < 6000; ++i) {
    Case c{std::vector<uint8_t>(kEntryBufSize), RandomLen(rng)};
    const uint32_t dense = rng() % 4;
    for (uint8_t& x : c.bytes)
      x = (rng() % 4 < dense) ? kBytes[rng() % kBytes.size()] : static_cast<uint8_t>(rng());
    int at;
    switch (rng() % 3) {
      case 0: at = static_cast<int>(rng() % 16); break;
      case 1: at = std::max(0, static_cast<int>(c.len) - 40 + static_cast<int>(rng() % 48)); break;
      default: at = static_cast<int>(rng() % kEntryBufSize); break;
    }
    // Often a whole chain in its order (the snippets of one family stand
    // together in kSnippets), else snippets at random.
    const size_t chain_starts[] = {0, 3, 8, 11, kSnippets.size()};
    const int chain = static_cast<int>(rng() % 8);
    const int snippets = chain < 4 ? static_cast<int>(chain_starts[chain + 1] - chain_starts[chain])
                                   : static_cast<int>(rng() % 10);
    for (int k = 0; k < snippets; ++k) {
      const std::vector<uint8_t>& sn =
          chain < 4 ? kSnippets[chain_starts[chain] + k] : kSnippets[rng() % kSnippets.size()];
      for (size_t j = 0; j < sn.size() && at + j < kEntryBufSize; ++j) c.bytes[at + j] = sn[j];
      at += static_cast<int>(sn.size() + rng() % 6);
    }
    out.push_back(std::move(c));
  }
  for (const char* f : {"/usr/bin/ls", "/usr/bin/bash", "/bin/sh"}) {
    std::ifstream in(f, std::ios::binary);
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (data.size() < 64) continue;
    for (int i = 0; i < 300; ++i) {
      size_t at = (data.size() / 300) * static_cast<size_t>(i);
      Case c{std::vector<uint8_t>(kEntryBufSize), 0};
      size_t take = std::min<size_t>(kEntryBufSize, data.size() - at);
      memcpy(c.bytes.data(), data.data() + at, take);
      c.len = static_cast<uint16_t>(i % 3 == 0 ? take : RandomLen(rng));
      out.push_back(std::move(c));
    }
  }
  return out;
}

TEST(McbFamilyReference, SameNames) {
  int named = 0;
  for (const Case& c : Cases()) {
    einkilo buf;
    memcpy(buf, c.bytes.data(), kEntryBufSize);
    for (bool heur : {false, true}) {
      const std::string want = Text(reference::IdentifyMcbFamily(buf, c.len, heur));
      ASSERT_EQ(Text(IdentifyMcbFamily(buf, c.len, heur)), want) << "len " << c.len << " heur " << heur;
      if (!want.empty()) ++named;
    }
  }
  // The cases reach the chains' ends, not only the first trigger.
  EXPECT_GT(named, 200);
}

}  // namespace
