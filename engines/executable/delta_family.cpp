#include "engines/executable/delta_family.h"

#include <stdint.h>

#include "support/kstrings.h"

namespace {

// ---------------------------------------------------------------------------
// Table rows. A key row names, looks further ("" on to the second CALL),
// or hands over to another value table.

enum class Outcome : uint8_t {
  kName,         // Name
  kGoOn,         // nothing here: the second CALL decides
  kGoOnIfSum,    // nothing when Sum16x2 of the bytes from the POP is Arg, else Name
  kWithLetter,   // Name + the letter "A" + (key mod 26)
  kTable,        // the table Next decides
  kSiriusLength  // "Sirius (" + (word 19 bytes past the CALL + 33) + ")"
};

struct ValueTable;

struct KeyRow {
  uint16_t key;
  Outcome outcome;
  const char* name;
  uint16_t arg;
  const ValueTable* next;
};

// The value a table is keyed on.
enum class Key : uint8_t {
  kD,        // Sum8x4 of the eight bytes from the CALL
  kF,        // Sum8x4 of the eight bytes from the POP
  kDPrime,   // Sum8x4 of the eight bytes from five past the POP
  kByteP1,   // the byte after the POP
  kE2,       // the displacement of the second CALL
  kW         // the word three bytes past the POP (the SUB's constant)
};

// What an unlisted key gives.
enum class Unlisted : uint8_t {
  kGoOn,            // nothing here: the second CALL decides
  kGeneric,         // Prefix + four hex digits + Suffix
  kGenericHex2,     // Prefix + two hex digits
  kGenericThenVcl   // Prefix + four hex digits, replaced by a found VCL pattern
};

struct ValueTable {
  Key key;
  const KeyRow* rows;
  int count;
  Unlisted unlisted;
  const char* prefix;
  const char* suffix;
};

template <int N>
constexpr ValueTable Table(Key key, const KeyRow (&rows)[N], Unlisted unlisted,
                           const char* prefix = "", const char* suffix = "") {
  return ValueTable{key, rows, N, unlisted, prefix, suffix};
}
// A table whose keyed rows are signature data this program does not hold.
constexpr ValueTable Unkeyed(Key key, Unlisted unlisted, const char* prefix,
                             const char* suffix = "") {
  return ValueTable{key, nullptr, 0, unlisted, prefix, suffix};
}

constexpr KeyRow Name(uint16_t key, const char* name) {
  return KeyRow{key, Outcome::kName, name, 0, nullptr};
}
constexpr KeyRow GoOn(uint16_t key) { return KeyRow{key, Outcome::kGoOn, "", 0, nullptr}; }

const KeyRow* FindRow(const KeyRow* rows, int count, uint16_t key) {
  for (int i = 0; i < count; ++i)
    if (rows[i].key == key) return &rows[i];
  return nullptr;
}

// ---------------------------------------------------------------------------
// Decryptor loops of the kits.

// Table A: the loops with two or more counting instructions (19 keys).
constexpr KeyRow kTableA[] = {
    Name(592, "Ear.Common"),
    Name(1376, "Ear.Common"),
    Name(5328, "Ear.Common"),
    Name(65444, "BW.DP/4"),
};

// Table B: the loops with at most one counting instruction (13 keys).
constexpr KeyRow kTableB[] = {
    Name(17688, "Haifa"),
    Name(17689, "Haifa"),
    Name(17691, "Haifa"),
    Name(17625, "Haifa.Mozkin?"),
    GoOn(4644),
};

// ---------------------------------------------------------------------------
// Delta idiom: the main table on e and its second-value tables.

constexpr KeyRow kSeventhSonRows[] = {
    {4861, Outcome::kWithLetter, "Seventh Son.A", 0, nullptr},
    {4862, Outcome::kWithLetter, "Seventh Son.A", 0, nullptr},
    {4864, Outcome::kWithLetter, "Seventh Son.A", 0, nullptr},
    {5662, Outcome::kWithLetter, "Seventh Son.B", 0, nullptr},
    {5757, Outcome::kWithLetter, "Seventh Son.B", 0, nullptr},
    {5919, Outcome::kWithLetter, "Seventh Son.B", 0, nullptr},
};
constexpr ValueTable kSeventhSon =
    Table(Key::kF, kSeventhSonRows, Unlisted::kGenericThenVcl, "Type_FamVCLH.");

constexpr KeyRow k36278Rows[] = {
    Name(0x2D, "Annihilator"),
    {0x81, Outcome::kTable, "", 0, &kSeventhSon},
};
constexpr KeyRow k3598Rows[] = {Name(2167, "VC2000")};
constexpr KeyRow k7686Rows[] = {{35868, Outcome::kGoOnIfSum, "Nado.", 28505, nullptr}};
constexpr KeyRow k13275Rows[] = {Name(35869, "Cheese")};
constexpr KeyRow k35756Rows[] = {
    Name(36169, "Danish Tiny.New"),
    Name(36173, "Danish Tiny"),
    Name(36189, "Kennedy"),
};
constexpr KeyRow k35781Rows[] = {
    Name(18178, "MMIR.Bad_Attitude"),
    Name(18185, "MMIR.Red_Mercury"),
    Name(18949, "MMIR.Dream_World"),
};
constexpr KeyRow k36279Rows[] = {
    Name(35353, "Annihilator"), Name(35357, "Danish Tiny"), Name(35869, "Sirius"),
    Name(36894, "Sirius"),      GoOn(35428),
};
constexpr KeyRow k45062Rows[] = {Name(36164, "Immortal")};
constexpr KeyRow k46106Rows[] = {Name(36763, "Basho")};
constexpr KeyRow k46151Rows[] = {Name(0, "VC2000"), Name(5070, "Mango")};
constexpr KeyRow k48770Rows[] = {Name(35725, "Awake")};

constexpr ValueTable k1566 = Unkeyed(Key::kF, Unlisted::kGeneric, "Type_PS-MPC(G).");
constexpr ValueTable k3598 = Table(Key::kF, k3598Rows, Unlisted::kGeneric, "Type_VC2000.A.");
constexpr ValueTable k7686 = Table(Key::kD, k7686Rows, Unlisted::kGeneric, "Type_FamVK1.");
constexpr ValueTable k13248 = Unkeyed(Key::kD, Unlisted::kGeneric, "Type_BW.Generic.[", "]");
constexpr ValueTable k13275 = Table(Key::kD, k13275Rows, Unlisted::kGoOn);
constexpr ValueTable k20563 = Unkeyed(Key::kD, Unlisted::kGeneric, "Type_NPox.");
constexpr ValueTable k35756 = Table(Key::kD, k35756Rows, Unlisted::kGeneric, "Type_Danish Tiny.");
constexpr ValueTable k35781 = Table(Key::kDPrime, k35781Rows, Unlisted::kGeneric, "Type_MMIR.");
constexpr ValueTable k36278 = Table(Key::kByteP1, k36278Rows, Unlisted::kGenericHex2, "Type_FamVCLB.");
constexpr ValueTable k36279 = Table(Key::kD, k36279Rows, Unlisted::kGeneric, "Type_VCLSirius2.");
constexpr ValueTable k45062 = Table(Key::kD, k45062Rows, Unlisted::kGoOn);
constexpr ValueTable k46106 = Table(Key::kD, k46106Rows, Unlisted::kGoOn);
constexpr ValueTable k46151 = Table(Key::kF, k46151Rows, Unlisted::kGeneric, "Type_VCLVC2000.B.");
constexpr ValueTable k47277 = Unkeyed(Key::kD, Unlisted::kGeneric, "Type_VCLEar.[", "]");
constexpr ValueTable k48770 = Table(Key::kD, k48770Rows, Unlisted::kGoOn);

// A main-table row: a fixed name, or a table on a second value.
struct MainRow {
  uint16_t e;
  const char* name;
  const ValueTable* second;
};

// The main table on e, the instruction after the delta computation taken
// big-endian (147 keys).
constexpr MainRow kMainTable[] = {
    {1, "CV4.A", nullptr},
    {1566, nullptr, &k1566},
    {3598, nullptr, &k3598},
    {7686, nullptr, &k7686},
    {13248, nullptr, &k13248},
    {13275, nullptr, &k13275},
    {16070, "Ash", nullptr},
    {20563, nullptr, &k20563},
    {35206, "Ash", nullptr},
    {35756, nullptr, &k35756},
    {35781, nullptr, &k35781},
    {36278, nullptr, &k36278},
    {36279, nullptr, &k36279},
    {45062, nullptr, &k45062},
    {46106, nullptr, &k46106},
    {46151, nullptr, &k46151},
    {47277, nullptr, &k47277},
    {48770, nullptr, &k48770},
    {59407, "VCL", nullptr},  // lowest of ten keys up to 59636
    {59411, "VCL", nullptr},  // lowest of thirteen keys up to 59644
    {59636, "VCL", nullptr},
    {59644, "VCL", nullptr},
    {64558, "Dark Avenger", nullptr},
    {64656, "Dark Avenger", nullptr},
};

// ---------------------------------------------------------------------------
// The second CALL: table C on its displacement, table D on the SUB constant.

constexpr KeyRow kTableDRows[] = {
    Name(9, "Jerkin"),
    Name(268, "Ash"),
    Name(269, "Ash"),
    {36890, Outcome::kSiriusLength, "", 0, nullptr},
};
constexpr ValueTable kTableD = Table(Key::kW, kTableDRows, Unlisted::kGeneric, "Type_Sirius1.");

constexpr KeyRow kTableCRows[] = {
    Name(0, "Intended"),   Name(8, "Made"),         Name(9, "Made"),
    {2, Outcome::kTable, "", 0, &kTableD},
    Name(744, "Father_Mac"), Name(749, "Father_Mac"), Name(754, "Father_Mac"),
    Name(796, "Father_Mac"), Name(1379, "Father_Mac"), Name(1411, "Father_Mac"),
};
constexpr ValueTable kTableC = Table(Key::kE2, kTableCRows, Unlisted::kGeneric, "Type_FamC.");

// ---------------------------------------------------------------------------

typedef ShortStr<50> WorkName;

bool IsMovImm(uint8_t b) { return b >= 0xB8 && b <= 0xBF; }
bool IsIncOrXor(uint8_t b) { return b == 0x31 || (b >= 0x40 && b <= 0x47); }

// The VCL patterns of an unlisted delta instruction.
bool FindsPattern(ByteSpan s, const char* hex, uint8_t first, uint16_t size) {
  uint16_t pos = 0;
  return FindHexPattern(s, ShortString(hex), first, size, &pos);
}

// What the delta idiom and the second CALL look at.
struct Delta {
  ByteSpan s;
  int32_t c;     // the E8h of CALL $+3
  int32_t p;     // the POP after it
  uint16_t d;    // Sum8x4 from the CALL
  uint16_t e2;   // displacement of the second CALL
};

uint16_t KeyValue(Key key, const Delta& x) {
  switch (key) {
    case Key::kD: return x.d;
    case Key::kF: return Sum8x4(x.s, x.p);
    case Key::kDPrime: return Sum8x4(x.s, x.p + 5);
    case Key::kByteP1: return x.s.At(x.p + 1);
    case Key::kE2: return x.e2;
    case Key::kW: return x.s.WordAt(x.c + 6);
  }
  return 0;
}

// The name Table gives for the bytes of X; "" to look further.
WorkName Lookup(const ValueTable& table, const Delta& x) {
  uint16_t v = KeyValue(table.key, x);
  WorkName name;
  if (const KeyRow* row = FindRow(table.rows, table.count, v)) {
    switch (row->outcome) {
      case Outcome::kName:
        name = row->name;
        break;
      case Outcome::kGoOn:
        break;
      case Outcome::kGoOnIfSum:
        if (Sum16x2(x.s, x.p) != row->arg) name = row->name;
        break;
      case Outcome::kWithLetter:
        name = row->name;
        name.Append(static_cast<uint8_t>('A' + v % 26));
        break;
      case Outcome::kTable:
        name = Lookup(*row->next, x);
        break;
      case Outcome::kSiriusLength: {
        uint16_t n = static_cast<uint16_t>(x.s.WordAt(x.c + 18) + 33);
        name = "Sirius (";
        name += SmallThousands(static_cast<int16_t>(n));
        name += ")";
        break;
      }
    }
    return name;
  }
  switch (table.unlisted) {
    case Unlisted::kGoOn:
      break;
    case Unlisted::kGeneric:
      name = table.prefix;
      name += IntToHex(v, 4);
      name += table.suffix;
      break;
    case Unlisted::kGenericHex2:
      name = table.prefix;
      name += IntToHex(v, 2);
      break;
    case Unlisted::kGenericThenVcl:
      name = table.prefix;
      name += IntToHex(v, 4);
      if (FindsPattern(x.s, "E800005D81ED06018DB6", 0xE8, 64)) name = "VCL";
      if (FindsPattern(x.s, "BE000156B9", 0xBE, 1000)) name = "VCL.Comp";
      break;
  }
  return name;
}

// The delta form: CALL $+3 at C, then a POP of AX, BX, BP or SI and a SUB,
// LEA or one of the known follow-ups.
bool IsDeltaForm(ByteSpan s, int32_t c) {
  int32_t p = c + 3;
  uint8_t pop = s.At(p);
  if (pop != 0x58 && pop != 0x5B && pop != 0x5D && pop != 0x5E) return false;
  uint8_t b1 = s.At(p + 1), b2 = s.At(p + 2);
  if (b1 == 0x81 && (b2 == 0xEB || b2 == 0xED || b2 == 0xEE)) return true;
  // The PUSH AX before the CALL: before the buffer's first byte it reads 0.
  if (b1 == 0x8D && b2 == 0x77 && s.At(c - 1) == 0x50) return true;
  if (b1 == 0xE4 && b2 == 0x21) return true;
  if (s.At(p + 4) == 0x95 && s.At(p + 5) == 0x8D && s.At(p + 6) == 0xB6) return true;
  return pop == 0x58 && b1 == 0x2D && s.At(p + 4) == 0x95;
}

// The family from a second CALL after a SUB or LEA of the POP's register;
// "" when there is none.
WorkName SecondCall(Delta x) {
  ByteSpan s = x.s;
  int32_t p = x.p;
  if (s.At(p) == 0x5E && s.At(p + 1) == 0x56) ++p;
  uint8_t r = s.At(p), b1 = s.At(p + 1), b2 = s.At(p + 2);
  if (!(r == 0x56 || (r >= 0x58 && r <= 0x5F))) return WorkName();
  bool sub = b1 >= 0x80 && b1 <= 0x87 && b2 >= 0xE8 && b2 <= 0xEF;
  bool lea = b1 == 0x8D && b2 == 0x76;
  if (!sub && !lea) return WorkName();
  int32_t call = 0;
  for (int32_t q = p + 4; q <= p + 13 && !call; ++q)
    if (s.At(q) == 0xE8) call = q;
  if (!call) return WorkName();
  x.e2 = s.WordAt(call + 1);
  return Lookup(kTableC, x);
}

}  // namespace

ShortStr<40> IdentifyDecryptorLoop(const einkilo& buf, bool heur) {
  ByteSpan s = EntrySpan(buf);
  auto b = [&s](int32_t p) { return s.At(p); };

  if ((b(1) & 0xF8) == 0xB8 && (b(4) & 0xF8) == 0xB8 && b(7) == 0xB8 && b(10) == 0x2E &&
      b(11) == 0x31 && b(12) == 0x07)
    return "BW";

  bool accepted = false;
  int32_t start = 0, i = 0, count = 0;
  for (int32_t a = 1; !accepted && a <= 3; ++a) {
    bool taken = false;
    uint8_t op = b(a + 3), regs = b(a + 4);
    if (IsMovImm(b(a)) && (op == 0x29 || op == 0x2B || op == 0x31 || op == 0x33) &&
        (regs == 0xC0 || regs == 0xC9 || regs == 0xD2 || regs == 0xDB || regs == 0xED ||
         regs == 0xF6 || regs == 0xFF) &&
        (b(a + 5) == 0x80 || b(a + 5) == 0x81) && b(a + 6) >= 0xC0) {
      taken = true;
      a += 3;
    } else if (IsMovImm(b(a)) && (b(a + 3) == 0x8B || IsMovImm(b(a + 3)))) {
      taken = true;
    }
    if (!taken) continue;

    if (b(a + 8) == 0x8B && b(a + 11) == 0x81 && b(a + 3) == 0x8B) a += 4;
    if (b(a + 8) == 0xF7 && b(a + 9) == 0xD9 && b(a + 3) == 0x8B) a += 4;
    if (b(a + 6) == 0xE2 && b(a + 7) == 0xFE && b(a + 8) >= 0x40 && b(a + 8) <= 0x4F) a += 3;
    if (b(a + 6) == 0x85 && b(a + 7) > 0xE0) a += 2;

    start = a;
    i = a + 6;
    // These three shapes end the search with their name at once.
    if (b(i) == 0xEB && b(i + 1) == 0xFC && b(i + 2) == 0x80 && b(i + 5) == 0xEB &&
        b(i + 6) == 0xF4)
      return "VCL.AntiDebug";
    if (IsMovImm(b(i)) && b(i + 3) == 0xF7 && b(i + 4) == 0x84 &&
        (b(i + 11) == 0x09 || (b(i + 11) >= 0x40 && b(i + 11) <= 0x4F))) {
      uint16_t g = static_cast<uint16_t>(256 * b(i + 13) + b(i + 14));
      if (g == 30198) return "Sirius";
      ShortStr<40> name("FamG.");
      name += IntToHex(g, 4);
      return name;
    }
    if (b(i) == 0xB9 && b(i + 3) == 0xFC && b(i + 4) == 0xAC && b(i + 5) == 0x34 &&
        b(i + 7) == 0xAA)
      return "Skism.Bomb";

    uint8_t seg = b(i);
    if (seg == 0x26 || seg == 0x2E || seg == 0x36 || seg == 0x3E) ++i;
    if (b(i) != 0x80 && b(i) != 0x81) continue;
    i += 4;
    count = 0;
    for (int32_t j = 0;;) {
      uint8_t x = b(i + j);
      if (IsIncOrXor(x)) count += 1;
      else if (x == 0x83) count += 2;
      ++j;
      if (j > 8) break;
      uint8_t end = b(i + j);
      if ((end == 0x75 || end == 0xE2) && b(i + j + 1) > 0xE0) {
        accepted = true;
        break;
      }
    }
    // The pass ends with a + 1 (the loop's increment).
  }
  if (!accepted) return ShortStr<40>();

  if (count >= 2) {
    ShortStr<40> name("PS-MPC");
    if (b(start + 3) == 0xB9 &&
        (b(start + 6) == 0x2E || b(start + 6) == 0x80 || b(start + 6) == 0x81)) {
      uint16_t n = static_cast<uint16_t>(2 * s.WordAt(start + 4) + 15);
      if (n > 200 && n < 1200) {
        name += " (";
        name += SmallThousands(static_cast<int16_t>(n));
        name += ")";
      }
    }
    uint16_t v;
    if (b(start + 13) == 0xE2 && b(start + 3) == 0xB9)
      v = static_cast<uint16_t>(Sum4x16(s, start + 3) + 8 * b(start) + Sum4x16(s, start + 11));
    else
      v = static_cast<uint16_t>(Sum4x16(s, start) + b(start + 7) + Sum4x16(s, start + 12));
    if (const KeyRow* row = FindRow(kTableA, sizeof(kTableA) / sizeof(kTableA[0]), v))
      return row->name;
    if (!heur) return name;
    ShortStr<40> generic("Type ");
    generic += name;
    generic += "(A).";
    generic += IntToHex(v, 4);
    return generic;
  }

  uint16_t v = static_cast<uint16_t>(64 * b(i + 2) + 16 * b(i + 1) + b(i));
  if (const KeyRow* row = FindRow(kTableB, sizeof(kTableB) / sizeof(kTableB[0]), v))
    return row->name;
  ShortStr<40> generic("Type_PS-MPC(B).");
  generic += IntToHex(v, 4);
  return generic;
}

ShortString IdentifyDeltaFamily(const einkilo& buf, bool heur) {
  ShortStr<40> loop = IdentifyDecryptorLoop(buf, heur);
  if (!loop.empty()) return loop;

  Delta x{EntrySpan(buf), 0, 0, 0, 0};
  ByteSpan s = x.s;
  for (int32_t q = 1; q <= 15 && !x.c; ++q)
    if (s.At(q) == 0xE8 && s.At(q + 1) == 0x00 && s.At(q + 2) == 0x00) x.c = q;
  if (!x.c) return ShortString();
  x.p = x.c + 3;
  if (!IsDeltaForm(s, x.c)) return SecondCall(x);

  x.d = Sum8x4(s, x.c);
  uint16_t e = static_cast<uint16_t>(256 * s.At(x.p + 5) + s.At(x.p + 6));
  for (const MainRow& row : kMainTable) {
    if (row.e != e) continue;
    WorkName name = row.second ? Lookup(*row.second, x) : WorkName(row.name);
    if (!name.empty()) return name;
    return SecondCall(x);
  }

  // An unlisted instruction after the delta computation ends the search here.
  WorkName name;
  if (e >= 59392) {
    name = "Type_VCL.";
    name += IntToHex(e, 4);
  } else if (heur) {
    name = "Type_FamVCLA.";
    name += IntToHex(e, 4);
    name += "/";
    name += IntToHex(x.d, 4);
  }
  if (FindsPattern(s, "E800005D81ED06018DB6", 0xE8, 64) ||
      FindsPattern(s, "4747e2f8c3", 0x47, 2000) || FindsPattern(s, "4646e2f8c3", 0x46, 2000))
    name = "VCL";
  return name;
}
