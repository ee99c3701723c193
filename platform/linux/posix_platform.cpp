#include "platform/linux/posix_platform.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

static_assert(sizeof(off_t) == 8, "files of 2 GiB and more need 64-bit offsets");

// One directory enumeration: the matching names in byte order, read at
// FindFirst; each is looked at (lstat) when it is handed out.
struct PosixPlatform::Search {
  ShortString dir;  // the directory part of the mask, "" for "."
  uint8_t attr = 0;
  char** names = nullptr;
  int count = 0;
  int next = 0;
};

namespace {

// What the console changed on the terminal, kept where the signal handlers
// and the exit handler can undo it. There is one console per process.
struct TerminalState {
  int in_fd = -1;
  bool raw = false;
  termios saved;
  termios raw_mode;  // the key-at-a-time mode, set again after a stop
  int out_fd = -1;
  bool colour_set = false;
};
TerminalState g_term;
PosixPlatform* g_active = nullptr;
bool g_exit_handler = false;

// The DOS colour of plain text (light grey).
constexpr uint8_t kNormalColour = 7;

// The signals whose default action ends the program; SIGTSTP, which stops
// it, is handled as well.
const int kFatalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE,
                             SIGSEGV, SIGBUS, SIGFPE, SIGABRT};

// Puts the terminal input back into the mode it was found in.
void RestoreInputMode() {
  if (g_term.raw) {
    // A job in the background may still restore its terminal.
    sigset_t block, old;
    sigemptyset(&block);
    sigaddset(&block, SIGTTOU);
    sigprocmask(SIG_BLOCK, &block, &old);
    tcsetattr(g_term.in_fd, TCSANOW, &g_term.saved);
    sigprocmask(SIG_SETMASK, &old, nullptr);
    g_term.raw = false;
  }
}

// Puts the terminal back as it was found; safe inside a signal handler.
void RestoreTerminal() {
  RestoreInputMode();
  if (g_term.colour_set) {
    static const char kReset[] = "\x1b[0m";
    ssize_t ignored = write(g_term.out_fd, kReset, sizeof(kReset) - 1);
    (void)ignored;
    g_term.colour_set = false;
  }
}

void OnFatalSignal(int sig) {
  RestoreTerminal();
  signal(sig, SIG_DFL);
  raise(sig);
}

void SetHandler(int sig, void (*handler)(int)) {
  struct sigaction sa;
  memset(&sa, 0, sizeof(sa));
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sigaction(sig, &sa, nullptr);
}

// A stop (Ctrl-Z): the terminal is put back, the program stops as it would
// without this handler, and once continued (SIGCONT) the key-at-a-time mode
// is set again when the program is still the terminal's foreground job.
void OnStopSignal(int sig) {
  int saved_errno = errno;
  bool was_raw = g_term.raw;
  RestoreTerminal();
  signal(sig, SIG_DFL);
  sigset_t stop, old;
  sigemptyset(&stop);
  sigaddset(&stop, sig);
  sigprocmask(SIG_UNBLOCK, &stop, &old);
  raise(sig);  // stops here until continued
  sigprocmask(SIG_SETMASK, &old, nullptr);
  SetHandler(sig, OnStopSignal);
  if (was_raw && tcgetpgrp(g_term.in_fd) == getpgrp() &&
      tcsetattr(g_term.in_fd, TCSANOW, &g_term.raw_mode) == 0)
    g_term.raw = true;
  errno = saved_errno;
}

// True when Sig still has its default action (ignored signals and handlers
// of others stay as they are).
bool HasDefaultAction(int sig) {
  struct sigaction old;
  return sigaction(sig, nullptr, &old) == 0 && !(old.sa_flags & SA_SIGINFO) &&
         old.sa_handler == SIG_DFL;
}

// Installs the restoring handlers for the fatal signals and the stop.
void InstallSignalHandlers() {
  for (int sig : kFatalSignals)
    if (HasDefaultAction(sig)) SetHandler(sig, OnFatalSignal);
  if (HasDefaultAction(SIGTSTP)) SetHandler(SIGTSTP, OnStopSignal);
}

void OnProgramExit() {
  if (g_active) g_active->FlushConsole();
  RestoreTerminal();
}

// The DOS error code for a failed system call.
int DosError(int err) {
  switch (err) {
    case ENOENT:
      return kIoFileNotFound;
    case ENOTDIR:
      return kIoPathNotFound;
    case EBUSY:
    case ETXTBSY:
      return kIoSharingViolation;
    case EBADF:
      return kIoBadHandle;
    default:
      return kIoAccessDenied;
  }
}

// Wildcard match of Name against Pattern: "*" any run of bytes, "?" any one
// byte, everything else itself.
bool WildMatch(const char* pattern, const char* name) {
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*name) {
    if (*pattern == '*') {
      star = pattern++;
      resume = name;
    } else if (*pattern == '?' || *pattern == *name) {
      ++pattern;
      ++name;
    } else if (star) {
      pattern = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == 0;
}

int CompareNames(const void* a, const void* b) {
  return strcmp(*static_cast<char* const*>(a), *static_cast<char* const*>(b));
}

// Copies Src into Dst (Size bytes) and gives its length; false when cut.
bool CopyText(char* dst, size_t size, const char* src) {
  size_t n = strlen(src);
  if (n >= size) {
    memcpy(dst, src, size - 1);
    dst[size - 1] = 0;
    return false;
  }
  memcpy(dst, src, n + 1);
  return true;
}

// Appends the path components of Src to the absolute path Out (length
// *Len, "" standing for the root), resolving "." and "..".
void AppendComponents(char* out, size_t* len, size_t size, const char* src) {
  while (*src) {
    while (*src == '/') ++src;
    const char* start = src;
    while (*src && *src != '/') ++src;
    size_t n = static_cast<size_t>(src - start);
    if (n == 0 || (n == 1 && start[0] == '.')) continue;
    if (n == 2 && start[0] == '.' && start[1] == '.') {
      while (*len > 0 && out[*len - 1] != '/') --*len;
      if (*len > 0) --*len;
      out[*len] = 0;
      continue;
    }
    if (*len + 1 + n + 1 > size) continue;  // cannot grow further
    out[(*len)++] = '/';
    memcpy(out + *len, start, n);
    *len += n;
    out[*len] = 0;
  }
}

}  // namespace

PosixPlatform::PosixPlatform(int argc, char** argv) : PosixPlatform(argc, argv, 0, 1) {}

PosixPlatform::PosixPlatform(int argc, char** argv, int in_fd, int out_fd)
    : argc_(argc), argv_(argv), in_fd_(in_fd), out_fd_(out_fd) {
  out_is_tty_ = out_fd >= 0 && isatty(out_fd) == 1;
  in_is_tty_ = in_fd >= 0 && isatty(in_fd) == 1;
  FindProgram(argc > 0 && argv ? argv[0] : nullptr);
  g_active = this;
  if (!g_exit_handler) {
    g_exit_handler = true;
    atexit(OnProgramExit);
  }
}

PosixPlatform::~PosixPlatform() {
  FlushConsole();
  if (g_active == this) RestoreTerminal();
  for (int i = 0; i < search_slots_; ++i) {
    if (searches_[i]) {
      DirSearch s;
      s.id = i;
      FindClose(&s);
    }
  }
  free(searches_);
  if (g_active == this) g_active = nullptr;
}

void PosixPlatform::FindProgram(const char* argv0) {
  program_[0] = 0;
  if (!argv0) return;
  if (strchr(argv0, '/') == nullptr) {
    const char* path = getenv("PATH");
    while (path && *path) {
      const char* end = strchr(path, ':');
      size_t n = end ? static_cast<size_t>(end - path) : strlen(path);
      char candidate[sizeof(program_)];
      size_t need = (n ? n : 1) + 1 + strlen(argv0) + 1;
      if (need <= sizeof(candidate)) {
        if (n) {
          memcpy(candidate, path, n);
        } else {
          candidate[0] = '.';
          n = 1;
        }
        candidate[n] = '/';
        strcpy(candidate + n + 1, argv0);
        struct stat st;
        if (stat(candidate, &st) == 0 && S_ISREG(st.st_mode) && access(candidate, X_OK) == 0) {
          SetProgramPath(candidate);
          return;
        }
      }
      if (!end) break;
      path = end + 1;
    }
  }
  SetProgramPath(argv0);
}

void PosixPlatform::SetProgramPath(const char* path) {
  // The real file, so that what lies beside the program is found also when
  // it was started through a symbolic link; as given when it cannot be
  // resolved.
  char real[PATH_MAX];
  CopyText(program_, sizeof(program_), realpath(path, real) ? real : path);
}

// --- Files ---

int PosixPlatform::OpenRead(const ShortString& name, FileHandle* f) {
  f->id = -1;
  struct stat st;
  // Never open what is no plain file (a device may act on being opened),
  // unless the directory search has just shown that it is one.
  if (strcmp(name.c_str(), listed_file_) != 0) {
    if (stat(name.c_str(), &st) != 0) return DosError(errno);
    if (!S_ISREG(st.st_mode)) return kIoAccessDenied;
  }
  // Non-blocking, so that a FIFO put in the file's place cannot stop us;
  // reads of a regular file never block, so the flag can stay.
  int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return DosError(errno);
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return kIoAccessDenied;
  }
  f->id = fd;
  return kIoOk;
}

namespace {

// Opens Name for writing with Flags, only as a regular file: never through
// a symbolic link, and never blocking on a FIFO or touching a device (the
// entry is looked at first, and the opened file once more). An existing
// entry that is no regular file gives 5.
int OpenRegularForWrite(const char* name, int flags, FileHandle* f) {
  f->id = -1;
  struct stat st;
  if (lstat(name, &st) == 0 && !S_ISREG(st.st_mode)) return kIoAccessDenied;
  int fd = open(name, flags | O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return errno == ELOOP || errno == ENXIO ? kIoAccessDenied : DosError(errno);
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return kIoAccessDenied;
  }
  int fl = fcntl(fd, F_GETFL);
  if (fl >= 0) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  f->id = fd;
  return kIoOk;
}

}  // namespace

int PosixPlatform::Create(const ShortString& name, FileHandle* f) {
  // Truncated only once it is known to be a regular file.
  int rc = OpenRegularForWrite(name.c_str(), O_CREAT, f);
  if (rc == kIoOk && ftruncate(f->id, 0) != 0) {
    rc = DosError(errno);
    Close(f);
  }
  return rc;
}

int PosixPlatform::OpenAppend(const ShortString& name, FileHandle* f) {
  return OpenRegularForWrite(name.c_str(), O_APPEND, f);
}

int PosixPlatform::Read(FileHandle f, void* buf, uint32_t count, uint32_t* got) {
  *got = 0;
  if (!f.IsOpen()) return kIoBadHandle;
  // Only plain files are opened for reading: a short read is the end of
  // the file, so one read call answers.
  for (;;) {
    ssize_t n = read(f.id, buf, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno == EBADF ? kIoBadHandle : kIoReadError;
    }
    *got = static_cast<uint32_t>(n);
    return kIoOk;
  }
}

int PosixPlatform::Write(FileHandle f, const void* buf, uint32_t count) {
  if (!f.IsOpen()) return kIoBadHandle;
  const char* p = static_cast<const char*>(buf);
  uint32_t done = 0;
  while (done < count) {
    ssize_t n = write(f.id, p + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno == EBADF ? kIoBadHandle : kIoWriteError;
    }
    done += static_cast<uint32_t>(n);
  }
  return kIoOk;
}

int PosixPlatform::Seek(FileHandle f, int64_t pos) {
  if (!f.IsOpen()) return kIoBadHandle;
  if (pos < 0) return 131;  // negative seek
  if (lseek(f.id, static_cast<off_t>(pos), SEEK_SET) < 0)
    return errno == EBADF ? kIoBadHandle : 131;
  return kIoOk;
}

int PosixPlatform::FileSize(FileHandle f, int64_t* size) {
  *size = 0;
  if (!f.IsOpen()) return kIoBadHandle;
  struct stat st;
  if (fstat(f.id, &st) != 0) return DosError(errno);
  *size = static_cast<int64_t>(st.st_size);
  return kIoOk;
}

bool PosixPlatform::Identify(const ShortString& name, FileIdentity* id) {
  struct stat st;
  if (stat(name.c_str(), &st) != 0) return false;
  id->device = static_cast<uint64_t>(st.st_dev);
  id->inode = static_cast<uint64_t>(st.st_ino);
  id->size = static_cast<int64_t>(st.st_size);
  id->mtime_sec = static_cast<int64_t>(st.st_mtim.tv_sec);
  id->mtime_nsec = static_cast<int64_t>(st.st_mtim.tv_nsec);
  return true;
}

int PosixPlatform::Close(FileHandle* f) {
  if (!f->IsOpen()) return kIoBadHandle;
  int rc = close(f->id);
  f->id = -1;
  return rc == 0 ? kIoOk : DosError(errno);
}

int PosixPlatform::Erase(const ShortString& name) {
  return unlink(name.c_str()) == 0 ? kIoOk : DosError(errno);
}

bool PosixPlatform::EntryExists(const ShortString& name) {
  struct stat st;
  return !name.empty() && lstat(name.c_str(), &st) == 0;
}

bool PosixPlatform::IsRegularFile(const ShortString& name) {
  struct stat st;
  return !name.empty() && lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int PosixPlatform::ClearAttributes(const ShortString& name) {
  struct stat st;
  return lstat(name.c_str(), &st) == 0 ? kIoOk : DosError(errno);
}

// --- Directories ---

bool PosixPlatform::FindFirst(const ShortString& mask, uint8_t attr, DirSearch* s, DirEntry* e) {
  s->id = -1;
  int cut = 0;
  for (int i = mask.size(); i >= 1; --i) {
    if (mask.Ch(i) == '/') {
      cut = i;
      break;
    }
  }
  ShortString pattern = Copy(mask, cut + 1, 255);
  if (pattern.empty()) return false;
  Search* search = new Search;
  search->dir = Copy(mask, 1, cut);
  search->attr = attr;
  bool wild = PosChar('*', pattern) != 0 || PosChar('?', pattern) != 0;
  if (!wild) {
    // A plain name names at most one entry: no need to read the whole
    // directory (the data-file search asks for names in big directories).
    struct stat st;
    ShortString full = search->dir + pattern;
    char* copy = full.size() == search->dir.size() + pattern.size() &&
                         lstat(full.c_str(), &st) == 0
                     ? strdup(pattern.c_str())
                     : nullptr;
    if (!copy) {
      delete search;
      return false;
    }
    search->names = static_cast<char**>(malloc(sizeof(char*)));
    if (!search->names) {
      free(copy);
      delete search;
      return false;
    }
    search->names[search->count++] = copy;
  }
  DIR* d = wild ? opendir(search->dir.empty() ? "." : search->dir.c_str()) : nullptr;
  if (wild && !d) {
    delete search;
    return false;
  }
  int room = 0;
  while (d) {
    dirent* de = readdir(d);
    if (!de) break;
    if (strlen(de->d_name) > 255 || !WildMatch(pattern.c_str(), de->d_name)) continue;
    if (search->count == room) {
      int grown = room ? room * 2 : 64;
      void* p = realloc(search->names, sizeof(char*) * grown);
      if (!p) break;
      search->names = static_cast<char**>(p);
      room = grown;
    }
    char* copy = strdup(de->d_name);
    if (!copy) break;
    search->names[search->count++] = copy;
  }
  if (d) closedir(d);
  if (search->count > 1) qsort(search->names, search->count, sizeof(char*), CompareNames);

  int slot = 0;
  while (slot < search_slots_ && searches_[slot]) ++slot;
  if (slot == search_slots_) {
    int grown = search_slots_ ? search_slots_ * 2 : 8;
    void* p = realloc(searches_, sizeof(Search*) * grown);
    if (!p) {
      for (int i = 0; i < search->count; ++i) free(search->names[i]);
      free(search->names);
      delete search;
      return false;
    }
    searches_ = static_cast<Search**>(p);
    for (int i = search_slots_; i < grown; ++i) searches_[i] = nullptr;
    search_slots_ = grown;
  }
  searches_[slot] = search;
  s->id = slot;
  if (NextMatch(search, e)) return true;
  FindClose(s);
  return false;
}

bool PosixPlatform::NextMatch(Search* search, DirEntry* e) {
  while (search->next < search->count) {
    const char* name = search->names[search->next++];
    char full[600];
    size_t dlen = static_cast<size_t>(search->dir.size());
    memcpy(full, search->dir.data(), dlen);
    strcpy(full + dlen, name);
    struct stat st;
    if (lstat(full, &st) != 0) continue;
    DirEntry entry;
    entry.name = name;
    listed_file_[0] = 0;
    if (S_ISREG(st.st_mode)) {
      entry.kind = EntryKind::kRegular;
      entry.size = st.st_size;
      strcpy(listed_file_, full);
    } else if (S_ISDIR(st.st_mode)) {
      entry.kind = EntryKind::kDirectory;
      entry.attr = kAttrDirectory;
    } else if (S_ISLNK(st.st_mode)) {
      struct stat target;
      if (stat(full, &target) != 0) {
        entry.kind = EntryKind::kOther;
      } else if (S_ISDIR(target.st_mode)) {
        entry.kind = EntryKind::kDirLink;
      } else if (S_ISREG(target.st_mode)) {
        entry.kind = EntryKind::kRegular;
        entry.size = target.st_size;
      } else {
        entry.kind = EntryKind::kOther;
      }
    } else {
      entry.kind = EntryKind::kOther;
    }
    uint8_t special = entry.attr & (kAttrDirectory | kAttrHidden | kAttrSystem | kAttrVolumeId);
    if (special & ~search->attr) continue;
    *e = entry;
    return true;
  }
  return false;
}

bool PosixPlatform::FindNext(DirSearch* s, DirEntry* e) {
  if (s->id < 0 || s->id >= search_slots_ || !searches_[s->id]) return false;
  return NextMatch(searches_[s->id], e);
}

void PosixPlatform::FindClose(DirSearch* s) {
  if (s->id >= 0 && s->id < search_slots_ && searches_[s->id]) {
    Search* search = searches_[s->id];
    for (int i = 0; i < search->count; ++i) free(search->names[i]);
    free(search->names);
    delete search;
    searches_[s->id] = nullptr;
  }
  s->id = -1;
}

int PosixPlatform::ChDir(const ShortString& path) {
  if (chdir(path.c_str()) == 0) return kIoOk;
  return errno == ENOENT ? kIoPathNotFound : DosError(errno);
}

ShortString PosixPlatform::GetCurrentDir() {
  char buf[4096];
  if (!getcwd(buf, sizeof(buf))) return ShortString();
  return ShortString(buf);
}

// --- Environment ---

int PosixPlatform::ArgCount() { return argc_ > 0 ? argc_ - 1 : 0; }

ShortString PosixPlatform::Arg(int i) {
  if (i == 0) return ShortString(program_);
  if (i < 0 || i >= argc_ || !argv_ || !argv_[i]) return ShortString();
  return ShortString(argv_[i]);
}

ShortString PosixPlatform::GetEnv(const ShortString& name) {
  const char* v = getenv(name.c_str());
  return v ? ShortString(v) : ShortString();
}

ShortString PosixPlatform::ExpandPath(const ShortString& path) {
  char out[8192];
  size_t len = 0;
  out[0] = 0;
  if (path.Ch(1) != '/') {
    char cwd[4096];
    if (getcwd(cwd, sizeof(cwd))) AppendComponents(out, &len, sizeof(out), cwd);
  }
  AppendComponents(out, &len, sizeof(out), path.c_str());
  if (len == 0) return ShortString("/");
  return ShortString(out, len);
}

// --- Time ---

void PosixPlatform::GetDate(uint16_t* year, uint8_t* month, uint8_t* day, uint8_t* day_of_week) {
  time_t now = time(nullptr);
  struct tm t;
  localtime_r(&now, &t);
  *year = static_cast<uint16_t>(t.tm_year + 1900);
  *month = static_cast<uint8_t>(t.tm_mon + 1);
  *day = static_cast<uint8_t>(t.tm_mday);
  *day_of_week = static_cast<uint8_t>(t.tm_wday);
}

void PosixPlatform::GetTime(uint8_t* hour, uint8_t* minute, uint8_t* second, uint8_t* hundredths) {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  time_t now = ts.tv_sec;
  struct tm t;
  localtime_r(&now, &t);
  *hour = static_cast<uint8_t>(t.tm_hour);
  *minute = static_cast<uint8_t>(t.tm_min);
  *second = static_cast<uint8_t>(t.tm_sec > 59 ? 59 : t.tm_sec);
  *hundredths = static_cast<uint8_t>(ts.tv_nsec / 10000000);
}

// --- Console ---

void PosixPlatform::FlushConsole() {
  int done = 0;
  while (done < out_len_) {
    ssize_t n = write(out_fd_, out_buf_ + done, out_len_ - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the output is gone; drop what is left
    done += static_cast<int>(n);
  }
  out_len_ = 0;
}

void PosixPlatform::Append(const char* s, int n) {
  while (n > 0) {
    if (out_len_ == static_cast<int>(sizeof(out_buf_))) FlushConsole();
    int room = static_cast<int>(sizeof(out_buf_)) - out_len_;
    int k = n < room ? n : room;
    memcpy(out_buf_ + out_len_, s, k);
    out_len_ += k;
    s += k;
    n -= k;
  }
}

void PosixPlatform::TrackColumn(const char* s, int n) {
  for (int i = 0; i < n; ++i) {
    if (s[i] == '\n' || s[i] == '\r')
      column_ = 1;
    else
      ++column_;
    if (s[i] == '\n') ++row_;
  }
}

void PosixPlatform::ConsoleWrite(const char* s, int n) {
  if (!out_is_tty_) {
    TrackColumn(s, n);
    Append(s, n);
    return;
  }
  // A terminal acts on control characters: each is shown as "?" instead.
  char shown[256];
  while (n > 0) {
    int k = n < static_cast<int>(sizeof(shown)) ? n : static_cast<int>(sizeof(shown));
    for (int i = 0; i < k; ++i) {
      uint8_t c = static_cast<uint8_t>(s[i]);
      shown[i] = (c < 0x20 || c == 0x7F) ? '?' : s[i];
    }
    TrackColumn(shown, k);
    Append(shown, k);
    s += k;
    n -= k;
  }
}

void PosixPlatform::ConsoleControl(const char* s, int n) {
  TrackColumn(s, n);
  Append(s, n);
}

void PosixPlatform::SetTextColor(uint8_t color) {
  attr_ = static_cast<uint8_t>((attr_ & 0xF0) | (color & 15));
  if (!out_is_tty_) return;
  // DOS colour number to the ANSI foreground code.
  static const uint8_t kAnsi[16] = {30, 34, 32, 36, 31, 35, 33, 37,
                                    90, 94, 92, 96, 91, 95, 93, 97};
  if ((color & 15) == kNormalColour) {
    // The normal colour that every coloured piece ends with: the terminal's
    // own, with every attribute reset.
    Append("\x1b[0m", 4);
  } else {
    uint8_t code = kAnsi[color & 15];
    char esc[8] = {'\x1b', '[', static_cast<char>('0' + code / 10),
                   static_cast<char>('0' + code % 10), 'm', 0, 0, 0};
    Append(esc, 5);
  }
  g_term.out_fd = out_fd_;
  if (!g_term.colour_set) {
    g_term.colour_set = true;
    InstallSignalHandlers();
  }
}

void PosixPlatform::ClearToEol() {
  if (out_is_tty_) Append("\x1b[K", 3);
}

bool PosixPlatform::EnterRawInput() {
  if (!in_is_tty_) return false;
  // A job in the background neither reads nor switches the terminal.
  if (tcgetpgrp(in_fd_) != getpgrp()) return false;
  if (g_term.raw) return true;
  termios t;
  if (tcgetattr(in_fd_, &t) != 0) return false;
  g_term.saved = t;
  g_term.in_fd = in_fd_;
  InstallSignalHandlers();
  t.c_lflag &= ~(ICANON | ECHO);
  t.c_iflag &= ~ICRNL;  // Enter gives CR, as on DOS
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  g_term.raw_mode = t;
  if (tcsetattr(in_fd_, TCSANOW, &t) != 0) return false;
  g_term.raw = true;
  return true;
}

bool PosixPlatform::KeyPressed() {
  // Asked before every file: the status line is shown at once on a
  // terminal; other output goes out in full buffers.
  if (out_is_tty_) FlushConsole();
  if (in_closed_ || !EnterRawInput()) return false;
  pollfd p;
  p.fd = in_fd_;
  p.events = POLLIN;
  p.revents = 0;
  return poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
}

uint8_t PosixPlatform::ReadKey() {
  FlushConsole();
  if (in_is_tty_) EnterRawInput();
  uint8_t c = 0;
  while (!in_closed_) {
    ssize_t n = read(in_fd_, &c, 1);
    if (n == 1) return c;
    if (n < 0 && errno == EINTR) continue;
    // A terminal that hung up stays readable but gives no more keys: no
    // key is reported from now on, so no wait for a key can spin.
    in_closed_ = true;
  }
  return 0;
}

void PosixPlatform::Delay(uint16_t ms) {
  FlushConsole();
  struct timespec left;
  left.tv_sec = ms / 1000;
  left.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

int PosixPlatform::WindowWidth() {
  if (!out_is_tty_) return 80;
  struct winsize ws;
  if (ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
  return 80;
}

void PosixPlatform::RestoreConsole() {
  FlushConsole();
  RestoreTerminal();
}

void PosixPlatform::CloseConsole() { RestoreConsole(); }

void PosixPlatform::Exit(uint8_t code) {
  RestoreConsole();
  exit(code);
}

// --- Further services of the utility routines ---

int PosixPlatform::OpenWrite(const ShortString& name, FileHandle* f) {
  f->id = -1;
  struct stat st;
  if (stat(name.c_str(), &st) != 0) return DosError(errno);
  if (!S_ISREG(st.st_mode)) return kIoAccessDenied;
  int fd = open(name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return DosError(errno);
  f->id = fd;
  return kIoOk;
}

int PosixPlatform::MkDir(const ShortString& path) {
  return mkdir(path.c_str(), 0777) == 0 ? kIoOk : DosError(errno);
}

int64_t PosixPlatform::DiskSize(uint8_t drive) {
  struct statvfs v;
  if (drive != 0 || statvfs(".", &v) != 0) return -1;
  return static_cast<int64_t>(v.f_blocks) * static_cast<int64_t>(v.f_frsize);
}

int64_t PosixPlatform::DiskFree(uint8_t drive) {
  struct statvfs v;
  if (drive != 0 || statvfs(".", &v) != 0) return -1;
  return static_cast<int64_t>(v.f_bavail) * static_cast<int64_t>(v.f_frsize);
}

int PosixPlatform::Exec(const ShortString& program, const ShortString& tail) {
  if (program.empty()) return kIoFileNotFound;
  // The words of the tail, split in a copy: at most 128 of them.
  char words[256];
  memcpy(words, tail.data(), static_cast<size_t>(tail.size()) + 1);
  char prog[256];
  memcpy(prog, program.data(), static_cast<size_t>(program.size()) + 1);
  char* argv[130];
  int argc = 0;
  argv[argc++] = prog;
  char* p = words;
  while (*p && argc < 129) {
    while (*p == ' ') *p++ = 0;
    if (!*p) break;
    argv[argc++] = p;
    while (*p && *p != ' ') ++p;
  }
  argv[argc] = nullptr;
  // The child gets the terminal as it was found.
  RestoreConsole();
  pid_t pid;
  if (posix_spawn(&pid, prog, nullptr, nullptr, argv, environ) != 0) return kIoFileNotFound;
  int status;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return kIoOk;
}

int PosixPlatform::TerminalRows() {
  struct winsize ws;
  if (ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0) return ws.ws_row;
  return 24;
}

int PosixPlatform::CursorRow() {
  if (!out_is_tty_) return row_;
  int rows = TerminalRows();
  return row_ > rows ? rows : row_;
}

void PosixPlatform::GotoXY(int x, int y) {
  if (!out_is_tty_) return;
  if (x < 1 || y < 1 || x > WindowWidth() || y > TerminalRows()) return;
  char esc[16];
  int n = snprintf(esc, sizeof(esc), "\x1b[%d;%dH", y, x);
  Append(esc, n);
  column_ = x;
  row_ = y;
}

void PosixPlatform::SetTextAttr(uint8_t attr) {
  attr_ = attr;
  if (!out_is_tty_) return;
  if (attr == 7) {
    Append("\x1b[0m", 4);
    return;
  }
  static const uint8_t kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  int fg = (attr & 8 ? 90 : 30) + kAnsi[attr & 7];
  int bg = 40 + kAnsi[(attr >> 4) & 7];
  char esc[16];
  int n = snprintf(esc, sizeof(esc), "\x1b[%d;%dm", fg, bg);
  Append(esc, n);
  g_term.out_fd = out_fd_;
  if (!g_term.colour_set) {
    g_term.colour_set = true;
    InstallSignalHandlers();
  }
}

bool PosixPlatform::ReadLine(ShortString* line) {
  line->Clear();
  FlushConsole();
  // A line is typed in the terminal's own line mode, with echo.
  RestoreInputMode();
  bool got_any = false;
  while (!in_closed_) {
    uint8_t c;
    ssize_t n = read(in_fd_, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n != 1) {
      in_closed_ = true;
      break;
    }
    got_any = true;
    if (c == '\n') {
      if (line->Last() == '\r') line->SetLength(line->size() - 1);
      column_ = 1;
      ++row_;
      return true;
    }
    line->Append(c);
  }
  return got_any;
}
