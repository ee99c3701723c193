/*
 * Gathers the program's general services on top of the platform layer: start-up and program end,
 * file search, paths, dates and times, screen drawing, sounds and error texts. UtilsInit has to
 * run before FindDataFile, which takes the program's directory from szParam0. HaltProgram,
 * RunError and EndProgram share ExitCode and the ExitProc hook: they store the code, run the
 * installed handlers and then leave the process. The runtime watchdog is such a handler and turns
 * an error code into a screen of its own. The drawing and sound routines build on small helpers
 * and leave the cursor or colour changed unless they restore it.
 */
#include "support/k_utils.h"

#include <math.h>
#include <string.h>

#include "support/build_flavour.h"
#include "support/console.h"
#include "support/kstrings.h"
#include "support/text_file.h"

// The program's full path, set once by UtilsInit; the search for data files starts in its
// directory.
ShortString szParam0;
// The handler to run at the program end, or null. A handler that replaces another has to keep the
// old one and put it back itself.
ExitHandler ExitProc = nullptr;
uint16_t ExitCode = 0;
// The address given to RunError; HaltProgram resets it to 0. The watchdog prints it.
uint32_t ErrorAddr = 0;

namespace {

constexpr const char* kBell = "\a";
// FindFirst filter of "any file that is not a directory".
constexpr uint8_t kAttrAnyNonDir = 0x2F;
// The separator between the directories of a search list.
constexpr uint8_t kListSep = kDosBuild ? ';' : ':';

// True when C ends the directory part of a path in this build.
bool IsDirEnd(uint8_t c) {
  // In the DOS form a colon also ends the directory part, so "C:" joined with a name gives
  // "C:name" without a separator.
  if constexpr (kDosBuild) return c == '\\' || c == ':';
  return c == '/';
}

// The time part of a packed date-time.
uint32_t PackTime(uint8_t hour, uint8_t minute, uint8_t second) {
  // Hours take bits 11 to 15, minutes 5 to 10 and half the seconds 0 to 4: 13:45:30 packs to 26624
  // + 1440 + 15 = 28079. An odd second is rounded down.
  return (static_cast<uint32_t>(hour & 0x1F) << 11) | (static_cast<uint32_t>(minute & 0x3F) << 5) |
         ((second / 2) & 0x1F);
}

// Runs the installed exit handlers; each is taken off before it runs.
void RunExitHandlers() {
  // The hook is read again on each round, so a handler can put its predecessor into ExitProc and
  // have it run next. Clearing the hook before the call keeps a handler that itself ends the
  // program from being entered again.
  while (ExitProc != nullptr) {
    ExitHandler h = ExitProc;
    ExitProc = nullptr;
    h();
  }
}

// The program end: exit handlers, then the platform's end with ExitCode.
[[noreturn]] void EndProgram(uint16_t code) {
  ExitCode = code;
  RunExitHandlers();
  // ExitCode is read again here because a handler may have changed it; the process gets its low 8
  // bits.
  Sys().Exit(static_cast<uint8_t>(ExitCode));
  __builtin_unreachable();
}

// N right-aligned in width 2 and cut to two characters; the leading blank
// becomes "0" below 10.
ShortString MinSecField(uint16_t n) {
  ShortString s = Copy(IntToStrWidth(n, 2), 1, 2);
  if (n < 10) s.SetCh(1, '0');
  return s;
}

// True when a search for Path finds a plain file (or a link to one): a
// directory, a link to a directory, a dangling link, a FIFO or a device
// cannot be read as a data file.
bool FileFound(const ShortString& path) {
  DirSearch s;
  DirEntry e;
  if (!Sys().FindFirst(path, kAttrAnyNonDir, &s, &e)) return false;
  // Just the first match counts, so the search is closed before the kind is judged.
  Sys().FindClose(&s);
  return e.kind == EntryKind::kRegular;
}

// The search of Name along the directory List: the name itself first, then
// each directory of the list joined to it. "" when nothing is found.
ShortString SearchAlong(const ShortString& name, const ShortString& list_in) {
  if (FileFound(name)) return name;
  // A name with wildcards is tried as it stands but never joined to a directory of the list.
  if (PosChar('?', name) != 0 || PosChar('*', name) != 0) return ShortString();
  ShortString list = list_in;
  if constexpr (kDosBuild) {
    // With one kind of separator, IsDirEnd recognises the end of an entry that was written with
    // slashes.
    for (int i = 1; i <= list.size(); ++i)
      if (list.Ch(i) == '/') list.SetCh(i, '\\');
  }
  for (;;) {
    ShortString dir;
    int p = PosChar(kListSep, list);
    if (p != 0) {
      // Takes the first directory off the list: "A;B" gives "A" and leaves "B".
      dir = Copy(list, 1, p - 1);
      Delete(list, 1, p);
    } else {
      dir = list;
      list.Clear();
    }
    // An empty entry gets no separator, so the bare name is tried again and not a name in the
    // root.
    if (!dir.empty() && !IsDirEnd(dir.Last())) dir += kPathSep;
    ShortString candidate = dir + name;
    if (FileFound(candidate)) return candidate;
    // Tested after the candidate, so the last directory is still tried; it is also what ends the
    // loop.
    if (list.empty()) return ShortString();
  }
}

}  // namespace

void UtilsInit() {
  // Stored before the version check, which may end the program.
  szParam0 = Sys().ExpandPath(Sys().Arg(0));
  // Output starts on a fresh line when something already stands on the current one.
  if (Sys().CursorColumn() > 1) ConWriteLn();
  CheckDosVersion();
}

void CheckDosVersion() {
  if constexpr (kDosBuild) {
    uint16_t v = Sys().DosVersion();
    if (v < 400) {
      ConWrite("This program requires MS-DOS 5.00/NDOS 7.00/FreeDOS/WinNT 4.0/Win95 or above!");
      ConWriteControl(kBell);
      ConWriteLn();
      ConWriteLn("Found DOS/Win Emulation version = " + IntToStr(v));
      HaltProgram(1);
    }
  }
}

void HaltProgram(uint8_t code) {
  // The code is stored before the handlers run, since a handler such as RuntimeWatchdog decides by
  // it. The console is closed after them because they may still write.
  ExitCode = code;
  ErrorAddr = 0;
  RunExitHandlers();
  Sys().CloseConsole();
  Sys().Exit(static_cast<uint8_t>(ExitCode));
  __builtin_unreachable();
}

ShortString TitleLine(const ShortString& text) {
  // A window of 80 columns gives 78, one of 60 gives 58. A four-letter text makes a start of 15
  // characters and is filled up with 63 dashes; a longer title is not cut.
  int32_t width = MinInt(Sys().WindowWidth() - 2, 78);
  ShortString s = "----=[ " + text + " ]=-";
  while (s.size() < width) s += '-';
  return s;
}

void UseStandardOutput() {
  if constexpr (kDosBuild) {
    if (!Sys().UseStandardOutput()) {
      ConWrite(Sys().Arg(0) + " - ERROR: Unsupported video mode!");
      ConWriteControl(kBell);
      ConWriteLn();
      ConWriteLn("Can not get console handle for output, aborting!");
      HaltProgram(1);
    }
  }
  // Linux: the console output already is the standard output.
}

// Drops the keys that are waiting, so that a later question is not answered by an earlier key
// press.
void FlushKeyboard() {
  while (Sys().KeyPressed()) Sys().ReadKey();
}

// Returns after the full duration: the tone is switched off only when the delay is over.
void Beep(uint16_t hz, uint16_t ms) {
  Sys().Sound(hz);
  Sys().Delay(ms);
  Sys().NoSound();
}

int32_t MinInt(int32_t a, int32_t b) { return a < b ? a : b; }

ShortString DateString() {
  uint16_t year;
  uint8_t month, day, dow;
  Sys().GetDate(&year, &month, &day, &dow);
  return RemoveSpaces(TwoDigits(day) + "." + TwoDigits(month) + "." + IntToStrWidth(year, 4));
}

ShortString TimeString() {
  uint8_t hour, minute, second, hundredths;
  Sys().GetTime(&hour, &minute, &second, &hundredths);
  // Goes through the packed form, so the seconds come out even: 12:30:45 is shown as 12:30:44.
  return PackedTimeString(PackTime(hour, minute, second));
}

// Reads just the low 16 bits, so a full date and time from PackedNow can be passed as it is.
ShortString PackedTimeString(uint32_t packed) {
  int hours = (packed >> 11) & 0x1F;
  int minutes = (packed >> 5) & 0x3F;
  int seconds = 2 * (packed & 0x1F);
  return TwoDigits(hours) + ":" + TwoDigits(minutes) + ":" + TwoDigits(seconds);
}

ShortString SecondsToMinSec(double seconds) {
  // A negative duration is a run across midnight: the clock went round once.
  if (seconds < 0) seconds += 86400.0;
  // Still negative after one day was added: shown as zero, which also keeps the unsigned fields
  // below from wrapping.
  if (seconds < 0) seconds = 0;
  int64_t t = static_cast<int64_t>(seconds);
  uint16_t minutes = static_cast<uint16_t>(t / 60);
  uint16_t sec = static_cast<uint16_t>(t % 60);
  // Fractions of a hundredth are cut, not rounded: 75.25 seconds give 1, 15 and 25, shown as
  // "01:15.25".
  uint16_t hundredths = static_cast<uint16_t>(static_cast<int64_t>((seconds - t) * 100));
  ShortString h = Copy(RemoveSpaces(IntToStrWidth(hundredths, 2)), 1, 2);
  if (h.size() < 2) h = "0" + h;
  return MinSecField(minutes) + ":" + MinSecField(sec) + "." + h;
}

double TimeOfDaySeconds() {
  uint8_t h, m, s, c;
  Sys().GetTime(&h, &m, &s, &c);
  // The extra 0.001 lifts the value just above the exact hundredth. For 29 it gives 0.29001, which
  // times 100 truncates to 29; a plain 0.29 comes out slightly below 29 in binary.
  if (c != 0) return ((c + 0.001) / 100 + s) + m * 60.0 + h * 3600.0;
  return s + m * 60.0 + h * 3600.0;
}

bool FileExists(const ShortString& name) {
  DirSearch s;
  DirEntry e;
  if (!Sys().FindFirst(name, kAttrAnyFile, &s, &e)) return false;
  Sys().FindClose(&s);
  // A pattern can match files but is not itself a file name, so it counts as not existing. Unlike
  // FileFound, this test does not look at the kind of the entry.
  return PosChar('?', name) == 0 && PosChar('*', name) == 0;
}

bool OpenFileForRead(FileHandle* f, const ShortString& name) {
  uint8_t saved = Sys().FileMode();
  Sys().SetFileMode(kFileModeReadOnly);
  int rc = Sys().OpenRead(name, f);
  if (rc != kIoOk) {
    // The second try uses the deny-none sharing mode, for a file that could not be opened in plain
    // read-only mode. The caller's mode is put back whichever try succeeds, and also when both
    // fail.
    Sys().SetFileMode(kFileModeReadDenyNone);
    rc = Sys().OpenRead(name, f);
  }
  Sys().SetFileMode(saved);
  return rc == kIoOk;
}

void EraseFile(const ShortString& name) {
  // Attributes go first because DOS refuses to delete a read-only file. Neither result is checked,
  // so a caller that must know has to look for the file.
  Sys().ClearAttributes(name);
  Sys().Erase(name);
}

ShortString NamePart(const ShortString& path) {
  ShortString name = Copy(path, PathDirEnd(path) + 1, 255);
  // Removes as many characters from the end as the extension has, so that ExtPart can be appended
  // again, as NameWithExt does.
  return Copy(name, 1, name.size() - FileExtension(name).size());
}

ShortString ProgramDir(const ShortString& path) {
  ShortString dir = DirPart(Sys().ExpandPath(path));
  // A path without a directory part falls back to the current directory.
  if (dir.empty()) return Sys().GetCurrentDir();
  return dir;
}

// Keeps the first three characters, puts ".." after them and fills the rest from the end of the
// path. A path that fits, or a Max of 7 or less, comes back unchanged.
ShortString ShortenPath(const ShortString& path, uint8_t max) {
  int len = path.size();
  if (len <= max || max <= 7) return path;
  ShortString tail = Copy(path, len + 5 - max, 255);
  int c = PosChar(kPathSep, tail);
  // Prefers to start the tail at a separator if that costs at most 15 characters. With length 50
  // and Max 40 the tail has 36 characters; a separator at position 5 leaves 32, and the result has
  // 3 + 2 + 32 = 37.
  if (c < 17 && tail.size() > 31 && c > 1) Delete(tail, 1, c - 1);
  // Without such a cut the tail is one character too long. It is taken again with Max - 5
  // characters, so the result is exactly Max long: 3 + 2 + 35 = 40 in the example above.
  if (tail.size() + 5 > max) tail = Copy(path, len - max + 6, 255);
  return Copy(path, 1, 3) + ".." + tail;
}

bool FindDataFile(const ShortString& name, ShortString* full) {
  ShortString list1;
  ShortString list2;
  if constexpr (kDosBuild) {
    // The program's own directory stands before PATH, so a data file beside the program wins over
    // one of the same name elsewhere.
    list1 = ProgramDir(szParam0) + ";" + Sys().GetEnv("PATH");
    list2 = "C:\\DOS;C:\\WINDOWS;C:\\NWDOS;" + Sys().GetEnv("windir") + ";" +
            Sys().GetEnv("NWDOSCFG") + ";C:\\NWCLIENT;C:\\OPENDOS";
  } else {
    list1 = ProgramDir(szParam0) + ":" + Sys().GetEnv("PATH");
    list2 = ".:" + Sys().GetEnv("PWD");
  }
  ShortString found = SearchAlong(name, list1);
  // The second list is used only when the first finds nothing. SearchAlong tries the bare name
  // first each time, so a match from the current directory comes before both lists.
  if (found.empty()) found = SearchAlong(name, list2);
  if (found.empty()) {
    *full = name;
    // Full then holds the name as given, so the caller can still show it in a message.
    return false;
  }
  *full = Sys().ExpandPath(found);
  return true;
}

// Cuts at the same place where NamePart begins, so the two parts can be joined without adding a
// separator, as ComFileName does.
ShortString DirPart(const ShortString& path) { return Copy(path, 1, PathDirEnd(path)); }

// --- Further types and routines ---

const NoteRecord kNotes = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}};

namespace {

// The version notice's parts: the maker's name in its 8-character field,
// the version, the start date and the last year.
const char kMakerField[] = "Zerkon  ";
const char kVersionText[] = "1.08";
const char kStartDate[] = "01.03.1996";
const char kLastYear[] = "2008";
const char kNoticeNames[] = "Zerkon Software and the Zerkon authors";

// The maker's name in block letters of line characters.
const char* const kLogoRows[5] = {
    "\xC4\xC4\xBF\xDA\xC4\xC4\xDA\xC4\xBF\xB3 \xDA\xDA\xC4\xBF\xDA\xBF\xB3",
    "  \xB3\xB3  \xB3 \xB3\xB3\xDA\xD9\xB3 \xB3\xB3\xB3\xB3",
    "\xDA\xC4\xD9\xC3\xC4 \xC3\xC2\xD9\xC3\xC1\xBF\xB3 \xB3\xB3\xB3\xB3",
    "\xB3  \xB3  \xB3\xC0\xBF\xB3 \xB3\xB3 \xB3\xB3\xB3\xB3",
    "\xC0\xC4\xC4\xC0\xC4\xC4\xB3 \xB3\xB3 \xB3\xC0\xC4\xD9\xB3\xC0\xD9",
};

// Line characters of a box: top left, horizontal, top right, vertical,
// bottom left, bottom right.
struct BoxChars {
  uint8_t tl, h, tr, v, bl, br;
};
// The values are line characters of code page 437. In the two mixed sets below, 205 is the double
// horizontal line and 186 the double vertical one.
constexpr BoxChars kSingleBox = {218, 196, 191, 179, 192, 217};
constexpr BoxChars kDoubleHorizontalBox = {213, 205, 184, 179, 212, 190};
constexpr BoxChars kDoubleVerticalBox = {214, 196, 183, 186, 211, 189};
constexpr uint8_t kFrameLight = 9;  // light blue
constexpr uint8_t kFrameDark = 0;   // black

constexpr uint8_t kNormalAttr = 7;
constexpr uint8_t kEnter = 13;
constexpr uint8_t kEscape = 27;

// Codes 1 to 12 of the German month names.
const char* const kGermanMonths[12] = {"Jan.", "Feb.", "M\x84rz", "April", "Mai",  "Juni",
                                       "Juli", "Aug.", "Sep.",    "Okt.",  "Nov.", "Dez."};

// One note of the tune: octave, semitone and milliseconds.
struct TuneNote {
  int16_t octave, note, ms;
};
const TuneNote kTune[37] = {
    {4, 1, 250},  {4, 3, 250},  {4, 5, 250},   {4, 6, 250},  {4, 8, 500},  {4, 8, 500},
    {4, 10, 250}, {4, 10, 250}, {4, 10, 250},  {4, 8, 1000},                              // 10
    {4, 6, 250},  {4, 6, 250},  {4, 6, 250},   {4, 5, 250},  {4, 5, 500},  {4, 3, 250},
    {4, 3, 250},  {4, 3, 250},  {4, 1, 750},   {3, 12, 250},                              // 10
    {3, 8, 500},  {3, 10, 250}, {3, 12, 250},  {4, 1, 500},  {4, 3, 500},  {4, 5, 750},
    {4, 3, 250},  {4, 1, 1000},                                                           // 8
    {4, 8, 250},  {4, 6, 250},  {4, 5, 250},   {4, 3, 250},  {4, 1, 500},  {3, 12, 500},
    {3, 10, 500}, {3, 8, 750},  {4, 1, 1000},                                             // 9
};
// The notes in each phrase. They must add up to the length of kTune, 10 + 10 + 8 + 9 = 37, because
// PlayTune walks through the table with one running index.
const int kTunePhrases[4] = {10, 10, 8, 9};

// A message for a range of codes.
struct CodeText {
  // Both ends of the range belong to it; a single code has Lo equal to Hi.
  uint16_t lo, hi;
  const char* text;
};
// Codes between the rows, such as 14, get kDosErrorOther.
const CodeText kDosErrors[] = {
    {2, 2, "File not found."},
    {3, 3, "Path not found."},
    {4, 4, "Too many open files (no handles left)."},
    {5, 5, "File Access denied."},
    {6, 6, "Invalid handle."},
    {7, 7, "Memory control blocks destroyed"},
    {8, 8, "Insufficient memory"},
    {9, 9, "Invalid memory block address."},
    {10, 10, "Invalid environment."},
    {11, 11, "Invalid format."},
    {12, 12, "Invalid access code mode."},
    {13, 13, "Invalid data."},
    {15, 15, "Invalid drive was specified."},
    {16, 16, "Attempt to remove current directory."},
    {17, 17, "Not same device, can not rename."},
    {18, 18, "No more files."},
    {100, 106, "File Access denied."},
};
const char kDosErrorOther[] = "Unknwon error! (DOS 5.0 or higher?)";
// The watchdog's messages from code 19 on (4 to 18 are DOS errors).
const CodeText kRuntimeErrors[] = {
    {19, 99, "Unknown DOS error!"},
    {100, 100, "Disk read error!"},
    {101, 101, "Disk write error!"},
    {102, 102, "File is not assigned!"},
    {103, 103, "File is not open!"},
    {104, 104, "File is not open for input!"},
    {105, 105, "File is not open for output!"},
    {106, 106, "Invalid numeric format!"},
    {107, 149, "Unknown File error!"},
    {150, 150, "Disk is write protected!"},
    {151, 151, "Unknown Unit!"},
    {152, 152, "Drive is not ready!"},
    {153, 153, "Unknown Dos-Command!"},
    {154, 154, "Crosscheck error in data!"},
    {155, 155, "Unknown Fatal error!"},
    {156, 156, "Disk seek error!"},
    {157, 157, "Unknown media type!"},
    {158, 158, "Can`t find sector"},
    {159, 159, "Printer is out of paper!"},
    {160, 160, "Disk write fault"},
    {161, 161, "Disk read fault!"},
    {162, 162, "Undefinded Hardware failure!"},
    {163, 199, "Unknown Critical Error!"},
    {200, 200, "Division by zero!"},
    {201, 201, "Range check error!"},
    {202, 202, "Stack overflow error!"},
    {203, 203, "Heap overflow error! Not enough memory!"},
    {204, 204, "Invalid pointer operation!"},
    {205, 207, "Floating point error!"},
    {208, 208, "Overlay manager is not installed!"},
    {209, 209, "Overlay file read error - File is damaged!"},
    {210, 214, "Object error!"},
};
const char kRuntimeErrorOther[] = "Unknown Fatal error!";

// The text of the row of Table that holds Code; Other when none does.
template <int N>
const char* TextOf(const CodeText (&table)[N], uint16_t code, const char* other) {
  // The first matching row wins. The ranges in the two tables do not overlap, so the order of rows
  // has no effect; a new row must keep it that way.
  for (const CodeText& row : table)
    if (code >= row.lo && code <= row.hi) return row.text;
  return other;
}

// The exit handler that the watchdog replaced.
ExitHandler g_saved_exit = nullptr;

// (Bytes taken in 32 bits + 1023) div 1024, wrapping as 32-bit values do.
int32_t KiloBytes(int64_t bytes) {
  // Adding 1023 rounds up: 1 byte and 1024 bytes both give 1, 1025 bytes give 2.
  uint32_t t = static_cast<uint32_t>(bytes) + 1023u;
  return static_cast<int32_t>(t) / 1024;
}

// The top-left half of a box: the top-left corner, the top line, the
// bottom-left corner and the left side.
void DrawLeftHalf(const BoxChars& b, int x1, int y1, int x2, int y2) {
  // The box is split into halves so that DrawFrame can change the colour between them.
  WriteAt(static_cast<uint8_t>(x1), static_cast<uint8_t>(y1), ShortString::Char(b.tl));
  if (x2 - x1 - 1 > 0) {
    Sys().GotoXY(x1 + 1, y1);
    // The line fills the columns between the corners: from 1 to 10 that is 8 characters. The cap
    // is there because the count is passed as a byte.
    WriteRepeated(b.h, static_cast<uint8_t>(x2 - x1 - 1 > 255 ? 255 : x2 - x1 - 1));
  }
  WriteAt(static_cast<uint8_t>(x1), static_cast<uint8_t>(y2), ShortString::Char(b.bl));
  for (int y = y1 + 1; y <= y2 - 1; ++y)
    WriteAt(static_cast<uint8_t>(x1), static_cast<uint8_t>(y), ShortString::Char(b.v));
}

// The bottom-right half: the top-right corner, the bottom line, the
// bottom-right corner and the right side.
void DrawRightHalf(const BoxChars& b, int x1, int y1, int x2, int y2) {
  WriteAt(static_cast<uint8_t>(x2), static_cast<uint8_t>(y1), ShortString::Char(b.tr));
  // With no column between the corners the line is left out; a negative count cast to a byte would
  // draw a long one.
  if (x2 - x1 - 1 > 0) {
    Sys().GotoXY(x1 + 1, y2);
    WriteRepeated(b.h, static_cast<uint8_t>(x2 - x1 - 1 > 255 ? 255 : x2 - x1 - 1));
  }
  WriteAt(static_cast<uint8_t>(x2), static_cast<uint8_t>(y2), ShortString::Char(b.br));
  for (int y = y1 + 1; y <= y2 - 1; ++y)
    WriteAt(static_cast<uint8_t>(x2), static_cast<uint8_t>(y), ShortString::Char(b.v));
}

void DrawBoxWith(const BoxChars& b, int x1, int y1, int x2, int y2) {
  // A box needs two rows at least. One column is allowed; the right half is then drawn over the
  // left.
  if (y2 <= y1 || x2 < x1) return;
  DrawLeftHalf(b, x1, y1, x2, y2);
  DrawRightHalf(b, x1, y1, x2, y2);
}

// True when A sorts before B: by the bytes of the two texts, a prefix
// before the longer text.
bool Less(const QuickSortString& a, const QuickSortString& b) {
  int n = a.size() < b.size() ? a.size() : b.size();
  int c = memcmp(a.data(), b.data(), static_cast<size_t>(n));
  // memcmp compares unsigned bytes, so letters above 127, such as umlauts, sort after the ASCII
  // letters.
  if (c != 0) return c < 0;
  return a.size() < b.size();
}

// Sorts L..R, both included, in place. The caller must pass a range inside the list. The indices
// are signed because J can end at L - 1, which is -1 when L is 0.
void QuickSortRange(QuickSortList& list, int16_t l, int16_t r) {
  int16_t i = l;
  int16_t j = r;
  // A copy, not a reference: the swaps below may move the middle element while it is still being
  // compared with.
  QuickSortString x = list[(l + r) / 2];
  do {
    while (Less(list[i], x)) ++i;
    while (Less(x, list[j])) --j;
    if (i <= j) {
      QuickSortString t = list[i];
      list[i] = list[j];
      list[j] = t;
      ++i;
      --j;
    }
  } while (i <= j);
  if (l < j) QuickSortRange(list, l, j);
  if (i < r) QuickSortRange(list, i, r);
}

}  // namespace

bool IsVgaPresent() {
  uint16_t ax = 0x1A00, bx = 0;
  Sys().VideoBios(&ax, &bx);
  // A video BIOS that knows function 1Ah answers with 1Ah in AL; an older one leaves another value
  // there.
  return (ax & 0xFF) == 0x1A;
}

bool IsEgaPresent() {
  uint16_t ax = 0x1200, bx = 0x0010;
  Sys().VideoBios(&ax, &bx);
  // BL goes in as 10h and comes back changed when an EGA BIOS handles the call; unchanged means
  // that there is none.
  return (bx & 0xFF) != 0x10;
}

int32_t DiskSizeKB() { return KiloBytes(Sys().DiskSize(0)); }

int32_t DiskFreeKB() { return KiloBytes(Sys().DiskFree(0)); }

uint16_t CurrentDriveNumber() {
  // "A" is 65 and becomes 1, "C" becomes 3. A path that begins with "/" (47) goes below 1 and is
  // reported as 0.
  int n = Sys().GetCurrentDir().Ch(1) - 64;
  return n < 1 ? 0 : static_cast<uint16_t>(n);
}

ShortString CurrentDriveRoot() { return Copy(Sys().GetCurrentDir(), 1, 3); }

ShortString CurrentDirOrRoot() {
  ShortString dir = Sys().GetCurrentDir();
  // A bare drive root has three characters, so "C:\" is shown as "C:\Root".
  if (dir.size() <= 3) return Copy(dir, 1, 3) + "Root";
  return dir;
}

// Drive is the letter itself, not a drive number. The search also admits plain files, so the
// entries are walked until one carries the volume bit.
ShortString VolumeLabel(uint8_t drive) {
  ShortString mask = ShortString::Char(drive) + ":" + kPathSep + "*.*";
  DirSearch s;
  DirEntry e;
  bool found = false;
  ShortString label;
  if (Sys().FindFirst(mask, kAttrVolumeId | kAttrArchive, &s, &e)) {
    do {
      if (e.attr & kAttrVolumeId) {
        label = e.name;
        found = true;
      }
    } while (!found && Sys().FindNext(&s, &e));
    Sys().FindClose(&s);
  }
  if (!found) return ShortString("No Label");
  // DOS hands out a label in the 8.3 form of a file name, with a dot inside a long one:
  // "MYDISK_L.ABE" becomes "MYDISK_LABE".
  int dot = PosChar('.', label);
  if (dot) Delete(label, dot, 1);
  return TrimRight(TrimLeft(label));
}

// Tests the directory by changing into it. On success Dir is replaced by the path that the system
// reports for it; on failure it stays as it was.
bool DirExists(ShortString* dir) {
  ShortString saved = Sys().GetCurrentDir();
  bool ok = Sys().ChDir(*dir) == kIoOk;
  if (ok) *dir = Sys().GetCurrentDir();
  // Done in both cases, so the caller's current directory is unchanged by the test.
  Sys().ChDir(saved);
  return ok;
}

void WriteRepeated(uint8_t ch, uint8_t n) { ConWrite(CharStr(ch, n)); }

void WriteAt(uint8_t x, uint8_t y, const ShortString& s) {
  Sys().GotoXY(x, y);
  ConWrite(s);
}

void WriteAtXY(uint8_t x, uint8_t y, const ShortString& s) { WriteAt(x, y, s); }

void WriteAtAttr(uint8_t x, uint8_t y, uint8_t attr, const ShortString& s) {
  Sys().GotoXY(x, y);
  // The attribute stays set afterwards; a caller that needs the old one has to save it, as
  // DrawFrame does.
  Sys().SetTextAttr(attr);
  ConWrite(s);
}

void WriteCentered(int16_t y, const ShortString& s) {
  ShortString t = Copy(s, 1, 80);
  // A text of 4 characters starts at column 39. Cutting to 80 first keeps the start at column 1 or
  // above.
  WriteAt(static_cast<uint8_t>((80 - t.size()) / 2 + 1), static_cast<uint8_t>(y), t);
  Sys().GotoXY(1, static_cast<uint8_t>(y));
}

void WriteAtCursor(const ShortString& s) {
  int left, top;
  Sys().WindowOrigin(&left, &top);
  int x = Sys().CursorColumn() + left - 1;
  int y = Sys().CursorRow() + top - 1;
  WriteAtAttr(static_cast<uint8_t>(x), static_cast<uint8_t>(y), Sys().TextAttr(), s);
  // The row is read after the text was written, so the cursor goes to the start of the line below
  // the place where the text ended.
  Sys().GotoXY(1, Sys().CursorRow() + 1);
}

void DrawBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  DrawBoxWith(kSingleBox, x1, y1, x2, y2);
}

void DrawDoubleBox(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2) {
  DrawBoxWith(kDoubleHorizontalBox, x1, y1, x2, y2);
}

void DrawBoxVariant(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2) {
  DrawBoxWith(kDoubleVerticalBox, x1, y1, x2, y2);
}

void DrawFrame(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2) {
  // The check of DrawBoxWith is repeated because the two halves are called directly here.
  if (y2 <= y1 || x2 < x1) return;
  uint8_t saved = Sys().TextAttr();
  // Light upper left edges and dark lower right ones give the frame a raised look.
  Sys().SetTextColor(kFrameLight);
  DrawLeftHalf(kSingleBox, x1, y1, x2, y2);
  Sys().SetTextColor(kFrameDark);
  DrawRightHalf(kSingleBox, x1, y1, x2, y2);
  Sys().SetTextAttr(saved);
}

void ShowLogo(uint8_t x, uint8_t y) {
  // Six rows are written, so a start at row 19 ends at row 24. A start too far right or too low
  // draws nothing.
  if (x > 62 || y > 19) return;
  for (int k = 0; k < 5; ++k) WriteAt(x, static_cast<uint8_t>(y + k), kLogoRows[k]);
  WriteAt(x, static_cast<uint8_t>(y + 5), "   Software presents: ");
}

ShortString VersionNotice() {
  return ShortString(kMakerField) + " " + kVersionText + " - " + kStartDate + " - " + kLastYear +
         " " + kNoticeNames;
}

// Asks until the answer is clear and returns "J" or "N". Enter, blank and "Y" count as yes, Escape
// as no; another key beeps and the question is drawn again in the same place.
uint8_t AskYesNo() {
  int x = Sys().CursorColumn();
  int y = Sys().CursorRow();
  uint8_t ch = ' ';
  while (ch != 'J' && ch != 'N') {
    Sys().GotoXY(x, y);
    ConWrite("J/N [ ]");
    // Puts the cursor on the blank between the brackets, the sixth character. From column 76 on it
    // lies in the next row: 76 + 5 = 81 gives column 1.
    if (x <= 75)
      Sys().GotoXY(x + 5, y);
    else
      Sys().GotoXY((x + 5) % 80, y + 1);
    uint8_t key = Sys().ReadKey();
    // No key can come any more: the answer is no, not an endless question.
    if (key == 0 && Sys().KeyboardEnded()) key = kEscape;
    ch = UpCaseGerman(key);
    if (ch == kEnter || ch == ' ' || ch == 'Y') ch = 'J';
    if (ch == kEscape) ch = 'N';
    ConWrite(ShortString::Char(ch));
    if (ch != 'J' && ch != 'N') Beep(440, 50);
  }
  return ch;
}

// Waits for a key if none is there, then empties the buffer and returns the last key read.
uint8_t FlushKeyboard2() {
  uint8_t key = Sys().ReadKey();
  while (Sys().KeyPressed()) key = Sys().ReadKey();
  return key;
}

void TripleBeep() {
  Beep(1760, 120);
  Beep(880, 120);
  Beep(1760, 120);
  Sys().NoSound();
}

void DoubleBeep() {
  Sys().Delay(200);
  // Ten steps of 15 Hz from 115 up to 250 and back down again, 50 ms each, so the call takes about
  // 1.2 seconds with the pause before it.
  for (int i = 1; i <= 10; ++i) {
    Sys().Sound(static_cast<uint16_t>(100 + 15 * i));
    Sys().Delay(50);
  }
  for (int i = 10; i >= 1; --i) {
    Sys().Sound(static_cast<uint16_t>(100 + 15 * i));
    Sys().Delay(50);
  }
  Sys().NoSound();
}

void SirenSound() {
  Sys().Delay(200);
  // One Hz per millisecond: 1501 steps up and as many down, about three seconds in which the
  // program waits.
  for (int hz = 500; hz <= 2000; ++hz) {
    Sys().Sound(static_cast<uint16_t>(hz));
    Sys().Delay(1);
  }
  for (int hz = 2000; hz >= 500; --hz) {
    Sys().Sound(static_cast<uint16_t>(hz));
    Sys().Delay(1);
  }
  Sys().NoSound();
}

// Each octave doubles the base frequency, and each note after the first multiplies it by the
// twelfth root of 2. Octave 4, note 1 is 32.625 * 16 = 522 Hz; note 10 in that octave rounds to
// 878 Hz.
void PlayNote(int16_t octave, int16_t note, int16_t duration) {
  double f = 32.625;
  for (int k = 0; k < octave; ++k) f *= 2;
  for (int k = 0; k < note - 1; ++k) f *= 1.059463094;
  double r = nearbyint(f);  // half to even
  // Capped because converting a double beyond the 16-bit range is undefined in C++.
  uint16_t hz = r >= 65535.0 ? 65535 : static_cast<uint16_t>(r);
  // With a duration of 0 the tone goes on after the return, until somebody calls NoSound.
  if (duration != 0)
    Beep(hz, static_cast<uint16_t>(duration));
  else
    Sys().Sound(hz);
}

void PlayMelody() {
  Sys().Delay(200);
  for (int k = 0; k < 7; ++k) {
    // The index counts from 0, so entries 7 and 2 are the notes 8 and 3: seven times 782 Hz and
    // then 586 Hz.
    PlayNote(4, kNotes.n[7], 180);
    Sys().Delay(40);
    PlayNote(4, kNotes.n[2], 180);
    Sys().Delay(40);
  }
  Sys().Delay(100);
  Sys().NoSound();
}

void PlayTune() {
  int next = 0;
  for (int phrase = 0; phrase < 4; ++phrase) {
    if (phrase > 0) Sys().Delay(100);
    // Next is not reset between phrases; it goes on through kTune.
    for (int k = 0; k < kTunePhrases[phrase]; ++k, ++next)
      PlayNote(kTune[next].octave, kTune[next].note, kTune[next].ms);
  }
  Sys().NoSound();
}

bool OpenTextForRead(TextReader* t, const ShortString& name) { return t->Open(name) == kIoOk; }

ShortString AskOutputFileName() {
  ShortString name;
  // An argument that names no existing file is passed over, and the user is asked instead.
  if (Sys().ArgCount() >= 1 && FileExists(Sys().Arg(1))) {
    name = Sys().Arg(1);
  } else {
    ConWrite("Name der auszugebenden Datei: ");
    Sys().ReadLine(&name);
  }
  TextReader t;
  // Opened only to prove that the file can be read, and closed again at once. An empty result
  // tells the caller that there is no usable name.
  if (name.empty() || !OpenTextForRead(&t, name)) {
    WriteAt(4, static_cast<uint8_t>(Sys().CursorRow()), "Fehler : nicht gefunden: " + name);
    ConWriteLn();
    return ShortString();
  }
  t.Close();
  return name;
}

bool IsValidDosName(const ShortString& name) {
  ShortString s = RemoveSpaces(UpperStr(name));
  if (s.empty() || s.size() > 12) return false;
  int dot = PosChar('.', s);
  if (dot == 0 && s.size() > 9) return false;
  if (dot > 9) return false;
  for (int i = 0; i < s.size(); ++i)
    if (s[i] != ' ' && s[i] != '.' && s[i] < 65) return false;
  return true;
}

ShortString ExtPart(const ShortString& path) { return FileExtension(path); }

ShortString NameWithExt(const ShortString& path) { return NamePart(path) + ExtPart(path); }

ShortString StripTrailingBackslash(const ShortString& path) {
  // A root such as "C:\" keeps its separator, since "C:" alone would mean the current directory of
  // that drive; "C:\DOS\" becomes "C:\DOS".
  if (path.size() >= 4 && path.Last() == static_cast<uint8_t>(kPathSep))
    return Copy(path, 1, path.size() - 1);
  return path;
}

ShortString ComFileName(const ShortString& path) {
  ShortString full = Sys().ExpandPath(path);
  return DirPart(full) + NamePart(full) + ".COM";
}

// Makes the levels from the top down: "/a/b" makes "/a" and then "/a/b". Starting at position 2
// skips a leading separator. The results are ignored because a level that already exists also
// makes MkDir fail.
void ForceDirectories(const ShortString& path) {
  // Every separator from position 2 on ends a level, and so does the end.
  for (int i = 2; i <= path.size() + 1; ++i)
    if (i > path.size() || path.Ch(i) == static_cast<uint8_t>(kPathSep))
      Sys().MkDir(Copy(path, 1, i - 1));
}

bool FilesEqual(const ShortString& a, const ShortString& b) {
  constexpr uint32_t kBlock = 8192;
  FileHandle fa, fb;
  if (Sys().OpenRead(a, &fa) != kIoOk) return false;
  if (Sys().OpenRead(b, &fb) != kIoOk) {
    // The first file is already open here and has to be closed before leaving.
    Sys().Close(&fa);
    return false;
  }
  int64_t size_a = 0, size_b = 0;
  bool equal = Sys().FileSize(fa, &size_a) == kIoOk && Sys().FileSize(fb, &size_b) == kIoOk;
  int64_t pos_a = 0, pos_b = 0;
  uint8_t buf_a[kBlock], buf_b[kBlock];
  while (equal) {
    uint32_t got_a = 0, got_b = 0;
    if (Sys().Read(fa, buf_a, kBlock, &got_a) != kIoOk ||
        Sys().Read(fb, buf_b, kBlock, &got_b) != kIoOk) {
      equal = false;
      break;
    }
    pos_a += got_a;
    pos_b += got_b;
    // Requiring some bytes ends the loop when a read brings nothing, even if the file size
    // promised more.
    equal = got_a == got_b && got_a > 0 && memcmp(buf_a, buf_b, got_a) == 0;
    if (pos_a >= size_a || pos_b >= size_b) break;
  }
  // Catches a file that merely begins like the other. With 8192 and 10000 bytes the first blocks
  // may match and the loop stops at the end of the shorter file, but position 8192 is below 10000.
  if (pos_a < size_a || pos_b < size_b) equal = false;
  Sys().Close(&fa);
  Sys().Close(&fb);
  return equal;
}

void RunCommand(const ShortString& cmd) {
  if (cmd.empty()) return;
  // With "/C" the DOS command interpreter runs the one command and then returns.
  Sys().Exec(Sys().GetEnv("COMSPEC"), "/C " + cmd);
}

uint32_t PackedNow() {
  uint16_t year;
  uint8_t month, day, dow, hour, minute, second, hundredths;
  Sys().GetDate(&year, &month, &day, &dow);
  Sys().GetTime(&hour, &minute, &second, &hundredths);
  // Years count from 1980 in 7 bits, which reaches 2107. 1 March 2008 gives 28 * 512 + 3 * 32 + 1
  // = 14433, the upper word of the result.
  uint32_t date = (static_cast<uint32_t>((year - 1980) & 0x7F) << 9) |
                  (static_cast<uint32_t>(month & 0x0F) << 5) | (day & 0x1F);
  return (date << 16) | PackTime(hour, minute, second);
}

ShortString PackedDateString(uint32_t packed) {
  uint16_t day = (packed >> 16) & 0x1F;
  uint16_t month = (packed >> 21) & 0x0F;
  uint16_t year = static_cast<uint16_t>((packed >> 25) + 1980);
  return TwoDigits(day) + "." + TwoDigits(month) + "." + IntToStr(year);
}

ShortString GermanDateString() {
  uint16_t year;
  uint8_t month, day, dow;
  Sys().GetDate(&year, &month, &day, &dow);
  ShortString month_name = month >= 1 && month <= 12 ? kGermanMonths[month - 1] : "";
  // Two letters per day, with Sunday as day 0: Wednesday is 3 and takes positions 7 and 8, "Mi".
  return Copy("SoMoDiMiDoFrSa", 2 * dow + 1, 2) + " " + IntToStrWidth(day, 2) + ". " +
         month_name + " " + IntToStr(year);
}

int32_t DateToNum(const DateTime& d) {
  // 1 March 2008 becomes 20080301, so later dates give larger numbers and can be compared
  // directly. NumToDate takes the number apart again.
  return static_cast<int32_t>(d.Year) * 10000 + d.Month * 100 + d.Day;
}

void NumToDate(int32_t n, DateTime* d) {
  d->Year = static_cast<uint16_t>(n / 10000);
  d->Month = static_cast<uint16_t>(n / 100 % 100);
  d->Day = static_cast<uint16_t>(n % 100);
}

// Gives a number of the same form as DateToNum. 15 November 2007 plus 3 months has month 14, which
// becomes month 2 of the next year: 20080215. The day is carried over as it is.
int32_t TodayPlusMonths(uint16_t n) {
  uint16_t year;
  uint8_t month, day, dow;
  Sys().GetDate(&year, &month, &day, &dow);
  int32_t y = year;
  int32_t m = month + n;
  while (m >= 13) {
    m -= 12;
    ++y;
  }
  return y * 10000 + m * 100 + day;
}

int32_t MaxInt(int32_t a, int32_t b) { return a > b ? a : b; }

// Bits outside 0 to 15 read as not set; SetBit and ClearBit leave the word alone for them.
bool TestBit(uint16_t w, int8_t n) { return n >= 0 && n <= 15 && ((w >> n) & 1) != 0; }

void SetBit(uint16_t* w, int8_t n) {
  if (n >= 0 && n <= 15) *w = static_cast<uint16_t>(*w | (1u << n));
}

void ClearBit(uint16_t* w, int8_t n) {
  if (n >= 0 && n <= 15) *w = static_cast<uint16_t>(*w & (0xFFFFu - (1u << n)));
}

ShortString AttrString(uint8_t attr) {
  static const char kLetters[] = "RHSVDA";
  ShortString r;
  // Position in the text equals bit number: $21 has bits 0 and 5 set and gives "R----A".
  for (int bit = 0; bit < 6; ++bit) r += (attr >> bit) & 1 ? kLetters[bit] : '-';
  return r;
}

void SortQuickSortList(QuickSortList& list, int16_t l, int16_t r) {
  // Both bounds are forced into 0 to 700, and an empty range or a single element returns early, as
  // QuickSortRange expects a proper range.
  if (l < 0) l = 0;
  if (r > 700) r = 700;
  if (l >= r) return;
  QuickSortRange(list, l, r);
}

void RunError(uint16_t code, uint32_t addr) {
  ExitCode = code;
  ErrorAddr = addr;
  // The handlers run before the message. With the watchdog installed, a code such as 203 is shown
  // on its screen and the program ends there with code 1, so the lines below are not reached.
  RunExitHandlers();
  ConWriteLn("Runtime error " + IntToStr(code) + " at $" + IntToHex(addr, 8));
  Sys().CloseConsole();
  Sys().Exit(static_cast<uint8_t>(code));
  __builtin_unreachable();
}

void InstallRuntimeWatchdog() {
  // Install it just once: a second call would store the watchdog as its own predecessor, and
  // RunExitHandlers would not come to an end for an ordinary exit code.
  g_saved_exit = ExitProc;
  ExitProc = RuntimeWatchdog;
}

ShortString DosErrorText(uint16_t code) {
  // Only the low byte of the code is looked up.
  return TextOf(kDosErrors, static_cast<uint16_t>(code & 0xFF), kDosErrorOther);
}

ShortString RuntimeErrorText(uint16_t code) {
  // Codes 4 to 18 come from the DOS table; those below 4 or above 214 end up with the general
  // text.
  if (code >= 4 && code <= 18) return DosErrorText(code);
  return TextOf(kRuntimeErrors, code, kRuntimeErrorOther);
}

void RuntimeWatchdog() {
  uint16_t code = ExitCode;
  // These codes count as an ordinary end. The earlier handler goes back into ExitProc, where the
  // loop in RunExitHandlers picks it up next.
  if (code <= 3 || code == 255) {
    ExitProc = g_saved_exit;
    return;
  }
  Sys().SetTextMode(3);
  ConWriteLn();
  Sys().SetTextColor(15);
  ConWriteLn("Runtime-Watchdog: Runtime Error " + IntToStr(code) + " at " + AddrToStr(ErrorAddr));
  ConWriteLn();
  ConWriteLn("Type of error: " + RuntimeErrorText(code));
  ConWriteLn();
  ConWriteLn();
  ConWriteLn("Hit the [ENTER] key to quit to system.");
  Sys().SetTextColor(13);
  ShortString line;
  Sys().ReadLine(&line);
  ConWriteLn();
  Sys().SetTextAttr(kNormalAttr);
  Sys().CloseConsole();
  // Starts the program end a second time. ExitProc was cleared before this handler was called, so
  // the watchdog does not run again.
  HaltProgram(1);
}

void OutOfMemoryScreen(const ShortString& module) {
  Sys().SetTextMode(3);
  Sys().SetTextAttr(15);
  ConWriteLn();
  ConWrite("Runtime error found in modul: " + module);
  ConWriteControl(kBell);
  ConWriteLn();
  ConWriteLn("Error: Not enough memory to start this program properly!");
  ConWriteLn();
  ConWriteLn("Laufzeitfehler: Nicht gen\x81gend Arbeitsspeicher vorhanden!");
  ConWriteLn("Entfernen Sie bitte einige speicherresidente Programme!");
  ConWriteLn("Tip: Notfalls MS-DOS/FreeDOS/Novell DOS mit [F5/F8] nackt booten!");
  EndProgram(8);
}
