#include "platform/dos/dos_runtime.h"

#include <string.h>

#include "platform/dos/dpmi.h"

extern "C" {
extern uint8_t __heap_start[];   // linker script: end of the stack
extern uint32_t dos_heap_end;    // start16.asm: end of the heap
}

namespace {

Heap g_heap;

struct ExceptionError {
  uint32_t exception;
  uint8_t code;
};

const ExceptionError kExceptionErrors[] = {
    {0, 200},   // division by zero or quotient too large
    {4, 215},   // INTO: arithmetic overflow
    {5, 201},   // BOUND: range check
    {7, 207},   // no coprocessor
    {12, 202},  // stack fault
    {16, 207},  // floating-point error
};
constexpr uint8_t kOtherFault = 216;

// Appends the decimal digits of V to Out at *Len.
void PutDecimal(char* out, uint32_t* len, uint32_t v) {
  char digits[10];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  while (n > 0) out[(*len)++] = digits[--n];
}

}  // namespace

Heap* DosHeap() { return &g_heap; }

uint8_t RuntimeErrorOfException(uint32_t exception) {
  for (const ExceptionError& row : kExceptionErrors)
    if (row.exception == exception) return row.code;
  return kOtherFault;
}

void RuntimeError(uint8_t code, uint32_t address) {
  char line[48];
  uint32_t len = 0;
  const char head[] = "Runtime error ";
  for (const char* s = head; *s != 0; ++s) line[len++] = *s;
  PutDecimal(line, &len, code);
  line[len++] = ' ';
  line[len++] = 'a';
  line[len++] = 't';
  line[len++] = ' ';
  line[len++] = '$';
  for (int shift = 28; shift >= 0; shift -= 4)
    line[len++] = "0123456789ABCDEF"[(address >> shift) & 0xF];
  line[len++] = '\r';
  line[len++] = '\n';
  memcpy(TransferBuffer(), line, len);
  RealModeRegs regs = {};
  regs.eax = 0x4000;  // write to a handle
  regs.ebx = 1;       // standard output
  regs.ecx = len;
  regs.edx = 0;
  regs.ds = TransferSegment();
  RealModeInterrupt(0x21, &regs);
  DosExit(code);
}

extern "C" void DosRuntimeInit() {
  // Offsets of the program space are its pointers.
  HeapInit(&g_heap, __heap_start, reinterpret_cast<void*>(static_cast<uintptr_t>(dos_heap_end)));
}

extern "C" void DosProcessorFault(uint32_t exception, uint32_t address) {
  RuntimeError(RuntimeErrorOfException(exception), address);
}
