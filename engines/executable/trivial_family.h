// Small overwriting ("trivial") and companion COM viruses: a file mask, plain
// DOS calls to find, open, write and close files, or the start of a
// companion program, scored over the first bytes of the entry code.
#ifndef ZERKON_ENGINES_EXECUTABLE_TRIVIAL_FAMILY_H_
#define ZERKON_ENGINES_EXECUTABLE_TRIVIAL_FAMILY_H_

#include <stdint.h>

#include "support/constant.h"
#include "support/short_string.h"

// The kit tag of a trivial virus: "" for every input.
ShortString GetKitTag(const einkilo& buf, uint16_t len);

// The name of the trivial, overwriting or companion virus whose entry code
// fills Buf (Len bytes read), "" when the code does not look like one.
// Once its trigger holds it rewrites MOV BH,x; XCHG AX,BX to NOP; MOV AH,x
// and MOV CX,x; XCHG AX,CX to NOP; MOV AX,x in the first 173 bytes of Buf,
// whatever it returns. Never fails.
ShortString IdentifyTrivialFamily(einkilo& buf, bool heur, uint16_t len);

#endif  // ZERKON_ENGINES_EXECUTABLE_TRIVIAL_FAMILY_H_
