// The IRC and batch engine: mIRC and pIRC scripts, their INI files and
// destructive or self-spreading batch files. Phase 1 looks in the first
// lines for the mark where a script or batch part begins; phase 2 runs the
// rule tables below over every following line.
#include "engines/script/irc_scan_state.h"
#include "engines/script/irc_text_file.h"
#include "engines/script/line_words.h"
#include "engines/script/qdxvbs.h"
#include "engines/script/signature_db.h"
#include "support/kstrings.h"

namespace {

// The line that the phase-1 marks turn a line into.
constexpr const char* kScriptMark = "[SCRIPT]";
constexpr LineWord kScriptMarkWord = "[SCRIPT]";

// Phase 1 ends after this many counted lines, or at a longer line.
constexpr uint8_t kMaxMarkLines = 15;
constexpr int32_t kMaxMarkLineChars = 3000;

// Patterns are compared with normalised lines: upper case, no blanks and no
// "+", ".", "{", "}" or ":". "at > n" means the pattern's first occurrence
// begins after position n.

struct ScriptMark {
  LineWord pattern;
  uint8_t below;  // applies while the line number is below this
  bool batch;     // the file is a batch file
};

const ScriptMark kScriptMarks[] = {
    {"ON1TEXT", 10, false},
    {"ON1START", 10, false},
    {"[LEVELS]", 10, false},
    {"COPY/Y%0C\\", 10, false},
    {"COPY%0C\\", 10, false},
    {"COPYC\\MIRC\\DOWNLOAD", 15, false},
    {"[CTCP_OWNED]", 10, false},
    {"@ECHOOFF", 10, true},
    {"CTTYNUL", 10, true},
};

enum class NameTarget : uint8_t { kBase, kSuffix };

struct NameRule {
  LineWord pattern;
  LineWord alt_pattern;     // or this one (nullptr: none)
  uint8_t after;            // either of them at > after
  LineWord also;            // and this one too (nullptr: none)
  uint8_t also_after;
  bool only_unnamed;        // only while the base name is empty
  NameTarget target;
  const char* result;
};

constexpr NameTarget kB = NameTarget::kBase;
constexpr NameTarget kS = NameTarget::kSuffix;

const NameRule kNameRules[] = {
    {"DCCSEND$NICKSCRIPTINI", nullptr, 0, nullptr, 0, false, kB, "Mirc"},
    {"DCCSEND$1$2", nullptr, 0, nullptr, 0, false, kB, "Mirc"},
    {"DCCSEND$NICK", nullptr, 0, "VBS", 10, false, kB, "Mirc.VBS"},
    {"DCCSEND$NICK", nullptr, 0, "HTM", 10, false, kB, "Mirc.HTML"},
    {"DCCSEND$NICK$SCRIPT", nullptr, 0, nullptr, 0, false, kB, "Mirc"},
    {"DCCSEND$NICKC\\SEXYPHAGE", nullptr, 0, nullptr, 0, false, kB,
     "Mirc.Phage"},
    {"DCCSEND$NICK$MIRCDIR$SCRIPTINI", nullptr, 0, nullptr, 0, false, kB,
     "Mirc"},
    {"DCCSEND$NICK$MIRCDIRSCRIPTINI", nullptr, 0, nullptr, 0, false, kB,
     "Mirc"},
    {"/RUNATTRIBRSCRIPTINI", nullptr, 0, nullptr, 0, false, kB, "Mirc"},
    {"ONTEXT!DCCSEND*#/DCCSEND$NICK", nullptr, 0, nullptr, 0, false, kB,
     "Pirc.Generic"},
    {"ON1FILERCVD**/DCCSEND$NICKC\\", nullptr, 0, nullptr, 0, false, kB,
     "Mirc.Dropper"},
    {"DCCSEND$NICKC\\WINDOWS\\", nullptr, 0, nullptr, 0, false, kB,
     "Mirc.WinDropper"},
    {"DCCSEND$NICKC\\WINDOWS\\SETHELL", nullptr, 0, nullptr, 0, false, kB,
     "Mirc.Setshell"},
    {"DCCSEND$NICKC\\MIRC", nullptr, 0, nullptr, 0, false, kB,
     "Mirc.MircDropper"},
    {"IF($ME!=$NICK)/DCCSEND$NICKC\\MIRC\\HOT", nullptr, 0, nullptr, 0, false,
     kB, "Mirc.BC-Kipo"},
    {"/DCCSEND$NICKDIVERSAOINI", nullptr, 0, nullptr, 0, false, kB,
     "Mirc.Diversao"},
    {"SEND$NICKC\\MIRC55TEXE", nullptr, 0, nullptr, 0, false, kB,
     "Mirc.Mirc55t"},
    {"/DCCSEND%TEMP$MIRCDIRSCRIPTINI", nullptr, 0, nullptr, 0, false, kB,
     "Mirc.TheWorm"},
    {"ON1JOIN#IF($LUCKY!=$1999)/DCCSEND", nullptr, 0, nullptr, 0, false, kB,
     "Mirc.Lucky"},
    {"DCCSEND$FILENAME$LONGIP($IP)$SOCK", nullptr, 0, nullptr, 0, false, kB,
     "Mirc.Gorum"},
    {"DCCSEND$NICKFILELOCATION", nullptr, 0, nullptr, 0, false, kB,
     "Mirc.Erebus"},
    {"=CREATEOBJECT(\"SCRIPTINGFILESYSTEMOBJECT\")", nullptr, 1, nullptr, 0,
     false, kB, "VBS.Hybrid.Generic"},
    {"ATTRIB%%I\\SCRIPTINI", nullptr, 1, nullptr, 0, false, kB, "Mirc.Pif"},
    {"IF($LOF($MIRCDIR\\FUNSTUFFMRC)==$", nullptr, 0, nullptr, 0, false, kB,
     "Mirc.FunStuff"},
    {"ON1TEXT*8690*#/PROTECT$NICK", nullptr, 0, nullptr, 0, false, kS,
     ".Unable"},
    {"/DCCSEND$NICK", nullptr, 0, "HOTXXX", 0, false, kB, "Mirc.BC-Kipo"},
    {"WRITEINI$MIRCDIRSYSTEM\\PROTECTINI%USERADDRESSCHANNELS*", nullptr, 1,
     nullptr, 0, false, kB, "Mirc.Protector"},
    {"DCCSEND%RUBTEMP$LONGIP", nullptr, 1, nullptr, 0, false, kB, "Mirc.Rub"},
    {"EVENT1=ONJOIN#/DCCSEND$NICKC\\WINDOWS\\MYPICCOM", nullptr, 1, nullptr, 0,
     false, kB, "Mirc.MyPic"},
    {"DCCSEND$NICKC\\LINUX\\ETC\\PASSWD", "DCCSEND$NICKC\\UNIX\\ETC\\PASSWD", 0,
     nullptr, 0, true, kB, "Mirc.Passwd"},
};

// Extensions that make a DCC SEND line a dropper.
const char* const kDropperExts[] = {"COM", "EXE", "INI", "SHS", "HTM",
                                    "ZIP", "XLS", "PHP", "BAT", "SCR"};

struct Pattern {
  LineWord text;
  uint8_t after;
};

// Suspicious lines: any one adds the line part to the key once.
const Pattern kSuspiciousLines[] = {
    {"DCCSEND", 0},   {"HKEY", 1},       {"CURRENTVERSION", 0},
    {"WINDOWS", 1},   {"FSERVE", 0},     {"PROGRA~1", 1},
    {"MCAFEE~1", 1},  {"STARTUP", 1},    {"AUTOEXEC", 1},
    {"SOCKSEND", 0},  {"SOCKOPEN", 0},   {"SOCKLISTEN", 0},
    {"SOCKWRITE", 0}, {"$MIRCDIR", 1},   {"TIMERDCC", 0},
    {"REIZFAKTOR", 0}, {"*EXE", 2},      {"ON1TEXT*SCRIPTINI*", 0},
    {"/DCCSEND$1$2", 1}, {"SYSTEM", 1},
};

struct SuffixRule {
  LineWord pattern;
  LineWord also;  // and this one too (nullptr: none)
  const char* suffix;
};

// Each match replaces the name suffix; all at > 0.
const SuffixRule kSuffixRules[] = {
    {"/DCCSEND$NICK$MIRCDIRINCAEXE", nullptr, ".Inca"},
    {"/DCCSEND$NICKBLUFLOODPROT", nullptr, ".Bluf"},
    {"MPROTECTEDBY4BIO2", nullptr, ".Protector"},
    {"ON1TEXT@!FOCUS", nullptr, ".Focus"},
    {"|MSG#EGGS**MESSAGEFROM$NICK$**", nullptr, ".Eggs"},
    {"MIRC32\\CUMWAREEXE|TIMER1", nullptr, ".Loa"},
    {"SEND$NICKSCRIPTINI", "TIMER160ENABLE", ".Sleeper"},
};

// A worm marker: a text the worm leaves in its script and its family word.
struct tRep {
  LineWord pattern;
  ShortStr<10> family;
};

const tRep kWormMarkers[] = {
    {"#W81ZDW", "TooLame"},
    {"JOIN#SVERIGE/DCCSEND", "Sverige"},
    {"#REPRO", "Repro"},
    {"HIYOUSTUPIDLAMER", "Remini"},
    {"THECUREFORTHE", "Cure"},
    {"GIMMEAUSER1000", "Auser"},
    {"WHYAMIABADBOY", "BadBoy"},
    {"PANTERAX", "Pantera"},
    {"#PLANETLAMMER", "Whacked"},
    {"*SUCKME*", "Acoragil"},
    {"%CODEKICKMSG[HAMSTER(CODE)", "Hamster"},
    {"SYSTEM\\PROTECTINI%USER", "Protector"},
    {"#WHACKEDHI!!!$IPON$S", "Whacked"},
    {"DCCSEND$NICKC\\PORNPASSDOC", "Class"},
    {"MILLENIUMBUGFIX", "Milbug"},
    {"JOIN#KOSOVO", "Kosovo"},
    {"$DCCSEND$TROJAN", "Phraggle"},
    {"\\LOVE-LETTER-", "LoveLetter"},
    {"\\VERYFUNNYHTM", "LoveLetter"},
    {"COPYFABLEPIFC\\", "Fable"},
};

// The steps a batch rule takes, in its order.
enum BatchOp : uint8_t {
  kOpEnd = 0,
  kOpHit,        // hit counter + 1
  kOpFlag,       // flag set or the rule's bit
  kOpLineKey,    // AddLineKey
  kOpKeyText,    // key + the rule's text
  kOpKeyHits,    // key + "dt" + hit counter as two hex digits
  kOpKeyFlags,   // key + flag set as two hex digits
  kOpFindName,   // the FIND sub-rule
};

struct BatchRule {
  LineWord pattern;
  LineWord alt_pattern;     // or this one (nullptr: none)
  uint8_t bit;
  const char* text;
  BatchOp ops[5];
};

const BatchRule kBatchRules[] = {
    {"DELTREE", "AUTOTEST", kIrcFlagDestructive, "",
     {kOpHit, kOpFlag, kOpLineKey, kOpKeyHits}},
    {"FORMAT", nullptr, kIrcFlagDestructive, "",
     {kOpHit, kOpKeyFlags, kOpFlag, kOpLineKey}},
    {"DEL", "RENMYDOCU~1", kIrcFlagDestructive, "d",
     {kOpFlag, kOpKeyText, kOpLineKey}},
    {"MKDIR", nullptr, kIrcFlagDestructive, "m",
     {kOpFlag, kOpKeyText, kOpLineKey}},
    {"DEBUG", nullptr, kIrcFlagDestructive, "", {kOpHit, kOpFlag, kOpLineKey}},
    {"ECHORCX", "RUNDLLEXE", kIrcFlagDestructive, "",
     {kOpHit, kOpFlag, kOpLineKey}},
    {"ATTRIB", "REGEDIT", kIrcFlagDestructive, "",
     {kOpHit, kOpFlag, kOpLineKey}},
    {"CTTYCON", nullptr, kIrcFlagEnvironment, "",
     {kOpHit, kOpFlag, kOpLineKey}},
    {"AUTOEXECBAT", "CONFIGSYS", kIrcFlagEnvironment, "",
     {kOpFlag, kOpLineKey}},
    {"%WINDIR%", nullptr, kIrcFlagEnvironment, "", {kOpFlag, kOpLineKey}},
    {"%WINBOOTDIR%", nullptr, kIrcFlagEnvironment, "", {kOpFlag, kOpLineKey}},
    {"%BAT", nullptr, kIrcFlagEnvironment, "", {kOpHit, kOpFlag, kOpLineKey}},
    {"COPY%0", nullptr, kIrcFlagEnvironment, "c",
     {kOpHit, kOpFlag, kOpKeyText, kOpLineKey}},
    {"TYPE%0", nullptr, kIrcFlagEnvironment, "",
     {kOpHit, kOpFlag, kOpLineKey}},
    {"EXIST%0", nullptr, kIrcFlagEnvironment, "e",
     {kOpHit, kOpFlag, kOpKeyText, kOpLineKey}},
    {"CALL", nullptr, 0, "l", {kOpKeyText, kOpLineKey}},
    {"FIND", nullptr, kIrcFlagLoop, "f",
     {kOpHit, kOpFlag, kOpLineKey, kOpKeyText, kOpFindName}},
    {"FOR%%", nullptr, kIrcFlagLoop, "", {kOpHit, kOpFlag, kOpLineKey}},
    {"(*BAT", nullptr, kIrcFlagLoop, "", {kOpHit, kOpFlag, kOpLineKey}},
    {"XCOPY", nullptr, kIrcFlagLoop, "", {kOpHit, kOpFlag, kOpLineKey}},
};

// The file under examination and the byte pairs of its current line; one
// scan at a time.
IrcTextFile g_file;
LinePairs g_pairs;

// Words that an "on 1:text:" trigger may hold to count as a family word.
constexpr const char* kTriggerWords =
    "LORD SIMPSALAPIM INFERNO TOO*LAME HASTA ACORAGIL BRUHAM WILD-FIRE "
    "GIVEITUP EYEBRO GIBOP BANANAS !NNC! SPAMQUIT GAKK-Q GOODNIGHT SHEEP";

// Pos of Word in Line, the line whose pairs g_pairs holds.
int Find(const LineWord& word, const ShortString& line) {
  return g_pairs.Find(word, line);
}

// True when Word's first occurrence in Line begins after position After.
bool At(const LineWord& word, const ShortString& line, int after) {
  return Find(word, line) > after;
}

// Takes St.line as the line of every following test.
void TakeLine(const IrcScanState& st) { g_pairs.Take(st.line); }

// Characters From to To of S (empty when To < From).
ShortString Between(const ShortString& s, int from, int to) {
  return Copy(s, from, to - from + 1);
}

bool NameRuleMatches(const NameRule& r, const IrcScanState& st) {
  bool hit = At(r.pattern, st.line, r.after) ||
             (r.alt_pattern && At(r.alt_pattern, st.line, r.after));
  if (hit && r.also) hit = At(r.also, st.line, r.also_after);
  if (hit && r.only_unnamed) hit = st.base_name.empty();
  return hit;
}

void ApplyNameRules(IrcScanState& st) {
  for (const NameRule& r : kNameRules) {
    if (!NameRuleMatches(r, st)) continue;
    if (r.target == NameTarget::kBase)
      st.base_name = r.result;
    else
      st.name_suffix = r.result;
  }
}

bool IsDropperExt(const ShortString& ext) {
  for (const char* e : kDropperExts)
    if (ext == e) return true;
  return false;
}

// The rules that only mIRC and pIRC scripts see, not batch files.
void ApplyScriptRules(IrcScanState& st) {
  const ShortString& line = st.line;
  int len = line.size();
  st.extension = len > 3 ? Copy(line, len - 2, 3) : ShortString();

  if (st.base_name.empty() && At("DCCSEND$", line, 0) &&
      IsDropperExt(st.extension)) {
    st.base_name = "Mirc.Generic.";
    st.base_name += st.extension;
    st.base_name += "-Dropper";
    AddLineKey(st);
    st.irc_key = st.extension + st.irc_key;
  }

  if (At("COPY/Y%0C\\", line, 1) || At("COPY%0C\\", line, 1))
    st.name_suffix = ".Batch";

  int a = Find("MSG#", line);
  int b = Find("HI$IPON$SERVER$", line);
  if (a > 0 && b > a) AddFamilyName(st, ProperCase(Between(line, a + 4, b - 1)));

  a = Find("ON1TEXT*", line);
  b = Find("*#", line);
  if (a > 0 && b > a) {
    ShortString w = RemoveSpaces(Between(line, a + 8, b - 1));
    if (w.size() > 3 && Pos(UpperStr(w), kTriggerWords) > 0)
      AddFamilyName(st, ProperCase(w));
  }

  a = Find("//MSG", line);
  int c = Find("$SERVERINPORT", line);
  b = Find("HI", line);
  if (a > 0 && a < b && b < c)
    AddFamilyName(st, ProperCase(Between(line, a + 5, b - 1)));
}

void ApplySuspiciousLines(IrcScanState& st) {
  for (const Pattern& p : kSuspiciousLines) {
    if (At(p.text, st.line, p.after)) {
      AddLineKey(st);
      return;
    }
  }
}

void ApplySuffixRules(IrcScanState& st) {
  for (const SuffixRule& r : kSuffixRules) {
    if (At(r.pattern, st.line, 0) && (!r.also || At(r.also, st.line, 0)))
      st.name_suffix = r.suffix;
  }
}

void ApplyWormMarkers(IrcScanState& st) {
  for (const tRep& m : kWormMarkers)
    if (Find(m.pattern, st.line) > 0) AddFamilyName(st, m.family);
}

// A FIND with a quoted text in a batch file: the line is cut behind the
// quote, and a short quoted word becomes the batch name.
void ApplyFindName(IrcScanState& st) {
  int q = Find("FIND\"", st.line);
  if (q <= 0 || st.flag_set < kIrcFlagBatchFile) return;
  ++st.hit_counter;
  Delete(st.line, 1, q + 4);
  TakeLine(st);
  q = PosChar('"', st.line);
  if (q > 2 && q < 11) {
    ++st.hit_counter;
    if (q - 1 > 2) {
      st.batch_name = ".";
      st.batch_name += ProperCase(Copy(st.line, 1, q - 1));
    }
    AddLineKey(st);
  }
}

void ApplyBatchRule(const BatchRule& r, IrcScanState& st) {
  for (BatchOp op : r.ops) {
    switch (op) {
      case kOpEnd:
        return;
      case kOpHit:
        ++st.hit_counter;
        break;
      case kOpFlag:
        st.flag_set = static_cast<uint16_t>(st.flag_set | r.bit);
        break;
      case kOpLineKey:
        AddLineKey(st);
        break;
      case kOpKeyText:
        st.irc_key += r.text;
        break;
      case kOpKeyHits:
        st.irc_key += "dt";
        st.irc_key += IntToHex(st.hit_counter, 2);
        break;
      case kOpKeyFlags:
        st.irc_key += IntToHex(st.flag_set, 2);
        break;
      case kOpFindName:
        ApplyFindName(st);
        break;
    }
  }
}

void ApplyBatchRules(IrcScanState& st) {
  for (const BatchRule& r : kBatchRules) {
    if (At(r.pattern, st.line, 0) ||
        (r.alt_pattern && At(r.alt_pattern, st.line, 0)))
      ApplyBatchRule(r, st);
  }
}

// Phase 1: true when a script mark was found within the first lines.
bool FindScriptMark(IrcScanState& st, IrcTextFile& f) {
  for (;;) {
    st.char_count = 0;
    ReadIrcLine(st, f);
    TakeLine(st);
    ++st.line_number;
    if (st.line.Ch(1) == '[') st.line_number = 0;
    bool marked = false;
    for (const ScriptMark& m : kScriptMarks) {
      if (At(m.pattern, st.line, 0) && st.line_number < m.below) {
        st.line = kScriptMark;
        marked = true;
        if (m.batch) st.flag_set = kIrcFlagBatchFile;
        break;
      }
    }
    if (!marked) marked = Find(kScriptMarkWord, st.line) > 0;
    if (st.line.empty()) st.line_number = 0;
    if (st.line.Ch(1) == 'N' && st.line.Last() == '=') --st.line_number;
    bool io_error = f.TakeIoResult() != kIoOk;
    if (f.Eof() || st.line_number > kMaxMarkLines || marked || io_error ||
        st.char_count > kMaxMarkLineChars)
      return marked;
  }
}

// Phase 2: every line after the mark through the rule tables.
void ScanScriptLines(IrcScanState& st, IrcTextFile& f) {
  while (!f.Eof()) {
    do {
      ReadIrcLine(st, f);
    } while (st.line.empty() && !f.Eof());
    if (st.line.empty()) break;
    TakeLine(st);
    ApplyNameRules(st);
    if (st.flag_set < kIrcFlagBatchFile) ApplyScriptRules(st);
    ApplySuspiciousLines(st);
    ApplySuffixRules(st);
    ApplyWormMarkers(st);
    ApplyBatchRules(st);
  }
  f.TakeIoResult();
}

}  // namespace

bool BuildIrcKey(const ShortString& file_name, IrcScanResult* result) {
  IrcScanState st;
  IrcTextFile& file = g_file;

  uint8_t mode = Sys().FileMode();
  Sys().SetFileMode(kFileModeReadOnly);
  int opened = file.Open(file_name);
  Sys().SetFileMode(mode);
  if (opened != kIoOk) return false;

  if (FindScriptMark(st, file)) ScanScriptLines(st, file);
  file.Close();

  if (!st.base_name.empty() && Pos(".Bat", st.name_suffix) == 0 &&
      st.hit_counter > 9 && st.flag_set < kIrcFlagBatchFile)
    st.name_suffix += ".Bat";

  result->base_name = st.base_name;
  result->name_suffix = st.name_suffix;
  result->key = st.irc_key;
  result->chars = st.char_count;
  result->hits = st.hit_counter;
  result->flags = st.flag_set;
  return true;
}

ShortString ScanIrcScript(const ShortString& file_name, bool key_only) {
  IrcScanResult r;
  if (!BuildIrcKey(file_name, &r)) return ShortString();

  if (r.base_name.empty() && r.name_suffix.empty()) {
    r.base_name = GetSigVirusName("irc", r.key, r.chars, r.hits, true);
  } else {
    if (r.base_name.empty()) r.base_name = "Mirc.Generic";
    r.name_suffix += ".";
    r.name_suffix += IntToStr(r.chars);
  }

  if (key_only) return r.key;
  return r.base_name + r.name_suffix;
}
