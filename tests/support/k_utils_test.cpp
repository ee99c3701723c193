/*
 * Runs the utility routines against a FakePlatform that plays the console, clock, keyboard, files
 * and environment. The routines take no platform argument: a test sets up the fake first, calls
 * the routine, then checks the result or what the fake recorded. Routines that may end the program
 * run inside ExpectExit, which hands back the exit code, or nothing if the routine returned. Many
 * expected values hang on kDosBuild, since paths, letter case and some failures differ between the
 * builds. The program path szParam0 is a global, so its value outlives a single fake.
 */
#include "support/k_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/build_flavour.h"
#include "testlib/fake_platform.h"

namespace {

// Held as a std::string so that a literal plus kEol is a concatenation.
const std::string kEol = kLineEnd;

// A path in the build's form: "/" becomes "\" in the DOS build.
std::string P(std::string s) {
  if constexpr (kDosBuild)
    for (char& c : s)
      if (c == '/') c = '\\';
  return s;
}

TEST(KUtilsTest, TitleLineFillsToTheWindowLessTwo) {
  struct Case {
    int width;
    std::string text;
    size_t length;
  };
  // The frame around the text takes 11 characters, so "Statistics" needs 21 and 57 dashes fill the
  // line to 78. A width of 132 still gives 78, the upper limit.
  const std::vector<Case> cases = {
      {80, "Statistics", 78},
      {40, "Statistics", 38},
      {132, "Statistics", 78},
      {80, std::string(70, 'x'), 81},  // too long for dashes: nothing added
  };
  for (const Case& c : cases) {
    FakePlatform fp;
    fp.SetWindowWidth(c.width);
    std::string t = Str(TitleLine(c.text.c_str()));
    SCOPED_TRACE(c.width);
    EXPECT_EQ(t.size(), c.length);
    std::string head = "----=[ " + c.text + " ]=-";
    EXPECT_EQ(t.substr(0, head.size()), head);
    // The subtraction is unsigned, so a length below the head's size would ask for a huge string.
    // For the 70-character text both are 81 and the tail is empty.
    EXPECT_EQ(t.substr(head.size()), std::string(c.length - head.size(), '-'));
  }
  FakePlatform fp;
  EXPECT_EQ(Str(TitleLine("Statistics")), "----=[ Statistics ]=-" + std::string(57, '-'));
  // 250 characters plus the frame would make 261; a ShortString holds 255, so the line is cut
  // there.
  EXPECT_EQ(TitleLine(std::string(250, 'y').c_str()).size(), 255);
}

TEST(KUtilsTest, HaltProgramClosesTheConsoleAndExits) {
  FakePlatform fp;
  EXPECT_EQ(fp.ExpectExit([] { HaltProgram(9); }), 9);
  EXPECT_TRUE(fp.ConsoleClosed());
}

TEST(KUtilsTest, DosVersionBelowFourEndsTheProgram) {
  struct Case {
    uint16_t version;
    bool ends;
  };
  const std::vector<Case> cases = {{330, true}, {399, true}, {400, false}, {622, false}};
  for (const Case& c : cases) {
    FakePlatform fp;
    fp.SetDosVersion(c.version);
    auto code = fp.ExpectExit([] { CheckDosVersion(); });
    SCOPED_TRACE(c.version);
    // Outside the DOS build the version is not judged, so even the entries marked as ending must
    // return with an empty console.
    if (kDosBuild && c.ends) {
      EXPECT_EQ(code, 1);
      EXPECT_EQ(fp.Console(),
                "This program requires MS-DOS 5.00/NDOS 7.00/FreeDOS/WinNT 4.0/Win95 or above!\a" +
                    kEol + "Found DOS/Win Emulation version = " + std::to_string(c.version) + kEol);
    } else {
      EXPECT_FALSE(code.has_value());
      EXPECT_EQ(fp.Console(), "");
    }
  }
}

TEST(KUtilsTest, UtilsInitStoresTheFullProgramPathAndStartsAFreshLine) {
  FakePlatform fp;
  fp.SetArgs({kDosBuild ? "tools\\zerkon.exe" : "tools/zerkon"});
  fp.SetCursorColumn(5);
  // A version that ends the DOS build makes the order inside UtilsInit visible: the path must be
  // stored and the line end written before the version check stops the program.
  fp.SetDosVersion(330);
  auto code = fp.ExpectExit([] { UtilsInit(); });
  EXPECT_EQ(Str(szParam0), kDosBuild ? "C:\\WORK\\TOOLS\\ZERKON.EXE" : "/work/tools/zerkon");
  EXPECT_EQ(fp.Console().substr(0, kEol.size()), kEol);
  EXPECT_EQ(code.has_value(), kDosBuild);

  // The newer fake takes over from the one above. Its cursor has not been moved, so no line end is
  // due.
  FakePlatform fresh;
  EXPECT_FALSE(fresh.ExpectExit([] { UtilsInit(); }).has_value());
  EXPECT_EQ(fresh.Console(), "");
}

TEST(KUtilsTest, UseStandardOutputFailsOnlyInTheDosBuild) {
  FakePlatform fp;
  fp.SetStdoutFails(true);
  auto code = fp.ExpectExit([] { UseStandardOutput(); });
  if constexpr (kDosBuild) {
    EXPECT_EQ(code, 1);
    EXPECT_EQ(fp.Console(), "C:\\TOOLS\\ZERKON.EXE - ERROR: Unsupported video mode!\a" + kEol +
                                "Can not get console handle for output, aborting!" + kEol);
    EXPECT_TRUE(fp.ConsoleClosed());
  } else {
    EXPECT_FALSE(code.has_value());
    EXPECT_EQ(fp.Console(), "");
  }
  FakePlatform ok;
  EXPECT_FALSE(ok.ExpectExit([] { UseStandardOutput(); }).has_value());
}

TEST(KUtilsTest, KeyboardAndTone) {
  FakePlatform fp;
  fp.PushKey('a');
  fp.PushKey(27);
  FlushKeyboard();
  EXPECT_EQ(fp.PendingKeys(), 0u);
  Beep(440, 250);
  // A delay is recorded with the frequency sounding at that moment. The 0 in {0, 10} shows that
  // Beep switched its tone off; a tone left on would give {440, 10}.
  Sys().Delay(10);  // the tone is off again afterwards
  const std::vector<std::pair<int, int>> expected = {{440, 250}, {0, 10}};
  EXPECT_EQ(fp.Tones(), expected);
}

TEST(KUtilsTest, MinIntIsSigned) {
  // An unsigned comparison would take -5 for a very large number and return 3.
  EXPECT_EQ(MinInt(-5, 3), -5);
  EXPECT_EQ(MinInt(78, 38), 38);
  EXPECT_EQ(MinInt(-2147483647 - 1, 0), -2147483647 - 1);
}

TEST(KUtilsTest, DateAndTimeStrings) {
  FakePlatform fp;
  fp.SetDate(2008, 3, 5);
  EXPECT_EQ(Str(DateString()), "05.03.2008");
  fp.SetDate(1999, 12, 31);
  EXPECT_EQ(Str(DateString()), "31.12.1999");

  struct Case {
    uint8_t h, m, s;
    std::string text;
  };
  // Seconds come out even, as in the packed DOS time, which counts them in units of two: 59 / 2 =
  // 29, and 29 * 2 = 58.
  const std::vector<Case> cases = {
      {23, 59, 59, "23:59:58"}, {12, 34, 57, "12:34:56"}, {1, 2, 4, "01:02:04"}, {0, 0, 1, "00:00:00"}};
  for (const Case& c : cases) {
    fp.SetTime(c.h, c.m, c.s, 99);
    EXPECT_EQ(Str(TimeString()), c.text);
  }
  // The time part only: the date bits above bit 15 are not read.
  EXPECT_EQ(Str(PackedTimeString((28u << 25) | (3u << 21) | (5u << 16) | (9u << 11) | (7u << 5) | 30)),
            "09:07:60");
}

TEST(KUtilsTest, SecondsToMinSec) {
  struct Case {
    double seconds;
    std::string text;
  };
  // Hundredths are cut, not rounded, so 3599.99, which has no exact double, ends in .98. A
  // negative time gets one day added: -86370 + 86400 = 30 seconds. If it is still below zero after
  // that, as with -1e9, the text is zero.
  const std::vector<Case> cases = {
      {0, "00:00.00"},      {75.5, "01:15.50"},    {3599.99, "59:59.98"}, {6000, "10:00.00"},
      {59.75, "00:59.75"},  {0.05, "00:00.05"},    {605.07, "10:05.07"},
      {-86370.0, "00:30.00"},  // a 30-second run across midnight
      {-1e9, "00:00.00"},
  };
  for (const Case& c : cases) EXPECT_EQ(Str(SecondsToMinSec(c.seconds)), c.text) << c.seconds;
}

TEST(KUtilsTest, TimeOfDaySeconds) {
  FakePlatform fp;
  fp.SetTime(1, 2, 3, 0);
  EXPECT_DOUBLE_EQ(TimeOfDaySeconds(), 3723.0);
  fp.SetTime(1, 2, 3, 4);
  // Four hundredths add (4 + 0.001) / 100 = 0.04001 to the 3723 whole seconds, while the zero
  // hundredths above add nothing.
  EXPECT_DOUBLE_EQ(TimeOfDaySeconds(), (4 + 0.001) / 100 + 3 + 2 * 60 + 3600);
}

TEST(KUtilsTest, FileExists) {
  FakePlatform fp;
  fp.AddFile(P("/work/a.exe"), "x");
  fp.AddDir(P("/work/sub"));
  struct Case {
    std::string name;
    bool exists;
  };
  // Bare names are looked up in the working directory /work, and a directory counts as existing.
  // Patterns are refused although *.exe and a.ex? would both fit a.exe.
  const std::vector<Case> cases = {
      {"a.exe", true}, {P("/work/a.exe"), true}, {"sub", true},
      {"*.exe", false}, {"a.ex?", false},        {"b.exe", false},
  };
  for (const Case& c : cases) EXPECT_EQ(FileExists(c.name.c_str()), c.exists) << c.name;
}

// Records the file-open mode of every open.
class ModeRecordingPlatform : public FakePlatform {
 public:
  int OpenRead(const ShortString& name, FileHandle* f) override {
    // Noted before the base class tries to open, so failed attempts are recorded too.
    modes.push_back(FileMode());
    return FakePlatform::OpenRead(name, f);
  }
  std::vector<int> modes;
};

TEST(KUtilsTest, OpenFileForReadRetriesDenyNoneAndRestoresTheMode) {
  struct Case {
    int failures;
    bool opens;
    std::vector<int> modes;
  };
  // The second attempt uses 0x40, deny-none sharing. The lists must match exactly, so a third
  // attempt would fail the test.
  const std::vector<Case> cases = {
      {0, true, {0x00}}, {1, true, {0x00, 0x40}}, {2, false, {0x00, 0x40}}};
  for (const Case& c : cases) {
    ModeRecordingPlatform fp;
    fp.AddFile("f.bin", "data").open_failures = c.failures;
    // 0x02 differs from both modes tried, so a mode that is not put back shows up, after a failed
    // open as well.
    fp.SetFileMode(0x02);
    FileHandle f;
    EXPECT_EQ(OpenFileForRead(&f, "f.bin"), c.opens);
    EXPECT_EQ(f.IsOpen(), c.opens);
    EXPECT_EQ(fp.modes, c.modes);
    EXPECT_EQ(fp.FileMode(), 0x02);
    if (f.IsOpen()) fp.Close(&f);
  }
}

TEST(KUtilsTest, EraseFileClearsAttributesFirstAndFailsSilently) {
  FakePlatform fp;
  fp.AddFile("ro.com", "x").attr = kAttrReadOnly | kAttrHidden;
  fp.AddFile("keep.com", "x").undeletable = true;
  EraseFile("ro.com");
  // Neither a file that cannot be deleted nor a missing one is reported, so a caller who needs to
  // know must look whether the file is gone.
  EraseFile("keep.com");
  EraseFile("missing.com");
  EXPECT_FALSE(fp.HasFile("ro.com"));
  EXPECT_TRUE(fp.HasFile("keep.com"));
}

TEST(KUtilsTest, PathParts) {
  FakePlatform fp;
  struct Case {
    std::string path, name, dir;
  };
  // The directory part keeps its closing separator. A dot inside a directory, as in a.b, does not
  // start an extension.
  std::vector<Case> cases = {
      {P("/tools/scan.exe"), "scan", P("/tools/")},
      {P("/tools/scan"), "scan", P("/tools/")},
      // The DOS split takes the first dot of the name, as 8.3 names have one.
      {"scan.tar.gz", kDosBuild ? "scan" : "scan.tar", ""},
      {P("/a.b/scan"), "scan", P("/a.b/")},
      {P("/tools/"), "", P("/tools/")},
  };
  if constexpr (kDosBuild) cases.push_back({"C:SCAN.EXE", "SCAN", "C:"});
  for (const Case& c : cases) {
    EXPECT_EQ(Str(NamePart(c.path.c_str())), c.name) << c.path;
    EXPECT_EQ(Str(DirPart(c.path.c_str())), c.dir) << c.path;
  }
  // ProgramDir completes the path before it splits it, so a bare file name yields the working
  // directory, where DirPart gives an empty text.
  EXPECT_EQ(Str(ProgramDir(P("/tools/scan.exe").c_str())), kDosBuild ? "C:\\TOOLS\\" : "/tools/");
  EXPECT_EQ(Str(ProgramDir("scan.exe")), kDosBuild ? "C:\\WORK\\" : "/work/");
}

TEST(KUtilsTest, ShortenPath) {
  struct Case {
    std::string path;
    int max;
    std::string result;
  };
  // A shortened path is its first three characters, "..", and its last max - 5 characters. With
  // max 30 the tail of 25 starts exactly at "/FILES". With max 50 the tail of 45 starts with
  // "DOR/APPLICATION"; the cut word "DOR" is dropped, which leaves 47.
  const std::vector<Case> cases = {
      {"C:/PROGRAMS/SOMEVENDOR/APPLICATION/DATA/FILES/ARCHIVE/REPORT.TXT", 50,
       "C:/../APPLICATION/DATA/FILES/ARCHIVE/REPORT.TXT"},
      {"C:/PROGRAMS/SOMEVENDOR/APPLICATION/DATA/FILES/ARCHIVE/REPORT.TXT", 30,
       "C:/../FILES/ARCHIVE/REPORT.TXT"},
      {"C:/WINDOWS/SYSTEM32/DRIVERS/ETC/HOSTS", 30, "C:/..YSTEM32/DRIVERS/ETC/HOSTS"},
      {"C:/DOS/COMMAND.COM", 8, "C:/..COM"},
      {"C:/DOS/COMMAND.COM", 7, "C:/DOS/COMMAND.COM"},
      {"C:/DOS/COMMAND.COM", 18, "C:/DOS/COMMAND.COM"},
      // A separator right at the start of the tail is kept, nothing removed.
      {"C:/ABCDEFGHIJKLMN/" + std::string(40, 'x'), 45, "C:/.." + std::string(40, 'x')},
  };
  for (const Case& c : cases) {
    std::string path = P(c.path);
    std::string got = Str(ShortenPath(path.c_str(), static_cast<uint8_t>(c.max)));
    EXPECT_EQ(got, P(c.result)) << path << " " << c.max;
    // With a limit of 7 the path comes back whole, 18 characters here, so the length is checked
    // above that limit.
    if (c.max > 7) {
      EXPECT_LE(got.size(), static_cast<size_t>(c.max));
    }
  }
  // The other build's separator does not count as one.
  const char* foreign = kDosBuild ? "C:/PROGRAMS/SOMEVENDOR/APPLICATION/DATA/FILES/ARCHIVE/REPORT.TXT"
                                  : "C:\\PROGRAMS\\SOMEVENDOR\\APPLICATION\\DATA\\FILES\\ARCHIVE\\REPORT.TXT";
  // With no separator found in the tail nothing is dropped, and the full length remains: 3 + 2 +
  // 45 = 50.
  EXPECT_EQ(ShortenPath(foreign, 50).size(), 50);
}

// The data-file search: a program in /opt/zerkon (C:\TOOLS), the working
// directory /work (C:\WORK).
class FindDataFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    szParam0 = kDosBuild ? "C:\\TOOLS\\ZERKON.EXE" : "/opt/zerkon/zerkon";
    fp.SetEnv("PATH", kDosBuild ? "C:\\BIN;D:/UTIL" : "/usr/bin:/usr/local/bin/");
    fp.AddDir(kDosBuild ? "C:\\BIN" : "/usr/bin");
  }
  // The full path found for Name, "-" when not found (then Full must be Name).
  std::string Find(const char* name) {
    ShortString full;
    bool found = FindDataFile(name, &full);
    if (!found) {
      // On failure the output must hold the name as it was passed in.
      EXPECT_EQ(Str(full), name);
      return "-";
    }
    return Str(full);
  }
  FakePlatform fp;
};

TEST_F(FindDataFileTest, OrderOfPlaces) {
  struct Case {
    std::vector<std::string> files;  // where the data file lies
    std::string found;
  };
  // Where a list has several files they stand in search order and the first must win: working
  // directory, program directory, PATH. After PATH come system directories such as the one in
  // windir in the DOS build, and the directory in PWD in the other.
  std::vector<Case> cases;
  if constexpr (kDosBuild) {
    cases = {
        {{"C:\\WORK\\V.DAT", "C:\\TOOLS\\V.DAT", "C:\\BIN\\V.DAT"}, "C:\\WORK\\V.DAT"},
        {{"C:\\TOOLS\\V.DAT", "C:\\BIN\\V.DAT"}, "C:\\TOOLS\\V.DAT"},
        {{"D:\\UTIL\\V.DAT", "C:\\DOS\\V.DAT"}, "D:\\UTIL\\V.DAT"},
        {{"C:\\OPENDOS\\V.DAT", "C:\\WIN98\\V.DAT"}, "C:\\WIN98\\V.DAT"},
        {{"C:\\NWCLIENT\\V.DAT", "C:\\OPENDOS\\V.DAT"}, "C:\\NWCLIENT\\V.DAT"},
        {{"C:\\OPENDOS\\V.DAT"}, "C:\\OPENDOS\\V.DAT"},
        {{"E:\\ELSEWHERE\\V.DAT"}, "-"},
    };
  } else {
    cases = {
        {{"/work/v.dat", "/opt/zerkon/v.dat", "/usr/bin/v.dat"}, "/work/v.dat"},
        {{"/opt/zerkon/v.dat", "/usr/bin/v.dat"}, "/opt/zerkon/v.dat"},
        {{"/usr/local/bin/v.dat", "/home/me/v.dat"}, "/usr/local/bin/v.dat"},
        {{"/home/me/v.dat"}, "/home/me/v.dat"},
        {{"/srv/v.dat"}, "-"},
    };
  }
  for (const Case& c : cases) {
    // This fake takes over from the fixture's, so PATH has to be set again, while szParam0 keeps
    // its value from SetUp.
    FakePlatform local;
    local.SetEnv("PATH", kDosBuild ? "C:\\BIN;D:/UTIL" : "/usr/bin:/usr/local/bin/");
    local.SetEnv("windir", "C:\\WIN98");
    local.SetEnv("PWD", "/home/me");
    for (const std::string& f : c.files) local.AddFile(f, "data");
    SCOPED_TRACE(c.found);
    EXPECT_EQ(Find(kDosBuild ? "V.DAT" : "v.dat"), c.found);
  }
}

TEST_F(FindDataFileTest, DirectoriesAndWildcardsAreNotFound) {
  // The working directory comes first in the search, but a directory with the wanted name is
  // passed over and the search goes on to PATH.
  fp.AddDir(kDosBuild ? "C:\\WORK\\V.DAT" : "/work/v.dat");
  fp.AddFile(kDosBuild ? "C:\\BIN\\V.DAT" : "/usr/bin/v.dat", "data");
  EXPECT_EQ(Find(kDosBuild ? "V.DAT" : "v.dat"), kDosBuild ? "C:\\BIN\\V.DAT" : "/usr/bin/v.dat");
  EXPECT_EQ(Find("*.dat"), "-");
  EXPECT_EQ(Find("v.d?t"), "-");
}

TEST_F(FindDataFileTest, PathsAreTriedAsGivenAndComeBackFull) {
  fp.AddFile(kDosBuild ? "C:\\WORK\\SUB\\V.DAT" : "/work/sub/v.dat", "data");
  EXPECT_EQ(Find(kDosBuild ? "SUB\\V.DAT" : "sub/v.dat"),
            kDosBuild ? "C:\\WORK\\SUB\\V.DAT" : "/work/sub/v.dat");
  EXPECT_EQ(Find(kDosBuild ? "C:\\WORK\\SUB\\V.DAT" : "/work/sub/v.dat"),
            kDosBuild ? "C:\\WORK\\SUB\\V.DAT" : "/work/sub/v.dat");
  EXPECT_EQ(Find("missing.dat"), "-");
}

}  // namespace
