/*
 * Emulates a small real-mode DOS machine in one megabyte of memory, so that the DOS platform layer
 * can run as an ordinary test program. The runtime functions at the end forward to the one live
 * FakeDos, which must exist before an interrupt, a port or low memory is used. Interrupt picks the
 * handler by vector; the handlers read segment:offset pointers from the registers, work on
 * in-memory files, directories and handles, and answer in the registers and the carry flag.
 * Program end is a jump from Exit back into ExpectExit.
 */
#include "tests/platform/dos/fake_dos.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/dos/port_io.h"

namespace {

// The runtime functions at the end take no object, so they reach the emulation through this
// pointer. The constructor sets it and the destructor clears it.
FakeDos* g_fake = nullptr;

// This is a segment, so the block header lies at 0800h * 16 = 8000h, while kListOfLists below is a
// linear address.
constexpr uint32_t kFirstMcb = 0x0800;
constexpr uint32_t kListOfLists = 0x0726;  // 0070:0026; the first MCB at -2

// Paths are compared as plain strings, so letter case and slashes are folded before a path becomes
// a key. Only ASCII letters change.
std::string Upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (c == '/') c = '\\';
  }
  return s;
}

// A name in the 11-character form of a directory entry; "*" fills its part
// with "?".
std::string Fcb(const std::string& name) {
  // The dot entries would otherwise be split at their first dot and lose their name.
  if (name == "." || name == "..") return (name + "           ").substr(0, 11);
  std::string out(11, ' ');
  size_t dot = name.find('.');
  std::string base = name.substr(0, dot);
  std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  auto fill = [&out](const std::string& part, size_t at, size_t width) {
    for (size_t i = 0; i < part.size() && i < width; ++i) {
      if (part[i] == '*') {
        for (size_t k = i; k < width; ++k) out[at + k] = '?';
        return;
      }
      out[at + i] = part[i];
    }
  };
  fill(base, 0, 8);
  fill(ext, 8, 3);
  return out;
}

// A "?" also matches the padding blanks, so "*.*" finds names without an extension.
bool FcbMatch(const std::string& pattern, const std::string& name) {
  std::string p = Fcb(pattern), n = Fcb(name);
  for (int i = 0; i < 11; ++i)
    if (p[i] != '?' && p[i] != n[i]) return false;
  return true;
}

// The bit is a mask and not a bit number: 1 is the carry flag, 40h the zero flag.
void SetFlag(RealModeRegs* r, uint16_t bit, bool on) {
  if (on)
    r->flags = static_cast<uint16_t>(r->flags | bit);
  else
    r->flags = static_cast<uint16_t>(r->flags & ~bit);
}

}  // namespace

FakeDos::FakeDos() : mem_(0x100000, 0) {
  if (g_fake) {
    fprintf(stderr, "FakeDos: only one at a time\n");
    abort();
  }
  g_fake = this;
  // Text cells are a character byte and an attribute byte. Blanks are needed instead of zeros,
  // because ScreenLine trims only blanks.
  for (uint32_t i = 0xB8000; i < 0xC0000; i += 2) {
    mem_[i] = ' ';
    mem_[i + 1] = 0x07;
  }
  SetVideo(3, 80, 25);
  // Drives count from 0 for A, so 2 is C. The drive must be known before AddDir is called: Full
  // returns an empty string for an unknown drive, and nothing would be added.
  drives_.insert(2);
  dirs_.insert("C:\\");
  AddDir("C:\\WORK");
  AddDir("C:\\TOOLS");
  // Current directories are kept without drive and leading backslash, the form that function 47h
  // hands out.
  cwd_[2] = "WORK";
  uint32_t psp = kPsp * 16u;
  mem_[psp] = 0xCD;
  mem_[psp + 1] = 0x20;
  PutWord(psp + 0x2C, kEnvSeg);
  SetCommandTail("");
  // Memory control blocks: DOS's own, the environment, the program.
  mem_[kFirstMcb * 16] = 'M';
  // A block header holds "M", or "Z" for the last block, then the owner and the size in
  // paragraphs. The next header is at this segment + 1 + size, so the sizes must be exact: here
  // kFirstMcb + 1 + size gives kEnvSeg - 1, the header of the environment.
  PutWord(kFirstMcb * 16 + 1, 0x0008);
  PutWord(kFirstMcb * 16 + 3, static_cast<uint16_t>(kEnvSeg - 1 - kFirstMcb - 1));
  uint32_t env_mcb = (kEnvSeg - 1u) * 16;
  mem_[env_mcb] = 'M';
  PutWord(env_mcb + 1, kPsp);
  PutWord(env_mcb + 3, static_cast<uint16_t>(kPsp - kEnvSeg - 1));
  uint32_t psp_mcb = (kPsp - 1u) * 16;
  mem_[psp_mcb] = 'Z';
  PutWord(psp_mcb + 1, kPsp);
  PutWord(psp_mcb + 3, 0x1000);
  PutWord(kListOfLists - 2, static_cast<uint16_t>(kFirstMcb));
  SetEnvironment({"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\DOS;C:\\UTIL"});
}

FakeDos::~FakeDos() { g_fake = nullptr; }

FakeDos& FakeDos::Get() {
  if (!g_fake) {
    fprintf(stderr, "FakeDos: a DOS service was called with no FakeDos\n");
    abort();
  }
  return *g_fake;
}

// The length byte at 80h does not count the closing carriage return. Up to 126 characters fit in
// the PSP together with both.
void FakeDos::SetCommandTail(const std::string& tail) {
  uint32_t at = kPsp * 16u + 0x80;
  mem_[at] = static_cast<uint8_t>(tail.size());
  memcpy(&mem_[at + 1], tail.data(), tail.size());
  mem_[at + 1 + tail.size()] = '\r';
}

void FakeDos::SetEnvironment(const std::vector<std::string>& vars, const std::string& program) {
  uint32_t at = kEnvSeg * 16u;
  uint32_t end = (kPsp - 1u) * 16;
  // Clearing stops at the program's block header, which must survive, and removes what a longer
  // earlier environment left behind.
  std::fill(mem_.begin() + at, mem_.begin() + end, 0);
  for (const std::string& v : vars) {
    memcpy(&mem_[at], v.c_str(), v.size() + 1);
    at += static_cast<uint32_t>(v.size()) + 1;
  }
  // An empty string ends the variables. A count word of 1 and the full program path follow, which
  // is where a DOS program finds its own name.
  mem_[at++] = 0;
  PutWord(at, 1);
  at += 2;
  memcpy(&mem_[at], program.c_str(), program.size() + 1);
}

// Only the pointer in the PSP changes. The environment and its block header, owned by kPsp, stay
// where they are and can still be found through the block chain.
void FakeDos::HideEnvironmentPointer() { PutWord(kPsp * 16u + 0x2C, 0x00A7); }

// Creates missing parent directories and replaces a file of the same name completely, including
// its error settings. The returned reference lets a test set open_error or read_error afterwards.
FakeDos::File& FakeDos::AddFile(const std::string& path, const std::string& data, uint8_t attr) {
  std::string full = Full(path);
  AddDir(Parent(full));
  File& f = files_[full];
  f = File();
  f.data = data;
  f.attr = attr;
  return f;
}

void FakeDos::AddDir(const std::string& path) {
  std::string full = Full(path);
  // Climbs until a known directory is met, whose parents are then known too. An empty path, from
  // an unknown drive or from above the root, also ends the loop.
  while (!full.empty() && !dirs_.count(full)) {
    dirs_.insert(full);
    full = Parent(full);
  }
}

// Fills the BIOS data area as well: mode at 449h, columns at 44Ah and the number of the last row
// at 484h, which is 24 for 25 rows. Screen contents stay.
void FakeDos::SetVideo(uint8_t mode, int cols, int rows) {
  mode_ = mode;
  cols_ = cols;
  mem_[0x449] = mode;
  PutWord(0x44A, static_cast<uint16_t>(cols));
  mem_[0x484] = static_cast<uint8_t>(rows - 1);
}

// Sets the BIOS cursor of page 0, column byte first. The position in hw_cursor_ changes only
// through interrupt 10h.
void FakeDos::SetCursor(int row, int col) {
  mem_[0x450] = static_cast<uint8_t>(col);
  mem_[0x451] = static_cast<uint8_t>(row);
}

void FakeDos::SetClock(uint16_t y, uint8_t mo, uint8_t d, uint8_t dow, uint8_t h, uint8_t mi,
                       uint8_t s, uint8_t hund) {
  year_ = y;
  month_ = mo;
  day_ = d;
  dow_ = dow;
  hour_ = h;
  minute_ = mi;
  second_ = s;
  hund_ = hund;
}

bool FakeDos::HasFile(const std::string& path) const { return files_.count(Full(path)) != 0; }

std::string FakeDos::FileData(const std::string& path) const {
  auto it = files_.find(Full(path));
  return it == files_.end() ? std::string() : it->second.data;
}

uint8_t FakeDos::FileAttr(const std::string& path) const {
  auto it = files_.find(Full(path));
  return it == files_.end() ? 0 : it->second.attr;
}

std::string FakeDos::ScreenLine(int row) const {
  std::string s;
  for (int c = 0; c < cols_; ++c) s += static_cast<char>(ScreenChar(row, c));
  // On a blank row the search gives npos, and npos + 1 wraps to 0, so the whole string is erased.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

std::string FakeDos::CurrentDirOf(char drive) const {
  auto it = cwd_.find(static_cast<uint8_t>(drive - 'A'));
  return it == cwd_.end() ? std::string() : it->second;
}

// Runs f and returns the code given to Exit, or nothing when f returns normally. The code travels
// in a member, since only a jump comes back from Exit. The jump buffer lives in this frame, so
// exit_jump_ is cleared on both ways out.
std::optional<int> FakeDos::ExpectExit(const std::function<void()>& f) {
  std::jmp_buf jump;
  exit_jump_ = &jump;
  if (setjmp(jump) == 0) {
    f();
    exit_jump_ = nullptr;
    return std::nullopt;
  }
  exit_jump_ = nullptr;
  return exit_code_;
}

// Takes at most eight routines and returns false for a ninth.
bool FakeDos::AddExitRoutine(void (*fn)()) {
  if (exit_routines_.size() == 8) return false;
  exit_routines_.push_back(fn);
  return true;
}

void FakeDos::Exit(uint8_t code) {
  // Nothing on the heap here: the jump below skips every destructor.
  while (!exit_routines_.empty()) {
    // The last routine registered runs first. It is removed before the call, so a routine that
    // itself ends the program continues with the remaining ones and is not run twice.
    void (*fn)() = exit_routines_.back();
    exit_routines_.pop_back();
    fn();
  }
  if (!exit_jump_) {
    fprintf(stderr, "FakeDos: program end with exit code %d\n", code);
    abort();
  }
  exit_code_ = code;
  std::longjmp(*exit_jump_, 1);
}

void FakeDos::PortOut(uint16_t port, uint8_t value) {
  port_writes_.push_back({port, value});
  if (port == 0x61) port61_ = value;
}

// The offset wraps at 64 KB as in real mode, and reading stops after 256 bytes if no zero byte
// comes earlier.
std::string FakeDos::CString(uint16_t seg, uint32_t off) const {
  const char* p = reinterpret_cast<const char*>(&mem_[seg * 16u + (off & 0xFFFF)]);
  return std::string(p, strnlen(p, 256));
}

// Turns a name into the one absolute form used as a key everywhere. On drive C with current
// directory WORK, "tree/../a.txt" becomes "C:\WORK\A.TXT". An unknown drive gives an empty string,
// which callers treat as a bad path.
std::string FakeDos::Full(const std::string& name_in) const {
  std::string name = Upper(name_in);
  uint8_t drive = drive_;
  if (name.size() >= 2 && name[1] == ':') {
    drive = static_cast<uint8_t>(name[0] - 'A');
    name = name.substr(2);
  }
  if (!drives_.count(drive)) return std::string();
  if (name.empty() || name[0] != '\\') {
    auto it = cwd_.find(drive);
    std::string cwd = it == cwd_.end() ? "" : it->second;
    name = "\\" + cwd + (cwd.empty() ? "" : "\\") + name;
  }
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= name.size()) {
    size_t j = name.find('\\', i);
    if (j == std::string::npos) j = name.size();
    std::string part = name.substr(i, j - i);
    // Going up from the root stays at the root. Doubled or trailing backslashes give empty parts,
    // which are dropped like ".".
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string out(1, static_cast<char>('A' + drive));
  out += ":";
  for (const std::string& p : parts) out += "\\" + p;
  // Only the root ends in a backslash. Parent and the checks for a size of 3 depend on that.
  if (parts.empty()) out += "\\";
  return out;
}

// "C:\A\B" gives "C:\A" and "C:\A" gives "C:\", while the root has no parent and gives an empty
// string.
std::string FakeDos::Parent(const std::string& full) const {
  size_t cut = full.find_last_of('\\');
  if (cut == std::string::npos || full.size() <= 3) return std::string();
  return cut == 2 ? full.substr(0, 3) : full.substr(0, cut);
}

// Interrupt clears the carry flag before each Int21 call, so a function that succeeds simply
// returns and one that fails ends here.
void FakeDos::Fail(RealModeRegs* r, uint16_t error) {
  r->eax = error;
  SetFlag(r, 1, true);
}

bool FakeDos::Interrupt(uint8_t vector, RealModeRegs* r) {
  switch (vector) {
    case 0x21:
      SetFlag(r, 1, false);
      Int21(r);
      return true;
    case 0x10:
      Int10(r);
      return true;
    case 0x16:
      // Function 01h only looks at the next key and sets the zero flag when there is none; 00h
      // removes it. With no key waiting, 00h returns 0 at once instead of blocking the test.
      if ((r->eax >> 8 & 0xFF) == 0x01) {
        SetFlag(r, 0x40, keys_.empty());
        if (!keys_.empty()) r->eax = keys_.front();
      } else if ((r->eax >> 8 & 0xFF) == 0x00) {
        r->eax = keys_.empty() ? 0 : keys_.front();
        if (!keys_.empty()) keys_.pop_front();
      }
      return true;
    case 0x15:
      if ((r->eax >> 8 & 0xFF) == 0x86) {
        // The wait in CX:DX is added up in microseconds and not slept: CX = 1, DX = 86A0h counts
        // as 100000. With bios_wait_ off, the call fails as on a BIOS without this service.
        if (bios_wait_) {
          waited_us_ += (r->ecx & 0xFFFF) << 16 | (r->edx & 0xFFFF);
          SetFlag(r, 1, false);
        } else {
          r->eax = 0x8600;
          SetFlag(r, 1, true);
        }
      }
      return true;
    default:
      return false;
  }
}

void FakeDos::Int10(RealModeRegs* r) {
  uint8_t ah = r->eax >> 8 & 0xFF, al = r->eax & 0xFF;
  uint8_t page = r->ebx >> 8 & 7;
  switch (ah) {
    case 0x0F:
      r->eax = static_cast<uint32_t>(cols_) << 8 | mode_;
      r->ebx = 0;
      break;
    case 0x02:
      mem_[0x450 + 2 * page] = r->edx & 0xFF;
      mem_[0x451 + 2 * page] = r->edx >> 8 & 0xFF;
      hw_cursor_ = {static_cast<int>(r->edx >> 8 & 0xFF), static_cast<int>(r->edx & 0xFF)};
      break;
    case 0x0E:
      // Teletype output is collected in tty_ and does not reach video memory; a bell is only
      // counted.
      if (al == 7)
        ++bells_;
      else
        tty_ += static_cast<char>(al);
      break;
    case 0x09: {
      // Writes CX copies from the cursor without moving it and stops at the right edge. With 80
      // columns, row 1, column 2 is cell 82, at B80A4h.
      int col = mem_[0x450 + 2 * page], row = mem_[0x451 + 2 * page];
      for (uint32_t i = 0; i < (r->ecx & 0xFFFF) && col + static_cast<int>(i) < cols_; ++i) {
        mem_[0xB8000 + 2 * (row * cols_ + col + i)] = al;
        mem_[0xB8001 + 2 * (row * cols_ + col + i)] = r->ebx & 0xFF;
      }
      break;
    }
    default:
      break;
  }
}

// Fills the caller's DTA for one match. The search number and the next index go into its reserved
// bytes, where function 4Fh reads them back, so searches with separate DTAs can be interleaved.
void FakeDos::FindEntry(RealModeRegs* r, uint32_t search, uint32_t next) {
  const Found& f = searches_[search].second[next];
  uint8_t* dta = &mem_[dta_];
  // Clearing 43 bytes also ends the name: 12 characters from 1Eh reach 29h, and the byte at 2Ah
  // stays zero.
  memset(dta, 0, 43);
  dta[0] = drive_;
  memcpy(dta + 1, &search, 4);
  uint32_t after = next + 1;
  memcpy(dta + 5, &after, 4);
  dta[0x15] = f.attr;
  memcpy(dta + 0x1A, &f.size, 4);
  memcpy(dta + 0x1E, f.name.c_str(), std::min<size_t>(f.name.size(), 12));
  r->eax = 0;
}

void FakeDos::Int21(RealModeRegs* r) {
  uint8_t ah = r->eax >> 8 & 0xFF, al = r->eax & 0xFF;
  uint16_t bx = r->ebx & 0xFFFF, cx = r->ecx & 0xFFFF, dx = r->edx & 0xFFFF;
  switch (ah) {
    case 0x0E:
      // An unknown drive is ignored without an error, so a caller has to read the drive back with
      // 19h to notice.
      if (drives_.count(dx & 0xFF)) drive_ = dx & 0xFF;
      r->eax = (r->eax & 0xFF00) | 26;
      return;
    case 0x19:
      r->eax = (r->eax & 0xFF00) | drive_;
      return;
    case 0x1A:
      dta_ = r->ds * 16u + dx;
      return;
    case 0x25:
      // An interrupt vector is an offset word followed by a segment word, so vector 24h goes to
      // 90h and 92h.
      PutWord(al * 4u, dx);
      PutWord(al * 4u + 2, r->ds);
      return;
    case 0x2A:
      r->ecx = year_;
      r->edx = static_cast<uint32_t>(month_) << 8 | day_;
      r->eax = (r->eax & 0xFF00) | dow_;
      return;
    case 0x2C:
      r->ecx = static_cast<uint32_t>(hour_) << 8 | minute_;
      r->edx = static_cast<uint32_t>(second_) << 8 | hund_;
      return;
    case 0x30:
      // The major version is in the low byte: 3.30 gives 1E03h.
      r->eax = static_cast<uint32_t>(minor_) << 8 | major_;
      return;
    case 0x3B: {
      std::string full = Full(CString(r->ds, dx));
      if (full.empty() || !IsDir(full)) return Fail(r, 3);
      // Changes the directory of the drive named in the path and leaves the current drive alone.
      // The root is stored as an empty string.
      cwd_[static_cast<uint8_t>(full[0] - 'A')] = full.substr(3);
      return;
    }
    case 0x3C: {
      std::string full = Full(CString(r->ds, dx));
      if (full.empty() || !IsDir(Parent(full))) return Fail(r, 3);
      if (IsDir(full)) return Fail(r, 5);
      auto it = files_.find(full);
      if (it != files_.end() && (it->second.attr & 1)) return Fail(r, 5);
      File& f = files_[full];
      f.data.clear();
      f.attr = static_cast<uint8_t>(cx);
      // Handles 0 to 4 belong to the standard devices of DOS, so files get the lowest free number
      // from 5 up.
      int h = 5;
      while (handles_.count(h)) ++h;
      handles_[h] = Open{full, 0, 2};
      r->eax = static_cast<uint32_t>(h);
      return;
    }
    case 0x3D: {
      // Noted before any check, so failed opens are recorded too.
      open_modes_.push_back(al);
      std::string full = Full(CString(r->ds, dx));
      if (full.empty()) return Fail(r, 3);
      if (IsDir(full)) return Fail(r, 5);
      auto it = files_.find(full);
      if (it == files_.end()) return Fail(r, IsDir(Parent(full)) ? 2 : 3);
      if (it->second.open_error) return Fail(r, it->second.open_error);
      // The low two bits are the access mode, 0 for reading. A read-only file refuses anything
      // else.
      if ((al & 3) != 0 && (it->second.attr & 1)) return Fail(r, 5);
      int h = 5;
      while (handles_.count(h)) ++h;
      handles_[h] = Open{full, 0, al};
      r->eax = static_cast<uint32_t>(h);
      return;
    }
    case 0x36: {  // disk space: 8 sectors of 512 bytes a cluster, 1000 of 4000 free
      uint8_t drive = (dx & 0xFF) == 0 ? drive_ : static_cast<uint8_t>((dx & 0xFF) - 1);
      if (!drives_.count(drive)) {
        // This function reports a bad drive by FFFFh in AX and not through the carry flag.
        r->eax = 0xFFFF;
        return;
      }
      r->eax = 8;
      r->ebx = 1000;
      r->ecx = 512;
      r->edx = 4000;
      return;
    }
    case 0x39: {
      std::string full = Full(CString(r->ds, dx));
      if (full.empty() || !IsDir(Parent(full))) return Fail(r, 3);
      if (IsDir(full) || files_.count(full)) return Fail(r, 5);
      dirs_.insert(full);
      return;
    }
    case 0x3E:
      if (!handles_.erase(bx)) return Fail(r, 6);
      return;
    case 0x3F: {
      auto it = handles_.find(bx);
      if (it == handles_.end()) return Fail(r, 6);
      if ((it->second.mode & 3) == 1) return Fail(r, 5);
      File& f = files_[it->second.path];
      if (f.read_error) return Fail(r, f.read_error);
      uint32_t pos = it->second.pos;
      // At or past the end, 0 bytes are read without an error, which is how DOS signals end of
      // file. With 100 bytes, position 90 and CX = 64, the result is 10.
      uint32_t n = pos >= f.data.size() ? 0 : std::min<uint32_t>(cx, static_cast<uint32_t>(f.data.size() - pos));
      memcpy(&mem_[r->ds * 16u + dx], f.data.data() + pos, n);
      it->second.pos += n;
      r->eax = n;
      return;
    }
    case 0x40: {
      if (bx == 1) {
        if (!stdout_info_) return Fail(r, 6);
        stdout_.append(reinterpret_cast<const char*>(&mem_[r->ds * 16u + dx]), cx);
        r->eax = cx;
        return;
      }
      auto it = handles_.find(bx);
      if (it == handles_.end()) return Fail(r, 6);
      if ((it->second.mode & 3) == 0) return Fail(r, 5);
      File& f = files_[it->second.path];
      // A full disk gives a short count and no error: with 30 bytes left, a write of 100 returns
      // 30. SIZE_MAX stands for unlimited room and is not counted down.
      uint32_t n = static_cast<uint32_t>(std::min<size_t>(cx, disk_room_));
      if (disk_room_ != SIZE_MAX) disk_room_ -= n;
      uint32_t pos = it->second.pos;
      // After a seek past the end, the gap is filled with zeros.
      if (f.data.size() < pos + n) f.data.resize(pos + n);
      memcpy(&f.data[pos], &mem_[r->ds * 16u + dx], n);
      it->second.pos += n;
      r->eax = n;
      return;
    }
    case 0x41: {
      std::string full = Full(CString(r->ds, dx));
      auto it = files_.find(full);
      if (it == files_.end()) return Fail(r, full.empty() || !IsDir(Parent(full)) ? 3 : 2);
      if (it->second.attr & 1) return Fail(r, 5);
      files_.erase(it);
      return;
    }
    case 0x42: {
      auto it = handles_.find(bx);
      if (it == handles_.end()) return Fail(r, 6);
      // CX:DX is a signed distance: FFFFh:FFF0h is -16. A position before the start is refused,
      // one past the end is allowed.
      int64_t off = static_cast<int32_t>(static_cast<uint32_t>(cx) << 16 | dx);
      int64_t base = al == 0 ? 0 : al == 1 ? it->second.pos : static_cast<int64_t>(files_[it->second.path].data.size());
      if (base + off < 0) return Fail(r, 0x19);
      it->second.pos = static_cast<uint32_t>(base + off);
      r->eax = it->second.pos & 0xFFFF;
      r->edx = it->second.pos >> 16;
      return;
    }
    case 0x43: {
      std::string full = Full(CString(r->ds, dx));
      auto it = files_.find(full);
      if (it == files_.end()) return Fail(r, IsDir(full) ? 5 : 2);
      if (al == 0)
        r->ecx = it->second.attr;
      else
        it->second.attr = static_cast<uint8_t>(cx);
      return;
    }
    case 0x44:
      if (al != 0) return Fail(r, 1);
      if (bx == 1) {
        if (!stdout_info_) return Fail(r, 6);
        r->edx = *stdout_info_;
        return;
      }
      if (!handles_.count(bx)) return Fail(r, 6);
      // Bit 7 clear marks a disk file rather than a device; the low bits name drive C.
      r->edx = 0x0002;
      return;
    case 0x47: {
      uint8_t drive = (dx & 0xFF) == 0 ? drive_ : static_cast<uint8_t>((dx & 0xFF) - 1);
      if (!drives_.count(drive)) return Fail(r, 15);
      std::string cwd = cwd_[drive];
      memcpy(&mem_[r->ds * 16u + (r->esi & 0xFFFF)], cwd.c_str(), cwd.size() + 1);
      return;
    }
    case 0x4E: {
      std::string full = Full(CString(r->ds, dx));
      if (full.empty() || full.size() <= 3) return Fail(r, 3);
      std::string dir = Parent(full);
      std::string pattern = full.substr(full.find_last_of('\\') + 1);
      if (!IsDir(dir)) return Fail(r, 3);
      // A device name, in any directory and with any extension.
      std::string base = pattern.substr(0, pattern.find('.'));
      // Devices are tried before files, but only in an existing directory: C:\WORK\NUL.TXT finds
      // "NUL" with attribute 40h.
      for (const char* device : {"CON", "NUL", "PRN", "AUX"}) {
        if (base != device) continue;
        searches_.push_back({static_cast<uint8_t>(cx), {{base, 0x40, 0}}});
        FindEntry(r, static_cast<uint32_t>(searches_.size() - 1), 0);
        return;
      }
      std::vector<Found> found;
      // The closing backslash keeps C:\WORK2 from passing as a child of C:\WORK.
      std::string prefix = dir.size() == 3 ? dir : dir + "\\";
      if (dir.size() > 3) {
        found.push_back({".", 0x10, 0});
        found.push_back({"..", 0x10, 0});
      }
      std::vector<Found> children;
      for (const std::string& d : dirs_) {
        // A further backslash after the prefix means a deeper level, so only direct children are
        // taken.
        if (d.size() > prefix.size() && d.compare(0, prefix.size(), prefix) == 0 &&
            d.find('\\', prefix.size()) == std::string::npos)
          children.push_back({d.substr(prefix.size()), 0x10, 0});
      }
      for (const auto& [path, f] : files_) {
        if (path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0 &&
            path.find('\\', prefix.size()) == std::string::npos)
          children.push_back({path.substr(prefix.size()), f.attr, static_cast<uint32_t>(f.data.size())});
      }
      // Merges directories and files into one order by name, so results are the same on each run.
      // The dot entries stay in front.
      std::sort(children.begin(), children.end(),
                [](const Found& a, const Found& b) { return a.name < b.name; });
      found.insert(found.end(), children.begin(), children.end());
      std::vector<Found> matched;
      for (const Found& f : found) {
        // Hidden, system, label and directory entries are found only when CX asks for them: with
        // CX = 0 a directory, 10h, is passed over. Read-only and archive bits do not exclude a
        // file.
        if ((f.attr & 0x1E) & ~cx) continue;
        if (FcbMatch(pattern, f.name)) matched.push_back(f);
      }
      if (matched.empty()) return Fail(r, 18);
      // The matches are a snapshot, so a caller may delete or create files between calls without
      // disturbing the search.
      searches_.push_back({static_cast<uint8_t>(cx), matched});
      FindEntry(r, static_cast<uint32_t>(searches_.size() - 1), 0);
      return;
    }
    case 0x4F: {
      uint32_t search, next;
      memcpy(&search, &mem_[dta_ + 1], 4);
      memcpy(&next, &mem_[dta_ + 5], 4);
      // Both numbers come from caller memory, so they are checked before use. Running past the
      // last match gives error 18, no more files.
      if (search >= searches_.size() || next >= searches_[search].second.size()) return Fail(r, 18);
      FindEntry(r, search, next);
      return;
    }
    case 0x52:
      // ES:BX is 0070:0026, the address in kListOfLists, so the word at BX - 2 leads to the first
      // memory block.
      r->es = 0x0070;
      r->ebx = 0x0026;
      return;
    case 0x59:
      // Fail does not update this value, so it is independent of the last error.
      r->eax = extended_error_;
      return;
    default:
      // A function that is not emulated fails with error 1, invalid function, instead of seeming
      // to succeed.
      return Fail(r, 1);
  }
}

// --- The runtime interface and the ports, for the platform under test ---

bool RealModeInterrupt(uint8_t vector, RealModeRegs* regs) { return FakeDos::Get().Interrupt(vector, regs); }
uint16_t TransferSegment() { return FakeDos::kXferSeg; }
// Points into the same memory that TransferSegment names, so data placed here is what an interrupt
// sees through segment:offset.
uint8_t* TransferBuffer() { return FakeDos::Get().Memory() + FakeDos::kXferSeg * 16u; }
uint32_t TransferSize() { return FakeDos::kXferSize; }
uint8_t* LowMemory(uint32_t linear) {
  if (linear >= 0x100000) {
    fprintf(stderr, "FakeDos: low memory access at %X\n", linear);
    abort();
  }
  return FakeDos::Get().Memory() + linear;
}
uint16_t PspSegment() { return FakeDos::kPsp; }
// Does not return: Exit either jumps back to ExpectExit or aborts the test program.
void DosExit(uint8_t code) { FakeDos::Get().Exit(code); }
bool AtDosExit(void (*fn)()) { return FakeDos::Get().AddExitRoutine(fn); }
uint8_t PortIn8(uint16_t port) { return FakeDos::Get().PortIn(port); }
void PortOut8(uint16_t port, uint8_t value) { FakeDos::Get().PortOut(port, value); }
