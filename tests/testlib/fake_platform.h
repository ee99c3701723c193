// An in-memory platform for unit tests: files and directories, environment,
// arguments, a clock, a keyboard queue and a console whose output is
// captured as text (colour changes and clears are recorded as markers only
// when asked). Exit() jumps back to ExpectExit(), so a test can check the
// exit code and what was written before it.
#ifndef ZERKON_TESTS_TESTLIB_FAKE_PLATFORM_H_
#define ZERKON_TESTS_TESTLIB_FAKE_PLATFORM_H_

#include <csetjmp>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"

class FakePlatform : public Platform {
 public:
  struct File {
    std::string data;
    uint8_t attr = kAttrArchive;
    EntryKind kind = EntryKind::kRegular;
    int open_failures = 0;     // the next N opens fail with open_error
    int open_error = kIoSharingViolation;
    bool undeletable = false;  // Erase fails
    uint64_t version = 0;      // changes with every write
  };

  // Installs this fake as the platform; the previous one comes back when the
  // fake is destroyed.
  FakePlatform();
  ~FakePlatform() override;

  // --- set-up ---
  // Adds (or replaces) a file with these bytes; its directories are made.
  File& AddFile(const std::string& path, const std::string& data);
  void AddDir(const std::string& path);
  // Makes the directory Path refuse ChDir (access denied); it still lists.
  void LockDir(const std::string& path) { locked_dirs_.insert(Key(Normalize(path))); }
  bool HasFile(const std::string& path) const;
  std::string FileData(const std::string& path) const;
  void SetCwd(const std::string& dir) { cwd_ = dir; }
  void SetArgs(const std::vector<std::string>& args) { args_ = args; }
  void SetEnv(const std::string& name, const std::string& value) { env_[name] = value; }
  void SetDate(uint16_t y, uint8_t m, uint8_t d, uint8_t dow = 0) {
    year_ = y; month_ = m; day_ = d; dow_ = dow;
  }
  void SetTime(uint8_t h, uint8_t m, uint8_t s, uint8_t hund) {
    hour_ = h; minute_ = m; second_ = s; hund_ = hund;
  }
  void PushKey(uint8_t key) { keys_.push_back(key); }
  size_t PendingKeys() const { return keys_.size(); }
  void SetWindowWidth(int w) { width_ = w; }
  void SetCursorColumn(int c) { column_ = c; }
  void SetDosVersion(uint16_t v) { dos_version_ = v; }
  void SetStdoutFails(bool f) { stdout_fails_ = f; }
  // When set, colour changes are written into the console text as "<c N>"
  // and clears to end of line as "<eol>"; attribute changes as "<a N>",
  // cursor moves as "<xy X,Y>" and text-mode switches as "<mode N>".
  void SetRecordMarkers(bool on) { markers_ = on; }
  // What the video BIOS queries answer (neither by default).
  void SetVideo(bool vga, bool ega) { vga_ = vga; ega_ = ega; }
  void SetDisk(int64_t size, int64_t free) { disk_size_ = size; disk_free_ = free; }
  void SetWindowOrigin(int left, int top) { win_left_ = left; win_top_ = top; }
  void SetCursorRow(int r) { row_ = r; }
  // Lines for ReadLine, taken in order; none left means the input ended.
  void PushLine(const std::string& line) { lines_.push_back(line); }
  // The result of the next Exec calls.
  void SetExecResult(int rc) { exec_result_ = rc; }
  // When off, Identify() cannot tell a file's identity (as on a system that
  // has none to give).
  void SetIdentifyFiles(bool on) { identify_ = on; }

  // --- inspection ---
  const std::string& Console() const { return console_; }
  void ClearConsole() { console_.clear(); }
  // Tones played, as (hz, ms) pairs; ms is the delay that followed.
  const std::vector<std::pair<int, int>>& Tones() const { return tones_; }
  int OpenCount() const { return open_count_; }
  int OpenFiles() const { return static_cast<int>(handles_.size()); }
  bool ConsoleClosed() const { return console_closed_; }
  bool HasDir(const std::string& path) const { return dirs_.count(Key(Normalize(path))) != 0; }
  // Row Y (from 1) of an 80 x 25 screen on which every character was put
  // at the cursor's place.
  std::string ScreenRow(int y) const { return screen_[y - 1]; }
  uint8_t Attr() const { return attr_; }
  int TextMode() const { return text_mode_; }
  // Exec calls as (program, tail) and MkDir calls as their paths, in order.
  const std::vector<std::pair<std::string, std::string>>& Execs() const { return execs_; }
  const std::vector<std::string>& MkDirs() const { return mkdirs_; }

  // Runs F; returns the exit code when F ended the program, nullopt when it
  // returned normally.
  std::optional<int> ExpectExit(const std::function<void()>& f);

  // --- Platform ---
  int OpenRead(const ShortString& name, FileHandle* f) override;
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
  int ClearAttributes(const ShortString& name) override;
  uint8_t FileMode() override { return file_mode_; }
  void SetFileMode(uint8_t mode) override { file_mode_ = mode; }
  bool FindFirst(const ShortString& mask, uint8_t attr, DirSearch* s,
                 DirEntry* e) override;
  bool FindNext(DirSearch* s, DirEntry* e) override;
  void FindClose(DirSearch* s) override;
  int ChDir(const ShortString& path) override;
  ShortString GetCurrentDir() override;
  int ArgCount() override { return args_.empty() ? 0 : static_cast<int>(args_.size()) - 1; }
  ShortString Arg(int i) override;
  ShortString GetEnv(const ShortString& name) override;
  ShortString ExpandPath(const ShortString& path) override;
  void GetDate(uint16_t* year, uint8_t* month, uint8_t* day, uint8_t* dow) override;
  void GetTime(uint8_t* hour, uint8_t* minute, uint8_t* second, uint8_t* hund) override;
  void ConsoleWrite(const char* s, int n) override;
  void ConsoleControl(const char* s, int n) override { ConsoleWrite(s, n); }
  void SetTextColor(uint8_t color) override;
  void ClearToEol() override;
  int CursorColumn() override { return column_; }
  bool KeyPressed() override { return !keys_.empty(); }
  uint8_t ReadKey() override;
  void Sound(uint16_t hz) override { sound_hz_ = hz; }
  void NoSound() override { sound_hz_ = 0; }
  void Delay(uint16_t ms) override;
  int WindowWidth() override { return width_; }
  bool UseStandardOutput() override { return !stdout_fails_; }
  void CloseConsole() override { console_closed_ = true; }
  [[noreturn]] void Exit(uint8_t code) override;
  uint16_t DosVersion() override { return dos_version_; }
  int OpenWrite(const ShortString& name, FileHandle* f) override;
  int MkDir(const ShortString& path) override;
  int64_t DiskSize(uint8_t drive) override { return drive == 0 ? disk_size_ : -1; }
  int64_t DiskFree(uint8_t drive) override { return drive == 0 ? disk_free_ : -1; }
  int Exec(const ShortString& program, const ShortString& tail) override;
  // AX = 1A00h answers 1Ah in AL when VGA is set; AH = 12h with BL = 10h
  // changes BL when EGA is set.
  void VideoBios(uint16_t* ax, uint16_t* bx) override;
  void SetTextMode(uint8_t mode) override;
  void GotoXY(int x, int y) override;
  int CursorRow() override { return row_; }
  void WindowOrigin(int* left, int* top) override { *left = win_left_; *top = win_top_; }
  uint8_t TextAttr() override { return attr_; }
  void SetTextAttr(uint8_t attr) override;
  bool ReadLine(ShortString* line) override;
  bool KeyboardEnded() override { return keys_.empty(); }

  // The full, normalised form of a path as this fake stores it.
  std::string Normalize(const std::string& path) const;

 private:
  struct Open {
    std::string path;
    size_t pos = 0;
    bool writable = false;
  };
  struct Search {
    std::vector<DirEntry> entries;
    size_t next = 0;
  };
  std::string Key(const std::string& path) const;  // case folding for DOS

  Platform* previous_;
  std::map<std::string, File> files_;     // by Key(path)
  std::map<std::string, std::string> names_;  // Key -> path as added
  std::set<std::string> dirs_;            // by Key(path)
  std::set<std::string> locked_dirs_;     // by Key(path); ChDir refused
  std::map<int, Open> handles_;
  std::map<int, Search> searches_;
  int next_handle_ = 1;
  int next_search_ = 1;
  int open_count_ = 0;
  std::string cwd_;
  std::vector<std::string> args_;
  std::map<std::string, std::string> env_;
  uint16_t year_ = 2008;
  uint8_t month_ = 3, day_ = 5, dow_ = 3;
  uint8_t hour_ = 12, minute_ = 0, second_ = 0, hund_ = 0;
  std::vector<uint8_t> keys_;
  int width_ = 80;
  int column_ = 1;
  uint16_t dos_version_ = 622;
  bool stdout_fails_ = false;
  bool markers_ = false;
  bool identify_ = true;
  uint64_t changes_ = 0;
  bool console_closed_ = false;
  uint8_t file_mode_ = kFileModeReadWrite;
  int sound_hz_ = 0;
  std::vector<std::pair<int, int>> tones_;
  std::string console_;
  bool vga_ = false, ega_ = false;
  int64_t disk_size_ = -1, disk_free_ = -1;
  int win_left_ = 0, win_top_ = 0;
  int row_ = 1;
  uint8_t attr_ = 7;
  int text_mode_ = -1;
  std::vector<std::string> lines_;
  int exec_result_ = kIoOk;
  std::vector<std::pair<std::string, std::string>> execs_;
  std::vector<std::string> mkdirs_;
  std::vector<std::string> screen_ = std::vector<std::string>(25, std::string(80, ' '));
  std::jmp_buf* exit_jump_ = nullptr;
  int exit_code_ = 0;
};

// Helpers for building byte strings in tests.
inline std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s.push_back(static_cast<char>(v));
  return s;
}
inline std::string Str(const ShortString& s) { return std::string(s.data(), s.size()); }

#endif  // ZERKON_TESTS_TESTLIB_FAKE_PLATFORM_H_
