// The scan state shared by the main program, the per-file check and the
// output routines: the settings, the counters, the log, the command line and
// the one entry-code buffer that is reused for every file.
#ifndef ZERKON_SCANNER_SCAN_STATE_H_
#define ZERKON_SCANNER_SCAN_STATE_H_

#include <stdint.h>

#include "support/constant.h"
#include "support/kommando.h"
#include "support/text_file.h"

// Files examined by CheckFile (too small and unopenable ones included).
extern int32_t FilesChecked;
// Files reported with a detection name.
extern int32_t SuspiciousFiles;
// Reported files that were gone after their deletion.
extern int32_t FilesCleaned;
// Sum of the sizes of the examined files; starts at 1.0.
extern double TotalBytes;
// The scan time: first the time of day the scans began, then the seconds
// they took.
extern double ScanTime;

extern bool DeleteFiles;  // "Del" or "Remove": every reported file is erased
extern bool AllFiles;     // "All": every file goes to the script engines
extern bool Logging;      // the log is open and receives lines
extern bool LogAll;       // "LogAll": files without a report are logged too
extern bool Heur;         // "Heur": heuristics for the identification

// The log file; open while Logging is set.
extern TextWriter LogFile;
// The command line of the run; nullptr before the main program made it.
extern PKommandoZeile CommandLine;

// Set by GetEntryPoint: the file's first bytes show a DOS program layout.
extern bool IsDosProgram;
// The per-file buffer. Bytes beyond what the current file put there keep
// what earlier files left.
extern einkilo EntryBuf;

// Closes the log when it is open; Logging itself is left as it is.
void CloseLog();

#endif  // ZERKON_SCANNER_SCAN_STATE_H_
