// Not yet written.
#include "support/kommando.h"

void TKommandoZeile::Init() { ParamS = new ShortString(); }
bool TKommandoZeile::HasOption(const ShortString&) const { return false; }
ShortString TKommandoZeile::GetOptionString(const ShortString&) const { return ShortString(); }
ShortString TKommandoZeile::FirstPath() const { return ShortString(); }
bool TKommandoZeile::HasDrives() const { return false; }
ShortString TKommandoZeile::GetParam(uint8_t) const { return ShortString(); }
ShortString TKommandoZeile::GetString(uint8_t) const { return ShortString(); }
void TKommandoZeile::Done() {
  delete ParamS;
  ParamS = nullptr;
}
void TKommandoZeile::SetUpCase(bool flag) { UpCaseValues = flag; }
bool TKommandoZeile::HasWord(const ShortString&) const { return false; }
void TKommandoZeile::AddOption(const ShortString&) {}
void TKommandoZeile::AddParam(const ShortString&) {}
double TKommandoZeile::GetOptionReal(const ShortString&) const { return 0; }
int32_t TKommandoZeile::GetOptionInt(const ShortString&) const { return 0; }
uint16_t GetVideoMode() { return 3; }
void SelfTest(bool) {}
