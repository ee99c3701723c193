/*
 * Sends text and raw control characters to the console by two separate platform calls; line ends
 * go the raw way.
 */
#include "support/console.h"

#include "platform/platform.h"
#include "support/build_flavour.h"

void ConWrite(const ShortString& s) { Sys().ConsoleWrite(s.data(), s.size()); }

void ConWriteControl(const char* c) { Sys().ConsoleControl(c, static_cast<int>(strlen(c))); }

void ConWriteLn(const ShortString& s) {
  ConWrite(s);
  ConWriteLn();
}

void ConWriteLn() {
  ConWriteControl(kLineEnd);
}
