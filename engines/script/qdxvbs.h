// The script engine (VBS, HTML, JS, WBT and Corel scripts, also in the
// Windows Script Encoder form) and the IRC and batch engine (mIRC and pIRC
// scripts, INI and batch files).
#ifndef ZERKON_ENGINES_SCRIPT_QDXVBS_H_
#define ZERKON_ENGINES_SCRIPT_QDXVBS_H_

#include <stdint.h>

#include "support/short_string.h"

// The detection name for the script FileName, "" for nothing; with KeyOnly
// the script key itself.
ShortString ScanScriptFile(const ShortString& file_name, bool key_only,
                           bool heur);

// What the script engine condensed one file into.
struct ScriptScanResult {
  ShortString key;      // keyword part + "//" + hash part, or the marker parts
  uint16_t score = 0;   // the script score, passed to the lookup as Count
  int32_t chars = 0;    // read steps of the non-empty lines
  int32_t size = 0;     // the file's size, passed to the lookup as Size
};

// Reads the script FileName into its key and score without looking the key
// up; false when the file does not open.
bool BuildScriptKey(const ShortString& file_name, ScriptScanResult* result);

// What the IRC and batch engine made of one file before the naming.
struct IrcScanResult {
  ShortString base_name;    // set by the name rules ("" for none)
  ShortString name_suffix;  // family words and suffixes, ".Bat" included
  ShortString key;          // the IRC key
  int32_t chars = 0;        // characters counted from the script mark on
  uint16_t hits = 0;        // the hit counter, passed to the lookup as Count
  uint16_t flags = 0;       // the flag set
};

// Runs the two phases of the IRC and batch engine over FileName; false when
// the file does not open.
bool BuildIrcKey(const ShortString& file_name, IrcScanResult* result);

// The detection name for the IRC script, INI or batch file FileName, ""
// for nothing; with KeyOnly the IRC key itself.
ShortString ScanIrcScript(const ShortString& file_name, bool key_only);

#endif  // ZERKON_ENGINES_SCRIPT_QDXVBS_H_
