// The built-in table of known Win32 files, keyed by size, head sum and CRC.
#ifndef ZERKON_ENGINES_EXECUTABLE_WIN32_TABLE_H_
#define ZERKON_ENGINES_EXECUTABLE_WIN32_TABLE_H_

#include <stdint.h>

#include "support/short_string.h"

// The detection name (Name + "." + size) of the table row that FileName
// matches by Size, HeadSum and whole-file CRC; "" when none does.
ShortString LookupWin32Table(const ShortString& file_name, int32_t size,
                             int32_t head_sum);

#endif  // ZERKON_ENGINES_EXECUTABLE_WIN32_TABLE_H_
