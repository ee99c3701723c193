/*
 * Line reading and writing over the platform's file calls. Eof and ReadLine both look ahead
 * through Peek, which refills the buffer and latches the end of the text; only ReadLine moves past
 * a byte. Without a successful open, reads report the end and writes do nothing.
 */
#include "support/text_file.h"

#include "support/build_flavour.h"

namespace {
constexpr uint8_t kCtrlZ = 0x1A;
}  // namespace

int TextReader::Open(const ShortString& name) {
  Close();
  // These resets must follow Close, which sets at_end_.
  pos_ = len_ = 0;
  at_end_ = false;
  // A text is only read: read-only, whatever file-open mode is in force.
  uint8_t mode = Sys().FileMode();
  Sys().SetFileMode(kFileModeReadOnly);
  int rc = Sys().OpenRead(name, &file_);
  // Put back before the result is returned, so a failed open also leaves the caller's mode in
  // force.
  Sys().SetFileMode(mode);
  return rc;
}

int TextReader::Peek() {
  if (!file_.IsOpen() || at_end_) return -1;
  if (pos_ >= len_) {
    uint32_t got = 0;
    if (Sys().Read(file_, buf_, sizeof(buf_), &got) != kIoOk || got == 0) {
      at_end_ = true;
      return -1;
    }
    pos_ = 0;
    len_ = got;
  }
  uint8_t c = buf_[pos_];
  if (kDosBuild && c == kCtrlZ) {
    at_end_ = true;
    return -1;
  }
  return c;
}

bool TextReader::Eof() { return Peek() < 0; }

bool TextReader::ReadLine(ShortString* line) {
  line->Clear();
  if (Peek() < 0) return false;
  bool cut = false;
  for (;;) {
    int c = Peek();
    // A last line without LF still counts: "AB" at the end of the text gives "AB" and true, and
    // the next call gives false.
    if (c < 0) break;
    ++pos_;
    if (c == '\n') {
      // A CR right before the LF is not part of the line. After a cut the
      // last stored byte is not the byte before the LF.
      if (!cut && line->size() > 0 && line->Last() == '\r')
        line->SetLength(line->size() - 1);
      break;
    }
    // Bytes past 255 are still taken, so the next call starts behind the LF and not in the middle
    // of this line.
    if (line->size() < 255)
      line->Append(static_cast<uint8_t>(c));
    else
      cut = true;
  }
  return true;
}

int TextReader::Close() {
  int r = kIoOk;
  if (file_.IsOpen()) r = Sys().Close(&file_);
  at_end_ = true;
  return r;
}

int TextWriter::Create(const ShortString& name) {
  Close();
  return Sys().Create(name, &file_);
}

int TextWriter::Append(const ShortString& name) {
  Close();
  int r = Sys().OpenAppend(name, &file_);
  if (r != kIoOk) r = Sys().Create(name, &file_);
  return r;
}

int TextWriter::AppendExisting(const ShortString& name) {
  Close();
  return Sys().OpenAppend(name, &file_);
}

void TextWriter::WriteBytes(const char* s, int n) {
  if (file_.IsOpen() && n > 0) Sys().Write(file_, s, static_cast<uint32_t>(n));
}

void TextWriter::Write(const ShortString& s) { WriteBytes(s.data(), s.size()); }

void TextWriter::WriteLine(const ShortString& s) {
  Write(s);
  WriteBytes(kLineEnd, static_cast<int>(strlen(kLineEnd)));
}

void TextWriter::Close() {
  if (file_.IsOpen()) Sys().Close(&file_);
}
