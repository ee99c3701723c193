// The run-time side of the DOS program: its start (the heap), run-time
// errors, processor faults and the heap figures.
#ifndef ZERKON_PLATFORM_DOS_DOS_RUNTIME_H_
#define ZERKON_PLATFORM_DOS_DOS_RUNTIME_H_

#include <stddef.h>
#include <stdint.h>

#include "platform/dos/dos_heap.h"

// The program's heap (the memory between the stack and the end of the
// program's DOS memory block).
Heap* DosHeap();

// Writes "Runtime error N at $XXXXXXXX" and CR LF on standard output (DOS
// handle 1) and ends the program through DosExit with exit code Code.
[[noreturn]] void RuntimeError(uint8_t code, uint32_t address);

// The run-time error number of processor exception Exception: 200 division,
// 215 overflow, 201 bound range, 207 floating point, 202 stack fault, 216
// for every other (protection, page, invalid opcode, ...).
uint8_t RuntimeErrorOfException(uint32_t exception);

extern "C" {
// Called by start32.asm before the static constructors.
void DosRuntimeInit();
// Called by start32.asm when exception Exception hit at Address; ends the
// program with its run-time error.
[[noreturn]] void DosProcessorFault(uint32_t exception, uint32_t address);
}

#endif  // ZERKON_PLATFORM_DOS_DOS_RUNTIME_H_
