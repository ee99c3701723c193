// Helpers of the scanner's unit tests: a clean scan state per test and
// paths in the fake platform's form of the build.
#ifndef ZERKON_TESTS_SCANNER_SCANNER_TEST_UTIL_H_
#define ZERKON_TESTS_SCANNER_SCANNER_TEST_UTIL_H_

#include <cstring>
#include <string>

#include "engines/executable/qdx_troj.h"
#include "engines/script/signature_files.h"
#include "scanner/scan_state.h"
#include "support/build_flavour.h"

// Sets the scan state as the main program leaves it before the scans.
inline void ResetScanState() {
  FilesChecked = 0;
  SuspiciousFiles = 0;
  FilesCleaned = 0;
  TotalBytes = 1.0;
  ScanTime = 0.0;
  DeleteFiles = false;
  AllFiles = false;
  Logging = false;
  LogAll = false;
  Heur = false;
  IsDosProgram = false;
  CommandLine = nullptr;
  memset(EntryBuf, 0, sizeof(EntryBuf));
  ForgetSignatureFiles();
}

// Frees what a test run may have left behind while its fake still stands.
inline void ReleaseScanState() {
  CloseLog();
  TrojanDone();
  ForgetSignatureFiles();
  if (CommandLine && CommandLine->ParamS) CommandLine->Done();
  CommandLine = nullptr;
}

// Rel ("dir/file") below the fake's working directory, in the build's form.
inline std::string WorkPath(const std::string& rel) {
  std::string r = kDosBuild ? "C:\\WORK" : "/work";
  if (rel.empty()) return r;
  r += kPathSep;
  for (char c : rel) r += (c == '/') ? kPathSep : c;
  return r;
}

// Text with the build's line ends for "\n".
inline std::string Lines(const std::string& text) {
  std::string r;
  for (char c : text) {
    if (c == '\n')
      r += kLineEnd;
    else
      r += c;
  }
  return r;
}

#endif  // ZERKON_TESTS_SCANNER_SCANNER_TEST_UTIL_H_
