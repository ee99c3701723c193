#include "engines/script/irc_scan_state.h"

#include <string.h>

#include "support/kstrings.h"

namespace {

bool IsAsciiLetter(uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// What each byte becomes in a line: UpCaseGerman of it when that is kept
// ($21..$7F other than "+", ".", "{" and "}"), 0 when it is dropped. Codes
// from $80 on stay at or above $80 when upper-cased, so they are dropped.
struct IrcLineMap {
  uint8_t to[256];
  constexpr IrcLineMap() : to() {
    for (int c = 0; c < 256; ++c) {
      int u = (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
      bool kept = u >= 0x21 && u <= 0x7F && u != '+' && u != '.' && u != '{' && u != '}';
      to[c] = kept ? static_cast<uint8_t>(u) : 0;
    }
  }
};
constexpr IrcLineMap kIrcLineMap;

}  // namespace

// One pass does what reading, StripNonPrintable, UpperStr and RemoveSpaces
// did one after another: the kept characters are cut at 255 first, then the
// ":" among them are dropped; nothing kept is a blank, a control character,
// a lower-case letter or above $7F.
void ReadIrcLine(IrcScanState& st, IrcTextFile& f) {
  uint8_t out[ShortString::kMax];
  int kept = 0;    // characters kept, ":" included, at most 255
  int stored = 0;  // of them without ":"
  uint32_t count = static_cast<uint32_t>(st.char_count);
  const uint8_t* p = nullptr;
  uint32_t n = 0;
  if (!f.Buffered(&p, &n)) {
    ++count;  // the end-of-text character a read gives there
  } else {
    bool line_end = false;
    do {
      // The bytes up to and including the next LF, or the whole run.
      const void* lf = memchr(p, '\n', n);
      uint32_t seg = lf ? static_cast<uint32_t>(static_cast<const uint8_t*>(lf) - p) + 1 : n;
      for (uint32_t i = 0; i < seg && kept < ShortString::kMax; ++i) {
        uint8_t c = kIrcLineMap.to[p[i]];
        if (c == 0) continue;
        ++kept;
        out[stored] = c;
        if (c != ':') ++stored;
      }
      count += seg;
      f.Skip(seg);
      line_end = lf != nullptr;
    } while (!line_end && f.Buffered(&p, &n));
    // The end test that follows every character read, with its refill.
    if (line_end) f.Eof();
  }
  st.char_count = static_cast<int32_t>(count);  // wraps
  st.line.Clear();
  st.line.Append(reinterpret_cast<const char*>(out), static_cast<size_t>(stored));
  if (st.char_count % 166 == 0 && st.hit_counter > 10) --st.hit_counter;
}

void AddLineKey(IrcScanState& st) {
  st.irc_key += Copy(st.line, 4, 4);
  st.line_key_hash = 0;
  for (int i = 1; i <= st.line.size(); ++i) {
    if (i % 5 == 1) st.line_key_hash <<= 2;
    st.line_key_hash += st.line.Ch(i);
  }
  st.irc_key += IntToHex(st.line_key_hash & 0xFFFFu, 4);
}

void AddFamilyName(IrcScanState& st, const ShortString& family) {
  ShortString letters;
  for (int i = 1; i <= family.size(); ++i)
    if (IsAsciiLetter(family.Ch(i))) letters.Append(family.Ch(i));
  if (Pos(UpperStr(family), UpperStr(st.name_suffix)) == 0 &&
      letters.size() > 2) {
    st.name_suffix += ".";
    st.name_suffix += letters;
    AddLineKey(st);
  }
}
