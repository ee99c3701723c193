// The platform of the DOS build: DOS services (INT 21h) for files,
// directories, drives, the date and the time, the PSP and the environment
// block for the arguments, the variables and the program's own path, the
// BIOS keyboard (INT 16h), the speaker through the timer, and the console of
// dos_console.h. Every call goes through the runtime's real-mode interrupt
// service (dpmi.h); path names and file data pass through its transfer
// buffer below 1 MiB.
#ifndef ZERKON_PLATFORM_DOS_DOS_PLATFORM_H_
#define ZERKON_PLATFORM_DOS_DOS_PLATFORM_H_

#include <stdint.h>

#include "platform/dos/dos_console.h"
#include "platform/dos/dpmi.h"
#include "platform/platform.h"

// The DOS error number of a failed call turned into the I/O result the
// product tests for: a call failed by the runtime's critical-error handler
// (83) is replaced by the extended error; critical errors 19..31 give
// 150..162; sharing and lock violations give 162; others stay as they are.
int DosIoResult(uint16_t dos_error);

class DosPlatform : public Platform {
 public:
  // Reads the command tail, finds the environment block and the program's
  // path, sets the disk transfer area, reads the screen and has the program's end
  // (also through Ctrl-Break or a run-time error) restore the console.
  DosPlatform();
  ~DosPlatform() override;
  DosPlatform(const DosPlatform&) = delete;
  DosPlatform& operator=(const DosPlatform&) = delete;

  // --- Files ---
  // Opens in the current file-open mode (INT 21h AH=3Dh, AL = the mode).
  int OpenRead(const ShortString& name, FileHandle* f) override;
  // 5 for a name that a directory, a volume label or a device has.
  int Create(const ShortString& name, FileHandle* f) override;
  // Opens write-only and moves to the end; 5 as Create.
  int OpenAppend(const ShortString& name, FileHandle* f) override;
  // 6 for a bad handle, 150..162 for critical errors, 100 for the rest.
  int Read(FileHandle f, void* buf, uint32_t count, uint32_t* got) override;
  // As Read, with 101; a short write (disk full) is 101.
  int Write(FileHandle f, const void* buf, uint32_t count) override;
  // 131 for a position outside 0..4 GiB - 1.
  int Seek(FileHandle f, int64_t pos) override;
  int FileSize(FileHandle f, int64_t* size) override;
  bool Identify(const ShortString& name, FileIdentity* id) override;
  int Close(FileHandle* f) override;
  int Erase(const ShortString& name) override;
  // A search for exactly Name (no wildcards) finds an entry.
  bool EntryExists(const ShortString& name) override;
  // That entry is a file: no directory, volume label or device.
  bool IsRegularFile(const ShortString& name) override;
  int ClearAttributes(const ShortString& name) override;
  uint8_t FileMode() override { return file_mode_; }
  void SetFileMode(uint8_t mode) override { file_mode_ = mode; }

  // --- Directories ---
  // Each running search keeps its own copy of the disk transfer area, so
  // searches may nest; at most kMaxSearches run at once.
  bool FindFirst(const ShortString& mask, uint8_t attr, DirSearch* s, DirEntry* e) override;
  bool FindNext(DirSearch* s, DirEntry* e) override;
  void FindClose(DirSearch* s) override;
  // A path with a drive selects that drive first; when the change fails the
  // drive is selected back. 15 for a drive that does not exist.
  int ChDir(const ShortString& path) override;
  // "X:\" and the current directory of the current drive.
  ShortString GetCurrentDir() override;

  // --- Environment ---
  int ArgCount() override { return arg_count_; }
  // Argument 0 is the program's path from the environment block; the
  // others are the blank-separated words of the command tail.
  ShortString Arg(int i) override;
  // Names match without regard to case.
  ShortString GetEnv(const ShortString& name) override;
  // Textual: upper case, "/" as "\", the drive and current directory put in
  // front, "." and ".." resolved; nothing is asked of the drive.
  ShortString ExpandPath(const ShortString& path) override;

  // --- Time ---
  void GetDate(uint16_t* year, uint8_t* month, uint8_t* day, uint8_t* day_of_week) override;
  void GetTime(uint8_t* hour, uint8_t* minute, uint8_t* second, uint8_t* hundredths) override;

  // --- Console ---
  // Control characters show as "?" where the console would act on them.
  void ConsoleWrite(const char* s, int n) override { console_.WriteText(s, n); }
  void ConsoleControl(const char* s, int n) override { console_.Write(s, n); }
  void SetTextColor(uint8_t color) override { console_.SetColor(color); }
  void ClearToEol() override { console_.ClearToEol(); }
  int CursorColumn() override { return console_.Column(); }
  bool KeyPressed() override;
  // An extended key gives 0 and then its scan code.
  uint8_t ReadKey() override;
  void Sound(uint16_t hz) override;
  void NoSound() override;
  void Delay(uint16_t ms) override;
  int WindowWidth() override { return console_.Width(); }
  bool UseStandardOutput() override { return console_.UseStandardOutput(); }
  void CloseConsole() override { console_.Sync(); }
  [[noreturn]] void Exit(uint8_t code) override;

  // --- DOS only ---
  uint16_t DosVersion() override;

  // --- Further services ---
  // INT 21h AH=3Dh, write only.
  int OpenWrite(const ShortString& name, FileHandle* f) override;
  // INT 21h AH=39h.
  int MkDir(const ShortString& path) override;
  // INT 21h AH=36h; -1 for a drive that does not exist.
  int64_t DiskSize(uint8_t drive) override;
  int64_t DiskFree(uint8_t drive) override;
  void VideoBios(uint16_t* ax, uint16_t* bx) override;
  // INT 10h AH=00h, then the console reads the screen anew.
  void SetTextMode(uint8_t mode) override;
  // The text window is the whole screen.
  void GotoXY(int x, int y) override { console_.MoveTo(x - 1, y - 1); }
  int CursorRow() override { return console_.Row(); }
  uint8_t TextAttr() override { return console_.Attribute(); }
  void SetTextAttr(uint8_t attr) override { console_.SetAttribute(attr); }
  // Keys up to Enter, each shown as typed; backspace takes one back.
  bool ReadLine(ShortString* line) override;

  static constexpr int kMaxSearches = 64;

 private:
  struct Search {
    bool used = false;
    uint8_t attr = 0;
    uint8_t dta[43];
  };

  void ReadCommandTail();
  void FindEnvironment();
  // Copies Name as a NUL-ended string into the transfer buffer; false when
  // it holds a NUL byte (it would name another file).
  bool PutName(const ShortString& name);
  // Runs INT 21h with R; 0 or the I/O result of the failure.
  int Dos(RealModeRegs* r);
  int OpenWith(uint16_t ax, const ShortString& name, FileHandle* f);
  // The entry of exactly Name; false for none and for a name with "*" or
  // "?".
  bool FindExact(const ShortString& name, DirEntry* e);
  // Opens Name for writing with AX unless it is something else than a file.
  int OpenForWrite(uint16_t ax, const ShortString& name, FileHandle* f);
  bool NextMatch(Search* search, bool first_found, DirEntry* e);
  uint8_t CurrentDrive();
  // "X:\" and the current directory of Drive (0 = A:); "X:\" when the
  // drive does not exist.
  ShortString DriveDir(uint8_t drive);
  // INT 21h AH=36h for Drive: *Size and *Free in bytes; false when the
  // drive does not exist.
  bool DiskSpace(uint8_t drive, int64_t* size, int64_t* free);

  DosConsole console_;
  uint8_t file_mode_ = kFileModeReadWrite;
  uint8_t tail_[128];
  int tail_len_ = 0;
  int arg_count_ = 0;
  uint32_t env_ = 0;        // linear address of the environment block
  uint32_t env_size_ = 0;   // its size in bytes
  ShortString program_;
  uint8_t pending_scan_ = 0;  // scan code of an extended key, to be read next
  Search searches_[kMaxSearches];
};

#endif  // ZERKON_PLATFORM_DOS_DOS_PLATFORM_H_
