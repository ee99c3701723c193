// Console output through the platform, with the build's line end.
#ifndef ZERKON_SUPPORT_CONSOLE_H_
#define ZERKON_SUPPORT_CONSOLE_H_

#include "support/short_string.h"

// Writes S to the console without a line end (as text: a terminal shows its
// control characters as "?").
void ConWrite(const ShortString& s);
// Writes the console control characters C (such as a CR or a bell) as they
// are.
void ConWriteControl(const char* c);
// Writes S and the build's line end.
void ConWriteLn(const ShortString& s);
// Writes the build's line end alone.
void ConWriteLn();

#endif  // ZERKON_SUPPORT_CONSOLE_H_
