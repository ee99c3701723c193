// The Linux program: the POSIX platform, the support library's start-up and
// the scanner's body, which ends the process with its exit code.
#include "platform/linux/posix_platform.h"
#include "platform/platform.h"
#include "scanner/scanner_main.h"
#include "support/k_utils.h"

int main(int argc, char** argv) {
  PosixPlatform platform(argc, argv);
  SetPlatform(&platform);
  UtilsInit();
  ScannerMain();
}
