// Writes the file trees of the DOS cases into the directory given as the
// only argument (the harness copies it into the DOS drive): signature files
// for each start-up case, a tree with one file for every kind of report and
// clean files, a tree nested 8 levels deep, a list file that ends in Ctrl-Z
// and a tree for "-all". Names are 8.3 and in upper case, so that the Linux
// program sees the same names in the same order.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "scanner/win32_sample.h"
#include "testlib/sigfile_builder.h"
#include "testlib/test_files.h"

namespace {

std::string g_root;

void MakeDirs(const std::string& rel) {
  std::string path = g_root;
  size_t at = 0;
  while (at != std::string::npos) {
    size_t next = rel.find('/', at);
    path = g_root + "/" + rel.substr(0, next);
    mkdir(path.c_str(), 0755);
    at = next == std::string::npos ? next : next + 1;
  }
}

bool Write(const std::string& rel, const std::string& data) {
  size_t cut = rel.rfind('/');
  if (cut != std::string::npos) MakeDirs(rel.substr(0, cut));
  std::string path = g_root + "/" + rel;
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(data.data(), 1, data.size(), f) == data.size();
  return fclose(f) == 0 && ok;
}

// Text lines, each ended with CR LF.
std::string CrLf(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

std::string Text(size_t n) {
  std::string d;
  while (d.size() < n) d += "a harmless line of plain text\r\n";
  return d.substr(0, n);
}

std::string Int26(size_t n) {
  std::string d = Text(n);
  d[2] = static_cast<char>(0xCD);
  d[3] = 0x26;
  return d;
}

// The head that the test trojan list names.
const char kTrojanHead[] = "ZERKON-DOS TROJAN HEAD 32 BYTES!";

// A script whose key the test script signatures name: two keyword lines.
std::string TailScript() { return "fso.CopyFile a, b\r\nfso.DeleteFile x\r\n" + std::string(30, ' '); }

// A mIRC worm script that the IRC engine names by its rules alone.
std::string WormScript() {
  return CrLf({"[script]", "n0=on 1:JOIN:#:/dcc send $nick c:\\sexyphage.exe",
               "n1=on 1:TEXT:*hasta*:#:/msg $nick hasta la vista", "",
               "n2=/run attrib +r script.ini", "n3=//msg Coolguy hi $server in port"});
}

std::string Wsm() { return BuildSigFile({SelfTestRecord(), {"0103//89A66EDA", "VBS.Tail.A"}}); }
std::string Irc() { return BuildSigFile({SelfTestRecord()}); }
std::string Trj() { return BuildSigFile({{HexKey(kTrojanHead), "Zerkon-DOS-Trojan"}}); }

// A .COM program whose entry code (from position 4) an identifier names.
std::string JerusalemCom() {
  std::string d(200, '\0');
  const char code[] = "\xBB\xD3\x00\xB0\x12\xB9\xD7\x06\x2E\x30\x07\x43\xE2";
  d.replace(3, sizeof(code) - 1, code, sizeof(code) - 1);
  return d;
}

// The files of a tree with one report of each kind, and clean ones.
std::vector<std::pair<std::string, std::string>> ReportTree() {
  return {{"A-BAD.EXE", CorruptedMz()},
          {"B-INT26.DAT", Int26(100)},
          {"C-MANDRA.DAT", win32_sample::Mandra()},
          {"D-TROJ.DAT", kTrojanHead + Text(68)},
          {"E-CLEAN.TXT", Text(300)},
          {"F-TAIL.VBS", TailScript()},
          {"I-JERUS.COM", JerusalemCom()},
          {"SUB/G-WORM.INI", WormScript()},
          {"SUB/H-CLEAN.BAT", Text(100)}};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: make_fixtures DIR\n");
    return 2;
  }
  g_root = argv[1];
  mkdir(g_root.c_str(), 0755);
  bool ok = true;
  // Signature files: good ones, a script file without its self-test
  // record, a corrupt trojan list, and a directory that lacks the IRC file.
  ok &= Write("SIGS/VIRSCAN.WSM", Wsm()) && Write("SIGS/VIRSCAN.IRC", Irc()) &&
        Write("SIGS/VIRSCAN.TRJ", Trj());
  ok &= Write("BADSIG/VIRSCAN.WSM", BuildSigFile({{"0103//89A66EDA", "VBS.Tail.A"}})) &&
        Write("BADSIG/VIRSCAN.IRC", Irc()) && Write("BADSIG/VIRSCAN.TRJ", Trj());
  ok &= Write("BADTRJ/VIRSCAN.WSM", Wsm()) && Write("BADTRJ/VIRSCAN.IRC", Irc()) &&
        Write("BADTRJ/VIRSCAN.TRJ", BuildSigFileLines({"NOT-HEX", "00"}));
  ok &= Write("NOSIG/VIRSCAN.WSM", Wsm());
  // The scanned trees: TREE is only read; DELTREE is the same for "/del".
  for (const auto& [name, data] : ReportTree()) {
    ok &= Write("TREE/" + name, data);
    ok &= Write("DELTREE/" + name, data);
  }
  ok &= Write("CLEAN/A.TXT", Text(300)) && Write("CLEAN/SUB/B.BAT", Text(100));
  ok &= Write("DEEP/L1/L2/L3/L4/L5/L6/L7/L8/DEEP.COM", kTrojanHead + Text(40)) &&
        Write("DEEP/L1/L2/L3/L4/TOP.TXT", Text(50));
  // The last named line ends in Ctrl-Z; the line after it is never read.
  ok &= Write("SIGS/LIST.TXT",
              "C:\\TREE\\D-TROJ.DAT\r\nC:\\TREE\\E-CLEAN.TXT\r\nC:\\TREE\\A-BAD.EXE\x1a"
              "\r\nC:\\TREE\\B-INT26.DAT\r\n");
  std::string zm = Int26(100);
  zm[0] = 'Z';  // "ZM": an EXE header, so a DOS program
  zm[1] = 'M';
  ok &= Write("ALL/A-BAD.BIN", CorruptedMz()) && Write("ALL/B-INT26.DAT", Int26(100)) &&
        Write("ALL/C-INT26.COM", zm);
  if (!ok) {
    fprintf(stderr, "make_fixtures: cannot write below %s\n", argv[1]);
    return 1;
  }
  return 0;
}
