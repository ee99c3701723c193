#include "engines/script/signature_db.h"

#include "engines/script/signature_files.h"

#include "platform/platform.h"
#include "support/build_flavour.h"
#include "support/console.h"
#include "support/descramble.h"
#include "support/k_utils.h"
#include "support/kstrings.h"
#include "support/text_file.h"

namespace {

constexpr uint8_t kExitSignatureError = 9;
constexpr uint16_t kGenericCountLimit = 150;

// The signature file of the running lookup, shown by SigFileFatalError.
ShortString g_sig_path;

int HexDigit(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Waits for one line of input: keys are taken until Enter. A key of 0 with
// nothing behind it is the end of the input, which ends the wait as well.
void WaitForEnter() {
  for (;;) {
    uint8_t k = Sys().ReadKey();
    if (k == 13 || k == 10) return;
    if (k == 0 && !Sys().KeyPressed()) return;
  }
}

// The signature file for Ext into *Path: the one located at start-up, or,
// when none was located, the one the data-file search finds now. A file
// found nowhere ends the program.
void LocateSigFile(const ShortString& ext, ShortString* path) {
  if (LocatedSignatureFile(ext, path)) return;
  if (FindSignatureFile(ext, path)) return;
  g_sig_path = *path;
  SigFileFatalError("GetSigVirusName: Signature file " + *path + " not found!");
}

// The partial match of a "wsm" record with key line KeyLine and name R
// against Key: appends to *N what the record contributes.
void PartialMatch(const ShortString& key_line, const ShortString& r,
                  const ShortString& key, ShortString* n) {
  int p = Pos("//", key_line);
  if (p == 0) p = key_line.size() > 253 ? 255 : 0;
  if (p <= 1) return;  // no left part
  ShortString left = Copy(key_line, 1, p - 1);
  ShortString right = Copy(key_line, p, 255);
  int q = Pos(left, key);
  if (q < 1 || q > p) return;
  if (Pos("Kalamar", *n) > 0 || Pos("modified", *n) > 0) return;
  ShortString add;
  if (Pos(right, key) >= 2) {
    add = r;
  } else if (p > 15) {
    add = r + " (modified)";
  } else {
    return;  // nothing appended, and no "+" either
  }
  if (!n->empty()) *n += "+";
  *n += add;
}

// A number in decimal, grouped by thousands with ".", without blanks.
ShortString GroupedNumber(int32_t value) { return RemoveSpaces(IntThousands(value)); }

}  // namespace

bool HexPairValue(const ShortString& s, uint8_t* value) {
  if (s.size() < 1 || s.size() > 2) return false;
  int v = 0;
  for (int i = 1; i <= s.size(); ++i) {
    int d = HexDigit(s.Ch(i));
    if (d < 0) return false;
    v = v * 16 + d;
  }
  *value = static_cast<uint8_t>(v);
  return true;
}

bool DecodeNameLine(const ShortString& line, ShortString* name) {
  name->Clear();
  if (line.size() < 4) return true;
  int n = line.size() / 2;
  uint8_t key = 0;
  if (!HexPairValue(Copy(line, 1, 2), &key)) key = 0;
  ShortString bytes;
  for (int j = 2; j <= n; ++j) {
    uint8_t b = 0;
    if (!HexPairValue(Copy(line, 2 * j - 1, 2), &b)) return false;
    bytes.Append(b);
  }
  *name = UnpackPairs(DescrambleString(bytes, key));
  return true;
}

void SigFileFatalError(const ShortString& message) {
  ConWriteLn();
  ConWriteLn(TitleLine("Fatal Error"));
  ConWriteLn(message);
  ConWriteLn("VBS/Signature File = " + g_sig_path);
  ConWriteLn(ShortString("Version needed     = ") + kSigDbVersion + "Hit [ENTER] to abort!");
  WaitForEnter();
  HaltProgram(kExitSignatureError);
}

void VerifyFatalError(const ShortString& reason) {
  ConWriteControl("\a");
  ConWriteLn();
  ConWriteLn(TitleLine("Verify Check - Fatal Error"));
  ConWriteLn("Reason = " + reason);
  ConWriteLn(ShortString("Internal DB format needed = ") + kSigDbVersion);
  ConWriteLn("Hit ENTER to quit");
  WaitForEnter();
  HaltProgram(kExitSignatureError);
}

ShortString GetSigVirusName(const ShortString& ext, const ShortString& key,
                            int32_t size, uint16_t count, bool heur) {
  ShortString path;
  LocateSigFile(ext, &path);
  g_sig_path = path;
  const bool wsm = ext == "wsm";

  // A script key without a left part cannot match any "wsm" record.
  if (wsm && Pos("//", key) < 2 && key.size() < 254) return ShortString();

  TextReader file;
  if (file.Open(path) != kIoOk) return ShortString();

  ShortString line;
  file.ReadLine(&line);
  file.ReadLine(&line);
  if (Copy(line, 1, 27) != kSigDbVersion) {
    file.Close();
    SigFileFatalError("Incorrect Signature file found, please update!");
  }

  ShortString n;
  ShortString key_line, name_line, r;
  for (;;) {
    file.ReadLine(&key_line);
    file.ReadLine(&name_line);
    if (!DecodeNameLine(name_line, &r)) {
      file.Close();
      SigFileFatalError("Internal hex decode error found!");
    }
    if (wsm) PartialMatch(key_line, r, key, &n);
    bool exact = key_line == key;
    if (exact) n = r;
    if (exact || file.Eof()) break;
  }
  if (file.Close() != kIoOk) ConWriteLn("GetVirusName: Close Error on " + path);

  if (count > kGenericCountLimit && n.empty() && heur)
    n = "VBS.Unknown.R" + GroupedNumber(count);
  ShortString upper = UpperStr(n);
  if (Pos("LOVELETTER", upper) > 0 || Pos("ZULU", upper) > 0) {
    n += "/";
    n += GroupedNumber(size);
  }
  return n;
}

void VerifySignatureFiles() {
  if (GetSigVirusName("irc", kTestSignaturKey, 10000, 50, true) != kSigDbVersion)
    VerifyFatalError("IRC Signaturefile: corrupt/invalid version");
  if (GetSigVirusName("wsm", kTestSignaturKey, 10000, 50, true) != kSigDbVersion)
    VerifyFatalError("WSM Signaturefile: corrupt/invalid version");
}
