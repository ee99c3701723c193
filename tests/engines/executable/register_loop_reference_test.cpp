// The register-loop identifier against a reference copy of its first form
// (every test made at every position of the loop search): both must give
// the same result for buffers dense in loop bytes, random buffers and
// slices of real files, with and without heuristics, over read lengths
// around the examined range.
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "engines/executable/register_loop.h"
#include "support/constant.h"
#include "support/kstrings.h"

namespace {
namespace reference {

// ---------------------------------------------------------------------------
// The case table over the key k (register mask plus loop word). Each key's
// rows test c8 in order and the first that matches gives the name; its
// "otherwise" row, last, gives a composite name when none did. 124 keys, 13
// known; rows are added here as their values become known.

enum class C8Test : uint8_t {
  kEqual,          // c8 = Value
  kBelow,          // c8 < Value
  kAbove,          // c8 > Value
  kLow12,          // (c8 and 0FFFh) = Value
  kOtherwise,      // none matched: Name + hex4(c8) + Suffix
  kOtherwiseHeur,  // the same, with Heur only
};

struct CaseRow {
  uint16_t key;
  C8Test test;
  uint16_t value;
  const char* name;
  const char* suffix;  // for the otherwise rows
};

const CaseRow kCaseTable[] = {
    {34, C8Test::kEqual, 24892, "Raubkopie (1888a)", nullptr},
    {1654, C8Test::kEqual, 22437, "[TBAV]", nullptr},
    {1658, C8Test::kEqual, 22437, "[TBAV]", nullptr},
    {2274, C8Test::kEqual, 51146, "ASBV", nullptr},
    {2274, C8Test::kEqual, 53194, "ASBV", nullptr},
    {2274, C8Test::kEqual, 20426, "ASBV", nullptr},
    {2274, C8Test::kEqual, 18378, "ASBV", nullptr},
    {2274, C8Test::kEqual, 57294, "ASBV", nullptr},
    // 2790: 29 c8 values with 22 names and tags, values not available.
    {2790, C8Test::kOtherwise, 0, "Type_Fam2W.", "?"},
    {2791, C8Test::kEqual, 54755, "[NDOS]", nullptr},
    {2791, C8Test::kBelow, 12288, "Systurbo", nullptr},
    {10869, C8Test::kEqual, 14143, "Tack", nullptr},
    {10869, C8Test::kEqual, 21591, "[PKLite20]", nullptr},
    {10869, C8Test::kEqual, 26171, "I_Am", nullptr},
    {10869, C8Test::kOtherwiseHeur, 0, "Type_Fam1aW.", ""},
    {10978, C8Test::kEqual, 43891, "Natas", nullptr},
    {10978, C8Test::kEqual, 49123, "Jazva", nullptr},
    {10978, C8Test::kOtherwiseHeur, 0, "Type_Fam1bW.", ""},
    {15221, C8Test::kEqual, 6472, "Pure.Patched", nullptr},
    {15221, C8Test::kEqual, 51632, "Pure.Funked", nullptr},
    {15221, C8Test::kEqual, 57982, "[SHIP]", nullptr},
    {15221, C8Test::kOtherwiseHeur, 0, "Type Pure.New? [", "]"},
    {18919, C8Test::kEqual, 23983, "FGT", nullptr},
    {18919, C8Test::kEqual, 23986, "FGT.New", nullptr},
    {19495, C8Test::kLow12, 223, "Jerusalem", nullptr},
    {58229, C8Test::kAbove, 17664, "Leprosy", nullptr},
    {62581, C8Test::kEqual, 28074, "[upx32]", nullptr},
};

bool Matches(const CaseRow& row, uint16_t c8) {
  switch (row.test) {
    case C8Test::kEqual: return c8 == row.value;
    case C8Test::kBelow: return c8 < row.value;
    case C8Test::kAbove: return c8 > row.value;
    case C8Test::kLow12: return (c8 & 0x0FFF) == row.value;
    default: return false;
  }
}

// The case table's name for key K and checksum C8; "" when it gives none.
ShortString CaseName(uint16_t k, uint16_t c8, bool heur) {
  for (const CaseRow& row : kCaseTable) {
    if (row.key != k) continue;
    if (row.test == C8Test::kOtherwise || row.test == C8Test::kOtherwiseHeur) {
      if (row.test == C8Test::kOtherwiseHeur && !heur) continue;
      ShortString r(row.name);
      r += IntToHex(c8, 4);
      r += row.suffix;
      return r;
    }
    if (Matches(row, c8)) return ShortString(row.name);
  }
  return ShortString();
}

// The QUX shape: a LOOP back 47 bytes with CX 979, or 38 bytes with CX 988.
constexpr uint16_t kQuxCx1 = 979, kQuxLoop1 = 53730;
constexpr uint16_t kQuxCx2 = 988, kQuxLoop2 = 56034;
constexpr uint16_t kManyRegisters = 5397;  // pattern 1515h

enum Register { kAX, kCX, kDX, kBX, kSP, kBP, kSI, kDI, kRegisterCount };

constexpr int32_t kFirstPosition = 8;
constexpr int32_t kLastPosition = 113;

ShortString Identify(ByteSpan entry, uint16_t entry_len, bool heur) {
  ShortString name;
  if (entry_len < 150 || entry_len > 5000) return name;

  uint16_t reg[kRegisterCount] = {};
  uint16_t mov_count = 0, junk_count = 0;
  int32_t q = 0;
  for (int32_t p = kFirstPosition; p <= kLastPosition; ++p) {
    uint8_t b = entry.At(p);
    uint8_t next = entry.At(p + 1);
    if (b >= 0xB8 && b <= 0xBF) {
      reg[b - 0xB8] = static_cast<uint16_t>(next | (entry.At(p + 2) << 8));
      ++mov_count;
    }
    if ((b == 0xF7 && next == 0xDA) || b == 0x90 || b == 0xA1 || b == 0xF5 || b == 0xF8 ||
        b == 0xF9 || b == 0xFB || b == 0xFC)
      ++junk_count;
    if ((b == 0x75 || b == 0xE2) && next >= 0xC0) {
      q = p;
      break;
    }
  }
  if (q == 0 || mov_count < 2) return name;

  // A loop at position 8 follows no load, so the window below never takes
  // position 0 into a result; it reads as 0 there.
  const uint16_t c8 = Sum8x4(entry, q - 8);
  const uint16_t w = static_cast<uint16_t>(entry.At(q) | (entry.At(q + 1) << 8));
  uint16_t m = 0;
  for (uint16_t v : reg) m = static_cast<uint16_t>(4 * m + (v != 0 ? 1 : 0));
  const uint16_t k = static_cast<uint16_t>(m + w);
  const uint16_t cx = reg[kCX];

  if (junk_count >= 7 && mov_count > 10 && m >= kManyRegisters &&
      ((cx == kQuxCx1 && w == kQuxLoop1) || (cx == kQuxCx2 && w == kQuxLoop2))) {
    name = "EbbelWoi.QUX";
    name += static_cast<char>('a' + (cx & 3));
    return name;
  }
  name = CaseName(k, c8, heur);
  if (junk_count >= 7 && mov_count > 10 && k >= kManyRegisters && name.empty() && heur &&
      cx >= 769 && cx <= 4351 && (w & 0xFF) == 0xE2) {
    name = "Type_EbbelWoi (";
    name += SmallThousands(static_cast<int16_t>(cx));
    name += ")";
    return name;
  }
  if (name.empty() && mov_count < 8 && heur) {
    name = "Type_FamW.";
    name += IntToHex(k, 4);
    name += "-";
    name += IntToHex(c8, 4);
  }
  return name;
}

}  // namespace reference

// Bytes of the decryptor shapes: loads, steps, rotates, loop opcodes and
// displacements, the operations and their ModRM bytes, junk, prefixes.
const uint8_t kShapeBytes[] = {
    0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0x83, 0xC2, 0xC3, 0xC6, 0xC7, 0xEA, 0xEB,
    0xEE, 0xEF, 0x31, 0x04, 0xD1, 0xC0, 0xC8, 0x75, 0xE2, 0xE0, 0xE1, 0xE6, 0xF0, 0xF4, 0xF8,
    0xF9, 0xFA, 0xFB, 0xFC, 0xFF, 0xBF, 0x81, 0x07, 0x2C, 0x2F, 0x34, 0x35, 0x37, 0x74, 0x76,
    0x2E, 0x30, 0x66, 0xAD, 0x28, 0x90, 0xF5, 0x00, 0x01, 0x02, 0xA6, 0xA7, 0x40, 0x43, 0x46,
    0x47, 0x4F, 0x2B, 0x33, 0xD0, 0xD2, 0xDF, 0x10, 0x80, 0x17, 0x06, 0x1E, 0xE8, 0x5E, 0x03,
    0xF7, 0xDA, 0xA1, 0x08, 0x15, 0x13, 0xD3, 0xDC, 0x0F, 0x12, 0x20};

// A buffer whose first Dense bytes are drawn mostly from the shape bytes
// (the rest zeros, random or shape bytes too).
void ShapeBuffer(std::mt19937& rng, einkilo& buf, int dense) {
  int back = static_cast<int>(rng() % 3);
  for (int i = 0; i < kEntryBufSize; ++i)
    buf[i] = back == 0   ? 0
             : back == 1 ? static_cast<uint8_t>(rng())
                         : kShapeBytes[rng() % sizeof(kShapeBytes)];
  for (int i = 0; i < dense && i < kEntryBufSize; ++i)
    buf[i] = rng() % 4 == 0 ? static_cast<uint8_t>(rng()) : kShapeBytes[rng() % sizeof(kShapeBytes)];
}

// Slices of real files, one every Step bytes.
std::vector<std::vector<uint8_t>> FileSlices(size_t step) {
  std::vector<std::vector<uint8_t>> out;
  for (const char* f : {"/proc/self/exe", "/usr/bin/ls", "/usr/bin/bash"}) {
    std::ifstream in(f, std::ios::binary);
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t at = 0; at + 64 < data.size(); at += step) {
      std::vector<uint8_t> s(kEntryBufSize);
      memcpy(s.data(), data.data() + at, std::min<size_t>(kEntryBufSize, data.size() - at));
      out.push_back(std::move(s));
    }
  }
  return out;
}

void ExpectSame(const einkilo& buf, uint16_t len, const char* what, int i) {
  for (bool heur : {false, true}) {
    ShortString want = reference::Identify(EntrySpan(buf), len, heur);
    ShortString got = IdentifyRegisterLoop(EntrySpan(buf), len, heur);
    ASSERT_EQ(std::string(got.c_str()), std::string(want.c_str()))
        << what << " " << i << " len " << len << " heur " << heur;
  }
}

uint16_t Length(std::mt19937& rng) {
  static const uint16_t kEdges[] = {0, 149, 150, 151, 200, 4999, 5000, 5001};
  return rng() % 3 == 0 ? kEdges[rng() % 8] : static_cast<uint16_t>(rng() % 5002);
}

TEST(RegisterLoopReference, SameResults) {
  std::mt19937 rng(2612);
  static einkilo buf;
  int named = 0;
  for (int i = 0; i < 60000; ++i) {
    ShapeBuffer(rng, buf, static_cast<int>(rng() % 130));
    uint16_t len = Length(rng);
    ExpectSame(buf, len, "shapes", i);
    if (!IdentifyRegisterLoop(EntrySpan(buf), len, true).empty()) ++named;
  }
  EXPECT_GT(named, 1000);
  int i = 0;
  for (const auto& s : FileSlices(499)) {
    memcpy(buf, s.data(), kEntryBufSize);
    ExpectSame(buf, i % 2 ? 200 : Length(rng), "file slice", i);
    ++i;
  }
  EXPECT_GT(i, 100);
}

}  // namespace
