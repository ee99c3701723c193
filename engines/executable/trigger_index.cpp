#include "engines/executable/trigger_index.h"

#include <string.h>

#include "engines/executable/hex_trigger.h"

namespace {

constexpr int kMaxTriggerBytes = 8;

// A trigger's text and bytes, and which of its bytes is the pivot.
struct TriggerRow {
  const char* hex;
  uint8_t pivot;  // offset of the pivot byte in the pattern
  uint8_t len;
  uint8_t bytes[kMaxTriggerBytes];
};

constexpr int HexValue(char c) {
  return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c - 'A' + 10;
}

constexpr TriggerRow Row(const char* hex, uint8_t pivot) {
  TriggerRow row{hex, pivot, 0, {}};
  while (hex[2 * row.len] && hex[2 * row.len + 1]) {
    row.bytes[row.len] =
        static_cast<uint8_t>(HexValue(hex[2 * row.len]) * 16 + HexValue(hex[2 * row.len + 1]));
    ++row.len;
  }
  return row;
}

// In the order of Trigger. The pivots are bytes that are rare in program
// code; triggers with the same pivot byte are found by the same scan.
constexpr TriggerRow kTriggers[kTriggerCount] = {
    Row("c60600005a", 4),  // kMcb1Block
    Row("832e0300", 1),    // kMcb2Shrink
    Row("803e00005a", 4),  // kMcb3LastBlock
    Row("b8023d", 0),      // kFileOpen
    Row("3d004b74", 2),    // kExec1a
    Row("3d004b75", 2),    // kExec1b
    Row("80fc4b74", 2),    // kExec2a
    Row("80fc4b75", 2),    // kExec2b
    Row("80fc3e74", 1),    // kFClose
    Row("80fc6c", 1),      // kExtFOpen
    Row("b106d3e0", 0),    // kShlAx6
    Row("a31304", 1),      // kStoreMemSize
    Row("b80103", 0),      // kWriteSector
    Row("81fa8000", 1),    // kCmpDx80
    Row("80fa80", 1),      // kCmpDl80
    Row("ff0e1304", 2),    // kDecMemSize
    Row("b90100", 0),      // kMovCx1
    Row("b80102", 0),      // kReadSector
    Row("a11304", 1),      // kLoadMemSize
    Row("80fc02", 1),      // kCmpAh2
    Row("80fc03", 1),      // kCmpAh3
    Row("813f4d5a", 3),    // kCmpExeHeader
    Row("be4c00", 0),      // kInt13Vector
};

static_assert(static_cast<int>(Trigger::kInt13Vector) + 1 == kTriggerCount, "a row per trigger");
static_assert(kTriggerCount <= 32, "the scanned triggers are bits of one word");

constexpr uint8_t PivotByte(int t) { return kTriggers[t].bytes[kTriggers[t].pivot]; }

// The triggers that share a pivot byte, scanned together.
struct PivotGroup {
  uint8_t pivot;
  uint8_t lowest;   // the smallest and largest pivot offset of the members
  uint8_t highest;
  uint8_t count;
  uint8_t members[kTriggerCount];
  uint32_t mask;    // bit per member
  // The byte beside the pivot (at offset Side from it, 0: none), which
  // every member's pattern has: a pivot whose neighbour is none of the
  // members' values there is passed at once.
  int8_t side;
  uint32_t beside[8];  // bit per byte value
};

struct PivotGroups {
  PivotGroup group[kTriggerCount];
  uint8_t of[kTriggerCount];  // the group of each trigger
};

constexpr PivotGroups MakePivotGroups() {
  PivotGroups g{};
  int groups = 0;
  for (int t = 0; t < kTriggerCount; ++t) {
    int k = 0;
    while (k < groups && g.group[k].pivot != PivotByte(t)) ++k;
    if (k == groups) {
      g.group[groups++] = PivotGroup{PivotByte(t), kTriggers[t].pivot, kTriggers[t].pivot, 0, {}, 0, 0, {}};
    }
    PivotGroup& group = g.group[k];
    if (kTriggers[t].pivot < group.lowest) group.lowest = kTriggers[t].pivot;
    if (kTriggers[t].pivot > group.highest) group.highest = kTriggers[t].pivot;
    group.members[group.count++] = static_cast<uint8_t>(t);
    group.mask |= 1u << t;
    g.of[t] = static_cast<uint8_t>(k);
  }
  // The neighbour after the pivot where every member has one, else the one
  // before it.
  for (int k = 0; k < groups; ++k) {
    PivotGroup& group = g.group[k];
    bool after = true, before = true;
    for (int i = 0; i < group.count; ++i) {
      const TriggerRow& row = kTriggers[group.members[i]];
      if (row.pivot + 1 >= row.len) after = false;
      if (row.pivot == 0) before = false;
    }
    group.side = static_cast<int8_t>(after ? 1 : before ? -1 : 0);
    for (int i = 0; i < group.count && group.side; ++i) {
      const TriggerRow& row = kTriggers[group.members[i]];
      const uint8_t v = row.bytes[row.pivot + group.side];
      group.beside[v >> 5] |= 1u << (v & 31);
    }
  }
  return g;
}

constexpr PivotGroups kPivotGroups = MakePivotGroups();

// True when Row's bytes stand at positions T onwards, all inside Span.
inline bool MatchesAt(ByteSpan span, int32_t t, const TriggerRow& row) {
  if (t < 1 || t + row.len - 1 > span.len) return false;
  if (span.At(t) != row.bytes[0]) return false;
  for (int k = 1; k < row.len; ++k)
    if (span.At(t + k) != row.bytes[k]) return false;
  return true;
}

void Keep(TriggerIndex* index, int t, int32_t first) {
  if (index->count[t] < kTriggerMatchesKept) {
    index->at[t][index->count[t]++] = static_cast<uint16_t>(first);
  } else if (index->complete_to[t] == index->cover) {
    index->complete_to[t] = index->at[t][kTriggerMatchesKept - 1];
  }
}

// Scans the pivot byte of trigger T once for every trigger that shares it.
void ScanPivot(TriggerIndex* index, int t) {
  const PivotGroup& group = kPivotGroups.group[kPivotGroups.of[t]];
  index->scanned |= group.mask;
  for (int i = 0; i < group.count; ++i) {
    index->count[group.members[i]] = 0;
    index->complete_to[group.members[i]] = index->cover;
  }
  // The pivot positions of first positions 1 .. Cover, inside the span.
  const ByteSpan span = index->span;
  const int32_t from = 1 + group.lowest;
  const int32_t to = index->cover + group.highest < span.len ? index->cover + group.highest : span.len;
  if (from > to) return;
  const uint8_t* at = span.data + (from - 1);
  const uint8_t* const end = span.data + to;
  while (at < end) {
    const uint8_t* hit = static_cast<const uint8_t*>(memchr(at, group.pivot, static_cast<size_t>(end - at)));
    if (!hit) return;
    const int32_t q = static_cast<int32_t>(hit - span.data) + 1;
    at = hit + 1;
    if (group.side) {
      // Outside the span the neighbour reads 0; no member can match there.
      const uint8_t v = span.At(q + group.side);
      if (!(group.beside[v >> 5] & (1u << (v & 31)))) continue;
    }
    for (int i = 0; i < group.count; ++i) {
      const int m = group.members[i];
      const int32_t first = q - kTriggers[m].pivot;
      if (first <= index->cover && MatchesAt(span, first, kTriggers[m])) Keep(index, m, first);
    }
  }
}

}  // namespace

const char* TriggerHex(Trigger t) { return kTriggers[static_cast<int>(t)].hex; }

void InitTriggerIndex(TriggerIndex* index, ByteSpan span, int32_t cover) {
  index->span = span;
  index->cover = cover < span.len ? cover : span.len;
  if (index->cover < 0) index->cover = 0;
  index->scanned = 0;
}

bool FindIndexedTrigger(TriggerIndex* index, Trigger trigger, int32_t x, int32_t w, uint16_t* r) {
  *r = 0;
  const ByteSpan span = index->span;
  if (w < 2 || x < 1 || x > span.len) return false;
  if (w > 0xFFFF) w = 0xFFFF;
  int32_t last = x + w - 2;
  if (last > span.len) last = span.len;
  const int t = static_cast<int>(trigger);
  if (!(index->scanned & (1u << t))) ScanPivot(index, t);
  for (int k = 0; k < index->count[t]; ++k) {
    const int32_t first = index->at[t][k];
    if (first < x) continue;
    if (first > last) return false;
    *r = static_cast<uint16_t>(first - x + kTriggers[t].len + 1);
    return true;
  }
  // Beyond the matches kept: searched directly.
  if (last <= index->complete_to[t]) return false;
  return FindTriggerFrom(span, x, w, kTriggers[t].hex, r);
}
