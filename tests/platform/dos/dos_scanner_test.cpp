// The whole DOS scanner on the DOS platform layer over the DOS emulation:
// what reaches video memory, the standard output and the disk.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/dos/dos_platform.h"
#include "scanner/scanner_main.h"
#include "scanner/scanner_test_util.h"
#include "support/build_flavour.h"
#include "support/k_utils.h"
#include "testlib/sigfile_builder.h"
#include "testlib/test_files.h"
#include "tests/platform/dos/fake_dos.h"

namespace {

// Each test runs the whole scanner inside a fresh FakeDos holding three signature files and a tree
// of one clean and one corrupt file. Run returns the exit code, and the tests then look at the
// screen, handle 1 and the disk.
class DosScannerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip here still runs TearDown, which therefore tests kDosBuild again before it releases
    // the scan state.
    if (!kDosBuild) GTEST_SKIP() << "the DOS forms of the scanner run in the DOS build only";
    ResetScanState();
    dos_.AddFile("C:\\TOOLS\\VIRSCAN.IRC", BuildSigFile({SelfTestRecord()}));
    dos_.AddFile("C:\\TOOLS\\VIRSCAN.WSM", BuildSigFile({SelfTestRecord()}));
    dos_.AddFile("C:\\TOOLS\\VIRSCAN.TRJ", BuildSigFile({}));
    dos_.AddFile("C:\\WORK\\TREE\\CLEAN.TXT", std::string(100, 'c'));
    dos_.AddFile("C:\\WORK\\TREE\\SUB\\CORRUPT.EXE", CorruptedMz());
  }
  void TearDown() override {
    if (kDosBuild) ReleaseScanState();
    // The members are destroyed after TearDown, so the global pointer must let go of platform_
    // first.
    SetPlatform(nullptr);
  }
  int Run(const std::string& tail) {
    dos_.SetCommandTail(tail);
    platform_ = std::make_unique<DosPlatform>();
    SetPlatform(platform_.get());
    // The scanner ends through DosExit, which jumps back into ExpectExit. A plain return from
    // ScannerMain gives no code and becomes -1, a value no 8-bit exit code can have.
    auto code = dos_.ExpectExit([] {
      UtilsInit();
      ScannerMain();
    });
    return code ? *code : -1;
  }
  // The first screen row that begins with Text, -1 when none does.
  int RowOf(const std::string& text) {
    for (int r = 0; r < 25; ++r)
      if (dos_.ScreenLine(r).compare(0, text.size(), text) == 0) return r;
    return -1;
  }

  FakeDos dos_;
  std::unique_ptr<DosPlatform> platform_;
};

const char* const kReport = "C:\\WORK\\TREE\\SUB\\CORRUPT.EXE";
const char* const kNote = "Note: Corrupted MS-DOS Header! Size= 40, EP= 64";

TEST_F(DosScannerTest, ReportLineIsWhiteAndLightRedOnTheScreen) {
  EXPECT_EQ(Run(" C:\\WORK\\TREE /del"), 5);
  int row = RowOf(kReport);
  ASSERT_GE(row, 0);
  // 93 characters: the line goes on in the next row.
  std::string line = std::string(kReport) + std::string(48 - strlen(kReport), ' ') + kNote;
  // ScreenLine trims trailing blanks. The join still holds because column 79 shows character 31 of
  // the note, the S of "Size=", and not a blank.
  EXPECT_EQ(dos_.ScreenLine(row) + dos_.ScreenLine(row + 1), line);
  EXPECT_EQ(dos_.ScreenAttr(row, 0), 0x0F);
  EXPECT_EQ(dos_.ScreenAttr(row, 48), 0x0C);
  // The status line of the clean file was overwritten: its name is gone.
  EXPECT_EQ(RowOf("C:\\WORK\\TREE\\CLEAN.TXT"), -1);
  EXPECT_GE(RowOf("| Files checked ............................          2    0 MB"), 0);
  EXPECT_FALSE(dos_.HasFile(kReport));
  EXPECT_TRUE(dos_.HasFile("C:\\WORK\\TREE\\CLEAN.TXT"));
  EXPECT_EQ(dos_.Stdout(), "");
  // The constructor of FakeDos started in WORK, so the scan must leave the current directory as it
  // found it.
  EXPECT_EQ(dos_.CurrentDirOf('C'), "WORK");
}

TEST_F(DosScannerTest, StandardOutputSwitchGivesTheSameLinesThroughHandleOne) {
  EXPECT_EQ(Run(" C:\\WORK\\TREE -stdout"), 5);
  const std::string& out = dos_.Stdout();
  std::string report = std::string(kReport) + std::string(48 - strlen(kReport), ' ') + kNote + "\r\n";
  EXPECT_NE(out.find(report), std::string::npos) << out;
  // A status line ends in a bare carriage return, so the next line overwrites it, while a report
  // line ends in CR and LF.
  EXPECT_NE(out.find("C:\\WORK\\TREE\\CLEAN.TXT  \r"), std::string::npos);  // the status line
  EXPECT_NE(out.find("----=[ Scanning finished! Have a virus free time! ]=---"), std::string::npos);
  EXPECT_EQ(RowOf(kReport), -1);  // nothing of it on the screen
  EXPECT_TRUE(dos_.HasFile(kReport));
}

TEST_F(DosScannerTest, OldDosEndsWithItsTwoLines) {
  // Version 3.30 is printed as 3 * 100 + 30 = 330.
  dos_.SetVersion(3, 30);
  EXPECT_EQ(Run(" C:\\WORK\\TREE"), 1);
  EXPECT_EQ(dos_.ScreenLine(0),
            "This program requires MS-DOS 5.00/NDOS 7.00/FreeDOS/WinNT 4.0/Win95 or above!");
  EXPECT_EQ(dos_.ScreenLine(1), "Found DOS/Win Emulation version = 330");
  EXPECT_EQ(dos_.Bells(), 1);
}

TEST_F(DosScannerTest, NoStandardOutputHandleEndsWithExitCodeOne) {
  // Without device information, both the query and a write on handle 1 fail with error 6, so the
  // messages are expected on the screen.
  dos_.SetStdoutInfo(std::nullopt);
  EXPECT_EQ(Run(" -stdout"), 1);
  EXPECT_GE(RowOf("C:\\TOOLS\\ZERKON.EXE - ERROR: Unsupported video mode!"), 0);
  EXPECT_GE(RowOf("Can not get console handle for output, aborting!"), 0);
}

}  // namespace
