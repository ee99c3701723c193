// The file-access identifier's family tables and the row types of its
// trigger groups, shared with the reference copy of its first form.
#ifndef ZERKON_ENGINES_EXECUTABLE_FILE_ACCESS_FAMILY_TABLES_H_
#define ZERKON_ENGINES_EXECUTABLE_FILE_ACCESS_FAMILY_TABLES_H_

#include <stdint.h>

#include "support/kstrings.h"
#include "support/short_string.h"

namespace file_access_tables {

// ---------------------------------------------------------------------------
// Family tables: a checksum key (or a range of keys) gives a name, or gives
// no name and no generic name. Each table ends with a kEnd row. Rows are
// added here as their key values become known; the code does not change.

// What a row gives for its keys.
enum class Outcome : uint8_t {
  kName,    // the row's name is the result
  kNoName,  // the result is "" and no generic name is given
  kEnd,     // end of the table
};

// One key or range of keys of a family table.
struct FamilyRow {
  uint16_t lo;  // lowest key of the row
  uint16_t hi;  // highest key of the row (lo for a single key)
  Outcome outcome;
  const char* name;
};

// The row that ends every family table.
inline constexpr FamilyRow kEnd = {0, 0, Outcome::kEnd, nullptr};

// CALL $+3 in front of a find-first / open / write / close loop.
// 16 keys; key values not available.
inline constexpr FamilyRow kFReloc1[] = {kEnd};

// Find-first loop with MOV CX,0003h, keyed two bytes before that MOV.
// 10 keys; one known.
inline constexpr FamilyRow kFile1a[] = {
    {0x0409, 0x0409, Outcome::kName, "SMEG:Trivial"},
    kEnd,
};

// Find-first / open / write / close loop. 35 keys; key values not available.
inline constexpr FamilyRow kFile1b[] = {kEnd};

// Find-first loop opening with MOV AH,3Dh / MOV AL,2. 33 keys; one known.
inline constexpr FamilyRow kFile2[] = {
    {0x6654, 0x6654, Outcome::kNoName, nullptr},
    kEnd,
};

// CALL $+3 with SUB SI or SUB BP. 64 keys; key values not available.
inline constexpr FamilyRow kFile03[] = {kEnd};

// Set DTA to 0080h, then get file date and time. 6 keys; key values not
// available.
inline constexpr FamilyRow kDta[] = {kEnd};

// Get file date and time, close, set DTA. 54 keys; one known.
inline constexpr FamilyRow kFamDumb[] = {
    {0x3CCD, 0x3CCD, Outcome::kNoName, nullptr},
    kEnd,
};

// INT 2Fh file-table calls. 33 keys and one range; the range known.
inline constexpr FamilyRow kInt2Fh[] = {
    {0x87DA, 0x87DB, Outcome::kName, "Rain"},
    kEnd,
};

// MOV BYTE PTR [0100h] / MOV WORD PTR [0101h]. 3 keys; key values not
// available.
inline constexpr FamilyRow kDropper1[] = {kEnd};

// MOV WORD PTR [0100h] / MOV BYTE PTR [0102h]. 15 keys; key values not
// available.
inline constexpr FamilyRow kDropper2[] = {kEnd};

// A family table with the generic name given, with Heur, to a checksum that
// is no key of it.
struct Family {
  const FamilyRow* rows;
  const char* generic;
};

// The families of the groups' decisions, each with its generic name.
inline constexpr Family kFamFReloc1 = {kFReloc1, "Type FReloc1."};
inline constexpr Family kFamFile1a = {kFile1a, "Type File1a."};
inline constexpr Family kFamFile1b = {kFile1b, "Type_File1b."};
inline constexpr Family kFamFile2 = {kFile2, "Type File2."};
inline constexpr Family kFamFile03 = {kFile03, "Type_File03."};
inline constexpr Family kFamDta = {kDta, "Type_DTA."};
inline constexpr Family kFamFamDumb = {kFamDumb, "Type_FamDumb."};
inline constexpr Family kFamInt2Fh = {kInt2Fh, "Type_Int2Fh."};
inline constexpr Family kFamDropper1 = {kDropper1, "Type Dropper1."};
inline constexpr Family kFamDropper2 = {kDropper2, "Type Dropper2."};
// Group B with a CALL $+3 has a generic name and no table.
inline constexpr const char kFReloc2Generic[] = "Type FReloc2.";

// The row of Rows that holds key C, nullptr when C is no key.
inline const FamilyRow* FindKey(const FamilyRow* rows, uint16_t c) {
  for (const FamilyRow* r = rows; r->outcome != Outcome::kEnd; ++r)
    if (c >= r->lo && c <= r->hi) return r;
  return nullptr;
}

// Prefix followed by four upper-case hex digits of C.
inline ShortString Generic(const char* prefix, uint16_t c) {
  ShortString r(prefix);
  r += IntToHex(c, 4);
  return r;
}

// The outcome of Family for checksum C: a key's name or "", else the generic
// name with Heur; *IsKey tells whether C is a key.
inline ShortString ApplyFamily(const Family& family, uint16_t c, bool heur,
                               bool* is_key = nullptr) {
  const FamilyRow* row = FindKey(family.rows, c);
  if (is_key) *is_key = row != nullptr;
  if (row) return row->outcome == Outcome::kName ? ShortString(row->name) : ShortString();
  return heur ? Generic(family.generic, c) : ShortString();
}

// ---------------------------------------------------------------------------
// The fields of the trigger groups' searches.

// Where a search starts (its position 1), from the positions found so far.
enum class From : uint8_t {
  kStart,      // position 1 of the buffer
  kP1Plus1,    // P1 + 1
  kP1PlusP2,   // P1 + P2: right behind the match that gave P2
  kP1,         // P1: right behind the match that gave P1
};

// What the position a search returns is kept as.
enum class Keeps : uint8_t { kNothing, kP1, kP2 };

// Which checksum of the code a group keys its family by.
enum class SumKind : uint8_t { kSum16x2, kSum8x4 };

}  // namespace file_access_tables

#endif  // ZERKON_ENGINES_EXECUTABLE_FILE_ACCESS_FAMILY_TABLES_H_
