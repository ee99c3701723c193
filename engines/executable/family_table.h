// The row form of the identifiers' family tables: an exact 16-bit key and
// the name (or known-clean tag) it gives.
#ifndef ZERKON_ENGINES_EXECUTABLE_FAMILY_TABLE_H_
#define ZERKON_ENGINES_EXECUTABLE_FAMILY_TABLE_H_

#include <stdint.h>

struct KeyedName {
  uint16_t key;
  const char* name;
};

// The name of the first of the Count rows whose key is Key; nullptr when
// no row has it.
inline const char* LookupKey(const KeyedName* rows, int count, uint16_t key) {
  for (int i = 0; i < count; ++i)
    if (rows[i].key == key) return rows[i].name;
  return nullptr;
}

template <int N>
const char* LookupKey(const KeyedName (&rows)[N], uint16_t key) {
  return LookupKey(rows, N, key);
}

#endif  // ZERKON_ENGINES_EXECUTABLE_FAMILY_TABLE_H_
