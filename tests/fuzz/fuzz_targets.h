// The fuzz targets: each takes one input of any bytes and drives one input
// surface of the scanner on the in-memory platform. A target returns 0; a
// program end that the input causes (a bad signature file, the hidden mode)
// is turned into a return. The same functions replay the kept inputs in the
// unit tests.
#ifndef ZERKON_TESTS_FUZZ_FUZZ_TARGETS_H_
#define ZERKON_TESTS_FUZZ_FUZZ_TARGETS_H_

#include <stddef.h>
#include <stdint.h>

// One file's bytes through the whole per-file check. The first byte holds
// the options ("All", "Heur") and the extension of the file's name.
int FuzzCheckFile(const uint8_t* data, size_t size);
// Two files checked one after the other (the entry-code buffer carries
// bytes from one to the next); the input is split at its first "\xFF\xFE".
int FuzzCheckTwoFiles(const uint8_t* data, size_t size);
// One step of the identification chain alone over a 5001-byte buffer: the
// first byte picks the step, the next two give the count of bytes read,
// the fourth the heuristics flag, the rest fills the buffer.
int FuzzIdentify(const uint8_t* data, size_t size);
// The input as "virscan.wsm" (then "virscan.irc"): the start-up self-test
// and lookups of keys taken from the input.
int FuzzSignatureFile(const uint8_t* data, size_t size);
// The input as the trojan list: loading, then a lookup of its first bytes.
int FuzzTrojanList(const uint8_t* data, size_t size);
// The input as a list file, scanned against a small tree.
int FuzzListFile(const uint8_t* data, size_t size);
// The input as argument words (split at NUL bytes; the first word is the
// environment variable's value): the command-line object and its queries.
int FuzzCommandLine(const uint8_t* data, size_t size);

struct FuzzTarget {
  const char* name;
  int (*run)(const uint8_t* data, size_t size);
};
constexpr int kFuzzTargetCount = 7;
extern const FuzzTarget kFuzzTargets[kFuzzTargetCount];

#endif  // ZERKON_TESTS_FUZZ_FUZZ_TARGETS_H_
