// End-to-end tests of the built Linux program on small trees.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "../win32_sample.h"
#include "e2e_harness.h"

namespace {

TEST_F(ZerkonE2e, UsageIsShownWithoutAStartPath) {
  // No argument, -?, a bare word and -? in front of a directory must all lead to the same usage
  // screen and exit code 7. In the last list -? wins over a start path that other tests scan.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"-?"}, {"docs"}, {"-?", tree_}}) {
    RunResult r = Run(args);
    EXPECT_EQ(r.code, 7);
    ExpectLines(ScreenLines(r.out), Cat({"", Banner(), kNotice}, UsageLines()));
  }
}

TEST_F(ZerkonE2e, MissingSignatureFileEndsWithEight) {
  // The wsm path line is still expected and the irc one is not, so the two files are looked up in
  // that order and the run stops at the missing one.
  ASSERT_EQ(unlink(Sig("irc").c_str()), 0);
  RunResult r = Run({tree_});
  EXPECT_EQ(r.code, 8);
  ExpectLines(ScreenLines(r.out),
              {"", Banner(), kNotice, "", "| Path to VBS/WSM signs = " + Sig("wsm"),
               Title("Fatal Error - Aborting"),
               "File: virscan.irc not found or access denied! Please fix any errors!"});
}

TEST_F(ZerkonE2e, FailingSelfTestEndsWithNine) {
  // The version line is the one the program asks for, yet no record follows it; the start-up check
  // must report this as a corrupt version instead of going on to scan.
  WriteFile(Sig("wsm"), std::string("no records\n") + kDbVersion + "e2e\n");
  RunResult r = Run({tree_});
  EXPECT_EQ(r.code, 9);
  std::vector<std::string> want = Start();
  want.resize(6);  // up to the path lines of the two script files
  want.push_back("\a");
  ExpectLines(ScreenLines(r.out),
              Cat(want, {Title("Verify Check - Fatal Error"),
                         "Reason = WSM Signaturefile: corrupt/invalid version",
                         std::string("Internal DB format needed = ") + kDbVersion,
                         "Hit ENTER to quit"}));
}

TEST_F(ZerkonE2e, CorruptTrojanListEndsWithFour) {
  // The first line behind the two header lines stands where a key belongs, and the error must
  // quote it unchanged.
  WriteFile(Sig("trj"), std::string("broken\n") + kDbVersion + "e2e\nNOT-HEX\n00\n");
  RunResult r = Run({tree_});
  EXPECT_EQ(r.code, 4);
  std::vector<std::string> want = Start();
  want.resize(6);
  ExpectLines(ScreenLines(r.out),
              Cat(want, {"Trojan-Init: Corrupted signature file VIRSCAN.TRJ! String:", "NOT-HEX"}));
}

TEST_F(ZerkonE2e, StartPathThatDoesNotExistEndsWithSix) {
  const std::string missing = work_ + "/nope";
  RunResult r = Run({missing, "-log"});
  EXPECT_EQ(r.code, 6);
  ExpectLines(ScreenLines(r.out),
              Cat(Start(), {Title("Fatal Error"), "| Can not chdir to " + missing}));
  std::string log = ReadFile(work_ + "/zerkon.log");
  EXPECT_NE(log.find(Title("Fatal Error") + "\n| Can not chdir to " + missing + "\n"),
            std::string::npos);
}

TEST_F(ZerkonE2e, CleanTreeEndsWithZero) {
  WriteFile(Tree("a.txt"), Text(300));
  mkdir(Tree("sub").c_str(), 0755);
  WriteFile(Tree("sub/b.bat"), Text(100));
  // The settings repeat ./t as typed, while the scanning line must show the full path it stands
  // for.
  RunResult r = Run({"./t"});
  EXPECT_EQ(r.code, 0);
  // Two files are counted, one of them inside sub, and the directory itself is not. Their 400
  // bytes show as 0 MB.
  ExpectLines(ScreenLines(r.out),
              Cat(Cat(Start(), Settings("./t", tree_)),
                  Cat({"| Scanning \"" + tree_ + "\" for malware and viruses.", ""},
                      Statistics("         2    0 MB", "         0         (0.0%)",
                                 "         0         (0.0%)"))));
}

TEST_F(ZerkonE2e, DetectionsAreReportedDeletedAndLogged) {
  const std::string trojan_head = "ZERKON-E2E TROJAN HEAD 32 BYTES!";
  // A trojan list key covers the first 32 bytes of a file, so the head must fill them exactly; a
  // shorter one would draw in filler bytes from Text.
  ASSERT_EQ(trojan_head.size(), 32u);
  WriteTrojans({{trojan_head, "Zerkon-E2E-Trojan"}});
  WriteFile(Tree("a-bad.exe"), CorruptedMz());
  WriteFile(Tree("b-int26.dat"), Int26(100));
  std::string mandra = win32_sample::Mandra();
  ASSERT_FALSE(mandra.empty());
  WriteFile(Tree("c-mandra.dat"), mandra);
  WriteFile(Tree("d-trojan.dat"), trojan_head + Text(68));
  WriteFile(Tree("e-clean.txt"), Text(50));
  RunResult r = Run({tree_, "-del", "-log", "-logall"});
  EXPECT_EQ(r.code, 5);
  const std::vector<std::pair<std::string, std::string>> found = {
      {Tree("a-bad.exe"), kCorruptedNote},
      {Tree("b-int26.dat"), kInt26Name},
      {Tree("c-mandra.dat"), kMandraName},
      {Tree("d-trojan.dat"), "Zerkon-E2E-Trojan"}};
  // One trojan record was written, hence Start(1). The last two arguments of Settings follow -all
  // and -del: off and on here.
  std::vector<std::string> screen = Cat(Start(1), Settings(tree_ + " -del -log -logall", tree_,
                                                           false, true));
  screen.push_back("| Scanning \"" + tree_ + "\" for malware and viruses.");
  for (const auto& [name, result] : found) screen.push_back(Pad48(name) + result);
  screen.push_back("");
  // The two percentages have different bases: 4 suspicious of 5 checked is 80.0%, 4 removed of 4
  // suspicious is 100.0%.
  ExpectLines(ScreenLines(r.out),
              Cat(screen, Statistics("         5    0 MB", "         4         (80.0%)",
                                     "         4         (100.0%)")));
  for (const auto& f : found) EXPECT_FALSE(Exists(f.first)) << f.first;
  EXPECT_TRUE(Exists(Tree("e-clean.txt")));

  std::vector<std::string> log = {"", Banner(), kNotice};
  // Start's first three lines are written out above and its fourth, empty on the screen, is not
  // logged, so the copy begins at index 4.
  for (size_t i = 4; i < 8; ++i) log.push_back(Start(1)[i]);
  // The leading ~ marks a pattern to match, needed because date and time differ from run to run.
  log.push_back(
      "~\\| Zerkon Scanning Log, started: \\d\\d\\.\\d\\d\\.\\d{4}, \\d\\d:\\d\\d:\\d\\d");
  log.push_back("| Commandline = " + tree_ + " -del -log -logall");
  log.push_back(Title(tree_ + " " + kSelection));
  log.push_back("| Scanning \"" + tree_ + "\" for malware and viruses.");
  for (const auto& [name, result] : found) {
    log.push_back(name + "\t" + result);
    log.push_back(" Removed: " + name);
  }
  log.push_back(Tree("e-clean.txt") + "\t- OK? -");
  std::vector<std::string> stats = Statistics("         5    0 MB", "         4         (80.0%)",
                                              "         4         (100.0%)");
  for (const std::string& s : stats)
    if (!s.empty()) log.push_back(s);
  const std::string footer = "\r\n/End of Logfile/\r\n\r\n\n";
  std::string text = ReadFile(work_ + "/zerkon.log");
  // A log shorter than the footer would make the unsigned subtraction below wrap around.
  ASSERT_GE(text.size(), footer.size());
  // The footer is compared byte by byte and cut off before the split into lines, because its line
  // ends are part of what is checked.
  EXPECT_EQ(text.substr(text.size() - footer.size()), footer);
  ExpectLines(ScreenLines(text.substr(0, text.size() - footer.size())), log);
}

TEST_F(ZerkonE2e, AllFilesPrefixesSuspectsOfNonDosFiles) {
  WriteFile(Tree("a-bad.bin"), CorruptedMz());
  WriteFile(Tree("b-int26.dat"), Int26(100));
  WriteFile(Tree("c-int26.com"), [] {
    std::string d = Int26(100);
    d[0] = 'Z';  // "ZM": an EXE header, so a DOS program
    d[1] = 'M';
    return d;
  }());
  RunResult r = Run({tree_, "-all"});
  EXPECT_EQ(r.code, 5);
  std::vector<std::string> screen = Cat(Start(), Settings(tree_ + " -all", tree_, true));
  screen.push_back("| Scanning \"" + tree_ + "\" for malware and viruses.");
  screen.push_back(Pad48(Tree("a-bad.bin")) + kCorruptedNote);
  // The same INT 26h bytes get the prefix here and not in c-int26.com, whose ZM head makes it a
  // DOS program.
  screen.push_back(Pad48(Tree("b-int26.dat")) + "Suspect: " + kInt26Name);
  screen.push_back(Pad48(Tree("c-int26.com")) + kInt26Name);
  screen.push_back("");
  ExpectLines(ScreenLines(r.out),
              Cat(screen, Statistics("         3    0 MB", "         3         (100.0%)",
                                     "         0         (0.0%)")));
}

TEST_F(ZerkonE2e, LogDelStartsAFreshLogAndLogAppends) {
  WriteFile(work_ + "/zerkon.log", "old line\n");
  RunResult r = Run({tree_, "-log"});
  EXPECT_EQ(r.code, 0);
  std::string appended = ReadFile(work_ + "/zerkon.log");
  // 9 is the length of "old line" with its newline: when appending, the banner must follow at
  // once, while the fresh log below opens with an empty line.
  EXPECT_EQ(appended.substr(0, 9 + Banner().size() + 1), "old line\n" + Banner() + "\n");
  r = Run({tree_, "-logdel"});
  EXPECT_EQ(r.code, 0);
  std::string fresh = ReadFile(work_ + "/zerkon.log");
  EXPECT_EQ(fresh.substr(0, 1 + Banner().size() + 1), "\n" + Banner() + "\n");
  EXPECT_EQ(fresh.find("old line"), std::string::npos);
  // A named log keeps the case it was typed in.
  r = Run({tree_, "-log=My.Log"});
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(Exists(work_ + "/My.Log"));
}

TEST_F(ZerkonE2e, FileMaskAndListFile) {
  WriteFile(Tree("a.dat"), Int26(100));
  WriteFile(Tree("b.dat"), Text(100));
  WriteFile(Tree("c.txt"), Int26(100));
  WriteFile(work_ + "/list.txt", "t/c.txt\nt/missing.txt\n" + Tree("a.dat") + "\n");
  RunResult r = Run({"-file=" + tree_ + "/*.dat", "-list=list.txt"});
  EXPECT_EQ(r.code, 5);
  std::vector<std::string> screen = Start();
  for (const std::string& l : Settings("-file=" + tree_ + "/*.dat -list=list.txt", work_))
    screen.push_back(l);
  screen.push_back(Pad48(Tree("a.dat")) + kInt26Name);
  screen.push_back(Pad48("t/c.txt") + kInt26Name);
  screen.push_back("/List - Error: File problem with: t/missing.txt");
  // Nothing removes the duplicate: a.dat is reported once for the mask and once for the list.
  screen.push_back(Pad48(Tree("a.dat")) + kInt26Name);
  screen.push_back("");
  // Checked are a.dat, b.dat, t/c.txt and a.dat again; the missing name does not count. Three
  // finds of four give 75.0%.
  ExpectLines(ScreenLines(r.out),
              Cat(screen, Statistics("         4    0 MB", "         3         (75.0%)",
                                     "         0         (0.0%)")));

  r = Run({"-list=absent.txt"});
  EXPECT_EQ(r.code, 8);
  std::vector<std::string> lines = ScreenLines(r.out);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], Title("Fatal Error - Aborting"));
  EXPECT_EQ(lines.back(), "File: absent.txt not found or access denied! Please fix any errors!");
}

TEST_F(ZerkonE2e, WalkSurvivesLinksFifosAndHugeFiles) {
  mkdir(Tree("sub").c_str(), 0755);
  ASSERT_EQ(symlink("..", Tree("sub/up").c_str()), 0);  // a cycle
  ASSERT_EQ(symlink(tree_.c_str(), Tree("loop").c_str()), 0);
  // Opening a FIFO that has no writer blocks, so a walk that opened it for reading would hang.
  ASSERT_EQ(mkfifo(Tree("pipe").c_str(), 0644), 0);
  // A sparse file of 3 GiB that begins like an INT 26h trojan.
  std::string huge = Tree("huge.dat");
  WriteFile(huge, Int26(100));
  // 3 GiB is 3221225472 bytes, past the range of a signed 32-bit size.
  ASSERT_EQ(truncate(huge.c_str(), int64_t{3} << 30), 0);
  RunResult r = Run({tree_, "-cde"}, work_);
  EXPECT_EQ(r.code, 5);
  std::vector<std::string> lines = ScreenLines(r.out);
  EXPECT_NE(std::find(lines.begin(), lines.end(), Pad48(huge) + kInt26Name), lines.end());
  // The dot groups thousands: 3 GiB is 3072 MB, printed as 3.072.
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "| Files checked ............................          2  3.072 MB"),
            lines.end())
      << r.out;
}

TEST_F(ZerkonE2e, HiddenModeEndsWithOne) {
  RunResult r = Run({"-MOLTEP"});
  EXPECT_EQ(r.code, 1);
  // The banner is not expected in this mode, and the last line may be any text that is not empty.
  ExpectLines(ScreenLines(r.out), {"", Title("Talmerik ruleZ u dudeZ! But not bad 4 ya' :-)"),
                                   "Entering the secret area ...", "~.+"});
}

}  // namespace
