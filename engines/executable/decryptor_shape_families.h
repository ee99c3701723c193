// Identifiers of small decryptor loops at the entry point: each walks the
// loop's instructions, folds opcodes and positions into a 16-bit value and
// looks it up in its family table. They read the entry-code buffer only and
// keep nothing between calls.
#ifndef ZERKON_ENGINES_EXECUTABLE_DECRYPTOR_SHAPE_FAMILIES_H_
#define ZERKON_ENGINES_EXECUTABLE_DECRYPTOR_SHAPE_FAMILIES_H_

#include "support/constant.h"
#include "support/short_string.h"

// A Virogen-style decryptor (two MOVs, an 81-group operation, JNZ/LOOP back
// below 300) or else a QUX-style one (three MOVs among junk opcodes, one
// four-byte instruction, JZ/JNZ/LOOP back below 300): its table name, else
// "Type Virogen." / "Type_QDXQUX." and the value; "" for neither. Heur is
// not consulted.
ShortString IdentifyVirogenQux(const einkilo& buf, bool heur);

// Three MOVs in a row and a counted loop over string or INC/DEC
// instructions: its table name, else with Generic "Type_FamZ." and the
// value; "" when there is no such loop.
ShortString IdentifyFamZ(const einkilo& buf, bool generic);

// One or two MOVs, a byte XOR/CMP on memory and a loop with INC/DEC or
// 81-group instructions: its table name, else with Heur "Type_FamWS." and
// the value; "" when there is no such loop.
ShortString IdentifyFamWS(const einkilo& buf, bool heur);

// Two MOVs and a DEC-controlled loop back: "Type_StackDecod." and its two
// values; "" when there is no such loop. Heur is not consulted.
ShortString IdentifyStackDecoder(const einkilo& buf, bool heur);

#endif  // ZERKON_ENGINES_EXECUTABLE_DECRYPTOR_SHAPE_FAMILIES_H_
