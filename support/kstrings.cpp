// Not yet written.
#include "support/kstrings.h"

ShortString TrimLeft(const ShortString& s) { return s; }
ShortString TrimRight(const ShortString& s) { return s; }
ShortString PadRight(const ShortString& s, uint8_t) { return s; }
uint8_t UpCaseGerman(uint8_t c) { return c; }
uint8_t LoCaseGerman(uint8_t c) { return c; }
ShortString UpperStr(const ShortString& s) { return s; }
ShortString LowerStr(const ShortString& s) { return s; }
ShortString ProperCase(const ShortString& s) { return s; }
ShortString IntThousands(int32_t n) { return IntToStr(n); }
ShortString SmallThousands(int16_t n) { return IntToStr(n); }
ShortString RemoveSpaces(const ShortString& s) { return s; }
void StripNonPrintable(ShortString&) {}
ShortString IntToHex(uint32_t, uint8_t) { return ShortString(); }
bool IsScriptExt(const ShortString&) { return false; }
bool IsProgramExt(const ShortString&) { return false; }
ShortString FileExtension(const ShortString&) { return ShortString(); }
