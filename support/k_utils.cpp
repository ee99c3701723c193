#include "support/k_utils.h"

#include "support/build_flavour.h"
#include "support/console.h"
#include "support/kstrings.h"

ShortString szParam0;

namespace {

constexpr uint8_t kBell = 7;
// FindFirst filter of "any file that is not a directory".
constexpr uint8_t kAttrAnyNonDir = 0x2F;
// The separator between the directories of a search list.
constexpr uint8_t kListSep = kDosBuild ? ';' : ':';

// True when C ends the directory part of a path in this build.
bool IsDirEnd(uint8_t c) {
  if constexpr (kDosBuild) return c == '\\' || c == ':';
  return c == '/';
}

// N in two digits, "0" in front below 10.
ShortString TwoDigits(int n) {
  ShortString s = IntToStr(n);
  if (n < 10) s = "0" + s;
  return s;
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
  Sys().FindClose(&s);
  return e.kind == EntryKind::kRegular;
}

// The search of Name along the directory List: the name itself first, then
// each directory of the list joined to it. "" when nothing is found.
ShortString SearchAlong(const ShortString& name, const ShortString& list_in) {
  if (FileFound(name)) return name;
  if (PosChar('?', name) != 0 || PosChar('*', name) != 0) return ShortString();
  ShortString list = list_in;
  if constexpr (kDosBuild) {
    for (int i = 1; i <= list.size(); ++i)
      if (list.Ch(i) == '/') list.SetCh(i, '\\');
  }
  for (;;) {
    ShortString dir;
    int p = PosChar(kListSep, list);
    if (p != 0) {
      dir = Copy(list, 1, p - 1);
      Delete(list, 1, p);
    } else {
      dir = list;
      list.Clear();
    }
    if (!dir.empty() && !IsDirEnd(dir.Last())) dir += kPathSep;
    ShortString candidate = dir + name;
    if (FileFound(candidate)) return candidate;
    if (list.empty()) return ShortString();
  }
}

}  // namespace

void UtilsInit() {
  szParam0 = Sys().ExpandPath(Sys().Arg(0));
  if (Sys().CursorColumn() > 1) ConWriteLn();
  CheckDosVersion();
}

void CheckDosVersion() {
  if constexpr (kDosBuild) {
    uint16_t v = Sys().DosVersion();
    if (v < 400) {
      ConWriteLn(ShortString(
                     "This program requires MS-DOS 5.00/NDOS 7.00/FreeDOS/WinNT 4.0/Win95 or above!") +
                 static_cast<char>(kBell));
      ConWriteLn("Found DOS/Win Emulation version = " + IntToStr(v));
      HaltProgram(1);
    }
  }
}

void HaltProgram(uint8_t code) {
  Sys().CloseConsole();
  Sys().Exit(code);
  __builtin_unreachable();
}

ShortString TitleLine(const ShortString& text) {
  int32_t width = MinInt(Sys().WindowWidth() - 2, 78);
  ShortString s = "----=[ " + text + " ]=-";
  while (s.size() < width) s += '-';
  return s;
}

void UseStandardOutput() {
  if constexpr (kDosBuild) {
    if (!Sys().UseStandardOutput()) {
      ConWriteLn(Sys().Arg(0) + " - ERROR: Unsupported video mode!" + static_cast<char>(kBell));
      ConWriteLn("Can not get console handle for output, aborting!");
      HaltProgram(1);
    }
  }
  // Linux: the console output already is the standard output.
}

void FlushKeyboard() {
  while (Sys().KeyPressed()) Sys().ReadKey();
}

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
  uint32_t packed = (static_cast<uint32_t>(hour & 0x1F) << 11) |
                    (static_cast<uint32_t>(minute & 0x3F) << 5) | ((second / 2) & 0x1F);
  return PackedTimeString(packed);
}

ShortString PackedTimeString(uint32_t packed) {
  int hours = (packed >> 11) & 0x1F;
  int minutes = (packed >> 5) & 0x3F;
  int seconds = 2 * (packed & 0x1F);
  return TwoDigits(hours) + ":" + TwoDigits(minutes) + ":" + TwoDigits(seconds);
}

ShortString SecondsToMinSec(double seconds) {
  // A negative duration is a run across midnight: the clock went round once.
  if (seconds < 0) seconds += 86400.0;
  if (seconds < 0) seconds = 0;
  int64_t t = static_cast<int64_t>(seconds);
  uint16_t minutes = static_cast<uint16_t>(t / 60);
  uint16_t sec = static_cast<uint16_t>(t % 60);
  uint16_t hundredths = static_cast<uint16_t>(static_cast<int64_t>((seconds - t) * 100));
  ShortString h = Copy(RemoveSpaces(IntToStrWidth(hundredths, 2)), 1, 2);
  if (h.size() < 2) h = "0" + h;
  return MinSecField(minutes) + ":" + MinSecField(sec) + "." + h;
}

double TimeOfDaySeconds() {
  uint8_t h, m, s, c;
  Sys().GetTime(&h, &m, &s, &c);
  if (c != 0) return ((c + 0.001) / 100 + s) + m * 60.0 + h * 3600.0;
  return s + m * 60.0 + h * 3600.0;
}

bool FileExists(const ShortString& name) {
  DirSearch s;
  DirEntry e;
  if (!Sys().FindFirst(name, kAttrAnyFile, &s, &e)) return false;
  Sys().FindClose(&s);
  return PosChar('?', name) == 0 && PosChar('*', name) == 0;
}

bool OpenFileForRead(FileHandle* f, const ShortString& name) {
  uint8_t saved = Sys().FileMode();
  Sys().SetFileMode(kFileModeReadOnly);
  int rc = Sys().OpenRead(name, f);
  if (rc != kIoOk) {
    Sys().SetFileMode(kFileModeReadDenyNone);
    rc = Sys().OpenRead(name, f);
  }
  Sys().SetFileMode(saved);
  return rc == kIoOk;
}

void EraseFile(const ShortString& name) {
  Sys().ClearAttributes(name);
  Sys().Erase(name);
}

ShortString NamePart(const ShortString& path) {
  ShortString name = Copy(path, PathDirEnd(path) + 1, 255);
  return Copy(name, 1, name.size() - FileExtension(name).size());
}

ShortString ProgramDir(const ShortString& path) {
  ShortString dir = DirPart(Sys().ExpandPath(path));
  if (dir.empty()) return Sys().GetCurrentDir();
  return dir;
}

ShortString ShortenPath(const ShortString& path, uint8_t max) {
  int len = path.size();
  if (len <= max || max <= 7) return path;
  ShortString tail = Copy(path, len + 5 - max, 255);
  int c = PosChar(kPathSep, tail);
  if (c < 17 && tail.size() > 31 && c > 1) Delete(tail, 1, c - 1);
  if (tail.size() + 5 > max) tail = Copy(path, len - max + 6, 255);
  return Copy(path, 1, 3) + ".." + tail;
}

bool FindDataFile(const ShortString& name, ShortString* full) {
  ShortString list1;
  ShortString list2;
  if constexpr (kDosBuild) {
    list1 = ProgramDir(szParam0) + ";" + Sys().GetEnv("PATH");
    list2 = "C:\\DOS;C:\\WINDOWS;C:\\NWDOS;" + Sys().GetEnv("windir") + ";" +
            Sys().GetEnv("NWDOSCFG") + ";C:\\NWCLIENT;C:\\OPENDOS";
  } else {
    list1 = ProgramDir(szParam0) + ":" + Sys().GetEnv("PATH");
    list2 = ".:" + Sys().GetEnv("PWD");
  }
  ShortString found = SearchAlong(name, list1);
  if (found.empty()) found = SearchAlong(name, list2);
  if (found.empty()) {
    *full = name;
    return false;
  }
  *full = Sys().ExpandPath(found);
  return true;
}

ShortString DirPart(const ShortString& path) { return Copy(path, 1, PathDirEnd(path)); }
