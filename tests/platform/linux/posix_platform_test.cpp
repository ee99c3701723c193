// 64-bit file offsets for the big-file test in the i386 build too.
#define _FILE_OFFSET_BITS 64

#include "platform/linux/posix_platform.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// Checks PosixPlatform against the real file system, pipes and pseudo terminals: result codes,
// directory searches, paths, console text and terminal modes. The fixture gives each test a
// temporary directory and a platform on two pipes, and what the platform reports is compared with
// what direct system calls show. Many tests walk a table of cases and print the failing one. The
// terminal tests open a pseudo terminal instead; two of them fork a child that runs the platform
// on it, while the parent plays the user at the other end and judges the child by how it ended.
std::string S(const ShortString& s) { return std::string(s.data(), s.size()); }

char kProgramName[] = "zerkon";
char* kArgv[] = {kProgramName, nullptr};

// A fresh directory on the real file system, removed afterwards; the test's
// platform uses a pipe as its keyboard and another as its console.
class PosixPlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zerkon_posix_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    char real[4096];
    // The directory is kept with its links resolved, because later tests compare it with the
    // current directory and with resolved program paths; if /tmp were a link, the two spellings
    // would differ.
    ASSERT_NE(realpath(tmpl, real), nullptr);
    dir_ = real;
    ASSERT_EQ(pipe(in_), 0);
    ASSERT_EQ(pipe(out_), 0);
    // Lets ConsoleOutput stop at an empty pipe: the test keeps the write end open, so a blocking
    // read would never see an end.
    fcntl(out_[0], F_SETFL, O_NONBLOCK);
    // Some tests change the current directory of the whole process; TearDown goes back here so
    // that the next test does not start inside a removed directory.
    ASSERT_NE(getcwd(cwd_, sizeof(cwd_)), nullptr);
    p_ = new PosixPlatform(1, kArgv, in_[0], out_[1]);
  }
  void TearDown() override {
    // The platform goes first, while the descriptors it was given are still open.
    delete p_;
    ASSERT_EQ(chdir(cwd_), 0);
    for (int fd : {in_[0], in_[1], out_[0], out_[1]}) close(fd);
    std::filesystem::remove_all(dir_);
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  // The ASSERT leaves only this helper, not the calling test, and needs a function that returns
  // void.
  void Write(const std::string& name, const std::string& data) {
    FILE* f = fopen(Path(name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(data.data(), 1, data.size(), f);
    fclose(f);
  }
  // What the platform has written to its console so far.
  std::string ConsoleOutput() {
    // Flushing first moves text still held by the platform into the pipe. Reading empties the
    // pipe, so each call returns only what came since the call before.
    p_->FlushConsole();
    std::string r;
    char buf[512];
    ssize_t n;
    while ((n = read(out_[0], buf, sizeof(buf))) > 0) r.append(buf, n);
    return r;
  }

  std::string dir_;
  int in_[2];
  int out_[2];
  char cwd_[4096];
  PosixPlatform* p_ = nullptr;
};

TEST_F(PosixPlatformTest, OpenReadTakesOnlyRegularFiles) {
  Write("file.bin", "abc");
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  ASSERT_EQ(mkdir(Path("dir").c_str(), 0700), 0);
  ASSERT_EQ(symlink("file.bin", Path("link").c_str()), 0);
  struct Case {
    std::string path;
    int rc;
  };
  // Reading may go through a link to a regular file, but a device, a directory or a pipe is
  // refused. A missing name and a file used as a directory ("file.bin/x") give different codes.
  const std::vector<Case> cases = {
      {Path("file.bin"), kIoOk},
      {Path("link"), kIoOk},
      {Path("fifo"), kIoAccessDenied},  // must not block without a writer
      {Path("dir"), kIoAccessDenied},
      {"/dev/null", kIoAccessDenied},
      {Path("missing"), kIoFileNotFound},
      {Path("file.bin/x"), kIoPathNotFound},
      {"", kIoFileNotFound},
  };
  for (const Case& c : cases) {
    FileHandle f;
    EXPECT_EQ(p_->OpenRead(c.path.c_str(), &f), c.rc) << c.path;
    // The handle must agree with the result code: a refused open may not leave it looking open.
    EXPECT_EQ(f.IsOpen(), c.rc == kIoOk) << c.path;
    if (f.IsOpen()) {
      char buf[8];
      uint32_t got = 0;
      EXPECT_EQ(p_->Read(f, buf, sizeof(buf), &got), kIoOk);
      // Eight bytes are asked for and the file has three; a short read is a success with a smaller
      // count.
      EXPECT_EQ(got, 3u);
      EXPECT_EQ(p_->Close(&f), kIoOk);
    }
  }
}

TEST_F(PosixPlatformTest, ReadsBlocksAndSeeks) {
  std::string data;
  // 7 and 256 share no factor, so the bytes run through all 256 values; zeros, CR and LF must come
  // back unchanged.
  for (int i = 0; i < 10000; ++i) data.push_back(static_cast<char>(i * 7));
  Write("data.bin", data);
  FileHandle f;
  ASSERT_EQ(p_->OpenRead(Path("data.bin").c_str(), &f), kIoOk);
  std::string back;
  std::vector<uint32_t> blocks;
  char buf[4096];
  uint32_t got;
  do {
    ASSERT_EQ(p_->Read(f, buf, sizeof(buf), &got), kIoOk);
    blocks.push_back(got);
    back.append(buf, got);
  } while (got > 0);
  // 10000 is 4096 + 4096 + 1808; the end of the file shows as a successful read of 0 bytes, which
  // also ends the loop.
  EXPECT_EQ(blocks, (std::vector<uint32_t>{4096, 4096, 1808, 0}));
  EXPECT_EQ(back, data);
  int64_t size = 0;
  EXPECT_EQ(p_->FileSize(f, &size), kIoOk);
  EXPECT_EQ(size, 10000);
  ASSERT_EQ(p_->Seek(f, 5000), kIoOk);
  ASSERT_EQ(p_->Read(f, buf, 3, &got), kIoOk);
  EXPECT_EQ(std::string(buf, got), data.substr(5000, 3));
  EXPECT_NE(p_->Seek(f, -1), kIoOk);
  EXPECT_EQ(p_->Close(&f), kIoOk);
  EXPECT_FALSE(f.IsOpen());
  // Close clears the handle, so using it again is reported as a bad handle and does not reach a
  // descriptor number that may since belong to another file.
  EXPECT_EQ(p_->Close(&f), kIoBadHandle);
  EXPECT_EQ(p_->Read(f, buf, 1, &got), kIoBadHandle);
}

TEST_F(PosixPlatformTest, FilesOfMoreThanFourGigabytes) {
  // 5368709123 bytes do not fit in 32 bits. Cut to 32 bits the size would be 1073741827, so a
  // narrow offset anywhere on the way shows up in the size or in the bytes read.
  const int64_t size = (int64_t{5} << 30) + 3;
  int fd = open(Path("big").c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(fd, 0);
  // ftruncate sets the length without writing data and pwrite stores only the last three bytes, so
  // the file needs hardly any disk space where holes are supported.
  bool sparse = ftruncate(fd, size) == 0 && pwrite(fd, "END", 3, size - 3) == 3;
  close(fd);
  if (!sparse) GTEST_SKIP() << "no sparse files here";
  DirSearch s;
  DirEntry e;
  ASSERT_TRUE(p_->FindFirst(Path("big").c_str(), kAttrAnyFile, &s, &e));
  p_->FindClose(&s);
  EXPECT_EQ(e.size, size);
  FileHandle f;
  ASSERT_EQ(p_->OpenRead(Path("big").c_str(), &f), kIoOk);
  ASSERT_EQ(p_->Seek(f, size - 3), kIoOk);
  char buf[8];
  uint32_t got;
  ASSERT_EQ(p_->Read(f, buf, sizeof(buf), &got), kIoOk);
  // The seek stops three bytes before the end, so a request for eight yields just these three.
  EXPECT_EQ(std::string(buf, got), "END");
  p_->Close(&f);
}

TEST_F(PosixPlatformTest, CreateAppendEraseAndAttributes) {
  FileHandle f;
  ASSERT_EQ(p_->Create(Path("log.txt").c_str(), &f), kIoOk);
  ASSERT_EQ(p_->Write(f, "one\n", 4), kIoOk);
  p_->Close(&f);
  ASSERT_EQ(p_->OpenAppend(Path("log.txt").c_str(), &f), kIoOk);
  ASSERT_EQ(p_->Write(f, "two\n", 4), kIoOk);
  p_->Close(&f);
  EXPECT_EQ(p_->OpenAppend(Path("none.txt").c_str(), &f), kIoFileNotFound);
  EXPECT_EQ(p_->Create(Path("no/dir.txt").c_str(), &f), kIoFileNotFound);
  // Four bytes from Create and four from OpenAppend; had the second write started at offset 0, the
  // size would still be 4.
  EXPECT_EQ(std::filesystem::file_size(Path("log.txt")), 8u);

  ASSERT_EQ(chmod(Path("log.txt").c_str(), 0444), 0);
  // The call reports success for an existing file but leaves its mode alone, so a read-only file
  // stays at 0444.
  EXPECT_EQ(p_->ClearAttributes(Path("log.txt").c_str()), kIoOk);
  struct stat st;
  ASSERT_EQ(stat(Path("log.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u);  // permissions stay
  EXPECT_EQ(p_->Erase(Path("log.txt").c_str()), kIoOk);
  EXPECT_FALSE(std::filesystem::exists(Path("log.txt")));
  EXPECT_EQ(p_->Erase(Path("log.txt").c_str()), kIoFileNotFound);
  ASSERT_EQ(mkdir(Path("d").c_str(), 0700), 0);
  // Erase removes files only: a directory is refused, even an empty one like this.
  EXPECT_EQ(p_->Erase(Path("d").c_str()), kIoAccessDenied);
}

TEST_F(PosixPlatformTest, WritesGoOnlyToRegularFilesNeverThroughLinks) {
  Write("target.txt", "keep");
  ASSERT_EQ(symlink("target.txt", Path("link").c_str()), 0);
  ASSERT_EQ(symlink("made-by-link.txt", Path("dangling").c_str()), 0);
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  ASSERT_EQ(mkdir(Path("dir").c_str(), 0700), 0);
  for (const std::string& name :
       {Path("link"), Path("dangling"), Path("fifo"), Path("dir"), std::string("/dev/null")}) {
    FileHandle f;
    // Stricter than OpenRead, which accepts "link": for writing, the last name itself has to be a
    // regular file. A blocking open of the fifo would also hang here, as nobody reads from it.
    EXPECT_EQ(p_->OpenAppend(name.c_str(), &f), kIoAccessDenied) << name;
    EXPECT_FALSE(f.IsOpen()) << name;
    EXPECT_EQ(p_->Create(name.c_str(), &f), kIoAccessDenied) << name;
    EXPECT_FALSE(f.IsOpen()) << name;
  }
  // "keep" is still 4 bytes long, so the refused Create did not truncate the target before it
  // noticed the link.
  EXPECT_EQ(std::filesystem::file_size(Path("target.txt")), 4u);
  // An ordinary creating open follows a dangling link and makes its target; this file would be the
  // trace of that.
  EXPECT_FALSE(std::filesystem::exists(Path("made-by-link.txt")));
  struct stat st;
  ASSERT_EQ(stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  // Create truncates a regular file it may write.
  Write("old.txt", "old text");
  FileHandle f;
  ASSERT_EQ(p_->Create(Path("old.txt").c_str(), &f), kIoOk);
  p_->Close(&f);
  EXPECT_EQ(std::filesystem::file_size(Path("old.txt")), 0u);
}

TEST_F(PosixPlatformTest, EntryTestsTakeTheExactNameAndDoNotFollowLinks) {
  Write("a*b", "x");
  Write("plain", "x");
  ASSERT_EQ(symlink("plain", Path("link").c_str()), 0);
  ASSERT_EQ(symlink("missing", Path("dangling").c_str()), 0);
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  struct Case {
    std::string name;
    bool exists, regular;
  };
  // The wildcard characters are ordinary letters here: "a*b" exists as a file, while "a*" and
  // "a?b" would match it only as masks. A link exists even when its target does not, but it is
  // never a regular file.
  const std::vector<Case> cases = {
      {"a*b", true, true},      {"a*", false, false},    {"a?b", false, false},
      {"plain", true, true},    {"link", true, false},   {"dangling", true, false},
      {"fifo", true, false},    {".", true, false},      {"missing", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(p_->EntryExists(Path(c.name).c_str()), c.exists) << c.name;
    EXPECT_EQ(p_->IsRegularFile(Path(c.name).c_str()), c.regular) << c.name;
  }
  EXPECT_FALSE(p_->EntryExists(""));
  EXPECT_FALSE(p_->IsRegularFile("/dev/null"));
}

TEST_F(PosixPlatformTest, FindFirstWithMasks) {
  Write("b.txt", "bb");
  Write("a.txt", "a");
  Write("c.dat", "cccc");
  // The brackets are part of the name. A shell pattern would read [1] as a set and match "x1", so
  // the mask "x[1]" below shows that only * and ? are special.
  Write("x[1]", "");
  ASSERT_EQ(mkdir(Path("sub").c_str(), 0700), 0);
  ASSERT_EQ(symlink("sub", Path("link").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", Path("dead").c_str()), 0);
  ASSERT_EQ(symlink("c.dat", Path("flink").c_str()), 0);
  ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0600), 0);

  struct Want {
    std::string name;
    int64_t size;
    uint8_t attr;
    EntryKind kind;
  };
  const Want dot = {".", 0, kAttrDirectory, EntryKind::kDirectory};
  const Want dotdot = {"..", 0, kAttrDirectory, EntryKind::kDirectory};
  const Want a = {"a.txt", 1, 0, EntryKind::kRegular};
  const Want b = {"b.txt", 2, 0, EntryKind::kRegular};
  const Want c = {"c.dat", 4, 0, EntryKind::kRegular};
  // A link without a target is still listed, with size 0, since there is nothing to take a size
  // from.
  const Want dead = {"dead", 0, 0, EntryKind::kOther};
  // A link to a file is reported like the file, with the 4 bytes of c.dat and not the length of
  // the link's own text.
  const Want flink = {"flink", 4, 0, EntryKind::kRegular};
  // A link to a directory has a kind of its own and no directory attribute, so a caller that
  // descends by attribute does not follow it, and the 0x2F search still lists it.
  const Want link = {"link", 0, 0, EntryKind::kDirLink};
  const Want pipe = {"pipe", 0, 0, EntryKind::kOther};
  const Want sub = {"sub", 0, kAttrDirectory, EntryKind::kDirectory};
  const Want x1 = {"x[1]", 0, 0, EntryKind::kRegular};
  struct Case {
    std::string mask;
    uint8_t attr;
    std::vector<Want> entries;
  };
  // Entries are expected in name order, although b.txt is written before a.txt. The value 0x2F
  // lacks the directory bit and drops ".", ".." and "sub", even when "sub" is asked for by name.
  // Case matters, so "A.TXT" finds nothing.
  const std::vector<Case> cases = {
      {Path("*"), kAttrAnyFile, {dot, dotdot, a, b, c, dead, flink, link, pipe, sub, x1}},
      {Path("*"), 0x2F, {a, b, c, dead, flink, link, pipe, x1}},
      {Path("*.txt"), kAttrAnyFile, {a, b}},
      {Path("?.dat"), kAttrAnyFile, {c}},
      {Path("*l*"), kAttrAnyFile, {flink, link}},
      {Path("x[1]"), kAttrAnyFile, {x1}},
      {Path("sub"), kAttrAnyFile, {sub}},
      {Path("sub"), 0x2F, {}},
      {Path("nothing*"), kAttrAnyFile, {}},
      {Path("missing/*"), kAttrAnyFile, {}},
      {Path(""), kAttrAnyFile, {}},
      {"*.txt", kAttrAnyFile, {a, b}},  // relative to the current directory
      // Plain names are looked up without reading the directory.
      {Path("a.txt"), kAttrAnyFile, {a}},
      {Path("link"), kAttrAnyFile, {link}},
      {Path("dead"), 0x2F, {dead}},
      {Path("gone.txt"), kAttrAnyFile, {}},
      {Path("A.TXT"), kAttrAnyFile, {}},
      {"c.dat", kAttrAnyFile, {c}},
      {".", kAttrAnyFile, {dot}},
  };
  // The masks without a directory, "*.txt", "c.dat" and ".", are resolved from here.
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.mask);
    DirSearch s;
    DirEntry e;
    std::vector<std::string> names;
    bool more = p_->FindFirst(cs.mask.c_str(), cs.attr, &s, &e);
    EXPECT_EQ(more, !cs.entries.empty());
    size_t i = 0;
    for (; more; more = p_->FindNext(&s, &e), ++i) {
      names.push_back(S(e.name));
      // Surplus entries are counted but not compared, so a search that returns too much fails at
      // the size check below and does not index past the table.
      if (i >= cs.entries.size()) continue;
      const Want& w = cs.entries[i];
      EXPECT_EQ(S(e.name), w.name);
      EXPECT_EQ(e.size, w.size) << w.name;
      EXPECT_EQ(e.attr, w.attr) << w.name;
      EXPECT_EQ(e.kind, w.kind) << w.name;
    }
    EXPECT_EQ(names.size(), cs.entries.size());
    if (!cs.entries.empty()) p_->FindClose(&s);
  }
}

TEST_F(PosixPlatformTest, NestedSearchesRunSideBySide) {
  ASSERT_EQ(mkdir(Path("d1").c_str(), 0700), 0);
  Write("d1/f1", "");
  Write("d1/f2", "");
  Write("g", "");
  DirSearch outer, inner;
  DirEntry e, ie;
  ASSERT_TRUE(p_->FindFirst(Path("*").c_str(), 0x2F, &outer, &e));
  // Without the directory bit "d1" is skipped, and "g" is the only entry of the outer search.
  EXPECT_EQ(S(e.name), "g");
  ASSERT_TRUE(p_->FindFirst(Path("d1/f*").c_str(), 0x2F, &inner, &ie));
  EXPECT_NE(inner.id, outer.id);
  EXPECT_TRUE(p_->FindNext(&inner, &ie));
  EXPECT_EQ(S(ie.name), "f2");
  EXPECT_FALSE(p_->FindNext(&inner, &ie));
  p_->FindClose(&inner);
  // Running the inner search to its end must not move the outer one: it has nothing after "g" and
  // says so, with no entry of d1 mixed in.
  EXPECT_FALSE(p_->FindNext(&outer, &e));
  p_->FindClose(&outer);
  EXPECT_FALSE(p_->FindNext(&outer, &e));  // closed searches end
}

TEST_F(PosixPlatformTest, DirectoriesAndPaths) {
  ASSERT_EQ(mkdir(Path("sub").c_str(), 0700), 0);
  ASSERT_EQ(symlink("sub", Path("link").c_str()), 0);
  EXPECT_EQ(p_->ChDir(dir_.c_str()), kIoOk);
  EXPECT_EQ(S(p_->GetCurrentDir()), dir_);
  // A failed change leaves the current directory as it was; the cases "." and ".." below rely on
  // that.
  EXPECT_EQ(p_->ChDir("missing"), kIoPathNotFound);
  struct Case {
    std::string path, full;
  };
  // Paths are worked out as text and need not exist: in "a/./b/../c" the ".." takes away "b", and
  // at the root it takes away nothing, so "/x/../../y" is "/y".
  const std::vector<Case> cases = {
      {".", dir_},
      {"", dir_},
      {"a/./b/../c", dir_ + "/a/c"},
      {"link/..", dir_},  // textual: the link is not followed
      {"/x/../../y", "/y"},
      {"/", "/"},
      {"//a//b/", "/a/b"},
      {"..", dir_.substr(0, dir_.rfind('/'))},
  };
  for (const Case& c : cases) EXPECT_EQ(S(p_->ExpandPath(c.path.c_str())), c.full) << c.path;
  std::string deep = "/" + std::string(200, 'd') + "/" + std::string(100, 'e');
  // The full path has 1 + 200 + 1 + 100 = 302 characters and is cut to the 255 that a ShortString
  // holds.
  EXPECT_EQ(S(p_->ExpandPath(deep.c_str())).size(), 255u);
}

TEST_F(PosixPlatformTest, ProgramPathAndEnvironment) {
  Write("zk", "#!/bin/sh\n");
  ASSERT_EQ(chmod(Path("zk").c_str(), 0755), 0);
  Write("plain", "");
  ASSERT_EQ(mkdir(Path("bin").c_str(), 0755), 0);
  ASSERT_EQ(symlink("../zk", Path("bin/zk-link").c_str()), 0);
  const char* old_path = getenv("PATH");
  std::string saved = old_path ? old_path : "";
  // The list holds a missing directory, an empty entry, which by custom means the current
  // directory, and the two real ones; the search has to get past the first two.
  setenv("PATH", ("/nonexistent::" + dir_ + ":" + dir_ + "/bin").c_str(), 1);
  // From the root neither the empty PATH entry nor "./zk" leads to the test's file by accident.
  ASSERT_EQ(chdir("/"), 0);
  struct Case {
    std::string argv0, arg0;
  };
  // A bare name is searched along PATH and a name with a slash is not. What is found is given with
  // its links resolved, and what is not found stays as typed.
  const std::vector<Case> cases = {
      {"zk", dir_ + "/zk"},
      {"./zk", "./zk"},  // not found from "/": taken as given
      {"zk-link", dir_ + "/zk"},  // found along PATH as a link: the real file
      {dir_ + "/bin/zk-link", dir_ + "/zk"},
      {dir_ + "/bin/../bin/zk-link", dir_ + "/zk"},
      {"plain", "plain"},  // not executable: taken as given
      {"absent", "absent"},
  };
  for (const Case& c : cases) {
    std::string a0 = c.argv0;
    // The platform gets a writable copy of the name, declared before it so that it lives longer
    // than the platform does.
    char* argv[] = {a0.data(), const_cast<char*>("-del"), nullptr};
    PosixPlatform p(2, argv, in_[0], out_[1]);
    EXPECT_EQ(S(p.Arg(0)), c.arg0);
    // The count leaves out the program name: two argv entries are one argument, and an index past
    // the last gives an empty string.
    EXPECT_EQ(p.ArgCount(), 1);
    EXPECT_EQ(S(p.Arg(1)), "-del");
    EXPECT_EQ(S(p.Arg(2)), "");
  }
  setenv("PATH", saved.c_str(), 1);
  // A process can be started with no argv at all; the name is then empty and the count 0, not -1.
  PosixPlatform none(0, nullptr, in_[0], out_[1]);
  EXPECT_EQ(S(none.Arg(0)), "");
  EXPECT_EQ(none.ArgCount(), 0);

  setenv("ZERKON_TEST_VALUE", "Mixed Case", 1);
  EXPECT_EQ(S(p_->GetEnv("ZERKON_TEST_VALUE")), "Mixed Case");
  // Names are matched by case, as usual on POSIX systems. An unknown name and an unset one both
  // give an empty string.
  EXPECT_EQ(S(p_->GetEnv("zerkon_test_value")), "");
  unsetenv("ZERKON_TEST_VALUE");
  EXPECT_EQ(S(p_->GetEnv("ZERKON_TEST_VALUE")), "");
}

TEST_F(PosixPlatformTest, ClockAndDelay) {
  uint16_t year;
  uint8_t month, day, dow, h, m, s, c;
  p_->GetDate(&year, &month, &day, &dow);
  EXPECT_GE(year, 2020);
  EXPECT_TRUE(month >= 1 && month <= 12 && day >= 1 && day <= 31 && dow <= 6);
  p_->GetTime(&h, &m, &s, &c);
  EXPECT_TRUE(h < 24 && m < 60 && s < 60 && c < 100);
  timespec t0, t1;
  clock_gettime(CLOCK_MONOTONIC, &t0);
  p_->Delay(30);
  clock_gettime(CLOCK_MONOTONIC, &t1);
  // The nanosecond part may be negative and still adds up: from 1.990 s to 2.021 s it is 1000 -
  // 969 = 31 ms.
  double ms = (t1.tv_sec - t0.tv_sec) * 1000.0 + (t1.tv_nsec - t0.tv_nsec) / 1e6;
  // One millisecond less than asked for leaves room for rounding; there is no upper limit, because
  // a busy machine may sleep longer.
  EXPECT_GE(ms, 29.0);
  p_->Sound(1000);  // silent, and harmless
  p_->NoSound();
  EXPECT_EQ(p_->DosVersion(), 0);
}

TEST_F(PosixPlatformTest, PipedConsoleGetsPlainTextAndTracksTheColumn) {
  EXPECT_FALSE(p_->WritesEscapes());
  EXPECT_EQ(p_->WindowWidth(), 80);
  struct Step {
    std::string text;
    int column;
  };
  // The column carries over from step to step: "abc" moves it from 1 to 4, the line feed back to
  // 1, and in "ab\rx" the CR returns to 1 before x makes it 2.
  const std::vector<Step> steps = {{"abc", 4}, {"\n", 1}, {"ab\rx", 2}, {"yz\r\n", 1}, {"", 1}};
  std::string all;
  for (const Step& st : steps) {
    // The colour set here and the ClearToEol after the text must add no bytes to a pipe, which the
    // comparison with the bare text checks.
    p_->SetTextColor(12);
    p_->ConsoleWrite(st.text.data(), static_cast<int>(st.text.size()));
    p_->ClearToEol();
    all += st.text;
    EXPECT_EQ(p_->CursorColumn(), st.column) << st.text;
  }
  EXPECT_EQ(ConsoleOutput(), all);
  // Output larger than the buffer arrives whole and in order.
  std::string big;
  for (int i = 0; i < 10000; ++i) big.push_back(static_cast<char>('a' + i % 26));
  p_->ConsoleWrite(big.data(), static_cast<int>(big.size()));
  std::string got;
  // Text is collected in up to three rounds, which bounds the wait; a lost byte fails the
  // comparison and does not hang the test.
  for (int tries = 0; tries < 3 && got.size() < big.size(); ++tries) got += ConsoleOutput();
  EXPECT_EQ(got, big);
}

TEST_F(PosixPlatformTest, KeyboardThatIsNoTerminalNeverHasAKey) {
  ASSERT_EQ(write(in_[1], "k", 1), 1);
  // A byte is waiting in the pipe, yet the answer is no, because only a terminal counts as having
  // keys; ReadKey still delivers the byte.
  EXPECT_FALSE(p_->KeyPressed());
  EXPECT_EQ(p_->ReadKey(), 'k');
  // This is the last write end, so the next ReadKey meets the end of input and returns 0 where it
  // would otherwise block.
  close(in_[1]);
  in_[1] = -1;
  EXPECT_EQ(p_->ReadKey(), 0);  // end of input

  // Polling reports /dev/null as readable although a read finds only the end, so readiness alone
  // must not be taken for a key.
  int null_fd = open("/dev/null", O_RDONLY);
  PosixPlatform from_null(1, kArgv, null_fd, out_[1]);
  EXPECT_FALSE(from_null.KeyPressed());
  EXPECT_EQ(from_null.ReadKey(), 0);
  close(null_fd);
  // 1000 serves as a number with no open file behind it; both calls must come back with "no key".
  PosixPlatform closed(1, kArgv, 1000, out_[1]);
  EXPECT_FALSE(closed.KeyPressed());
  EXPECT_EQ(closed.ReadKey(), 0);
}

// A pseudo terminal whose slave side the code under test uses.
struct Pty {
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    // The name is set only when all three steps worked, so an empty name tells a test to skip. It
    // is copied because ptsname returns a buffer that a later call may overwrite.
    if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) name = ptsname(master);
  }
  ~Pty() {
    // A test that hangs up the terminal itself leaves -1 here and nothing is closed twice.
    if (master >= 0) close(master);
  }
  // Reads what arrived on the master side within Ms milliseconds.
  std::string Drain(int ms) {
    std::string r;
    pollfd p = {master, POLLIN, 0};
    char buf[256];
    while (poll(&p, 1, ms) > 0) {
      ssize_t n = read(master, buf, sizeof(buf));
      if (n <= 0) break;
      r.append(buf, n);
      // The full wait applies only to the first bytes. After that 20 ms of silence end the call,
      // so Drain(1000) is quick when output arrives and patient when it is late.
      ms = 20;
    }
    return r;
  }
  int master = -1;
  std::string name;
};

TEST(PosixTerminalTest, TerminalConsoleGetsColourEscapes) {
  Pty pty;
  if (pty.name.empty()) GTEST_SKIP() << "no pseudo terminals here";
  int slave = open(pty.name.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  winsize ws = {};
  // A width other than the 80 that a pipe reports proves that the value comes from the terminal.
  ws.ws_col = 100;
  ws.ws_row = 30;
  ioctl(slave, TIOCSWINSZ, &ws);
  {
    // The inner block ends the platform while the slave is still open, so that its closing colour
    // reset can be read from the master.
    PosixPlatform p(1, kArgv, slave, slave);
    EXPECT_TRUE(p.WritesEscapes());
    EXPECT_EQ(p.WindowWidth(), 100);
    struct Case {
      uint8_t colour;
      std::string escape;
    };
    // DOS counts blue as 1 and red as 4, ANSI the other way round: 1 becomes 34 and 12, which is
    // red plus the bright bit 8, becomes 91. Colour 7 is the default and sends a reset.
    const std::vector<Case> cases = {{0, "\x1b[30m"},  {1, "\x1b[34m"},  {6, "\x1b[33m"},
                                     {7, "\x1b[0m"},  {8, "\x1b[90m"},  {12, "\x1b[91m"},
                                     {14, "\x1b[93m"}, {15, "\x1b[97m"}};
    for (const Case& c : cases) {
      p.SetTextColor(c.colour);
      p.ConsoleWrite("x", 1);
      p.ClearToEol();
      p.FlushConsole();
      EXPECT_EQ(pty.Drain(1000), c.escape + "x\x1b[K") << int(c.colour);
    }
    // Each case printed one x, so the column is 1 + 8 = 9; escapes and clearing do not count.
    EXPECT_EQ(p.CursorColumn(), 1 + static_cast<int>(cases.size()));
    // Text cannot act on the terminal: its control characters show as "?";
    // the console's own controls go as they are.
    const std::string text = "a\x1b[8mb\r\n\t\x7f\x01\xe9";
    // ESC becomes one "?" and its "[8m" stays as harmless text; CR, LF, tab, 0x7F and 0x01 make
    // the five after "b", while 0xE9 passes unchanged.
    p.ConsoleWrite(text.data(), static_cast<int>(text.size()));
    p.ConsoleControl("\a\r\n", 3);
    p.FlushConsole();
    EXPECT_EQ(pty.Drain(1000), "a?[8mb?????\xe9\a\r\r\n");  // the pty adds a CR to the LF
    EXPECT_EQ(p.CursorColumn(), 1);
  }
  // The end of the console puts the colours back.
  EXPECT_EQ(pty.Drain(1000), "\x1b[0m");
  close(slave);
}

// The ways out of a program that switched its terminal to key-at-a-time
// mode; each must leave the terminal as it was.
TEST(PosixTerminalTest, RawKeyboardModeIsUndoneOnEveryWayOut) {
  enum class Way { kReturn, kExit, kSignal };
  struct Case {
    Way way;
    int signal;  // 0: an exit code is expected
    int code;
  };
  const std::vector<Case> cases = {
      {Way::kReturn, 0, 0},          {Way::kExit, 0, 3},           {Way::kSignal, SIGINT, 0},
      {Way::kSignal, SIGTERM, 0},    {Way::kSignal, SIGHUP, 0},    {Way::kSignal, SIGQUIT, 0},
      {Way::kSignal, SIGSEGV, 0},    {Way::kSignal, SIGBUS, 0},    {Way::kSignal, SIGFPE, 0},
      {Way::kSignal, SIGABRT, 0}};
  for (const Case& c : cases) {
    Pty pty;
    if (pty.name.empty()) GTEST_SKIP() << "no pseudo terminals here";
    termios before;
    // On Linux the master reports the settings of the slave side, so the parent can compare them
    // before and after without opening the slave.
    ASSERT_EQ(tcgetattr(pty.master, &before), 0);
    // If the terminal did not start in line mode, finding the same state afterwards would prove
    // nothing.
    ASSERT_TRUE(before.c_lflag & ICANON);
    // The child inherits a copy of any unwritten test output, which would appear twice if the
    // child flushed it on its way out.
    fflush(stdout);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The child: a session of its own with the pty as its terminal.
      setsid();
      // Opened by a session leader without O_NOCTTY, the terminal becomes the controlling one; the
      // check after it makes sure that the child is in the foreground.
      int tty = open(pty.name.c_str(), O_RDWR);
      if (tty < 0 || tcgetpgrp(tty) != getpgrp()) _exit(20);
      // Handlers or ignored signals inherited from the test run would change how the child dies,
      // so the defaults are restored before the platform is made.
      for (const Case& k : cases)
        if (k.signal) signal(k.signal, SIG_DFL);
      // No core files of the deliberate crashes.
      struct rlimit no_core = {0, 0};
      setrlimit(RLIMIT_CORE, &no_core);
      // The work sits in a lambda so that a return destroys the platform before _exit, which runs
      // no destructors. The codes from 21 tell which check failed.
      int code = [&] {
        PosixPlatform p(1, kArgv, tty, tty);
        if (p.KeyPressed()) return 21;
        termios raw;
        tcgetattr(tty, &raw);
        // Line editing and echo must be off once the keyboard has been asked, but ISIG stays on so
        // that Ctrl+C still raises SIGINT.
        if (raw.c_lflag & (ICANON | ECHO)) return 22;
        if (!(raw.c_lflag & ISIG)) return 23;
        p.ConsoleWrite("R", 1);
        p.FlushConsole();
        bool key = false;
        // Waits at most 500 times 10 ms, about 5 seconds, so a lost key ends in code 24 and not in
        // a hang.
        for (int i = 0; i < 500 && !key; ++i) {
          key = p.KeyPressed();
          if (!key) usleep(10000);
        }
        if (!key || p.ReadKey() != '\r') return 24;  // Enter arrives as CR
        if (p.KeyPressed()) return 25;
        switch (c.way) {
          case Way::kReturn:
            return 0;  // the destructor puts the terminal back
          case Way::kExit:
            // Exit must not return. If it did, control would run on into raise with signal 0,
            // which does nothing, and the child would end with 26 where 3 is expected.
            p.Exit(3);
          case Way::kSignal:
            raise(c.signal);
            break;
        }
        return 26;
      }();
      // Leaves at once, so that the child neither runs the remaining tests nor the parent's exit
      // routines.
      _exit(code);
    }
    // Wait until the child reports it is in raw mode, then press Enter.
    std::string seen;
    // Enter may be sent only after the "R": in the initial mode the terminal would turn the CR
    // into a line feed and hold it for line input.
    for (int i = 0; i < 50 && seen.find('R') == std::string::npos; ++i) seen += pty.Drain(100);
    EXPECT_NE(seen.find('R'), std::string::npos);
    ASSERT_EQ(write(pty.master, "\r", 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    if (c.signal) {
      EXPECT_TRUE(WIFSIGNALED(status)) << c.signal << " status " << status;
      if (WIFSIGNALED(status)) {
        // The child has to die of the signal itself, not exit with a code, so whoever started the
        // program still sees the true cause.
        EXPECT_EQ(WTERMSIG(status), c.signal);
      }
    } else {
      EXPECT_TRUE(WIFEXITED(status)) << status;
      if (WIFEXITED(status)) {
        EXPECT_EQ(WEXITSTATUS(status), c.code);
      }
    }
    termios after;
    ASSERT_EQ(tcgetattr(pty.master, &after), 0);
    // Only the flags that the key mode switches are compared, and only after waitpid, when the
    // child can no longer change them.
    EXPECT_EQ(after.c_lflag & (ICANON | ECHO), before.c_lflag & (ICANON | ECHO)) << c.code;
    EXPECT_EQ(after.c_iflag & ICRNL, before.c_iflag & ICRNL);
  }
}

// A terminal that hangs up stays readable but yields no keys; once a read
// has found that, no key is reported any more, so a wait for Enter or a
// keyboard flush cannot spin forever.
TEST(PosixTerminalTest, HungUpTerminalReportsNoMoreKeys) {
  Pty pty;
  if (pty.name.empty()) GTEST_SKIP() << "no pseudo terminals here";
  fflush(stdout);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(pty.master);  // only the parent's copy keeps the terminal up
    alarm(10);          // a hang ends the child, not the test run
    setsid();
    // The hang-up also sends SIGHUP to the session leader, which would end the child before it
    // could check the keyboard.
    signal(SIGHUP, SIG_IGN);
    int tty = open(pty.name.c_str(), O_RDWR);
    if (tty < 0) _exit(20);
    int code = [&] {
      PosixPlatform p(1, kArgv, tty, tty);
      if (p.KeyPressed()) return 21;
      p.ConsoleWrite("R", 1);
      p.FlushConsole();
      // Blocks until the hang-up, which gives no key.
      if (p.ReadKey() != 0) return 22;
      // A hung-up terminal keeps polling as readable, so this answer has to come from the end that
      // ReadKey has just met.
      if (p.KeyPressed()) return 23;
      if (p.ReadKey() != 0) return 24;
      return 0;
    }();
    _exit(code);
  }
  std::string seen;
  for (int i = 0; i < 50 && seen.find('R') == std::string::npos; ++i) seen += pty.Drain(100);
  EXPECT_NE(seen.find('R'), std::string::npos);
  // This closes the last master descriptor and is the hang-up itself. It comes after the "R", so
  // the child's first KeyPressed has already seen a working terminal.
  close(pty.master);
  // Keeps the destructor of Pty from closing the same number again.
  pty.master = -1;
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // If the child hung, the alarm would have killed it by signal, and this check fails before an
  // exit code is read.
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
