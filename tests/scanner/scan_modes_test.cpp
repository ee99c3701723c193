#include "scanner/scan_modes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scanner/scan_state.h"
#include "scanner_test_util.h"
#include "support/build_flavour.h"
#include "support/kommando.h"
#include "testlib/fake_platform.h"
#include "testlib/test_files.h"
#include "testlib/sigfile_builder.h"

namespace {

// A path from the root in the build's form: "C:\A\B" or "/a/b" for "a/b".
std::string Root(const std::string& rel) {
  std::string r = kDosBuild ? "C:\\" : "/";
  for (char c : rel) r += (c == '/') ? kPathSep : c;
  return r;
}

std::string Clean(size_t n) { return std::string(n, 'c'); }

class ScanModesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetScanState();
    // The signature files that the script engines read for scripts and
    // programs.
    AddSigFile(fake_, "irc", BuildSigFile({SelfTestRecord()}));
    AddSigFile(fake_, "wsm", BuildSigFile({SelfTestRecord()}));
    fake_.AddDir(Root("logs"));
    ASSERT_EQ(LogFile.Create(Root("logs/scan.log").c_str()), kIoOk);
    Logging = true;
    LogAll = true;
  }
  void TearDown() override { ReleaseScanState(); }

  // The names CheckFile was given, in order, as the "- OK? -" log lines
  // of LogAll show them (every file here is clean).
  std::vector<std::string> Checked() {
    CloseLog();
    std::vector<std::string> names;
    std::string log = fake_.FileData(Root("logs/scan.log"));
    const std::string tail = std::string("\t- OK? -") + kLineEnd;
    size_t at = 0;
    while (at < log.size()) {
      size_t end = log.find(kLineEnd, at);
      std::string line = log.substr(at, end - at);
      at = end + strlen(kLineEnd);
      if (line.size() > 8 && line.substr(line.size() - 8) == "\t- OK? -")
        names.push_back(line.substr(0, line.size() - 8));
      else
        names.push_back("LOG: " + line);
    }
    return names;
  }
  void UseCommandLine(const std::vector<std::string>& words) {
    std::vector<std::string> args = {kDosBuild ? "C:\\TOOLS\\ZERKON.EXE" : "/opt/zerkon/zerkon"};
    args.insert(args.end(), words.begin(), words.end());
    fake_.SetArgs(args);
    line_.Init();
    CommandLine = &line_;
  }
  int Count(const std::string& needle) {
    int n = 0;
    for (size_t at = fake_.Console().find(needle); at != std::string::npos;
         at = fake_.Console().find(needle, at + 1))
      ++n;
    return n;
  }

  FakePlatform fake_;
  TKommandoZeile line_;
};

TEST_F(ScanModesTest, ListFileChecksEachLineAndReportsTheMissing) {
  fake_.AddFile(WorkPath("A.TXT"), Clean(50));
  fake_.AddFile(WorkPath("B.DAT"), Clean(60));
  fake_.AddFile(WorkPath("LIST.TXT"), "A.TXT\r\nNOPE.TXT\n*.DAT\n\n");
  ScanListFile("LIST.TXT");
  // The mask line is checked under the mask itself, with the size of its
  // first match: the open fails and it is only counted.
  EXPECT_EQ(Checked(), (std::vector<std::string>{"A.TXT", "*.DAT"}));
  EXPECT_EQ(FilesChecked, 2);
  EXPECT_EQ(TotalBytes, 1.0 + 50 + 60);
  EXPECT_EQ(Count("/List - Error: File problem with: "), 2);
  EXPECT_EQ(Count(std::string("/List - Error: File problem with: NOPE.TXT") + kLineEnd), 1);
  const std::string last = std::string("/List - Error: File problem with: ") + kLineEnd;
  EXPECT_EQ(fake_.Console().substr(fake_.Console().size() - last.size()), last);
  EXPECT_EQ(fake_.OpenFiles(), 0);
}

TEST_F(ScanModesTest, EmptyListFileGivesOneErrorLine) {
  fake_.AddFile(WorkPath("LIST.TXT"), "");
  ScanListFile("LIST.TXT");
  EXPECT_EQ(fake_.Console(), std::string("/List - Error: File problem with: ") + kLineEnd);
  EXPECT_EQ(FilesChecked, 0);
}

TEST_F(ScanModesTest, ListFileThatDoesNotOpenIsFatal) {
  fake_.AddFile(WorkPath("LIST.TXT"), "A.TXT\n").open_failures = 1;
  auto code = fake_.ExpectExit([] { ScanListFile("LIST.TXT"); });
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 8);
  EXPECT_NE(fake_.Console().find("File: LIST.TXT not found or access denied!"), std::string::npos);
}

TEST_F(ScanModesTest, FileMaskChecksWithTheMasksDirectory) {
  fake_.AddFile(Root("temp/A.EXE"), Clean(40));
  fake_.AddFile(Root("temp/B.EXE"), Clean(41));
  fake_.AddFile(Root("temp/C.TXT"), Clean(42));
  fake_.AddFile(WorkPath("D.EXE"), Clean(43));
  ScanFileMask(Root("temp/*.EXE").c_str());
  ScanFileMask("*.EXE");
  ScanFileMask("*.NONE");
  EXPECT_EQ(Checked(), (std::vector<std::string>{Root("temp/A.EXE"), Root("temp/B.EXE"), "D.EXE"}));
  EXPECT_EQ(TotalBytes, 1.0 + 40 + 41 + 43);
}

#if ZERKON_DOS
// The DOS enumeration of "*.*" outside a drive root holds "." and "..".
TEST_F(ScanModesTest, FileMaskHandsOverDirectoryEntries) {
  fake_.AddFile(Root("tree/A.COM"), Clean(40));
  ASSERT_EQ(fake_.ChDir(Root("tree").c_str()), kIoOk);
  ScanFileMask("*.*");
  EXPECT_EQ(Checked(), (std::vector<std::string>{".", "..", "A.COM"}));
  EXPECT_EQ(FilesChecked, 3);
}
#endif

TEST_F(ScanModesTest, DirectoryWalkGoesDepthFirstAndEndsInTheParent) {
  fake_.AddFile(Root("tree/A.COM"), Clean(40));
  fake_.AddFile(Root("tree/SUB/B.COM"), Clean(40));
  fake_.AddFile(Root("tree/SUB/DEEP/C.COM"), Clean(40));
  fake_.AddFile(Root("tree/Z.COM"), Clean(40));
  ASSERT_EQ(fake_.ChDir(Root("tree").c_str()), kIoOk);
  ScanDirectory(Root("tree").c_str());
  EXPECT_EQ(Checked(), (std::vector<std::string>{Root("tree/A.COM"), Root("tree/SUB/B.COM"),
                                                 Root("tree/SUB/DEEP/C.COM"), Root("tree/Z.COM")}));
  EXPECT_EQ(Str(fake_.GetCurrentDir()), Root(""));
}

TEST_F(ScanModesTest, DirectoryThatCannotBeEnteredIsReportedOnlyWithCde) {
  fake_.AddFile(Root("tree/LOCKED/IN.COM"), Clean(40));
  fake_.AddFile(Root("tree/OK.COM"), Clean(40));
  fake_.LockDir(Root("tree/LOCKED"));
  const std::string report = "Error - Can not chdir to " + Root("tree/LOCKED") + "!";
  for (bool cde : {false, true}) {
    fake_.ClearConsole();
    UseCommandLine({cde ? "-cde" : "-heur"});
    FilesChecked = 0;
    ScanDirectory(Root("tree").c_str());
    EXPECT_EQ(FilesChecked, 1);
    EXPECT_EQ(Count(report + kLineEnd), cde ? 1 : 0);
    line_.Done();
    CommandLine = nullptr;
  }
  EXPECT_EQ(Checked(), (std::vector<std::string>{Root("tree/OK.COM"), "LOG: " + report,
                                                 Root("tree/OK.COM")}));
}

TEST_F(ScanModesTest, LinksFifosAndOverlongNamesAreNeverEntered) {
  // A link to a directory is passed over: neither entered nor checked; a
  // FIFO is checked as a file that does not open; a directory whose full
  // name would not fit is not entered.
  FakePlatform::File& link = fake_.AddFile(Root("tree/LOOP"), Clean(64));
  link.kind = EntryKind::kDirLink;
  link.attr = kAttrDirectory;
  fake_.AddFile(Root("tree/PIPE"), Clean(64)).kind = EntryKind::kOther;
  const std::string wide(200, 'w');
  const std::string deep(60, 'd');
  fake_.AddFile(Root("tree/" + wide + "/" + deep + "/X.COM"), Clean(40));
  UseCommandLine({"-cde"});
  int opens = fake_.OpenCount();
  ScanDirectory(Root("tree").c_str());
  std::vector<std::string> checked = Checked();
  EXPECT_EQ(checked, (std::vector<std::string>{
                         Root("tree/PIPE"),
                         "LOG: " + Str(ShortString(("Error - Can not chdir to " +
                                                    Root("tree/" + wide + "/" + deep))
                                                       .c_str()))}));
  EXPECT_EQ(FilesChecked, 1);
  // The refused FIFO, tried in both read-only sharing modes.
  EXPECT_EQ(fake_.OpenCount() - opens, 2);
}

TEST_F(ScanModesTest, NamesThatWouldBeCutAreNeverOpened) {
  // A directory whose full name leaves room for a few more characters: a
  // file name that does not fit would be cut to "LONG", the name of another
  // file there that holds a detection. That file is reported once, under
  // its own name; the long name is counted, never opened or reported.
  std::string base = Root("tree/");
  std::string dir = base + std::string(250 - base.size(), 'd');
  ASSERT_EQ(dir.size(), 250u);
  const std::string corrupt = CorruptedMz();
  fake_.AddFile(dir + kPathSep + "LONG", corrupt);
  fake_.AddFile(dir + kPathSep + "LONGNAME.COM", corrupt);
  // A directory whose enumeration mask would be cut is not entered.
  std::string deep = base + std::string(kDosBuild ? 252 - base.size() : 254 - base.size(), 'e');
  fake_.AddFile(deep + kPathSep + "X", corrupt);
  UseCommandLine({"-cde"});
  ScanDirectory(Root("tree").c_str());
  EXPECT_EQ(FilesChecked, 2);
  EXPECT_EQ(SuspiciousFiles, 1);
  std::vector<std::string> checked = Checked();
  ASSERT_EQ(checked.size(), 3u);
  // Log lines are short strings too: each is cut at 255 characters.
  auto cut = [](const std::string& line) { return line.substr(0, 255); };
  EXPECT_EQ(checked[0], "LOG: " + cut(dir + kPathSep + "LONG\tNote: Corrupted MS-DOS Header!"));
  EXPECT_EQ(checked[1], "LOG: " + cut(dir + kPathSep + "LONGNAME.COM"));
  EXPECT_EQ(checked[2], "LOG: " + cut("Error - Can not chdir to " + deep + "!"));
}

TEST_F(ScanModesTest, FileMaskNamesThatWouldBeCutAreNeverOpened) {
  std::string base = Root("tree/");
  std::string dir = base + std::string(250 - base.size(), 'd');
  const std::string corrupt = CorruptedMz();
  fake_.AddFile(dir + kPathSep + "LONG", corrupt);
  fake_.AddFile(dir + kPathSep + "LONGNAME.COM", corrupt);
  ScanFileMask((dir + kPathSep + "*").c_str());
  // ".", "..", LONG and the long name.
  EXPECT_EQ(FilesChecked, 4);
  EXPECT_EQ(SuspiciousFiles, 1);
}

TEST_F(ScanModesTest, WaitingKeyEndsTheWalk) {
  fake_.AddFile(Root("tree/A.COM"), Clean(40));
  fake_.AddFile(Root("tree/SUB/B.COM"), Clean(40));
  ASSERT_EQ(fake_.ChDir(Root("tree").c_str()), kIoOk);
  fake_.PushKey(' ');
  ScanDirectory(Root("tree").c_str());
  EXPECT_EQ(FilesChecked, 0);
  EXPECT_EQ(Str(fake_.GetCurrentDir()), Root("tree"));
  EXPECT_EQ(fake_.PendingKeys(), 1u);
}

TEST_F(ScanModesTest, WalkFromTheRoot) {
  LogAll = false;
  fake_.AddFile(Root("etc/hosts"), Clean(40));
  fake_.AddFile(Root("proc/1/status"), Clean(40));
  fake_.AddFile(Root("procs/x"), Clean(40));
  ASSERT_EQ(fake_.ChDir(Root("").c_str()), kIoOk);
  if constexpr (kDosBuild) {
    // The main program walks a drive root as "C:".
    ScanDirectory("C:");
    EXPECT_NE(fake_.Console().find("C:\\etc\\hosts  "), std::string::npos);
    EXPECT_NE(fake_.Console().find("C:\\proc\\1\\status  "), std::string::npos);
    EXPECT_EQ(FilesChecked, 6);  // the log and the signature files included
  } else {
    ScanDirectory("/");
    EXPECT_NE(fake_.Console().find("//etc/hosts  "), std::string::npos);
    EXPECT_NE(fake_.Console().find("//procs/x  "), std::string::npos);
    EXPECT_EQ(fake_.Console().find("proc/"), std::string::npos);
    EXPECT_EQ(FilesChecked, 5);  // the log and the signature files included
  }
}

}  // namespace
