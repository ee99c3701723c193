// RTCHECK.EXE: proves the DOS runtime with product code. Its first argument
// picks the check; each prints its results on standard output and ends with
// a known exit code (the cases are in tests/dos/cases.txt).
#include <math.h>
#include <stdint.h>
#include <string.h>

#include <new>

#include "platform/dos/dos_runtime.h"
#include "platform/dos/dpmi.h"
#include "platform/platform.h"
#include "support/ANSI_CRC.h"
#include "support/console.h"
#include "support/constant.h"
#include "support/k_utils.h"
#include "support/kstrings.h"
#include "support/short_string.h"
#include "tests/dos/console_platform.h"

extern "C" {
extern char rtcheck_divide_insn[];
extern char rtcheck_selector_insn[];
// start16.asm: the load segment and the vectors as they were at the start.
extern uint16_t dos_load_segment;
extern uint32_t dos_saved_vectors[3];
extern uint8_t dos_hooked_vectors[3];
}

namespace {

ShortString Hex64(uint64_t v) {
  return "$" + IntToHex(static_cast<uint32_t>(v >> 32), 8) + IntToHex(static_cast<uint32_t>(v), 8);
}

ShortString Address(const void* p) { return "$" + IntToHex(reinterpret_cast<uint32_t>(p), 8); }

void ShowHost() {
  ConWriteLn(ExternalDpmiHost() ? "Protected mode: through a DPMI host"
                                : "Protected mode: the runtime's own services (no DPMI host)");
}

void CheckValues() {
  ShowHost();
  TCrc crc;
  crc.Init(0);
  const char text[] = "123456789";
  uint32_t c = 0xFFFFFFFFu;
  for (const char* p = text; *p != 0; ++p)
    c = crc.CrcTable[(c ^ static_cast<uint8_t>(*p)) & 0xFF] ^ (c >> 8);
  crc.Done();
  ConWriteLn("CRC-32 of \"123456789\": $" + IntToHex(c ^ 0xFFFFFFFFu, 8));

  ConWriteLn("IntThousands(1234567): " + IntThousands(1234567));
  ConWriteLn("IntThousands(-2147483647): " + IntThousands(-2147483647));
  ConWriteLn("IntThousands(7): [" + IntThousands(7) + "]");

  static const uint8_t code[] = {0x90, 0xB4, 0x30, 0xCD, 0x21, 0x3C, 0x03, 0xB4, 0x4C};
  ByteSpan span;
  span.data = code;
  span.len = sizeof(code);
  uint16_t pos = 0;
  const bool found = FindHexPattern(span, "cd213c", 0xCD, sizeof(code), &pos);
  ConWriteLn("FindHexPattern(\"cd213c\"): " + ShortString(found ? "found" : "not found") +
             ", position " + IntToStr(pos));
  const bool missing = FindHexPattern(span, "b44c00", 0xB4, sizeof(code), &pos);
  ConWriteLn("FindHexPattern(\"b44c00\"): " + ShortString(missing ? "found" : "not found") +
             ", position " + IntToStr(pos));

  ShortString s;
  for (int i = 0; i < 300; ++i) s += static_cast<char>('A' + i % 26);
  ShortString joined = s + "tail";
  ConWriteLn("Short string of 300 characters: length " + IntToStr(s.size()) +
             ", last '" + ShortString::Char(s[254]) + "', with a tail appended " +
             IntToStr(joined.size()));

  // The compiler's 64-bit division helpers, with operands it cannot fold.
  volatile uint64_t a = 0xFEDCBA9876543210ull;
  volatile uint64_t b = 0x12345ull;
  volatile uint64_t big = 0x100000001ull;
  volatile int64_t sa = -1234567890123456789ll;
  volatile int64_t sb = 987654321;
  ConWriteLn("$FEDCBA9876543210 / $12345 = " + Hex64(a / b) + " rest " + Hex64(a % b));
  ConWriteLn("$FEDCBA9876543210 / $100000001 = " + Hex64(a / big) + " rest " + Hex64(a % big));
  ConWriteLn("-1234567890123456789 / 987654321 = " + IntToStr(sa / sb) + " rest " + IntToStr(sa % sb));
  ConWriteLn("-1234567890123456789 / -7 = " + IntToStr(sa / -7) + " rest " + IntToStr(sa % -7));

  // Rounding through the coprocessor, and a double to a 64-bit integer.
  volatile double half = 2.5;
  volatile double neg = -2.5;
  volatile double huge = 1e15 + 0.75;
  ConWriteLn("trunc(-2.5) " + IntToStr(static_cast<int64_t>(trunc(neg))) + ", nearbyint(2.5) " +
             IntToStr(static_cast<int64_t>(nearbyint(half))) + ", nearbyint(3.5) " +
             IntToStr(static_cast<int64_t>(nearbyint(half + 1))) + ", floor(-2.5) " +
             IntToStr(static_cast<int64_t>(floor(neg))) + ", ceil(-2.5) " +
             IntToStr(static_cast<int64_t>(ceil(neg))) + ", trunc(1e15 + 0.75) " +
             IntToStr(static_cast<int64_t>(trunc(huge))));
}

// Many blocks of many sizes, freed in a mixed order: contents stay intact,
// the bytes in use return to where they were, freed space is reused, and
// after everything is freed one block of nearly all free space fits again.
void CheckHeap() {
  Heap* heap = DosHeap();
  const size_t start_in_use = heap->in_use;
  constexpr int kBlocks = 1200;
  static uint8_t* blocks[kBlocks];
  static uint16_t sizes[kBlocks];
  uint32_t seed = 12345;
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  bool intact = true;
  for (int round = 0; round < 4; ++round) {
    for (int i = 0; i < kBlocks; ++i) {
      if (blocks[i] != nullptr && (next() & 1) == 0) continue;
      delete[] blocks[i];
      sizes[i] = static_cast<uint16_t>(next() % 200);
      blocks[i] = new uint8_t[sizes[i]];
      memset(blocks[i], static_cast<uint8_t>(i), sizes[i]);
    }
    for (int i = 0; i < kBlocks; ++i)
      for (int k = 0; k < sizes[i]; ++k)
        if (blocks[i][k] != static_cast<uint8_t>(i)) intact = false;
  }
  const size_t live_peak = heap->peak;
  for (int i = kBlocks - 1; i >= 0; i -= 2) {
    delete[] blocks[i];
    blocks[i] = nullptr;
  }
  for (int i = 0; i < kBlocks; i += 2) {
    delete[] blocks[i];
    blocks[i] = nullptr;
  }
  const bool returned = heap->in_use == start_in_use;

  // A directory walk's pattern: 200,000 short-lived small blocks.
  for (int i = 0; i < 200000; ++i) {
    ShortString* name = new ShortString("ENTRY.TXT");
    uint8_t* buf = new uint8_t[16 + i % 48];
    buf[0] = 1;
    delete name;
    delete[] buf;
  }
  const bool reused = heap->peak == live_peak && heap->in_use == start_in_use;

  const size_t arena = static_cast<size_t>(heap->arena_end - heap->arena_start);
  void* whole = HeapAlloc(heap, arena - heap->in_use - 64);
  const bool merged = whole != nullptr;
  HeapFree(heap, whole);

  ConWriteLn("Heap stress, " + IntToStr(kBlocks) + " blocks in 4 rounds: contents " +
             ShortString(intact ? "intact" : "DAMAGED"));
  ConWriteLn("All blocks freed: bytes in use back to the start: " + ShortString(returned ? "yes" : "NO"));
  ConWriteLn("200.000 short-lived blocks: freed space reused: " + ShortString(reused ? "yes" : "NO"));
  ConWriteLn("Freed blocks merged into one: " + ShortString(merged ? "yes" : "NO"));
  void* nothing = ::operator new(arena + 1, std::nothrow);
  ConWriteLn("new (nothrow) of more than the heap: " + ShortString(nothing == nullptr ? "nullptr" : "a block"));
}

[[noreturn]] void DivideByZero() {
  ConWriteLn("Dividing by zero at " + Address(rtcheck_divide_insn));
  uint32_t lo = 1, hi = 0, zero = 0;
  asm volatile(".globl rtcheck_divide_insn\nrtcheck_divide_insn:\n\tdivl %2"
               : "+a"(lo), "+d"(hi)
               : "r"(zero));
  ConWriteLn("no fault");
  DosExit(0);
}

[[noreturn]] void BadSelector() {
  ConWriteLn("Loading a selector past the descriptor table at " + Address(rtcheck_selector_insn));
  asm volatile("movl $0xFFF8, %%eax\n\t.globl rtcheck_selector_insn\nrtcheck_selector_insn:\n\t"
               "movw %%ax, %%fs"
               :
               :
               : "eax");
  ConWriteLn("no fault");
  DosExit(0);
}

[[noreturn]] void OutOfMemory() {
  ConWriteLn("Asking new for 2 GiB");
  uint8_t* volatile p = new uint8_t[0x7FFFFFF0u];
  p[0] = 1;
  ConWriteLn("got a block");
  DosExit(0);
}

// A task return without a task (IRETD with the nested-task flag set):
// DOSBox itself ends at this, so the harness must report the case's result
// as lost and run the cases after it in a new start.
[[noreturn]] void LoseTheMachine() {
  ConWriteLn("Returning from a task that does not exist");
  asm volatile("pushfl\n\torl $0x4000, (%%esp)\n\tpopfl\n\tiretl" : : : "memory");
  DosExit(0);
}

// The runtime's Ctrl-Break, Ctrl-C and critical-error vectors: taken while
// the program runs, and, as found at its start, not left behind by the
// program that ran before at the same place.
void CheckVectors() {
  const uint8_t* ivt = LowMemory(0);
  for (int i = 0; i < 3; ++i) {
    const uint8_t v = dos_hooked_vectors[i];
    const uint16_t now = static_cast<uint16_t>(ivt[v * 4 + 2] | (ivt[v * 4 + 3] << 8));
    const uint16_t before = static_cast<uint16_t>(dos_saved_vectors[i] >> 16);
    ConWriteLn("Vector " + IntToHex(v, 2) + "h: the program's own now: " +
               ShortString(now == dos_load_segment ? "yes" : "NO") + ", at the start: " +
               ShortString(before == dos_load_segment ? "LEFT OVER" : "another"));
  }
}

void ExitRoutine() { ConWriteLn("Exit routine: console state restored"); }

[[noreturn]] void CtrlBreak() {
  AtDosExit(ExitRoutine);
  ConWriteLn("Calling the real-mode Ctrl-Break interrupt 1Bh, as the keyboard BIOS does");
  RealModeRegs r = {};
  RealModeInterrupt(0x1B, &r);
  ConWriteLn("not ended");
  DosExit(0);
}

// The BIOS tick count must move while the program computes in protected
// mode without any DOS call: the timer interrupt reaches real mode.
void CheckTicks() {
  volatile uint32_t* ticks = reinterpret_cast<volatile uint32_t*>(LowMemory(0x46C));
  const uint32_t t0 = *ticks;
  uint32_t spins = 0;
  while (*ticks - t0 < 4 && spins < 300000000u) {
    ++spins;
    asm volatile("");
  }
  ConWriteLn("Timer ticks during protected-mode work: " +
             ShortString(*ticks - t0 >= 4 ? "counted" : "LOST"));
}

// Video memory through LowMemory, for the harness's screen dump.
void WriteScreen() {
  uint8_t* video = LowMemory(0xB8000);
  const char line1[] = "Screen row 1 written through LowMemory(B8000h)";
  const char line2[] = "Row 2 in yellow on blue";
  for (int i = 0; line1[i] != 0; ++i) {
    video[2 * i] = static_cast<uint8_t>(line1[i]);
    video[2 * i + 1] = 0x07;
  }
  for (int i = 0; line2[i] != 0; ++i) {
    video[160 + 2 * i] = static_cast<uint8_t>(line2[i]);
    video[160 + 2 * i + 1] = 0x1E;
  }
}

}  // namespace

extern "C" void zerkon_dos_main() {
  ConsolePlatform platform;
  SetPlatform(&platform);
  const ShortString check = UpperStr(platform.Arg(1));
  if (check == "VALUES") {
    CheckValues();
  } else if (check == "HEAP") {
    CheckHeap();
  } else if (check == "DIVIDE") {
    DivideByZero();
  } else if (check == "SELECTOR") {
    BadSelector();
  } else if (check == "NEW") {
    OutOfMemory();
  } else if (check == "BREAK") {
    CtrlBreak();
  } else if (check == "LOSE") {
    LoseTheMachine();
  } else if (check == "VECTORS") {
    CheckVectors();
  } else if (check == "TICKS") {
    CheckTicks();
  } else if (check == "VERSION") {
    UtilsInit();
    ConWriteLn("DOS version check passed: " + IntToStr(platform.DosVersion()));
  } else if (check == "SCREEN") {
    WriteScreen();
  } else {
    ConWriteLn("RTCHECK VALUES|HEAP|DIVIDE|SELECTOR|NEW|BREAK|LOSE|VECTORS|TICKS|VERSION|SCREEN");
    DosExit(99);
  }
  DosExit(0);
}
