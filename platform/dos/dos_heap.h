// The heap of the DOS program: first fit over one arena, with freed blocks
// merged with their free neighbours and reused, and the bytes in use counted.
#ifndef ZERKON_PLATFORM_DOS_DOS_HEAP_H_
#define ZERKON_PLATFORM_DOS_DOS_HEAP_H_

#include <stddef.h>
#include <stdint.h>

// A block's header; a block is a whole number of such units.
struct HeapBlock {
  HeapBlock* next;  // the next free block (free blocks only)
  size_t units;     // size in units, header included
};

// Plain data without constructors, so that a static Heap is ready (all
// zero) before any static constructor runs.
struct Heap {
  HeapBlock base;     // the zero-sized list head
  HeapBlock* free;    // where the next search starts; nullptr: no arena
  uint8_t* arena_start;
  uint8_t* arena_end;
  size_t in_use;      // bytes in allocated blocks, headers included
  size_t peak;        // the largest in_use so far
};

// Makes [Start, End) the heap's one free block (nothing when it is too small).
void HeapInit(Heap* heap, void* start, void* end);
// A block of at least Bytes bytes (also for 0), aligned to a unit;
// nullptr when no free block is large enough.
void* HeapAlloc(Heap* heap, size_t bytes);
// Returns P's block to the free list; false (and nothing done) when P is not
// a block of this heap's arena. nullptr is accepted.
bool HeapFree(Heap* heap, void* p);

#endif  // ZERKON_PLATFORM_DOS_DOS_HEAP_H_
