// The Win32 table's export, its conversion into the indexed binary file and
// the developer log, on the in-memory platform.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engines/executable/win32_table.h"
#include "engines/executable/win32_table_tools.h"
#include "support/build_flavour.h"
#include "testlib/fake_platform.h"

namespace {

// Drives the exporter, converter, index writer and log writer through files held in a
// FakePlatform, then compares the resulting bytes. ReadRecord and Le32 decode the binary file on
// their own, so the expected values do not come from the converter. The fixture points the tools
// at one directory before each test and clears it afterwards. Where a test needs a fresh start it
// constructs a second FakePlatform, and relies on the tools using that one from then on.
const std::string kEol = kLineEnd;

ShortString SS(const std::string& s) { return ShortString(s.data(), s.size()); }

// The tools' directory in the fake: the fixed one of the DOS build, a set
// one in the Linux build.
class Win32ToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if constexpr (kDosBuild) {
      dir_ = "c:\\tp\\exe\\";
    } else {
      dir_ = "/dev/w32/";
      // Passed without the final slash that dir_ carries: the tools have to add it, or the paths
      // built by F would not match theirs.
      SetWin32ToolDir("/dev/w32");
    }
    fp_.AddDir(dir_.substr(0, dir_.size() - 1));
  }
  // The tool directory outlives the fixture object, so it is emptied here to keep one test's
  // setting from reaching the next.
  void TearDown() override { SetWin32ToolDir(""); }
  std::string F(const std::string& name) const { return dir_ + name; }

  FakePlatform fp_;
  std::string dir_;
};

// Builds the value from the highest byte down, so bytes 04 03 02 01 give 0x01020304. Needs four
// bytes from At on; callers check the file size first.
uint32_t Le32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int k = 3; k >= 0; --k) v = v * 256 + static_cast<unsigned char>(s[at + k]);
  return v;
}

struct Record {
  uint32_t key, size, head_sum, crc;
  std::string name;
  int filler;
};

// Record I of a binary file, its name area unscrambled.
Record ReadRecord(const std::string& file, size_t i) {
  // Records follow the notice without a gap. Within a record the four numbers take bytes 0 to 15,
  // the name length is byte 16 and the scrambled area starts at byte 17.
  size_t at = kWin32NoticeOffset + strlen(kWin32Notice) + i * kWin32RecordSize;
  Record r{Le32(file, at), Le32(file, at + 4), Le32(file, at + 8), Le32(file, at + 12), "", 0};
  unsigned char area[44];
  // Undoes the scramble in reverse order: first the addend comes off, then the xor with the
  // position. The position counts from 1, which is why area[0] stays unused.
  for (int k = 1; k <= 43; ++k)
    area[k] = static_cast<unsigned char>((static_cast<unsigned char>(file[at + 16 + k]) - kWin32NameAddend) ^ k);
  // The length byte is stored plain. Capping it at 42 keeps the filler in position 43 out of the
  // name.
  int len = static_cast<unsigned char>(file[at + 16]);
  r.name.assign(reinterpret_cast<const char*>(area + 1), std::min(len, 42));
  r.filler = area[43];
  return r;
}

TEST_F(Win32ToolsTest, ExportLineFields) {
  // The initialiser order is size, CRC, head sum, while the line prints key, size, head sum, CRC.
  // Here the key is 7FFFFFFF + 80000002 = 1_00000001, of which 00000001 remains.
  CRCTrjRecord row{0x7FFFFFFF, 0x0000ABCDu, int32_t(0x80000002u), "Trojan.Example"};
  // The sum key wraps at 32 bits; the fields start at 1, 10, 19, 28 and 37.
  EXPECT_EQ(Str(Win32ExportLine(row)), "00000001 7FFFFFFF 80000002 0000ABCD Trojan.Example");
  CRCTrjRecord first = Win32Table[0];
  EXPECT_EQ(Str(Win32ExportLine(first)), "26644000 00012000 26632000 22514827 IWorm.Scrambler");
}

TEST_F(Win32ToolsTest, ExportConvertAndReadBack) {
  ExportWin32Table();
  std::string text = fp_.FileData(F("win32trj.dat"));
  std::string want;
  for (int i = 0; i < kWin32TableRows; ++i) want += Str(Win32ExportLine(Win32Table[i])) + kEol;
  EXPECT_EQ(text, want);

  // An empty file is enough, but it must exist, because the converter does not create one.
  fp_.AddFile(F("win32trj.trj"), "");
  ConvertWin32Table();
  EXPECT_EQ(fp_.Console(), "i=0 iores=0" + kEol + "i=0 iores=0" + kEol);
  std::string bin = fp_.FileData(F("win32trj.trj"));
  size_t first = kWin32NoticeOffset + strlen(kWin32Notice);
  ASSERT_EQ(bin.size(), first + kWin32TableRows * kWin32RecordSize);
  EXPECT_EQ(bin.substr(kWin32NoticeOffset, strlen(kWin32Notice)), kWin32Notice);

  uint32_t index[16] = {};
  for (int i = 0; i < kWin32TableRows; ++i) {
    SCOPED_TRACE(i);
    const CRCTrjRecord& row = Win32Table[i];
    Record r = ReadRecord(bin, i);
    EXPECT_EQ(r.key, static_cast<uint32_t>(row.Size) + static_cast<uint32_t>(row.HeadSum));
    EXPECT_EQ(r.size, static_cast<uint32_t>(row.Size));
    EXPECT_EQ(r.head_sum, static_cast<uint32_t>(row.HeadSum));
    EXPECT_EQ(r.crc, row.Crc);
    EXPECT_EQ(r.name, std::string(row.Name).substr(0, 42));
    EXPECT_EQ(r.filler, 0);
    // The top hex digit of the key selects the index entry: 26644000 goes to entry 2. Only the
    // first record with a digit is entered, and 0 can mean "none" because no record starts at
    // offset 0.
    int d = static_cast<int>(r.key >> 28);
    if (index[d] == 0) index[d] = static_cast<uint32_t>(first + i * kWin32RecordSize);
  }
  for (int d = 0; d < 16; ++d) EXPECT_EQ(Le32(bin, 4 * d), index[d]) << d;
}

TEST_F(Win32ToolsTest, ConvertOfASortedTextWithOddLines) {
  const std::string name50(50, 'n');
  const std::vector<std::string> lines = {
      "0000000A 00000001 00000009 DEADBEEF Zero.One",
      "3000000A 00000002 00000009 00000001 Three.One",
      "3FFFFFFF 00000003 00000009 00000002 Three.Two",
      "A0000000 00000004 00000009 00000003 " + name50,
      "f0000001 0000zz05 00000009 00000004 Bad.Field",  // lower case, a bad field
      "",                                               // an empty line: a record of zeros
      "Z1234567 00000006",                              // no hex digit first: index 0
  };
  std::string text;
  for (const auto& l : lines) text += l + kEol;
  fp_.AddFile(F("win32trj.dat"), text);
  fp_.AddFile(F("win32trj.trj"), std::string(10000, 'x'));  // an older, longer file
  ConvertWin32Table();
  std::string bin = fp_.FileData(F("win32trj.trj"));
  size_t first = kWin32NoticeOffset + strlen(kWin32Notice);
  ASSERT_EQ(bin.size(), first + lines.size() * kWin32RecordSize);  // nothing of it stays behind

  struct Want {
    uint32_t key, size, crc;
    std::string name;
  };
  const std::vector<Want> want = {
      {0x0000000A, 1, 0xDEADBEEF, "Zero.One"}, {0x3000000A, 2, 1, "Three.One"},
      {0x3FFFFFFF, 3, 2, "Three.Two"},         {0xA0000000, 4, 3, name50.substr(0, 42)},
      {0xF0000001, 0, 4, "Bad.Field"},         {0, 0, 0, ""},
      {0, 6, 0, ""},
  };
  // Fields that are missing or hold a bad digit read as 0 without shifting the others: the
  // "Z1234567" line loses its key but keeps size 6.
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    Record r = ReadRecord(bin, i);
    EXPECT_EQ(r.key, want[i].key);
    EXPECT_EQ(r.size, want[i].size);
    EXPECT_EQ(r.crc, want[i].crc);
    EXPECT_EQ(r.name, want[i].name);
    EXPECT_EQ(r.filler, 0);
  }
  auto at = [&](int i) { return static_cast<uint32_t>(first + i * kWin32RecordSize); };
  // Digit 3 points at record 1, not 2, since the first one wins. Records 5 and 6 have key 0, but
  // entry 0 already belongs to record 0.
  const uint32_t index[16] = {at(0), 0, 0, at(1), 0, 0, 0, 0, 0, 0, at(3), 0, 0, 0, 0, at(4)};
  for (int d = 0; d < 16; ++d) EXPECT_EQ(Le32(bin, 4 * d), index[d]) << d;
  // The scramble: character k of the name is (c xor k) + the addend.
  size_t name_at = first + 16;
  EXPECT_EQ(static_cast<unsigned char>(bin[name_at]), 8);  // the length byte stays
  EXPECT_EQ(static_cast<unsigned char>(bin[name_at + 1]), static_cast<unsigned char>(('Z' ^ 1) + kWin32NameAddend));
  // The zero filler is scrambled as well, so it is stored as 43 plus the addend.
  EXPECT_EQ(static_cast<unsigned char>(bin[name_at + 43]), static_cast<unsigned char>((0 ^ 43) + kWin32NameAddend));
}

TEST_F(Win32ToolsTest, ConvertNeedsAnExistingBinaryFile) {
  ExportWin32Table();
  ConvertWin32Table();
  EXPECT_FALSE(fp_.HasFile(F("win32trj.trj")));
  EXPECT_EQ(fp_.Console(), "i=0 iores=2" + kEol + "i=0 iores=6" + kEol);
  // Without the text file the binary file holds the empty index and the
  // notice.
  FakePlatform fp;
  // The three old bytes must vanish. The 64 zeros are 16 index entries of four bytes, all unset.
  fp.AddFile(F("win32trj.trj"), "old");
  ConvertWin32Table();
  EXPECT_EQ(fp.FileData(F("win32trj.trj")), std::string(64, '\0') + kWin32Notice);
}

TEST_F(Win32ToolsTest, IndexWriterLeavesTheRestOfTheFile) {
  fp_.AddFile(F("win32trj.trj"), std::string(100, 'r'));
  uint32_t index[16];
  // From d = 1 on the four bytes of each entry differ, so a wrong byte order shows up.
  for (int d = 0; d < 16; ++d) index[d] = 0x01020304u * static_cast<uint32_t>(d);
  WriteWin32TableIndex(index);
  std::string bin = fp_.FileData(F("win32trj.trj"));
  // 64 index bytes are overwritten in place and the other 36 must survive, so the writer may not
  // truncate the file.
  ASSERT_EQ(bin.size(), 100u);
  for (int d = 0; d < 16; ++d) EXPECT_EQ(Le32(bin, 4 * d), index[d]);
  EXPECT_EQ(bin.substr(64), std::string(36, 'r'));
  FakePlatform fp;  // no file: nothing made
  WriteWin32TableIndex(index);
  EXPECT_FALSE(fp.HasFile(F("win32trj.trj")));
}

TEST_F(Win32ToolsTest, DeveloperLogLines) {
  fp_.AddFile(F("virscan.w32"), "first" + kEol);
  const std::string dir = kDosBuild ? "C:\\SAMPLES\\" : "/samples/";
  // Directory and extension are dropped and the name is padded to 32 columns: 7 letters plus 25
  // blanks. The 40-letter name below is cut to 32, leaving no blank before the flags.
  AppendW32Log(SS(dir + "dropper.exe"), "Win32.Generic, Flags=16/C+0/SubBP");
  AppendW32Log(SS(dir + std::string(40, 'L') + ".dll"), "Win32.CIH, Flags=PE");
  AppendW32Log("x", "Flags: abcdefghij");  // no ", Flags=": from character 8
  AppendW32Log("y", "");
  EXPECT_EQ(fp_.FileData(F("virscan.w32")), "first" + kEol + "dropper" + std::string(25, ' ') + "16/C+0/SubBP" +
                                                kEol + std::string(32, 'L') + "PE" + kEol + "x" +
                                                std::string(31, ' ') + "abcdefghij" + kEol + "y" +
                                                std::string(31, ' ') + kEol);
  FakePlatform fp;  // no log: nothing made
  AppendW32Log("z.exe", "Win32.X, Flags=1");
  EXPECT_FALSE(fp.HasFile(F("virscan.w32")));
}

TEST_F(Win32ToolsTest, TheDirectoryOfEachBuild) {
  // The DOS build ignores this setting. Elsewhere a missing slash is added, an existing one is not
  // doubled, and an empty directory stays empty instead of becoming the root.
  SetWin32ToolDir("/elsewhere");
  if constexpr (kDosBuild) {
    EXPECT_EQ(Str(Win32ToolDir()), "c:\\tp\\exe\\");
  } else {
    EXPECT_EQ(Str(Win32ToolDir()), "/elsewhere/");
    SetWin32ToolDir("rel/");
    EXPECT_EQ(Str(Win32ToolDir()), "rel/");
    SetWin32ToolDir("");
    EXPECT_EQ(Str(Win32ToolDir()), "");
  }
}

}  // namespace
