// Identifiers of single viruses by fixed byte patterns at or near the entry
// point, with short checksum tables for families that share a pattern. They
// read the entry-code buffer only and keep nothing between calls.
#ifndef ZERKON_ENGINES_EXECUTABLE_FIXED_PATTERN_FAMILIES_H_
#define ZERKON_ENGINES_EXECUTABLE_FIXED_PATTERN_FAMILIES_H_

#include <stdint.h>

#include "support/constant.h"
#include "support/short_string.h"

// "Manzon" for a MOV CX entry with a backward LOOP (within 68 bytes) whose
// body holds a CS: prefix, and bytes 3-4 05 BE; "" otherwise.
ShortString IdentifyManzon(const einkilo& buf);

// The name of the first fixed pattern, checksum family or entry-CALL target
// found at positions 1 to 4 (Manzon and Noone asked first); "" for none.
// Len is the count of entry bytes read: an entry CALL is followed only when
// its displacement lies below it. Heur allows the generic names.
ShortString IdentifyByOpcodePattern(const einkilo& buf, bool heur, uint16_t len);

// The name of the code at position T of the buffer, the target of an entry
// CALL (T is its displacement plus 4); "" when nothing is known there.
// Heur allows the generic FamE names (the VCL trojan names come without it).
ShortString IdentifyCallTarget(const einkilo& buf, bool heur, uint16_t t);

// True for the Cybertech decryptor: MOV SI/CX/DI, CLD; LODSW .. STOSW and a
// LOOP back by at most 16 bytes within the first 90 positions.
bool IsCybertech(const einkilo& buf);

// True for the Haifa decryptor: at least 8 of its opcodes in positions 1-35,
// a CS: byte operation and an INC/DEC pair with a JNZ back within 91.
bool IsHaifa(const einkilo& buf);

#endif  // ZERKON_ENGINES_EXECUTABLE_FIXED_PATTERN_FAMILIES_H_
