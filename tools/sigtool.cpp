// sigtool: writes a signature file from a plain-text source.
//
// Usage: sigtool [--title=TEXT] [--key=N] [--crlf] SOURCE OUTPUT
//
// The source holds one record per line: the key, a TAB, the detection name
// (the last TAB of the line separates them, so a key may hold TABs). Lines
// that begin with "#" are comments; empty lines are skipped.
//
// The output has the two header lines (TITLE, then the DB version line) and
// two lines per record: the key line, then the name line, which is the key
// byte and the bytes of the scrambled, pair-packed name as hex pairs. The key
// byte is N for every record when --key is given; otherwise it is derived
// from the record's number, (0x5A + 0x3D * number) mod 256 with the first
// record numbered 0, so neighbouring records use different key bytes.
// Lines end with LF, with --crlf with CR LF.
//
// Exit codes: 0 written, 1 bad usage, 2 a source line cannot be written as
// a record, 3 a file cannot be read or written.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engines/script/signature_db.h"
#include "support/descramble.h"

namespace {

constexpr size_t kMaxLine = 255;
constexpr uint8_t kCtrlZ = 0x1A;

struct Options {
  std::string title = "Zerkon signature file";
  int key = -1;  // -1: derived per record
  bool crlf = false;
  std::string source;
  std::string output;
};

void Usage() {
  fprintf(stderr, "usage: sigtool [--title=TEXT] [--key=N] [--crlf] SOURCE OUTPUT\n");
}

bool ParseArgs(int argc, char** argv, Options* o) {
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a.rfind("--title=", 0) == 0) {
      o->title = a.substr(8);
    } else if (a.rfind("--key=", 0) == 0) {
      char* end = nullptr;
      long v = strtol(a.c_str() + 6, &end, 0);
      if (*end != 0 || v < 0 || v > 255 || a.size() == 6) return false;
      o->key = static_cast<int>(v);
    } else if (a == "--crlf") {
      o->crlf = true;
    } else if (a.rfind("--", 0) == 0) {
      return false;
    } else {
      files.push_back(a);
    }
  }
  if (files.size() != 2) return false;
  o->source = files[0];
  o->output = files[1];
  return true;
}

std::string Hex2(uint8_t b) {
  char buf[3];
  snprintf(buf, sizeof(buf), "%02X", b);
  return buf;
}

// The name line for Name with key byte Key; "" with *Error set when the
// name cannot be stored so that it reads back unchanged.
std::string NameLine(const std::string& name, uint8_t key, std::string* error) {
  if (name.size() > kMaxLine) {
    *error = "name longer than 255 characters";
    return "";
  }
  ShortString plain(name.data(), name.size());
  ShortString coded = ScrambleString(PackPairs(plain), key);
  std::string line = Hex2(key);
  for (int i = 0; i < coded.size(); ++i) line += Hex2(coded[i]);
  if (line.size() > kMaxLine) {
    *error = "name too long: its name line would exceed 255 characters";
    return "";
  }
  ShortString back;
  if (!DecodeNameLine(ShortString(line.c_str()), &back) ||
      std::string(back.data(), back.size()) != name) {
    *error = "name does not read back unchanged (it holds bytes 1..29)";
    return "";
  }
  return line;
}

bool ReadSource(const std::string& path, std::vector<std::string>* lines) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return false;
  std::string cur;
  int c;
  bool any = false;
  while ((c = fgetc(f)) != EOF) {
    any = true;
    if (c == '\n') {
      if (!cur.empty() && cur.back() == '\r') cur.pop_back();
      lines->push_back(cur);
      cur.clear();
      any = false;
    } else {
      cur.push_back(static_cast<char>(c));
    }
  }
  if (any) {
    if (!cur.empty() && cur.back() == '\r') cur.pop_back();
    lines->push_back(cur);
  }
  bool ok = !ferror(f);
  fclose(f);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!ParseArgs(argc, argv, &o)) {
    Usage();
    return 1;
  }
  std::vector<std::string> source;
  if (!ReadSource(o.source, &source)) {
    fprintf(stderr, "sigtool: cannot read %s\n", o.source.c_str());
    return 3;
  }
  const char* le = o.crlf ? "\r\n" : "\n";
  if (o.title.size() > kMaxLine || o.title.find('\n') != std::string::npos) {
    fprintf(stderr, "sigtool: the title must be one line of at most 255 characters\n");
    return 1;
  }
  std::string out = o.title + le + kSigDbVersion + le;
  int records = 0;
  for (size_t i = 0; i < source.size(); ++i) {
    const std::string& line = source[i];
    if (line.empty() || line[0] == '#') continue;
    size_t tab = line.rfind('\t');
    std::string error;
    std::string key, name_line;
    if (tab == std::string::npos) {
      error = "no TAB between key and name";
    } else {
      key = line.substr(0, tab);
      if (key.size() > kMaxLine)
        error = "key longer than 255 characters";
      else if (memchr(key.data(), kCtrlZ, key.size()) != nullptr)
        error = "key holds a Ctrl-Z byte, which ends a text in the DOS build";
      else if (key.find('\r') != std::string::npos)
        error = "key holds a CR";
    }
    if (error.empty()) {
      uint8_t k = o.key >= 0 ? static_cast<uint8_t>(o.key)
                             : static_cast<uint8_t>(0x5A + 0x3D * records);
      name_line = NameLine(line.substr(tab + 1), k, &error);
    }
    if (!error.empty()) {
      fprintf(stderr, "%s:%zu: %s\n", o.source.c_str(), i + 1, error.c_str());
      return 2;
    }
    out += key + le + name_line + le;
    ++records;
  }
  FILE* f = fopen(o.output.c_str(), "wb");
  if (!f) {
    fprintf(stderr, "sigtool: cannot write %s\n", o.output.c_str());
    return 3;
  }
  bool ok = fwrite(out.data(), 1, out.size(), f) == out.size();
  ok = fclose(f) == 0 && ok;
  if (!ok) {
    fprintf(stderr, "sigtool: cannot write %s\n", o.output.c_str());
    return 3;
  }
  return 0;
}
