#include "support/kstrings.h"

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
