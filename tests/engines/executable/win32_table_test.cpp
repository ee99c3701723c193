#include "engines/executable/win32_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "testlib/fake_platform.h"

namespace {

// A reference CRC with the table's polynomial, to build files for the rows.
struct RefCrc {
  uint32_t table[256];
  RefCrc() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xDEBB20E3u : c >> 1;
      table[i] = c;
    }
  }
  uint32_t Update(uint32_t state, const std::string& bytes) const {
    for (unsigned char b : bytes) state = (state >> 8) ^ table[(state ^ b) & 0xFF];
    return state;
  }
  uint32_t Of(const std::string& bytes) const { return ~Update(0xFFFFFFFFu, bytes); }
};

std::string Le32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
  return s;
}

// A file of Size bytes whose first 32 bytes sum to HeadSum (h := h*2 + b)
// and whose CRC is Crc: the head bytes are the bits of HeadSum, the last four
// bytes are solved for the CRC (the CRC is affine in them over GF(2)).
std::string MakeFile(int32_t size, uint32_t head_sum, uint32_t crc) {
  static const RefCrc ref;
  std::string data(static_cast<size_t>(size), '\0');
  for (int i = 0; i < 32; ++i) data[i] = static_cast<char>((head_sum >> (31 - i)) & 1);
  std::string prefix = data.substr(0, data.size() - 4);
  uint32_t state = ref.Update(0xFFFFFFFFu, prefix);
  uint32_t base = ref.Update(state, Le32(0));
  uint32_t want = ~crc ^ base;
  // Columns: the effect of each of the 32 free bits.
  uint32_t col[32];
  for (int j = 0; j < 32; ++j) col[j] = ref.Update(state, Le32(1u << j)) ^ base;
  // Gaussian elimination: rows are output bits, with the chosen input bits.
  uint32_t row_in[32], row_out[32];
  for (int j = 0; j < 32; ++j) {
    row_in[j] = 1u << j;
    row_out[j] = col[j];
  }
  uint32_t x = 0;
  uint32_t rest = want;
  for (int bit = 0, r = 0; bit < 32; ++bit) {
    int pivot = -1;
    for (int k = r; k < 32; ++k)
      if (row_out[k] >> bit & 1) pivot = k;
    if (pivot < 0) continue;
    std::swap(row_out[pivot], row_out[r]);
    std::swap(row_in[pivot], row_in[r]);
    for (int k = 0; k < 32; ++k) {
      if (k != r && (row_out[k] >> bit & 1)) {
        row_out[k] ^= row_out[r];
        row_in[k] ^= row_in[r];
      }
    }
    if (rest >> bit & 1) {
      rest ^= row_out[r];
      x ^= row_in[r];
    }
    ++r;
  }
  EXPECT_EQ(rest, 0u) << "CRC not reachable";
  data.replace(data.size() - 4, 4, Le32(x));
  EXPECT_EQ(ref.Of(data), crc);
  return data;
}

// Sum32x2 of the first 32 bytes, as the caller passes it.
int32_t HeadSumOf(const std::string& data) {
  uint32_t h = 0;
  for (int i = 0; i < 32; ++i) h = h * 2 + static_cast<unsigned char>(data[i]);
  return static_cast<int32_t>(h);
}

std::string Lookup(const std::string& path, int32_t size, int32_t head_sum) {
  return Str(LookupWin32Table(ShortString(path.c_str()), size, head_sum));
}

TEST(Win32TableTest, TellingRowsAreNamedWithTheSize) {
  struct Case {
    int32_t size;
    uint32_t crc;
    uint32_t head_sum;
    const char* expected;
  } cases[] = {
      {73728, 0x22514827u, 0x26632000u, "IWorm.Scrambler.73728"},
      // Rows 26 and 620 agree in all three values: the later row wins.
      {268800, 0x05DDC48Eu, 0x20302340u, "Backdoor.Incommander.15.268800"},
      {56, 0xB24E6480u, 0xE4198753u, "IRCWorm.Mandra.56"},
      {5626361, 0x188A6A10u, 0x26502000u, "Backdoor.Massaker.11.c.5626361"},
      {4096, 0x021959DAu, 0x60046000u, "notavirus.Joke.BadDay.4096"},
      {240608, 0x6D5810ABu, 0x41088494u, "VirTool.DOS32.Racc.240608"},
  };
  for (const auto& c : cases) {
    FakePlatform fake;
    std::string data = MakeFile(c.size, c.head_sum, c.crc);
    ASSERT_EQ(HeadSumOf(data), static_cast<int32_t>(c.head_sum));
    fake.AddFile("sample.exe", data);
    EXPECT_EQ(Lookup("sample.exe", c.size, HeadSumOf(data)), c.expected) << c.expected;
    EXPECT_EQ(fake.OpenCount(), 1) << c.expected;
    EXPECT_EQ(fake.OpenFiles(), 0) << c.expected;
  }
}

TEST(Win32TableTest, FilesThatMissARowGiveNothing) {
  struct Case {
    const char* what;
    bool file;         // the file exists
    int32_t size;
    uint32_t head_sum;
    uint32_t crc;      // of the file
    int opens;         // reads of the file
  } cases[] = {
      {"size and head sum match, the CRC differs", true, 73728, 0x26632000u, 0x22514828u, 1},
      {"size matches, the head sum does not", true, 73728, 0x26632001u, 0x22514827u, 0},
      {"head sum matches, the size does not", true, 73729, 0x26632000u, 0x22514827u, 0},
      {"a row's values mixed from two rows", true, 56, 0x26632000u, 0x22514827u, 0},
      {"the file cannot be read", false, 4096, 0x60046000u, 0x021959DAu, 1},
  };
  for (const auto& c : cases) {
    FakePlatform fake;
    if (c.file) fake.AddFile("sample.exe", MakeFile(c.size, c.head_sum, c.crc));
    EXPECT_EQ(Lookup("sample.exe", c.size, static_cast<int32_t>(c.head_sum)), "") << c.what;
    EXPECT_EQ(fake.OpenCount(), c.opens) << c.what;
  }
}

TEST(Win32TableTest, RowsKeepTheirOrderAndNameLimit) {
  ASSERT_EQ(kWin32TableRows, 7);
  EXPECT_STREQ(Win32Table[0].Name, "IWorm.Scrambler");
  EXPECT_STREQ(Win32Table[kWin32TableRows - 1].Name, "VirTool.DOS32.Racc");
  for (int i = 0; i < kWin32TableRows; ++i) EXPECT_LE(strlen(Win32Table[i].Name), 60u);
  EXPECT_EQ(kWin32KnownFiles, 5234);
}

}  // namespace
