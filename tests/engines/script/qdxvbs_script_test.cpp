#include "engines/script/qdxvbs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engines/script/script_encoder.h"
#include "support/build_flavour.h"
#include "support/k_utils.h"
#include "testlib/fake_platform.h"
#include "testlib/sigfile_builder.h"

namespace {

// A line with one keyword (row 01), so that one more keyword makes a
// keyword part of two numbers, which the key then uses.
const std::string kLead = "fso.CopyFile a, b\n";
// kLead and a line with keyword row 03.
const std::string kTail = kLead + "fso.DeleteFile x\n";
const char kTailKey[] = "0103//89A66EDA";

std::string WithCrLf(const std::string& s) {
  std::string r;
  for (char c : s) {
    if (c == '\n') r += '\r';
    r += c;
  }
  return r;
}

std::string WithCr(const std::string& s) {
  std::string r = s;
  for (char& c : r)
    if (c == '\n') c = '\r';
  return r;
}

std::string Repeat(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

// Encodes Plain the way the Windows Script Encoder writes it, pick index
// from 0: "<", ">", "@" and the characters in Escaped as escape pairs, codes
// of $80 and above as they are.
std::string Encode(const std::string& plain, const std::string& escaped = "") {
  struct Esc {
    char plain, code;
  } const escapes[] = {{'<', '!'}, {'\r', '#'}, {'@', '$'}, {'\n', '&'}, {'>', '*'}};
  std::string out;
  int pick = 0;
  for (char ch : plain) {
    uint8_t c = static_cast<uint8_t>(ch);
    bool done = false;
    if (c == '<' || c == '>' || c == '@' || escaped.find(ch) != std::string::npos) {
      for (const Esc& e : escapes) {
        if (e.plain != ch) continue;
        out += '@';
        out += e.code;
        done = true;
      }
    } else if (c >= 0x80) {
      out += ch;
      done = true;
    } else {
      const uint8_t* table = kScriptEncoderTables[kScriptEncoderPick[pick]];
      for (int e = 0; e < kScriptTableSize && !done; ++e) {
        if (e == '@' || table[e] != c) continue;
        out += static_cast<char>(e);
        done = true;
      }
    }
    EXPECT_TRUE(done) << "cannot encode " << static_cast<int>(c);
    pick = (pick + 1) % kScriptPickCount;
  }
  return out;
}

class ScriptEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_param0_ = szParam0;
    szParam0 = kDosBuild ? "C:\\TOOLS\\ZERKON.EXE" : "/opt/zerkon/zerkon";
  }
  void TearDown() override { szParam0 = saved_param0_; }

  static ShortString Path() {
    return kDosBuild ? "C:\\WORK\\TEST.VBS" : "/work/test.vbs";
  }

  // Scans Data as a file; KeyOnly must give the same key as the scan.
  ScriptScanResult Scan(const std::string& data) {
    fake_.AddFile(Str(Path()), data);
    ScriptScanResult r;
    EXPECT_TRUE(BuildScriptKey(Path(), &r));
    EXPECT_EQ(Str(ScanScriptFile(Path(), true, false)), Str(r.key));
    return r;
  }

  struct Case {
    const char* what;
    std::string data;
    std::string key;
    int score;
  };

  void Check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      ScriptScanResult r = Scan(c.data);
      EXPECT_EQ(Str(r.key), c.key) << c.what;
      EXPECT_EQ(r.score, c.score) << c.what;
    }
  }

  FakePlatform fake_;
  ShortString saved_param0_;
};

TEST_F(ScriptEngineTest, KeysOfFixedScripts) {
  const std::string worm =
      "' a comment line\n"
      "On Error Resume Next\n"
      "Set fso = CreateObject(\"Scripting.FileSystemObject\")\n"
      "fso.DeleteFile \"a.txt\"\n"
      "fso.DeleteFile \"b.txt\"\n"
      "Set ws = CreateObject(\"WScript.Shell\")\n"
      "ws.RegWrite \"HKCU\\Run\", WScript.ScriptFullName ' tail\n";
  const std::string exec =
      "Execute\nF(\"x\")\nFunction F(a)\n"
      "If Asc(a) > 1 Then b = Chr(Asc(Mid(a, 1, 1)))\n"
      "ElseIf Chr(x) Then\n";
  Check({
      {"worm", worm, "1A10114803100D161E//9A381574B8CAB8EA2B7CDBC1", 29},
      {"worm, CR LF", WithCrLf(worm), "1A10114803100D161E//9A381574B8CAB8EA2B7CDBC1", 29},
      {"executed name and its rules", exec, "cyFiaCaMEi//485D817BA542A542A328", 37},
      {"executed name, CR line ends", WithCr(exec), "cyFiaCaMEi//485D817BA542A542A328", 37},
      {"ELSEIF with CHR before it", "Execute F(\"x\")\nChr(1) ElseIf\n", "cyF//485D", 6},
      // The LF of each CR LF is an empty line, which a short "EXECUTE"
      // takes as its continuation: no executed name, nothing else follows.
      {"executed name, CR LF line ends", WithCrLf(exec), "//", 3},
      // The continuation replaces the short line's own text.
      {"short EXECUTE line with a name", "Execute F\n(\"x\")\n", "cy//485D", 8},
      {"no markup, no keywords", "Dim a\nMsgBox \"Hello\"\n", "//", 0},
  });
}

TEST_F(ScriptEngineTest, KeywordHits) {
  Check({
      {"one keyword only: the marker parts stand in", "fso.DeleteFile x\n", "//", 1},
      {"two keywords", kTail, kTailKey, 2},
      // The same keyword on consecutive lines: its number once, its weight
      // and the pending line hash each time.
      {"same keyword twice", kLead + "fso.DeleteFile \"a.txt\"\nfso.DeleteFile \"b.txt\"\n",
       "0103//89A6B8CAB8EA", 3},
      {"same keyword with another between",
       kLead + "fso.DeleteFile \"a.txt\"\nSet f = fso.OpenTextFile(x)\nfso.DeleteFile \"b.txt\"\n",
       "01030C03//89A6B8CAFF01B8EA", 4},
      // Lines of 10 characters or fewer are not searched, but are hashed.
      {"10 characters", kLead + "a.Run(xyz)\n", "//", 1},
      {"11 characters", kLead + "a.Run(xyzw)\n", "0146//89A6FF87", 2},
      {"short line in the hash", kLead + "x\nfso.DeleteFile x\n", "0103//89A66EDA", 2},
      {"comment cut", kLead + "x = 1 ' fso.DeleteFile x\n", "//", 1},
      // Blanks, tabs, control characters and codes above $80 are dropped;
      // lower case is raised; $80 itself stays.
      {"blanks and tab", kLead + "fso . Delete\tFile x\n", kTailKey, 2},
      {"lower case", kLead + "FSO.deletefile X\n", kTailKey, 2},
      {"control characters", kLead + "fso.Delete\x01\x1f" "File x\n", kTailKey, 2},
      {"code $81", kLead + "fso.Delete\x81" "File x\n", kTailKey, 2},
      {"code $80", kLead + "fso.Delete\x80" "File x\n", "//", 1},
      // A line is cut at 255 characters; the rest is a line of its own.
      {"keyword ending at 255", kLead + std::string(246, 'A') + ".RegWrite\n", "010D//89A6FFBF", 6},
      {"keyword across 255", kLead + std::string(250, 'A') + ".RegWrite\n", "//", 1},
      {"15 zeros at 6", "abcd=000000000000000\n", "//", 1},
      {"15 zeros at 5", "abc=000000000000000\n", "//", 0},
      {"SZBINARY", "szBinary\n", "//", 1},
  });
}

TEST_F(ScriptEngineTest, EveryKeywordRowHitsWithItsWeight) {
  // One line per keyword row, in row order; where one keyword holds
  // another, both hit.
  const char* const rows[] = {
      ".COPYFILE", ".CREATETEXTFILE(", ".DELETEFILE", ".EXPANDENVIRONMENTSTRINGS(\"%COMSPEC%\")",
      ".FILEEXISTS(", ".FOUNDFILES.COUNT", ".GETEXTENSIONNAME(", ".GETFOLDER(",
      ".GETPARENTFOLDERNAME(", ".GETSPECIALFOLDER(", ".ISROOTFOLDER=", ".OPENTEXTFILE(",
      ".REGWRITE", "=ACTIVEDOCUMENT.VBPROJECT.VBCOMPONENTS(1).CODEMODULE",
      "=APPLICATION.FILESEARCH", "CREATEOBJECT(", "=CREATEOBJECT(\"SCRIPTING.FILESYSTEMOBJECT\")",
      "=CREATEOBJECT(\"WORD.APPLICATION\")",
      "=NORMALTEMPLATE.VBPROJECT.VBCOMPONENTS(1).CODEMODULE",
      "=WORDOBJ.TEMPLATES(1).VBPROJECT.VBCOMPONENTS(1).CODE",
      "=WSCRIPT.CREATEOBJECT(\"WSCRIPT.SHELL\")", ".SCRIPTFULLNAME", "=WSHSHELL.CREATESHORTCUT",
      "IFDAY(NOW())=", "LOCATION.PATHNAME", "ONERRORRESUMENEXT",
      "OPTIONS.CONFIRMCONVERSIONS=FALSE", "OPTIONS.SAVENORMALPROMPT=FALSE",
      "OPTIONS.VIRUSPROTECTION=FALSE", "WSCRIPT.SCRIPTFULLNAME", "SHELL.RUN",
      "IFLOCATION.PROTOCOL=", "LANGUAGE=\"VBSCRIPT.ENCODE\"", "FINDFIRSTFOLDER(",
      "FINDNEXTFOLDER(", "FORINPUTAS#", "FOROUTPUTAS#", "FORAPPENDAS#",
      ".NORMALTEMPLATE.VBPROJECT.VBCOMPONENTS", "ITEMCOUNT(", "ITEMEXTRACT(", "FILESIZE(",
      "BINARYALLOC(", "FILEOPEN(", "FILEREAD(", "FILEWRITE(", "FILECLOSE(", "ERRORMODE(",
      "INTCONTROL(", "BINARYPEEKSTR(", "FILEITEMIZE(", ".WRITELINE(\"C", ".WRITELINE(\"E01",
      "FILEOUTPUTSTREAM(", "FILEINPUTSTREAM(", "STACK.EMPTY()", ".PATH=", ".RESET()", ".WRITE()",
      "JUDGEMENTDAY", "EXPSTR=EXPSTR&CHR(1", "ENDSUB", ".GETOBJECT(", ".EXECQUERY(", "%COMSPEC%",
      "%WINDIR%", ".REGREAD(", ".COPY(", ".ACTIVEXCOMPONENT", ".RUN(", "ACTIVEXOBJECT(",
      ".FILESYSTEMOBJECT", "OUTLOOKEXPRESS", "CURRENTVERSION", "SENDMAIL(", ".SEND(",
      "00C04FD58A0B", "006008C3FBFC", "CLSID", ".SUBJECT", "REPLACE", "ARRAY", ".ATTACHMENTS.ADD",
      ".RECEIPENTS.ADD", ".ADDRESSLISTS", ".ADDRESSENTRIES", ".COUNT", ".RECEIPTS", "ADODB.STREAM",
      "SHELL.APPLICATION", "EXAMPLEBAR.COM"};
  ASSERT_EQ(sizeof(rows) / sizeof(rows[0]), 91u);
  std::string data;
  for (const char* row : rows) data += std::string("XXXXXXXXXX") + row + "\n";
  Check({{"all rows", data,
          "01020304410506570708090A0B0C0D0E0F101148101213141015161718191A1B1C1D161E1F202122232425"
          "262728292A2B2C2D2E2F303132333435363738393A3B3C3D3E3F404142434445464748494A4B4C4D4E4F5051"
          "52535455565758595A5B//C701B4360F4126DC2E061335D89E1920D688E2D26B357F8ACB314644962",
          251}});
}

TEST_F(ScriptEngineTest, MarkersAndTheMarkerKey) {
  Check({
      // Only the first markup line is tested for markers.
      {"html", "<html>\n<body>\ndocument.write(x)\n<object classid=\"x\">\n", "b//10AA", 2},
      {"doctype", "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\">\n", "//", 10},
      {"WRITE at 1", "Write x\n", "//", 0},
      {"WRITE at 2", "xWrite\n", "b//1511", 2},
      {"group 1 and 3 on one line", "<html><object classid=x>\n", "bci//12321232", 5},
      // "FUNCTION(" counts while no executed name was found.
      {"anonymous function", "function(a){\n", "//B111", 20},
      {"named function, anonymous one", "Execute F(\"x\")\nfunction(a){\n", "cyF//485D", 6},
      // A bare "FUNCTION" takes the next non-empty line.
      {"bare FUNCTION", "Execute F(\"x\")\nFunction\n\n\nF(a)\n", "cyF//485D817B", 26},
      {"bare FUNCTION at the end", "Execute F(\"x\")\nFunction\n\n", "cyF//485D", 6},
      // At the end of the file it still reads one (empty) line.
      {"bare FUNCTION as the last line", "Execute F(\"x\")\nF(a)\nFunction\n", "cyF//485D", 6},
      {"bare FUNCTION run", "Execute F(\"x\")\n" + Repeat("Function\n", 3) + "F(a)\n",
       "cyF//485DB17B", 26},
      // A run of short EXECUTE lines nests: each takes the next as its rest.
      {"EXECUTE run", Repeat("Execute\n", 3) + "F(\"x\")\n",
       "cyFcyEXECUTEFcyEXECUTEEXECUTEF//685D685D685D", 24},
  });
}

TEST_F(ScriptEngineTest, ScoreDecaysAtMultiplesOf666) {
  // 666 characters to the end of the last line; under CR LF the empty line
  // after it is tested again at the same count.
  std::string data = "ws.RegWrite \"HKCU\\Run\", x\n";
  while (666 - static_cast<int>(data.size()) > 60) data += std::string(49, 'y') + "\n";
  data += std::string(666 - data.size() - 1, 'z') + "\n";
  ASSERT_EQ(data.size(), 666u);
  Check({
      {"LF", data, "b//6DB8", 4},
      {"CR LF", WithCrLf(data), "b//6DB8", 3},
      {"two more characters", data + "q\n", "b//6DB8", 4},
  });
  // A score of 1 does not decay.
  data = "fso.DeleteFile x\n";
  while (666 - static_cast<int>(data.size()) > 60) data += std::string(49, 'y') + "\n";
  data += std::string(666 - data.size() - 1, 'z') + "\n";
  Check({{"score 1", data, "//", 1}});
}

TEST_F(ScriptEngineTest, StopsEarlyWithoutMarkupAndScore) {
  std::string fill;
  for (int i = 0; i < 130; ++i) {
    char line[40];
    snprintf(line, sizeof(line), "Hello world, line %04d.\n", i);
    fill += line;  // 24 characters
  }
  ScriptScanResult r = Scan(fill + kTail);
  EXPECT_EQ(Str(r.key), "//");
  EXPECT_EQ(r.chars, 2424);  // not at 2400, at the first line end beyond it
  Check({
      {"markup lifts the stop", "<html>\n" + fill + kTail, "0103//89A66EDA", 4},
      {"a score of 4 lifts the stop", "x.ScriptFullName\n" + fill + kTail, "160103//02D389A66EDA", 12},
  });
}

TEST_F(ScriptEngineTest, StartOffsetsOfTheMagicHeads) {
  struct Magic {
    const char* what;
    std::string head;
    size_t start;
  } const magics[] = {
      {"compound document", Bytes({0xD0, 0xCF, 0x11, 0xE0}), 3168},
      {"type library", "MSFT", 1016},
      {"encoded script", "#@~^", 12},
  };
  for (const Magic& m : magics) {
    // A keyword line (where there is room) and a stray byte before the
    // start must not be read.
    std::string before = m.head;
    if (m.start > 100) before += "\nfso.RegWrite x\n";
    before += std::string(m.start - 1 - before.size(), '\0') + "Q";
    std::string tail = m.head == "#@~^" ? Encode(kTail) : kTail;
    ScriptScanResult r = Scan(before + tail);
    EXPECT_EQ(Str(r.key), kTailKey) << m.what;
    EXPECT_EQ(r.score, 2) << m.what;
    // A file that ends before the start gives nothing.
    r = Scan(m.head + "ab");
    EXPECT_EQ(Str(r.key), "//") << m.what;
    EXPECT_EQ(r.chars, 0) << m.what;
  }
  Check({{"no magic", "MSF" + kTail, kTailKey, 2}});
}

TEST_F(ScriptEngineTest, EncodedScriptsDecodeToThePlainText) {
  const std::string plain =
      "<html>\r\n" + WithCrLf(kTail) + "Set o = CreateObject(\"x\") @ \x90\n" + kLead;
  ScriptScanResult want = Scan(plain);
  struct Case {
    const char* what;
    std::string escaped;
  } const cases[] = {
      {"line ends as they are", ""},
      {"line ends as escape pairs", "\r\n"},
  };
  for (const Case& c : cases) {
    std::string coded = "#@~^AAAAAA==" + Encode(plain, c.escaped);
    ASSERT_NE(coded.substr(12), plain) << c.what;
    ScriptScanResult got = Scan(coded);
    EXPECT_EQ(Str(got.key), Str(want.key)) << c.what;
    EXPECT_EQ(got.score, want.score) << c.what;
    EXPECT_EQ(got.chars, want.chars) << c.what;
  }
  // A plain file that begins "#@~^" decodes to other text.
  Check({{"not encoded", "#@~^AAAAAA==Set fso = CreateObject(\"Scripting.FileSystemObject\")\n"
                         "fso.DeleteFile x\n",
          "//", 0}});
}

TEST_F(ScriptEngineTest, WebRequests) {
  const std::string ida =
      "GET /default.ida?NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN%u9090%u6858%ucbd3 HTTP/1.0\r\n"
      "Content-type: text/xml\r\nX-Obj: CreateObject(fso).RegWrite\r\n"
      "Content-length: 3379\r\n\r\n" +
      std::string(40, 'X') + "\r\n";
  Check({
      // What the 16 lines add to the score is dropped; their keywords stay.
      {"IIS worm request", ida,
       "!IIS!Worm!GET/DEFAULT.IDA0D10//i46B2i46B2iFB3EiFB3E2D34i0000i0000iF82BiF82BiF82BiF82B"
       "iFFA8iFFA8iFFA8iFFA8iFFA8iFFA8",
       0},
      {"other request", "GET /index.html HTTP/1.0\r\nHost: example\r\n\r\n", "//", 0},
      {"not a GET", "POST /default.ida?NNNN HTTP/1.0\r\n", "//", 0},
  });
}

TEST_F(ScriptEngineTest, LongRunsOfReadAheadLinesStayBounded) {
  // The read-ahead nests up to 64 lines deep; the line at that depth is
  // taken without reading ahead.
  ScriptScanResult r = Scan(Repeat("Execute\n", 64) + "F(\"x\")\n");
  EXPECT_EQ(r.score, 372);
  EXPECT_EQ(r.key.size(), 255);
  r = Scan(Repeat("Execute\n", 65) + "F(\"x\")\n");
  EXPECT_EQ(Str(r.key), "//");
  EXPECT_EQ(r.score, 193);

  struct Case {
    const char* what;
    std::string data;
    int score;
    int chars;
  } const cases[] = {
      {"EXECUTE, LF", Repeat("EXECUTE\n", 10000), 29694, 80000},
      {"EXECUTE, CR LF", Repeat("EXECUTE\r\n", 10000), 29940, 80000},
      {"FUNCTION, LF", "<html>\n" + Repeat("FUNCTION\n", 10000), 2, 90007},
      {"FUNCTION, CR LF", "<html>\r\n" + Repeat("FUNCTION\r\n", 10000), 2, 90007},
      {"mixed", Repeat("Execute\nFunction\n\n", 3334), 9895, 56678},
  };
  for (const Case& c : cases) {
    r = Scan(c.data);
    EXPECT_EQ(r.score, c.score) << c.what;
    EXPECT_EQ(r.chars, c.chars) << c.what;
  }
}

TEST_F(ScriptEngineTest, ReportsTheFileSize) {
  const std::string compound = Bytes({0xD0, 0xCF, 0x11, 0xE0});
  struct Case {
    const char* what;
    std::string data;
  } const cases[] = {
      {"empty", ""},
      {"three bytes", "abc"},
      {"read to the end", kTail},
      {"one block exactly", std::string(1024, 'x')},
      {"stopped early", std::string(100000, 'x') + "\n" + std::string(70000, 'y')},
      {"start beyond the end", compound + "ab"},
      {"start inside", compound + std::string(5000, 'z')},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Scan(c.data).size, static_cast<int32_t>(c.data.size())) << c.what;
}

TEST_F(ScriptEngineTest, FileThatDoesNotOpenGivesNothing) {
  ScriptScanResult r;
  EXPECT_FALSE(BuildScriptKey(Path(), &r));
  EXPECT_EQ(Str(ScanScriptFile(Path(), true, true)), "");
  fake_.AddFile(Str(Path()), kTail).open_failures = 1;
  EXPECT_EQ(Str(ScanScriptFile(Path(), true, true)), "");
  EXPECT_EQ(Str(ScanScriptFile(Path(), true, true)), kTailKey);
  EXPECT_EQ(fake_.OpenFiles(), 0);
  EXPECT_EQ(fake_.FileMode(), kFileModeReadWrite);
}

TEST_F(ScriptEngineTest, LooksTheKeyUpInTheWsmFile) {
  // Eight anonymous functions: a score above 150 and a key of the marker
  // hash part alone.
  const std::string high_score = Repeat("function(a){\n", 8);
  const std::string worm = high_score + kTail;
  ScriptScanResult r = Scan(worm);
  EXPECT_EQ(Str(r.key), "0103//09A66EDA");
  EXPECT_EQ(r.score, 162);
  r = Scan(high_score);
  EXPECT_EQ(Str(r.key), "//B111C111C111C111C111C111C111C111");
  EXPECT_EQ(r.score, 160);

  AddSigFile(fake_, "wsm",
             BuildSigFile({SelfTestRecord(), {kTailKey, "VBS.Tail.A"}}));
  struct Case {
    const char* what;
    std::string data;
    bool heur;
    std::string name;
  } const cases[] = {
      {"exact key", kTail, false, "VBS.Tail.A"},
      {"no match, low score", "fso.RegWrite x\nfso.OpenTextFile(y)\n", true, ""},
      {"no match, high score, heuristics", worm, true, "VBS.Unknown.R162"},
      {"no match, high score", worm, false, ""},
      // A key that begins with "//" is not looked up at all.
      {"empty marker part", high_score, true, ""},
  };
  for (const Case& c : cases) {
    fake_.AddFile(Str(Path()), c.data);
    EXPECT_EQ(Str(ScanScriptFile(Path(), false, c.heur)), c.name) << c.what;
  }

  // The file size goes into the lookup.
  AddSigFile(fake_, "wsm", BuildSigFile({SelfTestRecord(), {kTailKey, "VBS.LoveLetter.A"}}));
  fake_.AddFile(Str(Path()), kTail + std::string(1200, ' '));
  EXPECT_EQ(Str(ScanScriptFile(Path(), false, false)), "VBS.LoveLetter.A/1.235");
}

}  // namespace
