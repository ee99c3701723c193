// The scan state of one run of the IRC and batch engine and the three
// routines that work on it while a file is read: reading and normalising a
// line, adding the current line's part to the IRC key, and adding a family
// word to the name suffix.
#ifndef ZERKON_ENGINES_SCRIPT_IRC_SCAN_STATE_H_
#define ZERKON_ENGINES_SCRIPT_IRC_SCAN_STATE_H_

#include <stdint.h>

#include "engines/script/irc_text_file.h"
#include "support/short_string.h"

// Flag-set bits raised by the batch rules, and the value that marks a
// batch file (assigned, not or-ed).
enum : uint16_t {
  kIrcFlagLoop = 1,         // FIND, FOR, XCOPY
  kIrcFlagEnvironment = 2,  // environment and autostart tricks
  kIrcFlagDestructive = 4,  // destructive or system commands
  kIrcFlagBatchFile = 8,
};

struct IrcScanState {
  ShortString line;          // the current normalised line
  uint8_t line_number = 0;   // lines counted since the last reset (phase 1)
  int32_t char_count = 0;    // characters read
  uint16_t hit_counter = 0;  // batch-command hits
  uint16_t flag_set = 0;     // kIrcFlag* bits, or kIrcFlagBatchFile
  ShortString base_name;     // detection name chosen by the name rules
  ShortString name_suffix;   // family words and suffixes
  ShortString irc_key;       // the lookup key
  uint32_t line_key_hash = 0;
  ShortStr<3> extension;     // last three characters of the current line
  ShortStr<40> batch_name;   // taken from a FIND command; in no result
};

// Reads one line of F into St.line: every character read counts in
// St.char_count; only $21..$7F other than "+", ".", "{", "}" and ":" are
// kept, upper-cased, cut at 255. Stops after an LF or at the end of the
// text. Lowers the hit counter by one when it is above 10 and the character
// count ends on a multiple of 166.
void ReadIrcLine(IrcScanState& st, IrcTextFile& f);
// Appends characters 4 to 7 of St.line and four hex digits of the line's
// hash to St.irc_key (cut at 255).
void AddLineKey(IrcScanState& st);
// Appends "." + the letters of Family to St.name_suffix (and the line part
// to the key) unless Family already occurs in the suffix (ignoring case) or
// it has fewer than three letters.
void AddFamilyName(IrcScanState& st, const ShortString& family);

#endif  // ZERKON_ENGINES_SCRIPT_IRC_SCAN_STATE_H_
