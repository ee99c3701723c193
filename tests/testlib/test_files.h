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

// A .COM program whose first instruction, a near JMP (E9h 00h 00h), goes
// to Code right behind it: entry offset 3. Padded with NOPs to at least
// Size bytes so that the file is read like any program.
inline std::string ComFile(const std::string& code, size_t size = 64) {
  std::string d = std::string("\xE9\x00\x00", 3) + code;
  if (d.size() < size) d.append(size - d.size(), '\x90');
  return d;
}

// Bytes from hex digit pairs, blanks between them ignored ("B4 4B CD 21").
inline std::string HexBytes(const std::string& hex) {
  auto nibble = [](char c) {
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
  };
  std::string d;
  for (size_t i = 0; i < hex.size();) {
    if (hex[i] == ' ') {
      ++i;
      continue;
    }
    d += static_cast<char>(nibble(hex[i]) * 16 + nibble(hex[i + 1]));
    i += 2;
  }
  return d;
}

#endif  // ZERKON_TESTS_TESTLIB_TEST_FILES_H_
