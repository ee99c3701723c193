// Decoding of scripts written by the Windows Script Encoder: three decoding
// tables of 128 entries and the 64-step sequence that chooses among them.
#ifndef ZERKON_ENGINES_SCRIPT_SCRIPT_ENCODER_H_
#define ZERKON_ENGINES_SCRIPT_SCRIPT_ENCODER_H_

#include <stdint.h>

constexpr int kScriptPickCount = 64;
constexpr int kScriptTableCount = 3;
constexpr int kScriptTableSize = 128;
// What the escape character "@" decodes to in every table.
constexpr uint8_t kScriptEscape = 0xFF;

// Entry i names the decoding table used at pick index i.
extern const uint8_t kScriptEncoderPick[kScriptPickCount];
// kScriptEncoderTables[t][c]: what the encoded byte c decodes to in table t.
extern const uint8_t kScriptEncoderTables[kScriptTableCount][kScriptTableSize];

// The byte that the encoded byte C decodes to at pick index Pick (taken
// mod 64); a byte of $80 or above comes back unchanged, the escape "@" gives
// kScriptEscape. Never fails.
uint8_t DecodeScriptByte(uint8_t c, uint8_t pick);
// The byte that C stands for when it follows an escape: "!" "<", "#" CR,
// "$" "@", "&" LF, "*" ">"; any other byte stands for itself.
uint8_t ScriptEscapeByte(uint8_t c);

#endif  // ZERKON_ENGINES_SCRIPT_SCRIPT_ENCODER_H_
