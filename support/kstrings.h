// String and number routines of the whole system: trimming and padding,
// code-page-437 case mapping with the German umlauts, thousands grouping,
// hexadecimal digits and the script/program extension tests.
// All are pure functions of their arguments; none fails.
#ifndef ZERKON_SUPPORT_KSTRINGS_H_
#define ZERKON_SUPPORT_KSTRINGS_H_

#include <stdint.h>

#include "support/short_string.h"

// S without its leading blanks and #255 characters (tabs stay).
ShortString TrimLeft(const ShortString& s);
// S without its trailing tabs, blanks and #255 characters.
ShortString TrimRight(const ShortString& s);
// S padded with blanks to N characters; a longer S is cut to N.
ShortString PadRight(const ShortString& s, uint8_t n);
// a..z to A..Z and the small umlauts to their capitals; others unchanged.
inline uint8_t UpCaseGerman(uint8_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 'a' + 'A');
  if (c == 0x81) return 0x9A;  // small u umlaut
  if (c == 0x84) return 0x8E;  // small a umlaut
  if (c == 0x94) return 0x99;  // small o umlaut
  return c;
}
// A..Z to a..z and the capital umlauts to their small forms; others unchanged.
uint8_t LoCaseGerman(uint8_t c);
// UpCaseGerman of every character.
ShortString UpperStr(const ShortString& s);
// LoCaseGerman of every character.
ShortString LowerStr(const ShortString& s);
// LowerStr of S with its first character upper-cased.
ShortString ProperCase(const ShortString& s);
// Decimal text grouped by thousands with "." ("1.234.567"); below 1000
// (negatives included) right-aligned in 3 characters.
ShortString IntThousands(int32_t n);
// IntThousands of a 16-bit value with every blank removed.
ShortString SmallThousands(int16_t n);
// S with every blank deleted.
ShortString RemoveSpaces(const ShortString& s);
// Deletes in place every character 0..31, 128..255 and every ":".
void StripNonPrintable(ShortString& s);
// Exactly N upper-case hex digits of Value (at most 63 characters).
ShortString IntToHex(uint32_t value, uint8_t n);
// True when Name's extension begins with a script extension prefix.
bool IsScriptExt(const ShortString& name);
// True when Name's extension begins with a program extension prefix.
bool IsProgramExt(const ShortString& name);
// The extension of Name as the build's path split gives it, dot included;
// "" when the last component has no dot (DOS: from the first dot of the
// last component, as 8.3 names have one; Linux: from the last dot).
ShortString FileExtension(const ShortString& name);
// The 1-based position of the last character that ends the directory part
// of Path ("\", "/" or ":" in the DOS build, "/" in the Linux build); 0 when
// Path has no directory part.
int PathDirEnd(const ShortString& path);

#endif  // ZERKON_SUPPORT_KSTRINGS_H_
