/*
 * Turns scan results into console lines, log lines and the closing statistics. WriteColored is the
 * common way out: it colours the console by character and passes the same text whole to the log.
 * The statistics are built from the shared counters, so the scans must be over and ScanTime must
 * already hold a duration.
 */
#include "scanner/output.h"

#include "scanner/scan_state.h"
#include "support/console.h"
#include "support/k_utils.h"
#include "support/kstrings.h"

// The later tests override the earlier ones: 0xFE first gets 9 for lying above 0x7A, then 15.
// Digits and letters match no test and keep 7.
uint8_t CharColor(uint8_t c) {
  uint8_t color = 7;
  if (c < 0x30) color = 3;
  if (c >= 0x5B && c <= 0x60) color = 11;
  if (c > 0x7A) color = 9;
  if (c == 0xFE) color = 15;
  return color;
}

void WriteColored(const ShortString& s) {
  for (int i = 0; i < s.size(); ++i) {
    Sys().SetTextColor(CharColor(s[i]));
    Sys().ConsoleWrite(s.data() + i, 1);
  }
  if (Logging) LogFile.WriteLine(s);
  Sys().SetTextColor(7);
  ConWriteLn();
}

void FatalFileError(const ShortString& name) {
  WriteColored(TitleLine("Fatal Error - Aborting"));
  WriteColored("File: " + name +
               " not found or access denied! Please fix any errors!");
  // The pointer is still null if the stop comes before the command line exists.
  if (CommandLine) CommandLine->Done();
  CloseLog();
  HaltProgram(8);
}

ShortString PadLeft10(int32_t n) {
  ShortString s = IntThousands(n);
  while (s.size() < 10) s = " " + s;
  return s;
}

// For 1 of 3, num is 1000 and mag is (2000 + 3) / 6 = 333, giving "33.3". For 1 of 16, 2016 / 32 =
// 63 gives "6.3".
ShortString FormatPercent(int32_t part, int32_t whole) {
  if (whole <= 0) return "0.0";
  // Tenths of a percent, an exact half rounded away from zero; worked out on
  // the exact quotient so that the rounding never hangs on how a double
  // holds the value.
  int64_t num = static_cast<int64_t>(part) * 1000;
  bool negative = num < 0;
  int64_t mag = ((negative ? -num : num) * 2 + whole) / (2 * static_cast<int64_t>(whole));
  // Keeps a tiny negative share from showing as "-0.0".
  if (mag == 0) negative = false;
  ShortString r;
  if (negative) r += "-";
  r += IntToStr(mag / 10);
  r += ".";
  r += IntToStr(mag % 10);
  return r;
}

namespace {

// Drops the fraction. The limits are tested before the cast because converting a double outside
// the int32_t range is undefined.
int32_t Megabytes(double bytes) {
  double mb = bytes / 1048576.0;
  if (mb >= 2147483647.0) return 2147483647;
  if (mb <= 0.0) return 0;
  return static_cast<int32_t>(mb);
}

}  // namespace

void ShowStatistics() {
  Sys().ClearToEol();
  ConWriteLn();
  WriteColored(TitleLine("Statistics"));
  ConWriteLn();
  WriteColored("| Files checked ............................ " +
               PadLeft10(FilesChecked) + "  " +
               IntThousands(Megabytes(TotalBytes)) + " MB");
  WriteColored("| Suspicious files ......................... " +
               PadLeft10(SuspiciousFiles) + "         (" +
               FormatPercent(SuspiciousFiles, FilesChecked) + "%)");
  WriteColored("| Files cleaned/killed ..................... " +
               PadLeft10(FilesCleaned) + "         (" +
               FormatPercent(FilesCleaned, SuspiciousFiles) + "%)");
  WriteColored("| Scanning time needed .....................   " +
               SecondsToMinSec(ScanTime) + "  hh:mm:ss (CPU)");
  ConWriteLn();
  WriteColored(TitleLine("Scanning finished! Have a virus free time!"));
}
