// End-to-end tests against trees and files an attacker can shape: planted
// signature files, log names that are links, FIFOs or devices, names with
// control characters and wildcards, huge files, a program started through
// a link, and the terminal mode across stops and fatal signals.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "e2e_harness.h"

namespace {

// A script that the script engine condenses into a key with keywords, so
// that it is looked up in "virscan.wsm".
std::string KeywordScript() {
  return "Set fso = CreateObject(\"Scripting.FileSystemObject\")\n"
         "Set f = fso.OpenTextFile(\"c:\\autoexec.bat\")\n"
         "WScript.ScriptFullName\n";
}

std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string d(n, '\0');
  for (char& c : d) c = static_cast<char>(gen() & 0xFF);
  return d;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST_F(ZerkonE2e, SignatureFilesInsideTheScannedTreeAreNeverUsed) {
  const std::string head = "ZERKON-E2E TROJAN HEAD 32 BYTES!";
  WriteTrojans({{head, "Zerkon-E2E-Trojan"}});
  WriteFile(Tree("a-trojan.dat"), head + Text(68));
  // A trojan list that names nothing, beside the file the real list names.
  WriteFile(Tree("virscan.trj"), std::string("planted\n") + kDbVersion + "e2e\n");
  // Signature files of random bytes beside a script that is looked up.
  mkdir(Tree("sub").c_str(), 0755);
  WriteFile(Tree("sub/a.vbs"), KeywordScript());
  WriteFile(Tree("sub/virscan.wsm"), RandomBytes(3000, 1));
  WriteFile(Tree("sub/virscan.irc"), RandomBytes(3000, 2));
  RunResult r = Run({tree_, "-log", "-all"});
  EXPECT_EQ(r.code, 5) << r.out;
  std::vector<std::string> lines = ScreenLines(r.out);
  EXPECT_TRUE(HasLine(lines, Pad48(Tree("a-trojan.dat")) + "Suspect: Zerkon-E2E-Trojan")) << r.out;
  // The path lines show the files used, and the run goes to its end.
  EXPECT_TRUE(HasLine(lines, "| Path to VBS/WSM signs = " + Sig("wsm")));
  EXPECT_TRUE(HasLine(lines, "| Path to BAT/IRC signs = " + Sig("irc")));
  EXPECT_TRUE(HasLine(lines, "| Path to Trojans signs = " + Sig("trj")));
  EXPECT_TRUE(HasLine(lines, Title("Scanning finished! Have a virus free time!"))) << r.out;
  std::string log = ReadFile(work_ + "/zerkon.log");
  EXPECT_NE(log.find("/End of Logfile/"), std::string::npos);
}

}  // namespace
