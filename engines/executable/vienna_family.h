// Identifier of the Vienna family and its descendants, which restore the
// host's first bytes with REP MOVSB shortly after the entry point. It reads
// the entry-code buffer only and keeps nothing between calls.
#ifndef ZERKON_ENGINES_EXECUTABLE_VIENNA_FAMILY_H_
#define ZERKON_ENGINES_EXECUTABLE_VIENNA_FAMILY_H_

#include "support/constant.h"
#include "support/short_string.h"

// The family name of the first REP MOVSB (behind a short entry JMP, or at
// positions 7 to 61) preceded by MOV SI/DI,0100h or LEA SI,[BP+d8] and a
// small MOV CX within 13 bytes; a value outside the family table gives,
// with Generic, "Type_FamVienna.[" + its four hex digits + "]". "" when no
// such REP MOVSB is found.
ShortString IdentifyViennaFamily(const einkilo& buf, bool generic);

#endif  // ZERKON_ENGINES_EXECUTABLE_VIENNA_FAMILY_H_
