#include "engines/executable/vienna_family.h"

#include <stdint.h>

#include "engines/executable/family_table.h"
#include "support/kstrings.h"

namespace {

// The family table's rows whose values are known. The table's other names
// ("Inch", "SillyC", "Revenger", "Range", "Pixel.Hydra", "DoubleHeart",
// "Andromed", "Copyprot", "Australian_Parasite", "Noon_Beeper",
// "Polish.WW_B", "AWME", "Beda", "Chdir", "ID", "Metallica", "Eumel_24",
// "Sirius", "DyingOath", "Little_Brother", "Ionkin", "Poison", "Baba",
// "Knizhnjak", "Bupt", "Mep", "Alex", "Deimos", "Dos_7", "Holiday", "FFFF",
// "SillyCR", "Vienna.Gipsy", "Kicsit", "Leda", "S_Man", "SMS", "Bye",
// "ExComBat", "Rape", "Mutator", "MDS", "Justin", "Padded", "Starslost",
// "Droperland", "Itv", "Xing", "Chapa", "ZZ", "BadSize", "_377",
// "MMIR.Ravage", "MMIR.Extasy", "Wildfire", "UFA", "Unkempt", "Kalah",
// "Berlin HQ", "_269", "Guben", "Insert", "Beast", "Tolbulin", "Cobra",
// "Vienna.Vipersize", "Traven", "TSC", "Vienna.Dropper", "RedStar",
// "Devils Dance", "Steel", "Loz", "No_Hope", "Creeper.Fade", "Scotch",
// "V891", "Mithrandir", "Vienna.Violator", "Singapor", "VSP", "Trakia",
// "Creeper", "XTAC", "Pamp", "Dun", "Leningrad", "DST", "Eumel_20",
// "Eumel_22", "Wildy", "Red_Diavoly", "XRes", "Socha", "Saynay", "Chromo"
// and the other values of "Vienna") join as rows once their values are
// known.
constexpr KeyedName kViennaRows[] = {
    {0x006F, "Vienna"},       {0x0102, "Vienna"},       {0x0301, "Vienna"},
    {0x03AE, "Vienna"},       {0x040C, "Minsk"},        {0x0DAE, "H-Andoromeda"},
    {0x1020, "H-Andoromeda"}, {0x2079, "H-Andoromeda"}, {0x3CBC, "H-Andoromeda"},
    {0xBB25, "H-Andoromeda"}, {0xFF50, "Vienna.BNB"},
};

// The marks are looked for at the 14 positions P - 13 .. P in front of a
// REP MOVSB at P.
constexpr int32_t kMarkWindow = 13;
// The folded bytes: the 12 in front of the REP MOVSB.
constexpr int32_t kFoldedBytes = 12;
constexpr int32_t kSearchLength = 60;

// True when both marks stand in front of the REP MOVSB at P. Position 0,
// in front of a REP MOVSB at 13, is no byte of the buffer and holds no mark.
bool Marked(ByteSpan s, int32_t p) {
  if (p < kMarkWindow) return false;
  bool source = false, count = false;
  for (int32_t q = p - kMarkWindow; q <= p; ++q) {
    if (q < 1) continue;
    uint8_t b0 = s.At(q), b1 = s.At(q + 1), b2 = s.At(q + 2);
    // MOV SI or DI,0100h; LEA SI,[BP+d8].
    if (((b0 == 0xBE || b0 == 0xBF) && b1 == 0x00 && b2 == 0x01) || (b0 == 0x8D && b1 == 0x76))
      source = true;
    // MOV CX,3, 4 or 9; MOV CX,01xxh.
    if (b0 == 0xB9 && ((b2 == 0x00 && (b1 == 0x03 || b1 == 0x04 || b1 == 0x09)) || b2 == 0x01))
      count = true;
  }
  return source && count;
}

}  // namespace

ShortString IdentifyViennaFamily(const einkilo& buf, bool generic) {
  ByteSpan s = EntrySpan(buf);
  int32_t start = 0, p = 6;
  if (s.At(1) == 0xEB && s.At(2) < 0x7F) start = p = s.At(2);
  bool found = false;
  while (!found && p <= start + kSearchLength) {
    ++p;
    found = s.At(p) == 0xF3 && s.At(p + 1) == 0xA4 && Marked(s, p);
  }
  if (!found) return ShortString();
  uint16_t v = s.At(p + 2);
  for (int32_t q = p - kFoldedBytes; q <= p - 1; ++q) v = static_cast<uint16_t>(v * 3 + s.At(q));
  if (const char* name = LookupKey(kViennaRows, v)) return ShortString(name);
  if (generic) return ShortString("Type_FamVienna.[") + IntToHex(v, 4) + "]";
  return ShortString();
}
