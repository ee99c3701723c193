/*
 * Exercises the line reader and the small helpers of the mIRC and batch scan without running a
 * whole scan. Text goes from a FakePlatform file through IrcTextFile into ReadIrcLine, which
 * leaves the normalised line in IrcScanState; AddLineKey and AddFamilyName then build the key and
 * the name suffix from that state. The tests of those two set the line directly, so they do not
 * depend on the reader.
 */
#include "engines/script/irc_scan_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/build_flavour.h"
#include "testlib/fake_platform.h"

namespace {

std::string TestFile() { return kDosBuild ? "C:\\WORK\\LINES.TXT" : "/work/lines.txt"; }

// The lines ReadIrcLine makes of Text, with the character count after each.
struct ReadLinesCase {
  const char* what;
  std::string text;
  std::vector<std::string> lines;
  // Running totals over the file, not per line: "Hello World: a+b.c{d}" is 21 characters, CR LF
  // makes 23, and "next" brings the count to 27.
  std::vector<int32_t> counts;
};

TEST(IrcScanStateTest, ReadIrcLineNormalisesAndCountsEveryCharacter) {
  const std::string long_line(300, 'q');
  const std::vector<ReadLinesCase> cases = {
      {"blanks, + . { } : and case go, CR LF counts two",
       "Hello World: a+b.c{d}\r\nnext", {"HELLOWORLDABCD", "NEXT"}, {23, 27}},
      {"LF only", "ab\ncd\n", {"AB", "CD"}, {3, 6}},
      {"tab, umlaut and control bytes are dropped, DEL stays",
       Bytes({'a', 9, 0x84, 'b', 0x01, 0x7F, 0xE1, '\n'}), {"AB\x7F"}, {8}},
      {"an empty line is empty but counted", "\r\nx", {"", "X"}, {2, 3}},
      {"a long line is cut at 255 but read to its end", long_line + "\nz",
       {std::string(255, 'Q'), "Z"}, {301, 302}},
      {"a read at the end gives nothing but counts", "", {""}, {1}},
  };
  for (const ReadLinesCase& c : cases) {
    SCOPED_TRACE(c.what);
    FakePlatform fake;
    fake.AddFile(TestFile(), c.text);
    IrcTextFile f;
    ASSERT_EQ(f.Open(TestFile().c_str()), 0);
    IrcScanState st;
    for (size_t i = 0; i < c.lines.size(); ++i) {
      ReadIrcLine(st, f);
      EXPECT_EQ(Str(st.line), c.lines[i]) << "line " << i + 1;
      EXPECT_EQ(st.char_count, c.counts[i]) << "line " << i + 1;
    }
    EXPECT_TRUE(f.Eof());
  }
}

TEST(IrcScanStateTest, CtrlZEndsTheTextInTheDosBuildOnly) {
  FakePlatform fake;
  fake.AddFile(TestFile(), "ab\x1a" "cd\n");
  IrcTextFile f;
  ASSERT_EQ(f.Open(TestFile().c_str()), 0);
  IrcScanState st;
  ReadIrcLine(st, f);
  if constexpr (kDosBuild) {
    EXPECT_EQ(Str(st.line), "AB");
    EXPECT_EQ(st.char_count, 2);
  } else {
    // Here $1A is dropped like other control bytes but still counted: 2 + 1 + 2 characters and the
    // LF make 6.
    EXPECT_EQ(Str(st.line), "ABCD");
    EXPECT_EQ(st.char_count, 6);
  }
  EXPECT_TRUE(f.Eof());
}

// The counter loses one when it is above ten and the running character count is a multiple of 166.
// 332 is twice 166, yet a single read takes off just one: 200 becomes 199.
TEST(IrcScanStateTest, HitCounterFallsAtMultiplesOf166AboveTen) {
  struct Case {
    uint16_t hits_before;
    int line_chars;  // LF included
    uint16_t hits_after;
  };
  const Case cases[] = {
      {11, 166, 10}, {10, 166, 10}, {11, 165, 11}, {200, 332, 199},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hits_before);
    SCOPED_TRACE(c.line_chars);
    FakePlatform fake;
    fake.AddFile(TestFile(), std::string(c.line_chars - 1, 'x') + "\n");
    IrcTextFile f;
    ASSERT_EQ(f.Open(TestFile().c_str()), 0);
    IrcScanState st;
    st.hit_counter = c.hits_before;
    ReadIrcLine(st, f);
    EXPECT_EQ(st.hit_counter, c.hits_after);
  }
}

// The hash is a running sum of character codes, multiplied by four ahead of characters 1, 6, 11
// and so on. For ABCDEFGH, A to E sum to 335, times four is 1340, and F, G and H add 213: 1553, or
// 0611 in hex.
TEST(IrcScanStateTest, AddLineKeyAppendsCharacters4To7AndTheHash) {
  struct Case {
    std::string line;
    const char* part;
  };
  const std::vector<Case> cases = {
      {"", "0000"},
      {"ABC", "00C6"},
      {"ABCDEFGH", "DEFG0611"},  // the shift comes before characters 1 and 6
      {"DELTREE/YC\\DOS", "TREE1E46"},
      {std::string(255, 'Z'), "ZZZZFF6A"},  // only the low 16 bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    IrcScanState st;
    st.irc_key = "k";
    st.line = ShortString(c.line.data(), c.line.size());
    AddLineKey(st);
    EXPECT_EQ(Str(st.irc_key), std::string("k") + c.part);
  }
  // A key has room for 255 characters, so behind 250 just the first five of the eight-character
  // part fit.
  IrcScanState full;
  full.irc_key = ShortString(std::string(250, 'k').c_str());
  full.line = "ABCDEFGH";
  AddLineKey(full);
  EXPECT_EQ(Str(full.irc_key), std::string(250, 'k') + "DEFG0");
}

TEST(IrcScanStateTest, AddFamilyNameAddsTheLettersOnce) {
  struct Case {
    const char* suffix;
    const char* family;
    const char* suffix_after;
  };
  const Case cases[] = {
      {"", "Whacked", ".Whacked"},
      {".Whacked", "Whacked", ".Whacked"},
      {".Cure.WHACKED", "Whacked", ".Cure.WHACKED"},  // case is ignored
      {".Cure", "Whacked", ".Cure.Whacked"},
      {"", "Ab", ""},                 // two letters are too few
      {"", "a-b", ""},
      {"", "!nnc!", ".nnc"},          // only the letters are added
      {"", "Too*lame", ".Toolame"},
      {".Toolame", "Lame", ".Toolame"},
      {"", "$nickcoolguy", ".nickcoolguy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family);
    IrcScanState st;
    st.name_suffix = c.suffix;
    st.line = "ABCDEFGH";
    AddFamilyName(st, c.family);
    EXPECT_EQ(Str(st.name_suffix), c.suffix_after);
    // The line's key part comes with a newly added word; a word the suffix already holds, or one
    // with fewer than three letters, leaves the key empty.
    bool added = std::string(c.suffix) != c.suffix_after;
    EXPECT_EQ(Str(st.irc_key), added ? "DEFG0611" : "");
  }
}

}  // namespace
