// Entry code written as sparse hex text for the identifier tests: hex byte
// pairs placed one after the other, "??" leaves a byte as it stands, and
// "@N" (decimal) moves to offset N from the starting position:
// Place(b, 1, "BB @2 01 @5 80 C3") sets positions 1, 3, 6 and 7.
#ifndef ZERKON_TESTS_TESTLIB_ENTRY_CODE_TEXT_H_
#define ZERKON_TESTS_TESTLIB_ENTRY_CODE_TEXT_H_

#include <sstream>
#include <string>

#include "testlib/entry_buffer.h"

inline EntryBuffer& Place(EntryBuffer& b, int pos, const std::string& text) {
  std::istringstream in(text);
  std::string tok;
  int offset = 0;
  while (in >> tok) {
    if (tok[0] == '@') {
      offset = std::stoi(tok.substr(1));
    } else if (tok == "??") {
      ++offset;
    } else {
      b.Hex(pos + offset, tok);
      ++offset;
    }
  }
  return b;
}

#endif  // ZERKON_TESTS_TESTLIB_ENTRY_CODE_TEXT_H_
