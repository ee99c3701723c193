// Generators of test input for the identifiers' differential tests: entry
// buffers dense in decryptor-shape bytes, and slices of real files.
#ifndef ZERKON_TESTS_TESTLIB_SHAPE_BUFFERS_H_
#define ZERKON_TESTS_TESTLIB_SHAPE_BUFFERS_H_

#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "support/constant.h"

// Bytes of the decryptor shapes: loads, steps, rotates, loop opcodes and
// displacements, the operations and their ModRM bytes, junk, prefixes.
inline const uint8_t kShapeBytes[] = {
    0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0x83, 0xC2, 0xC3, 0xC6, 0xC7, 0xEA, 0xEB,
    0xEE, 0xEF, 0x31, 0x04, 0xD1, 0xC0, 0xC8, 0x75, 0xE2, 0xE0, 0xE1, 0xE6, 0xF0, 0xF4, 0xF8,
    0xF9, 0xFA, 0xFB, 0xFC, 0xFF, 0xBF, 0x81, 0x07, 0x2C, 0x2F, 0x34, 0x35, 0x37, 0x74, 0x76,
    0x2E, 0x30, 0x66, 0xAD, 0x28, 0x90, 0xF5, 0x00, 0x01, 0x02, 0xA6, 0xA7, 0x40, 0x43, 0x46,
    0x47, 0x4F, 0x2B, 0x33, 0xD0, 0xD2, 0xDF, 0x10, 0x80, 0x17, 0x06, 0x1E, 0xE8, 0x5E, 0x03,
    0xF7, 0xDA, 0xA1, 0x08, 0x15, 0x13, 0xD3, 0xDC, 0x0F, 0x12, 0x20};

// A buffer whose first Dense bytes are drawn mostly from the shape bytes
// (the rest zeros, random or shape bytes too).
inline void ShapeBuffer(std::mt19937& rng, einkilo& buf, int dense) {
  int back = static_cast<int>(rng() % 3);
  for (int i = 0; i < kEntryBufSize; ++i)
    buf[i] = back == 0   ? 0
             : back == 1 ? static_cast<uint8_t>(rng())
                         : kShapeBytes[rng() % sizeof(kShapeBytes)];
  for (int i = 0; i < dense && i < kEntryBufSize; ++i)
    buf[i] = rng() % 4 == 0 ? static_cast<uint8_t>(rng()) : kShapeBytes[rng() % sizeof(kShapeBytes)];
}

// Slices of real files, one every Step bytes.
inline std::vector<std::vector<uint8_t>> FileSlices(size_t step) {
  std::vector<std::vector<uint8_t>> out;
  for (const char* f : {"/proc/self/exe", "/usr/bin/ls", "/usr/bin/bash"}) {
    std::ifstream in(f, std::ios::binary);
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t at = 0; at + 64 < data.size(); at += step) {
      std::vector<uint8_t> s(kEntryBufSize);
      memcpy(s.data(), data.data() + at, std::min<size_t>(kEntryBufSize, data.size() - at));
      out.push_back(std::move(s));
    }
  }
  return out;
}

#endif  // ZERKON_TESTS_TESTLIB_SHAPE_BUFFERS_H_
