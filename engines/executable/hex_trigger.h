// The trigger search of the entry-code identifiers: FindHexPattern over the
// part of a buffer that begins at a given position.
#ifndef ZERKON_ENGINES_EXECUTABLE_HEX_TRIGGER_H_
#define ZERKON_ENGINES_EXECUTABLE_HEX_TRIGGER_H_

#include <stdint.h>

#include "support/constant.h"

// Searches the pattern Hex (hex digit pairs, its first byte the candidate
// byte) in the part of Buf that begins at position X, with the window
// limit W: true with *R the position just behind the first match, counted
// within that part (X is its position 1). A match starts at a part position
// 1 .. W - 1; only bytes inside Buf are compared, so a match that would
// reach past its end does not count. False with *R = 0 when there is none,
// when W is below 2 or when X lies outside Buf.
bool FindTriggerFrom(ByteSpan buf, int32_t x, int32_t w, const char* hex, uint16_t* r);

#endif  // ZERKON_ENGINES_EXECUTABLE_HEX_TRIGGER_H_
