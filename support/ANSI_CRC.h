// TCrc: the CRC-32 of a whole file with a table-driven, bit-reflected CRC
// whose polynomial is chosen when the object is made.
#ifndef ZERKON_SUPPORT_ANSI_CRC_H_
#define ZERKON_SUPPORT_ANSI_CRC_H_

#include <stdint.h>

#include "support/short_string.h"

constexpr int kCrcBufferSize = 10240;
typedef uint8_t pufferTyp[kCrcBufferSize];

// A row of the built-in Win32 table.
struct CRCTrjRecord {
  int32_t Size;        // file size in bytes
  uint32_t Crc;        // CRC-32 with polynomial $DEBB20E3
  int32_t HeadSum;     // Sum32x2 of the first 32 bytes
  const char* Name;    // at most 60 characters
};

struct TCrc {
  uint32_t CrcTable[256];
  int32_t BytesRead;
  pufferTyp* Buffer;
  bool ShowProgress;
  int32_t SpinCount;

  // Builds the table for Poly ($EDB88320 when Poly is 0), allocates Buffer;
  // out of memory writes "Runtime error 203 at $" and the 8-digit address
  // and ends the program with 203.
  void Init(uint32_t poly);
  // The CRC of the whole file Name; $FFFFFFFF when it cannot be opened
  // (an open failing with 162 is tried up to 11 times).
  uint32_t FileCrc(const ShortString& name);
  // One spinner step on the console when ShowProgress is set.
  void Spin();
  // BytesRead (always 0).
  int32_t GetBytesRead() const;
  // Shift-add sum of the file's first (up to) 32 bytes; 0 when it fails.
  int32_t FileHeadSum(const ShortString& name);
  // Frees Buffer.
  void Done();
};
typedef TCrc* PCrc;

#endif  // ZERKON_SUPPORT_ANSI_CRC_H_
