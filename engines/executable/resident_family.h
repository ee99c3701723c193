// The resident-family driver: memory-resident DOS viruses named by the
// INT 21h handler they install (the comparisons of the DOS function number
// for program execution, file close and extended open, each followed by a
// short conditional jump), with the MCB/FileOpen, Exec1a and boot-virus
// identification asked before and after its own five families.
#ifndef ZERKON_ENGINES_EXECUTABLE_RESIDENT_FAMILY_H_
#define ZERKON_ENGINES_EXECUTABLE_RESIDENT_FAMILY_H_

#include <stdint.h>

#include "engines/executable/checksum_pair_table.h"
#include "support/constant.h"
#include "support/short_string.h"

// The first entry-code identifier of the chain. Returns a detection name or
// a "[" clean tag (at most 80 characters), "" when nothing was found: at
// once when EntryLen is below 28, and in place of the " " exclusion marker
// and of any result holding "0000-0000". Never fails.
ShortStr<80> IdentifyResidentFamily(const einkilo& buf, uint16_t entry_len, bool heur);

// The family table rows whose keys are known (the lookups take them with
// their row counts).
extern const PairRow kExec1bTable[];
extern const int kExec1bTableRows;
extern const PairRow kExec2aTable[];
extern const int kExec2aTableRows;
extern const PairRow kExec2bTable[];
extern const int kExec2bTableRows;
extern const PairRow kFCloseTable[];
extern const int kFCloseTableRows;
extern const PairRow kExtFOpenTable[];
extern const int kExtFOpenTableRows;

#endif  // ZERKON_ENGINES_EXECUTABLE_RESIDENT_FAMILY_H_
