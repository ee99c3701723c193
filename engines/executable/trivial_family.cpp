#include "engines/executable/trivial_family.h"

#include <string.h>

#include "engines/executable/trivial_family_tables.h"
#include "support/kstrings.h"

namespace {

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

// A pattern's bytes, decoded from its hex text when compiled.
constexpr int kMaxPatternBytes = 10;
struct Pattern {
  uint8_t n = 0;
  uint8_t b[kMaxPatternBytes] = {};
};

constexpr uint8_t HexDigit(char c) {
  return static_cast<uint8_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
}
constexpr Pattern P(const char* hex) {
  Pattern p;
  while (hex[2 * p.n] && hex[2 * p.n + 1] && p.n < kMaxPatternBytes) {
    p.b[p.n] = static_cast<uint8_t>(HexDigit(hex[2 * p.n]) * 16 + HexDigit(hex[2 * p.n + 1]));
    ++p.n;
  }
  return p;
}

// A search: found when one of its patterns occurs with its first byte at a
// position below Size (0: below the count of bytes read); the effect is
// applied once.
struct Search {
  Pattern pattern[3];
  uint16_t size;
  int8_t score;
  uint8_t copy;
  uint8_t flags;
};

// These set the trigger when found.
constexpr Search kTriggerSearches[] = {
    {{P("f3a4c380fc")}, 170, 1, 0, 0},
    {{P("2a2e455845434f4d")}, 170, 1, 0, 0},
    {{P("cd2780fc4b75")}, 170, 1, 0, kSillyR},
    {{P("cd219387d6b440cd21")}, 30, 1, 0, 0},
};
// Asked only while there is no trigger: a companion's EXEC.
constexpr Search kCompanionSearch = {{P("b8004bcd21"), P("b44dcd21b44ccd21")}, 170, 0, 0, kCompanion};

constexpr Search kLateSearches[] = {
    {{P("b740ba000193")}, 170, 2, 0, 0},
    {{P("b82435cd21")}, 170, 2, 0, 0},
    {{P("e80100c3bb")}, 170, 2, 0, 0},
    {{P("ba0001b440")}, 170, 1, 0, 0},
    {{P("803de874")}, 170, 1, 0, kSillyR},
    {{P("b43fb90300"), P("e800005d81ed")}, 0, 1, kCopyBoth, 0},
    {{P("66c705636f6d20cd21"), P("b45bb90001cd2172"), P("2a2e652a00636f00")}, 0, 3, kCopyBoth, kCompanion},
    {{P("b80001ffe0")}, 0, 2, 0, 0},
};

// ---------------------------------------------------------------------------

bool StartsWith(ByteSpan s, const uint8_t* bytes, int n) {
  for (int i = 0; i < n; ++i)
    if (s.At(1 + i) != bytes[i]) return false;
  return true;
}

// Finds Pattern with its first byte at a position below Size, all its
// bytes inside S; Pos is set behind the lowest match (0 when there is none).
// The candidates are the first byte's occurrences, found with memchr over
// the span's own bytes.
bool Find(ByteSpan s, const Pattern& pattern, uint16_t size, uint16_t* pos) {
  *pos = 0;
  const int32_t window = size - 1 < s.len ? size - 1 : s.len;
  if (window <= 0 || pattern.n == 0) return false;
  const uint8_t* at = s.data;
  const uint8_t* const end = s.data + window;
  while (at < end) {
    const uint8_t* hit = static_cast<const uint8_t*>(memchr(at, pattern.b[0], static_cast<size_t>(end - at)));
    if (!hit) return false;
    const int32_t i = static_cast<int32_t>(hit - s.data) + 1;
    if (i + pattern.n - 1 <= s.len) {
      int k = 1;
      while (k < pattern.n && hit[k] == pattern.b[k]) ++k;
      if (k == pattern.n) {
        *pos = static_cast<uint16_t>(i + pattern.n);
        return true;
      }
    }
    at = hit + 1;
  }
  return false;
}

bool Found(ByteSpan s, const Search& search, uint16_t len) {
  uint16_t size = search.size ? search.size : len;
  uint16_t pos = 0;
  for (const Pattern& pattern : search.pattern)
    if (pattern.n && Find(s, pattern, size, &pos)) return true;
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
  static constexpr Pattern kOpen = P("b8023d"), kRead = P("b43f"), kWrite = P("b440"), kClose = P("b43e");
  if (!Find(s, kOpen, 190, &pos)) return false;
  int32_t p = pos;
  if (!Find(s.From(p), kRead, 64, &pos)) return false;
  int32_t q = p + pos - 1;
  if (!Find(s.From(q + 1), kWrite, 64, &pos)) return false;
  return Find(s.From(p), kClose, 64, &pos);
}

}  // namespace

ShortString GetKitTag(const einkilo&, uint16_t) { return ShortString(); }

ShortString IdentifyTrivialFamily(einkilo& buf, bool heur, uint16_t len) {
  ByteSpan s = EntrySpan(buf);

  for (const EntryRow& row : kEntryRows)
    if (StartsWith(s, row.bytes, row.n)) return row.name ? ShortString(row.name) : ShortString();

  // The trigger.
  // The file mask, the one trigger with no effect on the counts and the
  // costliest (a scan over all bytes read), is asked only when none of the
  // others holds.
  Counts n;
  bool trigger = false;
  for (const auto& mask : kEntryMasks)
    if (StartsWith(s, mask, 4)) trigger = true;
  for (const Search& search : kTriggerSearches) {
    if (!Found(s, search, len)) continue;
    trigger = true;
    n.Apply(search.score, 0, search.copy, search.flags);
  }
  if (!trigger) trigger = len >= 2 && HasFileMask(s, len);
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
  ShortString tag = GetKitTag(buf, len);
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
