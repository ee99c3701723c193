// The protected-mode services of the DOS runtime: calling a real-mode DOS or
// BIOS interrupt, the transfer buffer below 1 MiB, low memory, the PSP and
// program end. With a DPMI host these go through its INT 31h services;
// without one the runtime's own start-up supplies the same services.
#ifndef ZERKON_PLATFORM_DOS_DPMI_H_
#define ZERKON_PLATFORM_DOS_DPMI_H_

#include <stdint.h>

// Real-mode register image, in the layout of the DPMI "simulate real mode
// interrupt" call (INT 31h AX=0300h).
struct RealModeRegs {
  uint32_t edi, esi, ebp, reserved, ebx, edx, ecx, eax;
  uint16_t flags, es, ds, fs, gs, ip, cs, sp, ss;
};

// Calls real-mode interrupt Vector with Regs (in and out); false when the
// call could not be made. The call runs on the host's real-mode stack (SS
// and SP are set to 0), with interrupts on and the trap and direction flags
// off. A Ctrl-Break or Ctrl-C seen meanwhile ends the program afterwards
// through DosExit(255).
bool RealModeInterrupt(uint8_t vector, RealModeRegs* regs);

// A transfer buffer below 1 MiB for DOS calls that take a real-mode pointer:
// its real-mode segment (offset 0), its protected-mode address and its size
// in bytes (at least 32 KiB).
uint16_t TransferSegment();
uint8_t* TransferBuffer();
uint32_t TransferSize();

// A pointer through which the program reaches linear address Linear below
// 1 MiB (video memory B800:0, the BIOS data area, the PSP, the environment
// block).
uint8_t* LowMemory(uint32_t linear);

// The real-mode segment of the program's PSP.
uint16_t PspSegment();

// Restores the console state (the AtDosExit routines, which the platform
// layer uses for the text attribute, then the interrupt vectors the runtime
// took) and returns to DOS with exit code Code (INT 21h AH=4Ch).
[[noreturn]] void DosExit(uint8_t code);

// Has DosExit run Fn before it returns to DOS (the latest first, each once);
// false when all 8 places are taken.
bool AtDosExit(void (*fn)());

// True when a DPMI host serves the program, false when the runtime's own
// start-up does.
bool ExternalDpmiHost();

#endif  // ZERKON_PLATFORM_DOS_DPMI_H_
