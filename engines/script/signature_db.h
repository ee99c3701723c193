// Access to the three signature files "virscan.wsm", "virscan.irc" and
// "virscan.trj" by key, and their start-up self-test.
#ifndef ZERKON_ENGINES_SCRIPT_SIGNATURE_DB_H_
#define ZERKON_ENGINES_SCRIPT_SIGNATURE_DB_H_

#include <stdint.h>

#include "support/short_string.h"

// The detection name for Key in "virscan." + Ext ("wsm", "irc" or "trj"),
// a generic name, or "" for nothing. Every call reads the file anew.
// A missing or broken signature file ends the program (code 9).
ShortString GetSigVirusName(const ShortString& ext, const ShortString& key,
                            int32_t size, uint16_t count, bool heur);
// Runs the self-test lookup in "virscan.irc" and "virscan.wsm"; returns only
// when both pass, else ends the program with code 9.
void VerifySignatureFiles();

#endif  // ZERKON_ENGINES_SCRIPT_SIGNATURE_DB_H_
