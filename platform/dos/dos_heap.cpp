/*
 * Hands out memory from one fixed arena, measured in units of one HeapBlock header. Free blocks
 * form a circular list in address order, entered through heap->base; HeapInit must build it first.
 * HeapAlloc searches from where the last operation stopped, and HeapFree puts a block back in
 * order and merges it with adjoining free ones.
 */
#include "platform/dos/dos_heap.h"

void HeapInit(Heap* heap, void* start, void* end) {
  const uintptr_t unit = sizeof(HeapBlock);
  uintptr_t first = (reinterpret_cast<uintptr_t>(start) + unit - 1) / unit * unit;
  uintptr_t last = reinterpret_cast<uintptr_t>(end) / unit * unit;
  heap->in_use = 0;
  heap->peak = 0;
  // With zero units the list head can never satisfy a request, which takes at least one.
  heap->base.units = 0;
  if (last <= first + unit) {
    heap->free = nullptr;
    heap->arena_start = heap->arena_end = nullptr;
    return;
  }
  HeapBlock* block = reinterpret_cast<HeapBlock*>(first);
  block->units = (last - first) / unit;
  block->next = &heap->base;
  heap->base.next = block;
  heap->free = &heap->base;
  heap->arena_start = reinterpret_cast<uint8_t*>(first);
  heap->arena_end = reinterpret_cast<uint8_t*>(last);
}

void* HeapAlloc(Heap* heap, size_t bytes) {
  if (heap->free == nullptr) return nullptr;
  const size_t arena = static_cast<size_t>(heap->arena_end - heap->arena_start);
  // This bound also keeps the rounding below from overflowing.
  if (bytes >= arena) return nullptr;
  // One unit is added for the header: were a unit 8 bytes, 20 bytes would take 3 + 1 = 4.
  const size_t units = (bytes + sizeof(HeapBlock) - 1) / sizeof(HeapBlock) + 1;
  HeapBlock* prev = heap->free;
  for (HeapBlock* p = prev->next;; prev = p, p = p->next) {
    if (p->units >= units) {
      if (p->units == units) {
        prev->next = p->next;
      } else {
        // The tail is handed out, so the remainder keeps its place and link: 4 units from 10 leave
        // the first 6 free.
        p->units -= units;
        p += p->units;
        p->units = units;
      }
      heap->free = prev;
      heap->in_use += units * sizeof(HeapBlock);
      if (heap->in_use > heap->peak) heap->peak = heap->in_use;
      return p + 1;
    }
    if (p == heap->free) return nullptr;  // once round the list
  }
}

bool HeapFree(Heap* heap, void* ptr) {
  if (ptr == nullptr) return true;
  uint8_t* bytes = static_cast<uint8_t*>(ptr);
  if (heap->free == nullptr || bytes < heap->arena_start + sizeof(HeapBlock) ||
      bytes >= heap->arena_end ||
      (static_cast<size_t>(bytes - heap->arena_start) % sizeof(HeapBlock)) != 0)
    return false;
  HeapBlock* block = static_cast<HeapBlock*>(ptr) - 1;
  if (block->units == 0 ||
      block->units > static_cast<size_t>(heap->arena_end - reinterpret_cast<uint8_t*>(block)) /
                         sizeof(HeapBlock))
    return false;
  heap->in_use -= block->units * sizeof(HeapBlock);

  // The free list is kept in address order, with the list head in it once.
  HeapBlock* p = heap->free;
  while (!(block > p && block < p->next)) {
    // Here p is the highest entry, and the block lies beyond either end of the list.
    if (p >= p->next && (block > p || block < p->next)) break;  // at the list's wrap
    p = p->next;
  }
  // The list head is not arena memory, so it is excluded from merging.
  if (p->next != &heap->base && block + block->units == p->next) {
    block->units += p->next->units;
    block->next = p->next->next;
  } else {
    block->next = p->next;
  }
  if (p != &heap->base && p + p->units == block) {
    p->units += block->units;
    p->next = block->next;
  } else {
    p->next = block;
  }
  heap->free = p;
  return true;
}
