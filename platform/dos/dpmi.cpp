// The client side of the protected-mode services: every call goes through
// INT 31h, served by a DPMI host or by the runtime's own host (host.asm).
#include "platform/dos/dpmi.h"

extern "C" {
// start16.asm
extern uint16_t dos_load_segment;
extern uint16_t dos_psp_segment;
extern volatile uint8_t dos_break_flag;
extern uint8_t dos_host_kind;
extern uint8_t dos_hooked_vectors[3];
extern uint32_t dos_saved_vectors[3];
}

namespace {

constexpr uint32_t kTransferSize = 32768;
alignas(16) uint8_t g_transfer[kTransferSize];

constexpr int kMaxExitRoutines = 8;
void (*g_exit_routines[kMaxExitRoutines])();
int g_exit_count = 0;
bool g_exiting = false;

constexpr uint8_t kBreakExitCode = 255;
constexpr uint16_t kFlagTrap = 0x0100;
constexpr uint16_t kFlagInterrupt = 0x0200;
constexpr uint16_t kFlagDirection = 0x0400;

uint32_t ProgramBase() { return static_cast<uint32_t>(dos_load_segment) << 4; }

// Ctrl-Break or Ctrl-C seen by the real-mode handlers ends the program.
void CheckBreak() {
  if (dos_break_flag != 0 && !g_exiting) {
    dos_break_flag = 0;
    DosExit(kBreakExitCode);
  }
}

// Puts the real-mode vectors that start16.asm took back.
void RestoreVectors() {
  for (int i = 0; i < 3; ++i) {
    const uint32_t v = dos_saved_vectors[i];
    uint32_t ax = 0x0201;
    asm volatile("int $0x31"
                 : "+a"(ax)
                 : "b"(static_cast<uint32_t>(dos_hooked_vectors[i])), "c"(v >> 16), "d"(v & 0xFFFF)
                 : "memory", "cc");
  }
}

}  // namespace

bool RealModeInterrupt(uint8_t vector, RealModeRegs* regs) {
  regs->ss = 0;  // the host's real-mode stack
  regs->sp = 0;
  regs->flags = static_cast<uint16_t>((regs->flags & ~(kFlagTrap | kFlagDirection)) | kFlagInterrupt);
  uint32_t ax = 0x0300;
  uint8_t failed;
  asm volatile("int $0x31\n\tsetc %0"
               : "=q"(failed), "+a"(ax)
               : "b"(static_cast<uint32_t>(vector)), "c"(0u), "D"(regs)
               : "memory", "cc");
  CheckBreak();
  return failed == 0;
}

uint16_t TransferSegment() {
  return static_cast<uint16_t>((ProgramBase() + reinterpret_cast<uint32_t>(g_transfer)) >> 4);
}

uint8_t* TransferBuffer() { return g_transfer; }

uint32_t TransferSize() { return kTransferSize; }

uint8_t* LowMemory(uint32_t linear) {
  // The flat segments start at the program's base and wrap at 4 GiB.
  return reinterpret_cast<uint8_t*>(linear - ProgramBase());
}

uint16_t PspSegment() { return dos_psp_segment; }

bool AtDosExit(void (*fn)()) {
  if (g_exit_count == kMaxExitRoutines) return false;
  g_exit_routines[g_exit_count++] = fn;
  return true;
}

bool ExternalDpmiHost() { return dos_host_kind != 0; }

void DosExit(uint8_t code) {
  if (!g_exiting) {
    g_exiting = true;
    while (g_exit_count > 0) g_exit_routines[--g_exit_count]();
    RestoreVectors();
  }
  for (;;) asm volatile("int $0x21" : : "a"(0x4C00u | code) : "memory");
}
