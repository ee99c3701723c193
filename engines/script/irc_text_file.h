// A text file read one character at a time, as the IRC engine reads the
// scripts it examines: through a 16385-byte buffer, with the build's end of
// text (the real end of the file, or in the DOS build a Ctrl-Z byte).
#ifndef ZERKON_ENGINES_SCRIPT_IRC_TEXT_FILE_H_
#define ZERKON_ENGINES_SCRIPT_IRC_TEXT_FILE_H_

#include <stdint.h>

#include "platform/platform.h"
#include "support/build_flavour.h"
#include "support/short_string.h"

constexpr uint32_t kIrcTextBufSize = 16385;
// The character a read at the end of the text gives.
constexpr uint8_t kIrcEndChar = 0x1A;

class IrcTextFile {
 public:
  IrcTextFile() {}
  ~IrcTextFile() { Close(); }
  IrcTextFile(const IrcTextFile&) = delete;
  IrcTextFile& operator=(const IrcTextFile&) = delete;

  // Opens Name in the platform's current file-open mode; returns the I/O
  // result (0 on success).
  int Open(const ShortString& name);
  // True when no character is left: the end of the file, a read error, or
  // in the DOS build a Ctrl-Z byte as the next character.
  bool Eof() { return Peek() < 0; }
  // The next character; kIrcEndChar (without moving) at the end of the text.
  uint8_t ReadChar() {
    int c = Peek();
    if (c < 0) return kIrcEndChar;
    ++pos_;
    return static_cast<uint8_t>(c);
  }
  // The bytes buffered from the next character on, up to the end of the
  // text, into *P and *N (at least one); false at the end of the text.
  bool Buffered(const uint8_t** p, uint32_t* n);
  // Takes N of the bytes that Buffered gave.
  void Skip(uint32_t n) { pos_ += n; }
  // The I/O result of the last failed read (0 for none), cleared by the call.
  int TakeIoResult();
  // Closes the file; returns the I/O result. Harmless when it is not open.
  int Close();

 private:
  // The next byte without taking it; -1 at the end of the text.
  int Peek() {
    if (pos_ < len_ && !at_end_) {
      uint8_t c = buf_[pos_];
      if (!(kDosBuild && c == kIrcEndChar)) return c;
    }
    return PeekSlow();
  }
  // Peek when the buffer is empty or the byte ends the text.
  int PeekSlow();

  FileHandle file_;
  uint8_t buf_[kIrcTextBufSize];
  uint32_t pos_ = 0;
  uint32_t len_ = 0;
  bool at_end_ = true;
  int io_result_ = 0;
};

#endif  // ZERKON_ENGINES_SCRIPT_IRC_TEXT_FILE_H_
