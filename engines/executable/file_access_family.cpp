#include "engines/executable/file_access_family.h"

#include <string.h>

#include "engines/executable/file_access_family_tables.h"
#include "support/kstrings.h"

namespace {

using namespace file_access_tables;  // NOLINT: the tables this identifier reads

// ---------------------------------------------------------------------------
// Trigger patterns and their search.

constexpr int kMaxPatternBytes = 8;

constexpr uint8_t HexValue(char c) {
  return c >= '0' && c <= '9' ? static_cast<uint8_t>(c - '0')
                              : static_cast<uint8_t>((c | 0x20) - 'a' + 10);
}

// A trigger pattern: the bytes of its hex text, decoded when compiled.
struct Pattern {
  uint8_t n = 0;  // 0: no pattern
  uint8_t bytes[kMaxPatternBytes] = {};

  constexpr Pattern() = default;
  constexpr Pattern(const char* hex) {  // NOLINT: written as hex text in the tables
    if (!hex) return;
    while (n < kMaxPatternBytes && hex[2 * n] && hex[2 * n + 1]) {
      bytes[n] = static_cast<uint8_t>(HexValue(hex[2 * n]) * 16 + HexValue(hex[2 * n + 1]));
      ++n;
    }
  }
  constexpr bool operator==(const Pattern& o) const {
    if (n != o.n) return false;
    for (int i = 0; i < n; ++i)
      if (bytes[i] != o.bytes[i]) return false;
    return true;
  }
};

// The lowest position from From to To (both clipped to S) whose byte is V;
// 0 when there is none. The one scan of raw bytes: memchr over the span's
// own bytes, bounded by its length.
int32_t FindByte(ByteSpan s, int32_t from, int32_t to, uint8_t v) {
  if (from < 1) from = 1;
  if (to > s.len) to = s.len;
  if (from > to) return 0;
  const void* hit = memchr(s.data + (from - 1), v, static_cast<size_t>(to - from + 1));
  return hit ? static_cast<int32_t>(static_cast<const uint8_t*>(hit) - s.data) + 1 : 0;
}

// Whether Pattern stands at position I of S, wholly inside it.
bool MatchesAt(ByteSpan s, int32_t i, const Pattern& pattern) {
  if (i < 1 || i + pattern.n - 1 > s.len) return false;
  for (int j = 1; j < pattern.n; ++j)
    if (s.At(i + j) != pattern.bytes[j]) return false;
  return s.At(i) == pattern.bytes[0];
}

// The last start of Pattern in a search of S with window Window: below the
// window, and with the whole match inside S.
int32_t LastStart(ByteSpan s, const Pattern& pattern, int32_t window) {
  int32_t last = window - 1;
  if (last > s.len - pattern.n + 1) last = s.len - pattern.n + 1;
  return last;
}

// FindHexPattern of Pattern (its first byte the candidate byte) over Entry
// from position X (its position 1) with window Window: the position behind
// the lowest match counted from X, 0 when not found. A start outside the
// buffer finds nothing.
uint16_t SearchFrom(ByteSpan entry, const Pattern& pattern, int32_t x, int32_t window) {
  const ByteSpan part = entry.From(x);
  const int32_t last = LastStart(part, pattern, window);
  for (int32_t i = 1; i <= last; ++i) {
    i = FindByte(part, i, last, pattern.bytes[0]);
    if (i == 0) return 0;
    if (MatchesAt(part, i, pattern)) return static_cast<uint16_t>(i + pattern.n);
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Trigger groups: the searches of each group in order, as data.

struct Search {
  Pattern hex;
  Pattern alt_hex;      // tried when Hex is not found (same start and window), or none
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
constexpr Group kGroups[] = {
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
constexpr int kGroupCount = sizeof(kGroups) / sizeof(kGroups[0]);

// The groups' first searches that scan the whole read (from position 1,
// window EntryLen), each pattern once, and which of them each group starts
// with (-1: a search of its own). The patterns are sorted into classes that
// share a key byte at the same offset, one scan of the buffer per class: by
// their first byte, and a pattern whose first byte is its own by its second
// byte where another such pattern has the same one.
struct WholeReadPlan {
  int count = 0;
  Pattern patterns[kGroupCount];
  int8_t of_group[kGroupCount] = {};
  int8_t class_of[kGroupCount] = {};   // the class of each pattern
  int class_count = 0;
  uint8_t class_byte[kGroupCount] = {};    // the key byte of each class
  uint8_t class_offset[kGroupCount] = {};  // its offset in the patterns (0 or 1)
  int8_t class_size[kGroupCount] = {};
  int8_t class_members[kGroupCount][kGroupCount] = {};
};

constexpr WholeReadPlan MakeWholeReadPlan() {
  WholeReadPlan plan;
  for (int g = 0; g < kGroupCount; ++g) {
    const Search& s = kGroups[g].searches[0];
    plan.of_group[g] = -1;
    if (s.from != From::kStart || s.window != 0 || s.alt_hex.n != 0) continue;
    int k = 0;
    while (k < plan.count && !(plan.patterns[k] == s.hex)) ++k;
    if (k == plan.count) plan.patterns[plan.count++] = s.hex;
    plan.of_group[g] = static_cast<int8_t>(k);
  }
  auto first_shared = [&plan](int k) {
    for (int m = 0; m < plan.count; ++m)
      if (m != k && plan.patterns[m].bytes[0] == plan.patterns[k].bytes[0]) return true;
    return false;
  };
  for (int k = 0; k < plan.count; ++k) {
    const Pattern& pattern = plan.patterns[k];
    uint8_t offset = 0;
    if (!first_shared(k)) {
      for (int m = 0; m < plan.count; ++m)
        if (m != k && !first_shared(m) && plan.patterns[m].bytes[1] == pattern.bytes[1]) offset = 1;
    }
    const uint8_t key = pattern.bytes[offset];
    int c = 0;
    while (c < plan.class_count && !(plan.class_byte[c] == key && plan.class_offset[c] == offset))
      ++c;
    if (c == plan.class_count) {
      plan.class_byte[c] = key;
      plan.class_offset[c] = offset;
      ++plan.class_count;
    }
    plan.class_of[k] = static_cast<int8_t>(c);
    plan.class_members[c][plan.class_size[c]++] = static_cast<int8_t>(k);
  }
  return plan;
}
constexpr WholeReadPlan kWholeRead = MakeWholeReadPlan();

// The results of the whole-read searches, each made when a group first
// needs it: the searches of one class are made together in one scan of its
// key byte's occurrences.
class WholeReadSearches {
 public:
  WholeReadSearches(ByteSpan entry, uint16_t entry_len) : entry_(entry), entry_len_(entry_len) {}

  // What FindHexPattern from position 1 with window EntryLen returns for
  // the plan's pattern K.
  uint16_t Found(int k) {
    const int c = kWholeRead.class_of[k];
    if (!scanned_[c]) Scan(c);
    return found_[k];
  }

 private:
  void Scan(int c) {
    scanned_[c] = true;
    const uint8_t key = kWholeRead.class_byte[c];
    const int offset = kWholeRead.class_offset[c];
    const int other = 1 - offset;  // the offset of the byte tested next
    const int size = kWholeRead.class_size[c];
    const int8_t* members = kWholeRead.class_members[c];
    int32_t last[kGroupCount] = {};
    int32_t scan_to = 0;
    for (int j = 0; j < size; ++j) {
      last[j] = LastStart(entry_, kWholeRead.patterns[members[j]], entry_len_);
      if (last[j] > scan_to) scan_to = last[j];
    }
    int left = size;
    // H: a position of the key byte; I = H - Offset, the match start.
    for (int32_t h = FindByte(entry_, 1 + offset, scan_to + offset, key); h != 0;
         h = FindByte(entry_, h + 1, scan_to + offset, key)) {
      const int32_t i = h - offset;
      const uint8_t next = entry_.At(i + other);
      for (int j = 0; j < size; ++j) {
        const int k = members[j];
        const Pattern& pattern = kWholeRead.patterns[k];
        if (found_[k] || next != pattern.bytes[other] || i > last[j] || !MatchesAt(entry_, i, pattern))
          continue;
        found_[k] = static_cast<uint16_t>(i + pattern.n);
        if (--left == 0) return;
      }
    }
  }

  ByteSpan entry_;
  uint16_t entry_len_;
  bool scanned_[kGroupCount] = {};
  uint16_t found_[kGroupCount] = {};
};

// Runs the searches of group G; true when all succeed, with *P1 as they leave it.
bool GroupFound(int g, ByteSpan entry, uint16_t entry_len, WholeReadSearches* whole,
                int32_t* p1) {
  const Group& group = kGroups[g];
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
    if (i == 0 && kWholeRead.of_group[g] >= 0) {
      found = whole->Found(kWholeRead.of_group[g]);
    } else {
      found = SearchFrom(entry, s.hex, x, window);
      if (!found && s.alt_hex.n) found = SearchFrom(entry, s.alt_hex, x, window);
    }
    if (!found) return false;
    if (s.keeps == Keeps::kP1) pos1 = found;
    if (s.keeps == Keeps::kP2) pos2 = found;
  }
  *p1 = pos1;
  return true;
}

// Whether Pattern is found from position 1 of Entry within Window.
bool Found(ByteSpan entry, const Pattern& pattern, uint16_t window) {
  return SearchFrom(entry, pattern, 1, window) != 0;
}

// The patterns the deciding groups look for.
constexpr Pattern kCallPlus3("e80000");
constexpr Pattern kMovCx3("b90300");
constexpr Pattern kIvpTail1("882743e2");
constexpr Pattern kIvpTail2("302446e2");
constexpr Pattern kDropper2Tail("fec047e2f861c706");

// Group A: CALL $+3 in front of the loop, else MOV CX,0003h, else neither.
ShortString DecideA(ByteSpan entry, uint16_t c, bool heur) {
  if (Found(entry, kCallPlus3, 64)) return ApplyFamily(kFamFReloc1, c, heur);
  uint16_t p = SearchFrom(entry, kMovCx3, 10, 128);
  // P counts from position 10, so P + 4 lies two bytes before the match.
  if (p) return ApplyFamily(kFamFile1a, Sum8x4(entry, p + 4), heur);
  return ApplyFamily(kFamFile1b, c, heur);
}

// Group B: with CALL $+3 only a generic name; else the File2 table.
ShortString DecideB(ByteSpan entry, uint16_t c, bool heur) {
  if (Found(entry, kCallPlus3, 64)) {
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
    if (SearchFrom(entry, kIvpTail1, x, window) || SearchFrom(entry, kIvpTail2, x, window))
      r = "IVP";
  }
  if (r.empty() && heur) r = Generic(kFamFile03.generic, c);
  return r;
}

// Group H: the Dropper2 table, then excluded when the dropper's own
// decryptor tail is present.
ShortString DecideH(ByteSpan entry, uint16_t entry_len, uint16_t c, bool heur) {
  ShortString r = ApplyFamily(kFamDropper2, c, heur);
  if (Found(entry, kDropper2Tail, entry_len)) r = " ";
  return r;
}

}  // namespace

ShortString IdentifyFileAccessFamily(ByteSpan entry, uint16_t entry_len, bool heur) {
  ShortString result;
  if (entry_len < 8) return result;
  WholeReadSearches whole(entry, entry_len);
  for (int g = 0; g < kGroupCount; ++g) {
    const Group& group = kGroups[g];
    int32_t p1 = 0;
    if (!GroupFound(g, entry, entry_len, &whole, &p1)) continue;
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

ShortString FileAccessChainStep(einkilo& buf, uint16_t entry_len, bool heur) {
  return IdentifyFileAccessFamily(EntrySpan(buf), entry_len, heur);
}
