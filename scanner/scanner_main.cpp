/*
 * Runs the whole scanner from reading the options to the exit code. ScannerMain opens the log,
 * locates and loads the signatures, changes to the start path, runs the requested scans one after
 * another and shows the statistics. The scans get their settings and return their counts through
 * the shared scan state, so the settings must be in place before the first scan. Every way out
 * closes the log and ends the process, with code 0 or 5 after a full run, 6 for a bad start path,
 * 7 after the usage text and 8 for a missing file.
 */
#include "scanner/scanner_main.h"

#include "engines/executable/qdx_troj.h"
#include "engines/script/signature_db.h"
#include "engines/script/signature_files.h"
#include "platform/platform.h"
#include "scanner/output.h"
#include "scanner/scan_modes.h"
#include "scanner/scan_state.h"
#include "support/build_flavour.h"
#include "support/console.h"
#include "support/k_utils.h"
#include "support/kommando.h"
#include "support/kstrings.h"

#if ZERKON_DOS
const char* const kDefaultLogName = ".\\zerkon.log";
#else
// OpenLog runs before ScannerMain changes to the start path, so this relative name is resolved
// against the directory that was current before the change.
const char* const kDefaultLogName = "./zerkon.log";
#endif

namespace {

constexpr double kSecondsPerDay = 86400.0;
// The counts the usage text and the start-up lines announce.
constexpr int32_t kIrcVariants = 2220;
constexpr int32_t kScriptVariants = 1440;
// Used in the usage text only; the start-up line adds the loaded TrojanCount instead.
constexpr int32_t kTrojanVariants = 10359;
constexpr int32_t kWin32Variants = 5234;
constexpr int32_t kHeuristicSigns = 3660;

#if ZERKON_DOS
constexpr const char* kBannerProduct = "Zerkon/Rev32 6.13-";
constexpr int16_t kBannerBuild = 771;
#else
constexpr const char* kBannerProduct = "Zerkon/Linux32 6.13-";
constexpr int16_t kBannerBuild = 767;
#endif

// The plain lines of the usage text, between its first title and its list
// of detections.
const char* const kUsageLines[] = {
#if ZERKON_DOS
    "usage: Zerkon drive:[\\path] [-del|-all|-cde] [-log[=mylog]] [-?|-help]",
    "",
    "-? -help|more      Show this short help. Use -help to redirect into a file|more",
    "Drive:  Drive:\\    Scans recursivly the drive from the root directory.",
    "Drive:\\Path        Scans recursivly the drive from the given directory.",
#else
    "usage: zerkon [.|..|/path] [-del|-all|-cde] [-log[=mylog]] [-?|-help]",
    "",
    "-? -help|more      Show this short help. Use -help to redirect into a file|more",
    "/                  Scans recursivly from the root directory.",
    "/dir/subdir        Scans recursivly from the given directory.",
#endif
    ". (..)             Scans recursivly the current directory (parent).",
    "-all               Scan all files (*.*), default: .INI, .EXE, .VBS, .HT? etc.",
    "-cde               Show change directory errors (directory access denied)",
    "-del -remove       Deletes infected files. No query is made!",
    "-heur              Uses heuristics for DOS/Boot viruses - causes false alarms!",
    "-file=mask|file    Scan using a filemask or a single file, e.g. -file=*.exe",
    "-list=listfile     Reads the ASCII file \"listfile\" and scans each file from it",
    "-log(=logfile.log) Create also a log file, default = zerkon.log (appending)",
    "-logall            Log all files, infected and clean ones, use with -log",
    "-logdel            Erases logfile if it already exists. Requires -log option!",
    "-stdout            Write to standard out, useful for pipeing",
};

const char* BoolText(bool b) { return b ? "TRUE" : "FALSE"; }

// Reads through CommandLine without a test, so it may be called only after ScannerMain has set the
// pointer.
bool Option(const char* name) { return CommandLine->HasOption(name); }

// Ends the run: frees the command line, closes the log, exit code Code.
[[noreturn]] void Finish(uint8_t code) {
  CommandLine->Done();
  CloseLog();
  HaltProgram(code);
}

// Opens the log for appending; a log that cannot be appended to is made
// anew with an empty first line. Ends the program when that fails too. The
// log is only ever a regular file: a link, FIFO, device or directory of its
// name is not opened, and "-logdel" erases nothing else.
void OpenLog() {
  ShortString log_name = CommandLine->GetOptionString("LOG");
  if (log_name.empty()) log_name = kDefaultLogName;
  // The erase has to come before the append below: with the old file gone, the append fails and
  // Create starts a new log.
  if (Option("LogDel") && Sys().IsRegularFile(log_name)) EraseFile(log_name);
  if (LogFile.AppendExisting(log_name) == kIoOk) return;
  if (LogFile.Create(log_name) != kIoOk) FatalFileError(log_name);
  LogFile.WriteLine("");
}

// Locates the signature file for Ext into *Path, once for the whole run:
// every lookup reads this file. Ends the program when it is found nowhere.
void LocateSigFileOrStop(const char* ext, ShortString* path) {
  if (!LocateSignatureFile(ext, path)) FatalFileError(ShortString("virscan.") + ext);
}

}  // namespace

// Both times are seconds of the day, so a run past midnight gives a negative difference: from
// 86390 to 20 is -86370, and adding a day makes 30. This holds for runs shorter than 24 hours.
double ElapsedSeconds(double start, double end) {
  double elapsed = end - start;
  if (elapsed < 0) elapsed += kSecondsPerDay;
  return elapsed;
}

void ShowUsage() {
  WriteColored(TitleLine("Usage and parameters"));
  for (const char* line : kUsageLines) ConWriteLn(line);
  WriteColored(TitleLine("Detects und deletes the following variants"));
  WriteColored(" - Generic mIRC, pIRC Dropper+Worms detection (" +
               IntThousands(kIrcVariants) + " variants)");
  WriteColored(" - VBS, HTML, WBT, JS and Corel script detection (" +
               IntThousands(kScriptVariants) + " variants)");
  WriteColored(" - Dropper, Trojans, Backdoors, Malware etc. (" +
               IntThousands(kTrojanVariants) + "+" +
               IntThousands(kWin32Variants) + " variants)");
  WriteColored(TitleLine("Freeware - use it at your own risk"));
}

void ScannerMain() {
  // Static storage keeps the object alive for the global pointer that other files read until the
  // process ends.
  static TKommandoZeile command_line;

  // Options and the log.
  Logging = false;
  ConWriteLn();
  CommandLine = &command_line;
  CommandLine->Init();
  LogAll = Option("LogAll");
  // "LogAll" alone is enough to open the log.
  Logging = Option("Log") || LogAll;
  Heur = Option("Heur");
  // Must come before the first WriteColored, which writes to LogFile as soon as Logging is set.
  if (Logging) OpenLog();
  if (Option("Stdout") || Option("help")) UseStandardOutput();

  WriteColored(TitleLine(kBannerProduct + SmallThousands(kBannerBuild) +
                         " - Virus, Malware & Worm Detector"));
  WriteColored("| Free scanner for viruses, worms and trojans - no warranty");

  // "File" or "List" names its own targets, so either one suppresses the usage text, even when no
  // drive is given or "help" is present.
  bool scan_option = Option("File") || Option("List");
  if ((CommandLine->ParamCount < 1 || Option("?") || Option("help") ||
       !CommandLine->HasDrives()) &&
      !scan_option) {
    ShowUsage();
    Finish(7);
  }

  ConWriteLn();
  SuspiciousFiles = 0;
  FilesChecked = 0;
  FilesCleaned = 0;
  TotalBytes = 1.0;

  // The signature files, verified and the trojan list loaded.
  ShortString first_path;
  // The same variable takes all three paths in turn, so each must be shown before the next lookup
  // replaces it. The "trj" path is shown only after the files are verified and the trojan list is
  // loaded.
  LocateSigFileOrStop("wsm", &first_path);
  WriteColored("| Path to VBS/WSM signs = " + ShortenPath(first_path, 50));
  LocateSigFileOrStop("irc", &first_path);
  WriteColored("| Path to BAT/IRC signs = " + ShortenPath(first_path, 50));
  LocateSigFileOrStop("trj", &first_path);
  VerifySignatureFiles();
  TrojanInit();
  WriteColored("| Path to Trojans signs = " + ShortenPath(first_path, 50));
  // The two constants add up to 8,894, so the sum fits the 16-bit cast as long as TrojanCount
  // stays at or below 23,873.
  WriteColored("| Heuristic signs used  = " +
               SmallThousands(static_cast<int16_t>(
                   TrojanCount + kHeuristicSigns + kWin32Variants)));

  if (Logging) {
    ShortString time = TimeString();
    ShortString date = DateString();
    // Written straight to the log, so the start time does not appear on the console.
    LogFile.WriteLine("| Zerkon Scanning Log, started: " + date + ", " + time);
  }

  DeleteFiles = Option("Del") || Option("Remove");
  AllFiles = Option("All");
  ShortString log_name =
      AllFiles ? "(All files)" : "(IRC, HTML/VBS/Scripts & Executables)";

  // The start path.
  ShortString home = Sys().GetCurrentDir();
  first_path = CommandLine->FirstPath();
  if (Option("debug"))
    ConWriteLn("| FirstPath = " + first_path + " Home = " + home);
  // An empty path skips the change, and the scan then starts in the current directory.
  if (!first_path.empty() && Sys().ChDir(first_path) != kIoOk) {
    WriteColored(TitleLine("Fatal Error"));
    WriteColored("| Can not chdir to " + first_path);
    // Finish does not release the trojan list, so this exit has to do it first.
    TrojanDone();
    Finish(6);
  }
  // Asking again replaces the path as typed, such as "..", with the directory actually reached.
  first_path = Sys().GetCurrentDir();
  WriteColored("| Commandline = " +
               (CommandLine->ParamS ? *CommandLine->ParamS : ShortString()));
  ConWriteLn();
  if constexpr (kDosBuild) {
    // A drive root "C:\" is walked as "C:", the walk adds the separator.
    if (first_path.size() == 3) first_path.SetLength(2);
  } else {
    // The root has to be written as "/" because the walk recognises "/proc" by comparing path plus
    // name.
    if (first_path.empty()) first_path = "/";
  }

  // The settings.
  WriteColored(TitleLine(ShortenPath(first_path, 30) + " " + log_name));
  ConWriteLn(ShortString("Settings: Scan all files: ") + BoolText(AllFiles) +
             "  Delete files: " + BoolText(DeleteFiles));
  ConWriteLn();

  // The scans.
  FlushKeyboard();
  // Holds the start time until the scans end. The keyboard is flushed first because a waiting key
  // makes CheckFile return at once and stops the directory walk.
  ScanTime = TimeOfDaySeconds();
  // The three modes do not exclude each other: with all of them given, the mask runs first, then
  // the list, then the tree, and all add to the same counters.
  if (Option("File")) {
    log_name = CommandLine->GetOptionString("File");
    ScanFileMask(log_name);
  }
  if (Option("List")) {
    log_name = CommandLine->GetOptionString("List");
    if (FileExists(log_name))
      ScanListFile(log_name);
    else
      FatalFileError(log_name);
  }
  if (CommandLine->HasDrives()) {
    WriteColored("| Scanning \"" + first_path + "\" for malware and viruses.");
    ScanDirectory(first_path);
  }
  // Replaces the start time with the duration, which ShowStatistics needs.
  ScanTime = ElapsedSeconds(ScanTime, TimeOfDaySeconds());
  FlushKeyboard();
  ShowStatistics();
  // ScanDirectory changes directory as it walks and ends with a step to the parent, so the
  // directory saved at the start is restored here.
  Sys().ChDir(home);

  if (Logging) {
    LogFile.WriteLine("\r\n/End of Logfile/\r\n\r\n");
  }
  CloseLog();
  TrojanDone();
  CommandLine->Done();
  // The code depends on reported files, so it is 5 even when every one of them was deleted.
  HaltProgram(SuspiciousFiles > 0 ? 5 : 0);
}
