// End-to-end tests of the installed program and of links and special files
// met by the walk and by the data-file search.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_harness.h"

namespace {

// The install goes to a prefix of its own under root_, and the path lines expected below name that
// prefix, so a run that picked up signature files from anywhere else fails even if it still
// reports b.com.
TEST_F(ZerkonE2e, InstalledProgramRunsByItsBareNameAndFindsItsSignatures) {
  const std::string prefix = root_ + "/prefix";
  RunResult inst = RunProgram(ZERKON_CMAKE, {"--install", ZERKON_BUILD_DIR, "--prefix", prefix},
                              root_, {"PATH=/usr/bin:/bin"}, 120);
  // Stops the test here, since without an installed program the later checks would only repeat
  // this failure.
  ASSERT_EQ(inst.code, 0) << inst.out;
  for (const char* f : {"zerkon", "virscan.wsm", "virscan.irc", "virscan.trj"})
    EXPECT_TRUE(Exists(prefix + "/bin/" + f)) << f;
  WriteFile(Tree("a.txt"), Text(100));
  WriteFile(Tree("b.com"), Int26(100));
  // The program sees only its bare name, as a shell gives it when it finds
  // the program along PATH.
  RunResult r = RunProgram(prefix + "/bin/zerkon", {tree_}, work_,
                           {"PATH=" + prefix + "/bin", "PWD=" + work_, "TERM=dumb"}, 30, "zerkon");
  EXPECT_EQ(r.code, 5) << r.out;
  std::vector<std::string> lines = ScreenLines(r.out);
  for (const char* ext : {"wsm", "irc", "trj"}) {
    // ext is a plain char pointer, so it is wrapped in a string to compare text and not addresses.
    // For "irc" the wanted line is "| Path to BAT/IRC signs = " followed by prefix +
    // "/bin/virscan.irc".
    std::string label = std::string(ext) == "wsm"   ? "VBS/WSM"
                        : std::string(ext) == "irc" ? "BAT/IRC"
                                                    : "Trojans";
    std::string want = "| Path to " + label + " signs = " + prefix + "/bin/virscan." + ext;
    EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end()) << want << "\n" << r.out;
  }
  EXPECT_NE(std::find(lines.begin(), lines.end(), Pad48(Tree("b.com")) + kInt26Name), lines.end())
      << r.out;
}

// One link leads back into the tree and one out of it to work_. Following the first would meet
// a.txt twice, and following the second would bring in the files of the working directory.
TEST_F(ZerkonE2e, LinkToADirectoryIsPassedOverWithoutALineOrACount) {
  mkdir(Tree("sub").c_str(), 0755);
  WriteFile(Tree("sub/a.txt"), Text(100));
  // The relative target resolves from the link's own directory, so it means Tree("sub").
  ASSERT_EQ(symlink("sub", Tree("link").c_str()), 0);
  ASSERT_EQ(symlink(work_.c_str(), Tree("out").c_str()), 0);
  RunResult r = Run({tree_, "-log", "-logall"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out.find("link"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("/out"), std::string::npos) << r.out;
  std::vector<std::string> lines = ScreenLines(r.out);
  // A count of 1 is sub/a.txt met once; its 100 bytes show as 0 MB.
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "| Files checked ............................          1    0 MB"),
            lines.end())
      << r.out;
  std::string log = ReadFile(work_ + "/zerkon.log");
  // The clean file must have its log line, which gives meaning to the absence of the links from
  // the same log.
  EXPECT_NE(log.find(Tree("sub/a.txt") + "\t- OK? -"), std::string::npos) << log;
  EXPECT_EQ(log.find("link"), std::string::npos) << log;
  EXPECT_EQ(log.find(Tree("out")), std::string::npos) << log;
}

TEST_F(ZerkonE2e, DataFileSearchPassesOverWhatIsNoReadableFile) {
  mkdir((root_ + "/somedir").c_str(), 0755);
  // The makers are plain function pointers, so their lambdas cannot capture and get the root
  // directory as an argument. They return 0 on success, like the system calls they wrap.
  struct Kind {
    const char* what;
    int (*make)(const std::string& root, const std::string& at);
  };
  const Kind kinds[] = {
      {"directory", [](const std::string&, const std::string& at) { return mkdir(at.c_str(), 0755); }},
      {"link to a directory",
       [](const std::string& root, const std::string& at) {
         return symlink((root + "/somedir").c_str(), at.c_str());
       }},
      {"dangling link",
       [](const std::string& root, const std::string& at) {
         return symlink((root + "/missing").c_str(), at.c_str());
       }},
      {"FIFO", [](const std::string&, const std::string& at) { return mkfifo(at.c_str(), 0644); }},
      {"device", [](const std::string&, const std::string& at) { return symlink("/dev/null", at.c_str()); }},
  };
  WriteFile(Tree("a.txt"), Text(100));
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.what);
    // The planted entry carries the signature file's name in the working directory, and the search
    // must still end at Sig("wsm").
    const std::string planted = work_ + "/virscan.wsm";
    ASSERT_EQ(k.make(root_, planted), 0);
    RunResult r = Run({tree_});
    EXPECT_EQ(r.code, 0) << r.out;
    std::vector<std::string> lines = ScreenLines(r.out);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "| Path to VBS/WSM signs = " + Sig("wsm")),
              lines.end())
        << r.out;
    // The name has to be free for the next kind, because mkdir, symlink and mkfifo fail on an
    // existing one.
    RemoveEntry(planted.c_str(), nullptr, 0, nullptr);
  }
}

}  // namespace
