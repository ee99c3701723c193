// The MCB and FileOpen families: DOS viruses that install themselves by
// editing the memory control block chain (MCB1, MCB2, MCB3) and viruses
// whose entry code opens, reads, writes and closes a file (FileOpen), each
// recognised by a chain of trigger patterns and named by two checksums.
#ifndef ZERKON_ENGINES_EXECUTABLE_MCB_FAMILY_H_
#define ZERKON_ENGINES_EXECUTABLE_MCB_FAMILY_H_

#include <stdint.h>

#include "engines/executable/checksum_pair_table.h"
#include "engines/executable/trigger_index.h"
#include "support/constant.h"
#include "support/short_string.h"

// The name given by the first of MCB1, MCB2, MCB3 and FileOpen whose
// trigger chain completes within Len and whose checksums have an outcome:
// a table name or clean tag, an MCB family's generic "Type_MCBn.c1-c2"
// name (with or without Heur), or FileOpen's "BW", composed or (with Heur)
// generic name. "" when none gives one. Never fails.
ShortString IdentifyMcbFamily(const einkilo& buf, uint16_t len, bool heur);
// The same over the buffer of Index, whose cover is at least Len - 1 (the
// resident-family driver shares one index between its identifiers).
ShortString IdentifyMcbFamily(TriggerIndex* index, uint16_t len, bool heur);

// The family table rows whose keys are known (the lookups take them with
// their row counts).
extern const PairRow kMcb1Table[];
extern const int kMcb1TableRows;
extern const PairRow kMcb2Table[];
extern const int kMcb2TableRows;
extern const PairRow kMcb2UnkeyedC2Rows[];
extern const int kMcb2UnkeyedC2RowsRows;
extern const PairRow kMcb3Table[];
extern const int kMcb3TableRows;
extern const PairRow kFileOpenTable[];
extern const int kFileOpenTableRows;
extern const PairRow kFileOpenC2Rows[];
extern const int kFileOpenC2RowsRows;

#endif  // ZERKON_ENGINES_EXECUTABLE_MCB_FAMILY_H_
