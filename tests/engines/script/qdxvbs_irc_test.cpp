/*
 * Runs ScanIrcScript over small scripts and batch files held in a FakePlatform and compares the
 * key or the name it returns with fixed values. A test puts its lines in place with Write, then
 * calls Scan: with key_only it gets the key built from the matching lines, otherwise the name,
 * from the rules or else from a lookup of the key. Counted builds the expected name from text_, so
 * Write has to come first. Tests that can reach the lookup set up a signature file beforehand,
 * since a lookup without one would end the program.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engines/script/qdxvbs.h"
#include "support/build_flavour.h"
#include "testlib/fake_platform.h"
#include "testlib/sigfile_builder.h"

namespace {

// Scripts are written into the fake as lines; the fixture's Write joins
// them with LF (or CR LF) and hands back the path.
class IrcScanTest : public testing::Test {
 protected:
  static std::string WorkDir() { return kDosBuild ? "C:\\WORK\\" : "/work/"; }

  // A signature file with its two header lines only: no record matches a
  // non-empty key.
  void AddEmptySignatureFile() {
    // With this header-only file a lookup can complete, and a script without a rule-made name ends
    // with an empty result.
    fake_.AddFile(WorkDir() + "virscan.irc",
                  std::string("IRC signatures") + kLineEnd +
                      "Internal DB Version 3.01 # test" + kLineEnd);
  }

  std::string Write(const std::vector<std::string>& lines,
                    const char* eol = "\n") {
    text_.clear();
    for (const std::string& l : lines) text_ += l + eol;
    fake_.AddFile(Path(), text_);
    return Path();
  }

  static std::string Path() { return WorkDir() + "test.mrc"; }

  // ScanIrcScript on Path; a test fails when the scan ended the program.
  std::string Scan(bool key_only = false) {
    std::string result;
    auto code = fake_.ExpectExit([&] {
      result = Str(ScanIrcScript(Path().c_str(), key_only));
    });
    // The streamed text is evaluated when the check fails, that is, when code holds a value, so
    // *code is not read from an empty result.
    EXPECT_FALSE(code.has_value()) << "the scan ended the program: " << *code
                                   << "\n" << fake_.Console();
    EXPECT_EQ(fake_.OpenFiles(), 0);
    return result;
  }

  // Name + "." + the characters counted from the first line on (where the
  // script marks of these tests stand).
  std::string Counted(const std::string& name) const {
    // text_ holds the line ends as well, so the number fits a scan that counts from the first line
    // and reads to the end of the file. A script whose mark stands later needs its own sum, as in
    // ScriptMarkMustStandWithinTheFirstCountedLines.
    return name + "." + std::to_string(text_.size());
  }

  FakePlatform fake_;
  std::string text_;
};

// Gives the name Mirc.Phage by itself, so behind a mark it shows whether the scan accepted the
// mark and went on to the rules.
const char* const kPhageLine = "/dcc send $nick c:\\sexyphage";

// A mIRC worm script: a name rule replaced by a later one, a trigger word,
// an attribute trick and a //msg family word.
const std::vector<std::string> kWormScript = {
    "[script]",
    "n0=on 1:JOIN:#:/dcc send $nick c:\\sexyphage.exe",
    "n1=on 1:TEXT:*hasta*:#:/msg $nick hasta la vista",
    "",
    "n2=/run attrib +r script.ini",
    "n3=//msg Coolguy hi $server in port",
};
// Four parts of eight characters, for n0 to n3 in order: characters 4 to 7 of the normalised line,
// then four hex digits of its hash. The n2 line becomes N2=/RUNATTRIBRSCRIPTINI, so its part
// starts with /RUN and ends with C008.
const char* const kWormKey = "ON1J48C6ON1T84F1/RUNC008//MS6983";

// A batch file: deletion, formatting, a FIND with a quoted word, a loop
// that copies itself, a CALL.
const std::vector<std::string> kBatchFile = {
    "@echo off",
    "ctty nul",
    "deltree /y c:\\dos",
    "format c: /u /autotest",
    "find \"Worm\" %0 > nul",
    "for %%f in (*.bat) do copy %0 %%f",
    "call %windir%\\x.bat",
};
// The number behind dt is the hit counter in hex, 01 at DELTREE and 02 at AUTOTEST. The 0C ahead
// of FORMAT's part is bit 8 for FORMAT joined with bit 4, which the deletion line left set. The
// FIND line is cut to WORM"%0>NUL, whose characters 4 to 7 are M"%0, and that gives the part
// behind the f.
const char* const kBatchKey =
    "TREE1E46dt01dTREE1E46"          // DELTREE, and DEL in it
    "MATC7900dt020CMATC7900"         // AUTOTEST, then FORMAT with the flags
    "D\"WO6C54fM\"%01B94"            // FIND, then the line cut behind it
    "c%%FI980D%%FI980D%%FI980D"      // COPY %0, FOR %%, (*.BAT
    "L%WI6E39lL%WI6E39";             // %WINDIR%, CALL

TEST_F(IrcScanTest, FileThatDoesNotOpenGivesNothingWithoutALookup) {
  // No signature file either: a lookup would end the program.
  EXPECT_EQ(Scan(), "");
  EXPECT_EQ(Scan(true), "");
}

TEST_F(IrcScanTest, KeysOfFixedScriptsInFull) {
  AddEmptySignatureFile();
  struct Case {
    const char* what;
    const std::vector<std::string>* lines;
    const char* key;
    std::string name;  // without the count
  };
  const std::vector<Case> cases = {
      {"worm script", &kWormScript, kWormKey, "Mirc.Hasta.Coolguy"},
      {"batch file", &kBatchFile, kBatchKey, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write(*c.lines);
    EXPECT_EQ(Scan(true), c.key);
    EXPECT_EQ(Scan(), c.name.empty() ? "" : Counted(c.name));
  }
}

// CR is dropped from the line but counted, so the keys agree while the six line ends add six to
// the number in the name.
TEST_F(IrcScanTest, CrLfAndLfGiveTheSameKeyAndCountTheirCharacters) {
  AddEmptySignatureFile();
  for (const char* eol : {"\n", "\r\n"}) {
    SCOPED_TRACE(eol[0] == '\r' ? "CR LF" : "LF");
    Write(kWormScript, eol);
    EXPECT_EQ(Scan(true), kWormKey);
    EXPECT_EQ(Scan(), Counted("Mirc.Hasta.Coolguy"));
  }
}

TEST_F(IrcScanTest, CtrlZEndsTheScriptInTheDosBuildOnly) {
  AddEmptySignatureFile();
  Write(kWormScript);
  std::string head = text_;
  text_ += "\x1a" "n9=join #kosovo\n";
  fake_.AddFile(Path(), text_);
  if constexpr (kDosBuild) {
    // The DOS build stops in front of the Ctrl-Z and does not count it, so the number is the
    // length of the text before it.
    EXPECT_EQ(Scan(), "Mirc.Hasta.Coolguy." + std::to_string(head.size()));
    EXPECT_EQ(Scan(true), kWormKey);
  } else {
    // Ctrl-Z vanishes from the line as a control byte, N9=JOIN#KOSOVO is scanned like the lines
    // before it, and the count takes in the Ctrl-Z too.
    EXPECT_EQ(Scan(), Counted("Mirc.Hasta.Coolguy.Kosovo"));
    EXPECT_EQ(Scan(true), std::string(kWormKey) + "JOIN1C67");
  }
}

TEST_F(IrcScanTest, ScriptMarkMustStandWithinTheFirstCountedLines) {
  AddEmptySignatureFile();
  struct Case {
    const char* what;
    int fillers;            // lines before the mark
    std::string filler;
    std::string mark;
    bool found;
  };
  // The LF brings this filler to 3000 characters, which still lets the mark behind it be found;
  // one more x makes 3001 and the mark is missed.
  const std::string long_line(2999, 'x');
  const std::vector<Case> cases = {
      {"section header", 0, "", "[script]", true},
      {"mark inside a line", 0, "", "x[script]y", true},
      {"on text in line 9", 8, "; filler", "on 1:text:*:#:{", true},
      {"on text in line 10", 9, "; filler", "on 1:text:*:#:{", false},
      {"on start in line 14", 13, "; filler", "on 1:start:{", false},
      {"download copy in line 14", 13, "; filler",
       "copy c:\\mirc\\download", true},
      {"download copy in line 16", 15, "; filler",
       "copy c:\\mirc\\download", false},
      {"section line after 15 others", 15, "; filler", "[levels]", true},
      {"section line after 16 others", 16, "; filler", "[levels]", false},
      {"N...= lines are not counted", 30, "n1=", "on 1:text:*:#:{", true},
      {"batch mark in line 9", 8, "rem", "@echo off", true},
      {"batch mark in line 10", 9, "rem", "ctty nul", false},
      {"3000 characters in a line", 1, long_line, "[script]", true},
      {"3001 characters in a line", 1, long_line + "x", "[script]", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> lines(c.fillers, c.filler);
    lines.push_back(c.mark);
    lines.push_back(kPhageLine);
    Write(lines);
    if (!c.found) {
      EXPECT_EQ(Scan(), "");
      EXPECT_EQ(Scan(true), "");
      continue;
    }
    // The count runs from the mark's line on.
    size_t mark_at = text_.size() - c.mark.size() - std::string(kPhageLine).size() - 2;
    // With [script] as the mark this is 8 + 28 characters and two LFs, so Mirc.Phage.38, however
    // many fillers stand in front.
    EXPECT_EQ(Scan(), "Mirc.Phage." + std::to_string(text_.size() - mark_at));
  }
}

TEST_F(IrcScanTest, EmptyLinesRestartTheLineCount) {
  AddEmptySignatureFile();
  std::vector<std::string> lines(9, "; filler");
  lines.push_back("");
  lines.insert(lines.end(), 8, "; filler");
  lines.push_back("on 1:text:*:#:{");
  lines.push_back(kPhageLine);
  Write(lines);
  EXPECT_EQ(Scan().rfind("Mirc.Phage.", 0), 0u);
}

// Runs each body behind [script] and again behind @echo off. Both kinds share the name rules and
// the worm markers, while the dropper, self-copy, msg family, trigger word and hit suffix rules
// apply to mIRC scripts.
TEST_F(IrcScanTest, BatchFilesSkipTheScriptOnlyRules) {
  AddEmptySignatureFile();
  // One hit per line, so ten reach the threshold for the .Bat suffix and nine do not. With .Batch
  // already in the name no second .Bat is added, and without a name the hits add nothing.
  const std::vector<std::string> attribs(10, "attrib x");
  struct Case {
    const char* what;
    std::vector<std::string> body;
    const char* as_script;  // name without the count, "" for nothing
    const char* as_batch;
  };
  auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const std::vector<Case> cases = {
      {"dropper", {"dcc send $2 c:\\evil.com"}, "Mirc.Generic.COM-Dropper", ""},
      {"self-copy", {"run copy /y %0 c:\\x"}, "Mirc.Generic.Batch", ""},
      {"msg family", {"/msg #Tooth hi $ip on $server $"},
       "Mirc.Generic.Tooth", ""},
      {"trigger word", {"on 1:text:*hasta*:#:/msg $nick bye"},
       "Mirc.Generic.Hasta", ""},
      {"trigger word not listed", {"on 1:text:*hello*:#:/msg $nick bye"}, "", ""},
      {"trigger word too short", {"on 1:text:*gak*:#:/msg $nick bye"}, "", ""},
      {"//msg family", {"//msg Coolguy hi $server in port"},
       "Mirc.Generic.Coolguy", ""},
      {"//msg family needs its hi behind it",
       {"hi there //msg Coolguy hi $server in port"}, "", ""},
      {"worm marker", {"join #kosovo"}, "Mirc.Generic.Kosovo",
       "Mirc.Generic.Kosovo"},
      {"name rule", {kPhageLine}, "Mirc.Phage", "Mirc.Phage"},
      {"name and 10 hits", with({kPhageLine}, attribs), "Mirc.Phage.Bat",
       "Mirc.Phage"},
      {"name and 9 hits",
       with({kPhageLine}, std::vector<std::string>(9, "attrib x")),
       "Mirc.Phage", "Mirc.Phage"},
      {"name, .Batch and 10 hits",
       with({"run copy /y %0 c:\\x", kPhageLine}, attribs),
       "Mirc.Phage.Batch", "Mirc.Phage"},
      {"10 hits without a name", attribs, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool batch : {false, true}) {
      SCOPED_TRACE(batch ? "batch file" : "mIRC script");
      Write(with({batch ? "@echo off" : "[script]"}, c.body));
      std::string name = batch ? c.as_batch : c.as_script;
      EXPECT_EQ(Scan(), name.empty() ? "" : Counted(name));
    }
  }
}

TEST_F(IrcScanTest, DropperExtensionLeadsTheKey) {
  AddEmptySignatureFile();
  Write({"[script]", "n0=on 1:join:#:/dcc send $2 c:\\x\\evil.com",
         "n1=/dcc send $2 c:\\x\\evil.exe"});
  // The dropper line's part twice (the rule, then the suspicious line),
  // the extension in front; the second line is only suspicious.
  EXPECT_EQ(Scan(true), "COMON1J9238ON1J9238/DCCA51E");
  EXPECT_EQ(Scan(), Counted("Mirc.Generic.COM-Dropper"));
}

TEST_F(IrcScanTest, LaterNameRulesReplaceEarlierOnesButPasswdOnlyNames) {
  AddEmptySignatureFile();
  struct Case {
    std::vector<std::string> body;
    const char* name;
  };
  const char* passwd = "/dcc send $nick c:\\unix\\etc\\passwd";
  const std::vector<Case> cases = {
      {{"dcc send $nick c:\\linux\\etc\\passwd"}, "Mirc.Passwd"},
      {{passwd}, "Mirc.Passwd"},
      {{kPhageLine, passwd}, "Mirc.Phage"},
      {{passwd, kPhageLine}, "Mirc.Phage"},
      {{std::string(kPhageLine) + " | " + passwd}, "Mirc.Phage"},
      {{kPhageLine, "/dcc send $nick c:\\mirc\\x"}, "Mirc.MircDropper"},
      {{"on 1:text:*8690*:#:/protect $nick"}, "Mirc.Generic.Unable"},
      {{kPhageLine, "on 1:text:*8690*:#:/protect $nick"}, "Mirc.Phage.Unable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines = {"[script]"};
    lines.insert(lines.end(), c.body.begin(), c.body.end());
    Write(lines);
    EXPECT_EQ(Scan(), Counted(c.name));
  }
}

// Holds the rule tables to their text: a changed pattern or row order shows as a wrong name. Each
// line has its own two-line script, so rules cannot help each other across lines. A suffix or
// marker without a name rule stands behind Mirc.Generic.
TEST_F(IrcScanTest, EveryNameSuffixAndMarkerRowNamesItsLine) {
  AddEmptySignatureFile();
  struct Case {
    const char* line;
    const char* name;  // without the count
  };
  const Case cases[] = {
      // Name rules, in table order (a later row wins on the same line).
      {"/dcc send $nick script.ini", "Mirc"},
      {"/dcc send $1 $2", "Mirc"},
      {"/dcc send $nick c:\\x.vbs", "Mirc.VBS"},
      {"/dcc send $nick c:\\x.htm", "Mirc.HTML"},
      {"/dcc send $nick $script", "Mirc"},
      {"/dcc send $nick c:\\sexyphage", "Mirc.Phage"},
      {"/dcc send $nick $mircdir $+ script.ini", "Mirc"},
      {"/dcc send $nick $mircdirscript.ini", "Mirc"},
      {"/run attrib +r script.ini", "Mirc"},
      {"on text:!dcc send*:#:/dcc send $nick", "Pirc.Generic"},
      {"on 1:filercvd:*.*:/dcc send $nick c:\\x", "Mirc.Dropper"},
      {"/dcc send $nick c:\\windows\\x.exe", "Mirc.WinDropper"},
      {"/dcc send $nick c:\\windows\\sethell", "Mirc.Setshell"},
      {"/dcc send $nick c:\\mirc\\x", "Mirc.MircDropper"},
      {"if ($me != $nick) /dcc send $nick c:\\mirc\\hot.exe", "Mirc.BC-Kipo"},
      {"/dcc send $nick diversao.ini", "Mirc.Diversao"},
      {"/dcc send $nick c:\\mirc55t.exe", "Mirc.Mirc55t"},
      {"/dcc send %temp $mircdir script.ini", "Mirc.TheWorm"},
      {"on 1:join:#:if ($lucky != $1999) /dcc send", "Mirc.Lucky"},
      {"dcc send $filename $longip($ip) $sock", "Mirc.Gorum"},
      {"/dcc send $nick file.location", "Mirc.Erebus"},
      {"set x = CreateObject(\"Scripting.FileSystemObject\")",
       "VBS.Hybrid.Generic"},
      {"=CreateObject(\"Scripting.FileSystemObject\")", ""},  // needs > 1
      {"for %%i in (x) do attrib %%i\\script.ini", "Mirc.Pif"},
      {"if ($lof($mircdir\\funstuff.mrc) == $null)", "Mirc.FunStuff"},
      {"/dcc send $nick hotxxx.exe", "Mirc.BC-Kipo"},
      // The marker of the same family adds its word too.
      {"/writeini $mircdir system\\protect.ini %user address channels *",
       "Mirc.Protector.Protector"},
      {"/dcc send %rubtemp $longip", "Mirc.Rub"},
      {"n0=event1=on join:#:/dcc send $nick c:\\windows\\mypic.com",
       "Mirc.MyPic"},
      // Suffix rules.
      {"/dcc send $nick $mircdir inca.exe -m", "Mirc.Generic.Inca"},
      {"/dcc send $nick bluflood.prot", "Mirc.Generic.Bluf"},
      {"mprotected by 4bio2", "Mirc.Generic.Protector"},
      {"on 1:text:@!focus", "Mirc.Generic.Focus"},
      {"|msg # eggs ** message from $nick $ **", "Mirc.Generic.Eggs"},
      {"run mirc32\\cumware.exe | timer1", "Mirc.Generic.Loa"},
      {"/dcc send $nick script.ini | /timer1 60 enable", "Mirc.Sleeper"},
      // Worm markers.
      {"join #w81zdw", "Mirc.Generic.TooLame"},
      {"join #sverige /dcc send", "Mirc.Generic.Sverige"},
      {"join #repro", "Mirc.Generic.Repro"},
      {"/msg # hi you stupid lamer", "Mirc.Generic.Remini"},
      {"the cure for the", "Mirc.Generic.Cure"},
      {"gimme a user 1000", "Mirc.Generic.Auser"},
      {"why am i a bad boy", "Mirc.Generic.BadBoy"},
      {"panterax", "Mirc.Generic.Pantera"},
      {"join #planetlammer", "Mirc.Generic.Whacked"},
      {"*suck me*", "Mirc.Generic.Acoragil"},
      {"%code kick msg [hamster(code)", "Mirc.Generic.Hamster"},
      {"system\\protect.ini %user", "Mirc.Generic.Protector"},
      {"/msg #whacked hi!!! $ip on $s", "Mirc.Generic.Whacked"},
      {"dcc send $nick c:\\pornpass.doc", "Mirc.Generic.Class"},
      {"millenium bug fix", "Mirc.Generic.Milbug"},
      {"join #kosovo", "Mirc.Generic.Kosovo"},
      {"$dcc send $trojan", "Mirc.Generic.Phraggle"},
      {"c:\\love-letter-for-you", "Mirc.Generic.LoveLetter"},
      {"c:\\very funny.htm", "Mirc.Generic.LoveLetter"},
      {"copy fable.pif c:\\", "Mirc.Generic.Fable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Write({"[script]", c.line});
    EXPECT_EQ(Scan(), *c.name ? Counted(c.name) : "");
  }
}

// Words in the first list count even at the start of the line. Those in the second have to start
// at character 2 or later, and *EXE at 3 or later, which an x or two in front brings about.
TEST_F(IrcScanTest, SuspiciousLinesAddOnePartFromTheirThreshold) {
  AddEmptySignatureFile();
  const char* const anywhere[] = {
      "DCCSEND", "CURRENTVERSION", "FSERVE", "SOCKSEND", "SOCKOPEN",
      "SOCKLISTEN", "SOCKWRITE", "TIMERDCC", "REIZFAKTOR", "ON1TEXT*SCRIPTINI*",
  };
  const char* const after_first[] = {
      "HKEY", "WINDOWS", "PROGRA~1", "MCAFEE~1", "STARTUP", "AUTOEXEC",
      "$MIRCDIR", "SYSTEM",  // ("/DCCSEND$1$2" always holds "DCCSEND")
  };
  struct Case {
    std::string line;
    bool part;
  };
  std::vector<Case> cases;
  for (const char* p : anywhere) cases.push_back({p, true});
  for (const char* p : after_first) {
    cases.push_back({p, false});
    cases.push_back({std::string("x") + p, true});
  }
  cases.push_back({"x*EXE", false});
  cases.push_back({"xx*EXE", true});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Write({"@echo off", c.line});
    std::string key = Scan(true);
    EXPECT_EQ(!key.empty(), c.part) << key;
  }
  Write({"@echo off", "xWINDOWS\\SYSTEM\\STARTUP"});
  // Eight characters are one part: four of the line and four of the hash.
  EXPECT_EQ(Scan(true).size(), 8u);  // three rows match, one part
}

TEST_F(IrcScanTest, FamilyWordsAreAddedOnce) {
  AddEmptySignatureFile();
  // #planetlammer and #whacked both stand for Whacked, which is added once. In the last line
  // kosovo stands ahead of w81zdw, yet TooLame comes first in the name: the order within a line
  // follows the rules, not the text.
  Write({"[script]", "join #planetlammer", "/msg #whackedhi!!! $ip on $s",
         "join #planetlammer", "join #kosovo | /msg # hi #w81zdw"});
  EXPECT_EQ(Scan(), Counted("Mirc.Generic.Whacked.TooLame.Kosovo"));
}

TEST_F(IrcScanTest, BatchRowsAddTheirLettersAndDelFiresWithDeltree) {
  AddEmptySignatureFile();
  struct Case {
    const char* line;
    const char* key;
    int hits;   // the row's hits
    int flags;  // the row's flag bits
  };
  const Case cases[] = {
      {"deltree /y c:\\dos", "TREE1E46dt01dTREE1E46", 1, 4},
      {"del c:\\x", "dC\\X0628", 0, 4},
      {"format c:", "08MATC066B", 1, 4},  // the flag set before FORMAT's own bit
      {"ren mydocu~1 x", "dMYDO1FDD", 0, 4},
      {"mkdir x", "mIRX0634", 0, 4},
      {"debug < x", "UG<X0630", 1, 4},
      {"echo rcx", "ORCX065F", 1, 4},
      {"rundll.exe x", "DLLE079A", 1, 4},
      {"attrib x", "RIBX06AA", 1, 4},
      {"regedit /s x", "EDIT0713", 1, 4},
      {"ctty con", "YCON06B9", 1, 2},
      {"copy x c:\\config.sys", "YXC\\830B", 0, 2},
      {"autoexec.bat", "OEXE1DC0", 0, 2},
      {"set x=%windir%", "X=%W1E2C", 0, 2},
      {"set x=%winbootdir%", "X=%W7C03", 0, 2},
      {"goto %bat", "O%BA064F", 1, 2},
      {"copy %0 x", "cY%0X0608", 1, 2},
      {"type %0 > x", "E%0>0662", 1, 2},
      {"if exist %0 goto x", "eXIST1DA6", 1, 2},
      {"call x", "lLX0174", 0, 0},
      {"find x", "DX0179f", 1, 1},
      {"for %%a in (x) do y", "%%AI1985", 1, 1},
      {"(*.bat)", "AT)04CD", 1, 1},
      {"xcopy a b", "PYAB06CF", 1, 1},
  };
  auto hex2 = [](int v) {
    // Two digits and the closing zero fill the buffer; the mask keeps a larger value from needing
    // more digits.
    char b[3];
    snprintf(b, sizeof b, "%02X", v & 0xFF);
    return std::string(b);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Write({"@echo off", c.line});
    EXPECT_EQ(Scan(true), c.key);
    // FORMAT then shows the flag set and AUTOTEST the hit counter.
    Write({"@echo off", c.line, "format", "autotest"});
    // FORMAT and AUTOTEST add a hit each before the counter is written, hence the 2. For DELTREE
    // with one hit and flags 4 the tail is 0CMAT0628OTES0720dt03; for DEL, which adds no hit, it
    // ends in dt02.
    EXPECT_EQ(Scan(true), c.key + hex2(8 | c.flags) + "MAT0628" + "OTES0720" +
                              "dt" + hex2(c.hits + 2));
  }
}

TEST_F(IrcScanTest, HitCounterAbove150GivesTheGenericName) {
  AddEmptySignatureFile();
  struct Case {
    int attribs;  // one hit each; the count passes 332 once, taking one back
    bool named;
    const char* result;
  };
  const Case cases[] = {
      {151, false, ""},
      {152, false, "VBS.Unknown.R151"},
      {152, true, nullptr},  // a rule-made name wins
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attribs);
    std::vector<std::string> lines = {"@echo off"};
    lines.insert(lines.end(), c.attribs, "attrib");
    if (c.named) lines.push_back(kPhageLine);
    Write(lines);
    // The null result of the named case is not touched, because the conditional evaluates just the
    // chosen side.
    EXPECT_EQ(Scan(), c.named ? Counted("Mirc.Phage") : c.result);
  }
}

TEST_F(IrcScanTest, FilesWithoutARuleMadeNameAreLookedUpByTheirKey) {
  // TREE1E46 is how the batch key begins, so its record checks that the lookup compares the whole
  // key and not the first part. The record for the worm key must stay unused, as the name rules
  // come first.
  AddSigFile(fake_, "irc",
             BuildSigFile({{"TREE1E46", "Bat.Other"},
                           {kBatchKey, "Bat.Destroyer"},
                           {kWormKey, "Mirc.NotUsed"},
                           {"", "Empty.Key"}}));
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::string result;  // "#" stands for the characters counted
  };
  const std::vector<Case> cases = {
      {"batch file with its key", kBatchFile, "Bat.Destroyer"},
      {"no mark: the empty key", {"hello", "world"}, "Empty.Key"},
      {"a rule-made name is not looked up", kWormScript,
       "Mirc.Hasta.Coolguy.#"},
      {"a key that no record holds", {"@echo off", "del c:\\x"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write(c.lines);
    std::string want = c.result;
    // The cut takes off the dot and the #, as Counted puts its own dot in front of the number.
    if (!want.empty() && want.back() == '#')
      want = Counted(want.substr(0, want.size() - 2));
    EXPECT_EQ(Scan(), want);
  }
  Write(kBatchFile);
  EXPECT_EQ(Scan(true), kBatchKey);  // KeyOnly gives the key, not the name
}

// A LoveLetter name carries the size behind a slash, which makes the value handed to the lookup
// visible; Bat.Destroyer for the same file and key shows none.
TEST_F(IrcScanTest, LookupGetsTheCharacterCountAsSize) {
  AddSigFile(fake_, "irc", BuildSigFile({{kBatchKey, "Bat.LoveLetter"}}));
  Write(kBatchFile);
  EXPECT_EQ(Scan(), "Bat.LoveLetter/" + std::to_string(text_.size()));
}

// The cut line starts behind the first quote, and the next quote's position is counted there.
// find"ab" leaves AB" with the quote at 3: no characters 4 to 7, and 65 + 66 + 34 = 165 gives
// 00A5. Behind abcdefghi the quote stands at 10, still in range; behind abcdefghij it stands at 11
// and no second part follows. In the last row the FOR part comes from AB"FOR%%A in a batch file
// and from the uncut line in a script.
TEST_F(IrcScanTest, FindInABatchFileCutsTheLineBehindTheQuote) {
  AddEmptySignatureFile();
  struct Case {
    const char* line;
    const char* batch_key;
    const char* script_key;  // a mIRC script has no FIND sub-rule
  };
  // FIND: the line part and "f"; in a batch file then the cut line's part
  // when its first quote stands at 3 to 10, and later rows see the cut line.
  const Case cases[] = {
      {"find\"", "D\"0143f", "D\"0143f"},
      {"find\"\"", "D\"\"052Ef", "D\"\"052Ef"},
      {"find\"ab\"", "D\"AB05B1f00A5", "D\"AB05B1f"},
      {"find\"abcdefghi\"x", "D\"AB6B08fDEFG1A48", "D\"AB6B08f"},
      {"find\"abcdefghij\"", "D\"AB6B72f", "D\"AB6B72f"},
      {"x find \"ab\" for %%a", "ND\"A1CF0fFOR%05C5FOR%05C5",
       "ND\"A1CF0fND\"A1CF0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Write({"@echo off", c.line});
    EXPECT_EQ(Scan(true), c.batch_key);
    Write({"[script]", c.line});
    EXPECT_EQ(Scan(true), c.script_key);
  }
}

// No result is compared here; the checks inside Scan do the work, that the program does not end
// and no file stays open. The pieces are marks, quotes and words that the rules search for, mixed
// with line ends and runs of one byte.
TEST_F(IrcScanTest, ArbitraryBytesStayInsideTheirBuffers) {
  AddEmptySignatureFile();
  const char* const pieces[] = {
      "on 1:text:*", "*#", "msg #", "hi $ip on $server $", "//msg ", "hi",
      "$server in port", "find \"", "\"", "dcc send $", "c:\\", "com",
      "[script]", "@echo off", "del", "\r", "\n", "\x1a", "\xff\x84",
  };
  // A fixed seed gives the same build the same 200 files on each run, so a failure can be
  // repeated. The unsigned product wraps, which is well defined, and the shift takes 15 bits from
  // the upper half.
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  for (int file = 0; file < 200; ++file) {
    std::string text;
    int parts = static_cast<int>(next() % 400);
    for (int i = 0; i < parts; ++i) {
      // About one piece in four is a run of one byte, up to 299 long, so lines can pass the 255
      // characters a line holds.
      if (next() % 4 == 0)
        text += std::string(next() % 300, static_cast<char>(next() % 256));
      else
        text += pieces[next() % (sizeof(pieces) / sizeof(pieces[0]))];
    }
    fake_.AddFile(Path(), text);
    Scan();
    Scan(true);
  }
}

}  // namespace
