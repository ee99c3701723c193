// The script engine: reads a file byte by byte, normalises it line by line
// (upper case, no blanks, no comment) and condenses it into a script key and
// a script score, which are then looked up in "virscan.wsm".
#include "engines/script/qdxvbs.h"

#include <stdint.h>

#include "engines/script/line_words.h"
#include "engines/script/script_encoder.h"
#include "engines/script/signature_db.h"
#include "platform/platform.h"
#include "support/console.h"
#include "support/k_utils.h"
#include "support/kstrings.h"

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
  uint8_t weight;  // added to the score at every hit
  LineWord text;   // compared with the normalised line
};

// The keyword rows 1..91; a row's number goes into the key as two hex digits.
constexpr ScriptKeyword kScriptKeywords[kKeywordCount] = {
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

// The keywords grouped by their first two bytes.
struct KeywordPairIndex : PairGroups {
  constexpr KeywordPairIndex() : PairGroups() {
    int groups = 0;
    for (int i = 0; i < kKeywordCount; ++i) {
      uint16_t slot = kScriptKeywords[i].text.first_pair;
      if (group[slot] == 0) group[slot] = static_cast<uint8_t>(++groups);
      mask[group[slot]][i / 64] |= uint64_t{1} << (i % 64);
    }
  }
};
constexpr KeywordPairIndex kKeywordPairIndex;
static_assert(kKeywordCount <= 128, "the keyword masks hold 128 rows");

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
  LineWord text;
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
  LineWord text;
  LineWord also;
  uint8_t also_from;
  const char* letters;  // appended to the marker part
};

const ExecutedNameRule kExecutedNameRules[] = {
    {"IFASC(", nullptr, 0, "ia"},
    {"CHR(ASC(MID(", nullptr, 0, "CaM"},
    {"ELSEIF", "CHR", 7, "Ei"},
};
constexpr uint16_t kExecutedNameScore = 3;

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

// What a plain byte does in a line: UpCaseGerman of it when that is kept
// ($21..$80), kLineEndByte for a CR or an LF, 0 when it is dropped.
constexpr uint8_t kLineEndByte = 1;
struct ScriptLineMap {
  uint8_t to[256];
  constexpr ScriptLineMap() : to() {
    for (int c = 0; c < 256; ++c) {
      int u = c;
      if (c >= 'a' && c <= 'z') u = c - 'a' + 'A';
      if (c == 0x81) u = 0x9A;
      if (c == 0x84) u = 0x8E;
      if (c == 0x94) u = 0x99;
      if (u >= 0x21 && u <= 0x80)
        to[c] = static_cast<uint8_t>(u);
      else
        to[c] = (u == 0x0D || u == 0x0A) ? kLineEndByte : 0;
    }
  }
};
constexpr ScriptLineMap kScriptLineMap;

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

// The same for a table word in L, the line whose pairs Pairs holds.
bool OccursFrom(const LinePairs& pairs, const LineWord& w, const ShortString& l, int from) {
  int p = pairs.Find(w, l);
  return p > 0 && p >= from;
}

// The number of the lowest set bit of M (not 0), in 32-bit halves so that
// the 32-bit DOS build needs no run-time helper for it.
int LowestBit(uint64_t m) {
  uint32_t low = static_cast<uint32_t>(m);
  return low ? __builtin_ctz(low) : 32 + __builtin_ctz(static_cast<uint32_t>(m >> 32));
}

// True when L begins with Head (the first occurrence of Head is at 1).
bool StartsWith(const ShortString& l, const ShortString& head) {
  return head.size() > 0 && head.size() <= l.size() &&
         memcmp(l.data(), head.data(), static_cast<size_t>(head.size())) == 0;
}

// True when L begins with "FUNCTION" + Name + "(", that text cut at 255
// characters as a string would be.
bool StartsWithFunctionHead(const ShortString& l, const ShortString& name) {
  static const char kHead[] = "FUNCTION";
  constexpr int kHeadLen = 8;
  if (l.size() < kHeadLen || memcmp(l.data(), kHead, kHeadLen) != 0) return false;
  int n = name.size();
  if (n > ShortString::kMax - kHeadLen) n = ShortString::kMax - kHeadLen;
  int total = kHeadLen + n + (kHeadLen + n < ShortString::kMax ? 1 : 0);
  if (l.size() < total) return false;
  if (memcmp(l.data() + kHeadLen, name.data(), static_cast<size_t>(n)) != 0) return false;
  return total == kHeadLen + n || l[kHeadLen + n] == '(';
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
    s.tables->tszScan[i] = kScriptKeywords[i].text.text;
    s.tables->tnScan[i] = kScriptKeywords[i].weight;
  }
}

// Reads the bytes of one line into *L: decoded when the file is encoded,
// upper-cased, without blanks, control characters and codes above $80, and
// cut before its first apostrophe. Updates the character count.
void ReadRawLine(ScriptScan& s, ShortString* l) {
  uint8_t out[ShortString::kMax];
  int len = 0;
  // Counted like the character count, in 32 bits with wrap-around, so that
  // no line of any length overflows it; taking it off again below gives the
  // same count either way.
  uint32_t steps = 0;
  if (AtEnd(s.in)) {
    steps = 1;  // a step at the end reads no byte
  } else if (!s.encoded) {
    // Plain bytes: a run of the buffer at a time, with the end test of every
    // byte (and its refill) made once the run is used up.
    ScriptReader& r = s.in;
    bool done = false;
    while (!done) {
      uint32_t i = r.pos;
      const uint32_t end = r.len;
      while (i < end) {
        uint8_t c = kScriptLineMap.to[r.buf[i++]];
        if (c > kLineEndByte) {
          out[len++] = c;
          if (len >= ShortString::kMax) {
            done = true;
            break;
          }
        } else if (c == kLineEndByte) {
          done = true;
          break;
        }
      }
      steps += i - r.pos;
      r.pos = i;
      if (AtEnd(r)) break;
    }
  } else {
    for (;;) {
      uint8_t c = 0;
      bool got = NextByte(s.in, &c);
      if (got) {
        if (c < 0x80) {
          c = DecodeScriptByte(c, s.pick);
          if (c == kScriptEscape) {
            uint8_t next = 0;
            if (NextByte(s.in, &next)) c = ScriptEscapeByte(next);
          }
        }
        s.pick = static_cast<uint8_t>((s.pick + 1) % kScriptPickCount);
        c = UpCaseGerman(c);
        if (c >= 0x21 && c <= 0x80) out[len++] = c;
      }
      ++steps;
      if (AtEnd(s.in) || (got && (c == 0x0D || c == 0x0A)) ||
          len >= ShortString::kMax)
        break;
    }
  }
  s.chars = static_cast<int32_t>(static_cast<uint32_t>(s.chars) + steps);  // wraps
  const void* quote = memchr(out, '\'', static_cast<size_t>(len));
  if (quote) len = static_cast<int>(static_cast<const uint8_t*>(quote) - out);
  l->Clear();
  l->Append(reinterpret_cast<const char*>(out), static_cast<size_t>(len));
  if (len == 0)
    s.chars = static_cast<int32_t>(static_cast<uint32_t>(s.chars) - steps);
}

// The line hash, the markup markers, the keywords and the two plain tests
// of one line.
void EvaluateLine(ScriptScan& s, const ShortString& l) {
  int n = MinInt(kHashChars, l.size());
  const uint8_t* b = l.bytes();
  uint32_t hash = s.line_hash;
  for (int i = 0; i < n; ++i) hash = hash * 2u + b[i];
  s.line_hash = hash;

  // Only the keywords whose first two bytes stand somewhere in the line are
  // tried below, still in the order of their rows.
  uint64_t may[2];
  s.pairs.Take(l, kKeywordPairIndex, may);
  if (!s.html) {
    bool hit[kMarkerGroupCount] = {};
    for (const MarkerWord& m : kMarkerWords)
      if (!hit[m.group] && OccursFrom(s.pairs, m.text, l, m.from))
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
    for (int w = 0; w < 2; ++w) {
      for (uint64_t m = may[w]; m != 0; m &= m - 1) {
        int i = w * 64 + LowestBit(m) + 1;  // rows in ascending order
        const ShortStr<kKeywordMax>& word = s.tables->tszScan[i - 1];
        // The table row holds the same bytes as the constant row, whose
        // pairs were taken when the program was compiled.
        if (!s.pairs.MayHold(kScriptKeywords[i - 1].text) || Pos(word, l) == 0) continue;
        if (s.last_keyword != i)
          s.keyword_part += IntToHex(static_cast<uint32_t>(i), 2);
        if (s.line_hash != 0) s.hash_part += Hex4(s);
        s.line_hash = 0;
        s.last_keyword = static_cast<uint8_t>(i);
        AddScore(s, s.tables->tnScan[i - 1]);
      }
    }
  }

  if (OccursFrom(s.pairs, "000000000000000", l, 6)) AddScore(s, 1);
  if (OccursFrom(s.pairs, "SZBINARY", l, 1)) AddScore(s, 1);
}

// The executed-name rules, the decay and the end of one line.
void FinishLine(ScriptScan& s, const ShortString& l) {
  // L begins with "FUNCTION" + the executed name + "(" (cut at 255).
  if (StartsWithFunctionHead(l, s.executed_name)) {
    s.marker_hash_part += Hex4(s);
    AddScore(s, 20);
  }

  if (!s.executed_name.empty()) {
    // L may have grown by a read-ahead line, and nested reads took theirs.
    s.pairs.Take(l);
    for (const ExecutedNameRule& r : kExecutedNameRules) {
      if (!OccursFrom(s.pairs, r.text, l, 1)) continue;
      if (r.also && !OccursFrom(s.pairs, r.also, l, r.also_from)) continue;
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
  if (!BuildScriptKey(file_name, &scan)) return ShortString();
  if (key_only) return scan.key;
  return GetSigVirusName("wsm", scan.key, scan.size, scan.score, heur);
}
