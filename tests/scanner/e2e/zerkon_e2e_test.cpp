// End-to-end tests: the built Linux program runs on small trees in a fresh
// temporary directory, with its own copy beside the signature files of each
// test, stdin from /dev/null and stdout through a pipe.
#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "../win32_sample.h"
#include "testlib/expected_usage.h"
#include "testlib/test_files.h"

namespace {

const char kDbVersion[] = "Internal DB Version 3.01 # ";
const char kSelection[] = "(IRC, HTML/VBS/Scripts & Executables)";

// "----=[ " + Text + " ]=-" filled with "-" to 78 characters.
std::string Title(const std::string& text) { return ExpectedTitle(text); }

std::string Banner() { return Title("Zerkon/Linux32 6.13-767 - Virus, Malware & Worm Detector"); }
const char kNotice[] = "| Free scanner for viruses, worms and trojans - no warranty";

const std::vector<std::string>& UsageLines() {
  static const std::vector<std::string> lines = ExpectedUsageLines(false);
  return lines;
}

// Test contents.
std::string Text(size_t n) {
  std::string d;
  while (d.size() < n) d += "a harmless line of plain text\n";
  return d.substr(0, n);
}
std::string Int26(size_t n) {
  std::string d = Text(n);
  d[2] = static_cast<char>(0xCD);
  d[3] = 0x26;
  return d;
}
const char kCorruptedNote[] = "Note: Corrupted MS-DOS Header! Size= 40, EP= 64";
const char kInt26Name[] = "One_Half.Int26 Trojan";
const char kMandraName[] = "IRCWorm.Mandra.56";

std::string Pad48(const std::string& s) { return s + std::string(s.size() < 48 ? 48 - s.size() : 0, ' '); }

// What a terminal would show of each line: the text after its last CR
// (status lines end in a CR and are overwritten by what follows).
std::vector<std::string> ScreenLines(const std::string& out) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < out.size()) {
    size_t end = out.find('\n', at);
    if (end == std::string::npos) end = out.size();
    std::string line = out.substr(at, end - at);
    size_t cr = line.rfind('\r');
    if (cr != std::string::npos) line = line.substr(cr + 1);
    lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

// Compares lines; an expected line beginning with "~" is a regular
// expression for the line.
void ExpectLines(const std::vector<std::string>& got, const std::vector<std::string>& want) {
  for (size_t i = 0; i < got.size() || i < want.size(); ++i) {
    std::string g = i < got.size() ? got[i] : "<none>";
    std::string w = i < want.size() ? want[i] : "<none>";
    if (!w.empty() && w[0] == '~')
      EXPECT_TRUE(std::regex_match(g, std::regex(w.substr(1)))) << "line " << i + 1 << ": " << g;
    else
      EXPECT_EQ(g, w) << "line " << i + 1;
  }
}

const char kTimeLine[] =
    "~\\| Scanning time needed \\.{21}   \\d\\d:\\d\\d\\.\\d\\d  hh:mm:ss \\(CPU\\)";

std::vector<std::string> Statistics(const std::string& checked, const std::string& suspicious,
                                    const std::string& cleaned) {
  return {Title("Statistics"),
          "",
          "| Files checked ............................ " + checked,
          "| Suspicious files ......................... " + suspicious,
          "| Files cleaned/killed ..................... " + cleaned,
          kTimeLine,
          "",
          Title("Scanning finished! Have a virus free time!")};
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << data;
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  chmod(path, 0700);
  return remove(path);
}

struct RunResult {
  int code = -1;
  std::string out;
};

// Runs Program with Args in Dir; Env is the whole environment.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& dir, const std::vector<std::string>& env,
                     int timeout_seconds = 30) {
  RunResult r;
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return r;
  pid_t pid = fork();
  if (pid == 0) {
    int null_in = open("/dev/null", O_RDONLY);
    dup2(null_in, 0);
    dup2(pipe_fds[1], 1);
    int null_err = open("/dev/null", O_WRONLY);
    dup2(null_err, 2);
    close(pipe_fds[0]);
    if (chdir(dir.c_str()) != 0) _exit(120);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(121);
  }
  close(pipe_fds[1]);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  char buf[4096];
  for (;;) {
    int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    deadline - std::chrono::steady_clock::now())
                                    .count());
    if (left <= 0) {
      kill(pid, SIGKILL);
      ADD_FAILURE() << "the program did not end in time";
      break;
    }
    pollfd p{pipe_fds[0], POLLIN, 0};
    if (poll(&p, 1, left) <= 0) continue;
    ssize_t n = read(pipe_fds[0], buf, sizeof(buf));
    if (n <= 0) break;
    r.out.append(buf, static_cast<size_t>(n));
  }
  close(pipe_fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
  return r;
}

class ZerkonE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zk-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    bin_ = root_ + "/b";
    work_ = root_ + "/w";
    tree_ = work_ + "/t";
    mkdir(bin_.c_str(), 0755);
    mkdir(work_.c_str(), 0755);
    mkdir(tree_.c_str(), 0755);
    program_ = bin_ + "/zerkon";
    WriteFile(program_, ReadFile(ZERKON_PROGRAM));
    chmod(program_.c_str(), 0755);
    // The starter signature files beside the program, an empty trojan list.
    for (const char* ext : {"irc", "wsm"}) {
      std::string starter = ReadFile(std::string(ZERKON_BIN_DIR) + "/virscan." + ext);
      ASSERT_FALSE(starter.empty()) << "starter virscan." << ext << " missing";
      WriteFile(Sig(ext), starter);
    }
    WriteTrojans({});
  }
  void TearDown() override {
    if (!root_.empty()) nftw(root_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
  }

  std::string Sig(const std::string& ext) const { return bin_ + "/virscan." + ext; }
  std::string Tree(const std::string& name) const { return tree_ + "/" + name; }

  // A trojan list of (32 first bytes, name) records, made by the signature
  // tool; with no records the two header lines alone.
  void WriteTrojans(const std::vector<std::pair<std::string, std::string>>& records) {
    if (records.empty()) {
      WriteFile(Sig("trj"), std::string("Zerkon trojan list\n") + kDbVersion + "e2e\n");
      return;
    }
    std::string source = root_ + "/trj.txt";
    std::string text;
    for (const auto& [head, name] : records) text += HexKey(head) + "\t" + name + "\n";
    WriteFile(source, text);
    RunResult r = RunProgram(ZERKON_SIGTOOL, SigtoolArgs(source, Sig("trj")), root_, {});
    ASSERT_EQ(r.code, 0) << r.out;
  }
  static std::vector<std::string> SigtoolArgs(const std::string& source, const std::string& out);

  RunResult Run(const std::vector<std::string>& args, const std::string& dir = std::string()) {
    std::string cwd = dir.empty() ? work_ : dir;
    return RunProgram(program_, args, cwd,
                      {"PATH=" + root_ + "/nowhere", "PWD=" + cwd, "HOME=" + root_, "TERM=dumb"});
  }

  // The screen up to the signature lines, for a run with a start path.
  std::vector<std::string> Start(int trojans = 0) const {
    return {"",
            Banner(),
            kNotice,
            "",
            "| Path to VBS/WSM signs = " + Sig("wsm"),
            "| Path to BAT/IRC signs = " + Sig("irc"),
            "| Path to Trojans signs = " + Sig("trj"),
            "| Heuristic signs used  = " + std::to_string(8 + (894 + trojans) / 1000) + "." +
                std::to_string(1000 + (894 + trojans) % 1000).substr(1)};
  }
  // The lines between the signature lines and the scans.
  std::vector<std::string> Settings(const std::string& commandline, const std::string& path,
                                    bool all = false, bool del = false) const {
    return {"| Commandline = " + commandline,
            "",
            Title(path + " " + (all ? "(All files)" : kSelection)),
            std::string("Settings: Scan all files: ") + (all ? "TRUE" : "FALSE") +
                "  Delete files: " + (del ? "TRUE" : "FALSE"),
            ""};
  }
  static std::vector<std::string> Cat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }

  std::string root_, bin_, work_, tree_, program_;
};

TEST_F(ZerkonE2e, UsageIsShownWithoutAStartPath) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"-?"}, {"docs"}, {"-?", tree_}}) {
    RunResult r = Run(args);
    EXPECT_EQ(r.code, 7);
    ExpectLines(ScreenLines(r.out), Cat({"", Banner(), kNotice}, UsageLines()));
  }
}

TEST_F(ZerkonE2e, MissingSignatureFileEndsWithEight) {
  ASSERT_EQ(unlink(Sig("irc").c_str()), 0);
  RunResult r = Run({tree_});
  EXPECT_EQ(r.code, 8);
  ExpectLines(ScreenLines(r.out),
              {"", Banner(), kNotice, "", "| Path to VBS/WSM signs = " + Sig("wsm"),
               Title("Fatal Error - Aborting"),
               "File: virscan.irc not found or access denied! Please fix any errors!"});
}

TEST_F(ZerkonE2e, FailingSelfTestEndsWithNine) {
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
  RunResult r = Run({"./t"});
  EXPECT_EQ(r.code, 0);
  ExpectLines(ScreenLines(r.out),
              Cat(Cat(Start(), Settings("./t", tree_)),
                  Cat({"| Scanning \"" + tree_ + "\" for malware and viruses.", ""},
                      Statistics("         2    0 MB", "         0         (0.0%)",
                                 "         0         (0.0%)"))));
}

TEST_F(ZerkonE2e, DetectionsAreReportedDeletedAndLogged) {
  const std::string trojan_head = "ZERKON-E2E TROJAN HEAD 32 BYTES!";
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
  std::vector<std::string> screen = Cat(Start(1), Settings(tree_ + " -del -log -logall", tree_,
                                                           false, true));
  screen.push_back("| Scanning \"" + tree_ + "\" for malware and viruses.");
  for (const auto& [name, result] : found) screen.push_back(Pad48(name) + result);
  screen.push_back("");
  ExpectLines(ScreenLines(r.out),
              Cat(screen, Statistics("         5    0 MB", "         4         (80.0%)",
                                     "         4         (100.0%)")));
  for (const auto& f : found) EXPECT_FALSE(Exists(f.first)) << f.first;
  EXPECT_TRUE(Exists(Tree("e-clean.txt")));

  std::vector<std::string> log = {"", Banner(), kNotice};
  for (size_t i = 4; i < 8; ++i) log.push_back(Start(1)[i]);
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
  ASSERT_GE(text.size(), footer.size());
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
  screen.push_back(Pad48(Tree("a.dat")) + kInt26Name);
  screen.push_back("");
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
  ASSERT_EQ(mkfifo(Tree("pipe").c_str(), 0644), 0);
  // A sparse file of 3 GiB that begins like an INT 26h trojan.
  std::string huge = Tree("huge.dat");
  WriteFile(huge, Int26(100));
  ASSERT_EQ(truncate(huge.c_str(), int64_t{3} << 30), 0);
  RunResult r = Run({tree_, "-cde"}, work_);
  EXPECT_EQ(r.code, 5);
  std::vector<std::string> lines = ScreenLines(r.out);
  EXPECT_NE(std::find(lines.begin(), lines.end(), Pad48(huge) + kInt26Name), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "| Files checked ............................          4  3.072 MB"),
            lines.end())
      << r.out;
}

TEST_F(ZerkonE2e, HiddenModeEndsWithOne) {
  RunResult r = Run({"-MOLTEP"});
  EXPECT_EQ(r.code, 1);
  ExpectLines(ScreenLines(r.out), {"", Title("Talmerik ruleZ u dudeZ! But not bad 4 ya' :-)"),
                                   "Entering the secret area ...", "~.+"});
}

std::vector<std::string> ZerkonE2e::SigtoolArgs(const std::string& source,
                                                const std::string& out) {
  return {source, out};
}

}  // namespace
