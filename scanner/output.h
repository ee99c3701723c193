// The scanner's coloured line output (which also feeds the log), the fatal
// stop for a missing file and the statistics block.
#ifndef ZERKON_SCANNER_OUTPUT_H_
#define ZERKON_SCANNER_OUTPUT_H_

#include <stdint.h>

#include "support/short_string.h"

// The console colour WriteColored gives character C.
uint8_t CharColor(uint8_t c);
// Writes S as one console line, each character in the colour of its class,
// leaves light grey behind and, while Logging is set, writes S to the log.
void WriteColored(const ShortString& s);
// Shows the "Fatal Error - Aborting" screen for the file Name, frees the
// command line, closes the log and ends the program with exit code 8.
[[noreturn]] void FatalFileError(const ShortString& name);
// IntThousands(N) with blanks in front up to 10 characters.
ShortString PadLeft10(int32_t n);
// Part / Whole * 100 with one decimal ("33.3"); "0.0" when Whole is 0 or
// less. An exact half of the last decimal is rounded up.
ShortString FormatPercent(int32_t part, int32_t whole);
// Shows the statistics block of the run from the counters and ScanTime.
void ShowStatistics();

#endif  // ZERKON_SCANNER_OUTPUT_H_
