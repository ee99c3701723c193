// The script engine (VBS, HTML, JS, WBT and Corel scripts, also in the
// Windows Script Encoder form) and the IRC and batch engine (mIRC and pIRC
// scripts, INI and batch files).
#ifndef ZERKON_ENGINES_SCRIPT_QDXVBS_H_
#define ZERKON_ENGINES_SCRIPT_QDXVBS_H_

#include "support/short_string.h"

// The detection name for the script FileName, "" for nothing; with KeyOnly
// the script key itself.
ShortString ScanScriptFile(const ShortString& file_name, bool key_only,
                           bool heur);
// The detection name for the IRC script, INI or batch file FileName, ""
// for nothing; with KeyOnly the IRC key itself.
ShortString ScanIrcScript(const ShortString& file_name, bool key_only);

#endif  // ZERKON_ENGINES_SCRIPT_QDXVBS_H_
