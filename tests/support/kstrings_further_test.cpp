// The code-page, substring, number-text, date and matching routines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/kstrings.h"
#include "testlib/fake_platform.h"

namespace {

// Passes the length along, so that zero bytes in the middle of a test string survive.
ShortString SS(const std::string& s) { return ShortString(s.data(), s.size()); }

TEST(KStringsCodePageTest, OemToAnsiAndBack) {
  // One entry for each character from 32 to 255, so the index is the character code less 32.
  EXPECT_EQ(sizeof(taOEMANSI), 224u);
  struct Case {
    int oem, ansi;
  };
  // Spot checks of the table, one per row of its upper half and the
  // apostrophe.
  const std::vector<Case> cases = {
      {0x27, 0x22}, {0x41, 0x41}, {0x7F, 0x7F}, {0x81, 0xFC}, {0x8E, 0xC4}, {0x9E, 0x50},
      {0xA5, 0xD1}, {0xB0, 0xA6}, {0xC4, 0x2D}, {0xDC, 0x5F}, {0xE1, 0xDF}, {0xF8, 0xB0},
      {0xFF, 0xA0},
  };
  // The codes go through char, which may be signed; both sides are converted the same way, so
  // values above 127 compare correctly.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.oem);
    EXPECT_EQ(Str(OemToAnsi(SS(std::string(1, static_cast<char>(c.oem))))),
              std::string(1, static_cast<char>(c.ansi)));
  }
  // Characters below 33 stay, the blank included.
  EXPECT_EQ(Str(OemToAnsi(SS(Bytes({0, 9, 10, 31, 32, 0x81})))), Bytes({0, 9, 10, 31, 32, 0xFC}));
  // Back: the first entry that holds a character decides.
  EXPECT_EQ(Str(AnsiToOem(SS(Bytes({0xFC, 0xDF, 0xD1})))), Bytes({0x81, 0xE1, 0xA5}));
  // Several OEM characters share one ANSI character: 0x27 also turns into a double quote and 0x9E
  // into "P". Since the lowest entry wins, the quote and "P" come back as themselves.
  EXPECT_EQ(Str(AnsiToOem("'\"P+-")), "'\"P+-");  // no entry holds "'"
  EXPECT_EQ(Str(AnsiToOem(SS(Bytes({0xA6, 0x0A, 0x01})))), Bytes({0xB0, 0x0A, 0x01}));
  // Only the first 223 entries are looked at: the last one (255 -> A0) is
  // not found, so A0 stays.
  EXPECT_EQ(Str(AnsiToOem(SS(Bytes({0xA0})))), Bytes({0xA0}));
  EXPECT_EQ(Str(OemToAnsi("")), "");
}

TEST(KStringsCodePageTest, LineDrawingAndLetterTests) {
  EXPECT_EQ(Str(LineDrawToAscii(SS(Bytes({196, 'a', 205, 254, 179})))), Bytes({'-', 'a', '=', '*', 179}));
  struct Case {
    std::string s;
    bool letters;
  };
  // Dot and colon pass as letters, while digits, blanks, the character 0x84 and an empty text do
  // not.
  const std::vector<Case> cases = {
      {"", false},   {"Ab.c:", true}, {"abc1", false}, {"a b", false},
      {"Z", true},   {"\x84", false}, {std::string(255, 'q'), true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsLetterStr(SS(c.s)), c.letters) << c.s;
}

TEST(KStringsSubstringTest, LeftRightMidBeforeAndFields) {
  EXPECT_EQ(Str(LeftStr("abc", 2)), "ab");
  EXPECT_EQ(Str(LeftStr("abc", 5)), "abc");
  EXPECT_EQ(Str(LeftStr("abc", 0)), "");
  EXPECT_EQ(Str(RightStr("abc", 2)), "bc");
  EXPECT_EQ(Str(RightStr("abc", 5)), "abc");
  EXPECT_EQ(Str(RightStr("abc", 0)), "");
  // Positions count from 1. A length that runs past the end is shortened, and a start past the end
  // gives an empty text.
  EXPECT_EQ(Str(MidStr("abcdef", 2, 3)), "bcd");
  EXPECT_EQ(Str(MidStr("abc", 2, 9)), "bc");
  EXPECT_EQ(Str(MidStr("abc", 4, 1)), "");
  EXPECT_EQ(Str(StrBeforeChar("key=value=x", '=')), "key");
  EXPECT_EQ(Str(StrBeforeChar("novalue", '=')), "novalue");
  EXPECT_EQ(Str(StrBeforeChar("=x", '=')), "");
  // The count is the separators plus one, except that an empty text has no fields.
  EXPECT_EQ(FieldCount("", ','), 0);
  EXPECT_EQ(FieldCount("a", ','), 1);
  EXPECT_EQ(FieldCount("a,b,,c", ','), 4);
  EXPECT_EQ(FieldCount(",", ','), 2);
  // 255 separators make 256 fields, so the result must be wider than a byte.
  EXPECT_EQ(FieldCount(SS(std::string(255, ',')), ','), 256);
}

TEST(KStringsSubstringTest, SplitAtSpaceTakesTheHeadOff) {
  struct Case {
    std::string s;
    int n;
    std::string head, rest;
  };
  // The head ends with the last blank among the first N characters, and keeps it. With N = 7 the
  // window is "one two", whose last blank is the fourth character, so the head is "one ". A text
  // of at most N characters is taken whole.
  const std::vector<Case> cases = {
      {"one two three", 8, "one two ", "three"},
      {"one two three", 7, "one ", "two three"},
      {"abcdefghij", 4, "abcd", "efghij"},  // no blank: exactly N characters
      {"short", 5, "short", ""},
      {"short", 200, "short", ""},
      {"", 3, "", ""},
      {" abc", 2, " ", "abc"},
      {"abc", 0, "", "abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.s + "/" + std::to_string(c.n));
    ShortString s = SS(c.s);
    // The call shortens its argument, so the rest can be checked only afterwards. Head and rest
    // together make up the original text.
    EXPECT_EQ(Str(SplitAtSpace(s, static_cast<uint8_t>(c.n))), c.head);
    EXPECT_EQ(Str(s), c.rest);
  }
  ShortString long_one = CharStr('x', 254) + " ";
  EXPECT_EQ(SplitAtSpace(long_one, 255).size(), 255);
  EXPECT_TRUE(long_one.empty());
}

TEST(KStringsSubstringTest, PaddingCentringAndCleaning) {
  const std::string s255(255, 'k');
  EXPECT_EQ(Str(PadLeft("ab", 5)), "   ab");
  EXPECT_EQ(Str(PadLeft("abcdef", 3)), "abc");
  EXPECT_EQ(Str(PadLeft(SS(s255), 255)), s255);
  EXPECT_EQ(Str(PadLeft("", 255)), std::string(255, ' '));
  EXPECT_EQ(Str(TrimPadRight("  ab ", 5)), "ab   ");
  EXPECT_EQ(Str(TrimPadLeft(" ab  ", 5)), "   ab");
  // Five blanks are to be shared out: two go left and the odd one goes right.
  EXPECT_EQ(Str(CenterStr("ab", 7)), "  ab   ");
  EXPECT_EQ(Str(CenterStr("  ab  ", 6)), "  ab  ");
  EXPECT_EQ(Str(CenterStr("abc", 3)), "abc");
  EXPECT_EQ(Str(CenterStr("abcdef", 4)), "abcd");
  EXPECT_EQ(Str(CenterStr("", 3)), "   ");
  EXPECT_EQ(Str(CenterStr(SS(s255), 255)), s255);
  // The tab turns into a blank, the text ends at the zero byte, and the 0xFF before it is gone.
  // The zero is appended separately because a literal converted to std::string would stop there.
  EXPECT_EQ(Str(CleanText(SS(std::string(" a\tb\xFF") + std::string(1, '\0') + "tail"), 10)), "a b");
  // Trimming comes before cutting. The other way round, the first three characters would be just
  // white space and the result empty.
  EXPECT_EQ(Str(CleanText("\t  text  \xFF", 3)), "tex");
  EXPECT_EQ(Str(CleanText("", 3)), "");
  EXPECT_EQ(Str(CharStr('x', 3)), "xxx");
  EXPECT_EQ(Str(CharStr('x', 0)), "");
  EXPECT_EQ(CharStr('-', 255).size(), 255);
}

TEST(KStringsNumberTest, RealToBaseNumerals) {
  struct Case {
    int base, digits;
    double x;
    std::string want;
  };
  // Digits is the number of places after the point, and further places are cut: 0.5 with none
  // gives "0". In base 8, 8.5 is "10.4", since 4 / 8 = 0.5. Bases outside 2 to 36 give an empty
  // text.
  const std::vector<Case> cases = {
      {36, 0, 35, "Z"},      {36, 0, 36, "10"},        {2, 3, 2.5, "10.100"},
      {16, 0, -255, "-FF"},  {10, 0, 0.5, "0"},        {10, 0, 0, "0"},
      {10, 2, 0.25, "0.25"}, {16, 0, 4294967295.0, "7FFFFFFF"},  // held to 32 bits
      {10, 0, 2147483647, "2147483647"},                {2, 0, 5, "101"},
      {8, 1, -8.5, "-10.4"}, {1, 0, 5, ""},            {37, 0, 5, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(Str(RealToBase(static_cast<uint8_t>(c.base), static_cast<uint8_t>(c.digits), c.x)),
              c.want);
  }
  EXPECT_EQ(Str(Base36Str(0)), "0");
  // ZZ is 35 * 36 + 35 = 1295, and 46656 is 36 to the third power, hence the "1000" below.
  EXPECT_EQ(Str(Base36Str(1295)), "ZZ");
  EXPECT_EQ(Str(Base36Str(-46656)), "-1000");
  EXPECT_EQ(BaseDigitChar(0), '0');
  EXPECT_EQ(BaseDigitChar(9), '9');
  EXPECT_EQ(BaseDigitChar(10), 'A');
  EXPECT_EQ(BaseDigitChar(35), 'Z');
}

TEST(KStringsNumberTest, BaseToRealWithErrorPositions) {
  struct Case {
    std::string s;
    int base;
    double x;
    int err;
  };
  // The error is the position, counted from 1, of the first character that does not fit, and the
  // value read up to there is kept: "12" in base 2 gives 1 and position 2. In base 16 the ".8" is
  // 8 / 16 = 0.5.
  const std::vector<Case> cases = {
      {"1x", 10, 1, 2},     {"-1.5", 10, -1.5, 0}, {"1-2", 10, -12, 0},   {"ff", 16, 255, 0},
      {"1.2.3", 10, 1.2, 4}, {"--1", 10, 0, 2},     {"+5", 10, 5, 0},      {"-+5", 10, 0, 2},
      {"12", 2, 1, 2},      {"zz", 36, 1295, 0},   {"[", 36, 0, 1},       {"", 10, 0, 0},
      {"1.8", 16, 1.5, 0},  {"10 ", 10, 10, 3},    {"-1x", 10, -1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.s);
    // Both outputs start with values that no case expects, so a routine that fails to set them is
    // caught.
    uint8_t err = 99;
    double x = -7;
    BaseToReal(SS(c.s), static_cast<uint8_t>(c.base), &err, &x);
    EXPECT_DOUBLE_EQ(x, c.x);
    EXPECT_EQ(err, c.err);
  }
  uint16_t err = 99;
  EXPECT_EQ(Base36Val("ZZ", &err), 1295);
  EXPECT_EQ(err, 0);
  // 1z is 36 + 35 = 71 and .9 is 9 / 36 = 0.25, so -71.25 is cut to -71.
  EXPECT_EQ(Base36Val("-1z.9", &err), -71);  // truncated toward zero
  EXPECT_EQ(err, 0);
  EXPECT_EQ(Base36Val("1!", &err), 1);
  EXPECT_EQ(err, 2);
  // Seven digits reach 36 to the seventh less one, about 78 billion, far beyond a signed 32-bit
  // number.
  EXPECT_EQ(Base36Val("ZZZZZZZ", &err), 2147483647);  // held to 32 bits
}

TEST(KStringsNumberTest, ThousandsRomanHexAndOrdinals) {
  // Values below 1000 are rounded and padded to three places. From 1000 up the fraction is dropped
  // and dots are set, so 1234567.9 ends in 567. The size is judged before rounding, which is why
  // 999.6 has no dot.
  EXPECT_EQ(Str(RealThousands(999.6)), "1000");
  EXPECT_EQ(Str(RealThousands(1234567.9)), "1.234.567");
  EXPECT_EQ(Str(RealThousands(5.2)), "  5");
  EXPECT_EQ(Str(RealThousands(-3.7)), " -4");
  EXPECT_EQ(Str(RealThousands(1000)), "1.000");
  EXPECT_EQ(Str(RealThousands(2.5)), "  2");  // half to even

  struct Roman {
    int n;
    std::string want;
  };
  // 1994 splits into M, CM, XC and IV. There is no sign above M, so 65535 takes 65 of them and
  // then DXXXV for 535.
  const std::vector<Roman> romans = {
      {0, ""},       {1, "I"},      {4, "IV"},           {9, "IX"},        {14, "XIV"},
      {40, "XL"},    {90, "XC"},    {400, "CD"},         {900, "CM"},      {1994, "MCMXCIV"},
      {3999, "MMMCMXCIX"},          {65535, std::string(65, 'M') + "DXXXV"},
  };
  for (const Roman& r : romans) EXPECT_EQ(Str(IntToRoman(static_cast<uint16_t>(r.n))), r.want) << r.n;

  // The high 16 bits are the segment and the low 16 bits the offset.
  EXPECT_EQ(Str(SegOfsStr(0x12345678u)), "1234:5678");
  EXPECT_EQ(Str(AddrToStr(0x000A00FFu)), "000A:00FF");
  EXPECT_EQ(Str(IntToHexTrim(0x1F)), "1F");
  // Trimming drops leading zeros without keeping a last one, so 0 becomes an empty text.
  EXPECT_EQ(Str(IntToHexTrim(0)), "");
  EXPECT_EQ(Str(IntToHexTrim(0xF0000000u)), "F0000000");
  EXPECT_EQ(Str(IntToHexTrim(0x00100000u)), "100000");

  struct Ordinal {
    int n;
    std::string want;
  };
  const std::vector<Ordinal> ordinals = {{0, "0"},     {1, "1st"},   {2, "2nd"},       {3, "3rd"},
                                         {4, "4th"},   {11, "11th"}, {21, "21th"},     {22, "22th"},
                                         {65535, "65535th"}};
  for (const Ordinal& o : ordinals) EXPECT_EQ(Str(OrdinalStr(static_cast<uint16_t>(o.n))), o.want);
}

TEST(KStringsNumberTest, GermanNumberWords) {
  struct Case {
    int n;
    std::string want;
  };
  // The umlauts are OEM code-page bytes, 0x81, 0x94 and 0xE1, not ANSI ones. A hex escape swallows
  // any hex digits after it; here the next letters are n, l and i, which end it. From 100 up, and
  // below zero, the number is written in figures with thousands dots.
  const std::vector<Case> cases = {
      {0, "keins"},          {1, "eins"},
      {2, "zwei"},           {5, "f\x81nf"},
      {9, "neun"},           {10, "zehn"},
      {11, "elf"},           {12, "zw\x94lf"},
      {13, "dreizehn"},      {16, "sechszehn"},
      {17, "siebenzehn"},    {19, "neunzehn"},
      {20, "zwanzig"},       {21, "einundzwanzig"},
      {30, "drei\xE1ig"},    {35, "f\x81nfunddrei\xE1ig"},
      {60, "sechszig"},      {77, "siebenundsiebzig"},
      {90, "neuzig"},        {99, "neunundneuzig"},
      {100, "100"},          {1234, "1.234"},
      {-5, " -5"},
  };
  for (const Case& c : cases) EXPECT_EQ(Str(NumberToGerman(c.n, 's')), c.want) << c.n;
  EXPECT_EQ(Str(NumberToGerman(0, 'e')), "keine");
  EXPECT_EQ(Str(NumberToGerman(1, 'e')), "eine");
  EXPECT_EQ(Str(NumberToGerman(21, 'e')), "einundzwanzig");  // the suffix only for 0 and 1
}

TEST(KStringsDateTest, LongDateAndTime) {
  struct Case {
    uint16_t y;
    uint8_t m, d, dow;
    std::string want;
  };
  // Sunday is accepted as weekday 0 and as weekday 7.
  const std::vector<Case> cases = {
      {2026, 12, 20, 0, "Sunday, the 20th of December 2026"},
      {2008, 1, 1, 2, "Tuesday, the 1st of January 2008"},
      {2008, 2, 29, 5, "Friday, the 29th of February 2008"},
      {2009, 3, 31, 2, "Tuesday, the 31th of March 2009"},
      {1999, 5, 2, 7, "Sunday, the 2nd of May 1999"},
      {2000, 10, 3, 6, "Saturday, the 3rd of October 2000"},
  };
  for (const Case& c : cases) {
    FakePlatform fp;
    fp.SetDate(c.y, c.m, c.d, c.dow);
    EXPECT_EQ(Str(LongDateStr()), c.want);
  }
  FakePlatform fp;
  // Seconds and hundredths are cut, so 59.99 seconds do not move the minute on.
  fp.SetTime(7, 5, 59, 99);
  EXPECT_EQ(Str(TimeStr()), "07:05");
  fp.SetTime(23, 59, 0, 0);
  EXPECT_EQ(Str(TimeStr()), "23:59");
  fp.SetTime(0, 0, 0, 0);
  EXPECT_EQ(Str(TimeStr()), "00:00");
}

TEST(KStringsMatchTest, WildcardMatchWithoutBacktracking) {
  struct Case {
    std::string pattern, name;
    bool match;
  };
  const std::string s255(255, 'w');
  // A star runs forward to the first character equal to the one after it and never returns. For
  // "*AB" and "AAB" it stops at the first A, then B meets A and the match fails. The comparison
  // ends with the shorter of the two texts, and what is left over does not count.
  const std::vector<Case> cases = {
      {"ABC", "abc", true},         {"A?C", "ABC", true},      {"A?C", "ABD", false},
      {"*.EXE", "prog.exe", true},  {"*.EXE", "prog.com", false},
      {"*", "anything", true},      {"*?", "x", true},         {"A*?*", "AB", true},
      {"ABC", "AB", true},          // the name ends first
      {"AB", "ABC", true},          // the pattern ends first
      {"", "x", true},              {"x", "", true},
      {"*B", "AAB", true},          {"*AB", "AAB", false},     // no backtracking
      {"*X", "ABC", false},         {"A*C*E", "ABCDE", true},  {"A*C*E", "ABXDE", false},
      {"?", "", true},              {s255, s255, true},        {s255, s255.substr(0, 254) + "v", false},
  };
  for (const Case& c : cases) EXPECT_EQ(WildcardMatch(SS(c.pattern), SS(c.name)), c.match) << c.pattern << " " << c.name;
}

TEST(KStringsMatchTest, FurtherExtensionTests) {
  struct Case {
    std::string name;
    bool image, document, archive, source;
  };
  // The whole extension has to match, without regard to case: ".gi" is not ".gif", and ".cc" is
  // not ".c". A missing or empty extension belongs to no group.
  const std::vector<Case> cases = {
      {"pic.gif", true, false, false, false},   {"movie.MPEG", true, false, false, false},
      {"x.png", true, false, false, false},     {"book.xls", false, true, false, false},
      {"a.doc", false, true, false, false},     {"DATA.DAT", false, true, false, false},
      {"pack.zip", false, false, true, false},  {"old.lzh", false, false, true, false},
      {"main.cpp", false, false, false, true},  {"unit.pas", false, false, false, true},
      {"x.c", false, false, false, true},       {"x.h", false, false, false, true},
      {"x.cc", false, false, false, false},     {"x.pp", false, false, false, false},
      {"x.hh", false, false, false, false},     {"noext", false, false, false, false},
      {"x.", false, false, false, false},       {"x.gi", false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsImageExt(SS(c.name)), c.image);
    EXPECT_EQ(IsDocumentExt(SS(c.name)), c.document);
    EXPECT_EQ(IsArchiveExt(SS(c.name)), c.archive);
    EXPECT_EQ(IsSourceExt(SS(c.name)), c.source);
  }
}

TEST(KStringsMatchTest, SoundexCodes) {
  struct Case {
    std::string s, code;
  };
  // The first character is kept in upper case, three digits follow, and zeros fill the gaps. A
  // digit equal to the one before is dropped even across a vowel: in "Tymczak" m gives 5, c gives
  // 2, and z and k repeat that 2, so the code is T520. An empty text gives four zeros.
  const std::vector<Case> cases = {
      {"Robert", "R163"},  {"Rupert", "R163"}, {"Tymczak", "T520"}, {"robert", "R163"},
      {"Pfister", "P123"},  // the first letter's own digit is not compared
      {"Ashcraft", "A261"}, {"Lee", "L000"},  {"A", "A000"},       {"", "0000"},
      {"Bb", "B100"},       {"1ab", "1100"},  {"O'Hara", "O600"},
  };
  for (const Case& c : cases) EXPECT_EQ(Str(Soundex(SS(c.s))), c.code) << c.s;
}

}  // namespace
