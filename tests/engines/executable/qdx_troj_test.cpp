/*
 * Loads signature lists from a fake file system with TrojanInit, then asks CheckTrojanList to name
 * 32-byte heads. In a list, a key line holds a head in hex and the line after it holds the name.
 * Loading takes in the signatures; the name is looked up later, in a list file, by the whole key.
 * Some tests therefore count file opens, to tell a head that matched but got no name from one that
 * did not match. The loaded list, TrojanCount and szParam0 are global, so the fixture resets them
 * around each test.
 */
#include "engines/executable/qdx_troj.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "support/build_flavour.h"
#include "support/k_utils.h"
#include "testlib/fake_platform.h"
#include "testlib/sigfile_builder.h"

namespace {

const std::string kLe = kLineEnd;

using Head = std::vector<uint8_t>;

// 32 bytes: Fill, with the given bytes at the front.
Head MakeHead(std::initializer_list<int> front, uint8_t fill = 0x11) {
  // The copy below has no bounds check, so front may hold at most 32 values.
  Head h(32, fill);
  int i = 0;
  for (int b : front) h[i++] = static_cast<uint8_t>(b);
  return h;
}

// Gives the key line for a head: two digits a byte, so 64 characters for 32 bytes.
std::string HexOf(const Head& h, bool upper = true) {
  std::string s;
  char buf[3];
  for (uint8_t b : h) {
    snprintf(buf, sizeof(buf), upper ? "%02X" : "%02x", b);
    s += buf;
  }
  return s;
}

class TrojanListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_param0_ = szParam0;
    // The name lookup also tries a .trj file named like the program, so this path fixes where a
    // test must put one.
    szParam0 = kDosBuild ? "C:\\TOOLS\\ZERKON.EXE" : "/opt/zerkon/zerkon";
    TrojanDone();
    TrojanCount = 0;
  }
  void TearDown() override {
    TrojanDone();
    TrojanCount = 0;
    szParam0 = saved_param0_;
  }
  std::string Check(const Head& h) { return Str(CheckTrojanList(h.data())); }

  FakePlatform fake_;
  ShortString saved_param0_;
};

TEST_F(TrojanListTest, Int26TestComesFirst) {
  // CD 26 at bytes 2 and 3 is the instruction INT 26h. The second head differs in its MZ start,
  // which exempts it from the built-in test.
  const Head int26 = MakeHead({'X', 0x00, 0xCD, 0x26});
  const Head int26_mz = MakeHead({'M', 'Z', 0xCD, 0x26});
  // Without any list.
  TrojanInit();
  EXPECT_EQ(TrojanCount, 0);
  EXPECT_EQ(Check(int26), "One_Half.Int26 Trojan");
  EXPECT_EQ(Check(int26_mz), "");
  EXPECT_EQ(Check(MakeHead({'X', 0x00, 0xCD, 0x27})), "");
  // With a list that holds both heads.
  AddSigFile(fake_, "trj",
             BuildSigFile({{HexOf(int26), "Listed.A"}, {HexOf(int26_mz), "Listed.MZ"}}));
  TrojanInit();
  EXPECT_EQ(TrojanCount, 2);
  // The built-in name wins over Listed.A, while the MZ head falls through to the list.
  EXPECT_EQ(Check(int26), "One_Half.Int26 Trojan");
  EXPECT_EQ(Check(int26_mz), "Listed.MZ");
}

TEST_F(TrojanListTest, LoadsAndNamesSignatures) {
  const Head a = MakeHead({0x4D, 0x5A, 0x90, 0x00}, 0x20);
  const Head b = MakeHead({0x4D, 0x5A, 0x50, 0x00}, 0xFF);
  Head c = a;
  c[31] = 0x21;
  std::string line63 = HexOf(c).substr(0, 62) + "7";  // the 32nd pair is one digit
  Head c7 = c;
  c7[31] = 0x07;
  struct Case {
    const char* what;
    Head head;
    std::string expected;
  } cases[] = {
      {"first record", a, "Trojan.Alpha"},
      {"second record; the key line with more than 64 characters is never named", b,
       "Backdoor.Beta"},
      {"not in the list", MakeHead({1, 2, 3, 4}), ""},
  };
  AddSigFile(fake_, "trj",
             BuildSigFileLines({HexOf(a), SigNameLine("Trojan.Alpha"), HexOf(b) + "EXTRA",
                                SigNameLine("Never.Named"), HexOf(b),
                                SigNameLine("Backdoor.Beta"), line63, SigNameLine("Short.Line")}));
  TrojanInit();
  // The key line with EXTRA and the 63-character line both count as signatures, though neither can
  // give a name.
  EXPECT_EQ(TrojanCount, 4);
  EXPECT_EQ(fake_.OpenFiles(), 0);
  for (const auto& k : cases) EXPECT_EQ(Check(k.head), k.expected) << k.what;
  // The 63-character key line holds 7 as its last byte: the head matches
  // the signature, and the lookup of the whole line then finds nothing. The
  // lookup reads the list anew when files have no identity to keep it by.
  fake_.SetIdentifyFiles(false);
  // One open more means that exactly one signature matched and its name was looked up; a head
  // without a match would leave the count unchanged.
  int before = fake_.OpenCount();
  EXPECT_EQ(Check(c7), "");
  EXPECT_EQ(fake_.OpenCount() - before, 1);
}

// The loader reads hex digits of either case, but the lookup compares text with an upper-case key,
// so the lower-case line is not found.
TEST_F(TrojanListTest, LowerCaseHexLoadsButIsNeverNamed) {
  const Head h = MakeHead({0x4D, 0x5A, 0xAB, 0xCD}, 0xEF);
  AddSigFile(fake_, "trj", BuildSigFile({{HexOf(h, false), "Lower.Case"}}));
  TrojanInit();
  EXPECT_EQ(TrojanCount, 1);
  fake_.SetIdentifyFiles(false);
  int before = fake_.OpenCount();
  EXPECT_EQ(Check(h), "");
  EXPECT_EQ(fake_.OpenCount() - before, 1);  // matched, then looked up
}

TEST_F(TrojanListTest, EqualSumsAreSettledByTheWholeKey) {
  // The same shift-add sum and bytes 2 and 3: 1*2 + 0 == 0*2 + 2 at the end.
  Head listed = MakeHead({0x4D, 0x5A, 0x10, 0x20}, 0x00);
  listed[30] = 1;
  Head twin = listed;
  twin[30] = 0;
  twin[31] = 2;
  // Two records of the same head: each match repeats the lookup.
  AddSigFile(fake_, "trj",
             BuildSigFile({{HexOf(listed), "Twin.Listed"}, {HexOf(listed), "Twin.Again"}}));
  TrojanInit();
  ASSERT_EQ(TrojanCount, 2);
  fake_.SetIdentifyFiles(false);
  int before = fake_.OpenCount();
  EXPECT_EQ(Check(listed), "Twin.Listed");
  // Two opens for one call: the search goes on after the first named match, and the second record
  // causes its own lookup.
  EXPECT_EQ(fake_.OpenCount() - before, 2);
  EXPECT_EQ(Check(twin), "");
  // The twin passes the sum test for both records, hence two more opens, but its own key ends in
  // 0002 where the listed one ends in 0100, so no name is found.
  EXPECT_EQ(fake_.OpenCount() - before, 4);
}

TEST_F(TrojanListTest, FallbackFileGivesTheSignaturesOnly) {
  const Head h = MakeHead({0x4D, 0x5A, 0x33, 0x44}, 0x55);
  const Head other = MakeHead({0x4D, 0x5A, 0x66, 0x77}, 0x88);
  fake_.AddFile(kTrojanFallbackFile,
                BuildSigFile({{HexOf(h), "From.Fallback"}, {HexOf(other), "Only.Fallback"}}));
  // "virscan.trj" is missing; the names come from the file named like the
  // program, which the name lookup finds first.
  const std::string beside = kDosBuild ? "C:\\TOOLS\\ZERKON.trj" : "/opt/zerkon/zerkon.trj";
  fake_.AddFile(beside, BuildSigFile({{HexOf(h), "From.Beside"}}));
  TrojanInit();
  EXPECT_EQ(TrojanCount, 2);
  EXPECT_EQ(Check(h), "From.Beside");
  // The signature of this head was loaded from the fallback file, but the file beside the program
  // is the one searched for names and does not hold it.
  EXPECT_EQ(Check(other), "");
}

TEST_F(TrojanListTest, MissingOrEmptyListsStayEmpty) {
  struct Case {
    const char* what;
    bool present;
    std::string file;
    int open_failures;
  } cases[] = {
      {"no file", false, "", 0},
      {"file does not open", true, BuildSigFile({{HexOf(MakeHead({})), "X"}}), 1},
      {"only the header", true, BuildSigFile({}), 0},
      {"only one header line", true, "title" + kLe, 0},
      {"an empty file", true, "", 0},
  };
  for (const auto& c : cases) {
    FakePlatform fake;
    if (c.present) fake.AddFile("virscan.trj", c.file).open_failures = c.open_failures;
    // ExpectExit gives no value when the body returns normally, so a missing or unreadable list
    // must neither end the run nor print anything.
    auto code = fake.ExpectExit([] { TrojanInit(); });
    EXPECT_FALSE(code.has_value()) << c.what;
    EXPECT_EQ(TrojanCount, 0) << c.what;
    EXPECT_EQ(fake.Console(), "") << c.what;
    // This head is the one listed in the "does not open" case, so an empty result there shows that
    // its record was not loaded.
    EXPECT_EQ(Str(CheckTrojanList(MakeHead({}).data())), "") << c.what;
  }
}

// Makes n key and name line pairs. The index goes into the first two bytes, low byte first, so the
// heads differ: i = 2759 (0AC7h) starts with C7 0A.
std::vector<std::string> Records(int n) {
  std::vector<std::string> lines;
  for (int i = 0; i < n; ++i) {
    lines.push_back(HexOf(MakeHead({i & 0xFF, i >> 8})));
    lines.push_back("00");
  }
  return lines;
}

TEST_F(TrojanListTest, BrokenListsEndTheRunWithCode4) {
  // The message is followed by the offending key line on a line of its own; for the blank line
  // that leaves two line ends in a row.
  const std::string corrupt = "Trojan-Init: Corrupted signature file VIRSCAN.TRJ! String:";
  const std::string too_many = Str(TitleLine("Program abnormal aborted!")) + kLe +
                               "Too much signatures in the file VIRSCAN.TRJ! Max. "
                               "signatures=2760 -> Constant!" + kLe;
  std::vector<std::string> with_blank = Records(3);
  with_blank.push_back("");
  std::string good_key = HexOf(MakeHead({}));
  struct Case {
    const char* what;
    std::string file;
    std::string screen_start;  // empty: loads
    int count;                 // when it loads
  } cases[] = {
      {"exactly 2760 signatures", BuildSigFileLines(Records(2760)), "", 2760},
      {"2761 signatures", BuildSigFileLines(Records(2761)), too_many, 0},
      {"an empty line after the last record", BuildSigFileLines(with_blank),
       corrupt + kLe + kLe, 0},
      {"a key line of 62 characters", BuildSigFileLines({good_key.substr(0, 62), "00"}),
       corrupt + kLe + good_key.substr(0, 62) + kLe, 0},
      {"a pair that is not hex", BuildSigFileLines({"G" + good_key.substr(1), "00"}),
       corrupt + kLe + "G" + good_key.substr(1) + kLe, 0},
      {"a bad pair in the second record",
       BuildSigFileLines({good_key, "00", good_key.substr(0, 40) + "1 " + good_key.substr(42),
                          "00"}),
       corrupt + kLe + good_key.substr(0, 40) + "1 " + good_key.substr(42) + kLe, 0},
  };
  for (const auto& c : cases) {
    FakePlatform fake;
    fake.AddFile("virscan.trj", c.file);
    auto code = fake.ExpectExit([] { TrojanInit(); });
    if (c.screen_start.empty()) {
      EXPECT_FALSE(code.has_value()) << c.what;
      EXPECT_EQ(TrojanCount, c.count) << c.what;
      continue;
    }
    // ASSERT rather than EXPECT, because the next line reads the value.
    ASSERT_TRUE(code.has_value()) << c.what;
    EXPECT_EQ(*code, 4) << c.what;
    EXPECT_EQ(fake.Console().substr(0, c.screen_start.size()), c.screen_start) << c.what;
    EXPECT_EQ(fake.PendingKeys(), 0u);
    if (c.screen_start == too_many) {
      // The unit's revision header follows on one more line.
      std::string rest = fake.Console().substr(too_many.size());
      EXPECT_FALSE(rest.empty()) << c.what;
      // The first line end found must also close the output, which proves there is exactly one
      // further line without fixing its text.
      EXPECT_EQ(rest.find(kLe), rest.size() - kLe.size()) << c.what;
    } else {
      EXPECT_EQ(fake.Console(), c.screen_start) << c.what;
    }
    TrojanDone();
  }
}

TEST_F(TrojanListTest, GarbageListsNeverBreakTheLoad) {
  // The fixed seed makes a failing round repeatable.
  std::mt19937 rng(4102);
  // Even rounds draw from these characters, which resemble key lines and so get further into the
  // parser than the raw bytes of odd rounds. 1A is the DOS end-of-file character.
  const char alphabet[] = "0123456789ABCDEFabcdef\r\n\x1aG ";
  for (int round = 0; round < 200; ++round) {
    FakePlatform fake;
    std::string body;
    size_t len = rng() % 800;
    for (size_t i = 0; i < len; ++i)
      body.push_back(round % 2 ? static_cast<char>(rng() & 0xFF)
                               : alphabet[rng() % (sizeof(alphabet) - 1)]);
    // The valid header makes the loader reach the garbage as records; the file beside the program
    // gets the same bytes without one.
    fake.AddFile("virscan.trj", BuildSigFileLines({}) + body);
    fake.AddFile(kDosBuild ? "C:\\TOOLS\\ZERKON.trj" : "/opt/zerkon/zerkon.trj", body);
    fake.PushKey(13);
    auto code = fake.ExpectExit([&] {
      TrojanInit();
      Head h(32);
      for (auto& b : h) b = static_cast<uint8_t>(rng());
      CheckTrojanList(h.data());
    });
    // A normal return is fine too; an exit must carry one of these two codes.
    if (code.has_value()) {
      EXPECT_TRUE(*code == 4 || *code == 9) << "round " << round;
    }
    TrojanDone();
  }
}

}  // namespace
