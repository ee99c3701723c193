#include "support/kstrings.h"

#include <math.h>

#include "platform/platform.h"
#include "support/build_flavour.h"

namespace {

// Extension prefixes of the files the script engines look at.
const char* const kScriptExts[] = {
    "BAT", "INI", "HT",  "SHT", "VBS", "CS",  "JS",  "ASP", "LYS", "FCH",
    "WSH", "WBT", "PIF", "SHS", "XML", "VBA", "VBE", "WSF", "WSC", "CAB",
};
constexpr int kScriptExtCount = sizeof(kScriptExts) / sizeof(kScriptExts[0]);

// Extension prefixes of program, driver, overlay and similar files.
const char* const kProgramExts[] = {
    "EXE", "COM", "OV",  "SYS", "BIN", "IMG", "PAR", "SRC", "BOO",
    "BOT", "DLL", "DRV", "VDX", "DOS", "OBJ", "HLP", "LNK", "SCR",
};
constexpr int kProgramExtCount = sizeof(kProgramExts) / sizeof(kProgramExts[0]);

const char kHexDigits[] = "0123456789ABCDEF";

// Code page 437 umlauts.
constexpr uint8_t kSmallUe = 0x81, kSmallAe = 0x84, kSmallOe = 0x94;
constexpr uint8_t kCapitalUe = 0x9A, kCapitalAe = 0x8E, kCapitalOe = 0x99;

// True when Ext (dot included) begins with "." + one of the N prefixes.
bool ExtensionInTable(const ShortString& ext, const char* const* table, int n) {
  if (ext.Ch(1) != '.') return false;
  for (int e = 0; e < n; ++e) {
    ShortString prefix = ShortString(".") + table[e];
    if (Copy(ext, 1, prefix.size()) == prefix) return true;
  }
  return false;
}

}  // namespace

int PathDirEnd(const ShortString& path) {
  for (int i = path.size(); i >= 1; --i) {
    uint8_t c = path.Ch(i);
    if (c == '/' || (kDosBuild && (c == '\\' || c == ':'))) return i;
  }
  return 0;
}

ShortString TrimLeft(const ShortString& s) {
  int i = 1;
  while (i <= s.size() && (s.Ch(i) == ' ' || s.Ch(i) == 0xFF)) ++i;
  return Copy(s, i, s.size() - i + 1);
}

ShortString TrimRight(const ShortString& s) {
  int n = s.size();
  while (n > 0 && (s.Ch(n) == '\t' || s.Ch(n) == ' ' || s.Ch(n) == 0xFF)) --n;
  return Copy(s, 1, n);
}

ShortString PadRight(const ShortString& s, uint8_t n) {
  ShortString r = Copy(s, 1, n);
  while (r.size() < n) r += ' ';
  return r;
}

uint8_t LoCaseGerman(uint8_t c) {
  if (c >= 'A' && c <= 'Z') return static_cast<uint8_t>(c - 'A' + 'a');
  if (c == kCapitalUe) return kSmallUe;
  if (c == kCapitalAe) return kSmallAe;
  if (c == kCapitalOe) return kSmallOe;
  return c;
}

ShortString UpperStr(const ShortString& s) {
  ShortString r = s;
  for (int i = 0; i < r.size(); ++i) r[i] = UpCaseGerman(r[i]);
  return r;
}

ShortString LowerStr(const ShortString& s) {
  ShortString r = s;
  for (int i = 0; i < r.size(); ++i) r[i] = LoCaseGerman(r[i]);
  return r;
}

ShortString ProperCase(const ShortString& s) {
  ShortString r = LowerStr(s);
  if (!r.empty()) r[0] = UpCaseGerman(r[0]);
  return r;
}

ShortString IntThousands(int32_t n) {
  if (n < 1000) return IntToStrWidth(n, 3);
  ShortString r;
  while (n > 0) {
    int32_t g = n % 1000;
    n /= 1000;
    ShortString group;
    group += static_cast<char>('0' + g / 100);
    group += static_cast<char>('0' + g / 10 % 10);
    group += static_cast<char>('0' + g % 10);
    r = group + "." + r;
  }
  r.SetLength(r.size() - 1);
  for (int k = 0; k < 3 && r.Ch(1) == '0'; ++k) Delete(r, 1, 1);
  return r;
}

ShortString SmallThousands(int16_t n) { return RemoveSpaces(IntThousands(n)); }

ShortString RemoveSpaces(const ShortString& s) {
  ShortString r;
  for (int i = 0; i < s.size(); ++i)
    if (s[i] != ' ') r.Append(s[i]);
  return r;
}

void StripNonPrintable(ShortString& s) {
  ShortString r;
  for (int i = 0; i < s.size(); ++i) {
    uint8_t c = s[i];
    if (c < 32 || c >= 128 || c == ':') continue;
    r.Append(c);
  }
  s = r;
}

ShortString IntToHex(uint32_t value, uint8_t n) {
  char digits[256];
  for (int k = n; k >= 1; --k) {
    digits[k - 1] = kHexDigits[value & 0xF];
    value >>= 4;
  }
  int len = n > 63 ? 63 : n;
  return ShortString(digits, static_cast<size_t>(len));
}

ShortString FileExtension(const ShortString& name) {
  int start = PathDirEnd(name) + 1;  // the last path component
  int dot = 0;
  for (int i = start; i <= name.size(); ++i) {
    if (name.Ch(i) == '.') {
      dot = i;
      if constexpr (kDosBuild) break;  // 8.3 names: the first dot
    }
  }
  if (dot == 0) return ShortString();
  return Copy(name, dot, name.size() - dot + 1);
}

bool IsScriptExt(const ShortString& name) {
  ShortString ext = FileExtension(UpperStr(name));
  return ExtensionInTable(ext, kScriptExts, kScriptExtCount);
}

bool IsProgramExt(const ShortString& name) {
  ShortString ext = FileExtension(UpperStr(name));
  if (ext.size() < 2) return false;
  return ExtensionInTable(ext, kProgramExts, kProgramExtCount);
}

// --- Code page, substrings, number texts, dates and matching ---

const uint8_t taOEMANSI[224] = {
    0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x22, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F,  // $20
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,  // $30
    0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,  // $40
    0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F,  // $50
    0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,  // $60
    0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F,  // $70
    0xC7, 0xFC, 0xE9, 0xE2, 0xE4, 0xE0, 0xE5, 0xE7, 0xEA, 0xEB, 0xE8, 0xEF, 0xEE, 0xEC, 0xC4, 0xC5,  // $80
    0xC9, 0xE6, 0xC6, 0xF4, 0xF6, 0xF2, 0xFB, 0xF9, 0xFF, 0xD6, 0xDC, 0xA2, 0xA3, 0xA5, 0x50, 0x83,  // $90
    0xE1, 0xED, 0xF3, 0xFA, 0xF1, 0xD1, 0xAA, 0xBA, 0xBF, 0xAC, 0xAC, 0xBD, 0xBC, 0xA1, 0xAB, 0xBB,  // $A0
    0xA6, 0xA6, 0xA6, 0xA6, 0xA6, 0xA6, 0xA6, 0x2B, 0x2B, 0xA6, 0xA6, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B,  // $B0
    0x2B, 0x2D, 0x2D, 0x2B, 0x2D, 0x2B, 0xA6, 0xA6, 0x2B, 0x2B, 0x2D, 0x2D, 0xA6, 0x2D, 0x2B, 0x2D,  // $C0
    0x2D, 0x2D, 0x2D, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0xA6, 0x5F, 0xA6, 0xA6, 0xAF,  // $D0
    0x61, 0xDF, 0x47, 0x70, 0x53, 0x73, 0xB5, 0x74, 0x46, 0x54, 0x4F, 0x64, 0x38, 0x66, 0x65, 0x6E,  // $E0
    0x3D, 0xB1, 0x3D, 0x3D, 0x28, 0x29, 0xF7, 0x98, 0xB0, 0xB7, 0xB7, 0x76, 0x6E, 0xB2, 0xA6, 0xA0,  // $F0
};

const char* const MonthNames[12] = {"January", "February", "March",     "April",
                                    "May",     "June",     "July",      "August",
                                    "September", "October", "November", "December"};
const char* const DayNames[8] = {"Sunday",   "Monday", "Tuesday",  "Wednesday",
                                 "Thursday", "Friday", "Saturday", "Sunday"};
const char SoundexCodes[27] = "01230120022455012623010202";

namespace {

const char* const kImageExts[] = {"GIF", "TIF", "JPG", "AVI", "MPG", "MPE", "ASF",
                                  "ICO", "WMV", "MPA", "JPE", "BMP", "WMF", "PNG"};
const char* const kDocumentExts[] = {"DOC", "DOT", "XL", "TXT", "RTF", "DAT", "MDB"};
const char* const kArchiveExts[] = {"ZIP", "TAR", "RAR", "ACE", "LZH", "LHA", "ARJ"};
// The last entry holds a blank: ".PP" itself does not begin with it.
const char* const kSourceExts[] = {"ASM", "A86", "DEB", "SRC", "DIS",
                                   "INC", "MAC", "PAS", "CPP", "PP "};

// German number words in code page 437.
const char* const kGermanUnits[9] = {"ein",  "zwei",   "drei", "vier", "f\x81nf",
                                     "sechs", "sieben", "acht", "neun"};
const char* const kGermanTens[9] = {"zehn",      "zwanzig",  "drei\xE1ig", "vierzig", "f\x81nfzig",
                                    "sechszig", "siebzig", "achtzig",   "neuzig"};

constexpr uint8_t kLineSingle = 196, kLineDouble = 205, kBlockSquare = 254;

// True when Name's extension (of the upper-cased name) begins with an
// entry of the table.
bool HasExtFrom(const ShortString& name, const char* const* table, int n) {
  return ExtensionInTable(FileExtension(UpperStr(name)), table, n);
}

// V held to the signed 32-bit range; NaN counts as 0.
int32_t ClampToInt32(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// Appends digit D (0..9) of one decade in Roman numerals.
void RomanDigit(ShortString& r, int d, char one, char five, char ten) {
  if (d >= 1 && d <= 3) {
    for (int k = 0; k < d; ++k) r += one;
  } else if (d == 4) {
    r += one;
    r += five;
  } else if (d >= 5 && d <= 8) {
    r += five;
    for (int k = 0; k < d - 5; ++k) r += one;
  } else if (d == 9) {
    r += one;
    r += ten;
  }
}

}  // namespace

int HexDigitValue(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

ShortString TwoDigits(uint16_t n) {
  ShortString s = IntToStr(n);
  if (n < 10) s = "0" + s;
  return s;
}

ShortString OemToAnsi(const ShortString& s) {
  ShortString r = s;
  for (int i = 0; i < r.size(); ++i)
    if (r[i] >= 33) r[i] = taOEMANSI[r[i] - 32];
  return r;
}

ShortString AnsiToOem(const ShortString& s) {
  ShortString r = s;
  for (int i = 0; i < r.size(); ++i) {
    for (int p = 1; p <= 223; ++p) {
      if (taOEMANSI[p - 1] == r[i]) {
        r[i] = static_cast<uint8_t>(p + 31);
        break;
      }
    }
  }
  return r;
}

ShortString LineDrawToAscii(const ShortString& s) {
  ShortString r = s;
  for (int i = 0; i < r.size(); ++i) {
    if (r[i] == kLineSingle) r[i] = '-';
    else if (r[i] == kLineDouble) r[i] = '=';
    else if (r[i] == kBlockSquare) r[i] = '*';
  }
  return r;
}

bool IsLetterStr(const ShortString& s) {
  if (s.empty()) return false;
  for (int i = 0; i < s.size(); ++i) {
    uint8_t c = s[i];
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' || c == ':';
    if (!ok) return false;
  }
  return true;
}

ShortString LeftStr(const ShortString& s, uint8_t n) { return Copy(s, 1, n); }

ShortString RightStr(const ShortString& s, uint8_t n) {
  if (n >= s.size()) return s;
  return Copy(s, s.size() - n + 1, n);
}

ShortString MidStr(const ShortString& s, uint8_t start, uint8_t count) {
  return Copy(s, start, count);
}

ShortString StrBeforeChar(const ShortString& s, uint8_t c) {
  int p = PosChar(c, s);
  return p == 0 ? s : Copy(s, 1, p - 1);
}

uint16_t FieldCount(const ShortString& s, uint8_t c) {
  if (s.empty()) return 0;
  uint16_t n = 1;
  for (int i = 0; i < s.size(); ++i)
    if (s[i] == c) ++n;
  return n;
}

ShortString SplitAtSpace(ShortString& s, uint8_t n) {
  ShortString head;
  if (s.size() <= n) {
    head = s;
    s.Clear();
    return head;
  }
  int cut = n;
  for (int i = n; i >= 1; --i) {
    if (s.Ch(i) == ' ') {
      cut = i;
      break;
    }
  }
  head = Copy(s, 1, cut);
  Delete(s, 1, cut);
  return head;
}

ShortString PadLeft(const ShortString& s, uint8_t n) {
  if (s.size() >= n) return Copy(s, 1, n);
  ShortString r;
  for (int k = s.size(); k < n; ++k) r += ' ';
  return r + s;
}

ShortString TrimPadRight(const ShortString& s, uint8_t n) { return PadRight(TrimLeft(s), n); }

ShortString TrimPadLeft(const ShortString& s, uint8_t n) { return PadLeft(TrimRight(s), n); }

ShortString CenterStr(const ShortString& s, uint8_t n) {
  ShortString t = TrimRight(TrimLeft(s));
  if (t.size() > n) return Copy(t, 1, n);
  ShortString r = CharStr(' ', static_cast<uint8_t>((n - t.size()) / 2)) + t;
  return PadRight(r, n);
}

ShortString CleanText(const ShortString& s, uint8_t n) {
  int nul = PosChar(0, s);
  ShortString r = nul ? Copy(s, 1, nul - 1) : s;
  for (int i = 0; i < r.size(); ++i)
    if (r[i] == '\t' || r[i] == 0xFF) r[i] = ' ';
  return Copy(TrimLeft(TrimRight(r)), 1, n);
}

ShortString CharStr(uint8_t c, uint8_t n) {
  ShortString r;
  for (int k = 0; k < n; ++k) r.Append(c);
  return r;
}

uint8_t BaseDigitChar(uint8_t d) {
  return static_cast<uint8_t>(d < 10 ? '0' + d : d + 55);
}

ShortString RealToBase(uint8_t base, uint8_t digits, double x) {
  if (base < 2 || base > 36) return ShortString();
  bool negative = x < 0;
  double a = negative ? -x : x;
  if (!(a == a)) a = 0;
  int32_t w = ClampToInt32(trunc(a));
  double f = isinf(a) ? 0.0 : a - trunc(a);
  ShortString r;
  if (a < 1) {
    r = "0";
  } else {
    while (w >= 1) {
      double q = static_cast<double>(w) / base;
      double frac = q - trunc(q);
      r = ShortString::Char(BaseDigitChar(static_cast<uint8_t>(nearbyint(frac * base)))) + r;
      w = static_cast<int32_t>(trunc(q));
    }
  }
  if (digits > 0) {
    r += '.';
    for (int k = 0; k < digits; ++k) {
      f *= base;
      double d = trunc(f);
      r.Append(BaseDigitChar(static_cast<uint8_t>(d)));
      f -= d;
    }
  }
  if (negative) r = "-" + r;
  return r;
}

void BaseToReal(const ShortString& s, uint8_t base, uint8_t* err_pos, double* x) {
  *x = 0;
  *err_pos = 0;
  double scale = 1;
  bool negative = false;
  bool point = false;
  for (int i = 1; i <= s.size() && *err_pos == 0; ++i) {
    uint8_t c = UpCaseGerman(s.Ch(i));
    if (c == '-') {
      if (negative) *err_pos = static_cast<uint8_t>(i);
      negative = true;
      continue;
    }
    if (c == '+') {
      if (negative) *err_pos = static_cast<uint8_t>(i);
      continue;
    }
    if (c == '.') {
      if (point) *err_pos = static_cast<uint8_t>(i);
      point = true;
      continue;
    }
    int v;
    if (c >= '0' && c <= '9') {
      v = c - '0';
    } else if (c >= 'A' && c <= 'z') {
      v = c - 55;
    } else {
      *err_pos = static_cast<uint8_t>(i);
      continue;
    }
    if (v >= base) {
      *err_pos = static_cast<uint8_t>(i);
      continue;
    }
    if (!point) {
      *x = *x * base + v;
    } else {
      scale /= base;
      *x += v * scale;
    }
  }
  if (negative) *x = -*x;
}

ShortString Base36Str(int32_t n) { return RealToBase(36, 0, n); }

int32_t Base36Val(const ShortString& s, uint16_t* err_pos) {
  uint8_t e;
  double x;
  BaseToReal(s, 36, &e, &x);
  *err_pos = e;
  return ClampToInt32(trunc(x));
}

ShortString RealThousands(double x) {
  if (x < 1000) return IntToStrWidth(ClampToInt32(nearbyint(x)), 3);
  return IntThousands(ClampToInt32(trunc(x)));
}

ShortString IntToRoman(uint16_t n) {
  ShortString r;
  for (int k = 0; k < n / 1000; ++k) r += 'M';
  RomanDigit(r, n / 100 % 10, 'C', 'D', 'M');
  RomanDigit(r, n / 10 % 10, 'X', 'L', 'C');
  RomanDigit(r, n % 10, 'I', 'V', 'X');
  return r;
}

ShortString SegOfsStr(uint32_t v) { return IntToHex(v >> 16, 4) + ":" + IntToHex(v & 0xFFFF, 4); }

ShortString AddrToStr(uint32_t v) { return SegOfsStr(v); }

ShortString IntToHexTrim(uint32_t v) {
  ShortString r = IntToHex(v, 8);
  while (r.Ch(1) == '0') Delete(r, 1, 1);
  return r;
}

ShortString OrdinalStr(uint16_t n) {
  ShortString r = IntToStr(n);
  if (n == 1) r += "st";
  else if (n == 2) r += "nd";
  else if (n == 3) r += "rd";
  else if (n >= 4) r += "th";
  return r;
}

ShortString NumberToGerman(int32_t n, uint8_t suffix) {
  if (n < 0 || n > 99) return IntThousands(n);
  int u = n % 10;
  int t = n / 10;
  ShortString r;
  if (n >= 2 && n <= 9) r = kGermanUnits[u - 1];
  if (u == 0 && t > 0) r = kGermanTens[t - 1];
  if (n == 0) r = ShortString("kein") + static_cast<char>(suffix);
  if (n == 1) r = ShortString("ein") + static_cast<char>(suffix);
  if (u > 0 && t > 1) r = ShortString(kGermanUnits[u - 1]) + "und" + kGermanTens[t - 1];
  if (n >= 13 && n <= 19) r = ShortString(kGermanUnits[u - 1]) + "zehn";
  if (n == 11) r = "elf";
  if (n == 12) r = "zw\x94lf";
  return r;
}

ShortString LongDateStr() {
  uint16_t year;
  uint8_t month, day, dow;
  Sys().GetDate(&year, &month, &day, &dow);
  ShortString day_name = dow <= 7 ? DayNames[dow] : "";
  ShortString month_name = month >= 1 && month <= 12 ? MonthNames[month - 1] : "";
  return day_name + ", the " + OrdinalStr(day) + " of " + month_name + " " + IntToStr(year);
}

ShortString TimeStr() {
  uint8_t hour, minute, second, hundredths;
  Sys().GetTime(&hour, &minute, &second, &hundredths);
  return TwoDigits(hour) + ":" + TwoDigits(minute);
}

bool WildcardMatch(const ShortString& pattern, const ShortString& name) {
  ShortString p = UpperStr(pattern);
  ShortString n = UpperStr(name);
  int i = 1;
  int j = 1;
  while (i <= p.size() && j <= n.size()) {
    uint8_t c = p.Ch(i);
    if (c == '?') {
      ++i;
      ++j;
    } else if (c == '*') {
      while (i <= p.size() && (p.Ch(i) == '*' || p.Ch(i) == '?')) ++i;
      if (i > p.size()) return true;
      while (j <= n.size() && n.Ch(j) != p.Ch(i)) ++j;
      if (j > n.size()) return false;
      ++i;
      ++j;
    } else {
      if (c != n.Ch(j)) return false;
      ++i;
      ++j;
    }
  }
  return true;
}

bool IsImageExt(const ShortString& name) {
  return HasExtFrom(name, kImageExts, sizeof(kImageExts) / sizeof(kImageExts[0]));
}

bool IsDocumentExt(const ShortString& name) {
  return HasExtFrom(name, kDocumentExts, sizeof(kDocumentExts) / sizeof(kDocumentExts[0]));
}

bool IsArchiveExt(const ShortString& name) {
  return HasExtFrom(name, kArchiveExts, sizeof(kArchiveExts) / sizeof(kArchiveExts[0]));
}

bool IsSourceExt(const ShortString& name) {
  ShortString ext = FileExtension(UpperStr(name));
  if (ext == ".C" || ext == ".H") return true;
  return ExtensionInTable(ext, kSourceExts, sizeof(kSourceExts) / sizeof(kSourceExts[0]));
}

ShortString Soundex(const ShortString& s) {
  if (s.empty()) return ShortString("0000");
  ShortString r = ShortString::Char(UpCaseGerman(s.Ch(1)));
  uint8_t last = ' ';
  for (int i = 2; i <= s.size(); ++i) {
    uint8_t c = UpCaseGerman(s.Ch(i));
    if (c < 'A' || c > 'Z') continue;
    uint8_t d = static_cast<uint8_t>(SoundexCodes[c - 'A']);
    if (d == '0' || d == last) continue;
    r.Append(d);
    last = d;
  }
  r = Copy(r, 1, 4);
  while (r.size() < 4) r += '0';
  return r;
}
