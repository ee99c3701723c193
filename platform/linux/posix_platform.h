// The platform of the Linux build: POSIX files and directories, the
// environment, the local clock and a terminal console driven by escape
// sequences. Console output is buffered and goes to the output descriptor
// (standard output); colours and line clears are written only when that is
// a terminal. The key test switches a terminal input to non-canonical,
// no-echo mode, which is undone on every way out of the program.
#ifndef ZERKON_PLATFORM_LINUX_POSIX_PLATFORM_H_
#define ZERKON_PLATFORM_LINUX_POSIX_PLATFORM_H_

#include <stdint.h>

#include "platform/platform.h"

class PosixPlatform : public Platform {
 public:
  // The platform of the running program: standard input and output.
  PosixPlatform(int argc, char** argv);
  // The same with other descriptors for the keyboard and the console.
  PosixPlatform(int argc, char** argv, int in_fd, int out_fd);
  ~PosixPlatform() override;
  PosixPlatform(const PosixPlatform&) = delete;
  PosixPlatform& operator=(const PosixPlatform&) = delete;

  // True when colour and clear escapes go to the console (it is a terminal).
  bool WritesEscapes() const { return out_is_tty_; }
  // Writes out what the console buffer holds.
  void FlushConsole();

  // --- Files ---
  // Opens regular files only; anything else gives 5 without blocking.
  int OpenRead(const ShortString& name, FileHandle* f) override;
  // Create and OpenAppend write regular files only: a symbolic link, FIFO,
  // device or directory of that name gives 5, without blocking.
  int Create(const ShortString& name, FileHandle* f) override;
  int OpenAppend(const ShortString& name, FileHandle* f) override;
  int Read(FileHandle f, void* buf, uint32_t count, uint32_t* got) override;
  int Write(FileHandle f, const void* buf, uint32_t count) override;
  int Seek(FileHandle f, int64_t pos) override;
  int FileSize(FileHandle f, int64_t* size) override;
  bool Identify(const ShortString& name, FileIdentity* id) override;
  int Close(FileHandle* f) override;
  int Erase(const ShortString& name) override;
  bool EntryExists(const ShortString& name) override;
  bool IsRegularFile(const ShortString& name) override;
  // Nothing to clear on Linux; 0 when Name exists.
  int ClearAttributes(const ShortString& name) override;
  uint8_t FileMode() override { return file_mode_; }
  void SetFileMode(uint8_t mode) override { file_mode_ = mode; }

  // --- Directories ---
  // Entries in byte order of their names; "*" and "?" are the only
  // wildcards and match case-sensitively.
  bool FindFirst(const ShortString& mask, uint8_t attr, DirSearch* s, DirEntry* e) override;
  bool FindNext(DirSearch* s, DirEntry* e) override;
  void FindClose(DirSearch* s) override;
  int ChDir(const ShortString& path) override;
  ShortString GetCurrentDir() override;

  // --- Environment ---
  int ArgCount() override;
  // Argument 0 is the program file: a bare name is looked up along PATH,
  // and symbolic links are resolved to the real file.
  ShortString Arg(int i) override;
  ShortString GetEnv(const ShortString& name) override;
  // Resolves "." and ".." textually (no symbolic links), cut at 255.
  ShortString ExpandPath(const ShortString& path) override;

  // --- Time ---
  void GetDate(uint16_t* year, uint8_t* month, uint8_t* day, uint8_t* day_of_week) override;
  void GetTime(uint8_t* hour, uint8_t* minute, uint8_t* second, uint8_t* hundredths) override;

  // --- Console ---
  // On a terminal, control characters are written as "?".
  void ConsoleWrite(const char* s, int n) override;
  void ConsoleControl(const char* s, int n) override;
  void SetTextColor(uint8_t color) override;
  void ClearToEol() override;
  int CursorColumn() override { return column_; }
  // Never true when the input is not a terminal of the foreground job.
  bool KeyPressed() override;
  uint8_t ReadKey() override;
  // There is no speaker: tones are silent.
  void Sound(uint16_t) override {}
  void NoSound() override {}
  void Delay(uint16_t ms) override;
  // The terminal's columns; 80 when the console is no terminal.
  int WindowWidth() override;
  bool UseStandardOutput() override { return true; }
  void CloseConsole() override;
  [[noreturn]] void Exit(uint8_t code) override;

  // --- DOS only ---
  uint16_t DosVersion() override { return 0; }

  // --- Further services of the utility routines ---
  int OpenWrite(const ShortString& name, FileHandle* f) override;
  // mkdir with mode 0777 (less the umask).
  int MkDir(const ShortString& path) override;
  // Linux has no drives: drive 0 is the file system of the current
  // directory; every other drive gives -1. Free space is what an
  // unprivileged user may take.
  int64_t DiskSize(uint8_t drive) override;
  int64_t DiskFree(uint8_t drive) override;
  // Starts Program itself (no shell, no PATH search) with the words of Tail
  // (runs of non-blanks, taken as they are: no quoting, no expansion) as its
  // arguments, and waits for it; 2 when it cannot be started.
  int Exec(const ShortString& program, const ShortString& tail) override;
  // No video BIOS and no text modes: the defaults.
  // Positions the cursor with an escape sequence when the console is a
  // terminal (within its columns and rows); nothing otherwise.
  void GotoXY(int x, int y) override;
  // The row as far as the program moved the cursor (from 1 at the start);
  // on a terminal at most its last row, where the screen scrolls.
  int CursorRow() override;
  uint8_t TextAttr() override { return attr_; }
  // Foreground and background as escape sequences; 7 resets the terminal's
  // own colours.
  void SetTextAttr(uint8_t attr) override;
  // A line of the input in the terminal's line mode (echoed), up to LF, a
  // CR before the LF dropped; cut at 255.
  bool ReadLine(ShortString* line) override;
  bool KeyboardEnded() override { return in_closed_; }

 private:
  struct Search;

  void Append(const char* s, int n);
  void TrackColumn(const char* s, int n);
  // Ends what the console changed on the terminal (colour, input mode).
  void RestoreConsole();
  bool EnterRawInput();
  // The terminal's rows; 24 when it does not say.
  int TerminalRows();
  void FindProgram(const char* argv0);
  void SetProgramPath(const char* path);
  bool NextMatch(Search* search, DirEntry* e);

  int argc_;
  char** argv_;
  // The full name of the last entry a search gave that is a plain file
  // itself (no link): opening it needs no test of what it is beforehand.
  char listed_file_[600] = {0};
  int in_fd_;
  int out_fd_;
  bool out_is_tty_;
  bool in_is_tty_;
  bool in_closed_ = false;  // the input ended (end of file, hang-up, error)
  int column_ = 1;
  int row_ = 1;
  uint8_t attr_ = 7;
  uint8_t file_mode_ = kFileModeReadWrite;
  char out_buf_[4096];
  int out_len_ = 0;
  char program_[4096];
  Search** searches_ = nullptr;
  int search_slots_ = 0;
};

#endif  // ZERKON_PLATFORM_LINUX_POSIX_PLATFORM_H_
