// Text files read line by line and written line by line, the way the build
// does it: a line ends at LF, a CR right before the LF is dropped, a line is
// cut at 255 characters (the rest of it is skipped) and, in the DOS build, a
// Ctrl-Z byte ends the text. Lines are written with the build's line end.
#ifndef ZERKON_SUPPORT_TEXT_FILE_H_
#define ZERKON_SUPPORT_TEXT_FILE_H_

#include <stdint.h>

#include "platform/platform.h"
#include "support/short_string.h"

class TextReader {
 public:
  TextReader() {}
  ~TextReader() { Close(); }
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  // Opens Name for reading; returns the I/O result (0 on success).
  int Open(const ShortString& name);
  bool IsOpen() const { return file_.IsOpen(); }
  // True when no text is left: the end of the file, a read error or, in the
  // DOS build, a Ctrl-Z byte as the next character.
  bool Eof();
  // Reads the next line into *Line (without its line end); at the end of the
  // text *Line is empty and the result false.
  bool ReadLine(ShortString* line);
  // Closes the file; returns the I/O result of closing (0 when it was not
  // open).
  int Close();

 private:
  // The next byte without taking it; -1 at the end of the text.
  int Peek();

  FileHandle file_;
  uint8_t buf_[4096];
  uint32_t pos_ = 0;
  uint32_t len_ = 0;
  bool at_end_ = false;
};

class TextWriter {
 public:
  TextWriter() {}
  ~TextWriter() { Close(); }
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  // Creates (truncates) Name; returns the I/O result.
  int Create(const ShortString& name);
  // Opens Name to append to it, creating it when it does not exist; returns
  // the I/O result.
  int Append(const ShortString& name);
  // Opens an existing Name to append to it; fails when it is missing or
  // cannot be written. Returns the I/O result.
  int AppendExisting(const ShortString& name);
  bool IsOpen() const { return file_.IsOpen(); }
  // Writes S without a line end.
  void Write(const ShortString& s);
  // Writes raw bytes.
  void WriteBytes(const char* s, int n);
  // Writes S and the build's line end.
  void WriteLine(const ShortString& s);
  // Closes the file; harmless when it is not open.
  void Close();

 private:
  FileHandle file_;
};

#endif  // ZERKON_SUPPORT_TEXT_FILE_H_
