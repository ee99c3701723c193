// The script engine and the IRC and batch engine as they were before their
// line handling was rewritten for speed; only the differential test uses
// them.
#ifndef ZERKON_TESTS_ENGINES_SCRIPT_ENGINE_REFERENCE_H_
#define ZERKON_TESTS_ENGINES_SCRIPT_ENGINE_REFERENCE_H_

#include "engines/script/qdxvbs.h"
#include "support/short_string.h"

namespace engine_ref {

// The reference BuildScriptKey; false when the file does not open.
bool BuildScriptKey(const ShortString& file_name, ScriptScanResult* result);
// The reference ScanScriptFile.
ShortString ScanScriptFile(const ShortString& file_name, bool key_only,
                           bool heur);
// The reference ScanIrcScript; when Seen is given, it receives the state
// the scan ended with, before the naming and the lookup (left untouched when
// the file does not open).
ShortString ScanIrcScript(const ShortString& file_name, bool key_only,
                          IrcScanResult* seen = nullptr);

}  // namespace engine_ref

#endif  // ZERKON_TESTS_ENGINES_SCRIPT_ENGINE_REFERENCE_H_
