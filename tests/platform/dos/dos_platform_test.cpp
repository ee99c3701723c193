// The DOS platform layer over the DOS emulation of fake_dos: error codes,
// files, searches, drives and paths, the PSP and the environment, the
// console in video memory and on the standard output, keyboard, clock,
// speaker and program end.
#include "platform/dos/dos_platform.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/text_file.h"
#include "tests/platform/dos/fake_dos.h"

namespace {

// Takes the length from the string, so NUL bytes inside it survive the comparison.
std::string Str(const ShortString& s) { return std::string(s.data(), s.size()); }

// Pairs the emulated DOS with a platform made on demand. Tests put files, screen mode, cursor or
// environment into dos_ first and then call Make, so the platform starts up in that world. dos_ is
// declared first and so outlives p_, whose destructor may still call DOS.
class DosPlatformTest : public ::testing::Test {
 protected:
  // On a second call the new platform is built before the old one is destroyed, and references
  // from the earlier call become invalid.
  DosPlatform& Make() {
    p_ = std::make_unique<DosPlatform>();
    return *p_;
  }
  // Reads with a single call into a buffer larger than the test files, then cuts it to the count
  // returned. A failed open gives a text that no test file holds.
  std::string ReadAll(DosPlatform& p, const std::string& name) {
    FileHandle f;
    if (p.OpenRead(name.c_str(), &f) != kIoOk) return "<no open>";
    std::string data(200000, '\0');
    uint32_t got = 0;
    p.Read(f, &data[0], static_cast<uint32_t>(data.size()), &got);
    p.Close(&f);
    data.resize(got);
    return data;
  }

  FakeDos dos_;
  std::unique_ptr<DosPlatform> p_;
};

TEST(DosIoResultTest, MapsDosErrorsToTheResultsTheProductTests) {
  FakeDos dos;
  struct Row {
    uint16_t dos_error;
    uint16_t extended;  // what AH=59h reports
    int result;
  };
  // Codes 19 to 31 move up by 131, so 19 gives 150, 21 gives 152 and 31 gives 162. Code 83 only
  // says that a critical error was failed, so the extended code decides: 21 gives 152, and 0,
  // which tells nothing, counts as a sharing violation. Code 4 passes through unchanged.
  const Row rows[] = {
      {2, 0, kIoFileNotFound},   {3, 0, kIoPathNotFound},   {5, 0, kIoAccessDenied},
      {6, 0, kIoBadHandle},      {4, 0, 4},                 {19, 0, 150},
      {21, 0, 152},              {31, 0, 162},              {32, 0, kIoSharingViolation},
      {33, 0, kIoSharingViolation}, {83, 32, kIoSharingViolation}, {83, 21, 152},
      {83, 0, kIoSharingViolation},
  };
  for (const Row& row : rows) {
    // Set for each row, zero included, so no row sees the extended code of the one before.
    dos.SetExtendedError(row.extended);
    EXPECT_EQ(DosIoResult(row.dos_error), row.result) << row.dos_error << "/" << row.extended;
  }
}

TEST_F(DosPlatformTest, FilesAreCreatedAppendedReadAndPositioned) {
  DosPlatform& p = Make();
  FileHandle f;
  ASSERT_EQ(p.Create("LOG.TXT", &f), kIoOk);
  ASSERT_EQ(p.Write(f, "hello", 5), kIoOk);
  ASSERT_EQ(p.Close(&f), kIoOk);
  EXPECT_FALSE(f.IsOpen());
  ASSERT_EQ(p.OpenAppend("log.txt", &f), kIoOk);
  ASSERT_EQ(p.Write(f, " world", 6), kIoOk);
  ASSERT_EQ(p.Close(&f), kIoOk);
  EXPECT_EQ(dos_.FileData("C:\\WORK\\LOG.TXT"), "hello world");

  // OpenRead opens with whatever mode is set here, so the mode has to come first.
  p.SetFileMode(kFileModeReadOnly);
  ASSERT_EQ(p.OpenRead("C:\\WORK\\LOG.TXT", &f), kIoOk);
  char buf[16] = {};
  uint32_t got = 0;
  // Position 6 is just past "hello ", which leaves 5 of the 11 bytes. Asking for 16 then succeeds
  // with a short count.
  ASSERT_EQ(p.Seek(f, 6), kIoOk);
  int64_t size = 0;
  ASSERT_EQ(p.FileSize(f, &size), kIoOk);
  EXPECT_EQ(size, 11);
  ASSERT_EQ(p.Read(f, buf, sizeof(buf), &got), kIoOk);  // FileSize kept the place
  EXPECT_EQ(std::string(buf, got), "world");
  // At the end of the file a read is no error; the zero count alone tells the caller.
  ASSERT_EQ(p.Read(f, buf, sizeof(buf), &got), kIoOk);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(p.Seek(f, -1), 131);
  p.Close(&f);
  EXPECT_EQ(dos_.OpenHandles(), 0);

  // More than the transfer buffer holds, in one call each way.
  std::string big(100000, '\0');
  // i * 7 alone would repeat every 256 bytes and hide a misplaced chunk. The i / 251 term shifts
  // the pattern: byte 0 is 0, while byte 256 is 1792 + 1, which is 1 in its low byte.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 251);
  ASSERT_EQ(p.Create("BIG.BIN", &f), kIoOk);
  ASSERT_EQ(p.Write(f, big.data(), static_cast<uint32_t>(big.size())), kIoOk);
  p.Close(&f);
  EXPECT_EQ(dos_.FileData("BIG.BIN"), big);
  EXPECT_EQ(ReadAll(p, "BIG.BIN"), big);
}

TEST_F(DosPlatformTest, OpenUsesTheFileModeAndReportsItsErrors) {
  // 0x21 is read-only plus archive, so only an open for writing is refused.
  dos_.AddFile("C:\\WORK\\RO.TXT", "x", 0x21);
  dos_.AddFile("C:\\WORK\\SHARED.TXT", "x").open_error = 32;
  dos_.AddFile("C:\\WORK\\CRIT.TXT", "x").open_error = 83;
  // This is what CRIT.TXT's error 83 resolves to; SHARED.TXT gets the same result directly from
  // its own 32.
  dos_.SetExtendedError(32);
  DosPlatform& p = Make();
  struct Row {
    const char* name;
    uint8_t mode;
    int result;
  };
  const Row rows[] = {
      {"MISSING.TXT", kFileModeReadOnly, kIoFileNotFound},
      {"C:\\NODIR\\X.TXT", kFileModeReadOnly, kIoPathNotFound},
      {"Q:\\X.TXT", kFileModeReadOnly, kIoPathNotFound},
      {"C:\\TOOLS", kFileModeReadOnly, kIoAccessDenied},
      {"RO.TXT", kFileModeReadWrite, kIoAccessDenied},
      {"RO.TXT", kFileModeReadOnly, kIoOk},
      {"RO.TXT", kFileModeReadDenyNone, kIoOk},
      {"SHARED.TXT", kFileModeReadOnly, kIoSharingViolation},
      {"CRIT.TXT", kFileModeReadOnly, kIoSharingViolation},
  };
  for (const Row& row : rows) {
    p.SetFileMode(row.mode);
    FileHandle f;
    EXPECT_EQ(p.OpenRead(row.name, &f), row.result) << row.name << " mode " << int(row.mode);
    // A failed open must leave the handle closed, or a caller could close or read something it
    // never opened.
    EXPECT_EQ(f.IsOpen(), row.result == kIoOk) << row.name;
    if (f.IsOpen()) {
      p.Close(&f);
      // The mode byte must reach DOS unchanged, sharing bits included.
      EXPECT_EQ(dos_.OpenModes().back(), row.mode) << row.name;
    }
  }
  // A name with a NUL byte inside would open the file its first part names.
  dos_.AddFile("C:\\WORK\\A.TXT", "x");
  FileHandle f;
  // The length 7 is given because the literal's own NUL would end the name at "A.TXT", a file that
  // exists, and the test would prove nothing.
  EXPECT_EQ(p.OpenRead(ShortString("A.TXT\0B", 7), &f), kIoFileNotFound);
  EXPECT_FALSE(f.IsOpen());
}

TEST_F(DosPlatformTest, ReadAndWriteFailuresGiveTheirResults) {
  dos_.AddFile("C:\\WORK\\BAD.DAT", "abc").read_error = 30;  // read fault
  dos_.AddFile("C:\\WORK\\ODD.DAT", "abc").read_error = 1;
  DosPlatform& p = Make();
  char buf[8];
  // Starts at a value no read here could return, so the zero below shows that a failed Read sets
  // the count.
  uint32_t got = 99;
  FileHandle none;
  EXPECT_EQ(p.Read(none, buf, 8, &got), kIoBadHandle);
  EXPECT_EQ(got, 0u);
  FileHandle stale;
  // A handle that looks open but was never given out. DOS itself has to refuse it, unlike the
  // default handle above.
  stale.id = 42;
  EXPECT_EQ(p.Read(stale, buf, 8, &got), kIoBadHandle);
  EXPECT_EQ(p.Write(stale, "x", 1), kIoBadHandle);
  EXPECT_EQ(p.Close(&stale), kIoBadHandle);

  FileHandle f;
  p.SetFileMode(kFileModeReadOnly);
  ASSERT_EQ(p.OpenRead("BAD.DAT", &f), kIoOk);
  // The same shift by 131 as in the error table: 30 + 131 = 161.
  EXPECT_EQ(p.Read(f, buf, 8, &got), 161);  // critical error 11
  EXPECT_EQ(p.Write(f, "x", 1), kIoWriteError);  // opened read-only
  p.Close(&f);
  ASSERT_EQ(p.OpenRead("ODD.DAT", &f), kIoOk);
  // Error 1 has no device meaning and comes out as the general read error.
  EXPECT_EQ(p.Read(f, buf, 8, &got), kIoReadError);
  p.Close(&f);

  ASSERT_EQ(p.Create("FULL.DAT", &f), kIoOk);
  // Room for three bytes: the first write uses it up and the second must fail rather than report
  // success with fewer bytes.
  dos_.SetDiskRoom(3);
  EXPECT_EQ(p.Write(f, "abc", 3), kIoOk);
  EXPECT_EQ(p.Write(f, "def", 3), kIoWriteError);
  p.Close(&f);
}

TEST_F(DosPlatformTest, EntriesAreToldApartAndOnlyFilesAreWritten) {
  dos_.AddFile("C:\\WORK\\A.TXT", "abc");
  dos_.AddFile("C:\\WORK\\HID.DAT", "x", 0x02);
  DosPlatform& p = Make();
  struct Row {
    const char* name;
    bool exists, regular;
  };
  // A wildcard is not the name of an entry, even though "A.*" would find A.TXT in a search. A
  // device exists but is no regular file, and it stays a device with a directory and an extension
  // added, as NUL.LOG shows.
  const Row rows[] = {
      {"A.TXT", true, true},          {"c:\\work\\a.txt", true, true},
      {"HID.DAT", true, true},        {"NONE.TXT", false, false},
      {"A.*", false, false},          {"?.TXT", false, false},
      {"C:\\TOOLS", true, false},     {"CON", true, false},
      {"C:\\WORK\\NUL.LOG", true, false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(p.EntryExists(row.name), row.exists) << row.name;
    EXPECT_EQ(p.IsRegularFile(row.name), row.regular) << row.name;
  }
  FileHandle f;
  // Devices and directories are refused before anything is written, so a log named CON does not go
  // to the screen.
  EXPECT_EQ(p.Create("CON", &f), kIoAccessDenied);
  EXPECT_EQ(p.Create("C:\\TOOLS", &f), kIoAccessDenied);
  EXPECT_EQ(p.OpenAppend("NUL.LOG", &f), kIoAccessDenied);
  EXPECT_FALSE(f.IsOpen());
  EXPECT_EQ(p.OpenAppend("A.TXT", &f), kIoOk);
  p.Close(&f);
}

TEST_F(DosPlatformTest, FilesAreIdentifiedBySizeAndTime) {
  dos_.AddFile("C:\\WORK\\VIRSCAN.WSM", "abc");
  DosPlatform& p = Make();
  FileIdentity a, b;
  ASSERT_TRUE(p.Identify("VIRSCAN.WSM", &a));
  EXPECT_EQ(a.size, 3);
  ASSERT_TRUE(p.Identify("c:\\work\\virscan.wsm", &b));
  EXPECT_TRUE(a == b);
  // Adding the file again under its name replaces it; the extra byte is enough to make the
  // identity differ.
  dos_.AddFile("C:\\WORK\\VIRSCAN.WSM", "abcd");
  ASSERT_TRUE(p.Identify("VIRSCAN.WSM", &b));
  EXPECT_FALSE(a == b);
  // A missing file, a wildcard, a directory and a device have no identity, so nothing read under
  // such a name can count as unchanged.
  for (const char* none : {"NONE.WSM", "*.WSM", "C:\\TOOLS", "CON"})
    EXPECT_FALSE(p.Identify(none, &b)) << none;
}

TEST_F(DosPlatformTest, EraseNeedsTheAttributesCleared) {
  // 0x27 is read-only, hidden, system and archive together. Read-only is the one that blocks the
  // erase.
  dos_.AddFile("C:\\WORK\\LOCKED.COM", "x", 0x27);
  DosPlatform& p = Make();
  EXPECT_EQ(p.Erase("LOCKED.COM"), kIoAccessDenied);
  EXPECT_EQ(p.ClearAttributes("LOCKED.COM"), kIoOk);
  EXPECT_EQ(dos_.FileAttr("C:\\WORK\\LOCKED.COM"), 0);
  EXPECT_EQ(p.Erase("LOCKED.COM"), kIoOk);
  EXPECT_FALSE(dos_.HasFile("C:\\WORK\\LOCKED.COM"));
  EXPECT_EQ(p.Erase("LOCKED.COM"), kIoFileNotFound);
  // A missing directory gives the file-not-found result here, while OpenRead reports the path for
  // the same case.
  EXPECT_EQ(p.ClearAttributes("C:\\NODIR\\X"), kIoFileNotFound);
}

// Collects the names in the order the search gives them. A failed FindFirst leaves nothing to
// close, so it returns at once.
std::vector<std::string> Names(DosPlatform& p, const std::string& mask, uint8_t attr) {
  std::vector<std::string> names;
  DirSearch s;
  DirEntry e;
  if (!p.FindFirst(mask.c_str(), attr, &s, &e)) return names;
  // FindFirst has already filled the first entry, so it is taken before FindNext is asked.
  do names.push_back(Str(e.name));
  while (p.FindNext(&s, &e));
  p.FindClose(&s);
  return names;
}

TEST_F(DosPlatformTest, SearchesPassOnlyTheAttributesAskedFor) {
  dos_.AddFile("C:\\WORK\\A.TXT", "abc");
  dos_.AddFile("C:\\WORK\\H.SYS", "hidden!", 0x06);
  dos_.AddFile("C:\\WORK\\NOEXT", "");
  dos_.AddDir("C:\\WORK\\SUB");
  DosPlatform& p = Make();
  struct Row {
    const char* mask;
    uint8_t attr;
    std::vector<std::string> names;
  };
  // The attribute bits let further entries in and do not filter: plain files pass with any value,
  // hidden, system and directory entries only when their bit is given. "*.*" also finds a name
  // without an extension, while "?.*" finds "." but not "..".
  const Row rows[] = {
      {"*.*", kAttrAnyFile, {".", "..", "A.TXT", "H.SYS", "NOEXT", "SUB"}},
      {"*.*", 0x00, {"A.TXT", "NOEXT"}},
      {"*.*", kAttrDirectory, {".", "..", "A.TXT", "NOEXT", "SUB"}},
      {"C:\\WORK\\*.*", kAttrHidden | kAttrSystem, {"A.TXT", "H.SYS", "NOEXT"}},
      {"*.TXT", kAttrAnyFile, {"A.TXT"}},
      {"c:\\work\\?.*", kAttrAnyFile, {".", "A.TXT", "H.SYS"}},  // as in DOS
      {"*.EXE", kAttrAnyFile, {}},
      {"C:\\NODIR\\*.*", kAttrAnyFile, {}},
  };
  for (const Row& row : rows)
    EXPECT_EQ(Names(p, row.mask, row.attr), row.names) << row.mask << " " << int(row.attr);

  DirSearch s;
  DirEntry e;
  ASSERT_TRUE(p.FindFirst("H.SYS", kAttrAnyFile, &s, &e));
  EXPECT_EQ(e.size, 7);
  EXPECT_EQ(e.attr, 0x06);
  EXPECT_EQ(e.kind, EntryKind::kRegular);
  p.FindClose(&s);
  ASSERT_TRUE(p.FindFirst("SUB", kAttrAnyFile, &s, &e));
  EXPECT_EQ(e.kind, EntryKind::kDirectory);
  p.FindClose(&s);
  EXPECT_FALSE(p.FindFirst("NONE.*", kAttrAnyFile, &s, &e));
  // A caller can tell from the id that no search is open.
  EXPECT_EQ(s.id, -1);
}

TEST_F(DosPlatformTest, NestedSearchesKeepTheirOwnState) {
  // The files lie on both sides of the directory S. Z is reached only if the outer search goes on
  // properly after the walks through S and U.
  for (const char* f : {"C:\\T\\A1", "C:\\T\\A2", "C:\\T\\S\\B1", "C:\\T\\S\\B2",
                        "C:\\T\\S\\U\\C1", "C:\\T\\Z"})
    dos_.AddFile(f, "x");
  DosPlatform& p = Make();
  std::vector<std::string> walked;
  // A std::function, because the lambda has to call itself by name. Each level has its own
  // DirSearch and DirEntry, and the inner searches run while the outer one is still open.
  std::function<void(const std::string&)> walk = [&](const std::string& dir) {
    DirSearch s;
    DirEntry e;
    bool more = p.FindFirst((dir + "\\*.*").c_str(), kAttrAnyFile, &s, &e);
    while (more) {
      std::string name = Str(e.name);
      if (e.kind == EntryKind::kDirectory) {
        // Without this test the walk would enter the same directory again and never end.
        if (name != "." && name != "..") walk(dir + "\\" + name);
      } else {
        walked.push_back(dir + "\\" + name);
      }
      more = p.FindNext(&s, &e);
    }
    p.FindClose(&s);
  };
  walk("C:\\T");
  EXPECT_EQ(walked, (std::vector<std::string>{"C:\\T\\A1", "C:\\T\\A2", "C:\\T\\S\\B1",
                                              "C:\\T\\S\\B2", "C:\\T\\S\\U\\C1", "C:\\T\\Z"}));
}

TEST_F(DosPlatformTest, SearchSlotsAreReusedAfterClose) {
  dos_.AddFile("C:\\WORK\\A.TXT", "abc");
  DosPlatform& p = Make();
  std::vector<DirSearch> open(DosPlatform::kMaxSearches);
  DirEntry e;
  // Takes all the slots there are, so the next search must fail cleanly instead of taking over one
  // in use.
  for (DirSearch& s : open) ASSERT_TRUE(p.FindFirst("A.TXT", kAttrAnyFile, &s, &e));
  DirSearch extra;
  EXPECT_FALSE(p.FindFirst("A.TXT", kAttrAnyFile, &extra, &e));
  p.FindClose(&open[10]);
  // Succeeds only because closing one search freed its slot.
  EXPECT_TRUE(p.FindFirst("A.TXT", kAttrAnyFile, &extra, &e));
  // The slot now serves another search. The closed one must not step that search forward or return
  // its entries.
  EXPECT_FALSE(p.FindNext(&open[10], &e));  // a closed search gives nothing
}

TEST_F(DosPlatformTest, DrivesAndCurrentDirectories) {
  dos_.AddDrive('D');
  dos_.AddDir("D:\\DATA");
  DosPlatform& p = Make();
  EXPECT_EQ(Str(p.GetCurrentDir()), "C:\\WORK");
  EXPECT_EQ(p.ChDir("C:\\TOOLS"), kIoOk);
  EXPECT_EQ(Str(p.GetCurrentDir()), "C:\\TOOLS");
  EXPECT_EQ(p.ChDir(".."), kIoOk);
  // The root keeps its backslash, while other directories are reported without one.
  EXPECT_EQ(Str(p.GetCurrentDir()), "C:\\");
  EXPECT_EQ(p.ChDir("D:\\NOPE"), kIoPathNotFound);
  EXPECT_EQ(dos_.CurrentDrive(), 'C');  // the failed change leaves the drive
  // Result 15 stands for a bad drive, both for a letter without a drive and for a character that
  // is no drive letter. A missing directory on a good drive gives the path error instead.
  EXPECT_EQ(p.ChDir("Q:\\"), 15);
  EXPECT_EQ(p.ChDir("1:\\"), 15);
  EXPECT_EQ(p.ChDir(""), kIoPathNotFound);
  EXPECT_EQ(dos_.CurrentDrive(), 'C');
  EXPECT_EQ(p.ChDir("d:\\data"), kIoOk);
  EXPECT_EQ(Str(p.GetCurrentDir()), "D:\\DATA");
  // A bare drive name changes only the drive. C: is still at the root, where the ".." above left
  // it.
  EXPECT_EQ(p.ChDir("C:"), kIoOk);
  EXPECT_EQ(Str(p.GetCurrentDir()), "C:\\");
}

TEST_F(DosPlatformTest, PathsAreExpandedTextually) {
  dos_.AddDrive('D');
  dos_.AddDir("D:\\DATA");
  DosPlatform& p = Make();
  // Each drive keeps its own current directory. D: is set first and stays at \DATA after the
  // change back to C:, which is what "D:file.txt" below relies on.
  ASSERT_EQ(p.ChDir("D:\\DATA"), kIoOk);
  ASSERT_EQ(p.ChDir("C:\\WORK"), kIoOk);
  struct Row {
    const char* in;
    const char* out;
  };
  // Letters are raised, slashes turned, and "." and ".." worked out in the text. Going up past the
  // root stays at the root, a backslash at the end is kept, and a relative path on a drive that
  // does not exist starts at its root.
  const Row rows[] = {
      {"x.exe", "C:\\WORK\\X.EXE"},
      {"..\\tools\\z.exe", "C:\\TOOLS\\Z.EXE"},
      {".", "C:\\WORK"},
      {"..", "C:\\"},
      {"..\\..\\..", "C:\\"},
      {"\\dos\\", "C:\\DOS\\"},
      {"c:/a/./b//c", "C:\\A\\B\\C"},
      {"D:file.txt", "D:\\DATA\\FILE.TXT"},
      {"d:", "D:\\DATA"},
      {"C:\\..\\..\\x", "C:\\X"},
      {"*.exe", "C:\\WORK\\*.EXE"},
      {"", "C:\\WORK"},
      {"E:\\Not\\There", "E:\\NOT\\THERE"},  // nothing is asked of the drive
      {"E:rel", "E:\\REL"},
      {"sub\\..\\y", "C:\\WORK\\Y"},
  };
  for (const Row& row : rows) EXPECT_EQ(Str(p.ExpandPath(row.in)), row.out) << row.in;
  // Grows by 4 from 2 until it is exactly 250 characters long, so with "\\.." it is 253 and still
  // fits. The ".." then takes off the last "\\DIR", leaving 246.
  std::string deep = "C:";
  while (deep.size() < 250) deep += "\\DIR";
  EXPECT_EQ(Str(p.ExpandPath((deep + "\\..").c_str())), deep.substr(0, deep.size() - 4));
}

TEST_F(DosPlatformTest, ArgumentsAndEnvironmentComeFromThePspAndItsBlock) {
  // ZERKONX stands before ZERKON so that a match on the beginning of a name would return "no".
  // "PAT" below tests the opposite mistake, a short name matching PATH. The program's path after
  // the variables becomes argument 0.
  dos_.SetEnvironment({"PATH=C:\\DOS", "windir=C:\\WINDOWS", "ZERKONX=no", "ZERKON=-heur",
                       "EMPTY="},
                      "C:\\UTIL\\ZERKON.EXE");
  // Two blanks in a row and a tab are there to show that a run of separators makes no empty
  // argument.
  dos_.SetCommandTail(" c:\\  /log=x.log\t-del");
  DosPlatform& p = Make();
  EXPECT_EQ(p.ArgCount(), 3);
  EXPECT_EQ(Str(p.Arg(0)), "C:\\UTIL\\ZERKON.EXE");
  EXPECT_EQ(Str(p.Arg(1)), "c:\\");
  EXPECT_EQ(Str(p.Arg(2)), "/log=x.log");
  EXPECT_EQ(Str(p.Arg(3)), "-del");
  // An index past the last argument gives an empty string, not an error.
  EXPECT_EQ(Str(p.Arg(4)), "");
  EXPECT_EQ(Str(p.GetEnv("WINDIR")), "C:\\WINDOWS");
  EXPECT_EQ(Str(p.GetEnv("zerkon")), "-heur");
  EXPECT_EQ(Str(p.GetEnv("PAT")), "");
  // A variable set to nothing and one that is missing look the same to the caller.
  EXPECT_EQ(Str(p.GetEnv("EMPTY")), "");
  EXPECT_EQ(Str(p.GetEnv("MISSING")), "");
}

TEST_F(DosPlatformTest, EnvironmentIsFoundWhenThePspHoldsASelector) {
  dos_.SetEnvironment({"ZERKON=-all"}, "C:\\X\\ZERKON.EXE");
  // The segment in the PSP can no longer be used, yet both the variables and the program's path
  // behind them must still be found.
  dos_.HideEnvironmentPointer();
  DosPlatform& p = Make();
  EXPECT_EQ(Str(p.GetEnv("ZERKON")), "-all");
  EXPECT_EQ(Str(p.Arg(0)), "C:\\X\\ZERKON.EXE");
}

TEST_F(DosPlatformTest, CommandTailOfFullLength) {
  // 126 characters is the longest tail: the PSP has 128 bytes for it, of which one holds the count
  // and one the closing carriage return.
  std::string tail(126, 'a');
  tail[60] = ' ';
  dos_.SetCommandTail(tail);
  DosPlatform& p = Make();
  EXPECT_EQ(p.ArgCount(), 2);
  // The blank at index 60 leaves 126 - 61 = 65 characters, so the last one must not be lost.
  EXPECT_EQ(Str(p.Arg(2)), std::string(65, 'a'));
}

TEST_F(DosPlatformTest, TextGoesIntoVideoMemoryWithItsColours) {
  // A cell is a character byte and then an attribute byte, hence the 2 * (row * 80 + column) + 1.
  // Rows and columns are counted from 0 in the emulation.
  dos_.Memory()[0xB8000 + 2 * (3 * 80 + 5) + 1] = 0x17;  // blue under the cursor
  dos_.SetCursor(3, 5);
  DosPlatform& p = Make();
  // The platform counts columns from 1, so column 5 of the emulation is 6 here.
  EXPECT_EQ(p.CursorColumn(), 6);
  p.SetTextColor(15);
  p.ConsoleWrite("AB", 2);
  p.SetTextColor(12);
  p.ConsoleWrite("C", 1);
  EXPECT_EQ(dos_.ScreenChar(3, 5), 'A');
  // Only the foreground changes: background 1 stays from 0x17, and colour 15 makes it 0x1F.
  EXPECT_EQ(dos_.ScreenAttr(3, 5), 0x1F);
  EXPECT_EQ(dos_.ScreenAttr(3, 6), 0x1F);
  EXPECT_EQ(dos_.ScreenChar(3, 7), 'C');
  EXPECT_EQ(dos_.ScreenAttr(3, 7), 0x1C);
  EXPECT_EQ(p.CursorColumn(), 9);
  EXPECT_EQ(dos_.Memory()[0x450], 8);  // the BIOS cursor follows at once
  EXPECT_EQ(dos_.HardwareCursor(), std::make_pair(0, 0));
  p.KeyPressed();  // the hardware cursor follows when the program waits
  EXPECT_EQ(dos_.HardwareCursor(), std::make_pair(3, 8));
}

TEST_F(DosPlatformTest, StatusLineIsOverwrittenAndCleared) {
  DosPlatform& p = Make();
  p.ConsoleWrite("C:\\A\\VERY\\LONG\\STATUS\\LINE.EXE  ", 31);
  p.ClearToEol();
  // The carriage return has to go through ConsoleControl, because ConsoleWrite would show it as a
  // character.
  p.ConsoleControl("\r", 1);
  p.SetTextColor(15);
  p.ConsoleWrite("C:\\A\\X.EXE", 10);
  // The new text is shorter, so the rest of the old line would stay behind it. Clearing does not
  // move the cursor, which is why "Found" starts at column 10.
  p.ClearToEol();
  p.SetTextColor(12);
  p.ConsoleControl("Found\r\n", 7);
  EXPECT_EQ(dos_.ScreenLine(0), "C:\\A\\X.EXEFound");
  EXPECT_EQ(dos_.ScreenAttr(0, 20), 0x0F);  // cleared in the colour then in force
  EXPECT_EQ(dos_.ScreenAttr(0, 10), 0x0C);
  EXPECT_EQ(p.CursorColumn(), 1);
  p.ConsoleWrite("next", 4);
  EXPECT_EQ(dos_.ScreenLine(1), "next");
}

TEST_F(DosPlatformTest, TextShowsControlCharactersWhereTheConsoleWouldActOnThem) {
  // The literal is split after \x07 and \x1b because the letters that follow are hex digits and
  // would be read as part of the escape.
  const std::string text = "a\rb\nc\x07" "d\x1b" "e\x7f";
  {
    DosPlatform& p = Make();
    p.ConsoleWrite(text.data(), static_cast<int>(text.size()));
    EXPECT_EQ(dos_.ScreenLine(0), "a?b?c?d?e?");
    EXPECT_EQ(dos_.Bells(), 0);
    ASSERT_TRUE(p.UseStandardOutput());  // handle 1 is the console device
    p.ConsoleWrite(text.data(), static_cast<int>(text.size()));
    // Output to handle 1 is buffered, so it is closed before the text is compared.
    p.CloseConsole();
    EXPECT_EQ(dos_.Stdout(), "a?b?c?d?e?");
  }
  // Bit 7 of the device word is clear, which marks a file rather than a device; the low bits are
  // the drive number, 2 for C:.
  dos_.SetStdoutInfo(0x0002);  // a file: the bytes go as they are
  DosPlatform& p = Make();
  ASSERT_TRUE(p.UseStandardOutput());
  p.ConsoleWrite(text.data(), static_cast<int>(text.size()));
  p.CloseConsole();
  // The emulation's output still holds the text of the first platform, so the raw bytes follow it.
  EXPECT_EQ(dos_.Stdout(), "a?b?c?d?e?" + text);
}

TEST_F(DosPlatformTest, ConsoleWrapsScrollsAndRingsTheBell) {
  dos_.SetCursor(24, 0);
  DosPlatform& p = Make();
  // Row 24 is the last one, so the line feed scrolls and "last" moves up to row 23.
  p.ConsoleControl("last\r\nnext", 10);
  EXPECT_EQ(dos_.ScreenLine(23), "last");
  EXPECT_EQ(dos_.ScreenLine(24), "next");
  p.ConsoleControl("\r\n", 2);
  // The first 80 characters fill the bottom row and the other five wrap, which scrolls once more.
  // With the line feed above, "last" has moved from row 23 to 21.
  std::string full(85, 'x');
  p.ConsoleWrite(full.data(), 85);
  EXPECT_EQ(dos_.ScreenLine(21), "last");
  EXPECT_EQ(dos_.ScreenLine(22), "next");
  EXPECT_EQ(dos_.ScreenLine(23), std::string(80, 'x'));
  EXPECT_EQ(dos_.ScreenLine(24), "xxxxx");
  EXPECT_EQ(p.CursorColumn(), 6);
  // The backspace only moves the cursor, so the '-' overwrites the b. The bell sounds and takes up
  // no cell.
  p.ConsoleControl("\r\nab\b-\x07!", 8);
  EXPECT_EQ(dos_.ScreenLine(24), "a-!");
  EXPECT_EQ(dos_.Bells(), 1);
  // Five backspaces from column 4 stop at column 1 and do not climb to the row above.
  p.ConsoleControl("\b\b\b\b\b", 5);
  EXPECT_EQ(p.CursorColumn(), 1);
}

TEST_F(DosPlatformTest, ScreenModesGiveWidthAndVideoSegment) {
  {
    dos_.SetVideo(1, 40, 25);
    DosPlatform& p = Make();
    EXPECT_EQ(p.WindowWidth(), 40);
    p.ConsoleControl("\r\n", 2);
    p.ConsoleWrite("hi", 2);
    // With 40 columns the second row starts 2 * 40 = 80 bytes in; a fixed width of 80 would put
    // the text elsewhere.
    EXPECT_EQ(dos_.Memory()[0xB8000 + 80], 'h');
  }
  {
    // Mode 7 is the monochrome text mode, whose memory starts at B0000 instead of B8000.
    dos_.SetVideo(7, 80, 25);
    dos_.SetCursor(0, 0);
    DosPlatform& p = Make();
    p.ConsoleWrite("mono", 4);
    EXPECT_EQ(dos_.Memory()[0xB0000], 'm');
  }
  {
    // Mode 12h is a graphics mode without character cells, so the text has to go out through the
    // BIOS teletype call.
    dos_.SetVideo(0x12, 80, 30);
    dos_.SetCursor(0, 0);
    DosPlatform& p = Make();
    p.SetTextColor(14);
    p.ConsoleControl("vga\r\n", 5);
    EXPECT_EQ(dos_.BiosTty(), "vga\r\n");
  }
}

TEST_F(DosPlatformTest, StandardOutputSwitchWritesThroughHandleOne) {
  DosPlatform& p = Make();
  p.ConsoleControl("screen\r\n", 8);
  ASSERT_TRUE(p.UseStandardOutput());
  p.SetTextColor(12);
  std::string text;
  for (int i = 0; i < 100; ++i) text += "line " + std::to_string(i) + "\r\n";
  p.ConsoleControl(text.data(), static_cast<int>(text.size()));
  p.ConsoleWrite("status", 6);
  // The column is followed from the text itself: after the last line feed, the six letters of
  // "status" lead to column 7, although the screen was not touched.
  EXPECT_EQ(p.CursorColumn(), 7);
  p.CloseConsole();
  EXPECT_EQ(dos_.Stdout(), text + "status");
  EXPECT_EQ(dos_.ScreenLine(1), "");  // nothing more on the screen

  // On the console device the line under the BIOS cursor is cleared.
  dos_.Memory()[0x450] = 70;
  dos_.Memory()[0x451] = 0;
  // The last cell of row 0. With the BIOS cursor at column 70, clearing runs to column 79 and must
  // include it.
  dos_.Memory()[0xB8000 + 2 * 79] = 'Z';
  p.ClearToEol();
  EXPECT_EQ(dos_.ScreenChar(0, 79), ' ');
}

TEST_F(DosPlatformTest, StandardOutputToAFileClearsNothing) {
  dos_.SetStdoutInfo(0x0002);  // a file on drive C:
  DosPlatform& p = Make();
  ASSERT_TRUE(p.UseStandardOutput());
  // A mark under the cursor: with output going to a file, clearing a line must not touch the
  // screen.
  dos_.Memory()[0xB8000] = 'Z';
  p.ConsoleWrite("abc", 3);
  p.ClearToEol();
  EXPECT_EQ(dos_.ScreenChar(0, 0), 'Z');
  p.CloseConsole();
  EXPECT_EQ(dos_.Stdout(), "abc");
}

TEST_F(DosPlatformTest, NoStandardOutputHandle) {
  dos_.SetStdoutInfo(std::nullopt);
  DosPlatform& p = Make();
  EXPECT_FALSE(p.UseStandardOutput());
  // After the failed switch the console goes on writing to the screen.
  p.ConsoleWrite("still here", 10);
  EXPECT_EQ(dos_.ScreenLine(0), "still here");
}

TEST_F(DosPlatformTest, FurtherServices) {
  dos_.AddFile("C:\\WORK\\OLD.DAT", "abcdef");
  DosPlatform& p = Make();
  FileHandle f;
  ASSERT_EQ(p.OpenWrite("OLD.DAT", &f), kIoOk);  // at its start, not cut
  ASSERT_EQ(p.Write(f, "XY", 2), kIoOk);
  p.Close(&f);
  EXPECT_EQ(dos_.FileData("C:\\WORK\\OLD.DAT"), "XYcdef");
  EXPECT_EQ(p.OpenWrite("NEW.DAT", &f), kIoFileNotFound);
  EXPECT_EQ(p.OpenWrite("CON", &f), kIoAccessDenied);
  EXPECT_EQ(p.MkDir("NEWDIR"), kIoOk);
  EXPECT_EQ(p.ChDir("NEWDIR"), kIoOk);
  EXPECT_EQ(p.MkDir("C:\\NODIR\\SUB"), kIoPathNotFound);
  // 8 sectors of 512 bytes times 4000 clusters is 16384000 bytes. Drive 0 is the current one, and
  // the letters count from 1.
  EXPECT_EQ(p.DiskSize(0), 8 * 512 * 4000);
  EXPECT_EQ(p.DiskFree(3), 8 * 512 * 1000);  // C:
  EXPECT_EQ(p.DiskSize(17), -1);            // Q: does not exist

  p.SetTextAttr(0x1E);
  EXPECT_EQ(p.TextAttr(), 0x1E);
  // GotoXY takes the column first and counts from 1, so (10, 5) is row 4, column 9 of the
  // emulation.
  p.GotoXY(10, 5);
  p.ConsoleWrite("x", 1);
  EXPECT_EQ(dos_.ScreenChar(4, 9), 'x');
  EXPECT_EQ(dos_.ScreenAttr(4, 9), 0x1E);
  EXPECT_EQ(p.CursorRow(), 5);
  EXPECT_EQ(p.CursorColumn(), 11);
  p.GotoXY(81, 1);  // outside the window: ignored
  EXPECT_EQ(p.CursorColumn(), 11);

  // The 8 is a backspace that takes back the x, so the line comes out as "ab".
  const uint8_t keys[] = {'a', 'x', 8, 'b'};
  for (uint8_t k : keys) dos_.PushKey(k);
  dos_.PushKey(0, 0x48);  // an extended key is no character
  dos_.PushKey('\r', 0x1C);
  ShortString line;
  EXPECT_TRUE(p.ReadLine(&line));
  EXPECT_EQ(Str(line), "ab");
  // Enter also moves the cursor from row 5 to the next line.
  EXPECT_EQ(p.CursorRow(), 6);
}

TEST_F(DosPlatformTest, KeyPressedLeavesTheKeyInTheBuffer) {
  DosPlatform& p = Make();
  EXPECT_FALSE(p.KeyPressed());
  dos_.PushKey('a', 0x1E);
  EXPECT_TRUE(p.KeyPressed());
  EXPECT_TRUE(p.KeyPressed());
  EXPECT_EQ(dos_.PendingKeys(), 1u);
  EXPECT_EQ(p.ReadKey(), 'a');
  EXPECT_FALSE(p.KeyPressed());
  dos_.PushKey(0, 0x3B);  // F1
  // An extended key comes in two reads, first 0 and then its scan code. KeyPressed has to stay
  // true in between, or a caller that asks first would miss the second half.
  EXPECT_EQ(p.ReadKey(), 0);
  EXPECT_TRUE(p.KeyPressed());
  EXPECT_EQ(p.ReadKey(), 0x3B);
  EXPECT_FALSE(p.KeyPressed());
}

TEST_F(DosPlatformTest, ClockVersionSpeakerAndDelay) {
  dos_.SetClock(2008, 3, 5, 3, 23, 59, 58, 99);
  dos_.SetVersion(3, 30);
  DosPlatform& p = Make();
  uint16_t y;
  uint8_t mo, d, dow, h, mi, s, hund;
  p.GetDate(&y, &mo, &d, &dow);
  p.GetTime(&h, &mi, &s, &hund);
  EXPECT_EQ(std::vector<int>({y, mo, d, dow, h, mi, s, hund}),
            std::vector<int>({2008, 3, 5, 3, 23, 59, 58, 99}));
  EXPECT_EQ(p.DosVersion(), 330);
  // Changed after the platform was made and asked once, so the version cannot be a value kept from
  // earlier. It is major * 100 + minor.
  dos_.SetVersion(7, 10);
  EXPECT_EQ(p.DosVersion(), 710);

  p.Sound(1000);
  // The timer's 1193180 Hz divided by 1000 gives 1193, or 0x4A9. After the control byte go the low
  // byte 0xA9 and the high byte 0x04, and then bits 0 and 1 of port 61h switch the speaker on
  // without changing the 0x30.
  std::vector<std::pair<uint16_t, uint8_t>> expected = {
      {0x43, 0xB6}, {0x42, 1193 & 0xFF}, {0x42, 1193 >> 8}, {0x61, 0x33}};
  EXPECT_EQ(dos_.PortWrites(), expected);
  p.NoSound();
  EXPECT_EQ(dos_.Port61(), 0x30);
  p.Sound(5);  // below what the timer divides to: the slowest tone
  // 1193180 / 5 does not fit in 16 bits, so the divisor is held at 0xFFFF. The first tone made
  // writes 0 to 3, NoSound write 4 and this control byte write 5, so 6 and 7 are the divisor.
  EXPECT_EQ(dos_.PortWrites()[6].second, 0xFF);
  EXPECT_EQ(dos_.PortWrites()[7].second, 0xFF);
  p.Delay(250);
  EXPECT_EQ(dos_.WaitedMicroseconds(), 250000u);
}

TEST_F(DosPlatformTest, ExitFlushesTheConsoleFirst) {
  DosPlatform& p = Make();
  ASSERT_TRUE(p.UseStandardOutput());
  p.ConsoleControl("bye\r\n", 5);
  // No CloseConsole comes before this, so Exit itself must send the buffered text; otherwise the
  // last message would be lost.
  EXPECT_EQ(dos_.ExpectExit([&] { p.Exit(5); }), 5);
  EXPECT_EQ(dos_.Stdout(), "bye\r\n");
}

TEST_F(DosPlatformTest, AnyEndOfTheProgramRestoresTheConsole) {
  {
    DosPlatform& p = Make();
    ASSERT_TRUE(p.UseStandardOutput());
    p.ConsoleWrite("half a li", 9);
    // Ends the program past the platform's own Exit, so the clean-up must hang on the program end
    // itself and not on that method.
    EXPECT_EQ(dos_.ExpectExit([] { DosExit(255); }), 255);  // as Ctrl-Break does
    EXPECT_EQ(dos_.Stdout(), "half a li");
  }
  {
    DosPlatform& p = Make();
    p.SetTextColor(12);
    // The carriage return leaves the cursor on the status line, as in the middle of a scan. The
    // end must wipe that line and set the normal colour 0x07, so the prompt does not land in old
    // red text.
    p.ConsoleControl("status line\r", 12);
    EXPECT_EQ(dos_.ExpectExit([] { DosExit(255); }), 255);
    EXPECT_EQ(dos_.ScreenLine(0), "");
    EXPECT_EQ(dos_.ScreenAttr(0, 0), 0x07);
    EXPECT_EQ(dos_.HardwareCursor(), std::make_pair(0, 0));
  }
}

TEST_F(DosPlatformTest, TextFilesOpenReadOnlyWhateverTheFileMode) {
  // The attribute is read-only, so opening with the default read-write mode would be refused. The
  // 0x1A at the end is the DOS end-of-text mark.
  dos_.AddFile("C:\\WORK\\LIST.TXT", "A.EXE\r\nB.EXE\r\n\x1a", 0x01);
  DosPlatform& p = Make();
  // The current platform is global and must be put back, or it would point to a destroyed object
  // after this test.
  Platform* before = CurrentPlatform();
  SetPlatform(&p);
  ASSERT_EQ(p.FileMode(), kFileModeReadWrite);
  {
    // The reader lives in its own block so that it is gone before the mode is checked and the
    // platform is changed back.
    TextReader r;
    EXPECT_EQ(r.Open("LIST.TXT"), kIoOk);
    ShortString line;
    EXPECT_TRUE(r.ReadLine(&line));
    EXPECT_EQ(Str(line), "A.EXE");
  }
  // The reader may not leave its read-only mode behind, since later opens use the shared file
  // mode.
  EXPECT_EQ(p.FileMode(), kFileModeReadWrite);
  SetPlatform(before);
}

}  // namespace
