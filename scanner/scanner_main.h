// The body of the program: options, log, banner or usage text, signature
// files, settings, the scans in their order, statistics and the exit code.
#ifndef ZERKON_SCANNER_SCANNER_MAIN_H_
#define ZERKON_SCANNER_SCANNER_MAIN_H_

#include "support/short_string.h"

// The log file name used when "-log" names none.
extern const char* const kDefaultLogName;

// The seconds from the time of day Start to the time of day End; a run
// across midnight (End below Start) counts the day that passed.
double ElapsedSeconds(double start, double end);
// Shows the usage text; its coloured lines also go to the log.
void ShowUsage();
// Runs the whole program once. Never returns: ends the process with exit
// code 0 (nothing found), 5 (something reported), 6 (start path cannot be
// entered), 7 (usage shown), 8 (a needed file is missing) or a code of the
// signature checks (4, 9).
[[noreturn]] void ScannerMain();

#endif  // ZERKON_SCANNER_SCANNER_MAIN_H_
