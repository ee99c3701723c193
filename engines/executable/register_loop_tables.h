// The register-loop identifier's tables: the case table over the key k and
// the constants of the shapes it names outside that table.
#ifndef ZERKON_ENGINES_EXECUTABLE_REGISTER_LOOP_TABLES_H_
#define ZERKON_ENGINES_EXECUTABLE_REGISTER_LOOP_TABLES_H_

#include <stdint.h>

// The case table over the key k (register mask plus loop word). Each key's
// rows test c8 in order and the first that matches gives the name; its
// "otherwise" row, last, gives a composite name when none did. 124 keys, 13
// known; rows are added here as their values become known.

enum class C8Test : uint8_t {
  kEqual,          // c8 = Value
  kBelow,          // c8 < Value
  kAbove,          // c8 > Value
  kLow12,          // (c8 and 0FFFh) = Value
  kOtherwise,      // none matched: Name + hex4(c8) + Suffix
  kOtherwiseHeur,  // the same, with Heur only
};

// A row of the case table: the key, the test of c8 and its value, the name.
struct CaseRow {
  uint16_t key;
  C8Test test;
  uint16_t value;
  const char* name;
  const char* suffix;  // for the otherwise rows
};

inline constexpr CaseRow kCaseTable[] = {
    {34, C8Test::kEqual, 24892, "Raubkopie (1888a)", nullptr},
    {1654, C8Test::kEqual, 22437, "[TBAV]", nullptr},
    {1658, C8Test::kEqual, 22437, "[TBAV]", nullptr},
    {2274, C8Test::kEqual, 51146, "ASBV", nullptr},
    {2274, C8Test::kEqual, 53194, "ASBV", nullptr},
    {2274, C8Test::kEqual, 20426, "ASBV", nullptr},
    {2274, C8Test::kEqual, 18378, "ASBV", nullptr},
    {2274, C8Test::kEqual, 57294, "ASBV", nullptr},
    // 2790: 29 c8 values with 22 names and tags, values not available.
    {2790, C8Test::kOtherwise, 0, "Type_Fam2W.", "?"},
    {2791, C8Test::kEqual, 54755, "[NDOS]", nullptr},
    {2791, C8Test::kBelow, 12288, "Systurbo", nullptr},
    {10869, C8Test::kEqual, 14143, "Tack", nullptr},
    {10869, C8Test::kEqual, 21591, "[PKLite20]", nullptr},
    {10869, C8Test::kEqual, 26171, "I_Am", nullptr},
    {10869, C8Test::kOtherwiseHeur, 0, "Type_Fam1aW.", ""},
    {10978, C8Test::kEqual, 43891, "Natas", nullptr},
    {10978, C8Test::kEqual, 49123, "Jazva", nullptr},
    {10978, C8Test::kOtherwiseHeur, 0, "Type_Fam1bW.", ""},
    {15221, C8Test::kEqual, 6472, "Pure.Patched", nullptr},
    {15221, C8Test::kEqual, 51632, "Pure.Funked", nullptr},
    {15221, C8Test::kEqual, 57982, "[SHIP]", nullptr},
    {15221, C8Test::kOtherwiseHeur, 0, "Type Pure.New? [", "]"},
    {18919, C8Test::kEqual, 23983, "FGT", nullptr},
    {18919, C8Test::kEqual, 23986, "FGT.New", nullptr},
    {19495, C8Test::kLow12, 223, "Jerusalem", nullptr},
    {58229, C8Test::kAbove, 17664, "Leprosy", nullptr},
    {62581, C8Test::kEqual, 28074, "[upx32]", nullptr},
};

// The QUX shape: a LOOP back 47 bytes with CX 979, or 38 bytes with CX 988.
constexpr uint16_t kQuxCx1 = 979, kQuxLoop1 = 53730;
constexpr uint16_t kQuxCx2 = 988, kQuxLoop2 = 56034;
constexpr uint16_t kManyRegisters = 5397;  // pattern 1515h

// The 16-bit registers in the order of their MOV reg,imm16 opcodes.
enum Register { kAX, kCX, kDX, kBX, kSP, kBP, kSI, kDI, kRegisterCount };

#endif  // ZERKON_ENGINES_EXECUTABLE_REGISTER_LOOP_TABLES_H_
