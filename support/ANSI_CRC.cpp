// Not yet written.
#include "support/ANSI_CRC.h"

void TCrc::Init(uint32_t) {}
uint32_t TCrc::FileCrc(const ShortString&) { return 0xFFFFFFFFu; }
void TCrc::Spin() {}
int32_t TCrc::GetBytesRead() const { return 0; }
int32_t TCrc::FileHeadSum(const ShortString&) { return 0; }
void TCrc::Done() {}
