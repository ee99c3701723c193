/*
 * Answers the platform interface from real-mode memory and INT 21h. The constructor copies the
 * arguments once, while GetEnv walks the environment block at each call. Console output passes
 * through the transfer buffer, because real-mode DOS needs a segment address for the text.
 */
#include "tests/dos/console_platform.h"

#include <string.h>

#include "platform/dos/dpmi.h"

namespace {

// The environment block's segment, in the PSP at 2Ch.
const uint8_t* Environment() {
  // A segment times 16 is its linear address: 1234h becomes 12340h.
  const uint8_t* psp = LowMemory(static_cast<uint32_t>(PspSegment()) << 4);
  const uint16_t seg = static_cast<uint16_t>(psp[0x2C] | (psp[0x2D] << 8));
  return LowMemory(static_cast<uint32_t>(seg) << 4);
}

}  // namespace

ConsolePlatform::ConsolePlatform() {
  // Argument 0: the program's path behind the environment's strings.
  const uint8_t* env = Environment();
  int i = 0;
  while (env[i] != 0 || env[i + 1] != 0) ++i;
  // For "A=1", NUL, NUL, a two-byte count and the path, i stops at 3 and the path starts at 7.
  i += 4;  // the two NULs and the string count
  args_[0] = reinterpret_cast<const char*>(env + i);

  // The command tail: length at 80h, the text from 81h.
  const uint8_t* psp = LowMemory(static_cast<uint32_t>(PspSegment()) << 4);
  const int len = psp[0x80];
  int p = 0;
  while (p < len && arg_count_ < kMaxArgs) {
    while (p < len && psp[0x81 + p] == ' ') ++p;
    const int start = p;
    while (p < len && psp[0x81 + p] != ' ' && psp[0x81 + p] != '\r') ++p;
    // Trailing blanks leave p at start and add no argument. Slot 0 holds the path, so the
    // increment comes first and the index ends at kMaxArgs at most.
    if (p > start)
      args_[++arg_count_] = ShortString(reinterpret_cast<const char*>(psp + 0x81 + start),
                                        static_cast<size_t>(p - start));
    // Neither inner loop moves past a CR, so without this break the outer loop would never end.
    if (p < len && psp[0x81 + p] == '\r') break;
  }
}

int ConsolePlatform::Read(FileHandle, void*, uint32_t, uint32_t* got) {
  *got = 0;
  return kIoBadHandle;
}

int ConsolePlatform::Close(FileHandle* f) {
  f->id = -1;
  return kIoOk;
}

ShortString ConsolePlatform::Arg(int i) {
  return (i >= 0 && i <= arg_count_) ? args_[i] : ShortString();
}

ShortString ConsolePlatform::GetEnv(const ShortString& name) {
  const char* env = reinterpret_cast<const char*>(Environment());
  while (*env != 0) {
    const size_t n = strlen(env);
    // The length test keeps the '=' lookup and memcmp inside this entry. PATH does not match
    // "PATHEXT=...", whose byte 4 is 'E'. Case matters.
    if (n > static_cast<size_t>(name.size()) && env[name.size()] == '=' &&
        memcmp(env, name.data(), static_cast<size_t>(name.size())) == 0)
      return ShortString(env + name.size() + 1);
    env += n + 1;
  }
  return ShortString();
}

void ConsolePlatform::GetDate(uint16_t* year, uint8_t* month, uint8_t* day, uint8_t* day_of_week) {
  RealModeRegs r = {};
  // Function 2Ah returns the year in CX, month in DH, day in DL and weekday in AL, 0 being Sunday.
  r.eax = 0x2A00;
  RealModeInterrupt(0x21, &r);
  *year = static_cast<uint16_t>(r.ecx);
  *month = static_cast<uint8_t>(r.edx >> 8);
  *day = static_cast<uint8_t>(r.edx);
  *day_of_week = static_cast<uint8_t>(r.eax);
}

void ConsolePlatform::GetTime(uint8_t* hour, uint8_t* minute, uint8_t* second, uint8_t* hundredths) {
  RealModeRegs r = {};
  // Function 2Ch returns hour and minute in CH and CL, seconds and hundredths in DH and DL.
  r.eax = 0x2C00;
  RealModeInterrupt(0x21, &r);
  *hour = static_cast<uint8_t>(r.ecx >> 8);
  *minute = static_cast<uint8_t>(r.ecx);
  *second = static_cast<uint8_t>(r.edx >> 8);
  *hundredths = static_cast<uint8_t>(r.edx);
}

void ConsolePlatform::ConsoleWrite(const char* s, int n) {
  for (int i = 0; i < n; ++i) column_ = (s[i] == '\r' || s[i] == '\n') ? 1 : column_ + 1;
  while (n > 0) {
    const uint32_t chunk = static_cast<uint32_t>(n) < TransferSize() ? static_cast<uint32_t>(n) : TransferSize();
    memcpy(TransferBuffer(), s, chunk);
    RealModeRegs r = {};
    r.eax = 0x4000;
    r.ebx = 1;
    r.ecx = chunk;
    // DX stays 0 from the cleared registers, so DS:DX points at the start of the transfer segment.
    r.ds = TransferSegment();
    RealModeInterrupt(0x21, &r);
    s += chunk;
    n -= static_cast<int>(chunk);
  }
}

void ConsolePlatform::Exit(uint8_t code) { DosExit(code); }

uint16_t ConsolePlatform::DosVersion() {
  RealModeRegs r = {};
  r.eax = 0x3000;
  RealModeInterrupt(0x21, &r);
  // AL holds the major and AH the minor version: 6 and 22 give 622.
  return static_cast<uint16_t>((r.eax & 0xFF) * 100 + ((r.eax >> 8) & 0xFF));
}
