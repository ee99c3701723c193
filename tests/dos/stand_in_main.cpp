// The entry of ZERKON.EXE while the DOS platform layer is missing: the
// console-only test platform, the support library's start-up (with the DOS
// version check) and the scanner's main program.
#include "platform/platform.h"
#include "scanner/scanner_main.h"
#include "support/k_utils.h"
#include "tests/dos/console_platform.h"

extern "C" void zerkon_dos_main() {
  static ConsolePlatform platform;
  SetPlatform(&platform);
  UtilsInit();
  ScannerMain();
}
