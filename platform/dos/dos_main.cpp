// The DOS program: the runtime's start-up calls this once it runs in
// protected mode. The DOS platform, the support library's start-up and the
// scanner's body, which ends the program with its exit code.
#include "platform/dos/dos_platform.h"
#include "platform/platform.h"
#include "scanner/scanner_main.h"
#include "support/k_utils.h"

extern "C" void zerkon_dos_main() {
  DosPlatform platform;
  SetPlatform(&platform);
  UtilsInit();
  ScannerMain();
}
