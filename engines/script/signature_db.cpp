// Not yet written.
#include "engines/script/signature_db.h"

ShortString GetSigVirusName(const ShortString&, const ShortString&, int32_t, uint16_t, bool) {
  return ShortString();
}
void VerifySignatureFiles() {}
