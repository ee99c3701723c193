#include "engines/script/signature_files.h"

#include "platform/platform.h"
#include "support/build_flavour.h"
#include "support/k_utils.h"
#include "support/kstrings.h"

namespace {

// The signature files by extension, as located at start-up.
struct KeptFile {
  const char* ext;
  bool located;
  ShortString path;
};
KeptFile g_kept[] = {{"wsm", false, {}}, {"irc", false, {}}, {"trj", false, {}}};

KeptFile* KeptFor(const ShortString& ext) {
  for (KeptFile& k : g_kept)
    if (ext == k.ext) return &k;
  return nullptr;
}

// The first candidate for "virscan." + Ext: a file named like the program.
ShortString ProgramNamedFile(const ShortString& ext) {
  if constexpr (kDosBuild) {
    // The program's path with its four-character extension replaced.
    ShortString p = Sys().Arg(0);
    return UpperStr(Copy(p, 1, p.size() - 4)) + "." + ext;
  } else {
    // The program file has no extension; the signature extension is added.
    return szParam0 + "." + ext;
  }
}

}  // namespace

bool FindSignatureFile(const ShortString& ext, ShortString* path) {
  if (FindDataFile(ProgramNamedFile(ext), path)) return true;
  return FindDataFile("virscan." + ext, path);
}

bool LocateSignatureFile(const ShortString& ext, ShortString* path) {
  if (!FindSignatureFile(ext, path)) return false;
  KeptFile* k = KeptFor(ext);
  if (k) {
    k->located = true;
    k->path = *path;
  }
  return true;
}

bool LocatedSignatureFile(const ShortString& ext, ShortString* path) {
  const KeptFile* k = KeptFor(ext);
  if (!k || !k->located) return false;
  *path = k->path;
  return true;
}

void ForgetSignatureFiles() {
  for (KeptFile& k : g_kept) {
    k.located = false;
    k.path.Clear();
  }
}
