// The built-in table of known Win32 files, keyed by size, head sum and CRC,
// and the Win32 entry-code heuristic.
#ifndef ZERKON_ENGINES_EXECUTABLE_WIN32_TABLE_H_
#define ZERKON_ENGINES_EXECUTABLE_WIN32_TABLE_H_

#include <stdint.h>

#include "support/ANSI_CRC.h"
#include "support/constant.h"
#include "support/short_string.h"

// The number of known Win32 files that the program's texts announce.
constexpr int kWin32KnownFiles = 5234;
// The polynomial value of the table's Crc column.
constexpr uint32_t kWin32CrcPoly = 0xDEBB20E3u;

// The table's rows in their fixed order (row 1 first).
extern const CRCTrjRecord Win32Table[];
// The number of rows in Win32Table.
extern const int kWin32TableRows;

// The detection name (Name + "." + size) of the table row that FileName
// matches by Size, HeadSum and whole-file CRC; "" when none does. The file
// is read only when some row agrees in size and head sum.
ShortString LookupWin32Table(const ShortString& file_name, int32_t size,
                             int32_t head_sum);

// The Win32 signs in Buf: code and data patterns searched in the first Size
// bytes (some in the first 256 or 32), each recorded with its name part and
// flag. "Win32." + name parts + ", Flags=" + flags when a name part results
// ("Generic" for two or more signs without one), else "". *Info receives a
// hex trace: the first four bytes, two flagged bytes and a sum of the 12
// bytes at each sign's match (a byte outside Buf counts as 0).
ShortString IdentifyWin32EntryCode(ShortString* info, ByteSpan buf, uint16_t size);

#endif  // ZERKON_ENGINES_EXECUTABLE_WIN32_TABLE_H_
