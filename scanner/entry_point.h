// The finder of a DOS program's entry offset from the first bytes of a file.
#ifndef ZERKON_SCANNER_ENTRY_POINT_H_
#define ZERKON_SCANNER_ENTRY_POINT_H_

#include <stdint.h>

#include "support/constant.h"

// The entry offset of the DOS program whose first bytes stand in Buf, found
// from the first of ten layouts (EXE header, device driver, eight jump and
// push/return forms) that matches; may be negative. Sets IsDosProgram to
// whether a layout matched; 0 when none does. Only reads Buf.
int32_t GetEntryPoint(const einkilo& buf);

#endif  // ZERKON_SCANNER_ENTRY_POINT_H_
