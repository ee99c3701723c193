// Not yet written.
#include "engines/script/qdxvbs.h"

ShortString ScanIrcScript(const ShortString&, bool) { return ShortString(); }
