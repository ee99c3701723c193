// Not yet written.
#include "engines/executable/qdx_troj.h"

uint16_t TrojanCount = 0;
void TrojanInit() {}
ShortString CheckTrojanList(const uint8_t*) { return ShortString(); }
void TrojanDone() {}
