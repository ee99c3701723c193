// A console-only platform for DOS test programs: console output through DOS
// handle 1 (so that it can be redirected), the command line and environment
// from the PSP, the DOS version, and program end through DosExit. Files and
// directories are not there (every such call fails with 2 or 3).
#ifndef ZERKON_TESTS_DOS_CONSOLE_PLATFORM_H_
#define ZERKON_TESTS_DOS_CONSOLE_PLATFORM_H_

#include "platform/platform.h"

class ConsolePlatform : public Platform {
 public:
  // Reads the command tail and the environment block.
  ConsolePlatform();

  int OpenRead(const ShortString&, FileHandle*) override { return kIoFileNotFound; }
  int Create(const ShortString&, FileHandle*) override { return kIoPathNotFound; }
  int OpenAppend(const ShortString&, FileHandle*) override { return kIoFileNotFound; }
  int Read(FileHandle, void*, uint32_t, uint32_t* got) override;
  int Write(FileHandle, const void*, uint32_t) override { return kIoBadHandle; }
  int Seek(FileHandle, int64_t) override { return kIoBadHandle; }
  int FileSize(FileHandle, int64_t*) override { return kIoBadHandle; }
  int Close(FileHandle* f) override;
  int Erase(const ShortString&) override { return kIoFileNotFound; }
  bool EntryExists(const ShortString&) override { return false; }
  bool IsRegularFile(const ShortString&) override { return false; }
  int ClearAttributes(const ShortString&) override { return kIoFileNotFound; }
  uint8_t FileMode() override { return file_mode_; }
  void SetFileMode(uint8_t mode) override { file_mode_ = mode; }
  bool FindFirst(const ShortString&, uint8_t, DirSearch*, DirEntry*) override { return false; }
  bool FindNext(DirSearch*, DirEntry*) override { return false; }
  void FindClose(DirSearch*) override {}
  int ChDir(const ShortString&) override { return kIoPathNotFound; }
  ShortString GetCurrentDir() override { return "C:\\"; }
  int ArgCount() override { return arg_count_; }
  ShortString Arg(int i) override;
  ShortString GetEnv(const ShortString& name) override;
  ShortString ExpandPath(const ShortString& path) override { return path; }
  void GetDate(uint16_t* year, uint8_t* month, uint8_t* day, uint8_t* day_of_week) override;
  void GetTime(uint8_t* hour, uint8_t* minute, uint8_t* second, uint8_t* hundredths) override;
  void ConsoleWrite(const char* s, int n) override;
  void ConsoleControl(const char* s, int n) override { ConsoleWrite(s, n); }
  void SetTextColor(uint8_t) override {}
  void ClearToEol() override {}
  int CursorColumn() override { return column_; }
  bool KeyPressed() override { return false; }
  uint8_t ReadKey() override { return 13; }
  void Sound(uint16_t) override {}
  void NoSound() override {}
  void Delay(uint16_t) override {}
  int WindowWidth() override { return 80; }
  bool UseStandardOutput() override { return true; }
  void CloseConsole() override {}
  [[noreturn]] void Exit(uint8_t code) override;
  uint16_t DosVersion() override;

 private:
  static constexpr int kMaxArgs = 16;
  ShortString args_[kMaxArgs + 1];
  int arg_count_ = 0;
  int column_ = 1;
  uint8_t file_mode_ = kFileModeReadWrite;
};

#endif  // ZERKON_TESTS_DOS_CONSOLE_PLATFORM_H_
