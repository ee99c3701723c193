// The one interface between the scanner and the operating system: files,
// directories, environment, time, console, keyboard and program end.
// platform/linux/ implements it with POSIX; tests use an in-memory fake.
// Every call that can fail returns an I/O result code: 0 for success, else a
// DOS-style error number (2 not found, 3 path not found, 5 access denied,
// 6 bad handle, 100 read error, 162 sharing violation, ...).
#ifndef ZERKON_PLATFORM_PLATFORM_H_
#define ZERKON_PLATFORM_PLATFORM_H_

#include <stdint.h>

#include "support/short_string.h"

// I/O result codes the product tests for.
enum : int {
  kIoOk = 0,
  kIoFileNotFound = 2,
  kIoPathNotFound = 3,
  kIoAccessDenied = 5,
  kIoBadHandle = 6,
  kIoReadError = 100,
  kIoWriteError = 101,
  kIoSharingViolation = 162,
};

// DOS file attributes, used for directory entries and search filters.
enum : uint8_t {
  kAttrReadOnly = 0x01,
  kAttrHidden = 0x02,
  kAttrSystem = 0x04,
  kAttrVolumeId = 0x08,
  kAttrDirectory = 0x10,
  kAttrArchive = 0x20,
  kAttrAnyFile = 0x3F,
};

// The file-open modes of the DOS share modes that the product sets.
enum : uint8_t {
  kFileModeReadOnly = 0x00,        // read only, compatibility sharing
  kFileModeReadDenyNone = 0x40,    // read only, deny none
  kFileModeReadWrite = 0x02,       // the run-time's default
};

// What a directory entry is, beyond its DOS attributes.
enum class EntryKind : uint8_t {
  kRegular,    // a plain file
  kDirectory,  // a directory reached without a symbolic link
  kDirLink,    // a symbolic link to a directory (never entered)
  kOther,      // FIFO, socket, device, dangling link, ...
};

struct DirEntry {
  ShortString name;   // the entry's own name, no directory
  int64_t size = 0;   // real size in bytes
  uint8_t attr = 0;   // DOS attributes (kAttrDirectory for directories)
  EntryKind kind = EntryKind::kRegular;
};

// What tells one state of a file from another: a file whose identity is
// unchanged holds the same bytes.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t mtime_sec = 0;
  int64_t mtime_nsec = 0;
  bool operator==(const FileIdentity& o) const {
    return device == o.device && inode == o.inode && size == o.size &&
           mtime_sec == o.mtime_sec && mtime_nsec == o.mtime_nsec;
  }
};

// An open file; id < 0 is no file.
struct FileHandle {
  int32_t id = -1;
  bool IsOpen() const { return id >= 0; }
};

// The state of one running directory enumeration.
struct DirSearch {
  int32_t id = -1;
};

class Platform {
 public:
  virtual ~Platform() {}

  // --- Files ---
  // Opens Name for reading in the current file-open mode.
  virtual int OpenRead(const ShortString& name, FileHandle* f) = 0;
  // Creates (or truncates) Name for writing. Only a regular file is
  // written: a symbolic link, directory, FIFO or device of that name is an
  // error (given at once, without blocking).
  virtual int Create(const ShortString& name, FileHandle* f) = 0;
  // Opens an existing regular file Name for writing at its end; fails when
  // it is missing, and as Create does for anything but a regular file.
  virtual int OpenAppend(const ShortString& name, FileHandle* f) = 0;
  // Reads up to Count bytes; *Got receives how many were read (0 at the end).
  virtual int Read(FileHandle f, void* buf, uint32_t count, uint32_t* got) = 0;
  // Writes Count bytes.
  virtual int Write(FileHandle f, const void* buf, uint32_t count) = 0;
  // Moves to byte Pos from the start.
  virtual int Seek(FileHandle f, int64_t pos) = 0;
  // *Size receives the size of the open file F in bytes.
  virtual int FileSize(FileHandle f, int64_t* size) = 0;
  // *Id receives the identity of the file Name; false when the system
  // cannot tell one (then a caller must read the file anew to know it).
  virtual bool Identify(const ShortString& name, FileIdentity* id) {
    (void)name;
    (void)id;
    return false;
  }
  // Closes F (which then is no file).
  virtual int Close(FileHandle* f) = 0;
  // Removes the file Name.
  virtual int Erase(const ShortString& name) = 0;
  // True when an entry of exactly the name Name exists: no wildcards, and a
  // symbolic link counts itself, whatever it points to.
  virtual bool EntryExists(const ShortString& name) = 0;
  // True when Name is a regular file itself: no symbolic link, directory,
  // FIFO or device.
  virtual bool IsRegularFile(const ShortString& name) = 0;
  // Clears read-only, hidden, system and archive (no-op where they do not exist).
  virtual int ClearAttributes(const ShortString& name) = 0;
  // The file-open mode that OpenRead uses (DOS share mode byte).
  virtual uint8_t FileMode() = 0;
  virtual void SetFileMode(uint8_t mode) = 0;

  // --- Directories ---
  // Starts enumerating the entries matching Mask (a path whose last
  // component may hold "*" and "?") whose attributes pass Attr (entries
  // with directory, hidden or system bits only when Attr has those bits).
  // False when nothing matches (then S needs no FindClose).
  virtual bool FindFirst(const ShortString& mask, uint8_t attr, DirSearch* s,
                         DirEntry* e) = 0;
  // The next matching entry; false at the end.
  virtual bool FindNext(DirSearch* s, DirEntry* e) = 0;
  // Ends an enumeration.
  virtual void FindClose(DirSearch* s) = 0;
  // Changes the current directory.
  virtual int ChDir(const ShortString& path) = 0;
  // The current directory as a full path.
  virtual ShortString GetCurrentDir() = 0;

  // --- Environment ---
  // Number of program arguments after argument 0.
  virtual int ArgCount() = 0;
  // Argument I; argument 0 is the program file as the system gives it.
  virtual ShortString Arg(int i) = 0;
  // The value of an environment variable, "" when unset.
  virtual ShortString GetEnv(const ShortString& name) = 0;
  // Path expanded to a full path (relative to the current directory).
  virtual ShortString ExpandPath(const ShortString& path) = 0;

  // --- Time ---
  virtual void GetDate(uint16_t* year, uint8_t* month, uint8_t* day,
                       uint8_t* day_of_week) = 0;
  virtual void GetTime(uint8_t* hour, uint8_t* minute, uint8_t* second,
                       uint8_t* hundredths) = 0;

  // --- Console ---
  // Writes text to the console output. A console that would act on a
  // control character (a terminal) shows each one (codes below 20h and 7Fh)
  // as "?", so that no name written can move the cursor, hide text or change
  // colours; elsewhere the bytes go as they are.
  virtual void ConsoleWrite(const char* s, int n) = 0;
  // Writes the console's own control characters (line end, CR, bell) as
  // they are.
  virtual void ConsoleControl(const char* s, int n) = 0;
  // Foreground colour 0..15 (DOS text colours).
  virtual void SetTextColor(uint8_t color) = 0;
  // Clears from the cursor to the end of the screen line.
  virtual void ClearToEol() = 0;
  // The cursor's column, from 1.
  virtual int CursorColumn() = 0;
  // True when a key is waiting; does not take it.
  virtual bool KeyPressed() = 0;
  // Takes one waiting key (waits for one when none is waiting).
  virtual uint8_t ReadKey() = 0;
  // Starts a tone of Hz hertz / stops it.
  virtual void Sound(uint16_t hz) = 0;
  virtual void NoSound() = 0;
  // Waits Ms milliseconds.
  virtual void Delay(uint16_t ms) = 0;
  // Width of the text window in columns (80 on a plain console).
  virtual int WindowWidth() = 0;
  // Binds the console output to the standard output handle; false when that
  // cannot be done.
  virtual bool UseStandardOutput() = 0;
  // Flushes and closes the console output.
  virtual void CloseConsole() = 0;
  // Ends the program with exit code Code. Never returns.
  [[noreturn]] virtual void Exit(uint8_t code) = 0;

  // --- DOS only ---
  // The DOS version as major * 100 + minor.
  virtual uint16_t DosVersion() = 0;

  // --- Further services of the utility routines ---
  // Each has a default that gives the answer of a machine without the
  // service, so a platform implements only what it has.
  // Opens an existing Name for writing at its start without cutting it;
  // fails when it is missing.
  virtual int OpenWrite(const ShortString&, FileHandle* f) {
    f->id = -1;
    return kIoAccessDenied;
  }
  // Makes the directory Path (one level); 5 when it exists or cannot be made.
  virtual int MkDir(const ShortString&) { return kIoAccessDenied; }
  // Size and free space in bytes of Drive (0 the current drive, 1 = A:, ...);
  // -1 when the drive cannot be measured.
  virtual int64_t DiskSize(uint8_t) { return -1; }
  virtual int64_t DiskFree(uint8_t) { return -1; }
  // Runs Program with the command tail Tail and waits for it; the I/O
  // result of starting it. The DOS form swaps the interrupt vectors out
  // around the run.
  virtual int Exec(const ShortString&, const ShortString&) { return kIoFileNotFound; }
  // Video BIOS call (interrupt 10h) with the registers AX and BX in and out;
  // without a video BIOS both stay as they are.
  virtual void VideoBios(uint16_t*, uint16_t*) {}
  // Switches the screen to text mode Mode (3: 80 columns, colour).
  virtual void SetTextMode(uint8_t) {}
  // Moves the cursor to column X, row Y of the text window (from 1);
  // a position outside the window is ignored.
  virtual void GotoXY(int, int) {}
  // The cursor's row in the text window, from 1.
  virtual int CursorRow() { return 1; }
  // The 0-based left column and top row of the text window on the screen.
  virtual void WindowOrigin(int* left, int* top) {
    *left = 0;
    *top = 0;
  }
  // The text attribute (background * 16 + foreground); 7 is the normal one.
  virtual uint8_t TextAttr() { return 7; }
  virtual void SetTextAttr(uint8_t) {}
  // Reads a line typed at the keyboard (up to Enter), without its line end;
  // false with *Line empty when no more input can come.
  virtual bool ReadLine(ShortString* line) {
    line->Clear();
    return false;
  }
  // True when no key can come any more (the keyboard input has ended).
  virtual bool KeyboardEnded() { return false; }
};

// The platform in use; set once at start-up (or by a test).
Platform& Sys();
// The platform in use, nullptr before one is set.
Platform* CurrentPlatform();
void SetPlatform(Platform* p);

#endif  // ZERKON_PLATFORM_PLATFORM_H_
