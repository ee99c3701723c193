#include "support/console.h"

#include "platform/platform.h"
#include "support/build_flavour.h"

void ConWrite(const ShortString& s) { Sys().ConsoleWrite(s.data(), s.size()); }

void ConWriteLn(const ShortString& s) {
  ConWrite(s);
  ConWriteLn();
}

void ConWriteLn() {
  Sys().ConsoleWrite(kLineEnd, static_cast<int>(strlen(kLineEnd)));
}
