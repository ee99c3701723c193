// Identification of encrypted COM programs by their decryptor loop: register
// loads, an XOR, ADD, SUB or rotate over memory, a pointer step and a backward
// LOOP, JNZ or JMP. Names virus families, construction kits and encryption
// tools from the loop's shape and from checksums of the bytes around it.
#ifndef ZERKON_ENGINES_EXECUTABLE_ENCRYPTED_COM_H_
#define ZERKON_ENGINES_EXECUTABLE_ENCRYPTED_COM_H_

#include <stdint.h>

#include "support/constant.h"
#include "support/short_string.h"

// The name of the fixed decryptor shape of the Lawine family.
constexpr const char kLawineName[] = "Lawine.Crypt";

// The detection name for the entry code in Entry, the whole entry-code
// buffer: the routine counts its positions from the buffer's second byte
// (its position 1 is Entry's second byte, its position 0 Entry's first).
// A family name, a tool tag in brackets, a generic "Type_..." name, or ""
// when no decryptor loop is found or its shape gives nothing.
ShortString IdentifyEncryptedCom(ByteSpan entry, bool heur);

// IdentifyEncryptedCom in the identification chain's form (the count of
// bytes read is not used).
ShortString EncryptedComChainStep(einkilo& buf, uint16_t entry_len, bool heur);

#endif  // ZERKON_ENGINES_EXECUTABLE_ENCRYPTED_COM_H_
