// The first-trigger searches of the resident-family driver and the
// identifiers it asks (MCB/FileOpen, Exec1a, boot code), answered per call
// from one scan of the buffer per pivot byte instead of one scan per search.
// Each trigger is found by its pivot, the byte of the pattern that is rarest
// in program code; every pivot byte is scanned once, for all the triggers
// that share it, and the matches are kept in order.
#ifndef ZERKON_ENGINES_EXECUTABLE_TRIGGER_INDEX_H_
#define ZERKON_ENGINES_EXECUTABLE_TRIGGER_INDEX_H_

#include <stdint.h>

#include "support/constant.h"

// The triggers that are searched over the whole working length.
enum class Trigger : uint8_t {
  kMcb1Block,       // "c60600005a"  MOV BYTE PTR [0000h],5Ah
  kMcb2Shrink,      // "832e0300"    SUB WORD PTR [0003h],imm8
  kMcb3LastBlock,   // "803e00005a"  CMP BYTE PTR [0000h],5Ah
  kFileOpen,        // "b8023d"      MOV AX,3D02h
  kExec1a,          // "3d004b74"    CMP AX,4B00h / JZ short
  kExec1b,          // "3d004b75"    CMP AX,4B00h / JNZ short
  kExec2a,          // "80fc4b74"    CMP AH,4Bh / JZ short
  kExec2b,          // "80fc4b75"    CMP AH,4Bh / JNZ short
  kFClose,          // "80fc3e74"    CMP AH,3Eh / JZ short
  kExtFOpen,        // "80fc6c"      CMP AH,6Ch
  kShlAx6,          // "b106d3e0"    MOV CL,6 / SHL AX,CL
  kStoreMemSize,    // "a31304"      MOV [0413h],AX
  kWriteSector,     // "b80103"      MOV AX,0301h
  kCmpDx80,         // "81fa8000"    CMP DX,0080h
  kCmpDl80,         // "80fa80"      CMP DL,80h
  kDecMemSize,      // "ff0e1304"    DEC WORD PTR [0413h]
  kMovCx1,          // "b90100"      MOV CX,0001h
  kReadSector,      // "b80102"      MOV AX,0201h
  kLoadMemSize,     // "a11304"      MOV AX,[0413h]
  kCmpAh2,          // "80fc02"      CMP AH,2
  kCmpAh3,          // "80fc03"      CMP AH,3
  kCmpExeHeader,    // "813f4d5a"    CMP WORD PTR [BX],5A4Dh
  kInt13Vector,     // "be4c00"      MOV SI,004Ch
};
constexpr int kTriggerCount = 23;

// The hexadecimal text of T, as FindTriggerFrom takes it.
const char* TriggerHex(Trigger t);

// The matches kept per trigger; a trigger with more matches than this is
// searched directly beyond the last one kept.
constexpr int kTriggerMatchesKept = 16;

// The matches of the triggers in one buffer, first positions 1 to Cover.
// A pivot byte is scanned at the first search of one of its triggers.
struct TriggerIndex {
  ByteSpan span;
  int32_t cover = 0;
  uint32_t scanned = 0;                                // bit per trigger
  uint8_t count[kTriggerCount];                        // matches kept
  int32_t complete_to[kTriggerCount];                  // all matches up to here kept
  uint16_t at[kTriggerCount][kTriggerMatchesKept];     // first positions, ascending
};

// An index of Span for searches whose matches begin at positions 1 to Cover;
// nothing is scanned yet. Never fails.
void InitTriggerIndex(TriggerIndex* index, ByteSpan span, int32_t cover);

// The same result as FindTriggerFrom(Span, X, W, TriggerHex(T), R): true with
// *R the position just behind the first match whose first byte lies at X to
// X + W - 2, counted from X as 1; false with *R = 0 when there is none.
bool FindIndexedTrigger(TriggerIndex* index, Trigger t, int32_t x, int32_t w, uint16_t* r);

#endif  // ZERKON_ENGINES_EXECUTABLE_TRIGGER_INDEX_H_
