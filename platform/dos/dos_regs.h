// Small helpers around the real-mode interrupt call of the runtime, and how
// the DOS platform divides the transfer buffer between its calls.
#ifndef ZERKON_PLATFORM_DOS_DOS_REGS_H_
#define ZERKON_PLATFORM_DOS_DOS_REGS_H_

#include <stdint.h>
#include <string.h>

#include "platform/dos/dpmi.h"

// Offsets into the transfer buffer: a path name for the call at hand, the
// one disk transfer area of the directory searches, the console's output
// block and, from kXferData to the end, file data.
constexpr uint32_t kXferName = 0x000;    // 256 bytes
constexpr uint32_t kXferDta = 0x100;     // 43 bytes used
constexpr uint32_t kXferConsole = 0x200; // kConsoleBlock bytes
constexpr uint32_t kConsoleBlock = 0x200;
constexpr uint32_t kXferData = 0x400;

// A register image with only AX set (interrupts enabled, carry clear).
inline RealModeRegs RegsAx(uint16_t ax) {
  RealModeRegs r;
  memset(&r, 0, sizeof(r));
  r.eax = ax;
  r.flags = 0x0200;
  return r;
}

// True when the call's carry flag reports a failure.
inline bool Carry(const RealModeRegs& r) { return (r.flags & 1) != 0; }
// True when the call's zero flag is set.
inline bool ZeroFlag(const RealModeRegs& r) { return (r.flags & 0x40) != 0; }

inline uint8_t Lo(uint32_t reg) { return static_cast<uint8_t>(reg); }
inline uint8_t Hi(uint32_t reg) { return static_cast<uint8_t>(reg >> 8); }
inline uint16_t Word(uint32_t reg) { return static_cast<uint16_t>(reg); }

// The 16-bit little-endian word at linear address Linear below 1 MiB.
inline uint16_t PeekWord(uint32_t linear) {
  const uint8_t* p = LowMemory(linear);
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

#endif  // ZERKON_PLATFORM_DOS_DOS_REGS_H_
