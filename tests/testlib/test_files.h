// Small file contents the scanner tests share (header only, so that the
// end-to-end tests can use it without the product library).
#ifndef ZERKON_TESTS_TESTLIB_TEST_FILES_H_
#define ZERKON_TESTS_TESTLIB_TEST_FILES_H_

#include <string>

// 40 bytes, "MZ", 4 header paragraphs: entry offset 64, past the file's
// end, so the file gets the corrupted-header note.
inline std::string CorruptedMz() {
  std::string d(40, '\0');
  d[0] = 'M';
  d[1] = 'Z';
  d[8] = 4;
  return d;
}

// The trojan-list key of a file: its first 32 bytes as 64 upper-case hex
// digits.
inline std::string HexKey(const std::string& data) {
  static const char* digits = "0123456789ABCDEF";
  std::string k;
  for (int i = 0; i < 32; ++i) {
    unsigned char b = static_cast<unsigned char>(data[i]);
    k += digits[b >> 4];
    k += digits[b & 15];
  }
  return k;
}

#endif  // ZERKON_TESTS_TESTLIB_TEST_FILES_H_
