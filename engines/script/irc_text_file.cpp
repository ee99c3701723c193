#include "engines/script/irc_text_file.h"

#include "support/build_flavour.h"

int IrcTextFile::Open(const ShortString& name) {
  Close();
  pos_ = len_ = 0;
  io_result_ = 0;
  int r = Sys().OpenRead(name, &file_);
  at_end_ = (r != kIoOk);
  return r;
}

int IrcTextFile::PeekSlow() {
  if (at_end_ || !file_.IsOpen()) return -1;
  if (pos_ >= len_) {
    uint32_t got = 0;
    int r = Sys().Read(file_, buf_, kIrcTextBufSize, &got);
    if (r != kIoOk) io_result_ = r;
    if (r != kIoOk || got == 0) {
      at_end_ = true;
      return -1;
    }
    pos_ = 0;
    len_ = got > kIrcTextBufSize ? kIrcTextBufSize : got;
  }
  uint8_t c = buf_[pos_];
  if (kDosBuild && c == kIrcEndChar) {
    at_end_ = true;
    return -1;
  }
  return c;
}

int IrcTextFile::TakeIoResult() {
  int r = io_result_;
  io_result_ = 0;
  return r;
}

int IrcTextFile::Close() {
  at_end_ = true;
  if (!file_.IsOpen()) return kIoOk;
  return Sys().Close(&file_);
}
