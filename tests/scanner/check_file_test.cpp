/*
 * Checks the per-file scan end to end on an in-memory platform: each test adds a file to the fake,
 * calls CheckFile through the fixture and compares the returned name, the counters, the console
 * text and the log. CheckFile works on global state (AllFiles, DeleteFiles, Logging, FilesChecked,
 * TotalBytes, EntryBuf), so the fixture resets it before each test and releases it afterwards.
 * Signature files must be in the fake before the engines read them, and the log must be closed
 * before its text is compared.
 */
#include "scanner/check_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engines/executable/qdx_troj.h"
#include "engines/script/qdxvbs.h"
#include "scanner/scan_state.h"
#include "scanner_test_util.h"
#include "support/build_flavour.h"
#include "testlib/fake_platform.h"
#include "testlib/test_files.h"
#include "testlib/sigfile_builder.h"
#include "win32_sample.h"

namespace {

// An EXE header of Size bytes with the given header paragraphs, IP and CS.
std::string ExeHeader(size_t size, int hdr, int ip = 0, int cs = 0) {
  std::string d(size, '\0');
  // The 16-bit fields are stored low byte first. The entry offset in the file is (header
  // paragraphs + CS) * 16 + IP, so hdr = 4 with the defaults gives 64.
  d[0] = 'M';
  d[1] = 'Z';
  d[8] = static_cast<char>(hdr & 0xFF);
  d[9] = static_cast<char>(hdr >> 8);
  d[20] = static_cast<char>(ip & 0xFF);
  d[21] = static_cast<char>(ip >> 8);
  d[22] = static_cast<char>(cs & 0xFF);
  d[23] = static_cast<char>(cs >> 8);
  return d;
}

// Size bytes of text that no layout takes for a DOS program.
std::string Text(size_t size) {
  std::string d;
  while (d.size() < size) d += "plain words of a harmless text file. ";
  // The last repetition may run past the wanted size, so the text is cut to exactly that many
  // bytes.
  return d.substr(0, size);
}

// A file of Size bytes whose bytes 2 and 3 are INT 26h.
std::string Int26(size_t size, char first = 'X') {
  // Size must be at least 4, as bytes 0 to 3 are overwritten. With 'X' the file is no DOS program;
  // with 'Z' it begins with "ZM" and counts as one.
  std::string d = Text(size);
  d[0] = first;
  d[1] = 'M';
  d[2] = static_cast<char>(0xCD);
  d[3] = 0x26;
  return d;
}

// Owns the fake platform and the scan state of one test. The trojan list starts out empty, so a
// test that needs trojan names loads its own with LoadTrojans.
class CheckFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetScanState();
    AddSigFile(fake_, "irc", BuildSigFile({SelfTestRecord()}));
    AddSigFile(fake_, "wsm", BuildSigFile({SelfTestRecord()}));
    LoadTrojans({});
  }
  void TearDown() override { ReleaseScanState(); }

  void StartLog() {
    // A failed assertion leaves only this helper, not the calling test; Logging then stays unset.
    ASSERT_EQ(LogFile.Create(WorkPath("scan.log").c_str()), kIoOk);
    Logging = true;
  }
  std::string Log() {
    // Closing comes first so that the complete log is read. It also ends logging, so call this
    // after the last Check of a test.
    CloseLog();
    return fake_.FileData(WorkPath("scan.log"));
  }
  // The trojan list, loaded from a signature file with these records.
  void LoadTrojans(const SigRecords& trojans) {
    // SetUp has already loaded a list, so the old one is released before the file is replaced and
    // read again.
    TrojanDone();
    AddSigFile(fake_, "trj", BuildSigFile(trojans));
    TrojanInit();
  }
  // The size is passed apart from the contents, which lets a test claim gigabytes for a file of
  // 100 bytes.
  std::string Check(const std::string& path, int64_t size) {
    return Str(CheckFile(ShortString(path.c_str()), size));
  }
  std::string Check(const std::string& path) {
    return Check(path, static_cast<int64_t>(fake_.FileData(path).size()));
  }

  FakePlatform fake_;
};

TEST_F(CheckFileTest, WaitingKeySkipsTheFileAndStaysWaiting) {
  std::string name = WorkPath("A.COM");
  fake_.AddFile(name, Int26(100));
  fake_.PushKey('x');
  int opens = fake_.OpenCount();
  EXPECT_EQ(Check(name), "");
  EXPECT_EQ(FilesChecked, 0);
  // The byte total starts at 1.0 after a reset, so this value means that nothing was added.
  EXPECT_EQ(TotalBytes, 1.0);
  EXPECT_EQ(fake_.Console(), "");
  EXPECT_EQ(fake_.OpenCount(), opens);
  EXPECT_EQ(fake_.PendingKeys(), 1u);
}

TEST_F(CheckFileTest, FilesThatCannotBeReadAreOnlyCounted) {
  struct Case {
    const char* label;
    std::string data;
    int open_failures;
    EntryKind kind;
  };
  // Each file would be named for its INT 26h if it were read: 31 bytes is one short of the 32-byte
  // header.
  const std::vector<Case> cases = {
      {"31 bytes", Int26(31), 0, EntryKind::kRegular},
      {"open fails twice", Int26(100), 2, EntryKind::kRegular},
      {"fifo", Int26(100), 0, EntryKind::kOther},
  };
  StartLog();
  LogAll = true;
  std::string expected_log;
  double bytes = 1.0;
  for (const Case& c : cases) {
    // The element's distance from the first one is its index, giving F0.COM, F1.COM and F2.COM.
    std::string name = WorkPath(std::string("F") + std::to_string(&c - &cases[0]) + ".COM");
    FakePlatform::File& f = fake_.AddFile(name, c.data);
    f.open_failures = c.open_failures;
    f.kind = c.kind;
    EXPECT_EQ(Check(name), "") << c.label;
    // Unread files still add their size: 1 + 31 + 100 + 100 = 232 at the end.
    bytes += static_cast<double>(c.data.size());
    expected_log += Lines(name + "\t- OK? -\n");
  }
  EXPECT_EQ(FilesChecked, 3);
  EXPECT_EQ(SuspiciousFiles, 0);
  EXPECT_EQ(TotalBytes, bytes);
  EXPECT_EQ(fake_.OpenFiles(), 1);  // only the log
  EXPECT_EQ(Log(), expected_log);
}

TEST_F(CheckFileTest, CorruptedHeaderIsReportedLoggedAndShown) {
  std::string name = WorkPath("BAD.EXE");
  fake_.AddFile(name, ExeHeader(40, 4));
  StartLog();
  fake_.SetRecordMarkers(true);
  const std::string note = "Note: Corrupted MS-DOS Header! Size= 40, EP= 64";
  EXPECT_EQ(Check(name), note);
  EXPECT_EQ(FilesChecked, 1);
  EXPECT_EQ(SuspiciousFiles, 1);
  // The report pads the name to 48 columns. The work path must keep the name within 48 characters,
  // or the unsigned subtraction wraps.
  std::string padded = name + std::string(48 - name.size(), ' ');
  // The status line ends in a CR, so the report overwrites it; the colour goes to 15 for the name,
  // 12 for the note and back to 7.
  EXPECT_EQ(fake_.Console(), name + "  <eol>\r" + "<c 15>" + padded + "<eol><c 12>" + note +
                                 kLineEnd + "<c 7><eol>");
  EXPECT_EQ(Log(), Lines(name + "\t" + note + "\n"));
  EXPECT_EQ(fake_.OpenFiles(), 0);
}

TEST_F(CheckFileTest, EntryAtTheLastByteIsCorruptedAndBelowIsRead) {
  // E9 00 01: entry offset 259.
  std::string data = Text(259);
  // The jump is relative to the end of its 3 bytes: 3 + 0x0100 = 259, one past the last index of a
  // 259-byte file.
  data[0] = static_cast<char>(0xE9);
  data[1] = 0x00;
  data[2] = 0x01;
  fake_.AddFile(WorkPath("A.COM"), data);
  EXPECT_EQ(Check(WorkPath("A.COM")), "Note: Corrupted MS-DOS Header! Size=259, EP=259");
  // One more byte makes offset 259 the last valid index, so the entry can be read.
  fake_.AddFile(WorkPath("B.COM"), data + "z");
  EXPECT_EQ(Check(WorkPath("B.COM")), "");
  EXPECT_EQ(SuspiciousFiles, 1);
}

TEST_F(CheckFileTest, EntryReadOverwritesOnlyWhatItReads) {
  // The fill value marks the bytes that the check leaves untouched.
  memset(EntryBuf, 0xAA, sizeof(EntryBuf));
  std::string data = Text(300);
  data[0] = static_cast<char>(0xE9);  // entry offset 259: 41 bytes to read
  data[1] = 0x00;
  data[2] = 0x01;
  fake_.AddFile(WorkPath("A.COM"), data);
  EXPECT_EQ(Check(WorkPath("A.COM")), "");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(EntryBuf), 41), data.substr(259));
  EXPECT_EQ(EntryBuf[41], 0xAA);
  EXPECT_EQ(EntryBuf[5000], 0xAA);

  // A negative entry offset reads nothing: the header stays, byte 32 is
  // zero and the bytes above it are the earlier file's.
  std::string neg = Text(100);
  // MOV AX,0050h; PUSH AX; RET goes to address 50h. A COM image starts at 100h, so the file offset
  // is 80 - 256 = -176.
  const char head[] = {static_cast<char>(0xB8), 0x50, 0x00, 0x50, static_cast<char>(0xC3)};
  neg.replace(0, 5, head, 5);
  fake_.AddFile(WorkPath("N.COM"), neg);
  memset(EntryBuf, 0xAA, sizeof(EntryBuf));
  EXPECT_EQ(Check(WorkPath("N.COM")), "");
  EXPECT_TRUE(IsDosProgram);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(EntryBuf), 32), neg.substr(0, 32));
  EXPECT_EQ(EntryBuf[32], 0);
  EXPECT_EQ(EntryBuf[33], 0xAA);
}

TEST_F(CheckFileTest, SuspectPrefixOnlyForNonDosFilesWithAll) {
  struct Case {
    const char* label;
    std::string data;
    bool all;
    std::string result;
  };
  const std::string int26 = "One_Half.Int26 Trojan";
  const std::string mandra = "IRCWorm.Mandra.56";
  // The prefix needs both AllFiles and a file that is no DOS program. The order matters: plain
  // files follow programs to show that the program flag of the earlier file does not carry over.
  const std::vector<Case> cases = {
      {"int26 plain", Int26(100), false, int26},
      {"int26 with all", Int26(100), true, "Suspect: " + int26},
      {"int26 in ZM program with all", Int26(100, 'Z'), true, int26},
      {"int26 plain again after a program", Int26(100), true, "Suspect: " + int26},
      {"win32 row with all", win32_sample::Mandra(), true, "Suspect: " + mandra},
      {"win32 row in MZ file with all", win32_sample::Mandra("MZ"), true, mandra},
      {"win32 row after MZ file", win32_sample::Mandra(), true, "Suspect: " + mandra},
      {"win32 row without all", win32_sample::Mandra(), false, mandra},
  };
  for (const Case& c : cases) {
    // An empty sample would make its row meaningless, so the test stops here.
    ASSERT_FALSE(c.data.empty()) << c.label;
    AllFiles = c.all;
    std::string name = WorkPath("X.DAT");
    fake_.AddFile(name, c.data);
    EXPECT_EQ(Check(name), c.result) << c.label;
  }
  EXPECT_EQ(SuspiciousFiles, static_cast<int32_t>(cases.size()));
}

TEST_F(CheckFileTest, KnownCleanTagIsNeitherCountedNorPrefixed) {
  std::string clean = Text(64);
  std::string bad = Text(64);
  // Trojan records are keyed by the first bytes of a file, so one changed byte gives the second
  // file its own key.
  bad[0] = 'Q';
  LoadTrojans({{HexKey(clean), "[CLEAN]"}, {HexKey(bad), "Trojan.Test"}});
  fake_.AddFile(WorkPath("CLEAN.DAT"), clean);
  fake_.AddFile(WorkPath("BAD.DAT"), bad);
  StartLog();
  LogAll = true;
  AllFiles = true;
  DeleteFiles = true;
  // The tag is returned to the caller, yet the file is logged as OK, not counted and not deleted
  // even with DeleteFiles on.
  EXPECT_EQ(Check(WorkPath("CLEAN.DAT")), "[CLEAN]");
  EXPECT_EQ(Check(WorkPath("BAD.DAT")), "Suspect: Trojan.Test");
  EXPECT_EQ(SuspiciousFiles, 1);
  EXPECT_TRUE(fake_.HasFile(WorkPath("CLEAN.DAT")));
  EXPECT_FALSE(fake_.HasFile(WorkPath("BAD.DAT")));
  EXPECT_EQ(Log(), Lines(WorkPath("CLEAN.DAT") + "\t- OK? -\n" + WorkPath("BAD.DAT") +
                         "\tSuspect: Trojan.Test\n Removed: " + WorkPath("BAD.DAT") + "\n"));
}

TEST_F(CheckFileTest, DeletionIsCountedOnlyWhenTheFileIsGone) {
  struct Case {
    const char* file;  // a "*" or "?" in it is part of the name
    bool undeletable;
    int32_t cleaned;
    std::string log_tail;
  };
  const Case cases[] = {{"A.COM", false, 1, " Removed: "},
                        {"A.COM", true, 0, " ERROR: Can not remove: "},
                        {"A*B.COM", false, 1, " Removed: "},
                        {"A*B.COM", true, 0, " ERROR: Can not remove: "},
                        {"A?.COM", true, 0, " ERROR: Can not remove: "}};
  for (const Case& c : cases) {
    // Each case gets its own platform, so files and log text of one case cannot reach the next.
    FakePlatform fake;
    ResetScanState();
    DeleteFiles = true;
    StartLog();
    std::string name = WorkPath(c.file);
    fake.AddFile(name, Int26(100)).undeletable = c.undeletable;
    // The size is given explicitly because the one-argument Check would look the file up in the
    // fixture's platform, not in this one.
    EXPECT_EQ(Check(name, 100), "One_Half.Int26 Trojan");
    EXPECT_EQ(SuspiciousFiles, 1);
    EXPECT_EQ(FilesCleaned, c.cleaned);
    EXPECT_EQ(fake.HasFile(name), c.undeletable);
    EXPECT_EQ(fake.Console().find("Removed"), std::string::npos);
    EXPECT_EQ(fake.Console().find("ERROR"), std::string::npos);
    // Log() reads from the fixture's platform, so the log is closed and read by hand here.
    CloseLog();
    EXPECT_EQ(fake.FileData(WorkPath("scan.log")),
              Lines(name + "\tOne_Half.Int26 Trojan\n" + c.log_tail + name + "\n"));
  }
}

TEST_F(CheckFileTest, HugeFilesAreCheckedWithTheCappedSize) {
  std::string name = WorkPath("HUGE.DAT");
  fake_.AddFile(name, Int26(100));
  // Cut to 10 bytes, the file would fall below the 32-byte minimum and go unnamed.
  const int64_t huge = (int64_t{1} << 32) + 10;  // would look like 10 bytes cut to 32 bits
  EXPECT_EQ(Check(name, huge), "One_Half.Int26 Trojan");
  EXPECT_EQ(TotalBytes, 1.0 + static_cast<double>(huge));

  // An entry offset of about 1 MiB lies inside a 3 GiB file: no corrupted
  // header (a size wrapped to 32 bits would be negative and make it one).
  fake_.AddFile(WorkPath("BIG.EXE"), ExeHeader(100, 0, 0, 0xFFFF));
  // The entry is 0xFFFF * 16 = 1048560, while 3 GiB wrapped to 32 bits would be -1073741824.
  EXPECT_EQ(Check(WorkPath("BIG.EXE"), int64_t{3} << 30), "");
  EXPECT_EQ(CappedSize(int64_t{3} << 30), 2147483647);
  EXPECT_EQ(CappedSize(2147483647), 2147483647);
  EXPECT_EQ(CappedSize(31), 31);
}

TEST_F(CheckFileTest, ScriptEnginesSeeOnlyScriptsProgramsAndAllNonDosFiles) {
  struct Case {
    const char* name;
    std::string data;
    bool all;
    bool asked;
  };
  std::string jump = Text(100);
  jump[0] = static_cast<char>(0xEB);
  jump[1] = 0x10;
  // Text needs more than 40 bytes: 41 is asked, 40 is not. The jump makes E.DAT a DOS program,
  // which AllFiles does not send to the script engines, while F.EXE qualifies by its extension.
  const Case cases[] = {
      {"A.BAT", Text(41), false, true},
      {"B.BAT", Text(40), false, false},
      {"C.DAT", Text(41), false, false},
      {"D.DAT", Text(41), true, true},
      {"E.DAT", jump, true, false},
      {"F.EXE", jump, false, true},
  };
  for (const Case& c : cases) {
    std::string name = WorkPath(c.name);
    fake_.AddFile(name, c.data);
    AllFiles = c.all;
    int before = fake_.OpenCount();
    EXPECT_EQ(Check(name), "") << c.name;
    // The check itself opens the file once, so further opens show that script engines were asked.
    EXPECT_EQ(fake_.OpenCount() - before > 1, c.asked) << c.name;
  }
  EXPECT_EQ(fake_.OpenFiles(), 0);
}

}  // namespace

namespace {

TEST_F(CheckFileTest, ScriptEngineNamesNeverGetTheSuspectPrefix) {
  std::string script = Lines(
      "[script]\nn0=on 1:join:#:{\nn1= /dcc send $nick c:\\windows\\script.ini\nn2=}\n");
  std::string name = WorkPath("WORM.DAT");
  fake_.AddFile(name, script);
  // The engine is asked directly for its own name, and the assertion below keeps the later
  // comparison from passing on two empty strings.
  std::string irc = Str(ScanIrcScript(ShortString(name.c_str()), false));
  ASSERT_FALSE(irc.empty());
  AllFiles = true;
  EXPECT_EQ(Check(name), irc);
  EXPECT_EQ(SuspiciousFiles, 1);
}

}  // namespace
