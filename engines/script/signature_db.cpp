#include "engines/script/signature_db.h"

#include "engines/script/signature_files.h"
#include "engines/script/signature_image.h"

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

// A number in decimal, grouped by thousands with ".", without blanks.
ShortString GroupedNumber(int32_t value) { return RemoveSpaces(IntThousands(value)); }

}  // namespace

bool HexPairValue(const ShortString& s, uint8_t* value) {
  if (s.size() < 1 || s.size() > 2) return false;
  int v = 0;
  for (int i = 1; i <= s.size(); ++i) {
    int d = HexDigitValue(s.Ch(i));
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

// The in-memory images of the three signature files.
SigFileImage& ImageOf(const ShortString& ext) {
  static SigFileImage wsm, irc, trj;
  if (ext == "wsm") return wsm;
  if (ext == "irc") return irc;
  return trj;
}

ShortString GetSigVirusName(const ShortString& ext, const ShortString& key,
                            int32_t size, uint16_t count, bool heur) {
  ShortString path;
  LocateSigFile(ext, &path);
  g_sig_path = path;
  const bool wsm = ext == "wsm";

  // A script key without a left part cannot match any "wsm" record.
  if (wsm && Pos("//", key) < 2 && key.size() < 254) return ShortString();

  // The file is read once into memory and again whenever it has changed;
  // where the system cannot tell a change, or memory is short, every lookup
  // reads it from the start. Both give the same answer.
  ShortString n;
  SigLookupEnd end;
  SigFileImage& image = ImageOf(ext);
  FileIdentity id;
  SigFileImage::LoadResult load = SigFileImage::kNoMemory;
  if (Sys().Identify(path, &id) && !image.NoRoomFor(path, id))
    load = image.Holds(path, id) ? SigFileImage::kLoaded : image.Load(path, id);
  if (load == SigFileImage::kLoaded)
    end = image.Lookup(wsm, key, &n);
  else if (load == SigFileImage::kNotOpened)
    end = SigLookupEnd::kNotOpened;
  else
    end = ReadSigRecords(path, wsm, key, &n);
  switch (end) {
    case SigLookupEnd::kNotOpened:
      return ShortString();
    case SigLookupEnd::kBadVersion:
      SigFileFatalError("Incorrect Signature file found, please update!");
    case SigLookupEnd::kBadRecord:
      SigFileFatalError("Internal hex decode error found!");
    case SigLookupEnd::kDone:
      break;
  }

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
