// The usage text as the scanner prints it, line by line, in either build,
// with title lines as an 80-column window gives them (header only, so that
// the end-to-end tests can use it without the product library).
#ifndef ZERKON_TESTS_TESTLIB_EXPECTED_USAGE_H_
#define ZERKON_TESTS_TESTLIB_EXPECTED_USAGE_H_

#include <string>
#include <vector>

// "----=[ " + Text + " ]=-" filled with "-" to 78 characters.
inline std::string ExpectedTitle(const std::string& text) {
  std::string s = "----=[ " + text + " ]=-";
  while (s.size() < 78) s += '-';
  return s;
}

// The usage text of the DOS build (Dos true) or of the Linux build.
inline std::vector<std::string> ExpectedUsageLines(bool dos) {
  std::vector<std::string> l = {ExpectedTitle("Usage and parameters")};
  if (dos) {
    l.push_back("usage: Zerkon drive:[\\path] [-del|-all|-cde] [-log[=mylog]] [-?|-help]");
  } else {
    l.push_back("usage: zerkon [.|..|/path] [-del|-all|-cde] [-log[=mylog]] [-?|-help]");
  }
  l.push_back("");
  l.push_back("-? -help|more      Show this short help. Use -help to redirect into a file|more");
  if (dos) {
    l.push_back("Drive:  Drive:\\    Scans recursivly the drive from the root directory.");
    l.push_back("Drive:\\Path        Scans recursivly the drive from the given directory.");
  } else {
    l.push_back("/                  Scans recursivly from the root directory.");
    l.push_back("/dir/subdir        Scans recursivly from the given directory.");
  }
  for (const char* s : {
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
       })
    l.push_back(s);
  l.push_back(ExpectedTitle("Detects und deletes the following variants"));
  l.push_back(" - Generic mIRC, pIRC Dropper+Worms detection (2.220 variants)");
  l.push_back(" - VBS, HTML, WBT, JS and Corel script detection (1.440 variants)");
  l.push_back(" - Dropper, Trojans, Backdoors, Malware etc. (10.359+5.234 variants)");
  l.push_back(ExpectedTitle("Freeware - use it at your own risk"));
  return l;
}

#endif  // ZERKON_TESTS_TESTLIB_EXPECTED_USAGE_H_
