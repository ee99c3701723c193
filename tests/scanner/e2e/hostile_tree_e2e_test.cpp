// End-to-end tests against trees and files an attacker can shape: planted
// signature files, log names that are links, FIFOs or devices, names with
// control characters and wildcards, huge files, a program started through
// a link, and the terminal mode across stops and fatal signals.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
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

// The log error screen of a run that cannot open its log Name.
std::vector<std::string> LogErrorScreen(const std::string& name) {
  return {"", Title("Fatal Error - Aborting"),
          "File: " + name + " not found or access denied! Please fix any errors!"};
}

TEST_F(ZerkonE2e, LogIsOnlyEverARegularFile) {
  const std::string victim = root_ + "/victim.txt";
  WriteFile(victim, "not a log\n");
  ASSERT_EQ(symlink(victim.c_str(), (work_ + "/zerkon.log").c_str()), 0);
  ASSERT_EQ(symlink((root_ + "/made-through-link").c_str(), (work_ + "/dangling.log").c_str()), 0);
  ASSERT_EQ(mkfifo((work_ + "/fifo.log").c_str(), 0666), 0);
  mkdir((work_ + "/dir.log").c_str(), 0755);
  struct Case {
    std::vector<std::string> args;
    std::string name;
  };
  std::vector<Case> cases = {
      {{"-log"}, "./zerkon.log"},          {{"-logdel"}, "./zerkon.log"},
      {{"-log=dangling.log"}, "dangling.log"}, {{"-log=fifo.log"}, "fifo.log"},
      {{"-log=fifo.log", "-logdel"}, "fifo.log"}, {{"-log=dir.log", "-logdel"}, "dir.log"},
  };
  // A device node can be made by root only.
  const std::string device = work_ + "/null.log";
  if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
    cases.push_back({{"-log=null.log", "-logdel"}, "null.log"});
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), tree_);
    RunResult r = Run(args);  // a blocking open would not end in time
    EXPECT_EQ(r.code, 8) << c.name;
    ExpectLines(ScreenLines(r.out), LogErrorScreen(c.name));
  }
  // Nothing was written through the links, nothing replaced or removed.
  EXPECT_EQ(ReadFile(victim), "not a log\n");
  EXPECT_FALSE(Exists(root_ + "/made-through-link"));
  struct stat st;
  ASSERT_EQ(lstat((work_ + "/zerkon.log").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(lstat((work_ + "/fifo.log").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  if (Exists(device)) {
    ASSERT_EQ(lstat(device.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the device was replaced";
  }
}

// Makes Dir refuse the removal of its entries: read-only for a plain user,
// immutable for root (whom permissions do not stop). False when neither
// can be done here.
bool MakeUndeletable(const std::string& dir, bool on) {
  if (geteuid() != 0) return chmod(dir.c_str(), on ? 0555 : 0755) == 0;
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (ok) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  close(fd);
  return ok;
}

TEST_F(ZerkonE2e, DeletionIsJudgedByTheExactNameAndRemovesLinksOnly) {
  // A reported link to a file outside the tree: the link goes, the file stays.
  const std::string outside = root_ + "/outside.com";
  WriteFile(outside, Int26(100));
  ASSERT_EQ(symlink(outside.c_str(), Tree("a-link.com").c_str()), 0);
  WriteFile(Tree("b*.com"), Int26(100));
  // Names with wildcards in a directory whose entries cannot be removed.
  mkdir(Tree("stuck").c_str(), 0755);
  WriteFile(Tree("stuck/c*.com"), Int26(100));
  WriteFile(Tree("stuck/d?.com"), Int26(100));
  WriteFile(Tree("stuck/e.com"), Int26(100));
  if (!MakeUndeletable(Tree("stuck"), true)) GTEST_SKIP() << "no way to make a directory undeletable";
  RunResult r = Run({tree_, "-del", "-log"});
  ASSERT_TRUE(MakeUndeletable(Tree("stuck"), false));
  EXPECT_EQ(r.code, 5);
  EXPECT_FALSE(Exists(Tree("a-link.com")));
  EXPECT_EQ(ReadFile(outside), Int26(100));
  EXPECT_FALSE(Exists(Tree("b*.com")));
  for (const char* f : {"stuck/c*.com", "stuck/d?.com", "stuck/e.com"}) EXPECT_TRUE(Exists(Tree(f)));
  std::string log = ReadFile(work_ + "/zerkon.log");
  for (const char* f : {"a-link.com", "b*.com"})
    EXPECT_NE(log.find(" Removed: " + Tree(f) + "\n"), std::string::npos) << f;
  for (const char* f : {"stuck/c*.com", "stuck/d?.com", "stuck/e.com"}) {
    EXPECT_NE(log.find(" ERROR: Can not remove: " + Tree(f) + "\n"), std::string::npos) << f;
    EXPECT_EQ(log.find(" Removed: " + Tree(f) + "\n"), std::string::npos) << f;
  }
  std::vector<std::string> lines = ScreenLines(r.out);
  EXPECT_TRUE(HasLine(lines, "| Files cleaned/killed .....................          2         (40.0%)"))
      << r.out;
}

TEST_F(ZerkonE2e, ProgramStartedThroughALinkFindsItsSignatureFiles) {
  const std::string links = root_ + "/links";
  mkdir(links.c_str(), 0755);
  ASSERT_EQ(symlink(program_.c_str(), (links + "/zk").c_str()), 0);
  ASSERT_EQ(symlink("zk", (links + "/zk2").c_str()), 0);  // a link to a link
  WriteFile(Tree("a.txt"), Text(100));
  for (const char* name : {"zk", "zk2"}) {
    RunResult r = RunProgram(links + "/" + name, {tree_}, work_,
                             {"PATH=" + root_ + "/nowhere", "PWD=" + work_, "TERM=dumb"});
    EXPECT_EQ(r.code, 0) << name << r.out;
    std::vector<std::string> want = Start();
    std::vector<std::string> got = ScreenLines(r.out);
    got.resize(want.size());
    ExpectLines(got, want);
  }
}

TEST_F(ZerkonE2e, ScriptOfMoreThanTwoGigabytesWithoutLineEnds) {
  // One line of more than 2^31 bytes: every read step is counted, and the
  // counters must neither overflow nor make the scan slower than one pass.
  const std::string huge = Tree("huge.vbs");
  WriteFile(huge, "");
  ASSERT_EQ(truncate(huge.c_str(), (int64_t{2} << 30) + 4096), 0);
  auto start = std::chrono::steady_clock::now();
  RunResult r = RunProgram(program_, {tree_, "-log"}, work_,
                           {"PATH=" + root_ + "/nowhere", "PWD=" + work_, "TERM=dumb"}, 600);
  double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(r.code, 0) << r.out;
  std::vector<std::string> lines = ScreenLines(r.out);
  EXPECT_TRUE(HasLine(lines, "| Files checked ............................          1  2.048 MB"))
      << r.out;
  EXPECT_NE(ReadFile(work_ + "/zerkon.log").find("/End of Logfile/"), std::string::npos);
  RecordProperty("seconds", std::to_string(seconds));
}

// The program on a pseudo terminal, as the foreground job of a shell-like
// session leader that waits for it (so that a stop really stops it).
class TerminalRun {
 public:
  TerminalRun(const std::string& program, const std::vector<std::string>& args,
              const std::string& dir, const std::vector<std::string>& env) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    std::string tty_name = ptsname(master_);
    int pid_pipe[2];
    if (pipe(pid_pipe) != 0) return;
    fflush(stdout);
    leader_ = fork();
    if (leader_ == 0) {
      setsid();
      int tty = open(tty_name.c_str(), O_RDWR);  // the session's terminal
      if (tty < 0) _exit(120);
      winsize ws = {};
      ws.ws_col = 80;
      ws.ws_row = 25;
      ioctl(tty, TIOCSWINSZ, &ws);
      signal(SIGTTOU, SIG_IGN);
      pid_t pid = fork();
      if (pid == 0) {
        setpgid(0, 0);
        tcsetpgrp(tty, getpgrp());
        signal(SIGTTOU, SIG_DFL);
        struct rlimit no_core = {0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        dup2(tty, 0);
        dup2(tty, 1);
        int null_err = open("/dev/null", O_WRONLY);
        dup2(null_err, 2);
        if (chdir(dir.c_str()) != 0) _exit(121);
        std::vector<char*> argv = {const_cast<char*>(program.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(122);
      }
      setpgid(pid, pid);
      if (write(pid_pipe[1], &pid, sizeof(pid)) != sizeof(pid)) _exit(123);
      int status = 0;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    close(pid_pipe[1]);
    if (read(pid_pipe[0], &program_, sizeof(program_)) != sizeof(program_)) program_ = -1;
    close(pid_pipe[0]);
  }
  ~TerminalRun() {
    if (program_ > 0) kill(program_, SIGKILL);
    if (leader_ > 0) Wait();
    if (master_ >= 0) close(master_);
  }
  bool Started() const { return program_ > 0; }
  pid_t Program() const { return program_; }

  // Reads the terminal until Text has appeared (at most Seconds); all read
  // so far.
  const std::string& ReadUntil(const std::string& text, int seconds = 20) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (out_.find(text) == std::string::npos && std::chrono::steady_clock::now() < end)
      Drain(100);
    return out_;
  }
  // All the terminal has shown so far.
  const std::string& Output() {
    Drain(0);
    return out_;
  }
  // True when the terminal echoes and reads whole lines (its normal mode).
  bool Cooked() const {
    termios t;
    return tcgetattr(master_, &t) == 0 && (t.c_lflag & (ICANON | ECHO)) == (ICANON | ECHO);
  }
  // Waits (at most 10 s) until Cooked() is Want.
  bool WaitCooked(bool want) const {
    for (int i = 0; i < 1000; ++i) {
      if (Cooked() == want) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // Waits (at most 10 s) until the program is stopped.
  bool WaitStopped() const {
    std::string stat_path = "/proc/" + std::to_string(program_) + "/stat";
    for (int i = 0; i < 1000; ++i) {
      std::string stat = ReadFile(stat_path);
      size_t paren = stat.rfind(')');
      if (paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] == 'T')
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // Reads what arrives within Ms milliseconds (and what follows at once).
  void Drain(int ms) {
    pollfd p = {master_, POLLIN, 0};
    while (poll(&p, 1, ms) > 0) {
      char buf[4096];
      ssize_t n = read(master_, buf, sizeof(buf));
      if (n <= 0) break;
      out_.append(buf, static_cast<size_t>(n));
      ms = 0;
    }
  }
  void Type(const std::string& keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  // The program's exit code, or 128 + the signal that ended it.
  int Wait() {
    int status = 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (waitpid(leader_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > end) {
        kill(program_, SIGKILL);
        ADD_FAILURE() << "the program did not end in time";
      }
      Drain(10);
    }
    leader_ = -1;
    program_ = -1;
    Drain(0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  int master_ = -1;
  pid_t leader_ = -1;
  pid_t program_ = -1;
  std::string out_;
};

TEST_F(ZerkonE2e, TerminalModeIsRestoredWhileStoppedAndAfterAFatalSignal) {
  // A failing self-test waits for Enter with the terminal in key-at-a-time
  // mode.
  WriteFile(Sig("wsm"), std::string("no records\n") + kDbVersion + "e2e\n");
  // A sanitizer build leaves the fatal signals to the program's own
  // handlers (the program keeps handlers it finds in place).
  const std::vector<std::string> env = {
      "PATH=" + root_ + "/nowhere", "PWD=" + work_, "TERM=xterm",
      "ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_abort=0",
      "UBSAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_abort=0"};
  {
    TerminalRun t(program_, {tree_}, work_, env);
    ASSERT_TRUE(t.Started());
    t.ReadUntil("Hit ENTER to quit");
    ASSERT_TRUE(t.WaitCooked(false));
    kill(t.Program(), SIGTSTP);
    ASSERT_TRUE(t.WaitStopped());
    EXPECT_TRUE(t.Cooked()) << "stopped with the terminal in key-at-a-time mode";
    kill(t.Program(), SIGCONT);
    EXPECT_TRUE(t.WaitCooked(false)) << "the mode is not set again when continued";
    t.Type("\r");
    EXPECT_EQ(t.Wait(), 9);
    EXPECT_TRUE(t.Cooked());
  }
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGABRT}) {
    TerminalRun t(program_, {tree_}, work_, env);
    ASSERT_TRUE(t.Started());
    t.ReadUntil("Hit ENTER to quit");
    ASSERT_TRUE(t.WaitCooked(false)) << sig;
    kill(t.Program(), sig);
    EXPECT_EQ(t.Wait(), 128 + sig);
    EXPECT_TRUE(t.Cooked()) << "signal " << sig;
  }
}

// Terminal output without the program's own colour and clear escapes and
// with the terminal's CR LF line ends as LF.
std::string PlainText(const std::string& out) {
  std::string r;
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '\x1b' && i + 1 < out.size() && out[i + 1] == '[') {
      size_t end = out.find_first_of("mK", i);
      if (end != std::string::npos) {
        i = end;
        continue;
      }
    }
    if (out[i] == '\r' && i + 1 < out.size() && out[i + 1] == '\n') continue;
    r += out[i];
  }
  return r;
}

TEST_F(ZerkonE2e, ControlCharactersInNamesCannotActOnTheTerminal) {
  const std::string hidden = "a\x1b[8mb.com";  // would hide what follows
  WriteFile(Tree(hidden), Int26(100));
  WriteFile(work_ + "/list.txt", "junk\x1b[2Jline\n" + Tree(hidden) + "\n");
  const std::vector<std::string> env = {"PATH=" + root_ + "/nowhere", "PWD=" + work_,
                                        "TERM=xterm"};
  TerminalRun t(program_, {tree_, "-list=" + work_ + "/list.txt", "-log"}, work_, env);
  ASSERT_TRUE(t.Started());
  EXPECT_EQ(t.Wait(), 5);
  const std::string out = t.Output();
  EXPECT_EQ(out.find("\x1b[8m"), std::string::npos);
  EXPECT_EQ(out.find("\x1b[2J"), std::string::npos);
  std::vector<std::string> lines = ScreenLines(PlainText(out));
  const std::string shown = Tree("a?[8mb.com");
  EXPECT_TRUE(HasLine(lines, Pad48(shown) + kInt26Name)) << PlainText(out);
  EXPECT_TRUE(HasLine(lines, "/List - Error: File problem with: junk?[2Jline")) << PlainText(out);
  // Every coloured piece ends in a reset of the terminal's attributes.
  size_t at = 0;
  while ((at = out.find("\x1b[", at)) != std::string::npos) {
    size_t end = out.find_first_of("mK", at);
    ASSERT_NE(end, std::string::npos);
    std::string esc = out.substr(at, end + 1 - at);
    at = end + 1;
    if (esc == "\x1b[0m" || esc.back() == 'K') continue;
    // A colour: a reset must come before the text of the next line.
    size_t reset = out.find("\x1b[0m", at);
    size_t next_line = out.find('\n', at);
    ASSERT_NE(reset, std::string::npos) << "colour " << esc.substr(1) << " never reset";
    if (next_line < reset) {
      std::string between = PlainText(out.substr(next_line + 1, reset - next_line - 1));
      EXPECT_TRUE(between.empty()) << "colour " << esc.substr(1) << " runs into: " << between;
    }
  }
  // The log, and a console that is no terminal, keep the name's bytes.
  std::string log = ReadFile(work_ + "/zerkon.log");
  EXPECT_NE(log.find(Tree(hidden) + "\t" + kInt26Name + "\n"), std::string::npos);
  RunResult piped = Run({tree_});
  EXPECT_TRUE(HasLine(ScreenLines(piped.out), Pad48(Tree(hidden)) + kInt26Name)) << piped.out;
}

}  // namespace
