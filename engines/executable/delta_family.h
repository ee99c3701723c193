// Entry code that finds its own address with CALL $+3, POP and a SUB or LEA
// of the virus's offset (the kit-made families), and the kit decryptor loops
// in front of such code.
#ifndef ZERKON_ENGINES_EXECUTABLE_DELTA_FAMILY_H_
#define ZERKON_ENGINES_EXECUTABLE_DELTA_FAMILY_H_

#include "support/constant.h"
#include "support/short_string.h"

// The name of the kit decryptor loop at the start of Buf (positions from 1),
// a generic kit name, or "" when no loop shape is accepted (or the loop's
// key says to look further). Never fails.
ShortStr<40> IdentifyDecryptorLoop(const einkilo& buf, bool heur);

// The decryptor loop's name if there is one, else the delta-offset family
// of Buf's entry code (a fixed or a generic name); "" when nothing fits.
// Generic names that need heuristics come only with Heur. Never fails.
ShortString IdentifyDeltaFamily(const einkilo& buf, bool heur);

#endif  // ZERKON_ENGINES_EXECUTABLE_DELTA_FAMILY_H_
