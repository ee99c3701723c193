/*
 * Checks the line reader and writer on files held in memory by FakePlatform, which makes itself
 * the current platform when constructed and so has to exist before a file is opened. Reading is
 * checked by a table with a result for each build, because Ctrl-Z ends the text in one of them
 * only. Further tests cover a missing file, a second open on the same reader, and the line ends
 * written.
 */
#include "support/text_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/build_flavour.h"
#include "testlib/fake_platform.h"

namespace {

using Lines = std::vector<std::string>;

// Every line of the text, read the way the signature lookup reads: while
// the reader is not at its end.
Lines ReadAll(FakePlatform& fake, const std::string& data) {
  fake.AddFile("text.txt", data);
  TextReader r;
  EXPECT_EQ(r.Open("text.txt"), kIoOk);
  Lines lines;
  ShortString line;
  // Eof has to be true as soon as the last line is taken, and at once for an empty file; otherwise
  // the ReadLine inside the loop would fail the test.
  while (!r.Eof()) {
    EXPECT_TRUE(r.ReadLine(&line));
    lines.push_back(Str(line));
  }
  // A read at the end must also clear the line, so that a caller does not go on with the text of
  // the line before.
  EXPECT_FALSE(r.ReadLine(&line));
  EXPECT_EQ(line.size(), 0);
  EXPECT_EQ(r.Close(), kIoOk);
  return lines;
}

std::string Repeat(char c, size_t n) { return std::string(n, c); }

TEST(TextReaderTest, LinesAsTheBuildReadsThem) {
  // Ctrl-Z ends the text in the DOS build only.
  const std::string z = "\x1a";
  // A line of 55 characters whose CR is the last byte of the reader's first
  // block and whose LF starts the next.
  std::string across;
  Lines across_lines;
  // 40 lines of 101 bytes make 4040 bytes. The 55 characters after them put the CR at offset 4095
  // and the LF at 4096.
  for (int i = 0; i < 40; ++i) {
    across += Repeat('a', 100) + "\n";
    across_lines.push_back(Repeat('a', 100));
  }
  across += Repeat('b', 55) + "\r\n" + "c\n";
  across_lines.push_back(Repeat('b', 55));
  across_lines.push_back("c");
  ASSERT_EQ(across.find("\r"), 4095u);

  // The long rows show where the cut meets the line end. With 255 characters the CR is already in
  // the skipped rest. With 254 and a CR followed by "y", the CR is kept as character 255 because
  // no LF follows it. Ctrl-Z is still noticed while the rest is skipped, so the DOS build never
  // reaches "next".
  struct Case {
    const char* what;
    std::string data;
    Lines dos, linux_lines;
  } cases[] = {
      {"LF line ends", "a\nb\n", {"a", "b"}, {"a", "b"}},
      {"last line without line end", "a\nb", {"a", "b"}, {"a", "b"}},
      {"CR LF line ends", "a\r\nb\r\n", {"a", "b"}, {"a", "b"}},
      {"only the last CR before LF goes", "a\r\r\n", {"a\r"}, {"a\r"}},
      {"a lone CR is part of the line", "a\rb\n", {"a\rb"}, {"a\rb"}},
      {"empty lines", "\n\r\n", {"", ""}, {"", ""}},
      {"an empty file", "", {}, {}},
      {"Ctrl-Z inside a line", "ab" + z + "cd\nef\n", {"ab"}, {"ab" + z + "cd", "ef"}},
      {"Ctrl-Z first", z + "x", {}, {z + "x"}},
      {"Ctrl-Z after a line end", "a\n" + z + "\n", {"a"}, {"a", z}},
      {"long lines are cut at 255 and their rest skipped", Repeat('x', 300) + "\nnext\n",
       {Repeat('x', 255), "next"}, {Repeat('x', 255), "next"}},
      {"254 characters and CR LF", Repeat('x', 254) + "\r\n", {Repeat('x', 254)},
       {Repeat('x', 254)}},
      {"255 characters and CR LF", Repeat('x', 255) + "\r\n", {Repeat('x', 255)},
       {Repeat('x', 255)}},
      {"a CR as character 255", Repeat('x', 254) + "\r" + "y\n", {Repeat('x', 254) + "\r"},
       {Repeat('x', 254) + "\r"}},
      {"Ctrl-Z in the skipped rest", Repeat('x', 280) + z + "\nnext\n", {Repeat('x', 255)},
       {Repeat('x', 255), "next"}},
      {"CR and LF in two blocks", across, across_lines, across_lines},
  };
  for (const auto& c : cases) {
    // A new platform for each row keeps files and handles of one row out of the next.
    FakePlatform fake;
    EXPECT_EQ(ReadAll(fake, c.data), kDosBuild ? c.dos : c.linux_lines) << c.what;
  }
}

TEST(TextReaderTest, MissingFileReadsAsEmpty) {
  FakePlatform fake;
  TextReader r;
  EXPECT_NE(r.Open("nothing.txt"), kIoOk);
  EXPECT_FALSE(r.IsOpen());
  EXPECT_TRUE(r.Eof());
  // Filled beforehand so that the clearing by the failed read can be seen.
  ShortString line("x");
  EXPECT_FALSE(r.ReadLine(&line));
  EXPECT_EQ(line.size(), 0);
  EXPECT_EQ(r.Close(), kIoOk);
}

TEST(TextReaderTest, ReopeningStartsAtTheBeginning) {
  FakePlatform fake;
  fake.AddFile("one.txt", "first\nsecond\n");
  TextReader r;
  ShortString line;
  ASSERT_EQ(r.Open("one.txt"), kIoOk);
  r.ReadLine(&line);
  // Opens again without closing first. The reader has to give up its old handle itself, which the
  // count of one open file at the end confirms.
  ASSERT_EQ(r.Open("one.txt"), kIoOk);
  EXPECT_TRUE(r.ReadLine(&line));
  EXPECT_EQ(Str(line), "first");
  EXPECT_EQ(fake.OpenFiles(), 1);
}

TEST(TextWriterTest, LinesEndWithTheBuildsLineEnd) {
  FakePlatform fake;
  TextWriter w;
  ASSERT_EQ(w.Create("out.txt"), kIoOk);
  w.WriteLine("one");
  // Write leaves the line open; the WriteLine with empty text then only adds the line end.
  w.Write("two");
  w.WriteLine("");
  w.Close();
  ASSERT_EQ(w.Append("out.txt"), kIoOk);
  w.WriteLine("three");
  w.Close();
  const std::string le = kLineEnd;
  EXPECT_EQ(fake.FileData("out.txt"), "one" + le + "two" + le + "three" + le);
  // The expected text above is built from kLineEnd and would agree with any value of it, so the
  // value is checked separately.
  EXPECT_EQ(le, kDosBuild ? "\r\n" : "\n");
}

}  // namespace
