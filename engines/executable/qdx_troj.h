// The trojan signature list loaded from "virscan.trj": files are named by
// the sum of their first 32 bytes.
#ifndef ZERKON_ENGINES_EXECUTABLE_QDX_TROJ_H_
#define ZERKON_ENGINES_EXECUTABLE_QDX_TROJ_H_

#include <stdint.h>

#include "support/short_string.h"

// The name searched for the list when "virscan.trj" is found nowhere.
constexpr const char kTrojanFallbackFile[] = "qz7kv4tx.dat";

// Number of signatures loaded.
extern uint16_t TrojanCount;

// Loads the list; ends the program with code 4 when the file is corrupt or
// holds too many signatures.
void TrojanInit();
// The detection name for a file whose first 32 bytes are Head; "" if none.
ShortString CheckTrojanList(const uint8_t* head);
// Frees the list.
void TrojanDone();

#endif  // ZERKON_ENGINES_EXECUTABLE_QDX_TROJ_H_
