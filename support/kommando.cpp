/*
 * Joins the environment variable named after the program and the command-line arguments into one
 * blank-separated string, then answers questions about the options and plain words in it. Init
 * builds the string and counts its words; the query methods search the string afresh on every
 * call, and GetString and FirstPath reach their words through GetParam. Numeric options pass from
 * GetOptionInt to GetOptionReal and on to ReadHex or ReadReal. The string lives on the heap, so
 * Init has to run before any query and Done after the last one. GetVideoMode and SelfTest each run
 * this whole cycle on an object of their own.
 */
#include "support/kommando.h"

#include "platform/platform.h"
#include "support/build_flavour.h"
#include "support/console.h"
#include "support/k_utils.h"
#include "support/kstrings.h"

namespace {

// The text mode of a colour text console, the mode the program starts in.
constexpr uint16_t kStartTextMode = 3;

// True when C is an option prefix of this build.
bool IsPrefix(uint8_t c) {
  // Outside the DOS build a slash begins an absolute path, which FirstPath must be able to see as
  // a plain word.
  if constexpr (kDosBuild) return c == '-' || c == '/';
  return c == '-';
}

// "TRUE" or "FALSE".
const char* BoolText(bool b) { return b ? "TRUE" : "FALSE"; }

// Reads S as a whole decimal real: sign, digits, an optional fraction and an
// optional exponent; false when it does not read completely.
bool ReadReal(const ShortString& s, double* out) {
  // *out is written only on success. For "-1.5e2" the sign is noted, the digits give 1, the
  // fraction makes it 1.5, the exponent 150, and the result is -150.
  int i = 1;
  int n = s.size();
  bool negative = false;
  if (s.Ch(i) == '+' || s.Ch(i) == '-') {
    negative = s.Ch(i) == '-';
    ++i;
  }
  double value = 0;
  int digits = 0;
  while (i <= n && s.Ch(i) >= '0' && s.Ch(i) <= '9') {
    value = value * 10 + (s.Ch(i) - '0');
    ++digits;
    ++i;
  }
  if (s.Ch(i) == '.') {
    ++i;
    double scale = 0.1;
    while (i <= n && s.Ch(i) >= '0' && s.Ch(i) <= '9') {
      value += (s.Ch(i) - '0') * scale;
      scale /= 10;
      ++digits;
      ++i;
    }
  }
  // Digits on either side of the point are enough, so "5." and ".5" both read, while a lone sign
  // or point fails.
  if (digits == 0) return false;
  if (s.Ch(i) == 'e' || s.Ch(i) == 'E') {
    ++i;
    bool exp_negative = false;
    if (s.Ch(i) == '+' || s.Ch(i) == '-') {
      exp_negative = s.Ch(i) == '-';
      ++i;
    }
    int exp = 0;
    int exp_digits = 0;
    while (i <= n && s.Ch(i) >= '0' && s.Ch(i) <= '9') {
      // Further exponent digits are consumed but no longer added, which holds exp below 100000 and
      // keeps the int from overflowing.
      if (exp < 10000) exp = exp * 10 + (s.Ch(i) - '0');
      ++exp_digits;
      ++i;
    }
    if (exp_digits == 0) return false;
    for (int k = 0; k < exp; ++k) {
      value = exp_negative ? value / 10 : value * 10;
      // Once the value is 0 or beyond 1e308, more steps would not change the outcome usefully, so
      // a huge exponent ends early.
      if (value == 0 || value > 1e308) break;
    }
  }
  if (i <= n) return false;
  *out = negative ? -value : value;
  return true;
}

// Reads "$" + hexadecimal digits as a 32-bit integer; false when it does not
// read completely or needs more than 32 bits.
bool ReadHex(const ShortString& s, double* out) {
  if (s.size() < 2) return false;
  // The wide accumulator lets the limit test see a value that has just outgrown 32 bits. The
  // accepted bits are then taken as a signed number: "$7F" gives 127 and "$FFFFFFFF" gives -1.
  uint64_t v = 0;
  for (int i = 2; i <= s.size(); ++i) {
    uint8_t c = s.Ch(i);
    int d = HexDigitValue(c);
    if (d < 0) return false;
    v = v * 16 + static_cast<uint32_t>(d);
    if (v > 0xFFFFFFFFu) return false;  // only the value is limited, not the digits
  }
  *out = static_cast<int32_t>(static_cast<uint32_t>(v));
  return true;
}

}  // namespace

void TKommandoZeile::Init() {
  // Allocated before the early return below, so the queries also work on an empty parameter line.
  ParamS = new ShortString();
  ParamCount = 0;
  StringCount = 0;
  UpCaseValues = kDosBuild;
  // The environment words come first. Searches that stop at the first match, such as
  // GetOptionString and FirstPath, therefore prefer them to the command line.
  ShortString line = TrimRight(Sys().GetEnv(NamePart(Sys().Arg(0)))) + " ";
  int args = Sys().ArgCount();
  for (int i = 1; i <= args; ++i) {
    ShortString s = TrimRight(TrimLeft(Sys().Arg(i)));
    if (!s.empty()) {
      line += s;
      line += " ";
    }
  }
  line = TrimLeft(TrimRight(line));
  if (line.empty()) {
    *ParamS = line;
    return;
  }
  // The leading blank lets the first word be recognised and counted like the others, and it means
  // Ch(p - 1) is never read at p = 1.
  line = " " + line;
  int p = 1;
  while (p < line.size()) {
    if (IsPrefix(line.Ch(p)) && line.Ch(p - 1) == ' ') line.SetCh(p, '-');
    // Jumping to the closing quote keeps blanks and prefixes inside quotes from being counted or
    // changed.
    if (line.Ch(p) == '"') {
      int close = PosFrom("\"", line, p + 1);
      if (close == 0) break;  // the quoted stretch runs to the end
      p = close;
    }
    // A blank marks the start of a word. In " -x file" the blank at 1 raises ParamCount only, and
    // the one at 4 raises both counts, giving 2 and 1.
    if (line.Ch(p) == ' ') {
      ++ParamCount;
      uint8_t next = line.Ch(p + 1);
      if (!IsPrefix(next) && next != ' ') ++StringCount;
    }
    ++p;
  }
  *ParamS = TrimLeft(TrimRight(line));

  // HasOption reads *ParamS, so this test can only follow the assignment above. HaltProgram does
  // not return, so the caller of Init never continues with either option set.
  if (HasOption("MOLTEP") || HasOption("BRIVA")) {
    Beep(1000, 3000);
    ConWriteLn(TitleLine("Talmerik ruleZ u dudeZ! But not bad 4 ya' :-)"));
    Beep(2000, 3000);
    ConWriteLn("Entering the secret area ...");
    ConWriteLn("kommando module revision 1.04");
    Sys().Delay(5555);
    HaltProgram(1);
  }
}

// The name is matched without regard to case against the beginning of a word, so "log" is also
// found in "-logall". A "-" directly after the name switches the option off and a "+" switches it
// on; the "+" test comes last and wins whatever the order of the words.
bool TKommandoZeile::HasOption(const ShortString& name) const {
  ShortString n = UpperStr("-" + name);
  ShortString l = " " + UpperStr(*ParamS);
  bool result = Pos(" " + n, l) != 0;
  if (Pos(" " + n + "-", l) != 0) result = false;
  if (Pos(" " + n + "+", l) != 0) result = true;
  return result;
}

ShortString TKommandoZeile::GetOptionString(const ShortString& name) const {
  if (!HasOption(name)) return ShortString();
  ShortString with_colon = UpperStr(name + ":");
  ShortString with_equals = UpperStr(name + "=");
  int i = 1;
  for (;;) {
    ShortString w = UpperStr(GetParam(static_cast<uint8_t>(i)));
    // Position 2 is the place right after the prefix. Requiring the separator here passes over
    // "-logall" when "log" is asked for.
    if (Pos(with_colon, w) == 2 || Pos(with_equals, w) == 2) break;
    if (i > ParamCount) break;
    ++i;
  }
  ShortString s = i <= 255 ? GetParam(static_cast<uint8_t>(i)) : ShortString();
  // Looking for "=" first keeps a colon in the value intact: "-log=C:\X" yields "C:\X".
  int k = PosChar('=', s);
  if (k == 0) k = PosChar(':', s);
  if (k > 2) return Copy(s, k + 1, 255);
  return ShortString();
}

ShortString TKommandoZeile::FirstPath() const {
  ShortString result;
  // Running backwards and overwriting the result leaves the earliest word that qualifies; it is
  // empty when none does.
  for (int k = StringCount; k >= 1; --k) {
    ShortString s = GetString(static_cast<uint8_t>(k));
    if constexpr (kDosBuild) {
      if (s == "." || s == "..") s = Sys().ExpandPath(s);
      if (UpCaseValues) s = UpperStr(s);
      if (s.size() >= 2 && s.Ch(2) == ':') {
        uint8_t drive = UpCaseGerman(s.Ch(1));
        if (drive >= 'A' && drive <= 'Z') {
          // A bare drive such as "C:" becomes the root "C:\".
          if (s.size() == 2) s += "\\";
          result = s;
        }
      }
    } else {
      if (s.Ch(1) == '.') s = Sys().ExpandPath(s);
      if (s.Ch(1) == '/') result = s;
    }
  }
  return result;
}

// True exactly when FirstPath finds a path that qualifies in this build.
bool TKommandoZeile::HasDrives() const { return !FirstPath().empty(); }

// Words are numbered from 1. The added blank gives the last word an end like the others; a number
// past the end leaves s empty and so returns an empty string.
ShortString TKommandoZeile::GetParam(uint8_t i) const {
  ShortString s = *ParamS + " ";
  uint8_t skips = static_cast<uint8_t>(i - 1);
  for (int n = 0; n < skips; ++n) {
    int p = PosChar(' ', s);
    if (p == 0) break;
    s = Copy(s, p + 1, 255);
  }
  ShortString word = Copy(s, 1, PosChar(' ', s) - 1);
  if (UpCaseValues) word = UpperStr(word);
  return word;
}

// Counts only words without an option prefix. With "-a x -b y", GetString(2) skips "-a", counts
// "x", skips "-b" and returns "y". An empty word ends the search.
ShortString TKommandoZeile::GetString(uint8_t i) const {
  uint8_t found = 0;
  uint8_t k = 0;
  ShortString s;
  do {
    ++k;
    s = GetParam(k);
    while (!s.empty() && IsPrefix(s.Ch(1))) {
      ++k;
      s = GetParam(k);
    }
    ++found;
  } while (found != i && !s.empty());
  if (UpCaseValues) s = UpperStr(s);
  return s;
}

// Frees the string that Init allocated. Init has to run again before the object is queried or
// extended.
void TKommandoZeile::Done() {
  delete ParamS;
  ParamS = nullptr;
  ParamCount = 0;
  StringCount = 0;
}

// Affects words read or added from now on; the text already in *ParamS keeps its case.
void TKommandoZeile::SetUpCase(bool flag) { UpCaseValues = flag; }

bool TKommandoZeile::HasWord(const ShortString& w) const {
  return Pos(UpperStr(" " + w), " " + UpperStr(*ParamS)) != 0;
}

// An option that is already on is not added twice. StringCount stays as it is because the new word
// carries a prefix.
void TKommandoZeile::AddOption(const ShortString& name) {
  if (HasOption(name)) return;
  ShortString n = UpCaseValues ? UpperStr(name) : name;
  *ParamS = TrimLeft(*ParamS + " -" + n);
  ++ParamCount;
}

void TKommandoZeile::AddParam(const ShortString& w) {
  ShortString word = UpCaseValues ? UpperStr(w) : w;
  *ParamS = TrimLeft(*ParamS + " " + word);
  ++ParamCount;
  if (!IsPrefix(w.Ch(1))) ++StringCount;
}

double TKommandoZeile::GetOptionReal(const ShortString& name) const {
  if (!HasOption(name)) return 0;
  ShortString key = UpperStr(name);
  int i = 1;
  // The word is upper-cased for the search, as the option test ignores case.
  while (i <= ParamCount && Pos(key, UpperStr(GetParam(static_cast<uint8_t>(i)))) == 0) ++i;
  ShortString s = i <= 255 ? GetParam(static_cast<uint8_t>(i)) : ShortString();
  int k = PosChar('=', s);
  if (k == 0) k = PosChar(':', s);
  if (k != 0) s = Copy(s, k + 1, 255);
  double value = 0;
  // A missing or unreadable value gives 0, which the caller cannot tell from an explicit 0.
  // "-VMode=$103" goes through ReadHex and gives 259.
  bool ok = s.Ch(1) == '$' ? ReadHex(s, &value) : ReadReal(s, &value);
  return ok ? value : 0;
}

int32_t TKommandoZeile::GetOptionInt(const ShortString& name) const {
  double v = GetOptionReal(name);
  // Values outside the 32-bit range are held at its ends.
  if (v >= 2147483647.0) return 2147483647;
  // Written as a subtraction because 2147483648 does not fit an int. Both limits must be tested
  // before the cast, which is undefined for values out of range; inside them the fraction is cut
  // off towards zero.
  if (v <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int32_t>(v);
}

// The tests run in order and later ones build on or replace earlier ones: "-50" turns 3 into
// 0x103, a further "-MONO" replaces that with 2, and "-HERC" then makes it 7. A VMode other than 0
// overrides them all, cut to its low 16 bits.
uint16_t GetVideoMode() {
  TKommandoZeile k;
  k.Init();
  uint16_t m = kStartTextMode;
  if (k.HasOption("25")) m = m & 7;
  if (k.HasOption("50") || k.HasOption("43")) m = m | 0x100;
  if (k.HasOption("MONO")) m = 2;
  if (k.HasOption("HERC")) m = m | 7;
  int32_t v = k.GetOptionInt("VMode");
  if (v != 0) m = static_cast<uint16_t>(v);
  k.Done();
  return m;
}

void SelfTest(bool up_case) {
  TKommandoZeile k;
  k.Init();
  ConWriteLn();
  ConWriteLn("# Params   = " + IntToStr(k.ParamCount));
  ConWriteLn("# Strings  = " + IntToStr(k.StringCount));
  // Set before the additions because AddOption and AddParam apply the flag when they store a word.
  k.SetUpCase(up_case);
  ConWriteLn("ParamS^    = " + *k.ParamS);
  ConWriteLn("Adding: -Test -TestVal=1234 -TestStr=A_String . /Samba C:\\Samba .. -log=xx -logall");
  k.AddOption("Test");
  k.AddParam("-TestVal=1234");
  k.AddParam("-TestStr=A_String");
  k.AddParam(".");
  // Counts as an option in the DOS build and as a plain word otherwise, so the additions raise
  // StringCount by 3 or by 4.
  k.AddParam("/Samba");
  k.AddParam("C:\\Samba");
  k.AddParam("..");
  k.AddParam("-log=xx -logall");
  ConWriteLn("ParamS^    = " + *k.ParamS);
  ConWriteLn("# Params   = " + IntToStr(k.ParamCount));
  ConWriteLn("# Strings  = " + IntToStr(k.StringCount));
  ConWriteLn("FirstPath  = " + k.FirstPath());
  ConWriteLn(ShortString("HasDrives  = ") + BoolText(k.HasDrives()));
  ConWriteLn("GetEnv(0)  = " + Sys().GetEnv(NamePart(szParam0)));
  ConWriteLn("  szParam0 = " + szParam0);
  ConWrite("-testval   = " + IntToStr(k.GetOptionInt("Testval")) + "   ");
  ConWriteLn("-Teststr   = " + k.GetOptionString("testStr"));
  ConWriteLn("-log       = " + k.GetOptionString("LOG") + "=" + BoolText(k.HasOption("Logall")));
  ConWriteLn();
  ConWriteLn(TitleLine("Parameters"));
  for (int i = 1; i <= k.ParamCount; ++i)
    ConWriteLn(IntToStrWidth(i, 2) + "  " + k.GetParam(static_cast<uint8_t>(i)));
  ConWriteLn(TitleLine("Strings"));
  for (int i = 1; i <= k.StringCount; ++i)
    ConWriteLn(IntToStrWidth(i, 2) + "  " + k.GetString(static_cast<uint8_t>(i)));
  k.Done();
}
