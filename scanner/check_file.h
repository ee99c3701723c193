// The per-file check: the road of one file through the detection engines,
// with its report, log lines and deletion.
#ifndef ZERKON_SCANNER_CHECK_FILE_H_
#define ZERKON_SCANNER_CHECK_FILE_H_

#include <stdint.h>

#include "support/short_string.h"

// The largest size the 32-bit size of a file can stand for; files of 2 GiB
// and more are checked with this size.
constexpr int32_t kMaxCheckedSize = 2147483647;

// The 32-bit size CheckFile works with for a file of Size bytes.
int32_t CappedSize(int64_t size);
// Checks the file Name of Size bytes (as its directory entry gives it):
// shows the status line, counts it, asks the engines in their order and
// reports, logs and deletes what they name. Returns the detection name, ""
// for nothing or a known-clean tag beginning with "["; returns "" at once,
// counting nothing, while a key is waiting. Never fails: a file that cannot
// be opened or read is only counted. A Name that was cut to fit a string
// (NameComplete false) is counted like a file that cannot be opened and is
// never opened, reported or erased, since it may name another file.
ShortString CheckFile(const ShortString& name, int64_t size,
                      bool name_complete = true);

#endif  // ZERKON_SCANNER_CHECK_FILE_H_
