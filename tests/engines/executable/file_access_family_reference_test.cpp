// The file-access identifier against a reference copy of its first, plain
// form (a FindHexPattern call per search): both must give the same result
// for random buffers, buffers seeded with the groups' triggers and slices
// of real files, with and without heuristics, over a range of read lengths.
#include <gtest/gtest.h>

#include <string.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "engines/executable/file_access_family.h"
#include "engines/executable/file_access_family_tables.h"
#include "support/constant.h"
#include "support/kstrings.h"
#include "testlib/entry_buffer.h"

namespace {
namespace reference {

using namespace file_access_tables;  // NOLINT: the tables are shared with the product

// ---------------------------------------------------------------------------
// Trigger groups: the searches of each group in order, as data.

struct Search {
  const char* hex;
  const char* alt_hex;  // tried when Hex is not found (same start and window), or nullptr
  From from;
  uint16_t window;      // 0: EntryLen
  Keeps keeps;
};

struct Group {
  char id;
  Search searches[4];
  int search_count;
  SumKind sum;
  int8_t sum_offset;    // the checksum's first byte is at P1 + SumOffset
};

// The first group whose searches all succeed decides.
const Group kGroups[] = {
    {'A',
     {{"b44e", nullptr, From::kStart, 0, Keeps::kP1},
      {"b8023d", nullptr, From::kP1Plus1, 128, Keeps::kP2},
      {"b43e", nullptr, From::kP1PlusP2, 128, Keeps::kNothing},
      {"b440", nullptr, From::kP1PlusP2, 128, Keeps::kNothing}},
     4, SumKind::kSum16x2, 5},
    {'B',
     {{"b44e", nullptr, From::kStart, 0, Keeps::kP1},
      {"b43db002", "b002b43d", From::kP1Plus1, 128, Keeps::kP2},
      {"b43e", nullptr, From::kP1PlusP2, 128, Keeps::kNothing},
      {"b440", nullptr, From::kP1PlusP2, 128, Keeps::kNothing}},
     4, SumKind::kSum16x2, 5},
    {'C',
     {{"e80000", nullptr, From::kStart, 32, Keeps::kP1},
      {"81ee", "81ed", From::kP1Plus1, 18, Keeps::kNothing}},
     2, SumKind::kSum16x2, 2},
    {'D',
     {{"b41aba8000cd21", nullptr, From::kStart, 0, Keeps::kP1},
      {"b80157", nullptr, From::kP1Plus1, 128, Keeps::kNothing}},
     2, SumKind::kSum16x2, 6},
    {'E',
     {{"b80157", nullptr, From::kStart, 0, Keeps::kP1},
      {"b43ecd21", nullptr, From::kP1Plus1, 32, Keeps::kNothing},
      {"b41a", nullptr, From::kStart, 256, Keeps::kP1}},
     3, SumKind::kSum16x2, 0},
    {'F',
     {{"b82012", nullptr, From::kStart, 0, Keeps::kP1},
      {"b81612", nullptr, From::kP1Plus1, 32, Keeps::kNothing},
      {"268a1d", nullptr, From::kP1Plus1, 32, Keeps::kNothing}},
     3, SumKind::kSum16x2, 2},
    {'G',
     {{"c6060001", nullptr, From::kStart, 0, Keeps::kP1},
      {"c7060101", nullptr, From::kP1, 16, Keeps::kNothing}},
     2, SumKind::kSum8x4, 2},
    {'H',
     {{"c7060001", nullptr, From::kStart, 0, Keeps::kP1},
      {"c6060201", nullptr, From::kP1Plus1, 12, Keeps::kNothing}},
     2, SumKind::kSum8x4, 2},
};

uint8_t HexValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
  return static_cast<uint8_t>((c | 0x20) - 'a' + 10);
}

// FindHexPattern of Hex over Entry from position X (its position 1) with
// window Window: the position behind the match counted from X, 0 when not
// found. A start outside the buffer finds nothing.
uint16_t SearchFrom(ByteSpan entry, const char* hex, int32_t x, uint16_t window) {
  uint8_t first = static_cast<uint8_t>(HexValue(hex[0]) * 16 + HexValue(hex[1]));
  uint16_t pos = 0;
  if (!FindHexPattern(entry.From(x), ShortString(hex), first, window, &pos)) return 0;
  return pos;
}

// The first searches of the groups that scan the whole read (from position
// 1, window EntryLen), made together in one pass over the buffer: what each
// would return, without a scan of the buffer per group.
constexpr int kMaxFirstSearches = 8;
constexpr int kMaxPatternBytes = 16;

struct FirstSearches {
  int count = 0;
  const char* hex[kMaxFirstSearches];
  uint8_t bytes[kMaxFirstSearches][kMaxPatternBytes];
  int n[kMaxFirstSearches];
  uint16_t found[kMaxFirstSearches];  // the position behind the first match, 0 for none

  // The index of Hex among the searches, -1 when it is none of them.
  int IndexOf(const char* hex_text) const {
    for (int k = 0; k < count; ++k)
      if (strcmp(hex[k], hex_text) == 0) return k;
    return -1;
  }
};

bool IsWholeReadSearch(const Search& s) {
  return s.from == From::kStart && s.window == 0 && s.alt_hex == nullptr;
}

// Whether the N bytes of Pattern stand at position I of Entry, wholly inside it.
bool MatchesAt(ByteSpan entry, int32_t i, const uint8_t* pattern, int n) {
  if (i + n - 1 > entry.len) return false;
  for (int j = 0; j < n; ++j)
    if (entry.At(i + j) != pattern[j]) return false;
  return true;
}

// Runs every group's first search when it scans the whole read: the lowest
// match starting at positions 1 .. EntryLen - 1, as FindHexPattern finds it.
void RunFirstSearches(ByteSpan entry, uint16_t entry_len, FirstSearches* fs) {
  // Per byte value: 1 when it begins a pattern, 2 when it is a pattern's
  // second byte.
  uint8_t role[256] = {};
  for (const Group& g : kGroups) {
    const Search& s = g.searches[0];
    if (!IsWholeReadSearch(s) || fs->IndexOf(s.hex) >= 0 || fs->count == kMaxFirstSearches)
      continue;
    int k = fs->count++;
    fs->hex[k] = s.hex;
    int n = 0;
    for (const char* h = s.hex; h[0] && h[1] && n < kMaxPatternBytes; h += 2)
      fs->bytes[k][n++] = static_cast<uint8_t>(HexValue(h[0]) * 16 + HexValue(h[1]));
    fs->n[k] = n;
    fs->found[k] = 0;
    role[fs->bytes[k][0]] |= 1;
    role[fs->bytes[k][1]] |= 2;
  }
  int32_t last = entry_len - 1;
  if (last > entry.len) last = entry.len;
  int left = fs->count;
  for (int32_t i = 1; i <= last;) {
    // Every pattern has two bytes or more: when the next byte is neither a
    // second nor a first byte, no match starts here or there.
    while (i + 2 <= last && role[entry.At(i + 1)] == 0 && role[entry.At(i + 3)] == 0) i += 4;
    // The one change to the first form: its skip could land on EntryLen or
    // EntryLen + 1 and take a match that starts there.
    if (i > last) break;
    uint8_t next = role[entry.At(i + 1)];
    if (next == 0) {
      i += 2;
      continue;
    }
    uint8_t b = entry.At(i);
    if ((next & 2) && (role[b] & 1)) {
      for (int k = 0; k < fs->count; ++k) {
        if (fs->found[k] || fs->bytes[k][0] != b || !MatchesAt(entry, i, fs->bytes[k], fs->n[k]))
          continue;
        fs->found[k] = static_cast<uint16_t>(i + fs->n[k]);
        if (--left == 0) return;
      }
    }
    ++i;
  }
}

// Runs the searches of Group; true when all succeed, with *P1 as they leave it.
bool GroupFound(const Group& group, ByteSpan entry, uint16_t entry_len,
                const FirstSearches& first, int32_t* p1) {
  int32_t pos1 = 0, pos2 = 0;
  for (int i = 0; i < group.search_count; ++i) {
    const Search& s = group.searches[i];
    int32_t x = 1;
    switch (s.from) {
      case From::kStart: x = 1; break;
      case From::kP1Plus1: x = pos1 + 1; break;
      case From::kP1PlusP2: x = pos1 + pos2; break;
      case From::kP1: x = pos1; break;
    }
    uint16_t window = s.window ? s.window : entry_len;
    uint16_t found = 0;
    int k = i == 0 && IsWholeReadSearch(s) ? first.IndexOf(s.hex) : -1;
    if (k >= 0) {
      found = first.found[k];
    } else {
      found = SearchFrom(entry, s.hex, x, window);
      if (!found && s.alt_hex) found = SearchFrom(entry, s.alt_hex, x, window);
    }
    if (!found) return false;
    if (s.keeps == Keeps::kP1) pos1 = found;
    if (s.keeps == Keeps::kP2) pos2 = found;
  }
  *p1 = pos1;
  return true;
}

// Whether Hex is found from position 1 of Entry within Window.
bool Found(ByteSpan entry, const char* hex, uint16_t window) {
  return SearchFrom(entry, hex, 1, window) != 0;
}

// Group A: CALL $+3 in front of the loop, else MOV CX,0003h, else neither.
ShortString DecideA(ByteSpan entry, uint16_t c, bool heur) {
  if (Found(entry, "e80000", 64)) return ApplyFamily(kFamFReloc1, c, heur);
  uint16_t p = SearchFrom(entry, "b90300", 10, 128);
  // P counts from position 10, so P + 4 lies two bytes before the match.
  if (p) return ApplyFamily(kFamFile1a, Sum8x4(entry, p + 4), heur);
  return ApplyFamily(kFamFile1b, c, heur);
}

// Group B: with CALL $+3 only a generic name; else the File2 table.
ShortString DecideB(ByteSpan entry, uint16_t c, bool heur) {
  if (Found(entry, "e80000", 64)) {
    if (c == 0 || !heur) return ShortString();
    return Generic(kFReloc2Generic, c);
  }
  return ApplyFamily(kFamFile2, c, heur);
}

// Group C: the File03 table, else the IVP decryptor tail, else generic.
ShortString DecideC(ByteSpan entry, uint16_t entry_len, uint16_t c, bool heur) {
  bool is_key = false;
  ShortString r = ApplyFamily(kFamFile03, c, false, &is_key);
  if (is_key) return r;
  if (entry_len > 64) {
    // The last 80 bytes read: match starts EntryLen - 80 .. EntryLen - 2.
    // A shorter read is searched from position 1 up to the same last start.
    int32_t x = entry_len - 80;
    uint16_t window = 80;
    if (x < 1) {
      x = 1;
      window = static_cast<uint16_t>(entry_len - 1);
    }
    if (SearchFrom(entry, "882743e2", x, window) || SearchFrom(entry, "302446e2", x, window))
      r = "IVP";
  }
  if (r.empty() && heur) r = Generic(kFamFile03.generic, c);
  return r;
}

// Group H: the Dropper2 table, then excluded when the dropper's own
// decryptor tail is present.
ShortString DecideH(ByteSpan entry, uint16_t entry_len, uint16_t c, bool heur) {
  ShortString r = ApplyFamily(kFamDropper2, c, heur);
  if (Found(entry, "fec047e2f861c706", entry_len)) r = " ";
  return r;
}



ShortString Identify(ByteSpan entry, uint16_t entry_len, bool heur) {
  ShortString result;
  if (entry_len < 8) return result;
  FirstSearches first;
  RunFirstSearches(entry, entry_len, &first);
  for (const Group& group : kGroups) {
    int32_t p1 = 0;
    if (!GroupFound(group, entry, entry_len, first, &p1)) continue;
    int32_t at = p1 + group.sum_offset;
    uint16_t c = group.sum == SumKind::kSum16x2 ? Sum16x2(entry, at) : Sum8x4(entry, at);
    switch (group.id) {
      case 'A': result = DecideA(entry, c, heur); break;
      case 'B': result = DecideB(entry, c, heur); break;
      case 'C': result = DecideC(entry, entry_len, c, heur); break;
      case 'D': result = ApplyFamily(kFamDta, c, heur); break;
      case 'E': result = ApplyFamily(kFamFamDumb, c, heur); break;
      case 'F': result = ApplyFamily(kFamInt2Fh, c, heur); break;
      case 'G': result = ApplyFamily(kFamDropper1, c, heur); break;
      case 'H': result = DecideH(entry, entry_len, c, heur); break;
    }
    break;
  }
  if (result == " ") result.Clear();
  return result;
}

}  // namespace reference

// Every trigger of the groups and of their deciding searches.
const char* const kTriggers[] = {
    "b44e",     "b8023d",   "b43e",     "b440",           "b43db002", "b002b43d",
    "e80000",   "81ee",     "81ed",     "b41aba8000cd21", "b80157",   "b43ecd21",
    "b41a",     "b82012",   "b81612",   "268a1d",         "c6060001", "c7060101",
    "c7060001", "c6060201", "b90300",   "882743e2",       "302446e2", "fec047e2f861c706",
};

// The triggers of each group in their order.
const std::vector<std::vector<const char*>> kGroupTriggers = {
    {"b44e", "b8023d", "b43e", "b440"},
    {"b44e", "b43db002", "b43e", "b440"},
    {"b44e", "b002b43d", "b440", "b43e"},
    {"e80000", "81ee"},
    {"e80000", "81ed"},
    {"b41aba8000cd21", "b80157"},
    {"b80157", "b43ecd21", "b41a"},
    {"b41a", "b80157", "b43ecd21"},
    {"b82012", "b81612", "268a1d"},
    {"c6060001", "c7060101"},
    {"c7060001", "c6060201"},
};

struct Sample {
  EntryBuffer buf;
  int32_t span_len;  // the span handed over: usually the whole buffer
};

void Place(EntryBuffer& b, int pos, const char* hex) {
  std::string bytes;
  for (const char* h = hex; h[0] && h[1]; h += 2)
    bytes += static_cast<char>(std::stoi(std::string(h, 2), nullptr, 16));
  uint16_t len = b.len;
  b.Put(pos, bytes);
  b.len = len;
}

class Generator {
 public:
  explicit Generator(uint32_t seed) : rng_(seed) {}
  int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

  uint16_t Length() {
    static const uint16_t kEdges[] = {0, 7, 8, 9, 20, 64, 65, 70, 79, 80, 81, 82, 128, 150, 300,
                                      4999, 5000, 5001};
    if (Uniform(0, 2) == 0) return kEdges[Uniform(0, sizeof(kEdges) / sizeof(kEdges[0]) - 1)];
    return static_cast<uint16_t>(Uniform(0, 5001));
  }

  void Background(EntryBuffer& b) {
    switch (Uniform(0, 3)) {
      case 0: break;  // zeros
      case 1:
        for (uint8_t& c : b.buf) c = static_cast<uint8_t>(Uniform(0, 255));
        break;
      case 2:
        for (uint8_t& c : b.buf) c = static_cast<uint8_t>(Uniform(0, 1));
        break;
      default: {
        // Bytes of the triggers only, so that near misses abound.
        static const uint8_t kBytes[] = {0xB4, 0x4E, 0xB8, 0x02, 0x3D, 0x3E, 0x40, 0xB0, 0xE8, 0x00,
                                         0x81, 0xEE, 0xED, 0x1A, 0xBA, 0x80, 0xCD, 0x21, 0x01,
                                         0x57, 0x20, 0x12, 0x16, 0x26, 0x8A, 0x1D, 0xC6, 0xC7,
                                         0x06, 0xB9, 0x03, 0x88, 0x27, 0x43, 0xE2, 0x30, 0x24,
                                         0x46, 0xFE, 0xC0, 0x47, 0xF8, 0x61};
        for (uint8_t& c : b.buf) c = kBytes[Uniform(0, sizeof(kBytes) - 1)];
      }
    }
  }

  // A buffer with one group's triggers in order at small gaps, and a few
  // triggers anywhere.
  Sample Seeded() {
    Sample s;
    Background(s.buf);
    s.buf.len = Length();
    const auto& group = kGroupTriggers[Uniform(0, static_cast<int>(kGroupTriggers.size()) - 1)];
    int at = Uniform(-20, 5001);
    if (Uniform(0, 3) == 0) at = Uniform(1, 40);
    if (Uniform(0, 3) == 0) at = s.buf.len - Uniform(-4, 120);
    for (const char* t : group) {
      if (Uniform(0, 7) == 0) continue;  // a missing trigger
      Place(s.buf, at, t);
      at += static_cast<int>(strlen(t)) / 2 + Uniform(-3, 40);
    }
    int extra = Uniform(0, 6);
    for (int i = 0; i < extra; ++i) {
      int pos = Uniform(0, 3) == 0 ? Uniform(1, 100) : Uniform(-10, 5010);
      if (Uniform(0, 3) == 0) pos = s.buf.len - Uniform(-8, 90);
      Place(s.buf, pos, kTriggers[Uniform(0, sizeof(kTriggers) / sizeof(kTriggers[0]) - 1)]);
    }
    s.span_len = Uniform(0, 9) == 0 ? Uniform(0, kEntryBufSize) : kEntryBufSize;
    return s;
  }

  Sample Random() {
    Sample s;
    Background(s.buf);
    s.buf.len = Length();
    s.span_len = kEntryBufSize;
    return s;
  }

 private:
  std::mt19937 rng_;
};

void ExpectSame(const Sample& s, const char* what, int i) {
  ByteSpan span = EntrySpan(s.buf.buf);
  span.len = s.span_len;
  for (bool heur : {false, true}) {
    ShortString want = reference::Identify(span, s.buf.len, heur);
    ShortString got = IdentifyFileAccessFamily(span, s.buf.len, heur);
    ASSERT_EQ(std::string(got.c_str()), std::string(want.c_str()))
        << what << " " << i << " len " << s.buf.len << " span " << s.span_len << " heur " << heur;
  }
}

TEST(FileAccessFamilyReference, SameResultsOnRandomAndSeededBuffers) {
  Generator gen(20261226);
  int named = 0;
  for (int i = 0; i < 4000; ++i) ExpectSame(gen.Random(), "random", i);
  for (int i = 0; i < 40000; ++i) {
    Sample s = gen.Seeded();
    ExpectSame(s, "seeded", i);
    ByteSpan span = EntrySpan(s.buf.buf);
    span.len = s.span_len;
    if (!IdentifyFileAccessFamily(span, s.buf.len, true).empty()) ++named;
  }
  // The seeded buffers reach the groups' decisions, not only their misses.
  EXPECT_GT(named, 5000);
}

TEST(FileAccessFamilyReference, SameResultsOnSlicesOfRealFiles) {
  std::vector<std::string> files = {"/proc/self/exe", "/usr/bin/ls", "/usr/bin/bash",
                                    "/usr/lib/x86_64-linux-gnu/libc.so.6"};
  Generator gen(7);
  int slices = 0;
  for (const std::string& f : files) {
    std::ifstream in(f, std::ios::binary);
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (data.size() < 64) continue;
    for (size_t at = 0; at < data.size(); at += 997) {
      Sample s;
      size_t take = std::min<size_t>(kEntryBufSize, data.size() - at);
      memcpy(s.buf.buf, data.data() + at, take);
      s.buf.len = (slices % 3 == 0) ? gen.Length() : static_cast<uint16_t>(take);
      s.span_len = kEntryBufSize;
      ExpectSame(s, f.c_str(), static_cast<int>(at));
      ++slices;
    }
  }
  EXPECT_GT(slices, 100);
}

}  // namespace
