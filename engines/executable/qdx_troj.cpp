/*
 * Loads a list of 32-byte file heads and checks a file's head against it. TrojanInit reduces each
 * signature to a sum and two bytes; CheckTrojanList compares these first and asks the signature
 * database for a name, by the full head in hex, only on a hit. Until a list is loaded, and after
 * TrojanDone, only the fixed INT 26h test can give a name.
 */
#include "engines/executable/qdx_troj.h"

#include "engines/script/signature_db.h"
#include "platform/platform.h"
#include "support/console.h"
#include "support/constant.h"
#include "support/k_utils.h"
#include "support/kstrings.h"
#include "support/text_file.h"

uint16_t TrojanCount = 0;

namespace {

constexpr uint8_t kExitTrojanList = 4;
constexpr int kHeadBytes = 32;
// The revision header of this unit, shown when the list overflows.
constexpr const char kRevisionHeader[] = "qdx_troj.cpp  Rev. 1.00  05.03.2008";

// The three arrays of the loaded list, indexed by signature number - 1.
aTrojansPtr* g_sums = nullptr;
aChkTrojPtr* g_third = nullptr;
aChkTrojPtr* g_fourth = nullptr;

// Borrows head without copying, so 32 readable bytes must stay in place. At counts from 1: At(3)
// is head[2].
ByteSpan HeadSpan(const uint8_t* head) {
  ByteSpan s;
  s.data = head;
  s.len = kHeadBytes;
  return s;
}

[[noreturn]] void CorruptLine(const ShortString& line) {
  ConWriteLn("Trojan-Init: Corrupted signature file VIRSCAN.TRJ! String:");
  ConWriteLn(line);
  HaltProgram(kExitTrojanList);
}

[[noreturn]] void TooManySignatures() {
  ConWriteLn(TitleLine("Program abnormal aborted!"));
  ConWriteLn("Too much signatures in the file VIRSCAN.TRJ! Max. signatures=" +
             IntToStr(kMaxTrojans) + " -> Constant!");
  ConWriteLn(kRevisionHeader);
  HaltProgram(kExitTrojanList);
}

}  // namespace

void TrojanInit() {
  TrojanDone();  // a list loaded before is given back first
  TrojanCount = 0;
  ShortString path;
  // A missing list is no error: the count stays 0 and the arrays null.
  if (!FindDataFile("virscan.trj", &path) && !FindDataFile(kTrojanFallbackFile, &path)) return;

  TextReader file;
  if (file.Open(path) != kIoOk) return;

  g_sums = new aTrojansPtr[1];
  g_third = new aChkTrojPtr[1];
  g_fourth = new aChkTrojPtr[1];

  ShortString line;
  file.ReadLine(&line);
  file.ReadLine(&line);
  while (!file.Eof()) {
    // Tested before a record is read, so exactly kMaxTrojans signatures still load.
    if (TrojanCount >= kMaxTrojans) {
      file.Close();
      TooManySignatures();
    }
    file.ReadLine(&line);
    uint8_t sig[kHeadBytes];
    for (int i = 1; i <= kHeadBytes; ++i) {
      // Pair i lies at characters 2i-1 and 2i, so the 32nd is at 63 and 64.
      if (!HexPairValue(Copy(line, 2 * i - 1, 2), &sig[i - 1])) {
        file.Close();
        CorruptLine(line);
      }
    }
    int at = TrojanCount;
    ++TrojanCount;
    (*g_sums)[at] = Sum32x2(HeadSpan(sig));
    (*g_third)[at] = sig[2];
    (*g_fourth)[at] = sig[3];
    file.ReadLine(&line);  // the name line, read only by the name lookup
  }
  file.Close();
}

ShortString CheckTrojanList(const uint8_t* head) {
  ByteSpan h = HeadSpan(head);
  // The INT 26h test holds with or without a loaded list.
  if (h.At(3) == 0xCD && h.At(4) == 0x26 && h.At(1) != 0x4D) return "One_Half.Int26 Trojan";
  if (TrojanCount == 0 || g_sums == nullptr) return ShortString();

  int32_t sum = Sum32x2(h);
  ShortString key;
  for (int i = 1; i <= kHeadBytes; ++i) key += IntToHex(h.At(i), 2);

  ShortString result;
  // Runs to the end, so the last matching entry's lookup decides the result.
  for (int i = 0; i < TrojanCount; ++i) {
    if ((*g_sums)[i] == sum && (*g_third)[i] == h.At(3) && (*g_fourth)[i] == h.At(4))
      result = GetSigVirusName("trj", key, 0, 0, false);
  }
  return result;
}

// May be called repeatedly, since deleting null does nothing. TrojanCount keeps its value; the
// null g_sums is what stops CheckTrojanList.
void TrojanDone() {
  delete[] g_sums;
  delete[] g_third;
  delete[] g_fourth;
  g_sums = nullptr;
  g_third = nullptr;
  g_fourth = nullptr;
}
