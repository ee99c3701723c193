/*
 * Runs the string helpers over tables of input and expected output: trimming, padding, case
 * mapping, number and hex text, and the sorting of file names by extension. Inputs are held as
 * std::string, so that a row can contain zero bytes and codes above 127, turn into a ShortString
 * through SS and come back through Str for the comparison. Only the test over kExtCases depends on
 * the build: each of its rows carries both builds' answers, and kDosBuild picks one set at run
 * time. The tests share no changing state and can run in any order.
 */
#include "support/kstrings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/build_flavour.h"
#include "testlib/fake_platform.h"

namespace {

// Passes the length along with the pointer, so a zero byte in the middle of a row does not end the
// text.
ShortString SS(const std::string& s) { return ShortString(s.data(), s.size()); }

struct StrCase {
  std::string in;
  std::string want;
};

TEST(KStringsTest, TrimLeftKeepsTabsAndDropsBlanksAnd255) {
  // A tab stops the trim on the left, although TrimRight takes it away: "\t a" comes back
  // unchanged. The rows of 255 characters fill a ShortString completely and must still shrink to
  // nothing.
  const std::vector<StrCase> cases = {
      {"", ""},
      {"  abc ", "abc "},
      {"\t a", "\t a"},
      {Bytes({0xFF, ' ', 0xFF, 'x'}), "x"},
      {std::string(255, ' '), ""},
      {std::string(255, '\xFF'), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Str(TrimLeft(SS(c.in))), c.want) << c.in;
}

TEST(KStringsTest, TrimRightDropsTabsBlanksAnd255) {
  // The row with 255, blank, tab and 255 at its end mixes the dropped characters, so trimming one
  // kind after the other in a single pass would leave some behind. Leading blanks and tabs must
  // survive.
  const std::vector<StrCase> cases = {
      {"", ""},
      {"a \t", "a"},
      {" a\xFF \t\xFF", " a"},
      {"\ta", "\ta"},
      {std::string(255, ' '), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Str(TrimRight(SS(c.in))), c.want) << c.in;
}

TEST(KStringsTest, PadRightPadsOrCuts) {
  struct Case {
    std::string in;
    int n;
    std::string want;
  };
  // The number is the exact length of the result: 5 adds two blanks to "abc", 3 cuts "abcdef" to
  // "abc" and 0 empties any text. 255 is the largest value the uint8_t parameter can take.
  const std::vector<Case> cases = {
      {"abc", 5, "abc  "}, {"abc", 3, "abc"}, {"abcdef", 3, "abc"},
      {"", 0, ""},         {"x", 0, ""},      {"", 255, std::string(255, ' ')},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Str(PadRight(SS(c.in), static_cast<uint8_t>(c.n))), c.want) << c.in << c.n;
}

TEST(KStringsTest, CaseMappingOfCodePage437) {
  struct Case {
    // Held as int so that a failure message prints the code as a number; a uint8_t would be
    // streamed as a character.
    int c, up, lo;
  };
  // Three pairs map both ways: 0x81 with 0x9A, 0x84 with 0x8E, 0x94 with 0x99. 0xE1 has no capital
  // here and stays, as do 0x80 and 0x87, which are letters but not German ones. '@', '[', '`' and
  // '{' are the neighbours of A-Z and a-z and catch a range that is off by one.
  const std::vector<Case> cases = {
      {'a', 'A', 'a'},   {'z', 'Z', 'z'},   {'A', 'A', 'a'},   {'Z', 'Z', 'z'},
      {0x81, 0x9A, 0x81}, {0x84, 0x8E, 0x84}, {0x94, 0x99, 0x94},
      {0x9A, 0x9A, 0x81}, {0x8E, 0x8E, 0x84}, {0x99, 0x99, 0x94},
      {0xE1, 0xE1, 0xE1}, {'@', '@', '@'},   {'[', '[', '['},   {'`', '`', '`'},
      {'{', '{', '{'},   {0x80, 0x80, 0x80}, {0x87, 0x87, 0x87}, {0, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UpCaseGerman(static_cast<uint8_t>(c.c)), c.up) << c.c;
    EXPECT_EQ(LoCaseGerman(static_cast<uint8_t>(c.c)), c.lo) << c.c;
  }
  EXPECT_EQ(Str(UpperStr(SS(Bytes({'m', 0x84, 'n', 0xE1, 0x94, 0x81})))),
            Bytes({'M', 0x8E, 'N', 0xE1, 0x99, 0x9A}));
  EXPECT_EQ(Str(LowerStr(SS(Bytes({'M', 0x8E, 'N', 0x99, 0x9A, 0x84})))),
            Bytes({'m', 0x84, 'n', 0x94, 0x81, 0x84}));
}

TEST(KStringsTest, ProperCase) {
  // Only the first character of the whole text is raised and all others are lowered, so the second
  // word becomes "world". In " aB" the first character is the blank, and no letter is raised.
  const std::vector<StrCase> cases = {
      {"hELLO wORLD", "Hello world"},
      {"", ""},
      {"x", "X"},
      {Bytes({0x84, 'B', 0x99}), Bytes({0x8E, 'b', 0x94})},
      {" aB", " ab"},
  };
  for (const auto& c : cases) EXPECT_EQ(Str(ProperCase(SS(c.in))), c.want) << c.in;
}

TEST(KStringsTest, IntThousands) {
  struct Case {
    int32_t n;
    std::string want;
  };
  // Results shorter than three characters are filled with blanks on the left, and dots appear from
  // 1000 upwards. Negative numbers get the blanks but no dots: -7 gives " -7", while -1234567
  // stays undivided.
  const std::vector<Case> cases = {
      {0, "  0"},
      {5, "  5"},
      {42, " 42"},
      {999, "999"},
      {-7, " -7"},
      {-1000, "-1000"},
      {-1234567, "-1234567"},
      {1000, "1.000"},
      {1005, "1.005"},
      {10050, "10.050"},
      {999999, "999.999"},
      {1000000, "1.000.000"},
      {1234567, "1.234.567"},
      {2147483647, "2.147.483.647"},
      {-2147483647 - 1, "-2147483648"},
  };
  for (const auto& c : cases) EXPECT_EQ(Str(IntThousands(c.n)), c.want) << c.n;
}

TEST(KStringsTest, SmallThousandsDropsBlanks) {
  struct Case {
    int16_t n;
    std::string want;
  };
  // The same text as IntThousands without the leading blanks, up to both ends of the int16_t
  // range.
  const std::vector<Case> cases = {
      {7, "7"}, {-7, "-7"}, {0, "0"}, {1000, "1.000"}, {32767, "32.767"}, {-32768, "-32768"},
  };
  for (const auto& c : cases) EXPECT_EQ(Str(SmallThousands(c.n)), c.want) << c.n;
}

TEST(KStringsTest, RemoveSpacesAndStripNonPrintable) {
  EXPECT_EQ(Str(RemoveSpaces(" a b\tc  ")), "ab\tc");
  EXPECT_EQ(Str(RemoveSpaces("   ")), "");

  // Besides control codes and codes from 128 up, the colon is dropped, while 126 and 127 stay. In
  // "C:\rx" the "\r" is one carriage return, so colon and return both go and "Cx" is left.
  const std::vector<StrCase> cases = {
      {"C:\rx", "Cx"},
      {"", ""},
      {Bytes({'a', 0, 31, 32, 126, 127, 128, 0xFF, ':', 'z'}), Bytes({'a', 32, 126, 127, 'z'})},
      {":::", ""},
  };
  for (const auto& c : cases) {
    // StripNonPrintable changes its argument in place, so it needs a variable of its own.
    ShortString s = SS(c.in);
    StripNonPrintable(s);
    EXPECT_EQ(Str(s), c.want);
  }
}

TEST(KStringsTest, IntToHex) {
  struct Case {
    uint32_t v;
    int n;
    std::string want;
  };
  // The number is the count of digits: 0x1234 with 2 keeps the low digits "34", and 255 with 4 is
  // filled to "00FF". With 64 digits the full text is 56 zeros and "12345678", so the cut after 63
  // loses the final 8. With 255 there are 247 leading zeros, and only zeros remain.
  const std::vector<Case> cases = {
      {0x1234, 2, "34"},
      {255, 4, "00FF"},
      {0xDEADBEEF, 0, ""},
      {0xFFFFFFFF, 10, "00FFFFFFFF"},
      {0xFFFFFFFF, 4, "FFFF"},
      {0xABCDEF01, 8, "ABCDEF01"},
      {0, 1, "0"},
      {0x9, 1, "9"},
      // Above 63 digits only the first 63 of the N-digit text remain.
      {0x12345678, 64, std::string(56, '0') + "1234567"},
      {0x12345678, 255, std::string(63, '0')},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Str(IntToHex(c.v, static_cast<uint8_t>(c.n))), c.want) << c.v << "/" << c.n;
}

// Expectations per build: the DOS build's extension runs from the first
// dot of the last component, the Linux build's from the last dot.
struct ExtCase {
  const char* name;
  const char* dos_ext;
  const char* linux_ext;
  bool dos_script, linux_script;
  bool dos_program, linux_program;
};

// The expected extension keeps its dot and the name's own case. The flags follow from how that
// extension begins: "SETUP.EXE.TXT" is a program where the extension is ".EXE.TXT" and nothing
// where it is ".TXT".
const ExtCase kExtCases[] = {
    {"A.vbs", ".vbs", ".vbs", true, true, false, false},
    {"C:\\DIR\\A.HTML", ".HTML", ".HTML", true, true, false, false},
    {"/dir/a.html", ".html", ".html", true, true, false, false},
    {"README", "", "", false, false, false, false},
    {"A.TXT", ".TXT", ".TXT", false, false, false, false},
    {"GAME.OVL", ".OVL", ".OVL", false, false, true, true},
    {"game.ovr", ".ovr", ".ovr", false, false, true, true},
    {"NAME.", ".", ".", false, false, false, false},
    {"A.EX", ".EX", ".EX", false, false, false, false},
    {"A.HTA", ".HTA", ".HTA", true, true, false, false},
    {"A.SHTML", ".SHTML", ".SHTML", true, true, false, false},
    {"A.jse", ".jse", ".jse", true, true, false, false},
    {"A.CSS", ".CSS", ".CSS", true, true, false, false},
    {"A.C", ".C", ".C", false, false, false, false},
    {"X.SCR", ".SCR", ".SCR", false, false, true, true},
    {"X.CAB", ".CAB", ".CAB", true, true, false, false},
    {"X.exe", ".exe", ".exe", false, false, true, true},
    // Two dots: the builds split differently.
    {"A.B.VBS", ".B.VBS", ".VBS", false, true, false, false},
    {"SETUP.EXE.TXT", ".EXE.TXT", ".TXT", false, false, true, false},
    // A dot in a directory name is not an extension.
    {"DIR.VBS/FILE", "", "", false, false, false, false},
    // "\" and ":" end the directory part only in the DOS build.
    {"DIR.VBS\\FILE", "", ".VBS\\FILE", false, true, false, false},
    {"X.COM:NAME", "", ".COM:NAME", false, false, false, true},
    {"", "", "", false, false, false, false},
    {".", ".", ".", false, false, false, false},
};

TEST(KStringsTest, FileExtensionAndExtensionTests) {
  for (const auto& c : kExtCases) {
    const char* ext = kDosBuild ? c.dos_ext : c.linux_ext;
    bool script = kDosBuild ? c.dos_script : c.linux_script;
    bool program = kDosBuild ? c.dos_program : c.linux_program;
    EXPECT_EQ(Str(FileExtension(c.name)), ext) << c.name;
    EXPECT_EQ(IsScriptExt(c.name), script) << c.name;
    EXPECT_EQ(IsProgramExt(c.name), program) << c.name;
  }
}

TEST(KStringsTest, EveryTableEntryIsRecognised) {
  // Entries are compared with the start of the extension, which is how "HT" covers both .HTML and
  // .HTA. The script names are tried in lower case and the program names in upper case, and no
  // entry may count for both groups.
  const char* const script[] = {"BAT", "INI", "HT",  "SHT", "VBS", "CS",  "JS",
                                "ASP", "LYS", "FCH", "WSH", "WBT", "PIF", "SHS",
                                "XML", "VBA", "VBE", "WSF", "WSC", "CAB"};
  const char* const program[] = {"EXE", "COM", "OV",  "SYS", "BIN", "IMG",
                                 "PAR", "SRC", "BOO", "BOT", "DLL", "DRV",
                                 "VDX", "DOS", "OBJ", "HLP", "LNK", "SCR"};
  for (const char* e : script) {
    ShortString n = ShortString("file.") + LowerStr(e);
    EXPECT_TRUE(IsScriptExt(n)) << e;
    EXPECT_FALSE(IsProgramExt(n)) << e;
  }
  for (const char* e : program) {
    ShortString n = ShortString("FILE.") + e;
    EXPECT_TRUE(IsProgramExt(n)) << e;
    EXPECT_FALSE(IsScriptExt(n)) << e;
  }
  // A prefix of an entry is not enough.
  EXPECT_FALSE(IsScriptExt("A.H"));
  EXPECT_FALSE(IsScriptExt("A.VB"));
  EXPECT_FALSE(IsProgramExt("A.O"));
}

}  // namespace
