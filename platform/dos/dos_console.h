// The console of the DOS build. In a text mode it writes characters and
// their attributes straight into video memory and keeps the BIOS cursor in
// step; in any other mode it writes through the BIOS teletype. After the
// standard-output switch it writes through DOS handle 1 instead (buffered,
// without colours), and clearing to the end of the line then acts on the
// screen only when handle 1 is the console device.
#ifndef ZERKON_PLATFORM_DOS_DOS_CONSOLE_H_
#define ZERKON_PLATFORM_DOS_DOS_CONSOLE_H_

#include <stdint.h>

class DosConsole {
 public:
  // Reads the video mode, the screen size, the cursor and the attribute of
  // the character under the cursor (whose background is kept).
  void Init();
  // Writes N bytes: CR, LF, backspace and bell act as on a terminal, every
  // other byte is shown as its glyph; the screen scrolls at its bottom.
  void Write(const char* s, int n);
  // Writes N bytes of text: where the output would act on a control
  // character (the screen, or handle 1 that is the console device), each
  // one (codes below 20h and 7Fh) is shown as "?".
  void WriteText(const char* s, int n);
  // Foreground colour 0..15; the background stays.
  void SetColor(uint8_t color);
  // Blanks the screen line from the cursor to its end (cursor stays).
  void ClearToEol();
  // The cursor's column, from 1.
  int Column() const;
  // The screen's width in columns.
  int Width() const { return cols_; }
  // Binds the output to DOS handle 1; false when that handle is not open.
  bool UseStandardOutput();
  // Writes out what is buffered and moves the hardware cursor to where
  // the text ends.
  void Sync();
  // At the program's end: Sync, then light grey again, and on the screen
  // the rest of the cursor's line blanked in it.
  void Restore();

  // The text attribute (background * 16 + foreground).
  uint8_t Attribute() const { return attr_; }
  void SetAttribute(uint8_t attr) { attr_ = attr; }
  // Moves the cursor to 0-based Col, Row; ignored outside the screen.
  void MoveTo(int col, int row);
  // The cursor's row, from 1.
  int Row() const;

 private:
  enum class Kind : uint8_t { kScreen, kBios, kStdout };

  uint8_t* Cell(int row, int col) const;
  void NewLine();
  void Bell();
  void Flush();
  void ScreenWrite(uint8_t c);
  void BiosWrite(uint8_t c);
  void StdoutWrite(uint8_t c);
  // Blanks the line of the BIOS cursor from its column on.
  void ClearBiosLine();

  Kind kind_ = Kind::kScreen;
  bool text_mode_ = true;
  uint32_t video_ = 0xB8000;  // linear address of the shown page
  int cols_ = 80;
  int rows_ = 25;
  uint8_t page_ = 0;
  int row_ = 0;
  int col_ = 0;
  uint8_t attr_ = 0x07;
  bool cursor_moved_ = false;
  bool stdout_is_screen_ = false;
  int out_col_ = 0;
  uint8_t out_buf_[512];
  int out_len_ = 0;
};

#endif  // ZERKON_PLATFORM_DOS_DOS_CONSOLE_H_
