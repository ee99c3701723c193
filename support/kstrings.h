// String and number routines of the whole system: trimming and padding,
// code-page-437 case mapping with the German umlauts, thousands grouping,
// hexadecimal digits and the script/program extension tests; further
// code-page, substring, number-text, date and matching routines.
// All are pure functions of their arguments (LongDateStr and TimeStr read
// the clock); none fails.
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

// --- Code page, substrings, number texts, dates and matching ---

// A decimal digit 0..10.
typedef uint8_t ZifferTyp;

// The Windows (ANSI) character of each code-page-437 code 32..255
// (entry 0 is code 32).
extern const uint8_t taOEMANSI[224];
// Month names for 1..12 (entry 0 is January).
extern const char* const MonthNames[12];
// Day names for the day of the week 0..7 (0 and 7 are Sunday).
extern const char* const DayNames[8];
// The Soundex digits of A..Z.
extern const char SoundexCodes[27];

// The value of the hex digit C (either case), -1 when C is none.
int HexDigitValue(uint8_t c);
// N in decimal, at least two digits ("0" in front below 10).
ShortString TwoDigits(uint16_t n);
// Characters below 33 kept, every other c replaced by taOEMANSI[c].
ShortString OemToAnsi(const ShortString& s);
// Each character replaced by chr(p + 31), p the first entry of taOEMANSI
// (among codes 32..254) that holds it; characters held by none stay.
ShortString AnsiToOem(const ShortString& s);
// Characters 196, 205 and 254 as "-", "=" and "*"; others unchanged.
ShortString LineDrawToAscii(const ShortString& s);
// True when S is not empty and holds only A..Z, a..z, "." and ":".
bool IsLetterStr(const ShortString& s);

// The first N characters of S (all of S when shorter).
ShortString LeftStr(const ShortString& s, uint8_t n);
// The last N characters of S (all of S when shorter).
ShortString RightStr(const ShortString& s, uint8_t n);
// Count characters from position Start; "" when Start is past the end.
ShortString MidStr(const ShortString& s, uint8_t start, uint8_t count);
// S before its first C; all of S when C does not occur.
ShortString StrBeforeChar(const ShortString& s, uint8_t c);
// 0 for the empty S, else 1 + the number of C in S.
uint16_t FieldCount(const ShortString& s, uint8_t c);
// Takes the head of S off and returns it: all of S when it has at most N
// characters, else S up to and including its last blank among the first N
// characters, or the first N characters when there is none.
ShortString SplitAtSpace(ShortString& s, uint8_t n);
// S with blanks in front up to N characters; a longer S cut to N.
ShortString PadLeft(const ShortString& s, uint8_t n);
// PadRight(TrimLeft(S), N).
ShortString TrimPadRight(const ShortString& s, uint8_t n);
// PadLeft(TrimRight(S), N).
ShortString TrimPadLeft(const ShortString& s, uint8_t n);
// S trimmed at both ends and centred in N characters (the odd blank
// behind); cut to N when longer.
ShortString CenterStr(const ShortString& s, uint8_t n);
// S cut before its first #0, tabs and #255 as blanks, trimmed at both ends
// and cut to N characters.
ShortString CleanText(const ShortString& s, uint8_t n);
// N copies of C.
ShortString CharStr(uint8_t c, uint8_t n);

// "0".."9" for 0..9, the character D + 55 from 10 on ("A" for 10).
uint8_t BaseDigitChar(uint8_t d);
// X as a numeral in Base with Digits digits after a "."; "" for a Base
// outside 2..36. A whole part beyond 32 bits counts as 2147483647.
ShortString RealToBase(uint8_t base, uint8_t digits, double x);
// Reads S as a numeral in Base into *X; *ErrPos is the position of the
// first character not accepted (0 when all were); *X keeps what was read
// before it.
void BaseToReal(const ShortString& s, uint8_t base, uint8_t* err_pos, double* x);
// RealToBase(36, 0, N).
ShortString Base36Str(int32_t n);
// BaseToReal(S, 36) truncated toward zero (held to the 32-bit range), with
// its error position.
int32_t Base36Val(const ShortString& s, uint16_t* err_pos);
// Below 1000 X rounded, right-aligned in 3 characters; else the whole part
// grouped by thousands as IntThousands does (held to the 32-bit range).
ShortString RealThousands(double x);
// N in Roman numerals; "" for 0.
ShortString IntToRoman(uint16_t n);
// The high and low 16 bits of V as "SSSS:OOOO".
ShortString SegOfsStr(uint32_t v);
// The address V as SegOfsStr writes it.
ShortString AddrToStr(uint32_t v);
// IntToHex(V, 8) without its leading zeros; "" for 0.
ShortString IntToHexTrim(uint32_t v);
// N with "st", "nd", "rd" or "th" (nothing for 0; 11 gives 11th, 21 21th).
ShortString OrdinalStr(uint16_t n);
// N in German words for 0..99 (Suffix after "kein" and "ein"); otherwise,
// negative N included, IntThousands(N).
ShortString NumberToGerman(int32_t n, uint8_t suffix);

// Today as "Sunday, the 20th of December 2026".
ShortString LongDateStr();
// The time of day as "hh:mm".
ShortString TimeStr();
// Case-blind match of Name against Pattern with "?" and "*", without
// backtracking; also true when one of them ends first.
bool WildcardMatch(const ShortString& pattern, const ShortString& name);
// True when Name's extension begins with an image, document or archive
// extension prefix.
bool IsImageExt(const ShortString& name);
bool IsDocumentExt(const ShortString& name);
bool IsArchiveExt(const ShortString& name);
// The same with the source extensions; also true for exactly ".C" or ".H".
bool IsSourceExt(const ShortString& name);
// The four-character Soundex code of S ("0000" for the empty S).
ShortString Soundex(const ShortString& s);

#endif  // ZERKON_SUPPORT_KSTRINGS_H_
