// Builds file contents that match a row of the built-in Win32 table: the
// first 32 bytes are chosen to give the row's head sum and the last four to
// give the row's CRC. Header-only, shared by the unit and end-to-end tests.
#ifndef ZERKON_TESTS_SCANNER_WIN32_SAMPLE_H_
#define ZERKON_TESTS_SCANNER_WIN32_SAMPLE_H_

#include <stdint.h>

#include <string>

namespace win32_sample {

// The smallest row of the table: 56 bytes, named "IRCWorm.Mandra".
constexpr int32_t kMandraSize = 56;
constexpr uint32_t kMandraCrc = 0xB24E6480u;
constexpr uint32_t kMandraHeadSum = 0xE4198753u;
constexpr uint32_t kTablePoly = 0xDEBB20E3u;

inline void CrcTable(uint32_t poly, uint32_t table[256]) {
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ poly : c >> 1;
    table[i] = c;
  }
}

// The reflected CRC of Data with start value FFFFFFFFh, inverted at the end.
inline uint32_t Crc(const std::string& data, uint32_t poly) {
  uint32_t t[256];
  CrcTable(poly, t);
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : data) c = (c >> 8) ^ t[(c ^ b) & 0xFF];
  return ~c;
}

// h := h * 2 + byte over the first 32 bytes, 32-bit.
inline uint32_t HeadSum(const std::string& data) {
  uint32_t h = 0;
  for (int i = 0; i < 32; ++i) h = h * 2 + static_cast<unsigned char>(data[i]);
  return h;
}

// Size bytes that begin with Prefix, whose first 32 bytes sum to HeadSum and
// whose CRC (table polynomial) is Crc. Empty when that cannot be done.
inline std::string Forge(const std::string& prefix, int32_t size, uint32_t head_sum,
                         uint32_t crc) {
  if (size < 36 || prefix.size() > 2) return std::string();
  std::string d(static_cast<size_t>(size), 'A');
  uint32_t rem = head_sum;
  for (size_t i = 0; i < prefix.size(); ++i) {
    d[i] = prefix[i];
    rem -= static_cast<uint32_t>(static_cast<unsigned char>(prefix[i])) << (31 - i);
  }
  for (int i = static_cast<int>(prefix.size()); i < 32; ++i) {
    uint32_t w = 31 - i;
    uint32_t b = rem >> w;
    if (b > 255) b = 255;
    d[i] = static_cast<char>(b);
    rem -= b << w;
  }
  if (rem != 0) return std::string();
  // The last four bytes: walk back from the wanted register through the
  // table entries picked by their top bytes, then forward to the bytes.
  uint32_t t[256];
  CrcTable(kTablePoly, t);
  int by_top[256];
  for (int& v : by_top) v = -1;
  for (int i = 0; i < 256; ++i) {
    int top = static_cast<int>(t[i] >> 24);
    if (by_top[top] >= 0) return std::string();
    by_top[top] = i;
  }
  uint32_t reg = 0xFFFFFFFFu;
  for (int i = 0; i < size - 4; ++i)
    reg = (reg >> 8) ^ t[(reg ^ static_cast<unsigned char>(d[i])) & 0xFF];
  uint32_t want = ~crc;
  int idx[4];
  uint32_t v = want;
  for (int k = 3; k >= 0; --k) {
    idx[k] = by_top[v >> 24];
    v = (v ^ t[idx[k]]) << 8;
  }
  for (int k = 0; k < 4; ++k) {
    uint8_t b = static_cast<uint8_t>((reg ^ static_cast<uint32_t>(idx[k])) & 0xFF);
    d[size - 4 + k] = static_cast<char>(b);
    reg = (reg >> 8) ^ t[idx[k]];
  }
  if (reg != want) return std::string();
  return d;
}

// A file of the "IRCWorm.Mandra" row, beginning with Prefix.
inline std::string Mandra(const std::string& prefix = std::string()) {
  return Forge(prefix, kMandraSize, kMandraHeadSum, kMandraCrc);
}

}  // namespace win32_sample

#endif  // ZERKON_TESTS_SCANNER_WIN32_SAMPLE_H_
