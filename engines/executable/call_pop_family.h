// Entry code that pops a CALL's return address to learn where it is: CALL +2
// over two bytes, CALL $+3 and a POP, a CALL over a JMP, or CLD, CALL and
// MOV SI, also behind a first short or near JMP.
#ifndef ZERKON_ENGINES_EXECUTABLE_CALL_POP_FAMILY_H_
#define ZERKON_ENGINES_EXECUTABLE_CALL_POP_FAMILY_H_

#include "support/constant.h"
#include "support/short_string.h"

// The family (a name, a known-clean tag or a generic name) of Buf's entry
// code; "" when no CALL form is found or nothing matches. GenericD allows
// the generic names "Type FamD." and "Type FamS." and the one uncertain name
// of the CALL +2 table; GenericR allows "Type_FamR.". Never fails.
ShortString IdentifyCallPopFamily(const einkilo& buf, bool generic_d, bool generic_r);

#endif  // ZERKON_ENGINES_EXECUTABLE_CALL_POP_FAMILY_H_
