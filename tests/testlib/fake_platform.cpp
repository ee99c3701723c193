/*
 * Keeps a whole operating system in memory: files, directories, searches, console, keys, clock and
 * program starts work on member tables that tests fill and inspect. Paths are made absolute by
 * Normalize and turned into a lookup key by Key; files_ and dirs_ are indexed by that key, and
 * names_ maps it to the spelling shown in listings. Open handles hold the key and a position, so
 * data written through one handle is seen by the others. The constructor installs the object as
 * current platform and the destructor puts the previous one back, so nested objects must end in
 * reverse order.
 */
#include "testlib/fake_platform.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "support/build_flavour.h"

namespace {

std::string ToStd(const ShortString& s) { return std::string(s.data(), s.size()); }

// In the Linux build a backslash is an ordinary character of a name.
bool IsSep(char c) { return c == '/' || (kDosBuild && c == '\\'); }

// Wildcard match of a name against a mask with "*" and "?"; in the DOS build
// case-insensitive, and "*.*" matches names without a dot too.
bool Match(const char* mask, const char* name) {
  auto fold = [](char c) {
    return kDosBuild ? static_cast<char>(toupper(static_cast<unsigned char>(c))) : c;
  };
  // Looks at what is left of the mask, so in the DOS build "A*.*" also matches "AB", which has no
  // dot.
  auto any_rest = [](const char* m) { return kDosBuild && strcmp(m, "*.*") == 0; };
  // Greedy: a mismatch goes back to the last "*", which then takes one more
  // character; time linear in the name for each "*".
  const char* star = nullptr;
  const char* resume = nullptr;
  for (;;) {
    if (*mask == '*') {
      if (any_rest(mask)) return true;
      star = mask++;
      resume = name;
    } else if (*name == 0) {
      // The name is used up, so only further "*" may remain in the mask; a "?" needs a character
      // and fails here.
      while (*mask == '*') {
        if (any_rest(mask)) return true;
        ++mask;
      }
      return *mask == 0;
    } else if (*mask != 0 && (*mask == '?' || fold(*mask) == fold(*name))) {
      ++mask;
      ++name;
    } else if (star) {
      // Example: "*ab" against "aab" first tries "ab" at the first character, fails on the second,
      // then starts again one character later and succeeds. Going back to the latest "*" is
      // enough, as an earlier one could gain nothing more.
      mask = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
}

}  // namespace

FakePlatform::FakePlatform() : previous_(CurrentPlatform()) {
  cwd_ = kDosBuild ? "C:\\WORK" : "/work";
  // Registers the working directory alone, without its parent. A ChDir to ".." therefore reports a
  // missing path until AddDir or AddFile has entered the parent.
  dirs_.insert(Key(cwd_));
  args_ = {kDosBuild ? "C:\\TOOLS\\ZERKON.EXE" : "/opt/zerkon/zerkon"};
  SetPlatform(this);
}

FakePlatform::~FakePlatform() {
  SetPlatform(previous_);
}

std::string FakePlatform::Key(const std::string& path) const {
  std::string k = path;
  // The cast to unsigned char is needed because toupper is undefined for negative values, which
  // codes above 127 become where char is signed.
  if (kDosBuild)
    for (char& c : k) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return k;
}

// Rebuilds the path from its components, which removes doubled and trailing separators. With /work
// as current directory, "a//./b/../c/" becomes "/work/a/c". A ".." at the root is ignored, and the
// root keeps its one separator. Nothing is looked up, so the path need not exist.
std::string FakePlatform::Normalize(const std::string& path) const {
  std::string p = path;
  bool absolute = kDosBuild ? (p.size() >= 2 && p[1] == ':') : (!p.empty() && p[0] == '/');
  if (kDosBuild && !absolute && !p.empty() && IsSep(p[0])) {
    // A path such as "\X" has no drive and takes the one of the current directory.
    p = cwd_.substr(0, 2) + p;
    absolute = true;
  }
  if (!absolute) p = cwd_ + std::string(1, kPathSep) + p;
  // Split into components and resolve "." and "..".
  std::string prefix;
  size_t i = 0;
  if (kDosBuild) {
    prefix = p.substr(0, 2);
    i = 2;
  }
  std::vector<std::string> parts;
  std::string cur;
  // Runs one step past the end so that the last component is stored too.
  for (; i <= p.size(); ++i) {
    if (i == p.size() || IsSep(p[i])) {
      if (cur == "..") {
        if (!parts.empty()) parts.pop_back();
      } else if (!cur.empty() && cur != ".") {
        parts.push_back(cur);
      }
      cur.clear();
    } else {
      cur.push_back(p[i]);
    }
  }
  std::string r = prefix;
  for (const auto& part : parts) r += std::string(1, kPathSep) + part;
  if (parts.empty()) r += std::string(1, kPathSep);
  return r;
}

// Creates the parent directories as well. A file already there under the same key is reset to
// defaults, attributes and planned open failures included. Through the returned reference a test
// can set these afterwards.
FakePlatform::File& FakePlatform::AddFile(const std::string& path, const std::string& data) {
  std::string full = Normalize(path);
  size_t cut = full.find_last_of(kPathSep);
  // A cut at 0, or at 2 in the DOS build, means that the parent is the root, which must keep its
  // separator: "/a" gives "/", but "/a/b" gives "/a".
  if (cut != std::string::npos) AddDir(cut == 0 || (kDosBuild && cut == 2) ? full.substr(0, cut + 1) : full.substr(0, cut));
  File& f = files_[Key(full)];
  f = File();
  f.data = data;
  f.version = ++changes_;
  names_[Key(full)] = full;
  return f;
}

void FakePlatform::AddDir(const std::string& path) {
  std::string full = Normalize(path);
  for (;;) {
    dirs_.insert(Key(full));
    size_t cut = full.find_last_of(kPathSep);
    if (cut == std::string::npos) break;
    std::string parent = (cut == 0 || (kDosBuild && cut == 2)) ? full.substr(0, cut + 1) : full.substr(0, cut);
    // The parent of the root is the root again, which ends the walk upwards. The exit comes before
    // the names_ entry, so this walk does not list the root as an entry of itself.
    if (parent == full) break;
    names_[Key(full)] = full;
    full = parent;
  }
}

bool FakePlatform::HasFile(const std::string& path) const {
  return files_.count(Key(Normalize(path))) != 0;
}

std::string FakePlatform::FileData(const std::string& path) const {
  auto it = files_.find(Key(Normalize(path)));
  return it == files_.end() ? std::string() : it->second.data;
}

// Runs f and returns the code passed to Exit, or nothing if f comes back normally. Exit leaves f
// by longjmp, which runs no destructors, so f should hold no objects that depend on them at that
// point.
std::optional<int> FakePlatform::ExpectExit(const std::function<void()>& f) {
  std::jmp_buf jump;
  // Kept so that calls can be nested. It is set before setjmp and not changed later, which is what
  // makes its value reliable after the jump.
  std::jmp_buf* saved = exit_jump_;
  exit_jump_ = &jump;
  if (setjmp(jump) == 0) {
    f();
    exit_jump_ = saved;
    return std::nullopt;
  }
  exit_jump_ = saved;
  return exit_code_;
}

void FakePlatform::Exit(uint8_t code) {
  if (exit_jump_) {
    exit_code_ = code;
    std::longjmp(*exit_jump_, 1);
  }
  // With no ExpectExit active the program end is unexpected: the console text goes to stderr to
  // show what led here, and _exit ends the process without running exit handlers.
  fprintf(stderr, "%s\nFakePlatform: program end with exit code %d\n", console_.c_str(), code);
  fflush(stderr);
  _exit(code);
}

int FakePlatform::OpenRead(const ShortString& name, FileHandle* f) {
  ++open_count_;
  // Set first, so that every failing return leaves an invalid handle behind.
  f->id = -1;
  std::string full = Normalize(ToStd(name));
  auto it = files_.find(Key(full));
  if (it == files_.end()) return dirs_.count(Key(full)) ? kIoAccessDenied : kIoFileNotFound;
  if (it->second.kind != EntryKind::kRegular) return kIoAccessDenied;
  // Lets a file fail a set number of times and then open normally. open_count_ has counted these
  // attempts too.
  if (it->second.open_failures > 0) {
    --it->second.open_failures;
    return it->second.open_error;
  }
  int id = next_handle_++;
  handles_[id] = Open{Key(full), 0, false};
  f->id = id;
  return kIoOk;
}

int FakePlatform::Create(const ShortString& name, FileHandle* f) {
  f->id = -1;
  std::string full = Normalize(ToStd(name));
  size_t cut = full.find_last_of(kPathSep);
  std::string parent = (cut == 0 || (kDosBuild && cut == 2)) ? full.substr(0, cut + 1) : full.substr(0, cut);
  // The parent must already exist; unlike AddFile, this call makes no directories.
  if (!dirs_.count(Key(parent))) return kIoPathNotFound;
  if (dirs_.count(Key(full))) return kIoAccessDenied;
  auto existing = files_.find(Key(full));
  if (existing != files_.end() && existing->second.kind != EntryKind::kRegular)
    return kIoAccessDenied;
  File& file = files_[Key(full)];
  // Only the data is replaced; an existing file keeps its attributes.
  file.data.clear();
  file.version = ++changes_;
  names_[Key(full)] = full;
  int id = next_handle_++;
  handles_[id] = Open{Key(full), 0, true};
  f->id = id;
  return kIoOk;
}

int FakePlatform::OpenAppend(const ShortString& name, FileHandle* f) {
  f->id = -1;
  std::string full = Normalize(ToStd(name));
  auto it = files_.find(Key(full));
  if (it == files_.end()) return dirs_.count(Key(full)) ? kIoAccessDenied : kIoFileNotFound;
  if (it->second.kind != EntryKind::kRegular) return kIoAccessDenied;
  int id = next_handle_++;
  handles_[id] = Open{Key(full), it->second.data.size(), true};
  f->id = id;
  return kIoOk;
}

int FakePlatform::Read(FileHandle f, void* buf, uint32_t count, uint32_t* got) {
  *got = 0;
  auto it = handles_.find(f.id);
  if (it == handles_.end()) return kIoBadHandle;
  const std::string& data = files_[it->second.path].data;
  size_t pos = it->second.pos;
  // The end of the data is no error: the call succeeds with a count of 0. As Seek accepts
  // positions past the end, this test also keeps the subtraction below from wrapping.
  if (pos >= data.size()) return kIoOk;
  size_t n = std::min<size_t>(count, data.size() - pos);
  memcpy(buf, data.data() + pos, n);
  it->second.pos += n;
  *got = static_cast<uint32_t>(n);
  return kIoOk;
}

int FakePlatform::Write(FileHandle f, const void* buf, uint32_t count) {
  auto it = handles_.find(f.id);
  if (it == handles_.end() || !it->second.writable) return kIoBadHandle;
  File& file = files_[it->second.path];
  file.version = ++changes_;
  std::string& data = file.data;
  size_t pos = it->second.pos;
  // Grows the file but never shortens it. A gap left by Seek is filled with zero bytes: 2 bytes
  // written at position 5 of a 3-byte file make 7 bytes, with zeros at 3 and 4.
  if (data.size() < pos + count) data.resize(pos + count);
  memcpy(&data[pos], buf, count);
  it->second.pos += count;
  return kIoOk;
}

int FakePlatform::Seek(FileHandle f, int64_t pos) {
  auto it = handles_.find(f.id);
  if (it == handles_.end()) return kIoBadHandle;
  if (pos < 0) return 131;  // negative seek
  it->second.pos = static_cast<size_t>(pos);
  return kIoOk;
}

int FakePlatform::FileSize(FileHandle f, int64_t* size) {
  *size = 0;
  auto it = handles_.find(f.id);
  if (it == handles_.end()) return kIoBadHandle;
  *size = static_cast<int64_t>(files_[it->second.path].data.size());
  return kIoOk;
}

bool FakePlatform::Identify(const ShortString& name, FileIdentity* id) {
  if (!identify_) return false;
  auto it = files_.find(Key(Normalize(ToStd(name))));
  if (it == files_.end()) return false;
  id->device = 1;
  // Derived from the key, so the same path gives the same number on each call.
  id->inode = std::hash<std::string>()(it->first);
  id->size = static_cast<int64_t>(it->second.data.size());
  id->mtime_sec = 0;
  // The version takes a new number from changes_ at each creation and write, so a changed file is
  // told apart even if its size is the same.
  id->mtime_nsec = static_cast<int64_t>(it->second.version);
  return true;
}

int FakePlatform::Close(FileHandle* f) {
  auto it = handles_.find(f->id);
  f->id = -1;
  if (it == handles_.end()) return kIoBadHandle;
  handles_.erase(it);
  return kIoOk;
}

bool FakePlatform::EntryExists(const ShortString& name) {
  std::string key = Key(Normalize(ToStd(name)));
  // An empty name would normalize to the current directory, which exists, and has to be refused
  // separately.
  return !name.empty() && (files_.count(key) != 0 || dirs_.count(key) != 0);
}

bool FakePlatform::IsRegularFile(const ShortString& name) {
  auto it = files_.find(Key(Normalize(ToStd(name))));
  return it != files_.end() && it->second.kind == EntryKind::kRegular;
}

int FakePlatform::Erase(const ShortString& name) {
  std::string key = Key(Normalize(ToStd(name)));
  auto it = files_.find(key);
  if (it == files_.end()) return kIoFileNotFound;
  // ClearAttributes lifts the read-only refusal, but not the one from undeletable.
  if (it->second.undeletable || (it->second.attr & kAttrReadOnly)) return kIoAccessDenied;
  files_.erase(it);
  names_.erase(key);
  return kIoOk;
}

int FakePlatform::ClearAttributes(const ShortString& name) {
  auto it = files_.find(Key(Normalize(ToStd(name))));
  if (it == files_.end()) return kIoFileNotFound;
  it->second.attr = 0;
  return kIoOk;
}

// Collects all matches at once and returns the first; FindNext only steps through that stored
// list. Files erased or added during a search therefore do not change its results, so a caller may
// delete what it finds.
bool FakePlatform::FindFirst(const ShortString& mask, uint8_t attr, DirSearch* s, DirEntry* e) {
  s->id = -1;
  std::string m = ToStd(mask);
  size_t cut = m.find_last_of(kDosBuild ? "\\/:" : "/");
  std::string dir = cut == std::string::npos ? "" : m.substr(0, cut + 1);
  std::string pattern = cut == std::string::npos ? m : m.substr(cut + 1);
  std::string full_dir = Normalize(dir.empty() ? "." : dir);
  if (!dirs_.count(Key(full_dir))) return false;
  std::string prefix = full_dir;
  if (prefix.back() != kPathSep) prefix.push_back(kPathSep);
  Search search;
  // A mask that ends in a separator names no entry and finds nothing.
  if (pattern.empty()) return false;
  auto consider = [&](const std::string& name, const DirEntry& entry) {
    if (!Match(pattern.c_str(), name.c_str())) return;
    // Directories, hidden, system and volume entries are returned only if attr asks for each such
    // bit they carry. Other bits, such as read-only, do not keep an entry out.
    uint8_t special = entry.attr & (kAttrDirectory | kAttrHidden | kAttrSystem | kAttrVolumeId);
    if (special & ~attr) return;
    search.entries.push_back(entry);
  };
  bool root = kDosBuild ? full_dir.size() == 3 : full_dir == "/";
  if (!root) {
    for (const char* dot : {".", ".."}) {
      DirEntry d;
      d.name = dot;
      d.attr = kAttrDirectory;
      d.kind = EntryKind::kDirectory;
      consider(dot, d);
    }
  }
  // Directories and files directly inside full_dir, in name order.
  std::map<std::string, DirEntry> found;
  for (const auto& [key, path] : names_) {
    std::string p = path;
    // Compared by key, since the stored spelling of a directory may differ in case from the one
    // asked for in the DOS build.
    if (p.size() <= prefix.size() || Key(p.substr(0, prefix.size())) != Key(prefix)) continue;
    std::string rest = p.substr(prefix.size());
    if (rest.find(kPathSep) != std::string::npos) continue;
    DirEntry d;
    d.name = rest.c_str();
    auto fit = files_.find(key);
    if (fit != files_.end()) {
      d.size = static_cast<int64_t>(fit->second.data.size());
      d.attr = fit->second.attr;
      d.kind = fit->second.kind;
    } else if (dirs_.count(key)) {
      d.attr = kAttrDirectory;
      d.kind = EntryKind::kDirectory;
    } else {
      continue;
    }
    found[rest] = d;
  }
  for (const auto& [name, d] : found) consider(name, d);
  // Without a match no search is stored, and the id stays -1.
  if (search.entries.empty()) return false;
  int id = next_search_++;
  *e = search.entries[0];
  search.next = 1;
  searches_[id] = search;
  s->id = id;
  return true;
}

bool FakePlatform::FindNext(DirSearch* s, DirEntry* e) {
  auto it = searches_.find(s->id);
  if (it == searches_.end() || it->second.next >= it->second.entries.size()) return false;
  *e = it->second.entries[it->second.next++];
  return true;
}

void FakePlatform::FindClose(DirSearch* s) {
  searches_.erase(s->id);
  s->id = -1;
}

int FakePlatform::ChDir(const ShortString& path) {
  std::string full = Normalize(ToStd(path));
  if (!dirs_.count(Key(full))) return kIoPathNotFound;
  // Checked after existence: a locked directory is known and can be listed, but not entered.
  if (locked_dirs_.count(Key(full))) return kIoAccessDenied;
  cwd_ = full;
  return kIoOk;
}

ShortString FakePlatform::GetCurrentDir() { return ShortString(cwd_.c_str()); }

ShortString FakePlatform::Arg(int i) {
  if (i < 0 || i >= static_cast<int>(args_.size())) return ShortString();
  return ShortString(args_[i].c_str());
}

ShortString FakePlatform::GetEnv(const ShortString& name) {
  std::string n = ToStd(name);
  for (const auto& [k, v] : env_) {
    if (kDosBuild ? Key(k) == Key(n) : k == n) return ShortString(v.c_str());
  }
  return ShortString();
}

ShortString FakePlatform::ExpandPath(const ShortString& path) {
  std::string r = Normalize(ToStd(path));
  if (kDosBuild) r = Key(r);
  return ShortString(r.c_str());
}

void FakePlatform::GetDate(uint16_t* year, uint8_t* month, uint8_t* day, uint8_t* dow) {
  *year = year_;
  *month = month_;
  *day = day_;
  *dow = dow_;
}

void FakePlatform::GetTime(uint8_t* hour, uint8_t* minute, uint8_t* second, uint8_t* hund) {
  *hour = hour_;
  *minute = minute_;
  *second = second_;
  *hund = hund_;
}

void FakePlatform::ConsoleWrite(const char* s, int n) {
  for (int i = 0; i < n; ++i) {
    console_.push_back(s[i]);
    // Both characters return to column 1 but only LF moves down, so CR LF advances a single row.
    // Text beyond row 25 or column 80 still reaches console_ but not screen_; there is no wrapping
    // or scrolling.
    if (s[i] == '\n' || s[i] == '\r') {
      column_ = 1;
      if (s[i] == '\n') ++row_;
    } else {
      if (row_ >= 1 && row_ <= 25 && column_ >= 1 && column_ <= 80)
        screen_[row_ - 1][column_ - 1] = s[i];
      ++column_;
    }
  }
}

void FakePlatform::SetTextColor(uint8_t color) {
  // Replaces the low four bits and keeps the background: attribute 0x1F with color 12 becomes
  // 0x1C.
  attr_ = static_cast<uint8_t>((attr_ & 0xF0) | (color & 15));
  if (markers_) console_ += "<c " + std::to_string(color) + ">";
}

void FakePlatform::ClearToEol() {
  if (markers_) console_ += "<eol>";
}

uint8_t FakePlatform::ReadKey() {
  // Returns 0 when the prepared keys run out, where waiting would hang the test.
  if (keys_.empty()) return 0;
  uint8_t k = keys_.front();
  keys_.erase(keys_.begin());
  return k;
}

// Does not wait; it records the duration together with the sound frequency set at that moment.
void FakePlatform::Delay(uint16_t ms) { tones_.push_back({sound_hz_, ms}); }

int FakePlatform::OpenWrite(const ShortString& name, FileHandle* f) {
  f->id = -1;
  std::string full = Normalize(ToStd(name));
  auto it = files_.find(Key(full));
  if (it == files_.end()) return kIoFileNotFound;
  int id = next_handle_++;
  // Starts at position 0 without clearing the data, so writing replaces bytes in place, unlike
  // Create and OpenAppend.
  handles_[id] = Open{Key(full), 0, true};
  f->id = id;
  return kIoOk;
}

int FakePlatform::MkDir(const ShortString& path) {
  std::string p = ToStd(path);
  // Recorded before any check, so refused attempts are in the list too.
  mkdirs_.push_back(p);
  // A bare drive ("C:") or an empty path is no directory to make.
  if (p.empty() || (kDosBuild && p.size() == 2 && p[1] == ':')) return kIoPathNotFound;
  std::string full = Normalize(p);
  if (dirs_.count(Key(full)) || files_.count(Key(full))) return kIoAccessDenied;
  size_t cut = full.find_last_of(kPathSep);
  std::string parent = (cut == 0 || (kDosBuild && cut == 2)) ? full.substr(0, cut + 1) : full.substr(0, cut);
  // The root is accepted as parent even if it is not in dirs_, since the constructor does not
  // enter it.
  bool root = parent == full.substr(0, kDosBuild ? 3 : 1);
  if (!root && !dirs_.count(Key(parent))) return kIoPathNotFound;
  AddDir(full);
  return kIoOk;
}

int FakePlatform::Exec(const ShortString& program, const ShortString& tail) {
  execs_.push_back({ToStd(program), ToStd(tail)});
  return exec_result_;
}

void FakePlatform::VideoBios(uint16_t* ax, uint16_t* bx) {
  // Each answer depends on its flag. With the flag off, or for any other call, both registers stay
  // as the caller set them.
  if (*ax == 0x1A00 && vga_) {
    *ax = 0x001A;
    *bx = 0x0008;
  } else if ((*ax >> 8) == 0x12 && (*bx & 0xFF) == 0x10 && ega_) {
    *bx = 0x0003;
  }
}

void FakePlatform::SetTextMode(uint8_t mode) {
  text_mode_ = mode;
  if (markers_) console_ += "<mode " + std::to_string(mode) + ">";
}

void FakePlatform::GotoXY(int x, int y) {
  // A position outside the window is ignored and the cursor stays where it was.
  if (x < 1 || y < 1 || x > width_ || y > 25) return;
  column_ = x;
  row_ = y;
  if (markers_) console_ += "<xy " + std::to_string(x) + "," + std::to_string(y) + ">";
}

void FakePlatform::SetTextAttr(uint8_t attr) {
  attr_ = attr;
  if (markers_) console_ += "<a " + std::to_string(attr) + ">";
}

bool FakePlatform::ReadLine(ShortString* line) {
  line->Clear();
  if (lines_.empty()) return false;
  *line = ShortString(lines_.front().data(), lines_.front().size());
  lines_.erase(lines_.begin());
  // The cursor moves to the next row as after the Enter key, but the line read is not echoed to
  // console_.
  column_ = 1;
  ++row_;
  return true;
}
