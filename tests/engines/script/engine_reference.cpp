// A frozen copy of the script engine and of the IRC and batch engine as they
// were before their line handling was rewritten for speed, kept only so that
// the differential test can compare the two over many files.
#include "engines/script/engine_reference.h"

#include <stdint.h>

#include "engines/script/script_encoder.h"
#include "engines/script/signature_db.h"
#include "platform/platform.h"
#include "support/build_flavour.h"
#include "support/console.h"
#include "support/k_utils.h"
#include "support/kstrings.h"

namespace engine_ref {
// A text file read one character at a time, as the IRC engine reads the
// scripts it examines: through a 16385-byte buffer, with the build's end of
// text (the real end of the file, or in the DOS build a Ctrl-Z byte).



constexpr uint32_t kIrcTextBufSize = 16385;
// The character a read at the end of the text gives.
constexpr uint8_t kIrcEndChar = 0x1A;

class IrcTextFile {
 public:
  IrcTextFile() {}
  ~IrcTextFile() { Close(); }
  IrcTextFile(const IrcTextFile&) = delete;
  IrcTextFile& operator=(const IrcTextFile&) = delete;

  // Opens Name in the platform's current file-open mode; returns the I/O
  // result (0 on success).
  int Open(const ShortString& name);
  // True when no character is left: the end of the file, a read error, or
  // in the DOS build a Ctrl-Z byte as the next character.
  bool Eof() { return Peek() < 0; }
  // The next character; kIrcEndChar (without moving) at the end of the text.
  uint8_t ReadChar() {
    int c = Peek();
    if (c < 0) return kIrcEndChar;
    ++pos_;
    return static_cast<uint8_t>(c);
  }
  // The I/O result of the last failed read (0 for none), cleared by the call.
  int TakeIoResult();
  // Closes the file; returns the I/O result. Harmless when it is not open.
  int Close();

 private:
  // The next byte without taking it; -1 at the end of the text.
  int Peek() {
    if (pos_ < len_ && !at_end_) {
      uint8_t c = buf_[pos_];
      if (!(kDosBuild && c == kIrcEndChar)) return c;
    }
    return PeekSlow();
  }
  // Peek when the buffer is empty or the byte ends the text.
  int PeekSlow();

  FileHandle file_;
  uint8_t buf_[kIrcTextBufSize];
  uint32_t pos_ = 0;
  uint32_t len_ = 0;
  bool at_end_ = true;
  int io_result_ = 0;
};



int IrcTextFile::Open(const ShortString& name) {
  Close();
  pos_ = len_ = 0;
  io_result_ = 0;
  int r = Sys().OpenRead(name, &file_);
  at_end_ = (r != kIoOk);
  return r;
}

int IrcTextFile::PeekSlow() {
  if (at_end_ || !file_.IsOpen()) return -1;
  if (pos_ >= len_) {
    uint32_t got = 0;
    int r = Sys().Read(file_, buf_, kIrcTextBufSize, &got);
    if (r != kIoOk) io_result_ = r;
    if (r != kIoOk || got == 0) {
      at_end_ = true;
      return -1;
    }
    pos_ = 0;
    len_ = got > kIrcTextBufSize ? kIrcTextBufSize : got;
  }
  uint8_t c = buf_[pos_];
  if (kDosBuild && c == kIrcEndChar) {
    at_end_ = true;
    return -1;
  }
  return c;
}

int IrcTextFile::TakeIoResult() {
  int r = io_result_;
  io_result_ = 0;
  return r;
}

int IrcTextFile::Close() {
  at_end_ = true;
  if (!file_.IsOpen()) return kIoOk;
  return Sys().Close(&file_);
}
// The scan state of one run of the IRC and batch engine and the three
// routines that work on it while a file is read: reading and normalising a
// line, adding the current line's part to the IRC key, and adding a family
// word to the name suffix.



// Flag-set bits raised by the batch rules, and the value that marks a
// batch file (assigned, not or-ed).
enum : uint16_t {
  kIrcFlagLoop = 1,         // FIND, FOR, XCOPY
  kIrcFlagEnvironment = 2,  // environment and autostart tricks
  kIrcFlagDestructive = 4,  // destructive or system commands
  kIrcFlagBatchFile = 8,
};

struct IrcScanState {
  ShortString line;          // the current normalised line
  uint8_t line_number = 0;   // lines counted since the last reset (phase 1)
  int32_t char_count = 0;    // characters read
  uint16_t hit_counter = 0;  // batch-command hits
  uint16_t flag_set = 0;     // kIrcFlag* bits, or kIrcFlagBatchFile
  ShortString base_name;     // detection name chosen by the name rules
  ShortString name_suffix;   // family words and suffixes
  ShortString irc_key;       // the lookup key
  uint32_t line_key_hash = 0;
  ShortStr<3> extension;     // last three characters of the current line
  ShortStr<40> batch_name;   // taken from a FIND command; in no result
};

// Reads one line of F into St.line: every character read counts in
// St.char_count; only $21..$7F other than "+", ".", "{", "}" and ":" are
// kept, upper-cased, cut at 255. Stops after an LF or at the end of the
// text. Lowers the hit counter by one when it is above 10 and the character
// count ends on a multiple of 166.
void ReadIrcLine(IrcScanState& st, IrcTextFile& f);
// Appends characters 4 to 7 of St.line and four hex digits of the line's
// hash to St.irc_key (cut at 255).
void AddLineKey(IrcScanState& st);
// Appends "." + the letters of Family to St.name_suffix (and the line part
// to the key) unless Family already occurs in the suffix (ignoring case) or
// it has fewer than three letters.
void AddFamilyName(IrcScanState& st, const ShortString& family);



namespace {

bool IsKeptLineChar(uint8_t c) {
  return c >= 0x21 && c <= 0x7F && c != '+' && c != '.' && c != '{' &&
         c != '}';
}

bool IsAsciiLetter(uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

void ReadIrcLine(IrcScanState& st, IrcTextFile& f) {
  ShortString l;
  for (;;) {
    uint8_t c = f.ReadChar();
    st.char_count =
        static_cast<int32_t>(static_cast<uint32_t>(st.char_count) + 1u);
    c = UpCaseGerman(c);
    if (IsKeptLineChar(c)) l.Append(c);
    if (c == '\n' || f.Eof()) break;
  }
  StripNonPrintable(l);
  st.line = RemoveSpaces(UpperStr(l));
  if (st.char_count % 166 == 0 && st.hit_counter > 10) --st.hit_counter;
}

void AddLineKey(IrcScanState& st) {
  st.irc_key += Copy(st.line, 4, 4);
  st.line_key_hash = 0;
  for (int i = 1; i <= st.line.size(); ++i) {
    if (i % 5 == 1) st.line_key_hash <<= 2;
    st.line_key_hash += st.line.Ch(i);
  }
  st.irc_key += IntToHex(st.line_key_hash & 0xFFFFu, 4);
}

void AddFamilyName(IrcScanState& st, const ShortString& family) {
  ShortString letters;
  for (int i = 1; i <= family.size(); ++i)
    if (IsAsciiLetter(family.Ch(i))) letters.Append(family.Ch(i));
  if (Pos(UpperStr(family), UpperStr(st.name_suffix)) == 0 &&
      letters.size() > 2) {
    st.name_suffix += ".";
    st.name_suffix += letters;
    AddLineKey(st);
  }
}
// The script engine: reads a file byte by byte, normalises it line by line
// (upper case, no blanks, no comment) and condenses it into a script key and
// a script score, which are then looked up in "virscan.wsm".



namespace {

constexpr int kKeywordCount = 91;
constexpr int kKeywordMax = 55;
// Keywords are searched only in lines longer than this.
constexpr int kKeywordMinLine = 10;
// A short "EXECUTE" line is one with fewer characters than this.
constexpr int kShortExecute = 10;
// How many characters of each line go into the line hash.
constexpr int kHashChars = 24;
// A file without markup stops being read beyond this many characters while
// its score stays below kEarlyStopScore.
constexpr int32_t kEarlyStopChars = 2400;
constexpr uint16_t kEarlyStopScore = 4;
// The score decays by one whenever the character count is a multiple of it.
constexpr int32_t kDecayPeriod = 666;
// The lines of a web request that go into the hash part.
constexpr int kIisLines = 16;
// How deep the read-ahead of short "EXECUTE" lines and bare "FUNCTION"
// lines nests; a line read at this depth is taken as it stands, without
// reading ahead, so a file of thousands of such lines cannot exhaust the
// stack.
constexpr int kMaxReadAhead = 64;

struct ScriptKeyword {
  uint8_t weight;    // added to the score at every hit
  const char* text;  // compared with the normalised line
};

// The keyword rows 1..91; a row's number goes into the key as two hex digits.
const ScriptKeyword kScriptKeywords[kKeywordCount] = {
    {1, ".COPYFILE"},  // 01
    {1, ".CREATETEXTFILE("},  // 02
    {1, ".DELETEFILE"},  // 03
    {5, ".EXPANDENVIRONMENTSTRINGS(\"%COMSPEC%\")"},  // 04
    {1, ".FILEEXISTS("},  // 05
    {5, ".FOUNDFILES.COUNT"},  // 06
    {2, ".GETEXTENSIONNAME("},  // 07
    {2, ".GETFOLDER("},  // 08
    {5, ".GETPARENTFOLDERNAME("},  // 09
    {2, ".GETSPECIALFOLDER("},  // 0A
    {5, ".ISROOTFOLDER="},  // 0B
    {1, ".OPENTEXTFILE("},  // 0C
    {3, ".REGWRITE"},  // 0D
    {3, "=ACTIVEDOCUMENT.VBPROJECT.VBCOMPONENTS(1).CODEMODULE"},  // 0E
    {3, "=APPLICATION.FILESEARCH"},  // 0F
    {1, "CREATEOBJECT("},  // 10
    {5, "=CREATEOBJECT(\"SCRIPTING.FILESYSTEMOBJECT\")"},  // 11
    {2, "=CREATEOBJECT(\"WORD.APPLICATION\")"},  // 12
    {2, "=NORMALTEMPLATE.VBPROJECT.VBCOMPONENTS(1).CODEMODULE"},  // 13
    {2, "=WORDOBJ.TEMPLATES(1).VBPROJECT.VBCOMPONENTS(1).CODE"},  // 14
    {5, "=WSCRIPT.CREATEOBJECT(\"WSCRIPT.SHELL\")"},  // 15
    {10, ".SCRIPTFULLNAME"},  // 16
    {4, "=WSHSHELL.CREATESHORTCUT"},  // 17
    {4, "IFDAY(NOW())="},  // 18
    {1, "LOCATION.PATHNAME"},  // 19
    {1, "ONERRORRESUMENEXT"},  // 1A
    {10, "OPTIONS.CONFIRMCONVERSIONS=FALSE"},  // 1B
    {10, "OPTIONS.SAVENORMALPROMPT=FALSE"},  // 1C
    {10, "OPTIONS.VIRUSPROTECTION=FALSE"},  // 1D
    {2, "WSCRIPT.SCRIPTFULLNAME"},  // 1E
    {2, "SHELL.RUN"},  // 1F
    {5, "IFLOCATION.PROTOCOL="},  // 20
    {25, "LANGUAGE=\"VBSCRIPT.ENCODE\""},  // 21
    {3, "FINDFIRSTFOLDER("},  // 22
    {2, "FINDNEXTFOLDER("},  // 23
    {1, "FORINPUTAS#"},  // 24
    {1, "FOROUTPUTAS#"},  // 25
    {1, "FORAPPENDAS#"},  // 26
    {3, ".NORMALTEMPLATE.VBPROJECT.VBCOMPONENTS"},  // 27
    {1, "ITEMCOUNT("},  // 28
    {1, "ITEMEXTRACT("},  // 29
    {1, "FILESIZE("},  // 2A
    {4, "BINARYALLOC("},  // 2B
    {2, "FILEOPEN("},  // 2C
    {2, "FILEREAD("},  // 2D
    {5, "FILEWRITE("},  // 2E
    {2, "FILECLOSE("},  // 2F
    {1, "ERRORMODE("},  // 30
    {5, "INTCONTROL("},  // 31
    {1, "BINARYPEEKSTR("},  // 32
    {2, "FILEITEMIZE("},  // 33
    {1, ".WRITELINE(\"C"},  // 34
    {2, ".WRITELINE(\"E01"},  // 35
    {3, "FILEOUTPUTSTREAM("},  // 36
    {1, "FILEINPUTSTREAM("},  // 37
    {1, "STACK.EMPTY()"},  // 38
    {2, ".PATH="},  // 39
    {2, ".RESET()"},  // 3A
    {2, ".WRITE()"},  // 3B
    {3, "JUDGEMENTDAY"},  // 3C
    {1, "EXPSTR=EXPSTR&CHR(1"},  // 3D
    {0, "ENDSUB"},  // 3E
    {2, ".GETOBJECT("},  // 3F
    {1, ".EXECQUERY("},  // 40
    {1, "%COMSPEC%"},  // 41
    {1, "%WINDIR%"},  // 42
    {1, ".REGREAD("},  // 43
    {2, ".COPY("},  // 44
    {2, ".ACTIVEXCOMPONENT"},  // 45
    {1, ".RUN("},  // 46
    {1, "ACTIVEXOBJECT("},  // 47
    {1, ".FILESYSTEMOBJECT"},  // 48
    {1, "OUTLOOKEXPRESS"},  // 49
    {1, "CURRENTVERSION"},  // 4A
    {1, "SENDMAIL("},  // 4B
    {1, ".SEND("},  // 4C
    {1, "00C04FD58A0B"},  // 4D
    {1, "006008C3FBFC"},  // 4E
    {1, "CLSID"},  // 4F
    {0, ".SUBJECT"},  // 50
    {0, "REPLACE"},  // 51
    {0, "ARRAY"},  // 52
    {2, ".ATTACHMENTS.ADD"},  // 53
    {1, ".RECEIPENTS.ADD"},  // 54
    {1, ".ADDRESSLISTS"},  // 55
    {1, ".ADDRESSENTRIES"},  // 56
    {0, ".COUNT"},  // 57
    {1, ".RECEIPTS"},  // 58
    {3, "ADODB.STREAM"},  // 59
    {3, "SHELL.APPLICATION"},  // 5A
    {5, "EXAMPLEBAR.COM"},  // 5B
};

// The keyword tables of one scan, taken from the heap by InitScriptKeywords.
struct ScriptKeywordTables {
  ShortStr<kKeywordMax> tszScan[kKeywordCount];  // row i + 1
  uint8_t tnScan[kKeywordCount];
};

// What the first four bytes of a file (little-endian) make of the scan.
struct ScriptMagic {
  uint32_t value;
  int32_t start;     // offset at which the reading goes on
  bool encoded;      // a Windows Script Encoder script
  bool web_request;  // the IIS branch
};

const ScriptMagic kScriptMagics[] = {
    {0xE011CFD0u, 3168, false, false},  // D0 CF 11 E0: a compound document
    {0x5446534Du, 1016, false, false},  // "MSFT": a type library
    {0x5E7E4023u, 12, true, false},     // "#@~^": an encoded script
    {0x20544547u, 0, false, true},      // "GET ": a web request
};

// A markup marker: hits when its first occurrence in the line begins at
// position From or later.
struct MarkerWord {
  uint8_t group;  // index into kMarkerGroups
  uint8_t from;
  const char* text;
};

const MarkerWord kMarkerWords[] = {
    {0, 1, "<BODY>"},
    {0, 1, "IMPORTJAVA"},
    {0, 1, "SCRIPTLANGUAGE"},
    {0, 1, "SCRIPTLETTYPELIB"},
    {0, 1, "ACTIVEXCOMPONENT"},
    {0, 1, "<HTML>"},
    {0, 2, "WRITE"},
    {0, 2, "IFRAME"},
    {1, 2, "DOCTYPEHTMLPUBLIC"},
    {2, 1, "OBJECTCLASSID"},
    {2, 1, "CTTYNUL"},
    {2, 1, "OBJECTIDSCRCLASSID"},
    {2, 1, "CREATEOBJECT"},
};

// What a group of markers does once any of its words hits.
struct MarkerGroup {
  uint8_t score;
  const char* letters;  // appended to the marker part with the line hash;
                        // nullptr: neither is appended
};

const MarkerGroup kMarkerGroups[] = {
    {2, "b"},
    {10, nullptr},
    {3, "ci"},
};
constexpr int kMarkerGroupCount =
    static_cast<int>(sizeof(kMarkerGroups) / sizeof(kMarkerGroups[0]));

// A rule tested only once an executed name was found: Text anywhere and,
// when Also is set, Also at position AlsoFrom or later.
struct ExecutedNameRule {
  const char* text;
  const char* also;
  uint8_t also_from;
  const char* letters;  // appended to the marker part
};

const ExecutedNameRule kExecutedNameRules[] = {
    {"IFASC(", nullptr, 0, "ia"},
    {"CHR(ASC(MID(", nullptr, 0, "CaM"},
    {"ELSEIF", "CHR", 7, "Ei"},
};
constexpr uint16_t kExecutedNameScore = 3;

// The pairs of neighbouring bytes in one line: a word whose first two
// bytes are not among them cannot occur in the line, so it needs no search.
class LinePairs {
 public:
  // Takes the bytes of L.
  void Take(const ShortString& l) {
    if (++stamp_ == 0) {
      for (uint16_t& v : pair_) v = 0;
      for (uint16_t& v : byte_) v = 0;
      stamp_ = 1;
    }
    const uint8_t* b = reinterpret_cast<const uint8_t*>(l.data());
    for (int i = 0; i < l.size(); ++i) {
      byte_[b[i]] = stamp_;
      if (i + 1 < l.size()) pair_[Slot(b[i], b[i + 1])] = stamp_;
    }
  }
  // False when the word W of N bytes cannot occur in the line taken (its
  // first or its last two bytes are not in it).
  bool MayHold(const char* w, int n) const {
    const uint8_t* b = reinterpret_cast<const uint8_t*>(w);
    if (n <= 0) return true;
    if (n == 1) return byte_[b[0]] == stamp_;
    return pair_[Slot(b[0], b[1])] == stamp_ && pair_[Slot(b[n - 2], b[n - 1])] == stamp_;
  }

 private:
  static uint16_t Slot(uint8_t a, uint8_t b) { return static_cast<uint16_t>(((a << 4) ^ b) & 4095); }
  uint16_t pair_[4096] = {};
  uint16_t byte_[256] = {};
  uint16_t stamp_ = 0;
};

// The scanned file, read through a buffer.
struct ScriptReader {
  FileHandle file;
  uint8_t buf[16384];
  uint32_t pos = 0;
  uint32_t len = 0;
  bool end = false;    // nothing more comes: end of file or a read error
};

// The scan state of one file.
struct ScriptScan {
  ScriptReader in;
  ScriptKeywordTables* tables = nullptr;
  LinePairs pairs;  // of the line being evaluated
  ShortString keyword_part;
  ShortString hash_part;
  ShortString marker_part;
  ShortString marker_hash_part;
  uint32_t line_hash = 0;
  uint8_t last_keyword = 0;
  uint16_t score = 0;
  int32_t chars = 0;
  bool html = false;
  bool encoded = false;
  uint8_t pick = 0;
  ShortString executed_name;
  ShortString current_line;
  int32_t file_size = 0;
};

// True when no byte is left to read; refills the buffer when it is empty.
bool AtEnd(ScriptReader& r) {
  if (r.pos < r.len) return false;
  if (r.end) return true;
  uint32_t got = 0;
  int rc = Sys().Read(r.file, r.buf, sizeof(r.buf), &got);
  r.pos = 0;
  r.len = (rc == kIoOk) ? got : 0;
  if (r.len == 0) r.end = true;
  return r.end;
}

// The next byte into *C; false at the end.
bool NextByte(ScriptReader& r, uint8_t* c) {
  if (AtEnd(r)) return false;
  *c = r.buf[r.pos++];
  return true;
}

// True when the first occurrence of Text in L begins at position From or
// later.
bool OccursFrom(const char* text, const ShortString& l, int from) {
  int p = Pos(ShortString(text), l);
  return p > 0 && p >= from;
}

// True when L begins with Head (the first occurrence of Head is at 1).
bool StartsWith(const ShortString& l, const ShortString& head) {
  return head.size() > 0 && head.size() <= l.size() &&
         memcmp(l.data(), head.data(), static_cast<size_t>(head.size())) == 0;
}

// The low 16 bits of the line hash as four hex digits.
ShortString Hex4(const ScriptScan& s) {
  return IntToHex(s.line_hash & 0xFFFFu, 4);
}

// Adds N to the 16-bit score, wrapping.
void AddScore(ScriptScan& s, uint16_t n) {
  s.score = static_cast<uint16_t>(s.score + n);
}

// Takes the keyword tables of this scan from the heap and fills their rows.
void InitScriptKeywords(ScriptScan& s) {
  s.tables = new ScriptKeywordTables;
  for (int i = 0; i < kKeywordCount; ++i) {
    s.tables->tszScan[i] = kScriptKeywords[i].text;
    s.tables->tnScan[i] = kScriptKeywords[i].weight;
  }
}

// Reads the bytes of one line into *L: decoded when the file is encoded,
// upper-cased, without blanks, control characters and codes above $80, and
// cut before its first apostrophe. Updates the character count.
void ReadRawLine(ScriptScan& s, ShortString* l) {
  l->Clear();
  // Counted like the character count, in 32 bits with wrap-around, so that
  // no line of any length overflows it; taking it off again below gives the
  // same count either way.
  uint32_t steps = 0;
  for (;;) {
    uint8_t c = 0;
    bool got = NextByte(s.in, &c);
    if (got) {
      if (s.encoded) {
        if (c < 0x80) {
          c = DecodeScriptByte(c, s.pick);
          if (c == kScriptEscape) {
            uint8_t next = 0;
            if (NextByte(s.in, &next)) c = ScriptEscapeByte(next);
          }
        }
        s.pick = static_cast<uint8_t>((s.pick + 1) % kScriptPickCount);
      }
      c = UpCaseGerman(c);
      if (c >= 0x21 && c <= 0x80) l->Append(c);
    }
    s.chars = static_cast<int32_t>(static_cast<uint32_t>(s.chars) + 1u);  // wraps
    ++steps;
    if (AtEnd(s.in) || (got && (c == 0x0D || c == 0x0A)) ||
        l->size() >= ShortString::kMax)
      break;
  }
  int quote = PosChar('\'', *l);
  if (quote > 0) l->SetLength(quote - 1);
  if (l->empty())
    s.chars = static_cast<int32_t>(static_cast<uint32_t>(s.chars) - steps);
}

// The line hash, the markup markers, the keywords and the two plain tests
// of one line.
void EvaluateLine(ScriptScan& s, const ShortString& l) {
  int n = MinInt(kHashChars, l.size());
  for (int i = 1; i <= n; ++i) s.line_hash = s.line_hash * 2u + l.Ch(i);

  s.pairs.Take(l);
  if (!s.html) {
    bool hit[kMarkerGroupCount] = {};
    for (const MarkerWord& m : kMarkerWords)
      if (!hit[m.group] && s.pairs.MayHold(m.text, static_cast<int>(strlen(m.text))) &&
          OccursFrom(m.text, l, m.from))
        hit[m.group] = true;
    for (int g = 0; g < kMarkerGroupCount; ++g) {
      if (!hit[g]) continue;
      s.html = true;
      AddScore(s, kMarkerGroups[g].score);
      if (kMarkerGroups[g].letters) {
        s.marker_part += kMarkerGroups[g].letters;
        s.marker_hash_part += Hex4(s);
      }
    }
  }

  if (l.size() > kKeywordMinLine) {
    for (int i = 1; i <= kKeywordCount; ++i) {
      const ShortStr<kKeywordMax>& word = s.tables->tszScan[i - 1];
      if (!s.pairs.MayHold(word.data(), word.size()) || Pos(word, l) == 0) continue;
      if (s.last_keyword != i)
        s.keyword_part += IntToHex(static_cast<uint32_t>(i), 2);
      if (s.line_hash != 0) s.hash_part += Hex4(s);
      s.line_hash = 0;
      s.last_keyword = static_cast<uint8_t>(i);
      AddScore(s, s.tables->tnScan[i - 1]);
    }
  }

  if (s.pairs.MayHold("00", 2) && OccursFrom("000000000000000", l, 6)) AddScore(s, 1);
  if (s.pairs.MayHold("SZ", 2) && OccursFrom("SZBINARY", l, 1)) AddScore(s, 1);
}

// The executed-name rules, the decay and the end of one line.
void FinishLine(ScriptScan& s, const ShortString& l) {
  ShortString function_head = "FUNCTION" + s.executed_name + "(";
  if (StartsWith(l, function_head)) {
    s.marker_hash_part += Hex4(s);
    AddScore(s, 20);
  }

  if (!s.executed_name.empty()) {
    for (const ExecutedNameRule& r : kExecutedNameRules) {
      if (!OccursFrom(r.text, l, 1)) continue;
      if (r.also && !OccursFrom(r.also, l, r.also_from)) continue;
      s.marker_part += r.letters;
      s.marker_hash_part += Hex4(s);
      AddScore(s, kExecutedNameScore);
    }
  }

  if (s.chars % kDecayPeriod == 0 && s.score > 1) --s.score;
  s.current_line = l;
}

// Reads and evaluates one line; a short "EXECUTE" line takes the next line
// as its continuation and a bare "FUNCTION" line the next non-empty one,
// each read by a nested call at Depth + 1 (none at kMaxReadAhead).
void ReadScriptLine(ScriptScan& s, int depth) {
  ShortString l;
  ReadRawLine(s, &l);
  EvaluateLine(s, l);

  if (StartsWith(l, ShortString("EXECUTE"))) {
    if (l.size() < kShortExecute && depth < kMaxReadAhead) {
      ReadScriptLine(s, depth + 1);
      l = "EXECUTE" + s.current_line;
      AddScore(s, 2);
    }
    int p = Pos(ShortString("(\""), l);
    if (p > 7) {
      s.executed_name = Copy(l, 8, p - 8);
      s.marker_hash_part += Hex4(s);
      s.marker_part += "cy";
      s.marker_part += s.executed_name;
      AddScore(s, 5);
    }
    AddScore(s, 1);
  }

  if (l == "FUNCTION" && depth < kMaxReadAhead) {
    do {
      ReadScriptLine(s, depth + 1);
    } while (s.current_line.empty() && !AtEnd(s.in));
    l = "FUNCTION" + s.current_line;
  }

  FinishLine(s, l);
}

// The size of the scanned file, at most the largest 32-bit value.
int32_t ScriptFileSize(const ScriptReader& r) {
  int64_t size = 0;
  if (Sys().FileSize(r.file, &size) != kIoOk || size < 0) return 0;
  return size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
}

}  // namespace

bool BuildScriptKey(const ShortString& file_name, ScriptScanResult* result) {
  ScriptScan* scan = new ScriptScan;
  ScriptScan& s = *scan;

  uint8_t mode = Sys().FileMode();
  Sys().SetFileMode(kFileModeReadOnly);
  int rc = Sys().OpenRead(file_name, &s.in.file);
  Sys().SetFileMode(mode);
  if (rc != kIoOk) {
    delete scan;
    return false;
  }

  // A file shorter than four bytes leaves zeros, which no magic holds.
  uint8_t head[4] = {0, 0, 0, 0};
  uint32_t got = 0;
  Sys().Read(s.in.file, head, sizeof(head), &got);
  uint32_t magic = static_cast<uint32_t>(head[0]) |
                   (static_cast<uint32_t>(head[1]) << 8) |
                   (static_cast<uint32_t>(head[2]) << 16) |
                   (static_cast<uint32_t>(head[3]) << 24);
  int32_t start = 0;
  bool web_request = false;
  for (const ScriptMagic& m : kScriptMagics) {
    if (m.value != magic) continue;
    start = m.start;
    s.encoded = m.encoded;
    web_request = m.web_request;
    break;
  }
  if (Sys().Seek(s.in.file, start) != kIoOk) s.in.end = true;

  InitScriptKeywords(s);

  if (web_request) {
    ReadScriptLine(s, 0);
    if (OccursFrom("/DEFAULT.IDA", s.current_line, 4)) {
      s.keyword_part = "!IIS!Worm!" + Copy(s.current_line, 1, 15);
      for (int i = 0; i < kIisLines; ++i) {
        s.hash_part += "i";
        s.hash_part += Hex4(s);
        ReadScriptLine(s, 0);
      }
    }
  }

  s.score = 0;

  while (!AtEnd(s.in)) {
    ReadScriptLine(s, 0);
    if (!s.html && s.chars > kEarlyStopChars && s.score < kEarlyStopScore)
      break;
  }
  s.file_size = ScriptFileSize(s.in);

  if (Sys().Close(&s.in.file) != kIoOk)
    ConWriteLn("I/O-Error on " + file_name + "!");

  delete s.tables;
  s.tables = nullptr;

  if (s.keyword_part.size() < 3) {
    s.keyword_part = s.marker_part;
    s.hash_part = s.marker_hash_part;
  }
  result->key = s.keyword_part + "//" + s.hash_part;
  result->score = s.score;
  result->chars = s.chars;
  result->size = s.file_size;
  delete scan;
  return true;
}

ShortString ScanScriptFile(const ShortString& file_name, bool key_only,
                           bool heur) {
  ScriptScanResult scan;
  if (!engine_ref::BuildScriptKey(file_name, &scan)) return ShortString();
  if (key_only) return scan.key;
  return GetSigVirusName("wsm", scan.key, scan.size, scan.score, heur);
}
// The IRC and batch engine: mIRC and pIRC scripts, their INI files and
// destructive or self-spreading batch files. Phase 1 looks in the first
// lines for the mark where a script or batch part begins; phase 2 runs the
// rule tables below over every following line.

namespace {

// The line that the phase-1 marks turn a line into.
constexpr const char* kScriptMark = "[SCRIPT]";

// Phase 1 ends after this many counted lines, or at a longer line.
constexpr uint8_t kMaxMarkLines = 15;
constexpr int32_t kMaxMarkLineChars = 3000;

// Patterns are compared with normalised lines: upper case, no blanks and no
// "+", ".", "{", "}" or ":". "at > n" means the pattern's first occurrence
// begins after position n.

struct ScriptMark {
  const char* pattern;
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
  const char* pattern;
  const char* alt_pattern;  // or this one (nullptr: none)
  uint8_t after;            // either of them at > after
  const char* also;         // and this one too (nullptr: none)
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
  const char* text;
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
  const char* pattern;
  const char* also;  // and this one too (nullptr: none)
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
  ShortStr<26> pattern;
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
  const char* pattern;
  const char* alt_pattern;  // or this one (nullptr: none)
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

// The file under examination; one scan at a time.
IrcTextFile g_file;

// Words that an "on 1:text:" trigger may hold to count as a family word.
constexpr const char* kTriggerWords =
    "LORD SIMPSALAPIM INFERNO TOO*LAME HASTA ACORAGIL BRUHAM WILD-FIRE "
    "GIVEITUP EYEBRO GIBOP BANANAS !NNC! SPAMQUIT GAKK-Q GOODNIGHT SHEEP";

// True when Pattern's first occurrence in Line begins after position After.
bool At(const char* pattern, const ShortString& line, int after) {
  return Pos(pattern, line) > after;
}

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

  int a = Pos("MSG#", line);
  int b = Pos("HI$IPON$SERVER$", line);
  if (a > 0 && b > a) AddFamilyName(st, ProperCase(Between(line, a + 4, b - 1)));

  a = Pos("ON1TEXT*", line);
  b = Pos("*#", line);
  if (a > 0 && b > a) {
    ShortString w = RemoveSpaces(Between(line, a + 8, b - 1));
    if (w.size() > 3 && Pos(UpperStr(w), kTriggerWords) > 0)
      AddFamilyName(st, ProperCase(w));
  }

  a = Pos("//MSG", line);
  int c = Pos("$SERVERINPORT", line);
  b = Pos("HI", line);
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
    if (Pos(m.pattern, st.line) > 0) AddFamilyName(st, m.family);
}

// A FIND with a quoted text in a batch file: the line is cut behind the
// quote, and a short quoted word becomes the batch name.
void ApplyFindName(IrcScanState& st) {
  int q = Pos("FIND\"", st.line);
  if (q <= 0 || st.flag_set < kIrcFlagBatchFile) return;
  ++st.hit_counter;
  Delete(st.line, 1, q + 4);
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
    ++st.line_number;
    if (st.line.Ch(1) == '[') st.line_number = 0;
    for (const ScriptMark& m : kScriptMarks) {
      if (At(m.pattern, st.line, 0) && st.line_number < m.below) {
        st.line = kScriptMark;
        if (m.batch) st.flag_set = kIrcFlagBatchFile;
        break;
      }
    }
    if (st.line.empty()) st.line_number = 0;
    if (st.line.Ch(1) == 'N' && st.line.Last() == '=') --st.line_number;
    bool io_error = f.TakeIoResult() != kIoOk;
    if (f.Eof() || st.line_number > kMaxMarkLines ||
        Pos(kScriptMark, st.line) > 0 || io_error ||
        st.char_count > kMaxMarkLineChars)
      break;
  }
  return Pos(kScriptMark, st.line) > 0;
}

// Phase 2: every line after the mark through the rule tables.
void ScanScriptLines(IrcScanState& st, IrcTextFile& f) {
  while (!f.Eof()) {
    do {
      ReadIrcLine(st, f);
    } while (st.line.empty() && !f.Eof());
    if (st.line.empty()) break;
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

ShortString ScanIrcScript(const ShortString& file_name, bool key_only,
                          IrcScanResult* seen) {
  IrcScanState st;
  IrcTextFile& file = g_file;

  uint8_t mode = Sys().FileMode();
  Sys().SetFileMode(kFileModeReadOnly);
  int opened = file.Open(file_name);
  Sys().SetFileMode(mode);
  if (opened != kIoOk) return ShortString();

  if (FindScriptMark(st, file)) ScanScriptLines(st, file);
  file.Close();

  if (!st.base_name.empty() && Pos(".Bat", st.name_suffix) == 0 &&
      st.hit_counter > 9 && st.flag_set < kIrcFlagBatchFile)
    st.name_suffix += ".Bat";

  if (seen) {
    seen->base_name = st.base_name;
    seen->name_suffix = st.name_suffix;
    seen->key = st.irc_key;
    seen->chars = st.char_count;
    seen->hits = st.hit_counter;
    seen->flags = st.flag_set;
  }

  if (st.base_name.empty() && st.name_suffix.empty()) {
    st.base_name =
        GetSigVirusName("irc", st.irc_key, st.char_count, st.hit_counter, true);
  } else {
    if (st.base_name.empty()) st.base_name = "Mirc.Generic";
    st.name_suffix += ".";
    st.name_suffix += IntToStr(st.char_count);
  }

  if (key_only) return st.irc_key;
  return st.base_name + st.name_suffix;
}
}  // namespace engine_ref
