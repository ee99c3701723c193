// The three scan modes that find files and hand each to CheckFile: a list
// file of names, a file mask and a directory tree.
#ifndef ZERKON_SCANNER_SCAN_MODES_H_
#define ZERKON_SCANNER_SCAN_MODES_H_

#include "support/short_string.h"

// Checks every file named on a line of the text file ListName; a line that
// names no directory entry gets an error line. Ends the program through
// FatalFileError (code 8) when the list cannot be opened.
void ScanListFile(const ShortString& list_name);
// Checks every directory entry matching Mask (directories included).
void ScanFileMask(const ShortString& mask);
// Checks every file below the directory Path, depth first, entering each
// subdirectory that can be entered; returns at once while a key is waiting.
// Never enters a directory through a symbolic link, nor one whose full name
// would not fit in a string. The DOS form joins with "\", the Linux form
// with "/" and leaves out "/proc".
void ScanDirectory(const ShortString& path);

#endif  // ZERKON_SCANNER_SCAN_MODES_H_
