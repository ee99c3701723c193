/*
 * Checks how a TKommandoZeile turns an environment value and the program's arguments into one line
 * of words and answers questions about it. Init reads both from the platform, joins them with the
 * environment words in front, and counts the words; the queries then work on that line until Done
 * frees it. The fixture's Make follows this order, so a test can call it repeatedly with new
 * input. The DOS build also accepts "/" as an option mark and returns words in upper case, which
 * is why many cases carry two expected results.
 */
#include "support/kommando.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/build_flavour.h"
#include "support/k_utils.h"
#include "testlib/fake_platform.h"

namespace {

const std::string kEol = kLineEnd;

// One platform and one command-line object built from an environment value
// (nullptr: unset) and the program's arguments.
class KommandoTest : public ::testing::Test {
 protected:
  void Make(const char* env, const std::vector<std::string>& args) {
    // Init builds a new line, so the one from an earlier Make is freed first.
    if (made_) k_.Done();
    fp_.SetEnv(kDosBuild ? "Zerkon" : "zerkon", env ? env : "");
    // The first argument is the program's own path; it does not become part of the line.
    std::vector<std::string> all = {kDosBuild ? "C:\\TOOLS\\ZERKON.EXE" : "/opt/zerkon/zerkon"};
    all.insert(all.end(), args.begin(), args.end());
    fp_.SetArgs(all);
    // The environment and the arguments must be in place by now, because Init reads them.
    k_.Init();
    made_ = true;
  }
  void TearDown() override {
    if (made_) k_.Done();
  }
  // Valid between Init and Done; after Done the pointer is null.
  std::string Line() const { return Str(*k_.ParamS); }

  // Declared before the command-line object, so the platform is built first and destroyed last.
  FakePlatform fp_;
  TKommandoZeile k_;
  bool made_ = false;
};

TEST_F(KommandoTest, LineAndCounts) {
  struct Case {
    const char* env;
    std::vector<std::string> args;
    std::string line;
    // Words are counted at single blanks, so "a  b" has three with an empty one in the middle.
    // Strings are the words that are neither empty nor options; "/LOG=X.LOG" is therefore a string
    // outside the DOS build.
    int params, strings;            // DOS build
    int linux_params, linux_strings;
  };
  const std::string a100(100, 'a');
  // 100 + 1 + 154 = 255 characters, which fills the line by itself, so the argument "lost" finds
  // no room.
  const std::string env255 = a100 + " " + std::string(154, 'b');
  const std::vector<Case> cases = {
      {nullptr, {}, "", 0, 0, 0, 0},
      {"   ", {"", "  "}, "", 0, 0, 0, 0},
      {"-Heur", {"C:\\", "/LOG=X.LOG"}, kDosBuild ? "-Heur C:\\ -LOG=X.LOG" : "-Heur C:\\ /LOG=X.LOG",
       3, 1, 3, 2},
      {"a  b", {}, "a  b", 3, 2, 3, 2},
      {"\"C:\\My Files\" -Heur", {}, "\"C:\\My Files\" -Heur", 2, 1, 2, 1},
      {"a \"b c d", {}, "a \"b c d", 2, 2, 2, 2},
      {nullptr, {"  one ", "two"}, "one two", 2, 2, 2, 2},
      {nullptr, {"C:\\", "/"}, "C:\\ /", 2, 1, 2, 2},  // the last character stays
      {nullptr, {"x/y", "\"/q\"", "/q"}, kDosBuild ? "x/y \"/q\" -q" : "x/y \"/q\" /q", 3, 2, 3, 3},
      // A joined line of 255 characters keeps its first 254.
      {env255.c_str(), {"lost"}, a100 + " " + std::string(153, 'b'), 2,
       2, 2, 2},
  };
  for (const Case& c : cases) {
    Make(c.env, c.args);
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Line(), c.line);
    EXPECT_EQ(k_.ParamCount, kDosBuild ? c.params : c.linux_params);
    EXPECT_EQ(k_.StringCount, kDosBuild ? c.strings : c.linux_strings);
    // The line itself keeps the letter case it was given, even in the DOS build; upper case is
    // applied when a word is read.
    EXPECT_EQ(k_.UpCaseValues, kDosBuild);
  }
}

TEST_F(KommandoTest, WordsSplitAtEveryBlank) {
  Make("a  b", {});
  EXPECT_EQ(Str(k_.GetParam(1)), kDosBuild ? "A" : "a");
  // An empty word and a number past the end both give an empty text. ParamCount, which is 3 here,
  // tells them apart.
  EXPECT_EQ(Str(k_.GetParam(2)), "");
  EXPECT_EQ(Str(k_.GetParam(3)), kDosBuild ? "B" : "b");
  EXPECT_EQ(Str(k_.GetParam(4)), "");
  EXPECT_EQ(Str(k_.GetParam(0)), "");
  EXPECT_EQ(Str(k_.GetString(1)), kDosBuild ? "A" : "a");
  EXPECT_EQ(Str(k_.GetString(2)), "");  // the empty word ends the count

  // Quotes do not hold words together: the path falls apart into "C:\My and Files", and neither
  // half counts as a path.
  Make("\"C:\\My Files\" -Heur", {});
  EXPECT_EQ(Str(k_.GetParam(1)), kDosBuild ? "\"C:\\MY" : "\"C:\\My");
  EXPECT_EQ(Str(k_.FirstPath()), "");
  EXPECT_TRUE(k_.HasOption("heur"));

  Make(nullptr, {"-x", "one", "/two", "-y", "three"});
  std::vector<std::string> strings;
  for (int i = 1; i <= 4; ++i) strings.push_back(Str(k_.GetString(static_cast<uint8_t>(i))));
  const std::vector<std::string> expected =
      kDosBuild ? std::vector<std::string>{"ONE", "THREE", "", ""}
                : std::vector<std::string>{"one", "/two", "three", ""};
  EXPECT_EQ(strings, expected);
  EXPECT_EQ(Str(k_.GetString(0)), "");
}

TEST_F(KommandoTest, FirstPath) {
  struct Case {
    std::vector<std::string> args;
    std::string dos, linux_path;
  };
  // The DOS build wants a drive letter with a colon, or "." or "..", so "TEMP" and "\DOS" are
  // passed over and "d:\data" is taken. The other build wants a leading "/", "./" or "../".
  // Relative forms are completed from the working directory, so ".." gives the root.
  const std::vector<Case> cases = {
      {{}, "", ""},
      {{"X:"}, "X:\\", ""},
      {{"."}, "C:\\WORK", "/work"},
      {{".."}, "C:\\", "/"},
      {{"Q"}, "", ""},
      {{"TEMP", "\\DOS", "d:\\data", "c:\\"}, "D:\\DATA", ""},
      {{"-Heur", "docs"}, "", ""},
      {{"./docs"}, "", "/work/docs"},
      {{"../up/Dir"}, "", "/up/Dir"},
      {{"docs", "/srv/Data", "/tmp"}, "", "/srv/Data"},
      {{"/", "-del"}, "", "/"},
      {{"-File=/x", "C:\\A"}, "C:\\A", ""},
  };
  for (const Case& c : cases) {
    Make(nullptr, c.args);
    const std::string& want = kDosBuild ? c.dos : c.linux_path;
    SCOPED_TRACE(want);
    EXPECT_EQ(Str(k_.FirstPath()), want);
    EXPECT_EQ(k_.HasDrives(), !want.empty());
  }
}

TEST_F(KommandoTest, HasOption) {
  struct Case {
    std::vector<std::string> args;
    const char* name;
    bool dos, linux_result;
  };
  // A name matches from the start of an option, so "-LogAll" answers to "Log" but not to "All". A
  // "-" inside a word starts no option. When an option is repeated the last one decides, and a
  // trailing "-" turns it off.
  const std::vector<Case> cases = {
      {{"-LogAll"}, "Log", true, true},
      {{"-LogAll"}, "All", false, false},
      {{"-LogDel"}, "Del", false, false},
      {{"-Log=name"}, "Log", true, true},
      {{"-Log:name"}, "LOG", true, true},
      {{"-Delete"}, "Del", true, true},
      {{"D:\\OLD-DELIVERIES", "-Heur"}, "Del", false, false},
      {{"D:\\OLD", "-Del"}, "Del", true, true},
      {{"-Heur", "-Heur-"}, "Heur", false, false},
      {{"-Heur-", "-Heur+"}, "Heur", true, true},
      {{"-File=C:\\TEMP\\X-HEUR\\*.*"}, "Heur", false, false},
      {{"-hEuR"}, "HEUR", true, true},
      {{"/del"}, "Del", true, false},
      {{"x", "/all"}, "all", true, false},
      {{}, "Del", false, false},
  };
  for (const Case& c : cases) {
    Make(nullptr, c.args);
    SCOPED_TRACE(Line() + " ? " + c.name);
    EXPECT_EQ(k_.HasOption(c.name), kDosBuild ? c.dos : c.linux_result);
  }
}

TEST_F(KommandoTest, GetOptionString) {
  struct Case {
    std::vector<std::string> args;
    const char* name;
    std::string dos, linux_value;
  };
  // The value starts after "=", or after the first ":" when there is no "=": "-File:C:\A=B" gives
  // "B", but "-Log:C:\X.LOG" keeps its drive. A matching option without a value, such as
  // "-LogAll", does not stop the search for a later one that has it.
  const std::vector<Case> cases = {
      {{"-file=*.exe"}, "File", "*.EXE", "*.exe"},
      {{"-File"}, "File", "", ""},
      {{"-Log:C:\\X.LOG"}, "LOG", "C:\\X.LOG", "C:\\X.LOG"},
      {{"-File:C:\\A=B"}, "File", "B", "B"},
      {{"-LogAll"}, "LOG", "", ""},
      {{"-LogAll", "-log=My.Log"}, "LOG", "MY.LOG", "My.Log"},
      {{"-list", "x", "-List=names.txt"}, "List", "NAMES.TXT", "names.txt"},
      {{"/LOG=X.LOG"}, "LOG", "X.LOG", ""},
      {{"-Log=\"a", "b\""}, "Log", "\"A", "\"a"},
      {{"-Log="}, "Log", "", ""},
  };
  for (const Case& c : cases) {
    Make(nullptr, c.args);
    SCOPED_TRACE(Line());
    EXPECT_EQ(Str(k_.GetOptionString(c.name)), kDosBuild ? c.dos : c.linux_value);
  }
}

TEST_F(KommandoTest, EnvironmentWordsComeFirst) {
  Make("-Heur", {"C:\\", "/LOG=X.LOG"});
  if constexpr (kDosBuild) {
    EXPECT_EQ(Str(k_.FirstPath()), "C:\\");
    EXPECT_EQ(Str(k_.GetOptionString("LOG")), "X.LOG");
  } else {
    // Here "/LOG=X.LOG" is no option, and its leading slash makes it the first path.
    EXPECT_EQ(Str(k_.FirstPath()), "/LOG=X.LOG");
    EXPECT_EQ(Str(k_.GetOptionString("LOG")), "");
  }
  EXPECT_TRUE(k_.HasOption("Heur"));
}

TEST_F(KommandoTest, HiddenModePlaysTwoTonesAndEndsWithOne) {
  struct Case {
    std::vector<std::string> args;
    bool dos, linux_result;
  };
  const std::vector<Case> cases = {
      {{"-MOLTEP"}, true, true},   {{"x", "-briva"}, true, true}, {{"-MolTepZ"}, true, true},
      {{"/BRIVA"}, true, false},   {{"-BRIVA-"}, false, false},   {{"MOLTEP"}, false, false},
  };
  for (const Case& c : cases) {
    FakePlatform fp;
    std::vector<std::string> all = {kDosBuild ? "C:\\TOOLS\\ZERKON.EXE" : "/opt/zerkon/zerkon"};
    all.insert(all.end(), c.args.begin(), c.args.end());
    fp.SetArgs(all);
    TKommandoZeile k;
    // Init itself ends the program when it finds one of the two words, so it runs inside
    // ExpectExit. Done follows in either case to release the line.
    auto code = fp.ExpectExit([&] { k.Init(); });
    k.Done();
    bool ends = kDosBuild ? c.dos : c.linux_result;
    SCOPED_TRACE(all.back());
    if (!ends) {
      EXPECT_FALSE(code.has_value());
      EXPECT_TRUE(fp.Tones().empty());
      continue;
    }
    EXPECT_EQ(code, 1);
    const std::vector<std::pair<int, int>> tones = {{1000, 3000}, {2000, 3000}, {0, 5555}};
    EXPECT_EQ(fp.Tones(), tones);
    std::string title = "----=[ Talmerik ruleZ u dudeZ! But not bad 4 ya' :-) ]=-";
    title += std::string(78 - title.size(), '-');
    EXPECT_EQ(fp.Console(), title + kEol + "Entering the secret area ..." + kEol +
                                "kommando module revision 1.04" + kEol);
    EXPECT_TRUE(fp.ConsoleClosed());
  }
}

TEST_F(KommandoTest, DoneFreesTheLine) {
  Make(nullptr, {"a", "-b"});
  k_.Done();
  // Keeps TearDown from calling Done a second time.
  made_ = false;
  EXPECT_EQ(k_.ParamS, nullptr);
  EXPECT_EQ(k_.ParamCount, 0);
  EXPECT_EQ(k_.StringCount, 0);
}

TEST_F(KommandoTest, AddingWordsAndNumericOptions) {
  Make(nullptr, {"-VMode=$1A", "-Ratio:2.5", "-bad=12x", "-Neg=-7.9", "-Big=$FFFFFFFF",
                 "-Zeros=$000000010", "-Over=$100000000"});
  // "$" marks a hexadecimal number: $1A = 16 + 10 = 26. Text that is not wholly a number, like
  // "12x", counts as 0.
  EXPECT_DOUBLE_EQ(k_.GetOptionReal("VMode"), 26);
  EXPECT_DOUBLE_EQ(k_.GetOptionReal("ratio"), 2.5);
  EXPECT_DOUBLE_EQ(k_.GetOptionReal("Bad"), 0);
  EXPECT_DOUBLE_EQ(k_.GetOptionReal("Missing"), 0);
  EXPECT_EQ(k_.GetOptionInt("Neg"), -7);
  // The 32 bits are read as signed, so $FFFFFFFF is -1. $100000000 needs a 33rd bit and gives 0.
  EXPECT_EQ(k_.GetOptionInt("Big"), -1);
  EXPECT_EQ(k_.GetOptionInt("Zeros"), 16);  // nine digits, but it fits in 32 bits
  EXPECT_EQ(k_.GetOptionInt("Over"), 0);
  EXPECT_TRUE(k_.HasWord("-rat"));
  EXPECT_FALSE(k_.HasWord("atio"));

  int params = k_.ParamCount;
  int strings = k_.StringCount;
  k_.AddOption("vmode");  // there already
  EXPECT_EQ(k_.ParamCount, params);
  // AddOption puts the "-" in front, while AddParam takes the word with whatever mark it has.
  k_.AddOption("Test");
  k_.AddParam("-TestVal=1234");
  k_.AddParam("/Samba");
  k_.AddParam("Dir");
  EXPECT_EQ(k_.ParamCount, params + 4);
  // "Dir" is a string in both builds, "/Samba" only where "/" marks no option.
  EXPECT_EQ(k_.StringCount, strings + (kDosBuild ? 1 : 2));
  EXPECT_TRUE(k_.HasOption("test"));
  EXPECT_EQ(k_.GetOptionInt("TestVal"), 1234);
  std::string tail = kDosBuild ? " -TEST -TESTVAL=1234 /SAMBA DIR" : " -Test -TestVal=1234 /Samba Dir";
  EXPECT_EQ(Line().substr(Line().size() - tail.size()), tail);

  // Turns the build's default round; the setting also governs the case in which new words are
  // stored.
  k_.SetUpCase(!kDosBuild);
  k_.AddParam("Mixed");
  EXPECT_EQ(Line().substr(Line().size() - 6), kDosBuild ? " Mixed" : " MIXED");

  Make(nullptr, {});
  k_.AddParam("first");
  EXPECT_EQ(Line(), kDosBuild ? "FIRST" : "first");  // no blank in front
}

TEST_F(KommandoTest, VideoMode) {
  struct Case {
    std::vector<std::string> args;
    uint16_t mode;
  };
  // An explicit VMode wins over the short options, so "-50" with $13 gives 0x13. The result has 16
  // bits: 65539 = 65536 + 3 leaves 3.
  const std::vector<Case> cases = {
      {{}, 3},
      {{"-50"}, 0x103},
      {{"-43"}, 0x103},
      {{"-MONO"}, 2},
      {{"-25", "-HERC"}, 7},
      {{"-50", "-VMode=$13"}, 0x13},
      {{"-VMode=65539"}, 3},
  };
  for (const Case& c : cases) {
    FakePlatform fp;
    std::vector<std::string> all = {kDosBuild ? "C:\\TOOLS\\ZERKON.EXE" : "/opt/zerkon/zerkon"};
    all.insert(all.end(), c.args.begin(), c.args.end());
    fp.SetArgs(all);
    // GetVideoMode gets no command-line object and must read the arguments by itself. The
    // fixture's object stays unused, and TearDown leaves it alone.
    EXPECT_EQ(GetVideoMode(), c.mode) << (c.args.empty() ? "" : c.args.back());
  }
}

TEST_F(KommandoTest, SelfTestShowsTheAddedWords) {
  szParam0 = kDosBuild ? "C:\\TOOLS\\ZERKON.EXE" : "/opt/zerkon/zerkon";
  fp_.SetEnv(kDosBuild ? "ZERKON" : "zerkon", "-env");
  fp_.SetArgs({Str(szParam0)});
  SelfTest(kDosBuild);
  const std::string& out = fp_.Console();
  std::vector<std::string> lines;
  if constexpr (kDosBuild) {
    lines = {"# Params   = 1", "# Strings  = 0", "ParamS^    = -env",
             "ParamS^    = -env -TEST -TESTVAL=1234 -TESTSTR=A_STRING . /SAMBA C:\\SAMBA .. -LOG=XX -LOGALL",
             "# Params   = 9", "# Strings  = 3", "FirstPath  = C:\\WORK", "HasDrives  = TRUE",
             "GetEnv(0)  = -env", "  szParam0 = C:\\TOOLS\\ZERKON.EXE",
             "-testval   = 1234   -Teststr   = A_STRING", "-log       = XX=TRUE", " 5  .",
             " 6  /SAMBA", " 2  C:\\SAMBA"};
  } else {
    lines = {"ParamS^    = -env -Test -TestVal=1234 -TestStr=A_String . /Samba C:\\Samba .. -log=xx -logall",
             "# Params   = 9", "# Strings  = 4", "FirstPath  = /work", "HasDrives  = TRUE",
             "-testval   = 1234   -Teststr   = A_String", "-log       = xx=TRUE", " 2  /Samba"};
  }
  // Lines are searched for anywhere in the output, so their order is not checked. The added line
  // end keeps a longer line from passing for a shorter one.
  for (const std::string& l : lines) EXPECT_NE(out.find(l + kEol), std::string::npos) << l;
  EXPECT_NE(out.find("----=[ Parameters ]=-"), std::string::npos);
  EXPECT_NE(out.find("----=[ Strings ]=-"), std::string::npos);
}

}  // namespace
