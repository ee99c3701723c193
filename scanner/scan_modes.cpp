#include "scanner/scan_modes.h"

#include "platform/platform.h"
#include "scanner/check_file.h"
#include "scanner/output.h"
#include "scanner/scan_state.h"
#include "support/build_flavour.h"
#include "support/console.h"
#include "support/k_utils.h"
#include "support/text_file.h"

namespace {

constexpr uint8_t kAttrScan = 0x37;  // every entry but volume labels
// The name part of the mask that enumerates a whole directory.
constexpr const char* kAllEntries = kDosBuild ? "*.*" : "*";

// True when the enumeration mask of the directory Path fits in a string.
bool MaskFits(const ShortString& path) {
  return path.size() + 1 + static_cast<int>(strlen(kAllEntries)) <=
         ShortString::kMax;
}

// Path + the build's separator + Name, and whether it fits in a string.
bool JoinPath(const ShortString& path, const ShortString& name,
              ShortString* out) {
  *out = path;
  *out += kPathSep;
  *out += name;
  return path.size() + 1 + name.size() <= ShortString::kMax;
}

bool IsDotEntry(const ShortString& name) { return name == "." || name == ".."; }

// A directory the walk may enter: a link to a directory is none.
bool IsWalkableDir(const DirEntry& e) {
  return (e.attr & kAttrDirectory) != 0 && e.kind != EntryKind::kDirLink;
}

// The Linux walk never goes into the process file system below the root.
bool IsSkippedEntry(const ShortString& path, const ShortString& name) {
  if constexpr (kDosBuild) {
    return false;
  } else {
    return path + name == "/proc";
  }
}

}  // namespace

void ScanListFile(const ShortString& list_name) {
  TextReader list;
  if (list.Open(list_name) != kIoOk) FatalFileError(list_name);
  do {
    ShortString line;
    list.ReadLine(&line);
    DirSearch search;
    DirEntry entry;
    if (Sys().FindFirst(line, kAttrAnyFile, &search, &entry)) {
      Sys().FindClose(&search);
      CheckFile(line, entry.size);
    } else {
      ConWriteLn("/List - Error: File problem with: " + line);
    }
  } while (!list.Eof());
  list.Close();
}

void ScanFileMask(const ShortString& mask) {
  ShortString dir = DirPart(mask);
  DirSearch search;
  DirEntry entry;
  if (!Sys().FindFirst(mask, kAttrScan, &search, &entry)) return;
  do {
    CheckFile(dir + entry.name, entry.size,
              dir.size() + entry.name.size() <= ShortString::kMax);
  } while (Sys().FindNext(&search, &entry));
  Sys().FindClose(&search);
}

void ScanDirectory(const ShortString& path) {
  ShortString mask = path;
  mask += kPathSep;
  mask += kAllEntries;
  DirSearch search;
  DirEntry entry;
  // A cut mask would enumerate something else: nothing is enumerated then.
  bool started =
      MaskFits(path) && Sys().FindFirst(mask, kAttrScan, &search, &entry);
  bool more = started;
  while (more) {
    ShortString full;
    bool fits = JoinPath(path, entry.name, &full);
    if (IsSkippedEntry(path, entry.name) || entry.kind == EntryKind::kDirLink) {
      // Passed over without a word: a link to a directory is neither
      // entered nor checked as a file.
    } else if (IsWalkableDir(entry)) {
      if (!IsDotEntry(entry.name)) {
        // Changing into it is the test of access. A name (or a mask below
        // it) that would be cut could lead back into a directory already
        // walked, or to other files: not entered.
        if (fits && MaskFits(full) && Sys().ChDir(full) == kIoOk) {
          ScanDirectory(full);
        } else if (CommandLine && CommandLine->HasOption("cde")) {
          WriteColored("Error - Can not chdir to " + full + "!");
        }
      }
    } else {
      CheckFile(full, entry.size, fits);
    }
    more = Sys().FindNext(&search, &entry);
    if (Sys().KeyPressed()) {
      Sys().FindClose(&search);
      return;
    }
  }
  if (started) Sys().FindClose(&search);
  Sys().ChDir("..");
}
