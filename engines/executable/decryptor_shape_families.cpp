#include "engines/executable/decryptor_shape_families.h"

#include <stdint.h>

#include "engines/executable/byte_pattern.h"
#include "engines/executable/family_table.h"
#include "support/kstrings.h"

namespace {

constexpr ByteSet kMovImm16 = MakeByteSet("B8-BF");
constexpr ByteSet kIncDecOrSti = MakeByteSet("40-4F FB");
// NOP, LOCK, CLC, STC, STI, CLD.
constexpr ByteSet kOneByteJunk = MakeByteSet("90 F0 F8 F9 FB FC");
// Instructions with a 16-bit immediate or address.
constexpr ByteSet kThreeByteJunk = MakeByteSet("05 0D 15 1D 25 2D 3D A1 A9 BB BD BF");
constexpr ByteSet kVirogenJump = MakeByteSet("75 E2");
constexpr ByteSet kQuxJump = MakeByteSet("74 75 E2");
// The jumps a loop can close with: Jcc short and LOOP.
constexpr ByteSet kLoopJump = MakeByteSet("70-7F E2");
// INC/DEC, CMPS, STOS, LODS.
constexpr ByteSet kFamZBody = MakeByteSet("40-4F A6 A7 AA AB AC AD");
constexpr ByteSet kFamWSBody = MakeByteSet("40-4F 81");
constexpr ByteSet kDecReg = MakeByteSet("48-4F");
constexpr ByteSet kStackJump = MakeByteSet("74 75 E2");

// A jump search of both Virogen and QUX stages finds nothing from here on.
constexpr int32_t kJumpSearchEnd = 300;

constexpr KeyedName kVirogenRows[] = {
    {0x0424, "DeathBoy"},
    {0x04A3, "Virogen"},
    {0x04A7, "Virogen"},
};

constexpr KeyedName kQuxRows[] = {
    {0x8456, "Lezbosex"},     {0x8461, "V160"},         {0x851B, "Mithrandir"},
    {0x8547, "[Guard]"},      {0x856E, "Rasek"},        {0x8570, "Leech"},
    {0x85A6, "Weirdo"},       {0x85A9, "Father_Chris"}, {0x85B4, "Aga"},
    {0xF1E5, "[fp]"},         {0xF252, "Stoned"},       {0xF256, "[fp]"},
    {0xF259, "Disnomia"},     {0xF26D, "Flaco"},        {0xF279, "Skater"},
    {0xF29B, "EbbelWoi.QUX"},
};

// A FamZ row; Letter: the name takes the letter "A" + value mod 5.
struct FamZRow {
  uint16_t key;
  const char* name;
  bool letter;
};

// The rows whose values are known; the table's other names ("FCB",
// "TimberWolf", "Rauser", "Difteria", "Majkl", "DWI", "DirII.Dragon",
// "Silicion", "Ebbelwoi.QUX72", "Slowly", "Monte_Carlo", "Emperor.Boot",
// "J_M", "Invisible", "Byte Warrior.New", "June16th",
// "PS_MPC.WeizenBier.New", "ARCV.2Minutes", "Grob", "Annihilator.Stealth",
// "Annihilator.Stealth_II", "EAF", "Maiike.250", "BW.Stasi", "Anlage",
// "VME", "MemLapse", "Mordor") join as rows once their values are known.
constexpr FamZRow kFamZRows[] = {
    {0x07FE, "Argyle (Gen-1)", false},
    {0x0931, "F-soft", false},
    {0x1952, "Skater", false},
    {0x1E9E, "PS_MPC.WeizenBier.Death.", true},
    {0x28E3, "Skater", false},
    {0x3E39, "PS_MPC.WeizenBier.", true},
    {0x3EB9, "PS_MPC.WeizenBier.", true},
    {0x72FF, "Skater", false},
    {0x899E, "Vienna", false},
    {0x94C9, "PS_MPC.WeizenBier.", true},
    {0x94D1, "PS_MPC.WeizenBier.", true},
    {0xAB5D, "F-soft", false},
    {0xBC4D, "F-soft", false},
    {0xDBB5, "PS_MPC.WeizenBier.Death.", true},
    {0xDE69, "F-soft", false},
    {0xF4C9, "PS_MPC.WeizenBier.Lamer.", true},
    {0xF4D1, "PS_MPC.WeizenBier.Lamer.", true},
};

constexpr KeyedName kFamWSRows[] = {
    {0x0B12, "YAM.Math"},    {0x0B32, "Alia"},         {0x0B91, "EVC"},
    {0x0D1A, "Screaming"},   {0x12FE, "VLAD.Insert"},  {0x130A, "Monster"},
    {0x130E, "VLAD.Insert"}, {0x1422, "TPVO"},         {0x150A, "Close"},
    {0x1512, "Trivial"},     {0x1626, "Avalanche.MJ"}, {0x162A, "Avalanche.MJ"},
    {0x1B26, "PCBB"},        {0x1B2A, "Omt"},          {0x1D26, "Monster"},
    {0x4352, "Disillusion"}, {0x524D, "Neko"},         {0x8349, "Firewalker"},
    {0x889A, "WordSwap"},    {0x9170, "WordSwap"},     {0x9171, "WordSwap"},
    {0x9172, "WordSwap"},    {0x9176, "WordSwap"},     {0x917B, "WordSwap"},
    {0x91C4, "[zutil]"},     {0xD295, "Sarov"},
};

ShortString Generic(const char* prefix, uint16_t value) {
  return ShortString(prefix) + IntToHex(value, 4);
}

// Passes a run of INC/DEC or STI that begins behind Q, leaving Q on the
// first byte after it; a single such byte at Q itself stays. Stops at the
// buffer's end.
void SkipIncDec(ByteSpan s, int32_t* q) {
  int32_t start = *q;
  while (*q < s.len && InSet(s, *q + 1, kIncDecOrSti)) ++*q;
  if (*q != start) ++*q;
}

// Passes one-byte and three-byte junk opcodes at Q until neither stands
// there. Stops at the buffer's end, where no MOV follows.
void SkipJunkOpcodes(ByteSpan s, int32_t* q) {
  for (;;) {
    int32_t start = *q;
    if (*q <= s.len && InSet(s, *q, kOneByteJunk)) ++*q;
    if (*q <= s.len && InSet(s, *q, kThreeByteJunk)) *q += 3;
    if (*q == start) return;
  }
}

// The first position from Q below 300 with a jump of Jumps whose
// displacement is above 80h; 0 for none.
int32_t BackJump(ByteSpan s, int32_t q, const ByteSet& jumps) {
  for (; q < kJumpSearchEnd; ++q)
    if (InSet(s, q, jumps) && s.At(q + 1) > 0x80) return q;
  return 0;
}

// The Virogen stage; false sends the caller on to the QUX stage.
bool Virogen(ByteSpan s, ShortString* name) {
  int32_t q = 1;
  uint16_t v = 1;
  for (int i = 0; i < 2; ++i) {
    SkipIncDec(s, &q);
    if (!InSet(s, q, kMovImm16)) return false;
    v = static_cast<uint16_t>(v * 4 + s.At(q));
    q += 3;
  }
  SkipIncDec(s, &q);
  if (s.At(q) == 0x2E) ++q;
  if (s.At(q) != 0x81) return false;
  q += 4;
  SkipIncDec(s, &q);
  q = BackJump(s, q, kVirogenJump);
  if (!q) return false;
  v = static_cast<uint16_t>(v + s.At(q));
  const char* n = LookupKey(kVirogenRows, v);
  *name = n ? ShortString(n) : Generic("Type Virogen.", v);
  return true;
}

ShortString Qux(ByteSpan s) {
  int32_t q = 1;
  uint16_t v = 1;
  for (int i = 0; i < 3; ++i) {
    SkipJunkOpcodes(s, &q);
    if (!InSet(s, q, kMovImm16)) return ShortString();
    v = static_cast<uint16_t>(v * 4 + s.At(q));
    q += 3;
  }
  q += 4;  // one four-byte instruction, whatever it is
  SkipJunkOpcodes(s, &q);
  q = BackJump(s, q + 1, kQuxJump);
  if (!q) return ShortString();
  v = static_cast<uint16_t>(v + 256 * s.At(q) + s.At(q + 1));
  if (const char* n = LookupKey(kQuxRows, v)) return ShortString(n);
  return Generic("Type_QDXQUX.", v);
}

}  // namespace

ShortString IdentifyVirogenQux(const einkilo& buf, bool) {
  ByteSpan s = EntrySpan(buf);
  ShortString name;
  if (Virogen(s, &name)) return name;
  return Qux(s);
}

ShortString IdentifyFamZ(const einkilo& buf, bool generic) {
  ByteSpan s = EntrySpan(buf);
  int32_t m = 1;
  while (m <= 32 && !(InSet(s, m, kMovImm16) && InSet(s, m + 3, kMovImm16) &&
                      InSet(s, m + 6, kMovImm16)))
    ++m;
  if (m > 32) return ShortString();
  // The loop body: at least one position, at most up to 32.
  int count = 0;
  int32_t j = 0;
  int32_t i = m + 10;
  do {
    if (InSet(s, i, kLoopJump) && s.At(i + 1) >= 0xF0) {
      j = i;
      break;
    }
    count += InSet(s, i, kFamZBody);
    ++i;
  } while (i <= 32);
  if (!j || count == 0) return ShortString();
  for (int32_t k = 0; k <= 8; ++k)
    if (s.At(k + 11) == 0x2E && s.At(k + 20) == 0x75 && s.At(k + 21) == 0xF5)
      return ShortString("Crazy Chemist");
  uint16_t c = static_cast<uint16_t>(Sum4x16(s, j - 4) + s.At(j + 1));
  for (const FamZRow& row : kFamZRows) {
    if (row.key != c) continue;
    ShortString name(row.name);
    if (row.letter) name += static_cast<char>('A' + c % 5);
    return name;
  }
  if (generic) return Generic("Type_FamZ.", c);
  return ShortString();
}

ShortString IdentifyFamWS(const einkilo& buf, bool heur) {
  ByteSpan s = EntrySpan(buf);
  int32_t m = 1;
  while (m <= 16 && !InSet(s, m, kMovImm16)) ++m;
  if (m > 16) return ShortString();
  int32_t q = m + 1;
  if (m >= 2 && s.At(m - 1) == 0x66) q += 2;  // operand-size prefix
  uint16_t v = static_cast<uint16_t>(q * 8);
  q += 2;
  if (InSet(s, q, kMovImm16)) q += 3;
  // A byte XOR or CMP on memory, at least at Q, at most up to 18.
  int32_t x = q;
  bool found = false;
  do {
    uint8_t b0 = s.At(x), b1 = s.At(x + 1);
    found = (b0 == 0x80 && b1 >= 0x30 && b1 <= 0x3F) || (b0 == 0x30 && b1 >= 0x10 && b1 <= 0x1F);
    if (!found) ++x;
  } while (!found && x <= 18);
  if (!found) return ShortString();
  v = static_cast<uint16_t>(v + s.At(x));
  q = x + 1;
  if (s.At(x) == 0x80) q += 2;
  // The loop: at least at Q, at most up to 32.
  int n = 0;
  int32_t y = q;
  bool stop = false;
  do {
    if (InSet(s, y, kLoopJump) && n > 0) {
      stop = true;
    } else {
      if (InSet(s, y, kFamWSBody)) {
        ++n;
        v = static_cast<uint16_t>(v * 8 + y);
      }
      ++y;
    }
  } while (!stop && y <= 32);
  if (!stop) return ShortString();
  v = static_cast<uint16_t>(v * 4 + s.At(y));
  if (const char* name = LookupKey(kFamWSRows, v)) return ShortString(name);
  if (heur) return Generic("Type_FamWS.", v);
  return ShortString();
}

ShortString IdentifyStackDecoder(const einkilo& buf, bool) {
  ByteSpan s = EntrySpan(buf);
  uint16_t a = 1, b = 1;
  int32_t q = 0;
  for (int i = 0; i < 2; ++i) {
    do {
      ++q;
    } while (!InSet(s, q, kMovImm16) && q <= 82);
    a = static_cast<uint16_t>(a + s.At(q));
    q += 2;
    if (q >= 82) return ShortString();
  }
  a = static_cast<uint16_t>(a * 8 + q);
  int32_t start = q;  // two positions behind the second MOV's opcode
  int32_t j = start, d = 0;
  for (; j <= 82; ++j) {
    if (!InSet(s, j, kStackJump) || !InSet(s, j - 1, kDecReg)) continue;
    d = -static_cast<int8_t>(s.At(j + 1));
    if (start <= d && d < j) break;
  }
  if (j > 82) return ShortString();
  a = static_cast<uint16_t>((a + s.At(start)) * 4 + s.At(d));
  b = static_cast<uint16_t>(b + j + 1);
  for (int32_t x = j - 1; x <= j + 1; ++x) b = static_cast<uint16_t>((b + s.At(x)) * 8);
  return Generic("Type_StackDecod.", b) + "-" + IntToHex(a, 4);
}
