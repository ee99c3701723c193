// Access to the three signature files "virscan.wsm", "virscan.irc" and
// "virscan.trj" by key, and their start-up self-test.
//
// A signature file is a text file: line 1 is free text, line 2 begins with
// the DB version text, then every record is a key line and a name line. The
// name line holds hex pairs: the record's key byte, then the scrambled,
// pair-packed bytes of the detection name.
#ifndef ZERKON_ENGINES_SCRIPT_SIGNATURE_DB_H_
#define ZERKON_ENGINES_SCRIPT_SIGNATURE_DB_H_

#include <stdint.h>

#include "support/short_string.h"

// The text that line 2 of every signature file begins with (27 characters).
constexpr const char kSigDbVersion[] = "Internal DB Version 3.01 # ";
// The key of the self-test record of "virscan.irc" and "virscan.wsm"; its
// name is kSigDbVersion.
constexpr const char kTestSignaturKey[] = "TestSignatur//Internal DB Version 3.01 # ";

// The detection name for Key in "virscan." + Ext ("wsm", "irc" or "trj"),
// a generic name, or "" for nothing. Every call reads the file anew: the
// one located at start-up (LocateSignatureFile), or, when none was, the one
// the data-file search finds now. A signature file found nowhere or broken
// ends the program (code 9).
ShortString GetSigVirusName(const ShortString& ext, const ShortString& key,
                            int32_t size, uint16_t count, bool heur);
// Runs the self-test lookup in "virscan.irc" and "virscan.wsm"; returns only
// when both pass, else ends the program with code 9.
void VerifySignatureFiles();

// Shows the "Fatal Error" screen with Message and the path of the signature
// file of the running lookup, waits for Enter and ends with code 9.
[[noreturn]] void SigFileFatalError(const ShortString& message);
// Shows the "Verify Check - Fatal Error" screen with Reason, waits for
// Enter and ends with code 9.
[[noreturn]] void VerifyFatalError(const ShortString& reason);

// True with *Value the number that S writes in one or two hexadecimal
// digits (either case); false when S is empty, longer or not hexadecimal.
bool HexPairValue(const ShortString& s, uint8_t* value);
// True with *Name the detection name that a record's name line gives
// ("" for a line of fewer than four characters; a key pair that is not hex
// counts as key byte 0); false when a data pair is not two hex digits.
bool DecodeNameLine(const ShortString& line, ShortString* name);

#endif  // ZERKON_ENGINES_SCRIPT_SIGNATURE_DB_H_
