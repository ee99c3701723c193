#include "engines/script/irc_scan_state.h"

#include "support/kstrings.h"

namespace {

bool IsKeptLineChar(uint8_t c) {
  return c >= 0x21 && c <= 0x7F && c != '+' && c != '.' && c != '{' &&
         c != '}';
}

bool IsAsciiLetter(uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

void ReadIrcLine(IrcScanState& st, IrcTextFile& f) {
  ShortString l;
  for (;;) {
    uint8_t c = f.ReadChar();
    st.char_count =
        static_cast<int32_t>(static_cast<uint32_t>(st.char_count) + 1u);
    c = UpCaseGerman(c);
    if (IsKeptLineChar(c)) l.Append(c);
    if (c == '\n' || f.Eof()) break;
  }
  StripNonPrintable(l);
  st.line = RemoveSpaces(UpperStr(l));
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
