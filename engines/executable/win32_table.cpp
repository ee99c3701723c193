// Not yet written.
#include "engines/executable/win32_table.h"

ShortString LookupWin32Table(const ShortString&, int32_t, int32_t) { return ShortString(); }
