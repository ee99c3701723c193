// Identification of DOS file viruses by the code with which they infect:
// find-first / open / write / close loops, CALL $+3 starts, DTA and file-date
// calls, INT 2Fh file-table calls and droppers that write a new program start
// at offset 0100h. Eight trigger groups, each keyed by one code checksum.
#ifndef ZERKON_ENGINES_EXECUTABLE_FILE_ACCESS_FAMILY_H_
#define ZERKON_ENGINES_EXECUTABLE_FILE_ACCESS_FAMILY_H_

#include <stdint.h>

#include "support/constant.h"
#include "support/short_string.h"

// The detection name for the entry code Entry (positions from 1, EntryLen
// bytes read, Heur the heuristics flag): a family name, a generic
// "Type..." name (with Heur), or "" when no group's triggers are all found,
// the deciding group gives nothing, or EntryLen is below 8.
ShortString IdentifyFileAccessFamily(ByteSpan entry, uint16_t entry_len, bool heur);

// IdentifyFileAccessFamily in the identification chain's form.
ShortString FileAccessChainStep(einkilo& buf, uint16_t entry_len, bool heur);

#endif  // ZERKON_ENGINES_EXECUTABLE_FILE_ACCESS_FAMILY_H_
