/*
 * Tests the lookup of names in signature files, from decoding a single hex pair up to the
 * self-test of the installed files. Most tests build a file in memory, place it on a fake platform
 * and compare the name found, or the exit code and console text when the run ends. A file holds
 * two header lines and then pairs of a key line and an encoded name line. The program path and the
 * remembered file locations are global state, which the fixture sets up and clears around each of
 * its tests.
 */
#include "engines/script/signature_db.h"
#include "engines/script/signature_files.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/build_flavour.h"
#include "support/k_utils.h"
#include "testlib/fake_platform.h"
#include "testlib/sigfile_builder.h"

namespace {

const std::string kLe = kLineEnd;

// Owns a fake platform and puts the global program path back afterwards. Tests that end the run
// several times create a local FakePlatform per case instead of using fake_.
class SignatureDbTest : public ::testing::Test {
 protected:
  // No file is placed beside this program path by default, so lookups fall through to the working
  // directory, where the tests put their files.
  void SetUp() override {
    saved_param0_ = szParam0;
    szParam0 = kDosBuild ? "C:\\TOOLS\\ZERKON.EXE" : "/opt/zerkon/zerkon";
  }
  // A located path outlives the lookup that uses it, so without this call a later test could be
  // sent to the path of an earlier one.
  void TearDown() override {
    ForgetSignatureFiles();
    szParam0 = saved_param0_;
  }

  // The defaults ask for a plain lookup: with heur false, or with a count of at most 150, a failed
  // search gives an empty string and no generic name.
  std::string Lookup(const std::string& ext, const std::string& key, int32_t size = 0,
                     uint16_t count = 0, bool heur = false) {
    return Str(GetSigVirusName(ShortString(ext.c_str()), ShortString(key.data(), key.size()), size,
                               count, heur));
  }
  // The full path under which the lookup finds a file of the working directory.
  std::string FoundPath(const std::string& name) { return Str(fake_.ExpandPath(name.c_str())); }

  FakePlatform fake_;
  ShortString saved_param0_;
};

TEST(SignatureDbDecodeTest, HexPairsAreOneOrTwoDigitsOfEitherCase) {
  struct Case {
    const char* text;
    bool ok;
    int value;
  } cases[] = {
      {"00", true, 0},   {"fF", true, 255}, {"a", true, 10},  {"7E", true, 0x7E},
      {"", false, 0},    {"G0", false, 0},  {"1 ", false, 0}, {" 1", false, 0},
      {"123", false, 0}, {"-1", false, 0},
  };
  for (const auto& c : cases) {
    // The start value equals none of the expected ones, so a call that reports success without
    // writing the result fails the test.
    uint8_t v = 0xAA;
    EXPECT_EQ(HexPairValue(c.text, &v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

// The first hex pair of a name line is its key and the pairs after it are data. The last case
// swaps a good key pair for "ZZ" on a line encoded with key 0 and still gets the name, whereas a
// bad data pair makes the whole line fail.
TEST(SignatureDbDecodeTest, NameLinesDecodeOrFailOnBadDataPairs) {
  std::string good = SigNameLine("Worm.Sample", 0x33);
  std::string lower = good;
  for (char& ch : lower) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
  struct Case {
    std::string line;
    bool ok;
    std::string name;
  } cases[] = {
      {"", true, ""},
      {"5A", true, ""},
      {"5A1", true, ""},                      // fewer than four characters
      {good, true, "Worm.Sample"},
      {lower, true, "Worm.Sample"},           // either case
      {good + "7", true, "Worm.Sample"},      // a last odd character is ignored
      {"5A0G", false, ""},                    // a data pair is not hex
      {good + "Z1", false, ""},               // the bad pair may come last
      {"ZZ" + SigNameLine("Key.Zero", 0).substr(2), true, "Key.Zero"},  // bad key pair: key 0
  };
  for (const auto& c : cases) {
    // Starts with text in it, so the cases that expect an empty name also prove that the old
    // content is cleared.
    ShortString name("left over");
    EXPECT_EQ(DecodeNameLine(ShortString(c.line.c_str()), &name), c.ok) << c.line;
    if (c.ok) {
      EXPECT_EQ(Str(name), c.name) << c.line;
    }
  }
}

// One lookup and its result. An empty expected string means that no name is given, and what labels
// the failing case.
struct LookupCase {
  const char* what;
  std::string ext;
  std::string file;  // the whole signature file
  std::string key;
  int32_t size;
  uint16_t count;
  bool heur;
  std::string expected;
};

TEST_F(SignatureDbTest, LookupResults) {
  // Fifteen characters is the shortest left part that gives "(modified)" when its right part is
  // missing; the case built with substr(1) has 14 and gives nothing.
  const std::string long15 = "ABCDEFGHIJKLMNO";  // a left part of 15 characters
  // Looked up with an added 'r', this makes a key of 255 characters. The line differs from the
  // key, so there is no exact match, but it is found as a left part and the name comes back as
  // "Long (modified)".
  const std::string line254(254, 'q');            // a key line without "//"
  // A "wsm" record matches partly when both sides of its "//" occur in the key. The left side may
  // not start too late: in "AB//X" the "//" is at position 3, so "AB" at position 3 of "xxAB//X"
  // matches, but at position 5 of "xxxxAB//X" it does not. Partial names are joined with "+" until
  // an exact match replaces them. The generic name comes last, when nothing was found, heur is set
  // and the count is above 150: 1234 gives "VBS.Unknown.R1.234".
  const LookupCase cases[] = {
      {"first of two equal keys wins", "irc",
       BuildSigFile({{"K1", "Other"}, {"KEY", "First.A"}, {"KEY", "Second.B"}}), "KEY", 0, 0,
       false, "First.A"},
      {"keys compare with case", "irc", BuildSigFile({{"key", "Lower"}, {"KEY", "Upper"}}), "KEY",
       0, 0, false, "Upper"},
      {"a key that is not there", "trj", BuildSigFile({{"AA", "Some"}}), "AB", 0, 0, false, ""},
      {"a record that ends the file without line end is examined", "irc",
       BuildSigFile({{"A", "Aname"}}) + "LAST" + kLe + SigNameLine("Last.One"), "LAST", 0, 0,
       false, "Last.One"},
      {"only the two header lines", "irc", BuildSigFile({}), "anything", 0, 0, false, ""},
      {"only the two header lines, generic name", "irc", BuildSigFile({}), "anything", 0, 151,
       true, "VBS.Unknown.R151"},
      {"short name line on an exact match", "irc", BuildSigFileLines({"SHORT", "5A1"}), "SHORT",
       0, 0, true, ""},
      {"short name line and a high count", "irc", BuildSigFileLines({"SHORT", "5A"}), "SHORT", 0,
       151, true, "VBS.Unknown.R151"},
      {"count 150 is no generic name", "irc", BuildSigFile({{"A", "x.y"}}), "B", 0, 150, true, ""},
      {"count 151 without heuristics", "wsm", BuildSigFile({{"A", "x.y"}}), "B//C", 0, 151, false,
       ""},
      {"count grouped by thousands", "wsm", BuildSigFile({{"A", "x.y"}}), "B//C", 0, 1234, true,
       "VBS.Unknown.R1.234"},
      {"a found name beats the count", "irc", BuildSigFile({{"B", "Named"}}), "B", 0, 9999, true,
       "Named"},
      {"LOVELETTER in mixed case with size 0", "trj",
       BuildSigFile({{"K", "VBS.LoveLetter.A"}}), "K", 0, 0, false, "VBS.LoveLetter.A/0"},
      {"ZULU with a grouped size", "irc", BuildSigFile({{"K", "Worm.zUlU"}}), "K", 10234, 0, false,
       "Worm.zUlU/10.234"},
      {"irc only matches exactly", "irc", BuildSigFile({{"ABC//X", "Part"}}), "ABCdef//X", 0, 0,
       false, ""},
      {"wsm partial match", "wsm", BuildSigFile({{"ABC//X", "Part"}}), "ABCdef//X", 0, 0, false,
       "Part"},
      {"wsm partial matches joined in file order", "wsm",
       BuildSigFile({{"ABC//X", "One"}, {"zzz", "No"}, {"DEF//Y", "Two"}}), "ABCDEF//X//Y", 0, 0,
       false, "One+Two"},
      {"an exact match replaces the partial ones", "wsm",
       BuildSigFile({{"ABC//X", "One"}, {"ABC//XY", "Exact"}, {"ABC//X", "Late"}}), "ABC//XY", 0,
       0, false, "Exact"},
      {"left part found after its own position", "wsm", BuildSigFile({{"AB//X", "One"}}),
       "xxxxAB//X", 0, 0, false, ""},
      {"left part found at position p", "wsm", BuildSigFile({{"AB//X", "One"}}), "xxAB//X", 0, 0,
       false, "One"},
      {"right part only at position 1 of the key", "wsm", BuildSigFile({{"ABCDE//X", "One"}}),
       "//XABCDE", 0, 0, false, ""},
      {"long left part without its right part is modified", "wsm",
       BuildSigFile({{long15 + "//Q", "Mod.A"}, {"ABC//X", "Later"}}), long15 + "//Z ABC//X", 0, 0,
       false, "Mod.A (modified)"},
      {"a left part of 14 characters is not modified", "wsm",
       BuildSigFile({{long15.substr(1) + "//Q", "Mod.A"}}), long15.substr(1) + "//Z", 0, 0, false,
       ""},
      {"Kalamar stops further partial matches", "wsm",
       BuildSigFile({{"ABC//X", "VBS.Kalamar"}, {"DEF//Y", "Two"}}), "ABCDEF//X//Y", 0, 0, false,
       "VBS.Kalamar"},
      {"a partial record that appends nothing writes no +", "wsm",
       BuildSigFile({{"A//X", "One"}, {"AB//Q", "None"}, {"ABC//Y", "Two"}}), "ABCDEF//X//Y", 0,
       0, false, "One+Two"},
      {"a key line of 254 characters without //", "wsm", BuildSigFile({{line254, "Long"}}),
       line254 + "r", 0, 0, false, "Long (modified)"},
      {"partial names get the size suffix too", "wsm",
       BuildSigFile({{"ABC//X", "VBS.Loveletter"}}), "ABCd//X", 12, 0, false,
       "VBS.Loveletter/12"},
      {"self-test record", "irc", BuildSigFile({SelfTestRecord()}), kTestSignaturKey, 10000, 50,
       true, kSigDbVersion},
  };
  for (const auto& c : cases) {
    // The cases share one platform and reuse the same few extensions, so each lookup has to read
    // the file anew and not answer from an earlier one.
    AddSigFile(fake_, c.ext, c.file);
    EXPECT_EQ(Lookup(c.ext, c.key, c.size, c.count, c.heur), c.expected) << c.what;
    // Some cases stop before the end of the file, for example on an exact match, and those paths
    // must close it too.
    EXPECT_EQ(fake_.OpenFiles(), 0) << c.what;
  }
}

TEST_F(SignatureDbTest, WsmKeysWithoutLeftPartSkipTheFile) {
  // The second key is 254 characters long and has no "//". It shows that the early return for
  // "wsm" keys without a left part does not apply to keys of that length.
  SigRecords records = {{"//abc", "Found.It"}, {std::string(254, 'k'), "Long.Key"}};
  AddSigFile(fake_, "wsm", BuildSigFile(records));
  AddSigFile(fake_, "irc", BuildSigFile(records));
  struct Case {
    std::string ext, key;
    int opens;
    std::string expected;
  } cases[] = {
      {"wsm", "//abc", 0, ""},                 // "//" at position 1
      {"wsm", "abc", 0, ""},                   // no "//"
      {"irc", "//abc", 1, "Found.It"},         // only "wsm" skips
      {"wsm", std::string(254, 'k'), 1, "Long.Key"},  // long keys are looked up
  };
  for (const auto& c : cases) {
    // The platform's open count runs on over the cases, so the difference is compared. The skipped
    // cases pass a count of 999 with heuristics on, which would give "VBS.Unknown.R999" if the
    // lookup went past the early return.
    int before = fake_.OpenCount();
    // The early return of "wsm" gives neither a generic name nor a suffix.
    EXPECT_EQ(Lookup(c.ext, c.key, 0, c.ext == "wsm" && c.opens == 0 ? 999 : 0, true), c.expected)
        << c.ext << " " << c.key;
    EXPECT_EQ(fake_.OpenCount() - before, c.opens) << c.ext << " " << c.key;
  }
}

TEST_F(SignatureDbTest, FileNamedLikeTheProgramIsPreferred) {
  AddSigFile(fake_, "irc", BuildSigFile({{"K", "From.WorkDir"}}));
  // The two builds derive this path differently: one replaces the extension of argument 0, the
  // other appends to szParam0. The program name is therefore set differently below.
  const std::string beside = kDosBuild ? "C:\\TOOLS\\ZERKON.irc" : "/opt/Zerkon/Zerkon.irc";
  if constexpr (kDosBuild) {
    // The path of argument 0, its extension replaced.
    fake_.SetArgs({"c:\\tools\\zerkon.exe"});
  } else {
    // The program's stored path, case kept, the extension appended.
    szParam0 = "/opt/Zerkon/Zerkon";
    // A decoy under the lower-case path. The first lookup must still answer "From.WorkDir", which
    // shows that the stored path is not folded to lower case.
    fake_.AddFile("/opt/zerkon/zerkon.irc", BuildSigFile({{"K", "Wrong.Case"}}));
  }
  // Run before the file beside the program exists, to prove the fallback. The same call after
  // AddFile must then prefer the new file.
  EXPECT_EQ(Lookup("irc", "K"), "From.WorkDir");
  fake_.AddFile(beside, BuildSigFile({{"K", "Beside.Program"}}));
  EXPECT_EQ(Lookup("irc", "K"), "Beside.Program");
}

TEST_F(SignatureDbTest, LocatedFileIsReadWhereverTheRunGoes) {
  AddSigFile(fake_, "irc", BuildSigFile({{"K", "Real.List"}}));
  ShortString located;
  // Must come before the change of directory: it fixes the full path while the working directory
  // still holds the real file.
  ASSERT_TRUE(LocateSignatureFile("irc", &located));
  EXPECT_EQ(Str(located), FoundPath("virscan.irc"));
  // A planted file in the directory being scanned is never read.
  const std::string scanned = kDosBuild ? "C:\\SCAN" : "/scan";
  fake_.AddFile(scanned + kPathSep + "virscan.irc", BuildSigFile({{"K", "Planted"}}));
  // From here both files have the same name, and only the remembered path leads to the real one.
  ASSERT_EQ(fake_.ChDir(scanned.c_str()), kIoOk);
  EXPECT_EQ(Lookup("irc", "K"), "Real.List");
  // Without a located file the search runs from the current directory.
  ShortString kept;
  EXPECT_FALSE(LocatedSignatureFile("wsm", &kept));
  // Drops the remembered path, so the last lookup searches again from the scanned directory and
  // finds the planted file there.
  ForgetSignatureFiles();
  EXPECT_FALSE(LocatedSignatureFile("irc", &kept));
  EXPECT_EQ(Lookup("irc", "K"), "Planted");
}

TEST_F(SignatureDbTest, UnopenableFileGivesNothing) {
  // Only one open is set to fail. The second lookup opens the same file and gets its name, so the
  // failure leaves nothing behind that blocks later lookups.
  fake_.AddFile("virscan.irc", BuildSigFile({{"K", "Name"}})).open_failures = 1;
  // Found but not opened: nothing, not even the generic name, and no message.
  EXPECT_EQ(Lookup("irc", "K", 0, 500, true), "");
  EXPECT_EQ(fake_.Console(), "");
  EXPECT_EQ(Lookup("irc", "K"), "Name");
}

// Builds the whole expected console text of a fatal lookup error. The prompt follows the version
// text with no line end between them, unlike in VerifyScreen, and the comparison is exact.
std::string SigFatalScreen(const std::string& message, const std::string& path) {
  return kLe + Str(TitleLine("Fatal Error")) + kLe + message + kLe + "VBS/Signature File = " +
         path + kLe + "Version needed     = " + kSigDbVersion + "Hit [ENTER] to abort!" + kLe;
}

// Covers a bad header, a bad data pair and a missing file. The record "OTHER" with "5A0X" stands
// before the wanted key, so a name line is decoded, and can end the run, even when its key does
// not match.
TEST_F(SignatureDbTest, BrokenFilesEndTheRunAfterEnter) {
  const std::string bad_version = "Incorrect Signature file found, please update!";
  const std::string bad_hex = "Internal hex decode error found!";
  struct Case {
    const char* what;
    std::string file;  // empty: no file at all
    std::string key;
    std::string message;
  } cases[] = {
      {"wrong version line", "title" + kLe + "Internal DB Version 3.00 # x" + kLe, "K",
       bad_version},
      {"version line without its blank", "title" + kLe + "Internal DB Version 3.01 #" + kLe, "K",
       bad_version},
      {"a file of one line", "title" + kLe, "K", bad_version},
      {"bad data pair in a record that does not match",
       BuildSigFileLines({"OTHER", "5A0X", "K", SigNameLine("Name")}), "K", bad_hex},
      {"bad data pair in the matching record", BuildSigFileLines({"K", SigNameLine("N") + "q1"}),
       "K", bad_hex},
      {"no file", "", "K", ""},
  };
  for (const auto& c : cases) {
    // Ending the run closes the console, so each case gets a fresh platform with an empty screen
    // and its own keys.
    FakePlatform fake;
    std::string path;
    std::string message = c.message;
    // With no file there is no full path to report, so the screen shows the bare name and the
    // message names the file as well.
    if (c.file.empty()) {
      path = "virscan.irc";
      message = "GetSigVirusName: Signature file virscan.irc not found!";
    } else {
      AddSigFile(fake, "irc", c.file);
      path = Str(fake.ExpandPath("virscan.irc"));
    }
    // Only code 13 ends the wait: 'a' is read and passed over, Enter is taken, and 'z' must be
    // left as the one pending key.
    fake.PushKey('a');
    fake.PushKey(13);
    fake.PushKey('z');
    auto code = fake.ExpectExit([&] { Lookup("irc", c.key); });
    ASSERT_TRUE(code.has_value()) << c.what;
    EXPECT_EQ(*code, 9) << c.what;
    EXPECT_EQ(fake.Console(), SigFatalScreen(message, path)) << c.what;
    EXPECT_EQ(fake.PendingKeys(), 1u) << c.what << ": waits for Enter, not longer";
    EXPECT_TRUE(fake.ConsoleClosed()) << c.what;
  }
}

// The key has text before its "//" on purpose. A "wsm" lookup without a left part returns early
// and would not reach the error for the missing file.
TEST_F(SignatureDbTest, EndOfInputEndsTheWait) {
  // No key at all: the wait ends at the end of the input instead of hanging.
  auto code = fake_.ExpectExit([&] { Lookup("wsm", "a//b"); });
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 9);
}

// Expected console text of a failed self-test. It starts with the bell character, and its title
// and prompt differ from those of SigFatalScreen, so a test can tell which check ended the run.
std::string VerifyScreen(const std::string& reason) {
  return "\x07" + kLe + Str(TitleLine("Verify Check - Fatal Error")) + kLe + "Reason = " + reason +
         kLe + "Internal DB format needed = " + kSigDbVersion + kLe + "Hit ENTER to quit" + kLe;
}

TEST_F(SignatureDbTest, SelfTest) {
  // The test record stands between two others, so the self-test has to search for it and cannot
  // rely on its being first or last.
  const std::string good = BuildSigFile({{"a", "b"}, SelfTestRecord(), {"c", "d"}});
  const std::string irc_reason = "IRC Signaturefile: corrupt/invalid version";
  const std::string wsm_reason = "WSM Signaturefile: corrupt/invalid version";
  // The self-test needs the test key in both files, with exactly the expected version text as its
  // name. A name line of "00" has a key pair but no data, so it decodes to an empty name and fails
  // like a wrong one.
  struct Case {
    const char* what;
    std::string irc, wsm;
    std::string screen;  // empty: the self-test passes
  } cases[] = {
      {"both files pass", good, good, ""},
      {"test record missing in irc", BuildSigFile({{"a", "b"}}), good, VerifyScreen(irc_reason)},
      {"test record with another name in wsm", good,
       BuildSigFile({{kTestSignaturKey, "Internal DB Version 3.02 # "}}), VerifyScreen(wsm_reason)},
      {"test record with an empty name", good,
       BuildSigFileLines({kTestSignaturKey, "00"}), VerifyScreen(wsm_reason)},
  };
  for (const auto& c : cases) {
    FakePlatform fake;
    AddSigFile(fake, "irc", c.irc);
    AddSigFile(fake, "wsm", c.wsm);
    fake.PushKey(13);
    auto code = fake.ExpectExit([] { VerifySignatureFiles(); });
    // A passing self-test neither ends the run nor prints, so the Enter pushed above stays unread
    // and the checks for a failure are skipped.
    if (c.screen.empty()) {
      EXPECT_FALSE(code.has_value()) << c.what;
      EXPECT_EQ(fake.Console(), "") << c.what;
      continue;
    }
    ASSERT_TRUE(code.has_value()) << c.what;
    EXPECT_EQ(*code, 9) << c.what;
    EXPECT_EQ(fake.Console(), c.screen) << c.what;
    EXPECT_EQ(fake.PendingKeys(), 0u) << c.what;
  }
}

// The bad pair "5A0Z" belongs to the record before the test record, so decoding fails before the
// search gets there. The screen is then that of a broken file with its path, not the self-test's
// own, although the test record itself is good.
TEST_F(SignatureDbTest, SelfTestReportsABadPairBeforeTheTestRecordFirst) {
  AddSigFile(fake_, "irc",
             BuildSigFileLines({"x", "5A0Z", kTestSignaturKey, SigNameLine(kSigDbVersion)}));
  AddSigFile(fake_, "wsm", BuildSigFile({SelfTestRecord()}));
  fake_.PushKey(13);
  auto code = fake_.ExpectExit([] { VerifySignatureFiles(); });
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 9);
  EXPECT_EQ(fake_.Console(),
            SigFatalScreen("Internal hex decode error found!", FoundPath("virscan.irc")));
}

// Signature files of random bytes: a lookup either answers or ends the run
// with code 9, and never reads outside its buffers (run under the sanitizer
// build).
TEST_F(SignatureDbTest, GarbageFilesNeverBreakALookup) {
  // The fixed seed lets a failing round be repeated with the same build. The random arguments of
  // the lookup are drawn in an order the compiler may choose, so another compiler can pair them
  // differently.
  std::mt19937 rng(20080305);
  const char alphabet[] = "0123456789ABCDEFabcdefXZ/\r\n\x1a +";
  // Gives n characters, either any byte value or a pick from the alphabet, which is rich in hex
  // digits, slashes and line ends so that more of the text gets past the first checks. The "- 1"
  // leaves out the terminating zero of the array.
  auto random_text = [&](size_t n, bool full_range) {
    std::string s;
    for (size_t i = 0; i < n; ++i) {
      if (full_range)
        s.push_back(static_cast<char>(rng() & 0xFF));
      else
        s.push_back(alphabet[rng() % (sizeof(alphabet) - 1)]);
    }
    return s;
  };
  const char* exts[] = {"wsm", "irc", "trj"};
  for (int round = 0; round < 300; ++round) {
    FakePlatform fake;
    // Answers the prompt of the fatal screen in rounds where the file is rejected.
    fake.PushKey(13);
    // Two rounds in three get the two valid header lines, so the random part is read as records;
    // without them the version check normally ends the run first.
    bool header = round % 3 != 0;
    // Every tenth round may reach 2999 characters, the others 599.
    size_t len = rng() % (round % 10 == 0 ? 3000 : 600);
    std::string body = random_text(len, round % 2 == 0);
    std::string file = header ? BuildSigFileLines({}) + body : body;
    const char* ext = exts[round % 3];
    AddSigFile(fake, ext, file);
    // Up to 299 characters, or 302 with the prefix below, so some keys exceed the 255 that a
    // result may have.
    std::string key = random_text(rng() % 300, false);
    // Gives about half the keys a left part, which a short "wsm" key needs before the file is
    // opened at all.
    if (rng() % 2) key = "A//" + key;
    auto code = fake.ExpectExit([&] {
      ShortString r = GetSigVirusName(ext, ShortString(key.data(), key.size()),
                                      static_cast<int32_t>(rng()), static_cast<uint16_t>(rng()),
                                      rng() % 2 == 0);
      EXPECT_LE(r.size(), 255);
    });
    // No code means the lookup returned an answer, which is as valid here as ending with 9.
    if (code.has_value()) {
      EXPECT_EQ(*code, 9) << "round " << round;
    }
  }
}

}  // namespace
