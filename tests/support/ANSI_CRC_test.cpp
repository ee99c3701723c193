/*
 * Tests TCrc against fixed values and a table-free CRC computed here, and watches how it goes
 * about its file access. RecordingPlatform notes the file mode at each open and the bytes
 * delivered by each read, so block sizes, retries and restored modes can be checked beside the
 * results. A replaced nothrow operator new[] lets one test run Init out of memory. The tests set
 * up the fake platform first, then call Init before the other methods of the TCrc object.
 */
#include "support/ANSI_CRC.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "support/build_flavour.h"
#include "support/constant.h"
#include "testlib/fake_platform.h"

// When set, the next nothrow array allocation fails, as when the heap is
// exhausted; every other allocation is served as usual.
static bool g_fail_next_nothrow_array_new = false;

// This replaces the operator for the whole test program, so it keeps the standard contract: null
// on failure and no exception, which noexcept would turn into termination. Forwarding to the
// ordinary operator new[] keeps the memory fit for the usual delete[].
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  if (g_fail_next_nothrow_array_new) {
    // The flag clears itself, so code that runs after the failure gets memory again.
    g_fail_next_nothrow_array_new = false;
    return nullptr;
  }
  try {
    return ::operator new[](n);
  } catch (...) {
    return nullptr;
  }
}

namespace {

// A fake that records the file-open mode of every open and the size of
// every read request.
class RecordingPlatform : public FakePlatform {
 public:
  int OpenRead(const ShortString& name, FileHandle* f) override {
    modes_at_open.push_back(FileMode());
    return FakePlatform::OpenRead(name, f);
  }
  int Read(FileHandle f, void* buf, uint32_t count, uint32_t* got) override {
    int rc = FakePlatform::Read(f, buf, count, got);
    // The bytes delivered are stored, not those asked for, so the read at the end of the file adds
    // a 0. The entry is made before the failure test: with fail_read_after = 1 the first read
    // passes and the second, now size 2, fails.
    reads.push_back(*got);
    if (fail_read_after >= 0 && static_cast<int>(reads.size()) > fail_read_after) {
      *got = 0;
      return kIoReadError;
    }
    return rc;
  }
  std::vector<uint8_t> modes_at_open;
  std::vector<uint32_t> reads;
  int fail_read_after = -1;  // reads after this many fail
};

std::string FilePath(const char* name) {
  return kDosBuild ? std::string("C:\\DATA\\") + name : std::string("/data/") + name;
}

// The reflected CRC-32 of Data computed bit by bit.
uint32_t BitwiseCrc(const std::string& data, uint32_t poly) {
  // Working without a table keeps the expected value independent of CrcTable. Empty data gives
  // ~FFFFFFFFh = 0.
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : data) {
    crc ^= b;
    for (int i = 0; i < 8; ++i) crc = (crc & 1) ? (crc >> 1) ^ poly : crc >> 1;
  }
  return ~crc;
}

std::string Pattern(size_t n) {
  std::string s(n, '\0');
  // i * 131 alone repeats every 256 bytes; i / 7 breaks that period, so swapped or repeated blocks
  // change the CRC.
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
  return s;
}

TEST(AnsiCrcTest, InitBuildsTheTable) {
  FakePlatform fake;
  for (uint32_t poly : {0u, 0xDEBB20E3u, 0xEDB88320u}) {
    TCrc crc;
    crc.Init(poly);
    uint32_t want = poly ? poly : 0xEDB88320u;
    EXPECT_EQ(crc.CrcTable[0], 0u);
    // Entry 128 shows the polynomial in use: seven shifts bring 80h down to 1, and the eighth
    // drops that bit and XORs in the polynomial.
    EXPECT_EQ(crc.CrcTable[128], want);
    EXPECT_NE(crc.Buffer, nullptr);
    EXPECT_FALSE(crc.ShowProgress);
    EXPECT_EQ(crc.SpinCount, 0);
    EXPECT_EQ(crc.GetBytesRead(), 0);
    crc.Done();
    EXPECT_EQ(crc.Buffer, nullptr);
  }
}

TEST(AnsiCrcTest, InitOutOfMemoryIsARuntimeError) {
  FakePlatform fake;
  TCrc crc;
  g_fail_next_nothrow_array_new = true;
  EXPECT_EQ(fake.ExpectExit([&] { crc.Init(0); }), 203);
  g_fail_next_nothrow_array_new = false;
  const std::string out = fake.Console();
  const std::string head = "Runtime error 203 at $";
  ASSERT_EQ(out.size(), head.size() + 8 + std::string(kLineEnd).size()) << out;
  EXPECT_EQ(out.substr(0, head.size()), head);
  // The address varies, so its form is checked: exactly eight upper-case hex digits after the "$".
  EXPECT_EQ(out.find_first_not_of("0123456789ABCDEF", head.size()), head.size() + 8) << out;
  EXPECT_EQ(out.substr(head.size() + 8), kLineEnd);
}

TEST(AnsiCrcTest, FileCrcValues) {
  struct Case {
    const char* what;
    std::string data;
    uint32_t poly;
    uint32_t want;
  };
  // The lengths lie around the block size of 10240: exactly one block, one byte more, and 25000 =
  // 2 * 10240 + 4520.
  const std::vector<Case> cases = {
      {"check value, Poly 0", "123456789", 0, 0xCBF43926u},
      {"check value, Poly DEBB20E3", "123456789", 0xDEBB20E3u, 0x960DE1BCu},
      {"empty, Poly 0", "", 0, 0},
      {"empty, Poly DEBB20E3", "", 0xDEBB20E3u, 0},
      {"one block", Pattern(10240), 0, BitwiseCrc(Pattern(10240), 0xEDB88320u)},
      {"two blocks", Pattern(10241), 0, BitwiseCrc(Pattern(10241), 0xEDB88320u)},
      {"three blocks", Pattern(25000), 0xDEBB20E3u, BitwiseCrc(Pattern(25000), 0xDEBB20E3u)},
  };
  for (const auto& c : cases) {
    RecordingPlatform fake;
    fake.AddFile(FilePath("F.BIN"), c.data);
    TCrc crc;
    crc.Init(c.poly);
    EXPECT_EQ(crc.FileCrc(FilePath("F.BIN").c_str()), c.want) << c.what;
    crc.Done();
    EXPECT_EQ(fake.OpenFiles(), 0) << c.what;
    for (uint32_t got : fake.reads) EXPECT_LE(got, 10240u) << c.what;
    // Full blocks and then a read that delivers nothing.
    size_t blocks = (c.data.size() + 10239) / 10240;
    EXPECT_EQ(fake.reads.size(), blocks + 1) << c.what;
  }
}

TEST(AnsiCrcTest, BlockSizeDoesNotChangeTheResult) {
  const std::string data = Pattern(10241);
  RecordingPlatform fake;
  fake.AddFile(FilePath("A.BIN"), data.substr(0, 10240));
  fake.AddFile(FilePath("B.BIN"), data);
  TCrc crc;
  crc.Init(0xDEBB20E3u);
  EXPECT_EQ(crc.FileCrc(FilePath("A.BIN").c_str()), BitwiseCrc(data.substr(0, 10240), 0xDEBB20E3u));
  EXPECT_EQ(fake.reads, (std::vector<uint32_t>{10240, 0}));
  fake.reads.clear();
  // The same object is used again, so a register carried over from A.BIN would spoil this value.
  EXPECT_EQ(crc.FileCrc(FilePath("B.BIN").c_str()), BitwiseCrc(data, 0xDEBB20E3u));
  EXPECT_EQ(fake.reads, (std::vector<uint32_t>{10240, 1, 0}));
  crc.Done();
}

TEST(AnsiCrcTest, OpenRetriesAndFileMode) {
  struct Case {
    const char* what;
    bool exists;
    int failures;
    int error;
    int want_opens;
    bool want_read;
  };
  // One attempt and up to ten retries: ten failures still succeed on the eleventh open, eleven
  // give up. This holds for the sharing violation; the access error ends it at once.
  const std::vector<Case> cases = {
      {"opens at once", true, 0, kIoSharingViolation, 1, true},
      {"opens on the third attempt", true, 2, kIoSharingViolation, 3, true},
      {"opens on the eleventh attempt", true, 10, kIoSharingViolation, 11, true},
      {"162 eleven times", true, 11, kIoSharingViolation, 11, false},
      {"162 for ever", true, 1000, kIoSharingViolation, 11, false},
      {"other errors are not retried", true, 5, kIoAccessDenied, 1, false},
      {"missing file", false, 0, 0, 1, false},
  };
  for (const auto& c : cases) {
    RecordingPlatform fake;
    if (c.exists) {
      FakePlatform::File& f = fake.AddFile(FilePath("X.EXE"), "123456789");
      f.open_failures = c.failures;
      f.open_error = c.error;
    }
    fake.SetFileMode(kFileModeReadDenyNone);
    TCrc crc;
    crc.Init(0);
    uint32_t got = crc.FileCrc(FilePath("X.EXE").c_str());
    EXPECT_EQ(got, c.want_read ? 0xCBF43926u : 0xFFFFFFFFu) << c.what;
    EXPECT_EQ(fake.OpenCount(), c.want_opens) << c.what;
    EXPECT_EQ(fake.OpenFiles(), 0) << c.what;
    EXPECT_EQ(fake.reads.empty(), !c.want_read) << c.what;
    // Opens use read-only mode whatever the caller had set, and the caller's mode is back
    // afterwards, on failure as well.
    for (uint8_t m : fake.modes_at_open) EXPECT_EQ(m, kFileModeReadOnly) << c.what;
    EXPECT_EQ(fake.FileMode(), kFileModeReadDenyNone) << c.what;
    EXPECT_EQ(fake.Console(), "") << c.what;
    crc.Done();
  }
}

TEST(AnsiCrcTest, ReadErrorEndsTheReading) {
  const std::string data = Pattern(30000);
  RecordingPlatform fake;
  fake.AddFile(FilePath("R.BIN"), data);
  fake.fail_read_after = 1;  // the second block fails
  TCrc crc;
  crc.Init(0);
  // The result covers the 10240 bytes read before the error and is not the FFFFFFFFh of a failed
  // open.
  EXPECT_EQ(crc.FileCrc(FilePath("R.BIN").c_str()), BitwiseCrc(data.substr(0, 10240), 0xEDB88320u));
  EXPECT_EQ(fake.OpenFiles(), 0);
  EXPECT_EQ(fake.FileMode(), kFileModeReadWrite);
  crc.Done();
}

TEST(AnsiCrcTest, SpinnerOnlyWithShowProgress) {
  FakePlatform fake;
  fake.AddFile(FilePath("S.BIN"), "abc");
  TCrc crc;
  crc.Init(0);
  crc.Spin();
  crc.FileCrc(FilePath("S.BIN").c_str());
  EXPECT_EQ(fake.Console(), "");
  EXPECT_EQ(crc.SpinCount, 0);

  crc.ShowProgress = true;
  for (int i = 0; i < 4; ++i) crc.Spin();
  // Each step writes one sign and a backspace; after four the cycle starts over, which the "|" of
  // the next check shows.
  EXPECT_EQ(fake.Console(), "|\b/\b-\b\\\b");
  fake.ClearConsole();
  crc.FileCrc(FilePath("S.BIN").c_str());  // one step, then the spinner is erased
  EXPECT_EQ(fake.Console(), "|\b \b");
  fake.ClearConsole();
  crc.FileCrc(FilePath("MISSING.BIN").c_str());  // no step, still erased
  EXPECT_EQ(fake.Console(), " \b");
  crc.Done();
}

TEST(AnsiCrcTest, FileHeadSum) {
  struct Case {
    const char* what;
    bool exists;
    std::string data;
  };
  const std::vector<Case> cases = {
      {"32 bytes", true, Pattern(32)},
      {"longer file", true, Pattern(100)},
      {"short file", true, "\x01\x02\x03"},
      {"empty file", true, ""},
      {"missing file", false, ""},
  };
  for (const auto& c : cases) {
    FakePlatform fake;
    if (c.exists) fake.AddFile(FilePath("H.BIN"), c.data);
    TCrc crc;
    crc.Init(0);
    // A short file sums just the bytes it has: 01 02 03 gives (1 * 2 + 2) * 2 + 3 = 11.
    uint32_t want = 0;
    for (size_t i = 0; i < c.data.size() && i < 32; ++i)
      want = want * 2u + static_cast<uint8_t>(c.data[i]);
    int32_t got = crc.FileHeadSum(FilePath("H.BIN").c_str());
    EXPECT_EQ(static_cast<uint32_t>(got), want) << c.what;
    // Sum32x2 counts bytes past the end as 0 and goes on doubling, so the two are compared from 32
    // bytes on.
    if (c.data.size() >= 32) {
      ByteSpan s;
      s.data = reinterpret_cast<const uint8_t*>(c.data.data());
      s.len = static_cast<int32_t>(c.data.size());
      EXPECT_EQ(got, Sum32x2(s)) << c.what;
    }
    EXPECT_EQ(fake.OpenFiles(), 0) << c.what;
    crc.Done();
  }
}

}  // namespace
