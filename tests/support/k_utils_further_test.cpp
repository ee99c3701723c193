// The drive, video, screen, tone, file, date, bit, sort and run-time error
// routines of k_utils, driven through the in-memory platform.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support/build_flavour.h"
#include "support/k_utils.h"
#include "testlib/fake_platform.h"

namespace {

const std::string kEol = kLineEnd;

ShortString SS(const std::string& s) { return ShortString(s.data(), s.size()); }

// A path in the build's form: "/" becomes "\" in the DOS build.
std::string P(std::string s) {
  if constexpr (kDosBuild)
    for (char& c : s)
      if (c == '/') c = '\\';
  return s;
}

using Tones = std::vector<std::pair<int, int>>;

TEST(KUtilsQueryTest, VideoBiosQueries) {
  for (bool vga : {false, true}) {
    for (bool ega : {false, true}) {
      // The routines take no platform argument but reach the current one through Sys(), so each
      // case builds its FakePlatform before it calls them.
      FakePlatform fp;
      fp.SetVideo(vga, ega);
      EXPECT_EQ(IsVgaPresent(), vga);
      EXPECT_EQ(IsEgaPresent(), ega);
    }
  }
}

TEST(KUtilsQueryTest, DiskKilobytesTakeTheBytesIn32Bits) {
  struct Case {
    int64_t bytes;
    int32_t kb;
  };
  // The size is rounded up as (bytes + 1023) / 1024. So 1025 gives 2048 / 1024 = 2, and -1 gives
  // 1022 / 1024 = 0. 0x7FFFFC00 is the largest size whose sum still fits, at 0x7FFFFFFF; one byte
  // more makes the sum negative.
  const std::vector<Case> cases = {
      {-1, 0},          {0, 0},
      {1, 1},           {1024, 1},
      {1025, 2},        {1023 * 1024 + 1, 1024},
      {0x7FFFFC00, 2097151},
      {0x7FFFFC01, -2097152},                 // the 32-bit sum wraps
      {(int64_t(1) << 32) + 2048, 2},         // only the low 32 bits count
  };
  for (const Case& c : cases) {
    FakePlatform fp;
    fp.SetDisk(c.bytes, c.bytes);
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(DiskSizeKB(), c.kb);
    EXPECT_EQ(DiskFreeKB(), c.kb);
  }
}

TEST(KUtilsQueryTest, CurrentDriveAndDirectory) {
  FakePlatform fp;
  if constexpr (kDosBuild) {
    // Drives count from A = 1, so C is 3. Anything below "A", and an empty directory, gives 0.
    EXPECT_EQ(CurrentDriveNumber(), 3);
    EXPECT_EQ(Str(CurrentDriveRoot()), "C:\\");
    EXPECT_EQ(Str(CurrentDirOrRoot()), "C:\\WORK");
    fp.SetCwd("A:\\");
    EXPECT_EQ(CurrentDriveNumber(), 1);
    // A current directory that is itself a root gets "Root" appended, so the result differs from
    // the plain path.
    EXPECT_EQ(Str(CurrentDirOrRoot()), "A:\\Root");
  } else {
    EXPECT_EQ(CurrentDriveNumber(), 0);  // "/" lies below "A"
    // The drive root is simply the first three characters of the current directory, which for
    // "/work" gives "/wo".
    EXPECT_EQ(Str(CurrentDriveRoot()), "/wo");
    EXPECT_EQ(Str(CurrentDirOrRoot()), "/work");
    fp.SetCwd("/");
    EXPECT_EQ(Str(CurrentDirOrRoot()), "/Root");
  }
  fp.SetCwd("");
  EXPECT_EQ(CurrentDriveNumber(), 0);
}

TEST(KUtilsQueryTest, VolumeLabelIsTheFirstLabelEntry) {
  {
    FakePlatform fp;
    fp.AddFile(P("C:/A.TXT"), "x");
    // The dot that splits a label stored as a file name is taken out, while the blank inside
    // stays. The plain file before it and the second label after it must not be picked.
    fp.AddFile(P("C:/MY DISK.01"), "").attr = kAttrVolumeId;
    fp.AddFile(P("C:/Z.ID"), "").attr = kAttrVolumeId;
    EXPECT_EQ(Str(VolumeLabel('C')), "MY DISK01");
  }
  {
    FakePlatform fp;
    // Blanks at both ends are dropped as well as the dot.
    fp.AddFile(P("C:/ LAB.EL "), "").attr = kAttrVolumeId;
    EXPECT_EQ(Str(VolumeLabel('C')), "LABEL");
  }
  {
    FakePlatform fp;
    fp.AddFile(P("C:/A.TXT"), "x");
    EXPECT_EQ(Str(VolumeLabel('C')), "No Label");
    EXPECT_EQ(Str(VolumeLabel('Q')), "No Label");
  }
}

TEST(KUtilsQueryTest, DirExistsGivesTheFullPathAndStaysPut) {
  FakePlatform fp;
  fp.AddDir(P("/work/sub/deeper"));
  ShortString cwd = fp.GetCurrentDir();
  // The argument is input and output at once: on success it comes back as the full path with the
  // "." step resolved, on failure it keeps the text passed in.
  ShortString dir = SS(P("sub/./deeper"));
  EXPECT_TRUE(DirExists(&dir));
  EXPECT_EQ(Str(dir), fp.Normalize(P("sub/deeper")));
  EXPECT_EQ(fp.GetCurrentDir(), cwd);
  ShortString missing = "nowhere";
  EXPECT_FALSE(DirExists(&missing));
  EXPECT_EQ(Str(missing), "nowhere");
  EXPECT_EQ(fp.GetCurrentDir(), cwd);
}

TEST(KUtilsScreenTest, WritingAtPlaces) {
  FakePlatform fp;
  WriteAt(3, 2, "abc");
  WriteAtXY(10, 2, "x");
  WriteRepeated('=', 4);
  WriteRepeated('?', 0);
  // Columns count from 1 and string positions from 0, so column 3 is position 2. WriteRepeated has
  // no place of its own: it goes on at the cursor, right behind the "x" in column 10, and a count
  // of 0 writes nothing.
  EXPECT_EQ(fp.ScreenRow(2).substr(0, 16), "  abc    x====  ");
  WriteAtAttr(1, 5, 0x1E, "attr");
  EXPECT_EQ(fp.ScreenRow(5).substr(0, 5), "attr ");
  EXPECT_EQ(fp.Attr(), 0x1E);  // it stays set
  WriteCentered(7, "1234");
  EXPECT_EQ(fp.ScreenRow(7).substr(37, 6), " 1234 ");
  EXPECT_EQ(fp.ScreenRow(7).find('1'), 38u);  // (80 - 4) / 2 + 1 = column 39
  // The cursor is left at the start of the same row, not of the next one.
  EXPECT_EQ(fp.CursorColumn(), 1);
  EXPECT_EQ(fp.CursorRow(), 7);
  WriteCentered(8, SS(std::string(90, 'w')));  // cut to 80: from column 1
  EXPECT_EQ(fp.ScreenRow(8), std::string(80, 'w'));
}

TEST(KUtilsScreenTest, WriteAtCursorAddsTheWindowOriginLessOne) {
  FakePlatform fp;
  fp.SetWindowOrigin(2, 3);
  fp.SetCursorColumn(5);
  fp.SetCursorRow(4);
  fp.SetTextAttr(0x4F);
  WriteAtCursor("hi");
  // Column 5 + 2 - 1 = 6 and row 4 + 3 - 1 = 6.
  EXPECT_EQ(fp.ScreenRow(6).substr(5, 3), "hi ");  // column 6, row 6
  EXPECT_EQ(fp.Attr(), 0x4F);
  // Unlike WriteCentered, this leaves the cursor at the start of the row below the text.
  EXPECT_EQ(fp.CursorColumn(), 1);
  EXPECT_EQ(fp.CursorRow(), 7);
}

TEST(KUtilsScreenTest, BoxesOfLineCharacters) {
  struct Case {
    void (*draw)(int, int, int, int);
    std::string top, side, bottom;
  };
  // Lambdas without captures convert to the plain function pointer in Case, so routines can share
  // one table even if their parameter types differ from int.
  const std::vector<Case> cases = {
      {[](int a, int b, int c, int d) { DrawBox(a, b, c, d); }, "\xDA\xC4\xC4\xC4\xBF", "\xB3   \xB3",
       "\xC0\xC4\xC4\xC4\xD9"},
      {[](int a, int b, int c, int d) { DrawDoubleBox(a, b, c, d); }, "\xD5\xCD\xCD\xCD\xB8",
       "\xB3   \xB3", "\xD4\xCD\xCD\xCD\xBE"},
      {[](int a, int b, int c, int d) { DrawBoxVariant(a, b, c, d); }, "\xD6\xC4\xC4\xC4\xB7",
       "\xBA   \xBA", "\xD3\xC4\xC4\xC4\xBD"},
      {[](int a, int b, int c, int d) { DrawFrame(a, b, c, d); }, "\xDA\xC4\xC4\xC4\xBF", "\xB3   \xB3",
       "\xC0\xC4\xC4\xC4\xD9"},
  };
  for (size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE(k);
    FakePlatform fp;
    // The arguments are left, top, right and bottom, all inclusive: columns 2 to 6 make the
    // five-character strings above, and rows 3 to 6 leave two side rows between the edges.
    cases[k].draw(2, 3, 6, 6);
    EXPECT_EQ(fp.ScreenRow(2).substr(0, 8), std::string(8, ' '));
    EXPECT_EQ(fp.ScreenRow(3).substr(0, 8), " " + cases[k].top + "  ");
    EXPECT_EQ(fp.ScreenRow(4).substr(0, 8), " " + cases[k].side + "  ");
    EXPECT_EQ(fp.ScreenRow(5).substr(0, 8), " " + cases[k].side + "  ");
    EXPECT_EQ(fp.ScreenRow(6).substr(0, 8), " " + cases[k].bottom + "  ");
    EXPECT_EQ(fp.ScreenRow(7).substr(0, 8), std::string(8, ' '));
    // Nothing when the box has no height or a negative width.
    FakePlatform empty;
    cases[k].draw(2, 3, 6, 3);
    cases[k].draw(6, 3, 2, 6);
    EXPECT_EQ(empty.Console(), "");
  }
  // A box one column wide: its corners meet.
  FakePlatform fp;
  DrawBox(4, 1, 4, 3);
  // Left and right corner share one cell here, and the right one, written last, is what remains.
  EXPECT_EQ(fp.ScreenRow(1).substr(3, 1), "\xBF");
  EXPECT_EQ(fp.ScreenRow(2).substr(3, 1), "\xB3");
  EXPECT_EQ(fp.ScreenRow(3).substr(3, 1), "\xD9");
}

TEST(KUtilsScreenTest, FrameIsShadedAndRestoresTheAttribute) {
  FakePlatform fp;
  fp.SetTextAttr(0x1F);
  // With the markers on, the console text also records each colour change, which shows the order
  // of drawing that the finished screen cannot.
  fp.SetRecordMarkers(true);
  DrawFrame(1, 1, 3, 3);
  const std::string& c = fp.Console();
  size_t light = c.find("<c 9>");
  size_t dark = c.find("<c 0>");
  ASSERT_NE(light, std::string::npos);
  ASSERT_NE(dark, std::string::npos);
  // The top-left half in light blue, the bottom-right half in black.
  std::string left = c.substr(light, dark - light);
  // The text before this point was drawn in light blue, the rest in black. The bottom-left corner
  // therefore belongs to the light part and the top-right corner to the dark one.
  std::string right = c.substr(dark);
  EXPECT_NE(left.find('\xDA'), std::string::npos);
  EXPECT_NE(left.find('\xC0'), std::string::npos);
  EXPECT_EQ(left.find('\xD9'), std::string::npos);
  EXPECT_NE(right.find('\xBF'), std::string::npos);
  EXPECT_NE(right.find('\xD9'), std::string::npos);
  EXPECT_EQ(right.find('\xDA'), std::string::npos);
  EXPECT_EQ(fp.Attr(), 0x1F);
  // The marker is decimal: 31 is 0x1F, the attribute set before the call. It has to be the last
  // thing written.
  EXPECT_EQ(c.substr(c.size() - 6), "<a 31>");
}

TEST(KUtilsScreenTest, LogoAndVersionNotice) {
  {
    FakePlatform fp;
    ShowLogo(62, 19);
    // The logo fills five rows from row 19. Position 61 is column 62, so nothing may appear to its
    // left and something must appear in the 19 columns from there to 80.
    for (int row = 19; row <= 23; ++row) {
      std::string r = fp.ScreenRow(row);
      EXPECT_EQ(r.substr(0, 61), std::string(61, ' ')) << row;
      EXPECT_NE(r.substr(61), std::string(19, ' ')) << row;
    }
    // The caption has 22 characters but only 19 columns remain from column 62, so just that much
    // of it is compared.
    EXPECT_EQ(fp.ScreenRow(24).substr(61), std::string("   Software presents: ").substr(0, 19));
  }
  // One column or one row further than the call above, and nothing at all is drawn.
  for (auto xy : {std::pair<int, int>{63, 1}, std::pair<int, int>{1, 20}}) {
    FakePlatform fp;
    ShowLogo(static_cast<uint8_t>(xy.first), static_cast<uint8_t>(xy.second));
    EXPECT_EQ(fp.Console(), "");
  }
  std::string notice = Str(VersionNotice());
  EXPECT_EQ(notice.substr(0, 9), "Zerkon   ");
  EXPECT_NE(notice.find("01.03.1996"), std::string::npos);
}

TEST(KUtilsKeyTest, AskYesNoUntilJOrN) {
  struct Case {
    std::vector<int> keys;
    uint8_t answer;
    int asks;
  };
  // Enter, blank, J and Y all mean "J"; N and Esc mean "N". The count includes a read that finds
  // no key: "q" is refused with a beep, the second read comes up empty, and the answer is "N"
  // after 2 asks.
  const std::vector<Case> cases = {
      {{'j'}, 'J', 1}, {{'Y'}, 'J', 1},     {{13}, 'J', 1},        {{' '}, 'J', 1},
      {{'n'}, 'N', 1}, {{27}, 'N', 1},      {{'x', '?', 'y'}, 'J', 3},
      {{}, 'N', 1},    // no key can come: no
      {{'q'}, 'N', 2},
  };
  for (const Case& c : cases) {
    FakePlatform fp;
    for (int k : c.keys) fp.PushKey(static_cast<uint8_t>(k));
    fp.SetCursorColumn(10);
    fp.SetCursorRow(4);
    SCOPED_TRACE(c.keys.size());
    EXPECT_EQ(AskYesNo(), c.answer);
    EXPECT_EQ(fp.PendingKeys(), 0u);
    // Each wrong key beeps at 440 Hz for 50 ms.
    EXPECT_EQ(fp.Tones(), Tones(c.asks - 1, {440, 50}));
    // "J/N [" fills columns 10 to 14, so the answer stands in column 15, which is the starting
    // column plus 5, and the bracket closes in column 16.
    EXPECT_EQ(fp.ScreenRow(4).substr(9, 7), std::string("J/N [") + static_cast<char>(c.answer) + "]");
  }
  // Past column 75 the answer goes to the next row, column (X + 5) mod 80.
  FakePlatform fp;
  fp.PushKey('n');
  fp.SetCursorColumn(76);
  fp.SetCursorRow(2);
  fp.SetRecordMarkers(true);
  EXPECT_EQ(AskYesNo(), 'N');
  // Column (76 + 5) mod 80 = 1, and row 2 becomes row 3.
  EXPECT_NE(fp.Console().find("<xy 1,3>N"), std::string::npos);
}

TEST(KUtilsKeyTest, FlushKeyboard2TakesEveryKeyAndGivesTheLast) {
  FakePlatform fp;
  for (int k : {'a', 'b', 'c'}) fp.PushKey(static_cast<uint8_t>(k));
  EXPECT_EQ(FlushKeyboard2(), 'c');
  EXPECT_EQ(fp.PendingKeys(), 0u);
}

TEST(KUtilsToneTest, BeepsSirenAndMelodies) {
  {
    FakePlatform fp;
    TripleBeep();
    // Each entry is a frequency in Hz and a time in milliseconds; frequency 0 is a wait with the
    // sound off.
    EXPECT_EQ(fp.Tones(), (Tones{{1760, 120}, {880, 120}, {1760, 120}}));
  }
  {
    FakePlatform fp;
    DoubleBeep();
    Tones want{{0, 200}};
    // The tone climbs from 115 to 250 Hz in steps of 15 and comes down the same way, so 250 Hz is
    // heard twice in a row.
    for (int i = 1; i <= 10; ++i) want.push_back({100 + 15 * i, 50});
    for (int i = 10; i >= 1; --i) want.push_back({100 + 15 * i, 50});
    EXPECT_EQ(fp.Tones(), want);
  }
  {
    FakePlatform fp;
    SirenSound();
    const Tones& t = fp.Tones();
    // One silent wait, then 500 to 2000 Hz up and down again. Both ends are included, which makes
    // 1501 steps each way rather than 1500, with the top tone sounding at the end of the rise and
    // again at the start of the fall.
    ASSERT_EQ(t.size(), 1u + 1501u + 1501u);
    EXPECT_EQ(t[0], (std::pair<int, int>{0, 200}));
    EXPECT_EQ(t[1], (std::pair<int, int>{500, 1}));
    EXPECT_EQ(t[1501], (std::pair<int, int>{2000, 1}));
    EXPECT_EQ(t[1502], (std::pair<int, int>{2000, 1}));
    EXPECT_EQ(t.back(), (std::pair<int, int>{500, 1}));
  }
  {
    FakePlatform fp;
    // The base of 32.625 Hz is doubled once per octave and raised by one semitone for each note
    // number above 1. Octave 4 gives 32.625 * 16 = 522 Hz; note 8 lies seven semitones higher, at
    // about 782 Hz, and note 3 two semitones higher, at about 586 Hz.
    PlayNote(4, 8, 180);
    PlayNote(4, 3, 180);
    PlayNote(0, 1, 10);    // 32.625 rounds to 33
    PlayNote(-2, 0, 10);   // no doubling, no semitone step
    PlayNote(4, 1, 0);     // left on: the next wait sounds it
    Sys().Delay(7);
    EXPECT_EQ(fp.Tones(), (Tones{{782, 180}, {586, 180}, {33, 10}, {33, 10}, {522, 7}}));
  }
  {
    FakePlatform fp;
    PlayMelody();
    Tones want{{0, 200}};
    // Seven rounds of the two notes worked out above, each followed by 40 ms of silence.
    for (int k = 0; k < 7; ++k) {
      want.push_back({782, 180});
      want.push_back({0, 40});
      want.push_back({586, 180});
      want.push_back({0, 40});
    }
    want.push_back({0, 100});
    EXPECT_EQ(fp.Tones(), want);
  }
  {
    FakePlatform fp;
    PlayTune();
    const Tones& t = fp.Tones();
    ASSERT_EQ(t.size(), 37u + 3u);
    // Pauses after the 10th, 20th and 28th note.
    std::vector<size_t> pauses;
    for (size_t i = 0; i < t.size(); ++i) {
      if (t[i].first == 0) {
        EXPECT_EQ(t[i].second, 100);
        pauses.push_back(i);
      } else {
        // Octaves 3 and 4: 261 .. 987 Hz; the four durations.
        EXPECT_GE(t[i].first, 261);
        EXPECT_LE(t[i].first, 988);
        EXPECT_TRUE(t[i].second == 250 || t[i].second == 500 || t[i].second == 750 ||
                    t[i].second == 1000);
      }
    }
    // Earlier pauses shift the later positions: the pause after the 10th note is entry 10, the one
    // after the 20th is entry 20 + 1 = 21, and the one after the 28th is entry 28 + 2 = 30.
    EXPECT_EQ(pauses, (std::vector<size_t>{10, 21, 30}));
  }
}

TEST(KUtilsFileTest, OpenTextAndAskOutputFileName) {
  {
    FakePlatform fp;
    fp.AddFile("notes.txt", "line\n");
    TextReader t;
    EXPECT_TRUE(OpenTextForRead(&t, "notes.txt"));
    TextReader u;
    EXPECT_FALSE(OpenTextForRead(&u, "none.txt"));
  }
  {
    // The first argument names an existing file: no question.
    FakePlatform fp;
    fp.AddFile("out.txt", "x");
    fp.SetArgs({"prog", "out.txt"});
    EXPECT_EQ(Str(AskOutputFileName()), "out.txt");
    EXPECT_EQ(fp.Console(), "");
  }
  {
    FakePlatform fp;
    fp.AddFile("typed.txt", "x");
    // The argument names no existing file, so the routine falls back to asking for a name.
    fp.SetArgs({"prog", "missing.txt"});
    fp.PushLine("typed.txt");
    EXPECT_EQ(Str(AskOutputFileName()), "typed.txt");
    EXPECT_EQ(fp.Console(), "Name der auszugebenden Datei: ");
  }
  // An empty line is treated like the name of a missing file: both print the error and return an
  // empty name.
  for (std::string typed : {"", "gone.txt"}) {
    FakePlatform fp;
    fp.SetCursorRow(5);
    fp.PushLine(typed);
    EXPECT_EQ(Str(AskOutputFileName()), "");
    // The message takes 28 characters, then comes the typed name. The two blanks that make up the
    // 30 show that nothing else follows it.
    EXPECT_EQ(fp.ScreenRow(6).substr(0, 30 + typed.size()),
              "   Fehler : nicht gefunden: " + typed + "  ");
  }
  {
    // The input has ended: an empty name.
    FakePlatform fp;
    EXPECT_EQ(Str(AskOutputFileName()), "");
  }
}

TEST(KUtilsFileTest, ValidDosNames) {
  struct Case {
    std::string name;
    bool valid;
  };
  // The table pins the routine's own rules: names with the digit 1 or a "-" are refused, a blank
  // between letters is accepted, and blanks alone are not. Without a dot nine letters pass and ten
  // do not; with a three-letter extension the limit is eight.
  const std::vector<Case> cases = {
      {"readme.txt", true},   {"FILE1.TXT", false},     {"ABCDEFGHIJ", false},
      {"ABCDEFGHI", true},    {"ABCDEFGHI.TXT", false}, {"ABCDEFGH.TXT", true},
      {"ABCDEFGHIJ.T", false},                           {"", false},
      {"   ", false},         {"A B.C", true},          {"A-B", false},
      {"..", true},           {"\x84X.TXT", true},      {"ABCDEFGHIJKLM", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidDosName(SS(c.name)), c.valid) << c.name;
}

TEST(KUtilsFileTest, PathPartsAndComNames) {
  FakePlatform fp;
  EXPECT_EQ(Str(ExtPart(SS(P("/dir/scan.exe")))), ".exe");
  EXPECT_EQ(Str(ExtPart("noext")), "");
  EXPECT_EQ(Str(NameWithExt(SS(P("/dir/SCAN.EXE")))), "SCAN.EXE");
  struct Case {
    std::string in, out;
  };
  // The separator goes only when the text is longer than three characters, so a drive root such as
  // "C:/" stays whole. The same limit leaves "/a/" alone, while "/ab/" loses its last character.
  const std::vector<Case> strip = {
      {P("C:/DOS/"), P("C:/DOS")}, {P("C:/"), P("C:/")}, {P("C:/A/"), P("C:/A")},
      {P("/ab/"), P("/ab")},       {P("/a/"), P("/a/")}, {"abcd", "abcd"},
  };
  for (const Case& c : strip) EXPECT_EQ(Str(StripTrailingBackslash(SS(c.in))), c.out) << c.in;
  if constexpr (kDosBuild) {
    // Only the separator of the current build is stripped; the other kind counts as an ordinary
    // character.
    EXPECT_EQ(Str(StripTrailingBackslash("/ab/")), "/ab/");
    // The name is expanded against the current directory before its extension is replaced, so ".."
    // from C:\WORK leads to the root. The DOS build also puts the path in capitals.
    EXPECT_EQ(Str(ComFileName("tool.exe")), "C:\\WORK\\TOOL.COM");
    EXPECT_EQ(Str(ComFileName("..\\x")), "C:\\X.COM");
  } else {
    EXPECT_EQ(Str(StripTrailingBackslash("C:\\A\\")), "C:\\A\\");
    EXPECT_EQ(Str(ComFileName("tool.exe")), "/work/tool.COM");
    EXPECT_EQ(Str(ComFileName("../x")), "/x.COM");
  }
}

TEST(KUtilsFileTest, ForceDirectoriesMakesEveryLevel) {
  FakePlatform fp;
  if constexpr (kDosBuild) {
    ForceDirectories("C:\\A\\B\\C");
    // The levels are made from the top down, because a directory can only be created inside one
    // that exists. In the DOS build the bare "C:" is tried as a level too.
    EXPECT_EQ(fp.MkDirs(), (std::vector<std::string>{"C:", "C:\\A", "C:\\A\\B", "C:\\A\\B\\C"}));
    EXPECT_TRUE(fp.HasDir("C:\\A\\B\\C"));
  } else {
    ForceDirectories("/A/B/C");
    EXPECT_EQ(fp.MkDirs(), (std::vector<std::string>{"/A", "/A/B", "/A/B/C"}));
    EXPECT_TRUE(fp.HasDir("/A/B/C"));
  }
  // Levels that exist are errors, and are ignored.
  ForceDirectories(SS(P("/A/B/C/D")));
  EXPECT_TRUE(fp.HasDir(P("/A/B/C/D")));
  // A relative path makes its levels from the current directory.
  ForceDirectories(SS(P("r/s")));
  EXPECT_TRUE(fp.HasDir(P("/work/r/s")));
}

TEST(KUtilsFileTest, FilesEqualByContent) {
  const std::string half(8192, 'h');
  std::string big(20000, 'b');
  std::string other = big;
  // The files differ only in their last byte, so a comparison that stopped after the first 8192 or
  // 16384 bytes would take them for equal.
  other.back() = 'c';
  struct Case {
    std::string a, b;
    bool equal;
  };
  // The first two cases put the shorter file on either side: a file that is only the beginning of
  // the other is unequal in both orders.
  const std::vector<Case> cases = {
      {half, half + half, false},  // the other's first half
      {half + half, half, false},
      {"", "", false},             // the first read gives nothing
      {big, big, true},
      {big, other, false},
      {"x", "x", true},
      {"x", "y", false},
      {half, half, true},
  };
  for (size_t k = 0; k < cases.size(); ++k) {
    FakePlatform fp;
    fp.AddFile("a.bin", cases[k].a);
    fp.AddFile("b.bin", cases[k].b);
    EXPECT_EQ(FilesEqual("a.bin", "b.bin"), cases[k].equal) << k;
    // Both files have to be closed whatever the result, also when the comparison ends early at a
    // difference.
    EXPECT_EQ(fp.OpenFiles(), 0);
  }
  FakePlatform fp;
  fp.AddFile("a.bin", big);
  EXPECT_TRUE(FilesEqual("a.bin", "a.bin"));
  EXPECT_FALSE(FilesEqual("a.bin", "missing"));
  EXPECT_FALSE(FilesEqual("missing", "a.bin"));
  // This also covers a file compared with itself and a second file that fails to open after the
  // first one did.
  EXPECT_EQ(fp.OpenFiles(), 0);
}

TEST(KUtilsFileTest, RunCommandGoesThroughComspec) {
  FakePlatform fp;
  fp.SetEnv("COMSPEC", "C:\\COMMAND.COM");
  // An empty command starts nothing, not even the command interpreter.
  RunCommand("");
  EXPECT_TRUE(fp.Execs().empty());
  RunCommand("dir /w > x");
  ASSERT_EQ(fp.Execs().size(), 1u);
  EXPECT_EQ(fp.Execs()[0].first, "C:\\COMMAND.COM");
  // The line is handed over whole behind "/C". Redirection such as "> x" is the interpreter's
  // work, so it must not be split off or changed here.
  EXPECT_EQ(fp.Execs()[0].second, "/C dir /w > x");
}

TEST(KUtilsDateTest, PackedAndGermanDates) {
  FakePlatform fp;
  fp.SetDate(2008, 3, 5, 3);
  fp.SetTime(12, 34, 57, 50);
  uint32_t packed = PackedNow();
  // From the top bits down: years since 1980 (2008 gives 28), month, day, hour, minute and half
  // the seconds. Five bits hold only 0..31, so seconds are stored in steps of two: 57 / 2 = 28.
  EXPECT_EQ(packed, (28u << 25) | (3u << 21) | (5u << 16) | (12u << 11) | (34u << 5) | 28u);
  EXPECT_EQ(Str(PackedDateString(packed)), "05.03.2008");
  // The stored 28 is doubled again, so the odd second is lost and 57 comes back as 56.
  EXPECT_EQ(Str(PackedTimeString(packed)), "12:34:56");
  EXPECT_EQ(Str(PackedDateString((45u << 25) | (12u << 21) | (31u << 16))), "31.12.2025");
  // The fields are printed as they are, without a check: zero bits give day 0 and month 0 of 1980.
  EXPECT_EQ(Str(PackedDateString(0)), "00.00.1980");
  EXPECT_EQ(Str(GermanDateString()), "Mi  5. M\x84rz 2008");
  struct Case {
    uint16_t y;
    uint8_t m, d, dow;
    std::string want;
  };
  // The weekday number counts from Sunday = 0 and is used as passed in, not worked out from the
  // date: 28 February 2009 was a Saturday, yet 0 prints "So". Days below 10 are padded with a
  // blank, so the text keeps its columns.
  const std::vector<Case> cases = {
      {2016, 12, 31, 6, "Sa 31. Dez. 2016"},
      {2009, 2, 28, 0, "So 28. Feb. 2009"},
      {2008, 2, 29, 5, "Fr 29. Feb. 2008"},
      {2010, 1, 1, 5, "Fr  1. Jan. 2010"},
      {2010, 6, 7, 1, "Mo  7. Juni 2010"},
  };
  for (const Case& c : cases) {
    fp.SetDate(c.y, c.m, c.d, c.dow);
    EXPECT_EQ(Str(GermanDateString()), c.want);
  }
}

TEST(KUtilsDateTest, DateNumbersAndMonthsAhead) {
  DateTime d{2008, 10, 31, 13, 14, 15};
  // The number is year * 10000 + month * 100 + day, so dates in this form sort in calendar order.
  EXPECT_EQ(DateToNum(d), 20081031);
  DateTime e{1, 1, 1, 7, 8, 9};
  NumToDate(20240229, &e);
  EXPECT_EQ(e.Year, 2024);
  EXPECT_EQ(e.Month, 2);
  EXPECT_EQ(e.Day, 29);
  EXPECT_EQ(e.Hour, 7);  // only the date is set
  EXPECT_EQ(e.Sec, 9);

  FakePlatform fp;
  fp.SetDate(2008, 10, 31, 5);
  struct Case {
    uint16_t n;
    int32_t want;
  };
  // Months carry into years, with December staying in its own year: 10 + 2 = 12 is still 2008, 10
  // + 3 = 13 becomes January 2009. For 65535 the sum is 65545, too large for 16 bits; it makes
  // 5462 full years and month 1, hence 7470.
  const std::vector<Case> cases = {
      {0, 20081031},  {2, 20081231},  {3, 20090131},     {4, 20090231},  // the day stays
      {14, 20091231}, {15, 20100131}, {65535, 74700131},
  };
  for (const Case& c : cases) EXPECT_EQ(TodayPlusMonths(c.n), c.want) << c.n;
}

TEST(KUtilsBitTest, BitsAndAttributes) {
  EXPECT_EQ(MaxInt(-5, 3), 3);
  EXPECT_EQ(MaxInt(-5, -9), -5);
  EXPECT_TRUE(TestBit(0x8001, 0));
  EXPECT_TRUE(TestBit(0x8001, 15));
  EXPECT_FALSE(TestBit(0x8001, 1));
  // Bit numbers outside 0..15 answer false, whatever the word holds. Shifting by a negative count
  // would be undefined, so the range has to be checked first.
  EXPECT_FALSE(TestBit(0xFFFF, 16));
  EXPECT_FALSE(TestBit(0xFFFF, -1));
  uint16_t w = 0;
  SetBit(&w, 3);
  SetBit(&w, 15);
  EXPECT_EQ(w, 0x8008);
  // Setting or clearing a bit outside 0..15 leaves the word as it is.
  SetBit(&w, 16);
  EXPECT_EQ(w, 0x8008);
  ClearBit(&w, 15);
  EXPECT_EQ(w, 0x0008);
  ClearBit(&w, 0);
  EXPECT_EQ(w, 0x0008);
  ClearBit(&w, -3);
  EXPECT_EQ(w, 0x0008);
  struct Case {
    int attr;
    std::string text;
  };
  // The letters R, H, S, V, D, A stand for bits 0 to 5, with a dash for a clear bit. Bits 6 and 7
  // are ignored: 0xC6 has bits 1, 2, 6 and 7 set and shows only H and S.
  const std::vector<Case> cases = {
      {0x21, "R----A"}, {0x10, "----D-"}, {0x3F, "RHSVDA"}, {0x00, "------"},
      {0xC6, "-HS---"}, {0x08, "---V--"},
  };
  for (const Case& c : cases) EXPECT_EQ(Str(AttrString(static_cast<uint8_t>(c.attr))), c.text);
}

// Byte order, a prefix first: the platform's string order.
bool ByteLess(const std::string& a, const std::string& b) {
  // Plain char may be signed, which would put \x84 and \xFF before the letters; as unsigned bytes
  // they come after them.
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  });
}

TEST(KUtilsSortTest, QuickSortOf701Strings) {
  // A fixed seed gives the same strings in every run, so a failure can be repeated.
  std::mt19937 rng(13);
  struct Holder {
    QuickSortList list;
  };
  // The struct gives make_unique a single object to create, and keeps 701 strings off the stack.
  auto holder = std::make_unique<Holder>();
  QuickSortList* list = &holder->list;
  std::vector<std::string> want;
  for (int i = 0; i <= 700; ++i) {
    std::string s;
    int len = static_cast<int>(rng() % 71);
    for (int k = 0; k < len; ++k) s.push_back(static_cast<char>("ab\x84Z \xFF"[rng() % 6]));
    if (i % 50 == 0) s = "ab";  // duplicates and prefixes
    (*list)[i] = SS(s);
    want.push_back(s);
  }
  SortQuickSortList(*list, 0, 700);
  std::sort(want.begin(), want.end(), ByteLess);
  for (int i = 0; i <= 700; ++i) ASSERT_EQ(Str((*list)[i]), want[i]) << i;

  // Only the entries L..R move.
  const std::vector<std::string> start = {"d", "c", "b", "a", "e"};
  for (size_t i = 0; i < start.size(); ++i) (*list)[i] = SS(start[i]);
  SortQuickSortList(*list, 1, 3);
  // Sorting entries 1 to 3 turns "c", "b", "a" into "a", "b", "c"; "d" and "e" lie outside the
  // range and keep their places.
  EXPECT_EQ(Str((*list)[0]) + Str((*list)[1]) + Str((*list)[2]) + Str((*list)[3]) + Str((*list)[4]), "dabce");
  // A range past the list is held to 0..700; an empty range sorts nothing.
  (*list)[699] = "z";
  (*list)[700] = "a";
  // The upper bound 800 is cut to 700, so the last two entries are sorted and nothing beyond the
  // list is touched.
  SortQuickSortList(*list, 699, 800);
  EXPECT_EQ(Str((*list)[699]), "a");
  SortQuickSortList(*list, 3, 1);
  // Held to the list, this range is the single entry 0, which leaves nothing to sort.
  SortQuickSortList(*list, -5, 0);
  EXPECT_EQ(Str((*list)[0]), "d");
}

class RuntimeWatchdogTest : public ::testing::Test {
 protected:
  // ExitProc is global, so it is cleared before and after each test; a handler left behind would
  // run at the exit of the next one.
  void SetUp() override { ExitProc = nullptr; }
  void TearDown() override { ExitProc = nullptr; }
};

TEST_F(RuntimeWatchdogTest, NormalEndsWriteNothing) {
  // The watchdog stays silent for these codes and lets them through unchanged.
  for (int code : {0, 1, 2, 3, 255}) {
    FakePlatform fp;
    InstallRuntimeWatchdog();
    EXPECT_EQ(fp.ExpectExit([code] { HaltProgram(static_cast<uint8_t>(code)); }), code);
    EXPECT_EQ(fp.Console(), "");
    EXPECT_EQ(ExitProc, nullptr);  // the handler it replaced is back
  }
}

TEST_F(RuntimeWatchdogTest, ErrorScreenWaitsForEnterAndEndsWithOne) {
  FakePlatform fp;
  // The error screen waits for a line of input; the empty one stands for the Enter key.
  fp.PushLine("");
  fp.SetRecordMarkers(true);
  InstallRuntimeWatchdog();
  // Code 5 counts as an error even when it comes from a plain halt. There is no error address
  // then, so the screen shows 0000:0000, and the exit code is replaced by 1.
  EXPECT_EQ(fp.ExpectExit([] { HaltProgram(5); }), 1);
  EXPECT_EQ(fp.Console(), "<mode 3>" + kEol + "<c 15>Runtime-Watchdog: Runtime Error 5 at 0000:0000" +
                              kEol + kEol + "Type of error: File Access denied." + kEol + kEol + kEol +
                              "Hit the [ENTER] key to quit to system." + kEol + "<c 13>" + kEol +
                              "<a 7>");
  EXPECT_TRUE(fp.ConsoleClosed());
}

TEST_F(RuntimeWatchdogTest, RunErrorMessageWithAndWithoutTheWatchdog) {
  {
    FakePlatform fp;
    EXPECT_EQ(fp.ExpectExit([] { RunError(203, 0x00123456u); }), 203);
    EXPECT_EQ(fp.Console(), "Runtime error 203 at $00123456" + kEol);
  }
  {
    FakePlatform fp;
    InstallRuntimeWatchdog();
    // No line is queued here, so the end of input also has to let the waiting screen go on.
    EXPECT_EQ(fp.ExpectExit([] { RunError(200, 0x0ABC0010u); }), 1);
    // The 32-bit address is split into its high and low 16 bits: 0x0ABC0010 becomes 0ABC:0010.
    EXPECT_NE(fp.Console().find("Runtime-Watchdog: Runtime Error 200 at 0ABC:0010" + kEol), std::string::npos);
    EXPECT_NE(fp.Console().find("Type of error: Division by zero!" + kEol), std::string::npos);
    // The watchdog ends the program itself with 1, so the usual message is not reached.
    EXPECT_EQ(fp.Console().find("Runtime error 200"), std::string::npos);
  }
  {
    // A handler that returns lets the message follow.
    FakePlatform fp;
    InstallRuntimeWatchdog();
    // Code 3 is one the watchdog leaves alone: it returns, the usual message is printed and the
    // code stays 3.
    EXPECT_EQ(fp.ExpectExit([] { RunError(3, 0x10u); }), 3);
    EXPECT_EQ(fp.Console(), "Runtime error 3 at $00000010" + kEol);
  }
}

TEST_F(RuntimeWatchdogTest, MessagesByCode) {
  struct Case {
    int code;
    std::string text;
  };
  // Only the low byte of the code counts: 258 is 256 + 2 and gives the text for 2.
  const std::vector<Case> dos = {
      {2, "File not found."},   {258, "File not found."},  {3, "Path not found."},
      {7, "Memory control blocks destroyed"},               {14, "Unknwon error! (DOS 5.0 or higher?)"},
      {15, "Invalid drive was specified."},                 {18, "No more files."},
      {0, "Unknwon error! (DOS 5.0 or higher?)"},           {1, "Unknwon error! (DOS 5.0 or higher?)"},
      {100, "File Access denied."},                         {106, "File Access denied."},
      {107, "Unknwon error! (DOS 5.0 or higher?)"},         {255, "Unknwon error! (DOS 5.0 or higher?)"},
  };
  for (const Case& c : dos) EXPECT_EQ(Str(DosErrorText(static_cast<uint16_t>(c.code))), c.text) << c.code;
  // The codes fall into ranges, each with its own text for unlisted numbers: 19 to 99, 100 to 149,
  // 150 to 199, and 200 upward. The whole 16-bit value is used, so 258 does not fall back to 2 as
  // it does in DosErrorText.
  const std::vector<Case> runtime = {
      {4, "Too many open files (no handles left)."}, {14, "Unknwon error! (DOS 5.0 or higher?)"},
      {18, "No more files."},                         {19, "Unknown DOS error!"},
      {99, "Unknown DOS error!"},                     {100, "Disk read error!"},
      {106, "Invalid numeric format!"},               {107, "Unknown File error!"},
      {149, "Unknown File error!"},                   {150, "Disk is write protected!"},
      {158, "Can`t find sector"},                     {162, "Undefinded Hardware failure!"},
      {163, "Unknown Critical Error!"},               {199, "Unknown Critical Error!"},
      {203, "Heap overflow error! Not enough memory!"}, {205, "Floating point error!"},
      {207, "Floating point error!"},                 {209, "Overlay file read error - File is damaged!"},
      {210, "Object error!"},                         {214, "Object error!"},
      {215, "Unknown Fatal error!"},                  {254, "Unknown Fatal error!"},
      {256, "Unknown Fatal error!"},                  {258, "Unknown Fatal error!"},
  };
  for (const Case& c : runtime)
    EXPECT_EQ(Str(RuntimeErrorText(static_cast<uint16_t>(c.code))), c.text) << c.code;
}

TEST_F(RuntimeWatchdogTest, OutOfMemoryScreenEndsWithEightWithoutClosing) {
  FakePlatform fp;
  // No watchdog is installed here, so the screen's own exit code 8 arrives unchanged.
  EXPECT_EQ(fp.ExpectExit([] { OutOfMemoryScreen("SCANNER"); }), 8);
  EXPECT_EQ(fp.Console(), kEol + "Runtime error found in modul: SCANNER\a" + kEol +
                              "Error: Not enough memory to start this program properly!" + kEol + kEol +
                              "Laufzeitfehler: Nicht gen\x81gend Arbeitsspeicher vorhanden!" + kEol +
                              "Entfernen Sie bitte einige speicherresidente Programme!" + kEol +
                              "Tip: Notfalls MS-DOS/FreeDOS/Novell DOS mit [F5/F8] nackt booten!" + kEol);
  // The console is left open, unlike after the watchdog's screen.
  EXPECT_FALSE(fp.ConsoleClosed());
  // Without record markers the console text shows no mode or colour change, so both are read from
  // the platform.
  EXPECT_EQ(fp.TextMode(), 3);
  EXPECT_EQ(fp.Attr(), 15);
}

}  // namespace
