// The general utility routines beneath the scanner: start-up, console
// helpers, date and time strings, file and path routines and the data-file
// search. ShortenPath, UseStandardOutput, CheckDosVersion and FindDataFile
// have a DOS form and a Linux form, chosen at build time.
#ifndef ZERKON_SUPPORT_K_UTILS_H_
#define ZERKON_SUPPORT_K_UTILS_H_

#include <stdint.h>

#include "platform/platform.h"
#include "support/short_string.h"
#include "support/text_file.h"

// The running program's own full path; written once by UtilsInit.
extern ShortString szParam0;

// Start-up: sets szParam0, starts a fresh console line when the cursor is not
// in column 1, runs CheckDosVersion (which may end the program).
void UtilsInit();
// DOS form: ends the program with code 1 below DOS 4.00. Linux form: nothing.
void CheckDosVersion();
// Runs the exit handlers, closes the console output and ends the program
// with exit code Code.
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

// --- Further types and routines: drives, video, screen, tones, files,
// dates, bits, sorting and the run-time error handler ---

typedef ShortStr<70> QuickSortString;
// The list that SortQuickSortList sorts, entries 0..700.
typedef QuickSortString QuickSortList[701];
typedef uint8_t Nibble;  // 0..15
typedef uint8_t ROMentry[8];
struct ScreenSaver {
  uint8_t b1, b2, b3;
  uint16_t w1, w2;
  uint8_t data[4001];
};
struct NoteRecord {
  int16_t n[12];
};
typedef ShortStr<10> title_type;
// A date and time as the platform gives it.
struct DateTime {
  uint16_t Year, Month, Day, Hour, Min, Sec;
};

// The semitone numbers 1..12 of one octave.
extern const NoteRecord kNotes;

// True when the video BIOS reads the display combination (VGA).
bool IsVgaPresent();
// True when the video BIOS reports EGA information.
bool IsEgaPresent();
// (Size of the current drive in bytes, taken in 32 bits, + 1023) div 1024;
// 0 for a drive that cannot be measured.
int32_t DiskSizeKB();
// The same for the drive's free space.
int32_t DiskFreeKB();
// The current directory's first character - 64 (A = 1); 0 below 1.
uint16_t CurrentDriveNumber();
// The first three characters of the current directory ("C:\").
ShortString CurrentDriveRoot();
// The current directory; a drive root as its first three characters + "Root".
ShortString CurrentDirOrRoot();
// The trimmed name of Drive's volume label without its first "."; "No Label"
// when it has none.
ShortString VolumeLabel(uint8_t drive);
// True when the program can change into *Dir, which then becomes that
// directory's full path; the current directory is the same afterwards.
bool DirExists(ShortString* dir);

// Writes Ch N times.
void WriteRepeated(uint8_t ch, uint8_t n);
// Writes S at column X, row Y.
void WriteAt(uint8_t x, uint8_t y, const ShortString& s);
void WriteAtXY(uint8_t x, uint8_t y, const ShortString& s);
// Writes S at (X, Y) in the text attribute Attr, which stays set.
void WriteAtAttr(uint8_t x, uint8_t y, uint8_t attr, const ShortString& s);
// S (cut to 80) centred in row Y of an 80-column line; the cursor then at
// column 1 of row Y.
void WriteCentered(int16_t y, const ShortString& s);
// S at the cursor's place on the screen (window origin added, less one);
// the cursor then at column 1 of the row below.
void WriteAtCursor(const ShortString& s);
// Boxes of line characters with their corners at (X1, Y1) and (X2, Y2);
// nothing when Y2 <= Y1 or X2 < X1. Single lines; double horizontal lines;
// double vertical lines; single lines shaded light blue and black.
void DrawBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void DrawDoubleBox(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2);
void DrawBoxVariant(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2);
void DrawFrame(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2);
// The logo in rows Y..Y+5 at column X; nothing when X > 62 or Y > 19.
void ShowLogo(uint8_t x, uint8_t y);
// The one-line version notice.
ShortString VersionNotice();

// Asks "J/N [ ]" at the cursor until J or N is typed (Enter, blank and Y
// are J, Escape is N); N when no key can come any more.
uint8_t AskYesNo();
// Waits for a key, then takes every waiting key; the last one.
uint8_t FlushKeyboard2();
void TripleBeep();
void DoubleBeep();
void SirenSound();
// A note of the given octave and semitone for Duration ms; Duration 0 leaves
// the tone on.
void PlayNote(int16_t octave, int16_t note, int16_t duration);
void PlayMelody();
void PlayTune();

// Opens Name as a text file for reading; true when that worked.
bool OpenTextForRead(TextReader* t, const ShortString& name);
// The first argument when it names an existing file, else a typed name;
// "" (with an error line) when that is empty or does not open.
ShortString AskOutputFileName();
// True when Name (upper case, blanks removed) looks like an 8.3 DOS name.
bool IsValidDosName(const ShortString& name);
// The extension of Path with its dot.
ShortString ExtPart(const ShortString& path);
// NamePart(Path) + ExtPart(Path).
ShortString NameWithExt(const ShortString& path);
// Path without its final separator when it is at least 4 characters long.
ShortString StripTrailingBackslash(const ShortString& path);
// Path expanded, with the extension ".COM".
ShortString ComFileName(const ShortString& path);
// Makes every directory level of Path; errors are ignored.
void ForceDirectories(const ShortString& path);
// True when both files open and have the same, non-empty content.
bool FilesEqual(const ShortString& a, const ShortString& b);
// Runs the command interpreter named by COMSPEC on "/C " + Cmd; nothing
// for an empty Cmd.
void RunCommand(const ShortString& cmd);

// The current date and time as a packed date-time.
uint32_t PackedNow();
// 'DD.MM.YYYY' of the date part of a packed date-time.
ShortString PackedDateString(uint32_t packed);
// Today in German: two-letter day name, day, month name and year.
ShortString GermanDateString();
// Year * 10000 + month * 100 + day.
int32_t DateToNum(const DateTime& d);
// Sets the year, month and day of *D from Year * 10000 + month * 100 + day.
void NumToDate(int32_t n, DateTime* d);
// Today N months ahead as year * 10000 + month * 100 + day (the day kept).
int32_t TodayPlusMonths(uint16_t n);
// The larger of A and B.
int32_t MaxInt(int32_t a, int32_t b);
// Bit N of W; bits outside 0..15 are never set.
bool TestBit(uint16_t w, int8_t n);
// Sets / clears bit N of *W; nothing for N outside 0..15.
void SetBit(uint16_t* w, int8_t n);
void ClearBit(uint16_t* w, int8_t n);
// "RHSVDA" with "-" for each of the bits 0..5 of Attr that is clear.
ShortString AttrString(uint8_t attr);

// Sorts the entries L..R of List in ascending byte order (a prefix first);
// L below 0 counts as 0, R above 700 as 700.
void SortQuickSortList(QuickSortList& list, int16_t l, int16_t r);

// --- Program end and run-time errors ---
typedef void (*ExitHandler)();
// The handler that the program end runs (nullptr: none); it is taken off
// before it runs and may put the one it replaced back.
extern ExitHandler ExitProc;
// The exit code and run-time error address of the program end in progress.
extern uint16_t ExitCode;
extern uint32_t ErrorAddr;
// Ends the program with run-time error Code at address Addr: the exit
// handlers run, then "Runtime error N at $XXXXXXXX" is written and the
// program ends with Code.
[[noreturn]] void RunError(uint16_t code, uint32_t addr);
// Remembers the current exit handler and installs RuntimeWatchdog.
void InstallRuntimeWatchdog();
// The exit handler: for exit codes above 3 but 255 the error screen,
// waiting for Enter, and the end with code 1.
void RuntimeWatchdog();
// The DOS error message of the low byte of Code.
ShortString DosErrorText(uint16_t code);
// The message of the watchdog's screen for an exit code.
ShortString RuntimeErrorText(uint16_t code);
// The out-of-memory screen naming Module; ends the program with code 8.
[[noreturn]] void OutOfMemoryScreen(const ShortString& module);

#endif  // ZERKON_SUPPORT_K_UTILS_H_
