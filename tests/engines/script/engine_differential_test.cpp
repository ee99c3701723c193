// The script engine and the IRC and batch engine against their reference
// copies (engine_reference.cpp): over generated files of every kind and over
// real files, both must come to the same key, counts, score and names.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engines/script/engine_reference.h"
#include "engines/script/qdxvbs.h"
#include "support/build_flavour.h"
#include "support/k_utils.h"
#include "testlib/fake_platform.h"
#include "testlib/sigfile_builder.h"

namespace {

// Words the two engines look for, written as a script would hold them.
const char* const kWords[] = {
    "Set fso = CreateObject(\"Scripting.FileSystemObject\")",
    "fso.CopyFile WScript.ScriptFullName, \"c:\\x.vbs\"",
    ".CreateTextFile(", ".DeleteFile", ".ExpandEnvironmentStrings(\"%COMSPEC%\")",
    ".GetSpecialFolder(", ".RegWrite", "On Error Resume Next", "Shell.Run",
    "language=\"VBScript.Encode\"", "For Input As #", "FileWrite(", ".Path=",
    "End Sub", "%windir%", ".Send(", "clsid", "ADODB.Stream", "examplebar.com",
    "<html>", "<body>", "document.write(", "<iframe", "<!DOCTYPE HTML PUBLIC",
    "<object classid=", "ctty nul", "Execute(\"", "Execute", "Function", "Function x(",
    "if asc(", "chr(asc(mid(", "elseif chr", "000000000000000", "szBinary",
    "[script]", "n0=on 1:TEXT:*hasta*:#:/msg $nick hi", "on 1:start:", "[levels]",
    "copy /y %0 c:\\", "copy c:\\mirc\\download", "[ctcp_owned]", "@echo off",
    "/dcc send $nick script.ini", "dcc send $1 $2", "dcc send $nick x.vbs",
    "dcc send $nick c:\\windows\\", "dcc send $nick c:\\mirc", "/dcc send $nick hotxxx",
    "=CreateObject(\"Scripting.FileSystemObject\")", "attrib %%i\\script.ini",
    "dcc send $nick c:\\linux\\etc\\passwd", "dccsend$ x.exe", "msg # Coolguy hi $ip on $server $",
    "on 1:text:*gibop*:#:", "//msg Lamer hi $server in port", "HKEY_LOCAL", "CurrentVersion",
    "windows", "fserve", "sockopen", "$mircdir", "*.exe", "system", "mprotectedby4bio2",
    "#w81zdw", "#repro", "*suckme*", "\\love-letter-", "deltree", "autotest", "format c:",
    "del x", "mkdir", "debug", "echo rcx", "attrib", "ctty con", "autoexec.bat",
    "%winbootdir%", "%bat", "copy %0", "type %0", "exist %0", "call", "find \"virus\" x",
    "find \"ab\"", "for %%a in", "(*.bat", "xcopy", "n1=", "GET /default.ida?XXXX",
    "'", ":", "+", "{", "}", ".", "  ", "\t", "a", "x",
};

// Builds one script-like file from the generator's draws. Every choice consumes numbers from the
// shared generator, so adding, removing or reordering a draw changes all later files of the run.
std::string RandomFile(std::mt19937& rng) {
  std::string out;
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const int kinds = 9;
  // Kinds 0 to 3 change the file's shape: many lines, extra line ends, a short cut-off file, or a
  // size near the read buffers. The remaining five stay plain.
  int kind = pick(kinds);
  // Half of the files get a head. Each is at least as long as the offset where the script engine
  // resumes reading, for example 3204 bytes against 3168 for the compound document, so the
  // generated lines are still scanned.
  switch (pick(8)) {  // a head that some files get
    case 0: out += "#@~^AAAAAA=="; break;
    case 1: out += "GET /default.ida?NNNNNNNNNNNNNNNNNNNN HTTP/1.0\n"; break;
    case 2: out += std::string("\xD0\xCF\x11\xE0", 4) + std::string(3200, 'x'); break;
    case 3: out += "MSFT" + std::string(1020, '\0'); break;
    default: break;
  }
  // The engines split lines differently: the script engine ends a line at CR or LF, the IRC engine
  // only at LF. A file with bare CRs is therefore one long line to the latter.
  const char* eols[] = {"\n", "\r\n", "\r", "\n\r", "\n\n"};
  const char* eol = eols[pick(5)];
  int lines = 1 + pick(kind == 0 ? 400 : 60);
  for (int i = 0; i < lines; ++i) {
    int parts = pick(6);
    for (int k = 0; k < parts; ++k) {
      // Out of 20 draws, 12 give a known word, 2 random bytes, 1 a long run, 1 a Ctrl-Z and 4 a
      // blank with lower-case letters.
      int r = pick(20);
      if (r < 12) {
        out += kWords[pick(static_cast<int>(sizeof(kWords) / sizeof(kWords[0])))];
      } else if (r < 14) {
        for (int j = pick(40); j > 0; --j) out += static_cast<char>(rng() & 0xFF);
      } else if (r == 14) {
        // Runs of 200 to 3399 characters cross the 255-character line limit, the 2400-character
        // early stop and the 3000-character limit of the search for a script mark.
        out += std::string(static_cast<size_t>(200 + pick(3200)), static_cast<char>('A' + pick(26)));
      } else if (r == 15) {
        // Ends the text for the IRC engine in the DOS build only; the script engine drops it like
        // other control characters.
        out += '\x1A';
      } else {
        out += ' ';
        for (int j = pick(12); j > 0; --j) out += static_cast<char>('a' + pick(26));
      }
    }
    if (kind == 1 && pick(4) == 0) out += std::string("\r\n");
    out += (pick(10) == 0) ? eols[pick(5)] : eol;
  }
  if (kind == 2) out.resize(std::min<size_t>(out.size(), 40 + static_cast<size_t>(pick(30))));
  // The script reader refills after 16384 bytes and the IRC reader after 16385, so sizes from
  // 16382 to 16387 end just before, on or just after a refill. Doubling reaches the size quickly
  // and the resize makes it exact.
  if (kind == 3) {
    // Sizes around the buffer limits.
    size_t want = (pick(2) ? 16384 : 16385) + static_cast<size_t>(pick(5)) - 2;
    while (out.size() < want) out += out.empty() ? std::string("x") : out;
    out.resize(want);
  }
  return out;
}

class EngineDifferentialTest : public testing::Test {
 protected:
  void SetUp() override {
    // szParam0 is global, so the old value is kept for TearDown to put back.
    saved_param0_ = szParam0;
    szParam0 = kDosBuild ? "C:\\TOOLS\\ZERKON.EXE" : "/opt/zerkon/zerkon";
    AddSigFile(fake_, "wsm", BuildSigFile({SelfTestRecord()}));
    AddSigFile(fake_, "irc", BuildSigFile({SelfTestRecord()}));
  }
  void TearDown() override { szParam0 = saved_param0_; }

  static ShortString Path() { return kDosBuild ? "C:\\WORK\\TEST.VBS" : "/work/test.vbs"; }

  // Both engines of both forms on Data; every difference is a failure.
  void Compare(const std::string& data, const std::string& what) {
    // Each call reuses the same path, so the new data must replace the file of the previous call.
    fake_.AddFile(Str(Path()), data);
    SCOPED_TRACE(what);
    ScriptScanResult a, b;
    ASSERT_EQ(BuildScriptKey(Path(), &a), engine_ref::BuildScriptKey(Path(), &b));
    EXPECT_EQ(Str(a.key), Str(b.key));
    EXPECT_EQ(a.score, b.score);
    EXPECT_EQ(a.chars, b.chars);
    EXPECT_EQ(a.size, b.size);
    // The key was compared above, so only the lookup result is checked here, with and without
    // heuristics.
    for (bool heur : {false, true})
      EXPECT_EQ(Str(ScanScriptFile(Path(), false, heur)),
                Str(engine_ref::ScanScriptFile(Path(), false, heur)));

    IrcScanResult c, d;
    ASSERT_TRUE(BuildIrcKey(Path(), &c));
    // The reference fills d before it falls back to a signature name or appends the character
    // count, so these are the raw scan results.
    engine_ref::ScanIrcScript(Path(), false, &d);
    EXPECT_EQ(Str(c.base_name), Str(d.base_name));
    EXPECT_EQ(Str(c.name_suffix), Str(d.name_suffix));
    EXPECT_EQ(Str(c.key), Str(d.key));
    EXPECT_EQ(c.chars, d.chars);
    EXPECT_EQ(c.hits, d.hits);
    EXPECT_EQ(c.flags, d.flags);
    for (bool key_only : {false, true})
      EXPECT_EQ(Str(ScanIrcScript(Path(), key_only)),
                Str(engine_ref::ScanIrcScript(Path(), key_only)));
    // Both engines must have closed the file on every path taken above.
    EXPECT_EQ(fake_.OpenFiles(), 0);
  }

  FakePlatform fake_;
  ShortString saved_param0_;
};

TEST_F(EngineDifferentialTest, GeneratedFilesGiveTheSameResults) {
  // The fixed seed repeats the same files in each run, so the number in a failure trace is enough
  // to find the file again.
  std::mt19937 rng(18);
  for (int i = 0; i < 3000 && !HasFailure(); ++i) Compare(RandomFile(rng), "generated " + std::to_string(i));
}

TEST_F(EngineDifferentialTest, EdgeFilesGiveTheSameResults) {
  // Covers empty and one-character files, lines at and just past 255 characters, DCC SEND text
  // across or beyond that limit, and read-ahead after "Execute" and "Function". The last literal
  // is split after \x1A because the letters "dcc" would otherwise be read as further hex digits.
  const std::vector<std::string> cases = {
      "", "\n", "\r\n", "\x1A", "x", std::string(255, 'A'), std::string(256, 'a') + "\n",
      std::string(3001, 'a') + "\n[script]\n", "[script]\n" + std::string(300, ':') + "dcc send $nick\n",
      "[script]\n" + std::string(254, 'a') + "::dcc send\n", "Execute\nx(\"y\")\n", "Execute\r\nx\r\n",
      "Function\n\n\nFunction x(\n", "#@~^" + std::string(2000, '@') + "!#$&*",
      "@echo off\nfind \"ab\" x\nfind \"virus1\" y\nfind \"\"\n", "[script]\n\x1A" "dcc send $nick\n",
  };
  for (size_t i = 0; i < cases.size(); ++i) Compare(cases[i], "edge " + std::to_string(i));
}

// Up to Max regular files below Dir, every Step-th one, at most Limit bytes.
void CollectFiles(const std::string& dir, std::vector<std::string>* out, size_t max) {
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  std::vector<std::string> names;
  // Names are gathered and the directory closed before descending, so nested calls do not pile up
  // open handles. Sorting makes the selection independent of readdir's order.
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(n);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) {
    // Nested calls append to the same list, so the maximum holds for the whole walk.
    if (out->size() >= max) return;
    std::string p = dir + "/" + n;
    struct stat st;
    // lstat does not follow links: a linked file or directory matches neither test below, which
    // also rules out endless loops through links.
    if (lstat(p.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) CollectFiles(p, out, max);
    else if (S_ISREG(st.st_mode) && st.st_size < (1 << 20)) out->push_back(p);
  }
}

TEST_F(EngineDifferentialTest, RealFilesGiveTheSameResults) {
  std::vector<std::string> files;
  CollectFiles("/usr/share/doc", &files, 1500);
  if (files.empty()) GTEST_SKIP() << "no files under /usr/share/doc";
  for (const std::string& f : files) {
    std::ifstream in(f, std::ios::binary);
    std::stringstream ss;
    // An empty or unreadable file leaves the stream empty and is compared as empty data.
    ss << in.rdbuf();
    Compare(ss.str(), f);
    if (HasFailure()) break;
  }
}

}  // namespace
