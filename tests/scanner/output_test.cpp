/*
 * Checks what reaches the screen and the log: character colours, padded numbers, percentages, the
 * statistics block and the fatal file error. Tests that print use a fake platform, whose console
 * text and files are compared afterwards. The counters, the log file and its switch are global, so
 * the fixture resets them before each test and releases them after it. A test that looks at the
 * log calls StartLog before printing and Log once after it.
 */
#include "scanner/output.h"

#include <gtest/gtest.h>

#include <string>

#include "scanner/scan_state.h"
#include "scanner_test_util.h"
#include "support/build_flavour.h"
#include "support/k_utils.h"
#include "support/kommando.h"
#include "testlib/fake_platform.h"

namespace {

class OutputTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetScanState(); }
  void TearDown() override { ReleaseScanState(); }
  // Opens the file and turns the switch on, as logging needs both. A failed ASSERT leaves only
  // this helper, not the calling test, and Logging then stays as it was.
  void StartLog() {
    ASSERT_EQ(LogFile.Create(WorkPath("out.log").c_str()), kIoOk);
    Logging = true;
  }
  // Closes the log before reading it, so a test that prints again needs a new StartLog, as each
  // round of StatisticsLines does.
  std::string Log() {
    CloseLog();
    return fake_.FileData(WorkPath("out.log"));
  }
  FakePlatform fake_;
};

TEST(CharColorTest, ColourClassesByCode) {
  struct Case {
    int code;
    int color;
  };
  // The codes sit on both sides of the class edges: 2Fh gives 3 and 30h gives 7, 5Ah gives 7 and
  // 5Bh gives 11. FEh gives 15 between two neighbours that give 9.
  const Case cases[] = {{0x00, 3},  {0x20, 3},  {0x2F, 3},  {0x30, 7},  {0x3A, 7},
                        {0x40, 7},  {0x5A, 7},  {0x5B, 11}, {0x60, 11}, {0x61, 7},
                        {0x7A, 7},  {0x7B, 9},  {0x7C, 9},  {0x7F, 9},  {0x80, 9},
                        {0xFD, 9},  {0xFE, 15}, {0xFF, 9}};
  for (const Case& c : cases)
    EXPECT_EQ(CharColor(static_cast<uint8_t>(c.code)), c.color) << std::hex << c.code;
}

TEST_F(OutputTest, WriteColoredColoursEachCharacterAndLogsTheLine) {
  fake_.SetRecordMarkers(true);
  StartLog();
  WriteColored("|aZ[ 1");
  WriteColored("");
  // Each character has its own colour mark, and a last change to 7 comes before the line end, even
  // for the empty line. The log holds the bare text.
  EXPECT_EQ(fake_.Console(), std::string("<c 9>|<c 7>a<c 7>Z<c 11>[<c 3> <c 7>1<c 7>") +
                                 kLineEnd + "<c 7>" + kLineEnd);
  EXPECT_EQ(Log(), Lines("|aZ[ 1\n\n"));
}

TEST_F(OutputTest, WriteColoredWithoutLogging) {
  WriteColored("|abc");
  EXPECT_EQ(fake_.Console(), std::string("|abc") + kLineEnd);
  EXPECT_FALSE(LogFile.IsOpen());
}

TEST(PadLeft10Test, PadsTheGroupedNumber) {
  struct Case {
    int32_t n;
    const char* text;
  };
  // The width counts the dots too: 1.234.567 has nine characters and gets one blank. The largest
  // value has thirteen and is neither padded nor cut.
  const Case cases[] = {{0, "         0"},
                        {42, "        42"},
                        {1234567, " 1.234.567"},
                        {2147483647, "2.147.483.647"}};
  for (const Case& c : cases) EXPECT_EQ(Str(PadLeft10(c.n)), c.text) << c.n;
}

TEST(FormatPercentTest, OneDecimalRounded) {
  struct Case {
    int32_t part, whole;
    const char* text;
  };
  // A whole of zero or less gives 0.0 instead of a division. Halves go up: 1 of 16 is 6.25 and
  // becomes 6.3, 1 of 2000 is 0.05 and becomes 0.1, while 1 of 2001 falls just short.
  const Case cases[] = {
      {0, 0, "0.0"},      {5, 0, "0.0"},     {1, -3, "0.0"},   {0, 7, "0.0"},
      {1, 3, "33.3"},     {2, 3, "66.7"},    {3, 3, "100.0"},  {1, 16, "6.3"},  // 6.25
      {3, 16, "18.8"},                                                          // 18.75
      {1, 2000, "0.1"},   {1, 2001, "0.0"},  {1, 8, "12.5"},
      {2147483647, 2147483647, "100.0"},     {1, 2147483647, "0.0"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Str(FormatPercent(c.part, c.whole)), c.text) << c.part << "/" << c.whole;
}

TEST_F(OutputTest, StatisticsLines) {
  struct Case {
    int32_t checked, suspicious, cleaned;
    double bytes, seconds;
    std::vector<std::string> lines;  // the lines after the "Statistics" title
  };
  // Megabytes are cut, not rounded: 3.5 MB shows as 3. In the last case 8 of 12345 files is 0.06%,
  // shown as 0.1, and 6 cleaned of 8 suspicious is 75.0%.
  const std::vector<Case> cases = {
      {0, 0, 0, 1.0, 0.0,
       {"| Files checked ............................          0    0 MB",
        "| Suspicious files .........................          0         (0.0%)",
        "| Files cleaned/killed .....................          0         (0.0%)",
        "| Scanning time needed .....................   00:00.00  hh:mm:ss (CPU)"}},
      {3, 1, 0, 1.0 + 3.5 * 1048576, 75.5,
       {"| Files checked ............................          3    3 MB",
        "| Suspicious files .........................          1         (33.3%)",
        "| Files cleaned/killed .....................          0         (0.0%)",
        "| Scanning time needed .....................   01:15.50  hh:mm:ss (CPU)"}},
      {12345, 8, 6, 2.5e9, 6000.0,
       {"| Files checked ............................     12.345  2.384 MB",
        "| Suspicious files .........................          8         (0.1%)",
        "| Files cleaned/killed .....................          6         (75.0%)",
        "| Scanning time needed .....................   10:00.00  hh:mm:ss (CPU)"}},
  };
  for (const Case& c : cases) {
    fake_.ClearConsole();
    FilesChecked = c.checked;
    SuspiciousFiles = c.suspicious;
    FilesCleaned = c.cleaned;
    TotalBytes = c.bytes;
    ScanTime = c.seconds;
    StartLog();
    ShowStatistics();
    const std::string title = Str(TitleLine("Statistics"));
    const std::string closing = Str(TitleLine("Scanning finished! Have a virus free time!"));
    std::string numbers;
    for (const std::string& l : c.lines) numbers += l + "\n";
    EXPECT_EQ(fake_.Console(), Lines("\n" + title + "\n\n" + numbers + "\n" + closing + "\n"));
    // The log gets the coloured lines only, not the empty console lines.
    std::string logged = title + "\n" + numbers + closing + "\n";
    EXPECT_EQ(Log(), Lines(logged));
  }
}

TEST_F(OutputTest, FatalFileErrorShowsLogsAndEndsWithEight) {
  StartLog();
  // The global pointer CommandLine refers to this object, which must still exist after the caught
  // exit so that its freed ParamS can be checked.
  static TKommandoZeile line;
  CommandLine = &line;
  line.Init();
  auto code = fake_.ExpectExit([] { FatalFileError("virscan.irc"); });
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 8);
  std::string lines = Str(TitleLine("Fatal Error - Aborting")) +
                      "\nFile: virscan.irc not found or access denied! Please fix any errors!\n";
  EXPECT_EQ(fake_.Console(), Lines(lines));
  EXPECT_FALSE(LogFile.IsOpen());
  EXPECT_EQ(line.ParamS, nullptr);
  EXPECT_TRUE(fake_.ConsoleClosed());
  // The file is read directly instead of through Log(), because FatalFileError itself must have
  // closed it.
  EXPECT_EQ(fake_.FileData(WorkPath("out.log")), Lines(lines));
}

}  // namespace
