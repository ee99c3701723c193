// The whole per-file check driven over thousands of generated bad files:
// random bytes, DOS program layouts with random pointer words, texts made of
// the script and IRC engines' keywords and markers, and broken signature
// files. Only what must always hold is asserted: CheckFile returns, the
// files it opened are closed again and its counters move by one file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "engines/executable/qdx_troj.h"
#include "engines/script/qdxvbs.h"
#include "scanner/check_file.h"
#include "scanner/scan_state.h"
#include "scanner_test_util.h"
#include "support/build_flavour.h"
#include "testlib/fake_platform.h"
#include "testlib/sigfile_builder.h"
#include "win32_sample.h"

namespace {

// A small generator with the same sequence on every platform and library.
class Rng {
 public:
  explicit Rng(uint64_t seed) : s_(seed) {}
  uint64_t Next() {
    s_ += 0x9E3779B97F4A7C15ull;
    uint64_t z = s_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // A number in 0..n-1.
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(Next() % n); }
  bool OneIn(uint32_t n) { return Below(n) == 0; }
  uint8_t Byte() { return static_cast<uint8_t>(Next()); }
  template <typename T, size_t N>
  const T& Pick(const T (&a)[N]) {
    return a[Below(N)];
  }

 private:
  uint64_t s_;
};

const char* const kExts[] = {".COM", ".EXE", ".VBS", ".HTM", ".INI", ".BAT", ".TXT", ""};

// Sizes at and around the limits of the check and the engines.
const int64_t kEdgeSizes[] = {0,     1,     2,     3,     4,     5,    31,    32,    33,
                              40,    41,    42,    255,   256,   257,  1024,  1025,  2400,
                              2401,  4096,  5000,  5001,  5002,  6001, 10239, 10240, 10241,
                              16384, 16385, 16386, 65535, 65536, 70000};

// Keywords and markers of the script engine and the IRC and batch engine,
// as they stand in scripts (the engines drop blanks and fold case).
const char* const kTokens[] = {
    // script engine keywords and executed-name rules
    "EXECUTE", "Execute(\"", "execute x(\"", "FUNCTION", "Function x(", "CreateObject(",
    "=CreateObject(\"Scripting.FileSystemObject\")", "WScript.ScriptFullName",
    "On Error Resume Next", ".RegWrite", "if asc(", "chr(asc(mid(", "ElseIf chr",
    "000000000000000", "SZBINARY", "End Sub", ".Attachments.Add", "ADODB.Stream",
    "LANGUAGE=\"VBSCRIPT.ENCODE\"", ".FoundFiles.Count", "GET /default.ida?",
    // markup markers
    "<SCRIPT", "<script language=\"VBScript.Encode\">", "<HTML>", "<BODY>", "IFRAME",
    "document.write", "<!DOCTYPE HTML PUBLIC", "<object classid",
    // IRC marks, rules and worm markers
    "[SCRIPT]", "[script]", "[LEVELS]", "[", "]", "N0=", "n1=", "N12=", "on 1:text:",
    "on 1:start:", "on 1:join:#:{", "on 1:text:*lord*:#:",
    "on 1:FILERCVD:*.*:/dcc send $nick c:\\", "copy /y %0 c:\\", "DCC SEND",
    "/dcc send $nick", " $nick c:\\windows\\", "c:\\mirc\\", "script.ini", ".vbs", ".htm",
    ".exe", ".com", "msg #", " hi $ip on $server $", "//msg", "$server in port", "HI", "*#",
    "#W81ZDW", "join #", "$mircdir", "HKEY", "timer1 60 enable",
    // batch marks and rules
    "@ECHO OFF", "CTTY NUL", "ctty con", "DELTREE", "FORMAT", "DEL ", "MKDIR", "DEBUG",
    "ATTRIB", "FIND \"", "find \"abcdef\"", "find\"x\"", "FOR %%", "COPY %0", "TYPE %0",
    "EXIST %0", "CALL", "XCOPY", "%windir%", "%bat",
    // encoded-script marker and escapes
    "#@~^", "@#", "@&", "@!", "@*", "@$", "@", "^#~@",
    // characters the engines drop, cut at or fold
    "'", "\"", "(", ")", "{", "}", ":", "+", ".", "$", "*", "%", "\t", " ", "\xFF", "\x84",
    "\x94", "\x81", "\x8E",
};

// Ctrl-Z ends a text in the DOS build, so it comes rarely.
const char* const kLineEnds[] = {"\r", "\n", "\r\n", "\n\r", "\r\r\n"};

// Magic first bytes that change how the script engine reads a file.
const std::string kMagics[] = {
    "#@~^", "GET ", "GET /default.ida?NNNN", std::string("\xD0\xCF\x11\xE0", 4), "MSFT",
};

std::string RandomBytes(Rng& rng, size_t size) {
  std::string d(size, '\0');
  for (char& c : d) c = static_cast<char>(rng.Byte());
  return d;
}

// Text of exactly Size bytes made of keywords, markers, filler and line
// ends of every form, with a very long line now and then.
std::string ScriptText(Rng& rng, size_t size) {
  std::string d;
  if (rng.OneIn(4)) d = rng.Pick(kMagics);
  if (rng.OneIn(6)) {
    // One short unit over and over: thousands of "EXECUTE" or "FUNCTION"
    // lines, empty lines, marks.
    std::string unit;
    for (uint32_t n = 1 + rng.Below(3); n > 0; --n) {
      if (!rng.OneIn(3)) unit += rng.Pick(kTokens);
      unit += rng.Pick(kLineEnds);
    }
    while (d.size() < size) d += unit;
    d.resize(size);
    return d;
  }
  while (d.size() < size) {
    switch (rng.Below(12)) {
      case 0:
      case 1:
      case 2:
      case 3:
      case 4:
        d += rng.Pick(kTokens);
        break;
      case 5:
      case 6:
        d += rng.OneIn(60) ? "\x1A" : rng.Pick(kLineEnds);
        break;
      case 7:
        for (uint32_t n = 1 + rng.Below(20); n > 0; --n)
          d += static_cast<char>(0x20 + rng.Below(0x5F));
        break;
      case 8:
        d += static_cast<char>(rng.Byte());
        break;
      case 9:
        if (rng.OneIn(20)) {
          // A line far longer than any line buffer.
          const char* t = rng.Pick(kTokens);
          for (uint32_t n = 300 + rng.Below(20000); n > 0 && d.size() < size; --n) d += t;
        }
        break;
      default:
        d += std::string(1 + rng.Below(3), ' ');
        break;
    }
  }
  d.resize(size);
  return d;
}

// A pointer word that lands near the edges of a file of Size bytes, of the
// 5001-byte buffer or of 16 and 20 bits.
uint16_t PointerWord(Rng& rng, size_t size) {
  const uint32_t fixed[] = {0,      1,      2,      0x1F,   0x20,   0x21,   0xFF,
                            0x100,  0x101,  0x102,  0x1387, 0x1388, 0x1389, 0x1489,
                            0x7FFF, 0x8000, 0xFFF0, 0xFFFD, 0xFFFE, 0xFFFF};
  uint32_t s = static_cast<uint32_t>(size);
  switch (rng.Below(4)) {
    case 0:
      return static_cast<uint16_t>(rng.Pick(fixed));
    case 1:
      // Near the end of the file, with and without the 100h base.
      return static_cast<uint16_t>(s + rng.Below(7) - 3 + (rng.OneIn(2) ? 0x100 : 0));
    case 2:
      // Near the end of the file in paragraphs (EXE header fields).
      return static_cast<uint16_t>(s / 16 + rng.Below(3) - 1);
    default:
      return static_cast<uint16_t>(rng.Next());
  }
}

void PutWord(std::string& d, size_t at, uint16_t w) {
  if (at < d.size()) d[at] = static_cast<char>(w & 0xFF);
  if (at + 1 < d.size()) d[at + 1] = static_cast<char>(w >> 8);
}

void PutBytes(std::string& d, std::initializer_list<int> bytes) {
  size_t i = 0;
  for (int b : bytes) {
    if (i < d.size()) d[i] = static_cast<char>(b);
    ++i;
  }
}

constexpr int kDosLayouts = 11;

// Random bytes of Size beginning with the opening bytes of DOS layout
// Layout (0..kDosLayouts-1), with random pointer words where the layout
// takes them. Registers sometimes disagree, so near misses come too.
std::string DosLayout(Rng& rng, size_t size, int layout) {
  std::string d = RandomBytes(rng, size);
  int r = static_cast<int>(rng.Below(8));
  int s = static_cast<int>(rng.Below(8));
  int r2 = rng.OneIn(8) ? static_cast<int>(rng.Below(8)) : r;
  switch (layout) {
    case 0:  // EXE header
    case 1:
      PutBytes(d, {layout == 0 ? 'M' : 'Z', layout == 0 ? 'Z' : 'M'});
      PutWord(d, 8, PointerWord(rng, size));
      PutWord(d, 20, PointerWord(rng, size));
      PutWord(d, 22, rng.OneIn(2) ? 0 : PointerWord(rng, size));
      break;
    case 2:  // device driver
      PutBytes(d, {0xFF, 0xFF, 0xFF, 0xFF});
      PutWord(d, 6, PointerWord(rng, size));
      PutWord(d, 8, PointerWord(rng, size));
      break;
    case 3:  // MOV r,imm; PUSH r; POP s; CALL s
      PutBytes(d, {0xB8 + r, 0, 0, 0x50 + r2, 0x58 + s, 0xFF, 0xD0 + s});
      PutWord(d, 1, PointerWord(rng, size));
      break;
    case 4:  // PUSH CS; PUSH imm; RETF
      PutBytes(d, {0x0E, 0x68, 0, 0, 0xCB});
      PutWord(d, 2, PointerWord(rng, size));
      break;
    case 5:  // JMP CS:[imm], and the word it points at
    {
      PutBytes(d, {0x2E, 0xFF, 0x26});
      uint16_t p = PointerWord(rng, size);
      PutWord(d, 3, p);
      PutWord(d, static_cast<uint16_t>(p - 0x100), PointerWord(rng, size));
      break;
    }
    case 6:  // JMP short
      PutBytes(d, {0xEB, static_cast<int>(rng.Below(0x100))});
      break;
    case 7:  // PUSH CS; MOV r,imm; PUSH r; RETF
      PutBytes(d, {0x0E, 0xB8 + r, 0, 0, 0x50 + r2, 0xCB});
      PutWord(d, 2, PointerWord(rng, size));
      break;
    case 8:  // PUSH CS; POP AX; ADD AX,imm; PUSH AX; x; RETF
      PutBytes(d, {0x0E, 0x58, 0x05, 0, 0, 0x50, rng.Byte(), 0xCB});
      PutWord(d, 3, PointerWord(rng, size));
      break;
    case 9:  // MOV r,imm; PUSH r; RET
      PutBytes(d, {0xB8 + r, 0, 0, 0x50 + r2, 0xC3});
      PutWord(d, 1, PointerWord(rng, size));
      break;
    default:  // CALL or JMP near
      PutBytes(d, {rng.OneIn(2) ? 0xE8 : 0xE9});
      PutWord(d, 1, PointerWord(rng, size));
      break;
  }
  // Now and then the bytes behind the head are text, as in droppers.
  if (size > 64 && rng.OneIn(4)) d.replace(32, std::string::npos, ScriptText(rng, size - 32));
  return d;
}

int64_t PickSize(Rng& rng) {
  switch (rng.Below(4)) {
    case 0:
    case 1:
      return rng.Pick(kEdgeSizes);
    case 2:
      return rng.Below(2048);
    default:
      return rng.Below(70001);
  }
}

// The size the directory entry gives: mostly the real one; now and then a
// stale or absurd one, as for a file that changed since it was listed.
int64_t ListedSize(Rng& rng, size_t real) {
  if (!rng.OneIn(16)) return static_cast<int64_t>(real);
  const int64_t odd[] = {-1, 0, 31, 32, 41, 5001, 70000, int64_t{3} << 30, int64_t{1} << 32};
  if (rng.OneIn(2)) return rng.Pick(odd);
  return static_cast<int64_t>(real) + static_cast<int64_t>(rng.Below(200)) - 100;
}

// The 32 head bytes of Data as hex pairs: a trojan list key.
std::string HeadKey(const std::string& data) {
  static const char* digits = "0123456789ABCDEF";
  std::string k;
  for (size_t i = 0; i < 32; ++i) {
    unsigned char b = i < data.size() ? static_cast<unsigned char>(data[i]) : 0;
    k += digits[b >> 4];
    k += digits[b & 15];
  }
  return k;
}

// Sets a fake up as the main program leaves it for the scans: the two
// script signature files with the self-test record and a few names, and the
// trojan list with Trojans.
void SetUpScan(FakePlatform& fake, const SigRecords& trojans) {
  ResetScanState();
  AddSigFile(fake, "irc",
             BuildSigFile({SelfTestRecord(), {"Mirc//0000", "Mirc.Test"}, {"//", "Odd"}}));
  AddSigFile(fake, "wsm",
             BuildSigFile({SelfTestRecord(),
                           {"1011//", "VBS.Test"},
                           {"1A1E1F//ABCD", "VBS.LoveLetter"},
                           {"cy//", "VBS.Marker"}}));
  TrojanDone();
  AddSigFile(fake, "trj", BuildSigFile(trojans));
  TrojanInit();
}

class RobustnessTest : public ::testing::Test {
 protected:
  void SetUp() override { SetUpScan(fake_, {}); }
  void TearDown() override { ReleaseScanState(); }

  // Checks Data as a file with extension Ext and the listed Size, under the
  // settings picked by Combo (bit 0 AllFiles, bit 1 Heur, bit 2 deletion).
  // Returns false, with a failure, when something that must hold did not.
  bool CheckOne(const std::string& ext, const std::string& data, int64_t size, int combo,
                const std::string& label) {
    return CheckPath(WorkPath("T" + std::to_string(combo) + ext), data, size, combo, label);
  }
  bool CheckPath(const std::string& name, const std::string& data, int64_t size, int combo,
                 const std::string& label) {
    fake_.AddFile(name, data);
    fake_.ClearConsole();
    AllFiles = (combo & 1) != 0;
    Heur = (combo & 2) != 0;
    DeleteFiles = (combo & 4) != 0;
    const int32_t checked = FilesChecked;
    const int32_t suspicious = SuspiciousFiles;
    const int32_t cleaned = FilesCleaned;
    const double bytes = TotalBytes;

    std::optional<int> exit_code;
    std::string result;
    exit_code = fake_.ExpectExit([&] { result = Str(CheckFile(ShortString(name.c_str()), size)); });

    const std::string where = label + " name=" + name + " size=" + std::to_string(data.size()) +
                              " listed=" + std::to_string(size) +
                              " combo=" + std::to_string(combo) + " result=" + result;
    bool reported = !result.empty() && result[0] != '[';
    bool ok = true;
    auto expect = [&](bool cond, const char* what) {
      if (!cond) {
        ADD_FAILURE() << what << " at " << where;
        ok = false;
      }
    };
    expect(!exit_code.has_value(), "the check ended the program");
    expect(fake_.OpenFiles() == 0, "a file is still open");
    expect(FilesChecked == checked + 1, "FilesChecked did not move by one");
    expect(SuspiciousFiles == suspicious + (reported ? 1 : 0), "SuspiciousFiles is off");
    expect(FilesCleaned - cleaned == ((reported && DeleteFiles) ? 1 : 0), "FilesCleaned is off");
    expect(TotalBytes == bytes + static_cast<double>(size), "TotalBytes is off");
    expect(result.size() <= 255, "result too long");
    return ok;
  }

  FakePlatform fake_;
};

TEST_F(RobustnessTest, RandomBytes) {
  Rng rng(0x5EED0001);
  for (int i = 0; i < 700; ++i) {
    std::string data = RandomBytes(rng, static_cast<size_t>(PickSize(rng)));
    // Some random files begin with a script magic.
    if (rng.OneIn(8)) data.replace(0, std::min(data.size(), size_t{4}), rng.Pick(kMagics), 0, 4);
    if (!CheckOne(kExts[i % 8], data, ListedSize(rng, data.size()), (i / 8) % 8,
                  "random #" + std::to_string(i)))
      return;
  }
}

TEST_F(RobustnessTest, DosLayoutsWithRandomPointers) {
  Rng rng(0x5EED0002);
  for (int i = 0; i < 1100; ++i) {
    int layout = i % kDosLayouts;
    int64_t size = PickSize(rng);
    if (size > 20000 && !rng.OneIn(4)) size %= 6000;  // the layouts matter most near 5001
    std::string data = DosLayout(rng, static_cast<size_t>(size), layout);
    if (!CheckOne(kExts[(i / kDosLayouts) % 8], data, ListedSize(rng, data.size()),
                  (i / (kDosLayouts * 8)) % 8,
                  "layout " + std::to_string(layout) + " #" + std::to_string(i)))
      return;
  }
}

TEST_F(RobustnessTest, ScriptAndIrcTexts) {
  Rng rng(0x5EED0003);
  for (int i = 0; i < 1300; ++i) {
    int64_t size = PickSize(rng);
    if (size > 17000 && !rng.OneIn(4)) size %= 17000;  // big texts are slow to scan
    std::string data = ScriptText(rng, static_cast<size_t>(size));
    if (!CheckOne(kExts[i % 8], data, ListedSize(rng, data.size()), (i / 8) % 8,
                  "text #" + std::to_string(i)))
      return;
  }
}

// A path of exactly Len characters (40..255) below the working directory,
// its file name ending in Ext.
std::string LongPath(size_t len, const std::string& ext) {
  std::string p = WorkPath("");
  while (p.size() + 18 + ext.size() <= len) p += std::string(1, kPathSep) + "D2345678";
  p += kPathSep;
  p += std::string(len - p.size() - ext.size(), 'F');
  return p + ext;
}

// Contents that agree with a row of the built-in Win32 table in size and
// head sum, so that the whole file is read for its CRC: the forged row
// itself, with a changed byte, cut short or behind an EXE mark.
std::string Win32Head(Rng& rng, int64_t* listed) {
  struct Row {
    int32_t size;
    uint32_t crc;
    uint32_t head_sum;
  };
  const Row rows[] = {{56, 0xB24E6480u, 0xE4198753u},
                      {4096, 0x021959DAu, 0x60046000u},
                      {73728, 0x22514827u, 0x26632000u}};
  const Row& row = rng.Pick(rows);
  std::string d = win32_sample::Forge(rng.OneIn(3) ? "MZ" : "", row.size, row.head_sum, row.crc);
  *listed = row.size;
  if (d.empty()) return d;
  switch (rng.Below(4)) {
    case 0:
      d[32 + rng.Below(static_cast<uint32_t>(d.size()) - 32)] ^= 0x55;
      break;
    case 1:
      d.resize(rng.Below(static_cast<uint32_t>(d.size())));
      break;
    default:
      break;
  }
  return d;
}

TEST_F(RobustnessTest, LongAndOddNamesAndWin32Heads) {
  const char* const odd_exts[] = {".",      "..BAT", ".vbs", ".B.HTM", ".EXE.TXT",
                                  ".BATCH", ".COMX", ".HT",  ".OV1",   ".INI."};
  Rng rng(0x5EED0005);
  for (int i = 0; i < 320; ++i) {
    std::string ext = (i % 2) ? rng.Pick(odd_exts) : rng.Pick(kExts);
    size_t len = (i % 3 == 0) ? 240 + rng.Below(16) : 40 + rng.Below(200);
    std::string name = LongPath(len, ext);
    ASSERT_EQ(name.size(), len);
    std::string data;
    int64_t listed = -2;
    switch (i % 4) {
      case 0:
        data = Win32Head(rng, &listed);
        break;
      case 1:
        data = RandomBytes(rng, static_cast<size_t>(PickSize(rng)) % 6000);
        break;
      case 2:
        data = DosLayout(rng, static_cast<size_t>(PickSize(rng)) % 6000, rng.Below(kDosLayouts));
        break;
      default:
        data = ScriptText(rng, static_cast<size_t>(PickSize(rng)) % 6000);
        break;
    }
    if (listed == -2) listed = ListedSize(rng, data.size());
    if (!CheckPath(name, data, listed, (i / 4) % 8, "name #" + std::to_string(i))) return;
  }
}

// A random name line: hex pairs mostly, of odd lengths, lower case and
// broken pairs now and then, up to past 255 characters.
std::string RandomNameLine(Rng& rng) {
  static const char* hex = "0123456789ABCDEFabcdef";
  std::string l;
  size_t n = rng.OneIn(8) ? 250 + rng.Below(20) : rng.Below(80);
  for (size_t i = 0; i < n; ++i) l += hex[rng.OneIn(3) ? rng.Below(22) : rng.Below(16)];
  if (rng.OneIn(6) && !l.empty()) l[rng.Below(static_cast<uint32_t>(l.size()))] = 'G';
  return l;
}

// A key line built from Key: the key itself, a left part with or without
// "//", a long key without "//", or random text.
std::string RandomKeyLine(Rng& rng, const std::string& key) {
  switch (rng.Below(6)) {
    case 0:
      return key;
    case 1: {
      size_t p = key.find("//");
      size_t cut = p == std::string::npos ? key.size() : p;
      return key.substr(0, rng.Below(static_cast<uint32_t>(cut) + 1)) + "//" +
             RandomBytes(rng, rng.Below(30));
    }
    case 2:
      return key.substr(0, rng.Below(static_cast<uint32_t>(key.size()) + 1));
    case 3:
      return std::string(254 + rng.Below(10), 'A');
    case 4:
      return "//" + key;
    default: {
      std::string r = RandomBytes(rng, rng.Below(300));
      for (char& c : r)
        if (c == '\n') c = ' ';
      return r;
    }
  }
}

// A signature file content: valid header lines and records, header lines and
// random bytes or random lines, no header at all, or empty.
std::string RandomSigFile(Rng& rng, const std::string& key) {
  switch (rng.Below(6)) {
    case 0:
      return RandomBytes(rng, rng.Below(3000));
    case 1:
      return BuildSigFileLines({}) + RandomBytes(rng, rng.Below(3000));
    case 2:
      return "";
    case 3:
      return BuildSigFileLines({});
    default: {
      std::vector<std::string> lines;
      for (uint32_t n = rng.Below(12); n > 0; --n) {
        lines.push_back(RandomKeyLine(rng, key));
        lines.push_back(rng.OneIn(3) ? SigNameLine(RandomBytes(rng, rng.Below(60)), rng.Byte())
                                     : RandomNameLine(rng));
      }
      // Now and then a key line without its name line ends the file.
      if (rng.OneIn(3) && !lines.empty()) lines.pop_back();
      return BuildSigFileLines(lines);
    }
  }
}

// Replaces "virscan." + Ext with a random one, or now and then removes it.
void PutSigFile(FakePlatform& fake, Rng& rng, const std::string& ext, const std::string& key) {
  if (rng.OneIn(10))
    fake.Erase(ShortString(("virscan." + ext).c_str()));
  else
    AddSigFile(fake, ext, RandomSigFile(rng, key));
}

// Broken and random signature files behind the script engines and the
// trojan list: a lookup either answers or ends the program with the
// signature error code; it never crashes and leaves no file of its own open.
TEST(RobustnessSigFileTest, RandomSignatureFiles) {
  Rng rng(0x5EED0004);
  const char* const exts[] = {".VBS", ".INI", ".BAT", ".HTM", ".TXT", ".EXE"};
  int exits = 0;
  int answers = 0;
  for (int i = 0; i < 240; ++i) {
    FakePlatform fake;
    SetUpScan(fake, {});
    std::string name = WorkPath(std::string("S") + exts[i % 6]);
    std::string data = ScriptText(rng, 41 + rng.Below(6000));
    fake.AddFile(name, data);
    // The keys the engines make of the file, as material for the records.
    std::string irc_key = Str(ScanIrcScript(ShortString(name.c_str()), true));
    std::string wsm_key = Str(ScanScriptFile(ShortString(name.c_str()), true, false));

    if (rng.OneIn(3)) PutSigFile(fake, rng, "irc", irc_key);
    if (!rng.OneIn(3)) PutSigFile(fake, rng, "wsm", wsm_key);
    std::optional<int> code;
    switch (rng.Below(4)) {
      case 0:  // a record for this file's head with a random name line
        AddSigFile(fake, "trj",
                   BuildSigFileLines({HeadKey(data), RandomNameLine(rng), HeadKey(data)}));
        break;
      case 1:  // a random list
        AddSigFile(fake, "trj", RandomSigFile(rng, HeadKey(data)));
        break;
      default:
        break;
    }
    code = fake.ExpectExit([] { TrojanInit(); });
    if (code.has_value()) {
      EXPECT_EQ(*code, 4) << "trojan list #" << i;
      EXPECT_EQ(fake.OpenFiles(), 0) << "trojan list #" << i;
      TrojanDone();
      ++exits;
      continue;
    }

    AllFiles = rng.OneIn(2);
    Heur = rng.OneIn(2);
    fake.ClearConsole();
    code = fake.ExpectExit(
        [&] { CheckFile(ShortString(name.c_str()), static_cast<int64_t>(data.size())); });
    EXPECT_EQ(FilesChecked, 1) << "#" << i;
    if (code.has_value()) {
      EXPECT_EQ(*code, 9) << "#" << i << " " << fake.Console();
      // Only the checked file itself may still be open: the program ended.
      EXPECT_LE(fake.OpenFiles(), 1) << "#" << i;
      ++exits;
    } else {
      EXPECT_EQ(fake.OpenFiles(), 0) << "#" << i;
      ++answers;
    }
    ReleaseScanState();
  }
  // Both ways were taken.
  EXPECT_GT(exits, 20);
  EXPECT_GT(answers, 20);
}

}  // namespace
