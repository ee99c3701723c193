/*
 * Runs the complete scanner program in the test process against a fake platform and checks exit
 * codes, console text, log and the effect on files. The fixture clears the global scan state and
 * stores three signature files; Run then sets the arguments, calls UtilsInit and ScannerMain and
 * returns the exit code, and the tests read console and log afterwards. As the scan state is
 * global, a second run within one test needs its own reset first. Expected paths and texts come
 * from helpers that follow the build's separators and line ends, so both flavours share the tests.
 */
#include "scanner/scanner_main.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scanner/scan_state.h"
#include "scanner_test_util.h"
#include "support/build_flavour.h"
#include "support/k_utils.h"
#include "testlib/expected_usage.h"
#include "testlib/fake_platform.h"
#include "testlib/sigfile_builder.h"

namespace {

// A path from the root in the build's form: "C:\A\B" or "/A/B" for "A/B".
std::string Root(const std::string& rel) {
  std::string r = kDosBuild ? "C:\\" : "/";
  for (char c : rel) r += (c == '/') ? kPathSep : c;
  return r;
}

// Lines joined with "\n", each ended by it.
std::string Join(const std::vector<std::string>& lines) {
  std::string r;
  for (const std::string& l : lines) r += l + "\n";
  return r;
}

std::string T(const char* text) { return Str(TitleLine(text)); }

std::string Banner() {
  return T(kDosBuild ? "Zerkon/Rev32 6.13-771 - Virus, Malware & Worm Detector"
                     : "Zerkon/Linux32 6.13-767 - Virus, Malware & Worm Detector");
}
const char* const kNotice = "| Free scanner for viruses, worms and trojans - no warranty";

// A file with INT 26h at bytes 2 and 3: the trojan list names it.
std::string Int26File() {
  std::string d(100, 't');
  d[2] = static_cast<char>(0xCD);
  d[3] = 0x26;
  return d;
}

// Google Test makes a new fixture object for every test, so each starts with its own fake disk,
// console and arguments. The scan state lives outside the object, hence the explicit clean-up on
// both sides.
class ScannerMainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetScanState();
    // The irc file needs the self-test record, or the run ends with 9 before scanning; the trojan
    // list may be built from no records at all.
    AddSigFile(fake_, "irc", BuildSigFile({SelfTestRecord()}));
    AddSigFile(fake_, "wsm", BuildSigFile({SelfTestRecord()}));
    AddSigFile(fake_, "trj", BuildSigFile({}));
  }
  // fake_ is still alive here, so a log left open can be closed on the platform that opened it.
  void TearDown() override { ReleaseScanState(); }

  // Runs the program with these words; its exit code (-1: it returned).
  int Run(const std::vector<std::string>& words) {
    std::vector<std::string> args = {kDosBuild ? "C:\\TOOLS\\ZERKON.EXE" : "/opt/zerkon/zerkon"};
    args.insert(args.end(), words.begin(), words.end());
    fake_.SetArgs(args);
    UtilsInit();
    auto code = fake_.ExpectExit([] { ScannerMain(); });
    // A plain return gives no value; mapping it to -1 keeps it from passing for exit code 0.
    return code ? *code : -1;
  }
  std::string Console() const { return fake_.Console(); }
  bool Shows(const std::string& text) const { return Console().find(text) != std::string::npos; }
  std::string Log(const std::string& name = kDosBuild ? "C:\\WORK\\ZERKON.LOG"
                                                      : "/work/zerkon.log") const {
    return fake_.FileData(name);
  }
  std::string SigPath(const char* ext) const {
    std::string e = ext;
    // The DOS flavour expects the whole name in upper case, so "irc" becomes
    // "C:\WORK\VIRSCAN.IRC". The cast matters because toupper is undefined for negative char
    // values.
    if (kDosBuild)
      for (char& c : e) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return (kDosBuild ? std::string("C:\\WORK\\VIRSCAN.") : std::string("/work/virscan.")) + e;
  }

  FakePlatform fake_;
};

std::vector<std::string> UsageLines() { return ExpectedUsageLines(kDosBuild); }

TEST_F(ScannerMainTest, NoWordsShowTheBannerAndTheUsage) {
  EXPECT_EQ(Run({}), 7);
  std::vector<std::string> lines = {"", Banner(), kNotice};
  for (const std::string& l : UsageLines()) lines.push_back(l);
  EXPECT_EQ(Console(), Lines(Join(lines)));
  EXPECT_TRUE(fake_.ConsoleClosed());
}

TEST_F(ScannerMainTest, WhenTheUsageIsShown) {
  struct Case {
    std::vector<std::string> words;
    int code;
  };
  const std::string start = Root("SCAN");
  fake_.AddDir(start);
  // Asking for help beats a start path, whichever comes first, but not a file mask: "-?" with
  // "-file=*.exe" scans and ends with 0. An option such as "-heur" alone names nothing to scan and
  // gives the usage.
  const std::vector<Case> cases = {
      {{"-?"}, 7},
      {{start, "-?"}, 7},
      {{"-help", start}, 7},
      {{"-heur"}, 7},
      {{kDosBuild ? "SCAN" : "docs"}, 7},  // a plain word that is no start path
      {{"-?", "-file=*.exe"}, 0},
      {{start}, 0},
  };
  for (const Case& c : cases) {
    fake_.ClearConsole();
    ResetScanState();
    std::string words;
    for (const std::string& w : c.words) words += w + " ";
    EXPECT_EQ(Run(c.words), c.code) << words;
    EXPECT_EQ(Shows("usage: "), c.code == 7) << words;
    EXPECT_EQ(Shows("Settings: "), c.code != 7) << words;
  }
}

TEST_F(ScannerMainTest, UsageWithLogLogsTheColouredLinesOnly) {
  EXPECT_EQ(Run({"-log"}), 7);
  std::vector<std::string> logged = {"", Banner(), kNotice};
  std::vector<std::string> usage = UsageLines();
  logged.push_back(usage[0]);
  // Of the usage, the log gets the first line and the last five; the lines between are left out.
  // The unsigned subtraction needs at least five usage lines, else it would wrap.
  for (size_t i = usage.size() - 5; i < usage.size(); ++i) logged.push_back(usage[i]);
  EXPECT_EQ(Log(), Lines(Join(logged)));
  EXPECT_EQ(fake_.OpenFiles(), 0);
}

TEST_F(ScannerMainTest, MissingSignatureFileEndsWithEight) {
  ASSERT_EQ(fake_.Erase(SigPath("irc").c_str()), kIoOk);
  fake_.AddDir(Root("SCAN"));
  EXPECT_EQ(Run({Root("SCAN")}), 8);
  // The wsm line stands before the error because wsm is looked up before irc; the run stops there,
  // so no irc or trojan path line follows.
  std::vector<std::string> lines = {"",
                                    Banner(),
                                    kNotice,
                                    "",
                                    "| Path to VBS/WSM signs = " + SigPath("wsm"),
                                    T("Fatal Error - Aborting"),
                                    "File: virscan.irc not found or access denied! Please fix "
                                    "any errors!"};
  EXPECT_EQ(Console(), Lines(Join(lines)));
}

TEST_F(ScannerMainTest, PathLinesShowTheFilesTheLookupsRead) {
  // A file named like the program is what the lookups read, so the path
  // line names it.
  const std::string beside = kDosBuild ? "C:\\TOOLS\\ZERKON.irc" : "/opt/zerkon/zerkon.irc";
  // The virscan.irc from SetUp is still in the working directory, so the test also shows that the
  // file beside the program wins.
  fake_.AddFile(beside, BuildSigFile({SelfTestRecord()}));
  fake_.AddDir(Root("SCAN"));
  EXPECT_EQ(Run({Root("SCAN")}), 0);
  EXPECT_TRUE(Shows(Lines("| Path to BAT/IRC signs = " + Str(fake_.ExpandPath(beside.c_str())) +
                          "\n")))
      << Console();
  EXPECT_TRUE(Shows(Lines("| Path to VBS/WSM signs = " + SigPath("wsm") + "\n"))) << Console();
}

TEST_F(ScannerMainTest, BrokenSignatureFilesEndWithTheirCodes) {
  struct Case {
    const char* label;
    const char* ext;
    std::string data;
    int code;
  };
  // A lost test record and a foreign database version both end with 9, a trojan key that is not
  // hexadecimal with 4.
  const std::vector<Case> cases = {
      {"irc without its test record", "irc", BuildSigFile({}), 9},
      {"wsm of another version", "wsm", "x\nInternal DB Version 2.00 # \n", 9},
      {"corrupt trojan key", "trj", BuildSigFileLines({"ZZ", "00"}), 4},
  };
  for (const Case& c : cases) {
    // Each case has its own fake so that a broken file does not reach the next one; Run is bound
    // to fake_, so its steps are repeated here.
    FakePlatform fake;
    ResetScanState();
    AddSigFile(fake, "irc", BuildSigFile({SelfTestRecord()}));
    AddSigFile(fake, "wsm", BuildSigFile({SelfTestRecord()}));
    AddSigFile(fake, "trj", BuildSigFile({}));
    AddSigFile(fake, c.ext, c.data);
    fake.AddDir(Root("SCAN"));
    fake.SetArgs({kDosBuild ? "C:\\TOOLS\\ZERKON.EXE" : "/opt/zerkon/zerkon", Root("SCAN")});
    UtilsInit();
    auto code = fake.ExpectExit([] { ScannerMain(); });
    ASSERT_TRUE(code.has_value()) << c.label;
    EXPECT_EQ(*code, c.code) << c.label;
    EXPECT_EQ(fake.Console().find("Settings: "), std::string::npos) << c.label;
    // Must come before the end of the round, where this case's fake is destroyed.
    ReleaseScanState();
  }
}

TEST_F(ScannerMainTest, StartPathThatCannotBeEnteredEndsWithSix) {
  const std::string missing = Root("NOPE");
  EXPECT_EQ(Run({missing, "-log"}), 6);
  // The tail starts with the last start-up line, so the check proves that the error follows it
  // directly and ends the output.
  const std::string tail = Lines(Join({"| Heuristic signs used  = 8.894", T("Fatal Error"),
                                       "| Can not chdir to " + missing}));
  // Without this guard a short console would make the subtraction below wrap and substr throw.
  ASSERT_GE(Console().size(), tail.size());
  EXPECT_EQ(Console().substr(Console().size() - tail.size()), tail);
  EXPECT_FALSE(Shows("Settings: "));
  EXPECT_FALSE(Shows("Statistics"));
  const std::string log = Log();
  EXPECT_NE(log.find(Lines(Join({T("Fatal Error"), "| Can not chdir to " + missing}))),
            std::string::npos);
  EXPECT_EQ(fake_.OpenFiles(), 0);
}

TEST_F(ScannerMainTest, CleanRunWritesTheWholeLogInOrder) {
  // B.TXT lies one level down; the count of 2 below shows that the walk enters subdirectories
  // without an option.
  fake_.AddFile(Root("SCAN/A.TXT"), std::string(70, 'a'));
  fake_.AddFile(Root("SCAN/SUB/B.TXT"), std::string(30, 'b'));
  const std::string start = Root("SCAN");
  EXPECT_EQ(Run({start, "-log"}), 0);
  const std::string sel = "(IRC, HTML/VBS/Scripts & Executables)";
  // Start time and scanning time can be fixed text because the fake supplies the clock.
  std::vector<std::string> log = {
      "",
      Banner(),
      kNotice,
      "| Path to VBS/WSM signs = " + SigPath("wsm"),
      "| Path to BAT/IRC signs = " + SigPath("irc"),
      "| Path to Trojans signs = " + SigPath("trj"),
      "| Heuristic signs used  = 8.894",
      "| Zerkon Scanning Log, started: 05.03.2008, 12:00:00",
      "| Commandline = " + start + " -log",
      T((start + " " + sel).c_str()),
      "| Scanning \"" + start + "\" for malware and viruses.",
      T("Statistics"),
      "| Files checked ............................          2    0 MB",
      "| Suspicious files .........................          0         (0.0%)",
      "| Files cleaned/killed .....................          0         (0.0%)",
      "| Scanning time needed .....................   00:00.00  hh:mm:ss (CPU)",
      T("Scanning finished! Have a virus free time!"),
  };
  // The end mark has CR LF in both flavours. It stays outside Lines, which would replace its "\n"
  // by the build's line end and so double the CR under DOS.
  EXPECT_EQ(Log(), Lines(Join(log)) + "\r\n/End of Logfile/\r\n\r\n" + kLineEnd);
  EXPECT_TRUE(Shows(Lines("\nSettings: Scan all files: FALSE  Delete files: FALSE\n\n")));
  // The scan may change directory, so the run has to put back the one it started in.
  EXPECT_EQ(Str(fake_.GetCurrentDir()), WorkPath(""));
  EXPECT_EQ(fake_.OpenFiles(), 0);
}

TEST_F(ScannerMainTest, ReportedFilesAreDeletedAndCounted) {
  // The script engines look their signature files up again inside the
  // walk: they must lie beside the program, not only in the start directory.
  const std::string tools = kDosBuild ? "C:\\TOOLS\\" : "/opt/zerkon/";
  fake_.AddFile(tools + "virscan.irc", BuildSigFile({SelfTestRecord()}));
  fake_.AddFile(tools + "virscan.wsm", BuildSigFile({SelfTestRecord()}));
  fake_.AddFile(Root("SCAN/BAD.DAT"), Int26File());
  fake_.AddFile(Root("SCAN/GOOD.DAT"), std::string(50, 'g'));
  fake_.AddFile(Root("SCAN/STUCK.DAT"), Int26File()).undeletable = true;
  const std::string log_name = kDosBuild ? "C:\\WORK\\MY.LOG" : "/work/my.log";
  // Exit code 5 stands for suspicious files found; neither a successful nor a failed deletion
  // changes it.
  EXPECT_EQ(Run({Root("SCAN"), "-del", "-all", "-log=my.log", "-logall"}), 5);
  EXPECT_FALSE(fake_.HasFile(Root("SCAN/BAD.DAT")));
  EXPECT_TRUE(fake_.HasFile(Root("SCAN/STUCK.DAT")));
  EXPECT_TRUE(Shows("Settings: Scan all files: TRUE  Delete files: TRUE"));
  // Suspicious is a share of the files checked, 2 of 3 or 66.7%; killed is a share of the
  // suspicious ones, 1 of 2 or 50.0%.
  EXPECT_TRUE(Shows(Lines(Join({
      "| Files checked ............................          3    0 MB",
      "| Suspicious files .........................          2         (66.7%)",
      "| Files cleaned/killed .....................          1         (50.0%)"}))));
  const std::string log = Log(log_name);
  const std::string bad = Root("SCAN/BAD.DAT");
  const std::string stuck = Root("SCAN/STUCK.DAT");
  // Searched as one block, so the order counts: each suspect line is followed at once by the
  // outcome of its deletion. The line for the good file is due to "-logall".
  EXPECT_NE(log.find(Lines(Join({bad + "\tSuspect: One_Half.Int26 Trojan", " Removed: " + bad,
                                 Root("SCAN/GOOD.DAT") + "\t- OK? -",
                                 stuck + "\tSuspect: One_Half.Int26 Trojan",
                                 " ERROR: Can not remove: " + stuck}))),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(T((Root("SCAN") + " (All files)").c_str())), std::string::npos);
}

TEST_F(ScannerMainTest, LogDelStartsAFreshLog) {
  fake_.AddFile(WorkPath(kDosBuild ? "ZERKON.LOG" : "zerkon.log"), "old text\n");
  fake_.AddDir(Root("SCAN"));
  EXPECT_EQ(Run({Root("SCAN"), "-logdel"}), 0);
  const std::string log = Log();
  EXPECT_EQ(log.find("old text"), std::string::npos);
  EXPECT_EQ(log.substr(0, strlen(kLineEnd) + Banner().size()), kLineEnd + Banner());

  // Without "-logdel" the log is appended to, with no empty line first.
  fake_.ClearConsole();
  ResetScanState();
  EXPECT_EQ(Run({Root("SCAN"), "-log"}), 0);
  const std::string again = Log();
  EXPECT_EQ(again.substr(0, log.size()), log);
  EXPECT_EQ(again.substr(log.size(), Banner().size()), Banner());
}

TEST_F(ScannerMainTest, LogThatIsNoRegularFileEndsWithEightAndStays) {
  const std::string log = WorkPath(kDosBuild ? "ZERKON.LOG" : "zerkon.log");
  fake_.AddDir(Root("SCAN"));
  for (const char* opt : {"-log", "-logdel"}) {
    FakePlatform::File& entry = fake_.AddFile(log, "device");
    entry.kind = EntryKind::kOther;  // a FIFO, device or link
    fake_.ClearConsole();
    ResetScanState();
    EXPECT_EQ(Run({Root("SCAN"), opt}), 8) << opt;
    EXPECT_TRUE(Shows(std::string("File: ") + (kDosBuild ? ".\\zerkon.log" : "./zerkon.log") +
                      " not found or access denied!"))
        << opt << Console();
    EXPECT_TRUE(fake_.HasFile(log)) << opt;
    EXPECT_EQ(fake_.FileData(log), "device") << opt;
  }
}

TEST_F(ScannerMainTest, FileMaskWithoutStartPathScansOnlyTheMask) {
  fake_.AddFile(WorkPath("X.DAT"), Int26File());
  fake_.AddFile(WorkPath("SUB/Y.DAT"), Int26File());
  EXPECT_EQ(Run({"-file=X.DAT"}), 5);
  EXPECT_FALSE(Shows("usage: "));
  EXPECT_FALSE(Shows("| Scanning \""));
  EXPECT_TRUE(Shows(Lines(T((WorkPath("") + " (IRC, HTML/VBS/Scripts & Executables)").c_str()) +
                          "\n")));
  // SUB/Y.DAT would also be reported, so a count of 1 shows that the mask is not applied to
  // subdirectories.
  EXPECT_TRUE(Shows("| Files checked ............................          1"));
}

TEST_F(ScannerMainTest, MissingListFileEndsWithEightAfterTheMaskScan) {
  fake_.AddFile(WorkPath("X.DAT"), Int26File());
  // The missing list outranks the finding: 8, not 5, although X.DAT was scanned and reported
  // first.
  EXPECT_EQ(Run({"-file=X.DAT", "-list=missing.txt"}), 8);
  const std::string missing = kDosBuild ? "MISSING.TXT" : "missing.txt";
  const std::string tail = Lines(Join(
      {T("Fatal Error - Aborting"),
       "File: " + missing + " not found or access denied! Please fix any errors!"}));
  EXPECT_EQ(Console().substr(Console().size() - tail.size()), tail);
  EXPECT_TRUE(Shows("One_Half.Int26 Trojan"));
  EXPECT_FALSE(Shows("Statistics"));
}

TEST_F(ScannerMainTest, ListFileIsScanned) {
  fake_.AddFile(WorkPath("X.DAT"), Int26File());
  fake_.AddFile(WorkPath("LIST.TXT"), Lines("X.DAT\nNONE.DAT\n"));
  // A listed file that does not exist gets an error line and the scan goes on; it does not count
  // as checked, so one suspect makes 100.0%.
  EXPECT_EQ(Run({"-list=LIST.TXT"}), 5);
  EXPECT_TRUE(Shows(std::string("/List - Error: File problem with: ") +
                    (kDosBuild ? "NONE.DAT" : "NONE.DAT") + kLineEnd));
  EXPECT_TRUE(Shows("| Suspicious files .........................          1         (100.0%)"));
}

TEST_F(ScannerMainTest, RootStartPath) {
  fake_.AddFile(Root("X.DAT"), Int26File());
  EXPECT_EQ(Run({Root("")}), 5);
  // The program shows the path without its trailing backslash under DOS but keeps "/"; file names
  // are joined to it with a separator, giving "C:\X.DAT" and "//X.DAT".
  const std::string shown = kDosBuild ? "C:" : "/";
  EXPECT_TRUE(Shows("| Scanning \"" + shown + "\" for malware and viruses."));
  EXPECT_TRUE(Shows(T((shown + " (IRC, HTML/VBS/Scripts & Executables)").c_str())));
  EXPECT_TRUE(Shows(kDosBuild ? "C:\\X.DAT" : "//X.DAT"));
}

TEST_F(ScannerMainTest, DebugLineShowsStartAndHome) {
  fake_.AddDir(Root("SCAN"));
  EXPECT_EQ(Run({Root("SCAN"), "-debug"}), 0);
  EXPECT_TRUE(Shows(Lines("| FirstPath = " + Root("SCAN") + " Home = " + WorkPath("") + "\n")));
}

TEST(ElapsedSecondsTest, RunAcrossMidnightCountsTheDay) {
  EXPECT_DOUBLE_EQ(ElapsedSeconds(100.0, 175.5), 75.5);
  // An end below the start is taken as the next day: 0.25 + 86400 - 86399.5 = 0.75. Equal times
  // give 0 and not a full day.
  EXPECT_DOUBLE_EQ(ElapsedSeconds(86399.5, 0.25), 0.75);
  EXPECT_DOUBLE_EQ(ElapsedSeconds(5.0, 5.0), 0.0);
}

}  // namespace
