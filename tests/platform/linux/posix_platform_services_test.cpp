// The POSIX forms of the utility routines' services: write-open, directories,
// drive sizes, starting programs, line input and the console's attribute and
// cursor bookkeeping.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/linux/posix_platform.h"

namespace {

// Drives PosixPlatform in two settings: a fixture gives each test its own temporary directory and
// two pipes in place of keyboard and console, and a last test runs the class on a pseudo terminal
// of 80 by 25. Tests act through the platform and check the effect from outside, with
// std::filesystem, plain file reads or the far end of the pipe. Console text is flushed before it
// is read back. The platform borrows the pipe ends, so it is made after them and deleted before
// they are closed.
char kName[] = "zerkon";
char* kArgs[] = {kName, nullptr};

std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

class PosixServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/zerkon_services_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    ASSERT_EQ(pipe(in_), 0);
    ASSERT_EQ(pipe(out_), 0);
    // The test itself holds the write end, so a blocking read of the empty pipe would wait
    // forever; now it returns -1 and ends the loop in ConsoleOutput.
    fcntl(out_[0], F_SETFL, O_NONBLOCK);
    p_ = new PosixPlatform(1, kArgs, in_[0], out_[1]);
  }
  void TearDown() override {
    delete p_;
    // A test that closes an end early stores -1 there, which keeps its old number from being
    // closed a second time.
    for (int fd : {in_[0], in_[1], out_[0], out_[1]})
      if (fd >= 0) close(fd);
    std::filesystem::remove_all(dir_);
  }
  ShortString Path(const std::string& name) const { return ShortString((dir_ + "/" + name).c_str()); }
  std::string ConsoleOutput() {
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
  PosixPlatform* p_ = nullptr;
};

TEST_F(PosixServicesTest, OpenWriteKeepsTheRestAndNeedsTheFile) {
  { std::ofstream(dir_ + "/f.bin") << "0123456789"; }
  FileHandle f;
  ASSERT_EQ(p_->OpenWrite(Path("f.bin"), &f), kIoOk);
  EXPECT_EQ(p_->Write(f, "ab", 2), kIoOk);
  EXPECT_EQ(p_->Seek(f, 8), kIoOk);
  EXPECT_EQ(p_->Write(f, "XYZ", 3), kIoOk);
  p_->Close(&f);
  // "ab" replaces bytes 0 and 1, then "XYZ" from offset 8 replaces two bytes and adds one: 10
  // bytes become 11.
  EXPECT_EQ(Slurp(dir_ + "/f.bin"), "ab234567XYZ");
  EXPECT_EQ(p_->OpenWrite(Path("none"), &f), kIoFileNotFound);
  EXPECT_FALSE(f.IsOpen());
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/none"));
  ASSERT_EQ(mkdir((dir_ + "/d").c_str(), 0777), 0);
  EXPECT_EQ(p_->OpenWrite(Path("d"), &f), kIoAccessDenied);
}

TEST_F(PosixServicesTest, MkDirAndDriveSizes) {
  EXPECT_EQ(p_->MkDir(Path("new")), kIoOk);
  EXPECT_TRUE(std::filesystem::is_directory(dir_ + "/new"));
  EXPECT_EQ(p_->MkDir(Path("new")), kIoAccessDenied);
  EXPECT_EQ(p_->MkDir(Path("no/such")), kIoFileNotFound);
  EXPECT_GT(p_->DiskSize(0), 0);
  EXPECT_GE(p_->DiskFree(0), 0);
  EXPECT_LE(p_->DiskFree(0), p_->DiskSize(0));
  // Drive 0 has sizes, while 1 and 3 have none and give -1, which cannot be mistaken for a full
  // disk with 0 bytes free.
  EXPECT_EQ(p_->DiskSize(3), -1);
  EXPECT_EQ(p_->DiskFree(1), -1);
}

TEST_F(PosixServicesTest, ExecStartsTheProgramWithoutAShell) {
  if (access("/usr/bin/touch", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/touch";
  // Shell characters are part of the words: no expansion, no second command.
  std::string a = dir_ + "/a$(id);b";
  std::string c = dir_ + "/c";
  // The tail is split at blanks: the double space and the one at the end add no name, and
  // "$(id);b" stays inside the first word.
  EXPECT_EQ(p_->Exec("/usr/bin/touch", ShortString((a + "  " + c + " ").c_str())), kIoOk);
  EXPECT_TRUE(std::filesystem::exists(a));
  EXPECT_TRUE(std::filesystem::exists(c));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator()), 2);
  // The program is not looked up along PATH, and an empty name starts nothing.
  EXPECT_EQ(p_->Exec("touch", ShortString((dir_ + "/d").c_str())), kIoFileNotFound);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/d"));
  EXPECT_EQ(p_->Exec("", "x"), kIoFileNotFound);
  EXPECT_EQ(p_->Exec(ShortString((dir_ + "/missing").c_str()), ""), kIoFileNotFound);
}

TEST_F(PosixServicesTest, ReadLineUntilTheInputEnds) {
  const char text[] = "first line\r\nsecond\nlast";
  ASSERT_EQ(write(in_[1], text, sizeof(text) - 1), static_cast<ssize_t>(sizeof(text) - 1));
  // With the last write end closed, the reader finds the end of input after "last" instead of
  // waiting for more.
  close(in_[1]);
  in_[1] = -1;
  ShortString line;
  EXPECT_TRUE(p_->ReadLine(&line));
  EXPECT_EQ(std::string(line.c_str()), "first line");
  EXPECT_TRUE(p_->ReadLine(&line));
  EXPECT_EQ(std::string(line.c_str()), "second");
  EXPECT_FALSE(p_->KeyboardEnded());
  // A last line without a line end still counts as a line; only the call after it returns false,
  // with the string emptied.
  EXPECT_TRUE(p_->ReadLine(&line));
  EXPECT_EQ(std::string(line.c_str()), "last");
  EXPECT_TRUE(p_->KeyboardEnded());
  EXPECT_FALSE(p_->ReadLine(&line));
  EXPECT_TRUE(line.empty());
  EXPECT_EQ(p_->ReadKey(), 0);
}

TEST_F(PosixServicesTest, PipedConsoleKeepsTheAttributeAndRowWithoutEscapes) {
  EXPECT_EQ(p_->TextAttr(), 7);
  p_->SetTextAttr(0x1E);
  EXPECT_EQ(p_->TextAttr(), 0x1E);
  // Only the low four bits change: 0x1E with colour 4 gives 0x14, background 1 kept.
  p_->SetTextColor(4);
  EXPECT_EQ(p_->TextAttr(), 0x14);
  p_->GotoXY(5, 5);  // no terminal: the cursor cannot move
  EXPECT_EQ(p_->CursorRow(), 1);
  p_->ConsoleWrite("a\nb\n", 4);
  // The row starts at 1 and two line feeds make it 3, so the ignored GotoXY left no trace in the
  // count.
  EXPECT_EQ(p_->CursorRow(), 3);
  p_->SetTextMode(3);
  uint16_t ax = 0x1A00, bx = 0x0010;
  p_->VideoBios(&ax, &bx);  // no video BIOS: the registers stay
  EXPECT_EQ(ax, 0x1A00);
  EXPECT_EQ(bx, 0x0010);
  int left = -1, top = -1;
  p_->WindowOrigin(&left, &top);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(top, 0);
  EXPECT_EQ(ConsoleOutput(), "a\nb\n");
}

TEST(PosixServicesTerminalTest, CursorAndAttributeEscapes) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) GTEST_SKIP() << "no pseudo terminals";
  int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  // The size must be set before the platform is made; column 81 and row 26 below are outside
  // because of it.
  winsize ws = {};
  ws.ws_col = 80;
  ws.ws_row = 25;
  ioctl(slave, TIOCSWINSZ, &ws);
  auto drain = [&] {
    std::string r;
    pollfd p = {master, POLLIN, 0};
    char buf[256];
    while (poll(&p, 1, 200) > 0) {
      ssize_t n = read(master, buf, sizeof(buf));
      if (n <= 0) break;
      r.append(buf, n);
    }
    return r;
  };
  {
    PosixPlatform p(1, kArgs, slave, slave);
    p.GotoXY(3, 4);
    p.GotoXY(0, 1);   // outside the window: ignored
    p.GotoXY(81, 1);
    p.GotoXY(1, 26);
    EXPECT_EQ(p.CursorColumn(), 3);
    EXPECT_EQ(p.CursorRow(), 4);
    p.SetTextAttr(0x1E);
    p.SetTextAttr(0x40);
    p.SetTextAttr(7);
    p.FlushConsole();
    // The position goes out row first. In 0x1E, colour 14 becomes 93 and background 1 becomes 44,
    // as DOS blue is 1 and ANSI blue is 4; 0x40 gives 30 and 41, and 7 is a plain reset.
    EXPECT_EQ(drain(), "\x1b[4;3H\x1b[93;44m\x1b[30;41m\x1b[0m");
    // Past the last row the screen scrolls: the cursor stays on row 25.
    for (int k = 0; k < 30; ++k) p.ConsoleControl("\n", 1);
    // Row 4 plus 30 line feeds would be 34; the count stops at the window's height.
    EXPECT_EQ(p.CursorRow(), 25);
    p.FlushConsole();
  }
  drain();
  close(slave);
  close(master);
}

}  // namespace
