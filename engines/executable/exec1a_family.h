// The Exec1a family: memory-resident DOS viruses whose INT 21h handler
// catches program execution with CMP AX,4B00h / JZ short (3D 00 4B 74),
// named by two checksums of the code behind that comparison.
#ifndef ZERKON_ENGINES_EXECUTABLE_EXEC1A_FAMILY_H_
#define ZERKON_ENGINES_EXECUTABLE_EXEC1A_FAMILY_H_

#include <stdint.h>

#include "engines/executable/checksum_pair_table.h"
#include "engines/executable/trigger_index.h"
#include "support/constant.h"
#include "support/short_string.h"

// The name of the first occurrence of the trigger (first byte at positions
// 1 .. Len - 2) whose checksums have an outcome: a detection name, a "["
// clean tag, the " " exclusion marker, or with Heur the generic
// "Type_Exec1a.c1-c2" name. "" when no occurrence has one, or at once on a
// stop row. Len is the caller's working length (EntryLen - 24). Never fails.
ShortStr<50> IdentifyExec1aFamily(const einkilo& buf, uint16_t len, bool heur);
// The same over the buffer of Index, whose cover is at least Len - 2.
ShortStr<50> IdentifyExec1aFamily(TriggerIndex* index, uint16_t len, bool heur);

// The family table rows whose keys are known (the lookups take them with
// their row counts).
extern const PairRow kExec1aTable[];
extern const int kExec1aTableRows;

#endif  // ZERKON_ENGINES_EXECUTABLE_EXEC1A_FAMILY_H_
