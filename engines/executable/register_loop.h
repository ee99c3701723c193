// Identification of entry code that loads several 16-bit registers with
// constants and then runs a short backward loop: virus decryptors, and the
// start-up code of packers, protectors and compilers (named by tags in
// brackets, known clean programs).
#ifndef ZERKON_ENGINES_EXECUTABLE_REGISTER_LOOP_H_
#define ZERKON_ENGINES_EXECUTABLE_REGISTER_LOOP_H_

#include <stdint.h>

#include "support/constant.h"
#include "support/short_string.h"

// The detection name for the entry code Entry (positions from 1, EntryLen
// bytes read): a virus name, a tag in brackets, a generic name (most with
// Heur only), or "" when EntryLen is outside 150..5000, no loop follows at
// least two register loads, or the case table gives nothing.
ShortString IdentifyRegisterLoop(ByteSpan entry, uint16_t entry_len, bool heur);

// IdentifyRegisterLoop in the identification chain's form.
ShortString RegisterLoopChainStep(einkilo& buf, uint16_t entry_len, bool heur);

#endif  // ZERKON_ENGINES_EXECUTABLE_REGISTER_LOOP_H_
