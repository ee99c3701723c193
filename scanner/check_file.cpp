#include "scanner/check_file.h"

#include "engines/executable/qdx_troj.h"
#include "engines/executable/win32_table.h"
#include "engines/script/qdxvbs.h"
#include "platform/platform.h"
#include "scanner/entry_point.h"
#include "scanner/identify_chain.h"
#include "scanner/scan_state.h"
#include "support/console.h"
#include "support/constant.h"
#include "support/k_utils.h"
#include "support/kstrings.h"

namespace {

constexpr int32_t kHeadSize = 32;
// The script engines see only files larger than this.
constexpr int32_t kScriptSizeAbove = 40;

// Reads up to Count bytes of F into Buf; the number read (0 on an error).
uint32_t ReadBlock(FileHandle f, uint8_t* buf, uint32_t count) {
  uint32_t got = 0;
  if (Sys().Read(f, buf, count, &got) != kIoOk) return 0;
  return got;
}

// The detection name for the open file F (Name, Size at least 32 bytes), or
// "" for nothing.
ShortString Identify(FileHandle f, const ShortString& name, int32_t size) {
  // The header: bytes 0..32 cleared, then the first 32 bytes of the file.
  for (int i = 0; i <= kHeadSize; ++i) EntryBuf[i] = 0;
  ReadBlock(f, EntryBuf, kHeadSize);
  int32_t head_sum = Sum32x2(EntrySpan(EntryBuf));

  ShortString result = LookupWin32Table(name, size, head_sum);
  if (result.empty()) result = CheckTrojanList(EntryBuf);
  int32_t ep = GetEntryPoint(EntryBuf);
  if (result.empty()) {
    if ((IsScriptExt(name) || IsProgramExt(name) || (AllFiles && !IsDosProgram)) &&
        size > kScriptSizeAbove) {
      result = ScanIrcScript(name, false);
      if (result.empty()) result = ScanScriptFile(name, false, Heur);
      // The script engines' names never get the "Suspect: " prefix.
      if (!result.empty()) return result;
    }
    if (ep >= size && IsDosProgram) {
      return "Note: Corrupted MS-DOS Header! Size=" + IntThousands(size) +
             ", EP=" + IntThousands(ep);
    }
    uint16_t entry_len = 0;
    if (ep >= 0 && Sys().Seek(f, ep) == kIoOk)
      entry_len = static_cast<uint16_t>(ReadBlock(f, EntryBuf, kEntryBufSize));
    result = RunIdentifyChain(kIdentifyChain, kIdentifyChainSteps, name,
                              EntryBuf, entry_len, Heur);
  }
  if (!result.empty() && result.Ch(1) != '[' && AllFiles && !IsDosProgram)
    result = "Suspect: " + result;
  return result;
}

void Report(const ShortString& name, const ShortString& result) {
  ++SuspiciousFiles;
  Sys().SetTextColor(15);
  ConWrite(PadRight(ShortenPath(name, 45), 48));
  Sys().ClearToEol();
  if (Logging) LogFile.WriteLine(name + "\t" + result);
  Sys().SetTextColor(12);
  ConWriteLn(result);
  Sys().SetTextColor(7);
  Sys().ClearToEol();
  if (DeleteFiles) {
    // Gone means no entry of exactly this name is left: a "*" or "?" in
    // the name is no wildcard here. A link is removed itself, never the
    // file it points to.
    EraseFile(name);
    if (!Sys().EntryExists(name)) {
      ++FilesCleaned;
      if (Logging) LogFile.WriteLine(" Removed: " + name);
    } else if (Logging) {
      LogFile.WriteLine(" ERROR: Can not remove: " + name);
    }
  }
}

}  // namespace

int32_t CappedSize(int64_t size) {
  if (size > kMaxCheckedSize) return kMaxCheckedSize;
  if (size < 0) return 0;
  return static_cast<int32_t>(size);
}

ShortString CheckFile(const ShortString& name, int64_t size,
                      bool name_complete) {
  ShortString result;
  if (Sys().KeyPressed()) return result;

  // The status line, overwritten by whatever comes next.
  ConWrite(ShortenPath(name, 77) + "  ");
  Sys().ClearToEol();
  ConWriteControl("\r");

  ++FilesChecked;
  TotalBytes += static_cast<double>(size);

  int32_t size32 = CappedSize(size);
  FileHandle f;
  if (name_complete && size32 >= kHeadSize && OpenFileForRead(&f, name)) {
    result = Identify(f, name, size32);
    Sys().Close(&f);
  }

  if (!result.empty() && result.Ch(1) != '[') {
    Report(name, result);
  } else if (LogAll) {
    LogFile.WriteLine(name + "\t" + "- OK? -");
  }
  return result;
}
