// Not yet written.
#include "engines/script/qdxvbs.h"

ShortString ScanScriptFile(const ShortString&, bool, bool) { return ShortString(); }
