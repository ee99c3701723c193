// The key tables of the encrypted-COM identifier: names keyed by the sums
// of a decryptor loop's bytes. Rows are added here as their key values
// become known; the code does not change.
#ifndef ZERKON_ENGINES_EXECUTABLE_ENCRYPTED_COM_TABLES_H_
#define ZERKON_ENGINES_EXECUTABLE_ENCRYPTED_COM_TABLES_H_

#include <stdint.h>

namespace encrypted_com_tables {


// A name keyed by a 16-bit sum.
struct NameRow {
  uint16_t key;
  const char* name;
};

// T1, PS-MPC kit, keyed by the weighted sum: 92 keys, 13 known. Rows with
// Letter set give their name followed by the sum's letter.
struct KitRow {
  uint16_t key;
  const char* name;
  bool letter;
};
inline constexpr KitRow kPsMpc[] = {
    {16092, "Jerusalem.PcVrsDs.Guru", false},
    {17056, "Jerusalem.PcVrsDs.Guru", false},
    {19850, "PS-MPC.Bastard.", true},
    {20880, "PS-MPC.Bastard.", true},
    {21130, "PS-MPC.Bastard.", true},
    {20176, "[CryptCOM]", false},
    {16465, "[Tools]", false},
    {18095, "[Tools]", false},
    {25829, "[Tools]", false},
    {17185, "Monster", false},  // lowest of its 17 keys
    {17734, "Monster", false},  // highest of its 17 keys
    {18920, "PS-MPC", false},   // lowest of its 21 keys
    {22687, "PS-MPC", false},   // highest of its 21 keys
};

// T2, Crypt1, keyed by Sum4x16 of the loop's last four bytes: 54 keys, 3 known.
inline constexpr NameRow kCrypt1[] = {
    {16805, "PS-MPC.Annihilator"},
    {5445, "PS-MPC"},  // lowest of its 31 keys
    {46360, "CryptCOM"},
};

// T3, Crypt2, keyed by Sum8x4 of the loop's last eight bytes: 24 keys, 2 known.
inline constexpr NameRow kCrypt2[] = {
    {12728, "AHPSMG"},
    {48000, "PS-MPC.Annihilator.A"},
};

// T3b, Crypt2, keyed by that sum and 0FFFh: complete.
inline constexpr NameRow kCrypt2Low[] = {
    {472, "PS-MPC.Hooters"}, {1753, "BW"}, {1833, "BW"},
    {1849, "BW"},            {2025, "BW"}, {2521, "ARCV"},
};

// Crypt4 and Crypt5, keyed by the shifted sum of the 81h instruction and
// the bytes behind it.
inline constexpr NameRow kCrypt4[] = {{3449, "HtTM.Bastard"}, {3769, "HtTM.Bastard"}};
inline constexpr NameRow kCrypt5[] = {{6910, "HtTM.Bastard"}};

// T6, Crypt3, keyed by c1 and then c2; the first row that matches decides.
// 52 c1 keys, 7 known.
enum class C2Test : uint8_t {
  kAny,        // any c2
  kEqual,      // c2 = Value
  kLow12,      // c2 and 0FFFh = Value
  kGenericB,   // any c2: "Type_Crypt3b." + hex4(c2)
};
// A Crypt3 row: the c1 key, how c2 is tested, and the name.
struct Crypt3Row {
  uint16_t c1;
  C2Test test;
  uint16_t c2;
  const char* name;
};
inline constexpr Crypt3Row kCrypt3[] = {
    {472, C2Test::kEqual, 54515, "Polifemo"},
    {12256, C2Test::kAny, 0, "WeizenBier"},
    {12768, C2Test::kAny, 0, "WeizenBier"},
    {25281, C2Test::kAny, 0, "BW"},
    {40288, C2Test::kEqual, 41959, "Lesson_I"},
    {40288, C2Test::kEqual, 37863, "Lesson_I.Paradise"},
    {47392, C2Test::kLow12, 2783, "Trance"},
    {52266, C2Test::kEqual, 29424, "Wrzod"},
    {52266, C2Test::kEqual, 35872, "Ill"},
    {52266, C2Test::kGenericB, 0, "Type_Crypt3b."},
};

// T7, Crypt6: complete.
inline constexpr NameRow kCrypt6[] = {
    {21289, "[TPC-Scramble]"}, {22054, "[TPC-Scramble]"}, {22055, "Ash"},
    {42534, "Penthouse"},      {63014, "Penthouse"},
};

// T9, FamWL (LODSW loops), keyed by the register sum plus the displacement:
// 43 keys, 5 known.
inline constexpr NameRow kFamWL[] = {
    {248, "GT-Spoof"}, {15584, "[DC]"}, {24250, "[DC]"}, {29177, "[DC]"}, {42231, "[DC]"},
};

// T10, FamY, keyed the same way: 9 keys, 2 known.
inline constexpr NameRow kFamY[] = {{4379, "Dune"}, {49400, "Zherkov"}};

// The name of Key in Rows, nullptr when it is none.
template <int N>
constexpr const char* Lookup(const NameRow (&rows)[N], uint16_t key) {
  for (const NameRow& r : rows)
    if (r.key == key) return r.name;
  return nullptr;
}

// The checksum of the fixed Slowly decryptor.
inline constexpr uint16_t kSlowlySum = 14574;
// The register sum of the fixed Sabrina decryptor.
inline constexpr uint16_t kSabrinaRegisterSum = 4096;

}  // namespace encrypted_com_tables

#endif  // ZERKON_ENGINES_EXECUTABLE_ENCRYPTED_COM_TABLES_H_
