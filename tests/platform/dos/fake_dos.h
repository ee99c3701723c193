// A small emulation of the DOS and BIOS services that the DOS platform
// calls, behind the runtime interface of platform/dos/dpmi.h and the port
// access of platform/dos/port_io.h: one megabyte of low memory (PSP,
// environment block with its memory control blocks, BIOS data area, video
// memory), drives with directories and files kept in maps, DOS handles,
// directory searches whose state lives in the disk transfer area as in DOS,
// a keyboard queue, the clock, the version, handle 1 captured as text and
// the speaker ports. One FakeDos exists at a time; DosExit() jumps back to
// ExpectExit().
#ifndef ZERKON_TESTS_PLATFORM_DOS_FAKE_DOS_H_
#define ZERKON_TESTS_PLATFORM_DOS_FAKE_DOS_H_

#include <stdint.h>

#include <csetjmp>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos/dpmi.h"

class FakeDos {
 public:
  struct File {
    std::string data;
    uint8_t attr = 0x20;
    uint16_t open_error = 0;  // DOS error of every open (0: opens)
    uint16_t read_error = 0;  // DOS error of every read
  };

  static constexpr uint16_t kPsp = 0x1000;
  static constexpr uint16_t kEnvSeg = 0x0F00;
  static constexpr uint16_t kXferSeg = 0x2000;
  static constexpr uint32_t kXferSize = 0x8000;

  // Drive C: with the current directory C:\WORK; DOS 6.22; an 80x25 colour
  // screen with the cursor at the top left; program C:\TOOLS\ZERKON.EXE.
  FakeDos();
  ~FakeDos();
  static FakeDos& Get();

  // --- set-up (before the platform is made, for PSP and environment) ---
  void SetCommandTail(const std::string& tail);
  // Rebuilds the environment block from NAME=value strings.
  void SetEnvironment(const std::vector<std::string>& vars,
                      const std::string& program = "C:\\TOOLS\\ZERKON.EXE");
  // Puts a value in the PSP's environment pointer that names no block (as a
  // DPMI host leaves a selector there).
  void HideEnvironmentPointer();
  File& AddFile(const std::string& path, const std::string& data, uint8_t attr = 0x20);
  void AddDir(const std::string& path);
  void AddDrive(char letter) { drives_.insert(static_cast<uint8_t>(letter - 'A')); }
  void SetVideo(uint8_t mode, int cols, int rows);
  void SetCursor(int row, int col);
  void PushKey(uint8_t ascii, uint8_t scan = 0) { keys_.push_back(static_cast<uint16_t>(scan << 8 | ascii)); }
  void SetVersion(uint8_t major, uint8_t minor) { major_ = major; minor_ = minor; }
  void SetClock(uint16_t y, uint8_t mo, uint8_t d, uint8_t dow, uint8_t h, uint8_t mi, uint8_t s,
                uint8_t hund);
  // Handle 1's device information (IOCTL AX=4400h); nullopt: not open.
  void SetStdoutInfo(std::optional<uint16_t> info) { stdout_info_ = info; }
  // Writes accept this many bytes in all from now on.
  void SetDiskRoom(size_t bytes) { disk_room_ = bytes; }
  // The extended error that AH=59h reports.
  void SetExtendedError(uint16_t e) { extended_error_ = e; }
  void SetBiosWait(bool works) { bios_wait_ = works; }

  // --- inspection ---
  bool HasFile(const std::string& path) const;
  std::string FileData(const std::string& path) const;
  uint8_t FileAttr(const std::string& path) const;
  const std::string& Stdout() const { return stdout_; }
  // Character and attribute of screen cell (Row, Col) of the colour screen.
  uint8_t ScreenChar(int row, int col) const { return mem_[0xB8000 + 2 * (row * cols_ + col)]; }
  uint8_t ScreenAttr(int row, int col) const { return mem_[0xB8001 + 2 * (row * cols_ + col)]; }
  // Row ROW of the colour screen as text, trailing blanks removed.
  std::string ScreenLine(int row) const;
  std::pair<int, int> HardwareCursor() const { return hw_cursor_; }
  int Bells() const { return bells_; }
  const std::string& BiosTty() const { return tty_; }
  // The AL of every open (AH=3Dh), in order.
  const std::vector<uint8_t>& OpenModes() const { return open_modes_; }
  const std::vector<std::pair<uint16_t, uint8_t>>& PortWrites() const { return port_writes_; }
  uint8_t Port61() const { return port61_; }
  size_t PendingKeys() const { return keys_.size(); }
  int OpenHandles() const { return static_cast<int>(handles_.size()); }
  std::string CurrentDirOf(char drive) const;
  char CurrentDrive() const { return static_cast<char>('A' + drive_); }
  uint32_t WaitedMicroseconds() const { return waited_us_; }
  uint8_t* Memory() { return mem_.data(); }

  std::optional<int> ExpectExit(const std::function<void()>& f);

  // --- the services ---
  bool Interrupt(uint8_t vector, RealModeRegs* r);
  // Runs the routines of AtDosExit (the latest first), then ends.
  [[noreturn]] void Exit(uint8_t code);
  bool AddExitRoutine(void (*fn)());
  uint8_t PortIn(uint16_t port) { return port == 0x61 ? port61_ : 0; }
  void PortOut(uint16_t port, uint8_t value);

 private:
  struct Open {
    std::string path;
    uint32_t pos = 0;
    uint8_t mode = 0;
  };
  struct Found {
    std::string name;
    uint8_t attr;
    uint32_t size;
  };

  void Int21(RealModeRegs* r);
  void Int10(RealModeRegs* r);
  std::string CString(uint16_t seg, uint32_t off) const;
  // The full upper-case path "C:\DIR\NAME" for a name as DOS gets it;
  // empty for a drive that does not exist.
  std::string Full(const std::string& name) const;
  std::string Parent(const std::string& full) const;
  bool IsDir(const std::string& full) const { return dirs_.count(full) != 0; }
  void PutWord(uint32_t at, uint16_t v) {
    mem_[at] = static_cast<uint8_t>(v);
    mem_[at + 1] = static_cast<uint8_t>(v >> 8);
  }
  void Fail(RealModeRegs* r, uint16_t error);
  void FindEntry(RealModeRegs* r, uint32_t search, uint32_t next);

  std::vector<uint8_t> mem_;
  std::map<std::string, File> files_;
  std::set<std::string> dirs_;
  std::set<uint8_t> drives_;
  uint8_t drive_ = 2;
  std::map<uint8_t, std::string> cwd_;  // per drive, without the root "\"
  std::map<int, Open> handles_;
  std::vector<std::pair<uint8_t, std::vector<Found>>> searches_;  // attr, entries
  uint32_t dta_ = 0;
  std::deque<uint16_t> keys_;
  uint8_t major_ = 6, minor_ = 22;
  uint16_t year_ = 2008;
  uint8_t month_ = 3, day_ = 5, dow_ = 3, hour_ = 12, minute_ = 34, second_ = 56, hund_ = 78;
  std::optional<uint16_t> stdout_info_ = 0x80D3;  // the console device
  std::string stdout_;
  size_t disk_room_ = SIZE_MAX;
  uint16_t extended_error_ = 0;
  bool bios_wait_ = true;
  uint32_t waited_us_ = 0;
  uint8_t mode_ = 3;
  int cols_ = 80;
  std::pair<int, int> hw_cursor_{0, 0};
  int bells_ = 0;
  std::string tty_;
  std::vector<uint8_t> open_modes_;
  std::vector<std::pair<uint16_t, uint8_t>> port_writes_;
  uint8_t port61_ = 0x30;
  std::vector<void (*)()> exit_routines_;
  std::jmp_buf* exit_jump_ = nullptr;
  int exit_code_ = 0;
};

#endif  // ZERKON_TESTS_PLATFORM_DOS_FAKE_DOS_H_
