// The trivial-family identifier against a reference copy of its first form
// (each pattern search through FindHexPattern): both must give the same
// name and leave the same bytes in the buffer (the identifier rewrites
// instruction forms once its trigger holds) for random buffers, buffers
// dense in the family's trigger and score bytes, slices of real files,
// with and without heuristics, over read lengths across the range.
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "engines/executable/trivial_family.h"
#include "engines/executable/trivial_family_tables.h"
#include "support/constant.h"
#include "support/kstrings.h"

namespace {
namespace reference {

using namespace trivial_family_tables;

// ---------------------------------------------------------------------------
// Whether condition C holds at position P of S.
bool Holds(ByteSpan s, int32_t p, const Cond& c) {
  uint8_t b = s.At(p + c.at);
  switch (c.op) {
    case Op::kNone:
      return true;
    case Op::kIs:
      for (int i = 0; i < c.n; ++i)
        if (b == c.v[i]) return true;
      return false;
    case Op::kBelow:
      return b < c.v[0];
    case Op::kAbove:
      return b > c.v[0];
    case Op::kPair: {
      uint8_t next = s.At(p + c.at + 1);
      for (int i = 0; i < c.n; ++i)
        if (b == c.v[2 * i] && next == c.v[2 * i + 1]) return true;
      return false;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------
// Pattern searches.

// A search: found when one of its patterns occurs with its first byte at a
// position below Size (0: below the count of bytes read); the effect is
// applied once.
struct Search {
  const char* hex[3];
  uint16_t size;
  int8_t score;
  uint8_t copy;
  uint8_t flags;
};

// These set the trigger when found.
constexpr Search kTriggerSearches[] = {
    {{"f3a4c380fc"}, 170, 1, 0, 0},
    {{"2a2e455845434f4d"}, 170, 1, 0, 0},
    {{"cd2780fc4b75"}, 170, 1, 0, kSillyR},
    {{"cd219387d6b440cd21"}, 30, 1, 0, 0},
};
// Asked only while there is no trigger: a companion's EXEC.
constexpr Search kCompanionSearch = {{"b8004bcd21", "b44dcd21b44ccd21"}, 170, 0, 0, kCompanion};

constexpr Search kLateSearches[] = {
    {{"b740ba000193"}, 170, 2, 0, 0},
    {{"b82435cd21"}, 170, 2, 0, 0},
    {{"e80100c3bb"}, 170, 2, 0, 0},
    {{"ba0001b440"}, 170, 1, 0, 0},
    {{"803de874"}, 170, 1, 0, kSillyR},
    {{"b43fb90300", "e800005d81ed"}, 0, 1, kCopyBoth, 0},
    {{"66c705636f6d20cd21", "b45bb90001cd2172", "2a2e652a00636f00"}, 0, 3, kCopyBoth, kCompanion},
    {{"b80001ffe0"}, 0, 2, 0, 0},
};

// ---------------------------------------------------------------------------

bool StartsWith(ByteSpan s, const uint8_t* bytes, int n) {
  for (int i = 0; i < n; ++i)
    if (s.At(1 + i) != bytes[i]) return false;
  return true;
}

uint8_t HexValue(char c) {
  return static_cast<uint8_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
}

// Finds Hex with its first byte in the window; Pos is set behind the match.
bool Find(ByteSpan s, const char* hex, uint16_t size, uint16_t* pos) {
  uint8_t first = static_cast<uint8_t>(HexValue(hex[0]) * 16 + HexValue(hex[1]));
  // Without the first byte at a position below Size there is no match.
  int32_t window = size - 1 < s.len ? size - 1 : s.len;
  if (window <= 0 || !memchr(s.data, first, static_cast<size_t>(window))) {
    *pos = 0;
    return false;
  }
  return FindHexPattern(s, ShortString(hex), first, size, pos);
}

bool Found(ByteSpan s, const Search& search, uint16_t len) {
  uint16_t size = search.size ? search.size : len;
  uint16_t pos = 0;
  for (const char* hex : search.hex)
    if (hex && Find(s, hex, size, &pos)) return true;
  return false;
}

// The working counts of one call.
struct Counts {
  uint16_t score = 0;
  uint16_t calls = 0;
  uint16_t int3 = 0;
  uint8_t copy = 0;
  uint8_t flags = 0;

  void Add(int8_t delta) {
    if (delta >= 0) {
      score = static_cast<uint16_t>(score + delta);
    } else {
      for (int i = 0; i < -delta; ++i)
        if (score > 0) --score;
    }
  }
  void Apply(int8_t delta, uint8_t more_calls, uint8_t copy_bits, uint8_t flag_bits) {
    Add(delta);
    calls = static_cast<uint16_t>(calls + more_calls);
    copy |= copy_bits;
    flags |= flag_bits;
  }
};

// Sets the byte at position P of Buf (inside the buffer only).
void Put(einkilo& buf, int32_t p, uint8_t v) {
  if (p >= 1 && p <= kEntryBufSize) buf[p - 1] = v;
}

// The file-mask scan: ")", "*" or "?", a dot, a name character and a zero
// byte behind a printable one within the next four bytes.
bool HasFileMask(ByteSpan s, uint16_t len) {
  int32_t last = len < s.len ? len : s.len;
  for (int32_t p = 2; p <= last; ++p) {
    // The next dot inside the span's bytes.
    const void* dot = memchr(s.data + (p - 1), 0x2E, static_cast<size_t>(last - p + 1));
    if (!dot) return false;
    p = static_cast<int32_t>(static_cast<const uint8_t*>(dot) - s.data) + 1;
    uint8_t next = s.At(p + 1), before = s.At(p - 1);
    if (next <= 0x20 || next >= 0x7B || s.At(p + 2) > 0x7B) continue;
    if (before != 0x29 && before != 0x2A && before != 0x3F) continue;
    for (int32_t k = 2; k <= 4; ++k)
      if (s.At(p + k) == 0x00 && s.At(p + k - 1) > 0x20) return true;
  }
  return false;
}

// The four searches that accept code the counts left out: open, read, write
// and close one behind the other.
bool HasOpenReadWriteClose(ByteSpan s) {
  uint16_t pos = 0;
  if (!Find(s, "b8023d", 190, &pos)) return false;
  int32_t p = pos;
  if (!Find(s.From(p), "b43f", 64, &pos)) return false;
  int32_t q = p + pos - 1;
  if (!Find(s.From(q + 1), "b440", 64, &pos)) return false;
  return Find(s.From(p), "b43e", 64, &pos);
}


ShortString IdentifyTrivialFamily(einkilo& buf, bool heur, uint16_t len) {
  ByteSpan s = EntrySpan(buf);

  for (const EntryRow& row : kEntryRows)
    if (StartsWith(s, row.bytes, row.n)) return row.name ? ShortString(row.name) : ShortString();

  // The trigger.
  Counts n;
  bool trigger = len >= 2 && HasFileMask(s, len);
  for (const auto& mask : kEntryMasks)
    if (StartsWith(s, mask, 4)) trigger = true;
  for (const Search& search : kTriggerSearches) {
    if (!Found(s, search, len)) continue;
    trigger = true;
    n.Apply(search.score, 0, search.copy, search.flags);
  }
  if (!trigger && Found(s, kCompanionSearch, len)) {
    trigger = true;
    n.flags |= kCompanion;
  }
  if (!trigger) return ShortString();

  // The score over the first 170 positions; the rewrites change what the
  // tests after them see.
  for (int32_t p = 1; p <= 170; ++p) {
    for (const ScoreTest& t : kScoreTests) {
      if (t.before && p >= t.before) continue;
      bool holds = true;
      for (const Cond& c : t.c) {
        if (c.op == Op::kNone) break;
        if (!Holds(s, p, c)) {
          holds = false;
          break;
        }
      }
      if (!holds) continue;
      switch (t.action) {
        case Action::kScore:
          n.Apply(t.score, t.calls, t.copy, t.flags);
          n.int3 = static_cast<uint16_t>(n.int3 + t.int3);
          break;
        case Action::kBurger: {
          uint8_t b8 = s.At(p + 8), b9 = s.At(p + 9);
          if (b8 == 0x26 && (b9 == 0xA2 || b9 == 0xA3)) return ShortString("Burger");
          ShortString name("Type Burger.");
          name += IntToHex(Sum16x2(s, p + 6), 4);
          return name;
        }
        case Action::kRewriteMovBh:
          Put(buf, p + 2, s.At(p + 1));
          Put(buf, p + 1, 0xB4);
          Put(buf, p, 0x90);
          break;
        case Action::kRewriteMovCx:
          Put(buf, p + 3, s.At(p + 2));
          Put(buf, p + 2, s.At(p + 1));
          Put(buf, p + 1, 0xB8);
          Put(buf, p, 0x90);
          break;
      }
    }
  }

  for (const auto& bytes : kEntryBonus) {
    if (StartsWith(s, bytes, 4)) {
      n.Apply(3, 1, 0, 0);
      break;
    }
  }
  if ((s.At(6) & 0xCD) == 0xCD && (s.At(7) & 0x21) == 0x21 && (s.At(8) & 0xB4) == 0xB4) n.Apply(1, 1, 0, 0);
  static const uint8_t kFindFirst[4] = {0xB4, 0x4E, 0xB1, 0x20};
  if (StartsWith(s, kFindFirst, 4)) n.Add(1);
  for (const Search& search : kLateSearches)
    if (Found(s, search, len)) n.Apply(search.score, 0, search.copy, search.flags);

  // The decision.
  if (n.score < 2 || n.calls < 2) return ShortString();
  if (n.copy == kCopyXor && n.calls > 8) return ShortString();
  bool accepted = (n.score > 4 || (n.score > 2 && n.copy == kCopyBoth)) && (n.calls > 2 || n.int3 > 4);
  if (!accepted && !HasOpenReadWriteClose(s)) return ShortString();

  ShortStr<80> name(n.copy == kCopyBoth ? "Tiny" : "Trivial");
  if (n.flags & kSillyR) name = "SillyR";
  if (n.flags & kCompanion) name = "Companion";
  ShortString tag = ::GetKitTag(buf, len);
  if (!tag.empty()) name = tag;

  // The length instruction (MOV CL or MOV CX) and the 16 bytes in front of
  // it; bytes before position 1 count as 0.
  int32_t at = 171;
  bool has_length = false;
  int16_t length = 0;
  for (int32_t p = 4; p <= 171; ++p) {
    if (s.At(p) == 0xB1) {
      length = s.At(p + 1);
    } else if (s.At(p) == 0xB9) {
      length = static_cast<int16_t>(s.WordAt(p + 1));
    } else {
      continue;
    }
    at = p;
    has_length = true;
    break;
  }
  uint16_t c = Sum16x2(s, at - 16);
  bool listed = false;
  for (const FamilyRow& row : kFamilyTable) {
    if (row.c == c) {
      name = row.name;
      listed = true;
      break;
    }
  }
  if (!listed && heur) {
    name += "-";
    name += IntToHex(c, 4);
  }
  if (has_length && length > 24 && length < 1000) {
    name += " (";
    name += SmallThousands(length);
    name += ")";
  }
  return name;
}

}  // namespace reference

std::string Text(const ShortString& s) { return std::string(s.data(), s.size()); }

// The bytes the family's searches and tests look for, so that random
// buffers built from them reach the triggers, the score and the decision.
const std::vector<uint8_t> kTriggerBytes = {
    0x2A, 0x2E, 0x3F, 0x29, 0x00, 0x63, 0x6F, 0x43, 0x4F, 0x65, 0x45, 0x58, 0x4D, 0xF3, 0xA4, 0xC3, 0x80,
    0xFC, 0xCD, 0x27, 0x4B, 0x75, 0x21, 0x93, 0x87, 0xD6, 0xB4, 0x40, 0xB8, 0x4D, 0x4C, 0xB7, 0xBA,
    0x01, 0x35, 0x24, 0xE8, 0xBB, 0x3D, 0x74, 0x3F, 0xB9, 0x03, 0x5D, 0x81, 0xED, 0x66, 0xC7, 0x05,
    0x6D, 0x20, 0x5B, 0x72, 0xFF, 0xE0, 0x02, 0x3E, 0x3C, 0x4E, 0x90, 0x26, 0xA2, 0xA3, 0x91, 0x9E,
    0x8D, 0x96, 0x42, 0x43, 0x57, 0xB0, 0x33, 0xC9, 0xD2, 0xB1, 0x99, 0x9C, 0x2E, 0xCC, 0x1A, 0x25,
    0xBF, 0xA5, 0x8B, 0xD8, 0x09, 0x3B, 0x82, 0x1F, 0x61, 0xCF, 0xEA, 0xEB, 0xE5, 0xF7, 0x5A, 0x10,
};

// Snippets that complete a trigger, a score or the decision when placed
// into a buffer.
const std::vector<std::vector<uint8_t>> kSnippets = {
    {0x2A, 0x2E, 0x63, 0x6F, 0x6D, 0x00},                    // *.com
    {0x2A, 0x2E, 0x43, 0x4F, 0x4D, 0x00},                    // *.COM
    {0x2A, 0x2E, 0x45, 0x58, 0x45, 0x43, 0x4F, 0x4D},        // *.EXECOM
    {0xF3, 0xA4, 0xC3, 0x80, 0xFC},
    {0xCD, 0x27, 0x80, 0xFC, 0x4B, 0x75},
    {0xCD, 0x21, 0x93, 0x87, 0xD6, 0xB4, 0x40, 0xCD, 0x21},
    {0xB8, 0x00, 0x4B, 0xCD, 0x21},
    {0xB4, 0x4D, 0xCD, 0x21, 0xB4, 0x4C, 0xCD, 0x21},
    {0xB4, 0x4E, 0xCD, 0x21},
    {0xB4, 0x3D, 0xCD, 0x21},
    {0xB4, 0x40, 0xCD, 0x21},
    {0xB4, 0x3E, 0xCD, 0x21},
    {0xB8, 0x02, 0x3D, 0xB4, 0x3F, 0xB4, 0x40, 0xB4, 0x3E},
    {0xB8, 0x02, 0x3D, 0xCD, 0x21, 0xB4, 0x3F, 0xCD, 0x21, 0xB4, 0x40, 0xCD, 0x21, 0xB4, 0x3E, 0xCD, 0x21},
    {0xB7, 0x40, 0x93},
    {0xB9, 0x20, 0x00, 0x91},
    {0xB7, 0x40, 0xBA, 0x00, 0x01, 0x93},
    {0xB8, 0x24, 0x35, 0xCD, 0x21},
    {0xE8, 0x01, 0x00, 0xC3, 0xBB},
    {0xBA, 0x00, 0x01, 0xB4, 0x40},
    {0x80, 0x3D, 0xE8, 0x74},
    {0xB4, 0x3F, 0xB9, 0x03, 0x00},
    {0xE8, 0x00, 0x00, 0x5D, 0x81, 0xED},
    {0x66, 0xC7, 0x05, 0x63, 0x6F, 0x6D, 0x20, 0xCD, 0x21},
    {0xB4, 0x5B, 0xB9, 0x00, 0x01, 0xCD, 0x21, 0x72},
    {0x2A, 0x2E, 0x65, 0x2A, 0x00, 0x63, 0x6F, 0x00},
    {0xB8, 0x00, 0x01, 0xFF, 0xE0},
    {0x90, 0xB8, 0x00, 0x00, 0x26, 0xA2},
    {0xBF, 0x00, 0x01, 0xA4},
    {0x33, 0xC9, 0x33, 0xD2, 0xB4, 0x42},
    {0xB8, 0x00, 0x42},
    {0xB1, 0x80, 0xF3, 0xA4},
    {0xB9, 0x20, 0x01},
};

struct Case {
  std::vector<uint8_t> bytes;  // kEntryBufSize bytes
  uint16_t len;
};

// Expects the same name and the same buffer afterwards from both forms.
void ExpectSame(const Case& c, bool heur, int* named, int* rewritten) {
  einkilo a, b;
  memcpy(a, c.bytes.data(), kEntryBufSize);
  memcpy(b, c.bytes.data(), kEntryBufSize);
  const std::string want = Text(reference::IdentifyTrivialFamily(a, heur, c.len));
  const std::string got = Text(IdentifyTrivialFamily(b, heur, c.len));
  ASSERT_EQ(got, want) << "len " << c.len << " heur " << heur;
  ASSERT_EQ(memcmp(a, b, kEntryBufSize), 0) << "len " << c.len << " heur " << heur;
  if (!want.empty()) ++*named;
  if (memcmp(a, c.bytes.data(), kEntryBufSize) != 0) ++*rewritten;
}

uint16_t RandomLen(std::mt19937& rng) {
  switch (rng() % 4) {
    case 0: return static_cast<uint16_t>(rng() % 200);
    case 1: return static_cast<uint16_t>(rng() % 64 + 160);
    case 2: return static_cast<uint16_t>(kEntryBufSize - rng() % 3);
    default: return static_cast<uint16_t>(rng() % (kEntryBufSize + 1));
  }
}

std::vector<Case> Cases() {
  std::vector<Case> out;
  std::mt19937 rng(4112);
  // Random bytes.
  for (int i = 0; i < 400; ++i) {
    Case c{std::vector<uint8_t>(kEntryBufSize), RandomLen(rng)};
    for (uint8_t& x : c.bytes) x = static_cast<uint8_t>(rng());
    out.push_back(std::move(c));
  }
  // Zeros and 0xFF.
  out.push_back(Case{std::vector<uint8_t>(kEntryBufSize, 0), kEntryBufSize});
  out.push_back(Case{std::vector<uint8_t>(kEntryBufSize, 0xFF), 100});
  // Dense in the family's bytes, with snippets at random places, often near
  // the start, the window ends (30, 170, 190) and the read length.
  for (int i = 0; i < 6000; ++i) {
    Case c{std::vector<uint8_t>(kEntryBufSize), RandomLen(rng)};
    const int dense = static_cast<int>(rng() % 4);
    for (uint8_t& x : c.bytes)
      x = (rng() % 4 < static_cast<uint32_t>(dense)) ? kTriggerBytes[rng() % kTriggerBytes.size()]
                                                      : static_cast<uint8_t>(rng());
    const int snippets = static_cast<int>(rng() % 12);
    for (int k = 0; k < snippets; ++k) {
      const std::vector<uint8_t>& sn = kSnippets[rng() % kSnippets.size()];
      int at;
      switch (rng() % 4) {
        case 0: at = static_cast<int>(rng() % 20); break;
        case 1: at = static_cast<int>(rng() % 200); break;
        case 2: at = std::max(0, static_cast<int>(c.len) - 12 + static_cast<int>(rng() % 16)); break;
        default: at = static_cast<int>(rng() % kEntryBufSize); break;
      }
      for (size_t j = 0; j < sn.size() && at + j < kEntryBufSize; ++j) c.bytes[at + j] = sn[j];
    }
    out.push_back(std::move(c));
  }
  // Slices of real files.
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

TEST(TrivialFamilyReference, SameNamesAndRewrites) {
  int named = 0, rewritten = 0;
  for (const Case& c : Cases()) {
    for (bool heur : {false, true}) {
      ExpectSame(c, heur, &named, &rewritten);
      if (HasFatalFailure()) return;
    }
  }
  // The cases reach the names and the rewrites, not only the early "".
  EXPECT_GT(named, 100);
  EXPECT_GT(rewritten, 100);
}

}  // namespace
