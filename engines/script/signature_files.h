// Where the signature files of the run are. The main program locates
// "virscan.wsm", "virscan.irc" and "virscan.trj" once, at start-up, from
// the directory it was started in; every lookup then reads exactly those
// files by their full paths, so a file of that name inside a scanned
// directory is never taken for a signature file.
#ifndef ZERKON_ENGINES_SCRIPT_SIGNATURE_FILES_H_
#define ZERKON_ENGINES_SCRIPT_SIGNATURE_FILES_H_

#include "support/short_string.h"

// Searches the signature file for Ext ("wsm", "irc" or "trj") with the
// data-file search from the current directory: the file named like the
// program first, then "virscan." + Ext. True with *Path its full path;
// false with *Path = "virscan." + Ext. Keeps nothing.
bool FindSignatureFile(const ShortString& ext, ShortString* path);
// FindSignatureFile, and a file found is kept as the one file of Ext that
// every later lookup reads. False (nothing kept) when none is found.
bool LocateSignatureFile(const ShortString& ext, ShortString* path);
// True with *Path the file kept for Ext; false when none was located.
bool LocatedSignatureFile(const ShortString& ext, ShortString* path);
// Forgets every kept file; lookups then search their files again.
void ForgetSignatureFiles();

#endif  // ZERKON_ENGINES_SCRIPT_SIGNATURE_FILES_H_
