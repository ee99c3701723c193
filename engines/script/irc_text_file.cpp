/*
 * Serves the text from a block buffer that is refilled once its last byte is taken. The end is
 * latched in at_end_: after a Ctrl-Z in the DOS build, a failed read or an empty one, nothing more
 * comes until Open.
 */
#include "engines/script/irc_text_file.h"

#include <string.h>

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
    // Kept apart from at_end_, because to a reader a failed read looks just like the end of the
    // text.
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

bool IrcTextFile::Buffered(const uint8_t** p, uint32_t* n) {
  if (Peek() < 0) return false;
  const uint8_t* b = buf_ + pos_;
  uint32_t avail = len_ - pos_;
  if (kDosBuild) {
    // Peek saw that the first byte is no Ctrl-Z.
    const void* z = memchr(b, kIrcEndChar, avail);
    // The run stops before the Ctrl-Z, so once it is skipped the next Peek meets that byte and
    // ends the text.
    if (z) avail = static_cast<uint32_t>(static_cast<const uint8_t*>(z) - b);
  }
  *p = b;
  *n = avail;
  return true;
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
