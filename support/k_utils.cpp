// Not yet written.
#include "support/k_utils.h"

ShortString szParam0;

void UtilsInit() {}
void CheckDosVersion() {}
void HaltProgram(uint8_t code) {
  Sys().CloseConsole();
  Sys().Exit(code);
  __builtin_unreachable();
}
ShortString TitleLine(const ShortString& text) { return text; }
void UseStandardOutput() {}
void FlushKeyboard() {}
void Beep(uint16_t, uint16_t) {}
int32_t MinInt(int32_t a, int32_t b) { return a < b ? a : b; }
ShortString DateString() { return ShortString(); }
ShortString TimeString() { return ShortString(); }
ShortString PackedTimeString(uint32_t) { return ShortString(); }
ShortString SecondsToMinSec(double) { return ShortString(); }
double TimeOfDaySeconds() { return 0; }
bool FileExists(const ShortString&) { return false; }
bool OpenFileForRead(FileHandle* f, const ShortString& name) {
  return Sys().OpenRead(name, f) == kIoOk;
}
void EraseFile(const ShortString& name) { Sys().Erase(name); }
ShortString NamePart(const ShortString& path) { return path; }
ShortString ProgramDir(const ShortString&) { return ShortString(); }
ShortString ShortenPath(const ShortString& path, uint8_t) { return path; }
bool FindDataFile(const ShortString& name, ShortString* full) {
  *full = name;
  return false;
}
ShortString DirPart(const ShortString&) { return ShortString(); }
