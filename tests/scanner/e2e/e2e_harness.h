// The end-to-end test harness: the built Linux program runs on small trees in a fresh
// temporary directory, with its own copy beside the signature files of each
// test, stdin from /dev/null and stdout through a pipe.
#ifndef ZERKON_TESTS_SCANNER_E2E_E2E_HARNESS_H_
#define ZERKON_TESTS_SCANNER_E2E_E2E_HARNESS_H_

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

#include "testlib/expected_usage.h"
#include "testlib/test_files.h"


inline const char kDbVersion[] = "Internal DB Version 3.01 # ";
inline const char kSelection[] = "(IRC, HTML/VBS/Scripts & Executables)";

// "----=[ " + Text + " ]=-" filled with "-" to 78 characters.
inline std::string Title(const std::string& text) { return ExpectedTitle(text); }

inline std::string Banner() { return Title("Zerkon/Linux32 6.13-767 - Virus, Malware & Worm Detector"); }
inline const char kNotice[] = "| Free scanner for viruses, worms and trojans - no warranty";

inline const std::vector<std::string>& UsageLines() {
  static const std::vector<std::string> lines = ExpectedUsageLines(false);
  return lines;
}

// Test contents.
inline std::string Text(size_t n) {
  std::string d;
  while (d.size() < n) d += "a harmless line of plain text\n";
  return d.substr(0, n);
}
inline std::string Int26(size_t n) {
  std::string d = Text(n);
  d[2] = static_cast<char>(0xCD);
  d[3] = 0x26;
  return d;
}
inline const char kCorruptedNote[] = "Note: Corrupted MS-DOS Header! Size= 40, EP= 64";
inline const char kInt26Name[] = "One_Half.Int26 Trojan";
inline const char kMandraName[] = "IRCWorm.Mandra.56";

inline std::string Pad48(const std::string& s) { return s + std::string(s.size() < 48 ? 48 - s.size() : 0, ' '); }

// What a terminal would show of each line: the text after its last CR
// (status lines end in a CR and are overwritten by what follows).
inline std::vector<std::string> ScreenLines(const std::string& out) {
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
inline void ExpectLines(const std::vector<std::string>& got, const std::vector<std::string>& want) {
  for (size_t i = 0; i < got.size() || i < want.size(); ++i) {
    std::string g = i < got.size() ? got[i] : "<none>";
    std::string w = i < want.size() ? want[i] : "<none>";
    if (!w.empty() && w[0] == '~')
      EXPECT_TRUE(std::regex_match(g, std::regex(w.substr(1)))) << "line " << i + 1 << ": " << g;
    else
      EXPECT_EQ(g, w) << "line " << i + 1;
  }
}

inline const char kTimeLine[] =
    "~\\| Scanning time needed \\.{21}   \\d\\d:\\d\\d\\.\\d\\d  hh:mm:ss \\(CPU\\)";

inline std::vector<std::string> Statistics(const std::string& checked, const std::string& suspicious,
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

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteFile(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << data;
}

inline bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

inline int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  chmod(path, 0700);
  return remove(path);
}

struct RunResult {
  int code = -1;
  std::string out;
};

// Runs Program with Args in Dir; Env is the whole environment. The program
// sees Argv0 as its argument 0 (Program itself when empty).
inline RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& dir, const std::vector<std::string>& env,
                     int timeout_seconds = 30, const std::string& argv0 = std::string()) {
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
    argv.push_back(const_cast<char*>(argv0.empty() ? program.c_str() : argv0.c_str()));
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
  static std::vector<std::string> SigtoolArgs(const std::string& source, const std::string& out) {
    return {source, out};
  }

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

  // Scans a tree that holds only the file Name with Data (Args after the
  // start path); the detection name of its report line, "" when the file
  // is not reported.
  std::string ReportOf(const std::string& name, const std::string& data,
                       std::vector<std::string> args = {}) {
    WriteFile(Tree(name), data);
    args.insert(args.begin(), tree_);
    RunResult r = Run(args);
    const std::string lead = Pad48(Tree(name));
    for (const std::string& line : ScreenLines(r.out))
      if (line.compare(0, lead.size(), lead) == 0) return line.substr(lead.size());
    return "";
  }

  std::string root_, bin_, work_, tree_, program_;
};

#endif  // ZERKON_TESTS_SCANNER_E2E_E2E_HARNESS_H_
