// The general utility routines beneath the scanner: start-up, console
// helpers, date and time strings, file and path routines and the data-file
// search. ShortenPath, UseStandardOutput, CheckDosVersion and FindDataFile
// have a DOS form and a Linux form, chosen at build time.
#ifndef ZERKON_SUPPORT_K_UTILS_H_
#define ZERKON_SUPPORT_K_UTILS_H_

#include <stdint.h>

#include "platform/platform.h"
#include "support/short_string.h"

// The running program's own full path; written once by UtilsInit.
extern ShortString szParam0;

// Start-up: sets szParam0, starts a fresh console line when the cursor is not
// in column 1, runs CheckDosVersion (which may end the program).
void UtilsInit();
// DOS form: ends the program with code 1 below DOS 4.00. Linux form: nothing.
void CheckDosVersion();
// Closes the console output and ends the program with exit code Code.
[[noreturn]] void HaltProgram(uint8_t code);
// "----=[ " + Text + " ]=-" filled with "-" to the window's width less 2
// (at most 78).
ShortString TitleLine(const ShortString& text);
// Binds the console output to the standard output; DOS form ends the
// program with code 1 when that fails; Linux form never fails.
void UseStandardOutput();
// Drops every waiting key.
void FlushKeyboard();
// A tone of Hz hertz for Ms milliseconds.
void Beep(uint16_t hz, uint16_t ms);
// The smaller of A and B.
int32_t MinInt(int32_t a, int32_t b);
// Today as 'DD.MM.YYYY'.
ShortString DateString();
// The time of day as 'hh:mm:ss' (seconds rounded down to even).
ShortString TimeString();
// 'hh:mm:ss' of the time part of a DOS packed date-time.
ShortString PackedTimeString(uint32_t packed);
// A duration as 'MM:SS.hh'.
ShortString SecondsToMinSec(double seconds);
// The time of day in seconds.
double TimeOfDaySeconds();
// True when a directory entry named Name exists (no wildcards).
bool FileExists(const ShortString& name);
// Opens Name read-only without disturbing other users of it; false on
// failure (F then is no file).
bool OpenFileForRead(FileHandle* f, const ShortString& name);
// Clears the attributes of Name and erases it; failures are silent.
void EraseFile(const ShortString& name);
// The file name of Path without directory and extension.
ShortString NamePart(const ShortString& path);
// The directory of Path expanded to a full path, final separator included;
// the current directory when Path has none.
ShortString ProgramDir(const ShortString& path);
// Path shortened for display to at most Max characters.
ShortString ShortenPath(const ShortString& path, uint8_t max);
// Searches the data file Name in the build's order of places; true with
// *Full its full path, else false with *Full = Name.
bool FindDataFile(const ShortString& name, ShortString* full);

// The directory part of Path as the build's path split gives it, final
// separator included ("" when there is none).
ShortString DirPart(const ShortString& path);

#endif  // ZERKON_SUPPORT_K_UTILS_H_
