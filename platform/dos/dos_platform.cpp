/*
 * Implements file, directory, path, keyboard, sound and time services by filling a register set,
 * running a real-mode interrupt and turning the outcome into an I/O result. Names, file data and
 * search records cross over in one transfer buffer at fixed offsets, so a result left there must
 * be read or copied before another call reuses its area. Searches share one disk transfer area,
 * which is swapped with a private copy per search slot. The constructor gathers the arguments and
 * the environment's location once; later queries work from these. File operations report an I/O
 * result, with kIoOk for success, while lookups return a bool or an empty string.
 */
#include "platform/dos/dos_platform.h"

#include "platform/dos/dos_regs.h"
#include "platform/dos/port_io.h"

namespace {

constexpr int kIoNegativeSeek = 131;
constexpr int kIoInvalidDrive = 15;
constexpr uint16_t kDosFailedByHandler = 83;  // "fail" chosen at INT 24h
constexpr uint32_t kLowMemoryEnd = 0x100000;
constexpr uint32_t kMaxEnvironment = 32768;
// Must equal the size of Search::dta, since the searches copy this many bytes both ways.
constexpr uint32_t kDtaSize = 43;
constexpr uint32_t kDtaAttr = 0x15;
constexpr uint32_t kDtaTime = 0x16;  // time, then date
constexpr uint32_t kDtaSize32 = 0x1A;
constexpr uint32_t kDtaName = 0x1E;
// The attributes that a search must ask for before such an entry is reported; read-only and
// archive are not among them, so these never hide a file.
constexpr uint8_t kSpecialAttrs = kAttrDirectory | kAttrHidden | kAttrSystem | kAttrVolumeId;
constexpr uint8_t kAttrDevice = 0x40;
constexpr uint32_t kTimerHz = 1193180;
constexpr uint32_t kTicksPerDay = 0x1800B0;
constexpr uint32_t kBiosTicks = 0x46C;

// DOS error numbers that the product sees as other I/O results.
struct DosErrorRow {
  uint16_t first, last;  // range of DOS error numbers
  uint8_t result;        // the I/O result of the first
  uint8_t step;          // 1: the result counts up with the number
};
// The first matching row wins, and a number in no row passes through unchanged. With step 1 the
// offset in the range is added: error 21 gives 150 + 1 * (21 - 19) = 152.
const DosErrorRow kDosErrors[] = {
    {19, 31, 150, 1},  // critical errors 0..12, failed by the handler
    {32, 33, kIoSharingViolation, 0},  // sharing violation, lock violation
};

// The console that the program's end restores.
DosConsole* g_exit_console = nullptr;

void RestoreConsoleAtExit() {
  // The pointer is null once the platform object is destroyed, so an exit after that leaves the
  // console alone.
  if (g_exit_console) g_exit_console->Restore();
}

// Only a to z change; bytes above 127, such as accented letters of a code page, stay as they are.
uint8_t UpAscii(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c; }

// Gives the I/O result of a read or write failure: a bad handle and the
// critical errors keep theirs, everything else is the generic one.
int TransferError(int io, int generic) {
  if (io == kIoBadHandle || (io >= 150 && io <= 162)) return io;
  return generic;
}

// The environment block of PSP at segment Seg when the memory control block
// before it says so; its size in *Size.
bool EnvironmentAt(uint16_t seg, uint16_t psp, uint32_t* size) {
  if (seg == 0) return false;
  // The control block is the paragraph just before the block it describes, so segment 0x1234 has
  // its control block at linear 0x12330. Segment 0 was refused above because the subtraction would
  // wrap.
  uint32_t mcb = (static_cast<uint32_t>(seg) - 1) * 16;
  if (mcb + 16 > kLowMemoryEnd) return false;
  uint8_t sig = *LowMemory(mcb);
  // A control block starts with M, or Z for the last in the chain, followed by its owner's PSP
  // segment and its size in paragraphs. Both signature and owner must fit, or the segment is taken
  // for something else, such as a selector.
  if ((sig != 'M' && sig != 'Z') || PeekWord(mcb + 1) != psp) return false;
  uint32_t bytes = static_cast<uint32_t>(PeekWord(mcb + 3)) * 16;
  uint32_t start = static_cast<uint32_t>(seg) * 16;
  if (bytes > kMaxEnvironment) bytes = kMaxEnvironment;
  // The start is at most kLowMemoryEnd, as the control block was checked to end there or below, so
  // this subtraction cannot wrap.
  if (start + bytes > kLowMemoryEnd) bytes = kLowMemoryEnd - start;
  *size = bytes;
  return true;
}

}  // namespace

int DosIoResult(uint16_t dos_error) {
  // Error 83 only says that the handler failed the call, so DOS is asked for the cause. A reply of
  // 0 or 83 again tells nothing more, and the sharing violation stands in for it.
  if (dos_error == kDosFailedByHandler) {
    RealModeRegs r = RegsAx(0x5900);  // the extended error
    if (!RealModeInterrupt(0x21, &r)) return kIoSharingViolation;
    dos_error = Word(r.eax);
    if (dos_error == 0 || dos_error == kDosFailedByHandler) return kIoSharingViolation;
  }
  for (const DosErrorRow& row : kDosErrors) {
    if (dos_error >= row.first && dos_error <= row.last)
      return row.result + row.step * (dos_error - row.first);
  }
  return dos_error;
}

DosPlatform::DosPlatform() {
  ReadCommandTail();
  FindEnvironment();
  RealModeRegs r = RegsAx(0x1A00);  // the disk transfer area of every search
  // DOS keeps this address for later searches, so it is set once, before any search can run.
  // FindNext relies on it when it copies a saved record to the same place.
  r.ds = TransferSegment();
  r.edx = kXferDta;
  RealModeInterrupt(0x21, &r);
  console_.Init();
  // The console is read before the exit routine can see it, so a restore never works on a console
  // that was not set up.
  g_exit_console = &console_;
  AtDosExit(RestoreConsoleAtExit);
}

DosPlatform::~DosPlatform() {
  // The exit routine outlives this object and must not be left with a pointer into it.
  if (g_exit_console == &console_) g_exit_console = nullptr;
}

void DosPlatform::ReadCommandTail() {
  // The tail lies at offset 0x80 of the PSP: a length byte, then the text, normally ended by a
  // carriage return. The text is copied because DOS also uses this area as its default disk
  // transfer area.
  uint32_t tail = static_cast<uint32_t>(PspSegment()) * 16 + 0x80;
  int len = *LowMemory(tail);
  // At most 127 characters follow the length byte in the PSP, and this also keeps the copy within
  // tail_.
  if (len > 127) len = 127;
  const uint8_t* p = LowMemory(tail + 1);
  tail_len_ = 0;
  while (tail_len_ < len && p[tail_len_] != '\r') {
    tail_[tail_len_] = p[tail_len_];
    ++tail_len_;
  }
  arg_count_ = 0;
  for (int i = 0; i < tail_len_; ++i) {
    // A word starts at a byte above the blank whose predecessor is a blank, a control character or
    // the start of the tail. Arg uses the same test, so the count and the numbering agree. Quotes
    // have no special meaning.
    if (tail_[i] > ' ' && (i == 0 || tail_[i - 1] <= ' ')) ++arg_count_;
  }
}

void DosPlatform::FindEnvironment() {
  uint16_t psp = PspSegment();
  uint16_t seg = PeekWord(static_cast<uint32_t>(psp) * 16 + 0x2C);
  uint32_t size = 0;
  if (!EnvironmentAt(seg, psp, &size)) {
    // A DPMI host puts a selector there: the block is the first one that
    // the memory control blocks give to this program besides the program.
    seg = 0;
    RealModeRegs r = RegsAx(0x5200);
    if (RealModeInterrupt(0x21, &r)) {
      // The returned ES:BX points into DOS's internal tables; the word two bytes before it is the
      // segment of the first memory control block.
      uint32_t list = static_cast<uint32_t>(r.es) * 16 + Word(r.ebx);
      uint16_t mcb = list >= 2 ? PeekWord(list - 2) : 0;
      // The limit ends the walk even when damaged sizes make the chain run in a circle.
      for (int guard = 0; mcb != 0 && guard < 4096; ++guard) {
        uint32_t at = static_cast<uint32_t>(mcb) * 16;
        if (at + 16 > kLowMemoryEnd) break;
        uint8_t sig = *LowMemory(at);
        if (sig != 'M' && sig != 'Z') break;
        uint16_t block = static_cast<uint16_t>(mcb + 1);
        // The program's own block begins at the PSP and has the same owner, so it must be excluded
        // by its segment.
        if (PeekWord(at + 1) == psp && block != psp && EnvironmentAt(block, psp, &size)) {
          seg = block;
          break;
        }
        if (sig == 'Z') break;
        // The size leaves out the control block itself, hence the extra 1: a control block at
        // 0x0200 with 0x10 paragraphs is followed by one at 0x0211.
        mcb = static_cast<uint16_t>(mcb + PeekWord(at + 3) + 1);
      }
    }
  }
  env_ = static_cast<uint32_t>(seg) * 16;
  env_size_ = seg ? size : 0;

  // After the strings and the empty string that ends them: a word count
  // and the program's full path.
  const uint8_t* env = env_size_ ? LowMemory(env_) : nullptr;
  uint32_t i = 0;
  // Each round skips one string and its NUL, so the loop stops on the empty string. For "A=1",
  // NUL, "B=2", NUL, NUL it ends with i = 8; the step after it gives 9, the word count is at 9 and
  // 10, and the path starts at 11.
  while (i < env_size_ && env[i] != 0) {
    while (i < env_size_ && env[i] != 0) ++i;
    ++i;
  }
  ++i;
  // Without room for the count and a path byte, or with a count of 0, program_ is left untouched
  // and argument 0 has no path.
  if (i + 2 < env_size_ && (env[i] | env[i + 1] << 8) >= 1) {
    uint32_t start = i + 2;
    uint32_t end = start;
    while (end < env_size_ && env[end] != 0) ++end;
    program_ = ShortString(reinterpret_cast<const char*>(env + start), end - start);
  }
}

bool DosPlatform::PutName(const ShortString& name) {
  if (PosChar(0, name) != 0) return false;
  // The extra byte takes the ending NUL along; DOS finds the end of a name by it.
  memcpy(TransferBuffer() + kXferName, name.data(), static_cast<size_t>(name.size()) + 1);
  return true;
}

int DosPlatform::Dos(RealModeRegs* r) {
  // Two failures are told apart: the interrupt could not be run at all, which counts as access
  // denied, or DOS ran and set the carry flag with its error number in AX.
  if (!RealModeInterrupt(0x21, r)) return kIoAccessDenied;
  return Carry(*r) ? DosIoResult(Word(r->eax)) : kIoOk;
}

// --- Files ---

int DosPlatform::OpenWith(uint16_t ax, const ShortString& name, FileHandle* f) {
  // Set before anything can fail, so the caller holds -1 unless DOS really returned a handle.
  f->id = -1;
  if (!PutName(name)) return kIoFileNotFound;
  RealModeRegs r = RegsAx(ax);
  r.ds = TransferSegment();
  r.edx = kXferName;
  int rc = Dos(&r);
  if (rc == kIoOk) f->id = Word(r.eax);
  return rc;
}

int DosPlatform::OpenRead(const ShortString& name, FileHandle* f) {
  // The access and sharing bits of the file mode go into AL, the low byte of the function word.
  return OpenWith(static_cast<uint16_t>(0x3D00 | file_mode_), name, f);
}

bool DosPlatform::FindExact(const ShortString& name, DirEntry* e) {
  if (PosChar('*', name) != 0 || PosChar('?', name) != 0) return false;
  DirSearch s;
  if (!FindFirst(name, kAttrAnyFile & ~kAttrVolumeId, &s, e)) return false;
  // The slot is given back at once, but the search record stays in the transfer buffer; Identify
  // reads it from there.
  FindClose(&s);
  return true;
}

int DosPlatform::OpenForWrite(uint16_t ax, const ShortString& name, FileHandle* f) {
  f->id = -1;
  DirEntry e;
  // A device would take the writes (and a file of that name cannot exist).
  if (FindExact(name, &e) && e.kind != EntryKind::kRegular) return kIoAccessDenied;
  return OpenWith(ax, name, f);
}

int DosPlatform::Create(const ShortString& name, FileHandle* f) {
  return OpenForWrite(0x3C00, name, f);  // CX = 0: no attributes
}

int DosPlatform::OpenAppend(const ShortString& name, FileHandle* f) {
  int rc = OpenForWrite(0x3D01, name, f);
  if (rc != kIoOk) return rc;
  // Moves by 0 from the end of the file. If that fails the handle is closed, so an error never
  // leaves the caller with an open file.
  RealModeRegs r = RegsAx(0x4202);
  r.ebx = static_cast<uint32_t>(f->id);
  rc = Dos(&r);
  if (rc != kIoOk) Close(f);
  return rc;
}

int DosPlatform::Read(FileHandle f, void* buf, uint32_t count, uint32_t* got) {
  *got = 0;
  if (!f.IsOpen()) return kIoBadHandle;
  uint32_t block = TransferSize() - kXferData;
  // DOS takes the count in the 16-bit CX, so one transfer must stay below 64 KiB. With a buffer
  // large enough, 100000 bytes go as 61440 and then 38560.
  if (block > 0xF000) block = 0xF000;
  uint8_t* out = static_cast<uint8_t*>(buf);
  while (*got < count) {
    uint32_t want = count - *got < block ? count - *got : block;
    RealModeRegs r = RegsAx(0x3F00);
    r.ebx = static_cast<uint32_t>(f.id);
    r.ecx = want;
    r.ds = TransferSegment();
    r.edx = kXferData;
    int rc = Dos(&r);
    if (rc != kIoOk) return TransferError(rc, kIoReadError);
    uint32_t n = Word(r.eax);
    // Keeps the copy within the caller's buffer whatever count comes back in AX.
    if (n > want) n = want;
    memcpy(out + *got, TransferBuffer() + kXferData, n);
    *got += n;
    // The end of the file is no error: the result is kIoOk and *got tells how much arrived,
    // possibly 0. After an error *got still counts the blocks read before it.
    if (n < want) break;  // the end of the file
  }
  return kIoOk;
}

int DosPlatform::Write(FileHandle f, const void* buf, uint32_t count) {
  if (!f.IsOpen()) return kIoBadHandle;
  uint32_t block = TransferSize() - kXferData;
  if (block > 0xF000) block = 0xF000;
  const uint8_t* in = static_cast<const uint8_t*>(buf);
  uint32_t done = 0;
  while (done < count) {
    uint32_t want = count - done < block ? count - done : block;
    memcpy(TransferBuffer() + kXferData, in + done, want);
    RealModeRegs r = RegsAx(0x4000);
    r.ebx = static_cast<uint32_t>(f.id);
    r.ecx = want;
    r.ds = TransferSegment();
    r.edx = kXferData;
    int rc = Dos(&r);
    if (rc != kIoOk) return TransferError(rc, kIoWriteError);
    // DOS reports a full disk by a short count without the carry flag, so the count must be
    // checked as well. The part that was written stays in the file.
    if (Word(r.eax) < want) return kIoWriteError;  // the disk is full
    done += want;
  }
  return kIoOk;
}

int DosPlatform::Seek(FileHandle f, int64_t pos) {
  if (!f.IsOpen()) return kIoBadHandle;
  if (pos < 0 || pos > 0xFFFFFFFFll) return kIoNegativeSeek;
  RealModeRegs r = RegsAx(0x4200);
  r.ebx = static_cast<uint32_t>(f.id);
  // The offset is split over CX (high word) and DX (low word): position 0x12345 gives CX = 1 and
  // DX = 0x2345.
  r.ecx = static_cast<uint32_t>(pos >> 16) & 0xFFFF;
  r.edx = static_cast<uint32_t>(pos) & 0xFFFF;
  return Dos(&r);
}

int DosPlatform::FileSize(FileHandle f, int64_t* size) {
  *size = 0;
  if (!f.IsOpen()) return kIoBadHandle;
  // DOS has no call for the size of an open handle, so the position is noted, the end is sought
  // and its offset taken as the size, and the position is put back. Callers may therefore ask
  // between two reads.
  RealModeRegs r = RegsAx(0x4201);  // where we are
  r.ebx = static_cast<uint32_t>(f.id);
  int rc = Dos(&r);
  if (rc != kIoOk) return rc;
  uint32_t here = static_cast<uint32_t>(Word(r.edx)) << 16 | Word(r.eax);
  r = RegsAx(0x4202);  // the end
  r.ebx = static_cast<uint32_t>(f.id);
  rc = Dos(&r);
  if (rc != kIoOk) return rc;
  *size = static_cast<int64_t>(static_cast<uint32_t>(Word(r.edx)) << 16 | Word(r.eax));
  r = RegsAx(0x4200);  // back again
  r.ebx = static_cast<uint32_t>(f.id);
  r.ecx = here >> 16;
  r.edx = here & 0xFFFF;
  return Dos(&r);
}

int DosPlatform::Close(FileHandle* f) {
  if (!f->IsOpen()) return kIoBadHandle;
  RealModeRegs r = RegsAx(0x3E00);
  r.ebx = static_cast<uint32_t>(f->id);
  // The id was already copied to BX; clearing it before the call makes the handle count as closed
  // even when DOS reports an error.
  f->id = -1;
  return Dos(&r);
}

int DosPlatform::Erase(const ShortString& name) {
  if (!PutName(name)) return kIoFileNotFound;
  RealModeRegs r = RegsAx(0x4100);
  r.ds = TransferSegment();
  r.edx = kXferName;
  return Dos(&r);
}

bool DosPlatform::EntryExists(const ShortString& name) {
  DirEntry e;
  return FindExact(name, &e);
}

bool DosPlatform::Identify(const ShortString& name, FileIdentity* id) {
  // What DOS keeps of a file: its size and the time of its last change (to
  // two seconds), both in the search record of its directory entry.
  DirEntry e;
  if (!FindExact(name, &e) || e.kind != EntryKind::kRegular) return false;
  // Valid only because FindExact's search was the last to fill this area; another search in
  // between would replace the record.
  const uint8_t* dta = TransferBuffer() + kXferDta;
  *id = FileIdentity();
  id->size = e.size;
  // The packed DOS stamp, with the date in the high word and the time in the low one, and not a
  // count of seconds. Later stamps give larger values, so it serves for comparing.
  id->mtime_sec = static_cast<int64_t>(dta[kDtaTime] | dta[kDtaTime + 1] << 8 |
                                       dta[kDtaTime + 2] << 16 |
                                       static_cast<uint32_t>(dta[kDtaTime + 3]) << 24);
  return true;
}

bool DosPlatform::IsRegularFile(const ShortString& name) {
  DirEntry e;
  return FindExact(name, &e) && e.kind == EntryKind::kRegular;
}

int DosPlatform::ClearAttributes(const ShortString& name) {
  if (!PutName(name)) return kIoFileNotFound;
  RealModeRegs r = RegsAx(0x4301);  // CX = 0: none
  r.ds = TransferSegment();
  r.edx = kXferName;
  return Dos(&r);
}

// --- Directories ---

bool DosPlatform::NextMatch(Search* search, bool first_found, DirEntry* e) {
  // Expects the record of this very search in the transfer area. With first_found the entry there
  // is examined first; otherwise DOS is asked for the next one.
  const uint8_t* dta = TransferBuffer() + kXferDta;
  for (;;) {
    if (!first_found) {
      RealModeRegs r = RegsAx(0x4F00);
      if (Dos(&r) != kIoOk) return false;
    }
    first_found = false;
    uint8_t attr = dta[kDtaAttr];
    // Drops entries with a special attribute that was not asked for. With a search attribute of 0,
    // a hidden file is skipped and the loop goes on to the next match, while a read-only one is
    // reported.
    if ((attr & kSpecialAttrs) & ~search->attr) continue;
    int len = 0;
    while (len < 13 && dta[kDtaName + len] != 0) ++len;
    e->name = ShortString(reinterpret_cast<const char*>(dta + kDtaName), static_cast<size_t>(len));
    e->size = static_cast<int64_t>(static_cast<uint32_t>(
        dta[kDtaSize32] | dta[kDtaSize32 + 1] << 8 | dta[kDtaSize32 + 2] << 16 |
        static_cast<uint32_t>(dta[kDtaSize32 + 3]) << 24));
    e->attr = attr;
    if (attr & kAttrDirectory)
      e->kind = EntryKind::kDirectory;
    else if (attr & (kAttrVolumeId | kAttrDevice))
      e->kind = EntryKind::kOther;
    else
      e->kind = EntryKind::kRegular;
    return true;
  }
}

bool DosPlatform::FindFirst(const ShortString& mask, uint8_t attr, DirSearch* s, DirEntry* e) {
  s->id = -1;
  int slot = 0;
  while (slot < kMaxSearches && searches_[slot].used) ++slot;
  if (slot == kMaxSearches || !PutName(mask)) return false;
  Search& search = searches_[slot];
  // NextMatch filters by this value, so it is stored first. The slot is marked used only after
  // success, so a failed FindFirst leaves nothing to close.
  search.attr = attr;
  RealModeRegs r = RegsAx(0x4E00);
  r.ecx = attr;
  r.ds = TransferSegment();
  r.edx = kXferName;
  if (Dos(&r) != kIoOk || !NextMatch(&search, true, e)) return false;
  memcpy(search.dta, TransferBuffer() + kXferDta, kDtaSize);
  search.used = true;
  s->id = slot;
  return true;
}

bool DosPlatform::FindNext(DirSearch* s, DirEntry* e) {
  if (s->id < 0 || s->id >= kMaxSearches || !searches_[s->id].used) return false;
  Search& search = searches_[s->id];
  uint8_t* dta = TransferBuffer() + kXferDta;
  // DOS continues a search from the record in the transfer area, so this search's copy goes in,
  // and the advanced record is saved again afterwards. This lets a nested search run between two
  // calls. The slot stays taken after the last match until FindClose.
  memcpy(dta, search.dta, kDtaSize);
  bool found = NextMatch(&search, false, e);
  memcpy(search.dta, dta, kDtaSize);
  return found;
}

void DosPlatform::FindClose(DirSearch* s) {
  if (s->id >= 0 && s->id < kMaxSearches) searches_[s->id].used = false;
  s->id = -1;
}

uint8_t DosPlatform::CurrentDrive() {
  RealModeRegs r = RegsAx(0x1900);
  RealModeInterrupt(0x21, &r);
  return Lo(r.eax);
}

ShortString DosPlatform::DriveDir(uint8_t drive) {
  ShortString dir;
  dir += static_cast<char>('A' + drive);
  dir += ":\\";
  RealModeRegs r = RegsAx(0x4700);
  // DOS counts drives from 1 here, 0 being the current one, while this class counts from 0. The
  // directory comes back without drive or leading backslash, which is why "X:\" is put in front.
  r.edx = static_cast<uint32_t>(drive) + 1;
  r.ds = TransferSegment();
  r.esi = kXferName;
  if (Dos(&r) != kIoOk) return dir;
  const uint8_t* p = TransferBuffer() + kXferName;
  int len = 0;
  while (len < 64 && p[len] != 0) ++len;
  dir.Append(reinterpret_cast<const char*>(p), static_cast<size_t>(len));
  return dir;
}

int DosPlatform::ChDir(const ShortString& path) {
  if (path.empty()) return kIoPathNotFound;
  uint8_t old = CurrentDrive();
  bool has_drive = path.size() >= 2 && path.Ch(2) == ':';
  uint8_t drive = old;
  if (has_drive) {
    uint8_t letter = UpAscii(path.Ch(1));
    if (letter < 'A' || letter > 'Z') return kIoInvalidDrive;
    drive = static_cast<uint8_t>(letter - 'A');
    RealModeRegs r = RegsAx(0x0E00);
    r.edx = drive;
    RealModeInterrupt(0x21, &r);
    // Selecting a drive reports no error, so reading the current drive back is the test for
    // whether it exists.
    if (CurrentDrive() != drive) return kIoInvalidDrive;
    // A bare "D:" only selects the drive and leaves its current directory as it is.
    if (path.size() == 2) return kIoOk;
  }
  int rc = kIoPathNotFound;
  if (PutName(path)) {
    RealModeRegs r = RegsAx(0x3B00);
    r.ds = TransferSegment();
    r.edx = kXferName;
    rc = Dos(&r);
  }
  // The caller stays on the old drive when the directory could not be entered, so a failed change
  // has no half effect.
  if (rc != kIoOk && drive != old) {
    RealModeRegs r = RegsAx(0x0E00);
    r.edx = old;
    RealModeInterrupt(0x21, &r);
  }
  return rc;
}

ShortString DosPlatform::GetCurrentDir() { return DriveDir(CurrentDrive()); }

// --- Environment ---

ShortString DosPlatform::Arg(int i) {
  if (i == 0) return program_;
  if (i < 0 || i > arg_count_) return ShortString();
  int word = 0;
  for (int p = 0; p < tail_len_; ++p) {
    if (tail_[p] > ' ' && (p == 0 || tail_[p - 1] <= ' ') && ++word == i) {
      int end = p;
      while (end < tail_len_ && tail_[end] > ' ') ++end;
      return ShortString(reinterpret_cast<const char*>(tail_ + p), static_cast<size_t>(end - p));
    }
  }
  return ShortString();
}

ShortString DosPlatform::GetEnv(const ShortString& name) {
  if (env_size_ == 0 || name.empty()) return ShortString();
  const uint8_t* env = LowMemory(env_);
  uint32_t i = 0;
  while (i < env_size_ && env[i] != 0) {
    uint32_t start = i;
    while (i < env_size_ && env[i] != 0) ++i;
    uint32_t end = i++;
    uint32_t n = static_cast<uint32_t>(name.size());
    // An entry no longer than the name cannot hold the "=" after it, and this test also keeps the
    // index within the entry. For "PATH=C:\DOS" and the name PATH, n is 4, the "=" is at offset 4
    // and the value starts at 5.
    if (end - start <= n || env[start + n] != '=') continue;
    bool same = true;
    for (uint32_t k = 0; k < n && same; ++k) same = UpAscii(env[start + k]) == UpAscii(name[k]);
    if (same)
      return ShortString(reinterpret_cast<const char*>(env + start + n + 1), end - start - n - 1);
  }
  return ShortString();
}

ShortString DosPlatform::ExpandPath(const ShortString& path) {
  ShortString s;
  for (int i = 0; i < path.size(); ++i) s.Append(path[i] == '/' ? '\\' : UpAscii(path[i]));
  uint8_t drive;
  ShortString rest;
  if (s.size() >= 2 && s.Ch(2) == ':' && s.Ch(1) >= 'A' && s.Ch(1) <= 'Z') {
    drive = static_cast<uint8_t>(s.Ch(1) - 'A');
    // A drive without a backslash after it, as in "D:X", is relative to the current directory of
    // that drive, not of the current one.
    rest = Copy(s, 3, 255);
  } else {
    drive = CurrentDrive();
    rest = s;
  }
  // Noted now because the rebuilding below drops empty components, and with them a closing
  // backslash.
  bool trailing = rest.Last() == '\\';
  ShortString full;
  if (rest.Ch(1) == '\\') {
    full = rest;
  } else {
    full = Copy(DriveDir(drive), 3, 255);  // "\" and the directory
    if (full.Last() != '\\') full += '\\';
    full += rest;
  }

  ShortString out;
  out += static_cast<char>('A' + drive);
  out += ':';
  // Lets ".." cut the output back to where the last component began. With current directory
  // C:\A\B, "..\x" becomes "\A\B\..\X": marks are 2 and 4, ".." shortens "C:\A\B" to 4 characters,
  // "C:\A", and the result is "C:\A\X".
  int marks[128];  // where each component of Out begins
  int depth = 0;
  int i = 1;
  while (i <= full.size()) {
    while (i <= full.size() && full.Ch(i) == '\\') ++i;
    int start = i;
    while (i <= full.size() && full.Ch(i) != '\\') ++i;
    ShortString part = Copy(full, start, i - start);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // At the root there is nothing to take back, so a surplus ".." is ignored.
      if (depth > 0) out.SetLength(marks[--depth]);
      continue;
    }
    if (depth == 128) continue;
    marks[depth++] = out.size();
    out += '\\';
    out += part;
  }
  // With no component left, the backslash makes the result the root, "C:\", since "C:" alone would
  // mean the drive's current directory.
  if (depth == 0 || trailing) out += '\\';
  return out;
}

// --- Time ---

void DosPlatform::GetDate(uint16_t* year, uint8_t* month, uint8_t* day, uint8_t* day_of_week) {
  RealModeRegs r = RegsAx(0x2A00);
  RealModeInterrupt(0x21, &r);
  *year = Word(r.ecx);
  *month = Hi(r.edx);
  *day = Lo(r.edx);
  *day_of_week = Lo(r.eax);
}

void DosPlatform::GetTime(uint8_t* hour, uint8_t* minute, uint8_t* second, uint8_t* hundredths) {
  RealModeRegs r = RegsAx(0x2C00);
  RealModeInterrupt(0x21, &r);
  *hour = Hi(r.ecx);
  *minute = Lo(r.ecx);
  *second = Hi(r.edx);
  *hundredths = Lo(r.edx);
}

// --- Console ---

bool DosPlatform::KeyPressed() {
  console_.Sync();
  // The second half of an extended key is already here and unknown to the BIOS, so it must count
  // as a waiting key.
  if (pending_scan_) return true;
  RealModeRegs r = RegsAx(0x0100);
  r.flags |= 0x40;  // stays "no key" when the BIOS leaves the flags alone
  return RealModeInterrupt(0x16, &r) && !ZeroFlag(r);
}

uint8_t DosPlatform::ReadKey() {
  console_.Sync();
  if (pending_scan_) {
    uint8_t scan = pending_scan_;
    pending_scan_ = 0;
    return scan;
  }
  RealModeRegs r = RegsAx(0x0000);
  if (!RealModeInterrupt(0x16, &r)) return 0;
  // The BIOS marks an extended key by a zero character. F1 comes as AL = 0 and AH = 0x3B: this
  // call returns 0 and the next one 0x3B, without asking the BIOS again.
  if (Lo(r.eax) == 0) pending_scan_ = Hi(r.eax);
  return Lo(r.eax);
}

void DosPlatform::Sound(uint16_t hz) {
  if (hz == 0) {
    NoSound();
    return;
  }
  // The timer divides its clock by a 16-bit number: 440 Hz gives 2711, sent as 0x97 and then 0x0A.
  // At 18 Hz and below the quotient no longer fits and is held at 0xFFFF. The low byte must go
  // first.
  uint32_t divisor = kTimerHz / hz;
  if (divisor > 0xFFFF) divisor = 0xFFFF;
  PortOut8(0x43, 0xB6);  // timer 2, both bytes, square wave
  PortOut8(0x42, static_cast<uint8_t>(divisor));
  PortOut8(0x42, static_cast<uint8_t>(divisor >> 8));
  PortOut8(0x61, PortIn8(0x61) | 0x03);  // gate and speaker on
}

// Clears only the gate and speaker bits; the other bits of this port control other hardware and
// are written back as read.
void DosPlatform::NoSound() { PortOut8(0x61, PortIn8(0x61) & 0xFC); }

void DosPlatform::Delay(uint16_t ms) {
  console_.Sync();
  if (ms == 0) return;
  // The BIOS takes microseconds as CX:DX; the longest delay, 65535 ms, gives 65535000, which fits
  // 32 bits.
  uint32_t us = static_cast<uint32_t>(ms) * 1000;
  RealModeRegs r = RegsAx(0x8600);  // BIOS wait
  r.ecx = us >> 16;
  r.edx = us & 0xFFFF;
  if (RealModeInterrupt(0x15, &r) && !Carry(r)) return;
  // No BIOS wait: count the timer ticks of the BIOS clock (18.2 a second).
  uint32_t ticks = (static_cast<uint32_t>(ms) * 182 + 9999) / 10000;
  // The timer interrupt changes these bytes behind the program's back; volatile makes each round
  // of the loop read them afresh.
  volatile const uint8_t* clock = LowMemory(kBiosTicks);
  auto now = [clock]() {
    return static_cast<uint32_t>(clock[0] | clock[1] << 8 | clock[2] << 16) |
           static_cast<uint32_t>(clock[3]) << 24;
  };
  uint32_t start = now();
  for (;;) {
    uint32_t t = now();
    // The BIOS count returns to 0 at midnight. From start 0x1800AF to t = 1, 1 + 0x1800B0 -
    // 0x1800AF = 2 ticks have passed.
    uint32_t passed = t >= start ? t - start : t + kTicksPerDay - start;
    if (passed >= ticks) return;
  }
}

void DosPlatform::Exit(uint8_t code) { DosExit(code); }

// --- DOS only ---

uint16_t DosPlatform::DosVersion() {
  RealModeRegs r = RegsAx(0x3000);
  RealModeInterrupt(0x21, &r);
  // DOS gives the major number in AL and the minor in AH, so 6.22 becomes 622.
  return static_cast<uint16_t>(Lo(r.eax) * 100 + Hi(r.eax));
}

// --- Further services ---

int DosPlatform::OpenWrite(const ShortString& name, FileHandle* f) {
  // Unlike Create it needs an existing file and keeps its contents; unlike OpenAppend it writes
  // from the start.
  return OpenForWrite(0x3D01, name, f);
}

int DosPlatform::MkDir(const ShortString& path) {
  if (!PutName(path)) return kIoPathNotFound;
  RealModeRegs r = RegsAx(0x3900);
  r.ds = TransferSegment();
  r.edx = kXferName;
  return Dos(&r);
}

bool DosPlatform::DiskSpace(uint8_t drive, int64_t* size, int64_t* free) {
  RealModeRegs r = RegsAx(0x3600);
  // Passed on as DOS counts here: 0 is the current drive and 1 is A:, unlike the 0 for A: in
  // DriveDir.
  r.edx = drive;
  if (!RealModeInterrupt(0x21, &r) || Word(r.eax) == 0xFFFF) return false;
  // 32 sectors of 512 bytes make a cluster of 16384 bytes. The 64-bit type is needed because the
  // product with the cluster count can pass 4 GiB.
  int64_t cluster = static_cast<int64_t>(Word(r.eax)) * Word(r.ecx);  // sectors * bytes
  *size = cluster * Word(r.edx);
  *free = cluster * Word(r.ebx);
  return true;
}

int64_t DosPlatform::DiskSize(uint8_t drive) {
  int64_t size, free;
  return DiskSpace(drive, &size, &free) ? size : -1;
}

int64_t DosPlatform::DiskFree(uint8_t drive) {
  int64_t size, free;
  return DiskSpace(drive, &size, &free) ? free : -1;
}

void DosPlatform::VideoBios(uint16_t* ax, uint16_t* bx) {
  console_.Sync();
  RealModeRegs r = RegsAx(*ax);
  r.ebx = *bx;
  // When the interrupt cannot be run, both of the caller's values stay unchanged.
  if (!RealModeInterrupt(0x10, &r)) return;
  *ax = Word(r.eax);
  *bx = Word(r.ebx);
}

void DosPlatform::SetTextMode(uint8_t mode) {
  console_.Sync();
  RealModeRegs r = RegsAx(mode);
  RealModeInterrupt(0x10, &r);
  // Taken before Init and set again after it, so the caller's colours survive the mode change.
  uint8_t attr = console_.Attribute();
  console_.Init();
  console_.SetAttribute(attr);
}

bool DosPlatform::ReadLine(ShortString* line) {
  line->Clear();
  for (;;) {
    uint8_t key = ReadKey();
    if (key == 0) {
      // ReadKey has kept the scan code back; unless it is fetched here, the next round would take
      // it for a typed character.
      ReadKey();  // an extended key: its scan code is dropped
    } else if (key == '\r') {
      ConsoleControl("\r\n", 2);
      return true;
    } else if (key == 8) {
      // On an empty line nothing is erased, which protects a prompt in front of the input.
      if (!line->empty()) {
        line->SetLength(line->size() - 1);
        // A backspace only moves the cursor, so a blank overwrites the character and a second
        // backspace returns to its place.
        ConsoleControl("\b \b", 3);
      }
    } else if (line->size() < ShortString::kMax) {
      // A full line ignores further characters without showing them; Enter and backspace still
      // work.
      line->Append(key);
      char c = static_cast<char>(key);
      ConsoleWrite(&c, 1);
    }
  }
}
