// Boot-virus identification: boot-sector viruses, their droppers and boot
// code in general, recognised by anchor patterns (the BIOS memory-size word,
// INT 13h sector reads and writes, the disk tests of a master boot record)
// and named by two checksums, and one fixed boot-code shape that reloads
// itself ("Moloch"); and a test for one resident boot-code layout.
#ifndef ZERKON_ENGINES_EXECUTABLE_BOOT_FAMILY_H_
#define ZERKON_ENGINES_EXECUTABLE_BOOT_FAMILY_H_

#include <stdint.h>

#include "engines/executable/checksum_pair_table.h"
#include "engines/executable/trigger_index.h"
#include "support/constant.h"
#include "support/short_string.h"

// The known-clean tags of four boot loaders. The rows that give them are
// signature data this program lacks; their texts are fixed here.
extern const char kBootLoaderTag1[];
extern const char kBootLoaderTag2[];
extern const char kBootLoaderTag3[];
extern const char kBootLoaderTag4[];

// The name given by the first of the six boot families whose searches
// succeed within Len and whose checksums have an outcome (a name, a "["
// clean tag, the " " exclusion marker or the family's generic name), then
// replaced by "Moloch" when the fixed shape holds. "" when none applies.
// Never fails.
ShortString IdentifyGenericBoot(const einkilo& buf, uint16_t len, bool heur);
// The same over the buffer of Index, whose cover is at least Len.
ShortString IdentifyGenericBoot(TriggerIndex* index, uint16_t len, bool heur);

// True when the buffer holds the resident boot stub: MOV AX / MOV seg /
// MOV SP / PUSH AX / RETF at positions 39, 42, 44, 47, 52 and the memory
// code behind it found from position 48; false otherwise.
bool IsBootResidentStub(const einkilo& buf);

// The family table rows whose keys are known (the lookups take them with
// their row counts).
extern const PairRow kBoot1Table[];
extern const int kBoot1TableRows;
extern const PairRow kBoot2Table[];
extern const int kBoot2TableRows;
extern const PairRow kBoot3Table[];
extern const int kBoot3TableRows;
extern const PairRow kBoot4Table[];
extern const int kBoot4TableRows;
extern const PairRow kBoot5Table[];
extern const int kBoot5TableRows;
extern const PairRow kBoot6Table[];
extern const int kBoot6TableRows;

#endif  // ZERKON_ENGINES_EXECUTABLE_BOOT_FAMILY_H_
