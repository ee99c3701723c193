// Tests for the decryptors of three polymorphic viruses: Natas (and the
// CriCri loop), Malta and Tremor. They read the entry-code buffer only and
// keep nothing between calls.
#ifndef ZERKON_ENGINES_EXECUTABLE_NATAS_MALTA_TREMOR_H_
#define ZERKON_ENGINES_EXECUTABLE_NATAS_MALTA_TREMOR_H_

#include <stdint.h>

#include "support/constant.h"
#include "support/short_string.h"

// "CriCri" for a segment-prefixed byte loop with a near JMP to behind a RET
// in front of it; else, only when Len is exactly 174 and the bytes pass
// NatasDecryptorLevel, the Natas name of the decryptor's key, a generic
// "Type_Natas [" + key + "])" or the "eventuell Natas" note (at most 40
// characters); "" otherwise. Heur is not consulted.
ShortString IdentifyNatas(const einkilo& buf, uint16_t len, bool heur);

// True when the first 174 bytes count as a Natas decryptor: no PKLITE or
// SHR BX,1 run, a jump back, and enough working, pointer and garbage
// instructions.
bool NatasDecryptorLevel(const einkilo& buf);

// True for the Malta decryptor: two MOVs, LODSW, XOR AX, STOSW and a LOOP
// back within the first 84 positions, no DOS version call, and not
// followed by the MOV DS,BP; PUSH CS; POP ES sequence.
bool IsMalta(const einkilo& buf);

// "Tremor.4000" (Size 4000 or 0) or "PolyVir.???" (any other Size) for a
// Tremor-style decryptor; "" otherwise.
ShortString IdentifyTremor(const einkilo& buf, int32_t size);

#endif  // ZERKON_ENGINES_EXECUTABLE_NATAS_MALTA_TREMOR_H_
