// A builder of entry-code buffers for the identifier tests: a fresh
// 5001-byte buffer with code placed at a position and the count of bytes
// read set, as the per-file check leaves them for the chain.
#ifndef ZERKON_TESTS_TESTLIB_ENTRY_BUFFER_H_
#define ZERKON_TESTS_TESTLIB_ENTRY_BUFFER_H_

#include <stdint.h>

#include <cstring>
#include <string>

#include "support/constant.h"
#include "testlib/test_files.h"

struct EntryBuffer {
  einkilo buf;
  uint16_t len = 0;

  EntryBuffer() { std::memset(buf, 0, sizeof(buf)); }
  // Fills every byte with Value (the bytes an earlier file left behind).
  EntryBuffer& Fill(uint8_t value) {
    std::memset(buf, value, sizeof(buf));
    return *this;
  }
  // Places Bytes at position Pos (counted from 1, as the identifiers count)
  // and raises the count read to cover them; bytes past the buffer's end are
  // dropped.
  EntryBuffer& Put(int pos, const std::string& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
      size_t at = static_cast<size_t>(pos) - 1 + i;
      if (at < sizeof(buf)) buf[at] = static_cast<uint8_t>(bytes[i]);
    }
    size_t end = static_cast<size_t>(pos) - 1 + bytes.size();
    if (end > sizeof(buf)) end = sizeof(buf);
    if (end > len) len = static_cast<uint16_t>(end);
    return *this;
  }
  // The same with hex digit pairs ("B4 4B CD 21").
  EntryBuffer& Hex(int pos, const std::string& hex) { return Put(pos, HexBytes(hex)); }
  // Sets the count of bytes read.
  EntryBuffer& Len(uint16_t n) {
    len = n;
    return *this;
  }
  ByteSpan Span() const { return EntrySpan(buf); }
};

#endif  // ZERKON_TESTS_TESTLIB_ENTRY_BUFFER_H_
