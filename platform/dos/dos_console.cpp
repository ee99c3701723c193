/*
 * Sends console output by one of three routes: straight into text-mode video memory, through the
 * BIOS teletype, or into a buffer written to DOS handle 1. Init picks one of the first two from
 * the video mode, and UseStandardOutput can later switch to the third. On the direct route the
 * cursor lives in row_ and col_, is copied to the BIOS data area after each Write, and reaches the
 * hardware only at Sync.
 */
#include "platform/dos/dos_console.h"

#include "platform/dos/dos_regs.h"

namespace {

constexpr uint32_t kBiosColumns = 0x44A;   // word: columns of the screen
constexpr uint32_t kBiosPageStart = 0x44E; // word: offset of the shown page
constexpr uint32_t kBiosCursors = 0x450;   // 8 pages of (column, row)
constexpr uint32_t kBiosActivePage = 0x462;
constexpr uint32_t kBiosLastRow = 0x484;   // rows - 1 (EGA and later)
constexpr uint8_t kBell = 7;
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kReturn = 13;

void Video(RealModeRegs* r) { RealModeInterrupt(0x10, r); }

}  // namespace

void DosConsole::Init() {
  RealModeRegs r = RegsAx(0x0F00);
  Video(&r);
  // Bit 7 of the mode number only tells whether the screen was cleared when the mode was set.
  uint8_t mode = Lo(r.eax) & 0x7F;
  page_ = Hi(r.ebx);
  cols_ = Hi(r.eax);
  if (cols_ == 0) cols_ = PeekWord(kBiosColumns);
  if (cols_ == 0 || cols_ > 255) cols_ = 80;
  uint8_t last_row = *LowMemory(kBiosLastRow);
  // A last row outside 10..99 is not believed, and 25 rows are assumed.
  rows_ = last_row >= 10 && last_row < 100 ? last_row + 1 : 25;
  text_mode_ = mode <= 3 || mode == 7;
  kind_ = text_mode_ ? Kind::kScreen : Kind::kBios;
  // Monochrome mode 7 has its text memory at B0000h, the colour modes at B8000h; the offset of the
  // shown page is added.
  video_ = (mode == 7 ? 0xB0000u : 0xB8000u) + PeekWord(kBiosPageStart);
  const uint8_t* cursor = LowMemory(kBiosCursors + 2u * (page_ & 7));
  // The cursor is clamped to the screen because Cell does no bounds check of its own.
  col_ = cursor[0] < cols_ ? cursor[0] : cols_ - 1;
  row_ = cursor[1] < rows_ ? cursor[1] : rows_ - 1;
  // The mask drops the top attribute bit and keeps background and foreground: 9Fh becomes 1Fh.
  attr_ = text_mode_ ? (Cell(row_, col_)[1] & 0x7F) : 0x07;
  if (attr_ == 0) attr_ = 0x07;  // black on black would hide everything
}

uint8_t* DosConsole::Cell(int row, int col) const {
  // A cell is two bytes, character then attribute: row 2, column 5 of an 80-column screen is 2 *
  // 165 = 330 bytes into the page.
  return LowMemory(video_ + 2u * static_cast<uint32_t>(row * cols_ + col));
}

void DosConsole::NewLine() {
  if (++row_ < rows_) return;
  row_ = rows_ - 1;
  uint32_t line = 2u * static_cast<uint32_t>(cols_);
  // Source and destination overlap by all but one line, so this must be memmove.
  memmove(Cell(0, 0), Cell(1, 0), line * static_cast<uint32_t>(rows_ - 1));
  uint8_t* last = Cell(rows_ - 1, 0);
  for (int i = 0; i < cols_; ++i) {
    last[2 * i] = ' ';
    last[2 * i + 1] = attr_;
  }
}

void DosConsole::Bell() {
  Sync();
  RealModeRegs r = RegsAx(0x0E00 | kBell);
  r.ebx = static_cast<uint32_t>(page_) << 8 | attr_;
  Video(&r);
}

void DosConsole::ScreenWrite(uint8_t c) {
  switch (c) {
    case kReturn:
      col_ = 0;
      return;
    case kLineFeed:
      NewLine();
      return;
    case kBackspace:
      if (col_ > 0) --col_;
      return;
    case kBell:
      Bell();
      return;
    default:
      break;
  }
  uint8_t* cell = Cell(row_, col_);
  cell[0] = c;
  cell[1] = attr_;
  // Wrapping right after the last column keeps col_ below cols_, so the next character has a valid
  // cell.
  if (++col_ >= cols_) {
    col_ = 0;
    NewLine();
  }
}

void DosConsole::BiosWrite(uint8_t c) {
  RealModeRegs r = RegsAx(static_cast<uint16_t>(0x0E00 | c));
  // In graphics modes the teletype call takes the foreground colour in BL, so the background bits
  // are left out.
  r.ebx = static_cast<uint32_t>(page_) << 8 | (attr_ & 0x0F);
  Video(&r);
}

void DosConsole::StdoutWrite(uint8_t c) {
  // Flushing before the store guarantees room for this byte.
  if (out_len_ == static_cast<int>(sizeof(out_buf_))) Flush();
  out_buf_[out_len_++] = c;
  if (c == kReturn || c == kLineFeed)
    out_col_ = 0;
  else if (c == kBackspace)
    out_col_ = out_col_ > 0 ? out_col_ - 1 : 0;
  else if (c != kBell)
    ++out_col_;
}

void DosConsole::Write(const char* s, int n) {
  for (int i = 0; i < n; ++i) {
    uint8_t c = static_cast<uint8_t>(s[i]);
    switch (kind_) {
      case Kind::kScreen:
        ScreenWrite(c);
        break;
      case Kind::kBios:
        BiosWrite(c);
        break;
      case Kind::kStdout:
        StdoutWrite(c);
        break;
    }
  }
  if (kind_ == Kind::kScreen && n > 0) {
    // The BIOS keeps its cursor here; the hardware cursor follows at Sync.
    uint8_t* cursor = LowMemory(kBiosCursors + 2u * (page_ & 7));
    cursor[0] = static_cast<uint8_t>(col_);
    cursor[1] = static_cast<uint8_t>(row_);
    cursor_moved_ = true;
  }
}

void DosConsole::WriteText(const char* s, int n) {
  // A file or pipe gets the bytes unchanged, control characters included.
  if (kind_ == Kind::kStdout && !stdout_is_screen_) {
    Write(s, n);
    return;
  }
  char shown[128];
  while (n > 0) {
    // Text goes out in pieces of up to 128 bytes: 300 bytes go as 128, 128 and 44.
    int k = n < static_cast<int>(sizeof(shown)) ? n : static_cast<int>(sizeof(shown));
    for (int i = 0; i < k; ++i) {
      uint8_t c = static_cast<uint8_t>(s[i]);
      shown[i] = (c < 0x20 || c == 0x7F) ? '?' : s[i];
    }
    Write(shown, k);
    s += k;
    n -= k;
  }
}

void DosConsole::MoveTo(int col, int row) {
  if (col < 0 || col >= cols_ || row < 0 || row >= rows_) return;
  // Buffered text belongs at the old position, so it must go out before the cursor moves.
  if (kind_ == Kind::kStdout) Flush();
  col_ = col;
  row_ = row;
  uint8_t* cursor = LowMemory(kBiosCursors + 2u * (page_ & 7));
  cursor[0] = static_cast<uint8_t>(col_);
  cursor[1] = static_cast<uint8_t>(row_);
  cursor_moved_ = true;
  // On the direct route Sync moves the hardware cursor later; the other routes need it moved now,
  // as their output starts there.
  if (kind_ != Kind::kScreen) {
    RealModeRegs r = RegsAx(0x0200);
    r.ebx = static_cast<uint32_t>(page_) << 8;
    r.edx = static_cast<uint32_t>(row_) << 8 | static_cast<uint32_t>(col_);
    Video(&r);
  }
}

int DosConsole::Row() const {
  if (kind_ == Kind::kScreen) return row_ + 1;
  return *LowMemory(kBiosCursors + 2u * (page_ & 7) + 1) + 1;
}

void DosConsole::SetColor(uint8_t color) {
  // With attribute 1Fh, colour 12 gives 1Ch. Bit 7 is cleared as well.
  attr_ = static_cast<uint8_t>((attr_ & 0x70) | (color & 0x0F));
}

void DosConsole::ClearBiosLine() {
  uint8_t page = *LowMemory(kBiosActivePage) & 7;
  int col = *LowMemory(kBiosCursors + 2u * page);
  if (col >= cols_) return;
  // This BIOS call repeats a character CX times without moving the cursor. From 0-based column 70
  // of 80 it writes 10 blanks, ending exactly at the line's end.
  RealModeRegs r = RegsAx(0x0900 | ' ');
  r.ebx = static_cast<uint32_t>(page) << 8 | attr_;
  r.ecx = static_cast<uint32_t>(cols_ - col);
  Video(&r);
}

void DosConsole::ClearToEol() {
  switch (kind_) {
    case Kind::kScreen: {
      uint8_t* cell = Cell(row_, col_);
      for (int i = col_; i < cols_; ++i, cell += 2) {
        cell[0] = ' ';
        cell[1] = attr_;
      }
      break;
    }
    case Kind::kBios:
      ClearBiosLine();
      break;
    case Kind::kStdout:
      // Only a screen has a line to clear; a file or a pipe gets nothing.
      if (stdout_is_screen_) {
        Flush();
        ClearBiosLine();
      }
      break;
  }
}

int DosConsole::Column() const {
  switch (kind_) {
    case Kind::kScreen:
      return col_ + 1;
    case Kind::kBios:
      return *LowMemory(kBiosCursors + 2u * (page_ & 7)) + 1;
    case Kind::kStdout:
      break;
  }
  return out_col_ + 1;
}

bool DosConsole::UseStandardOutput() {
  if (kind_ == Kind::kStdout) return true;
  RealModeRegs r = RegsAx(0x4400);  // IOCTL: device information
  r.ebx = 1;
  if (!RealModeInterrupt(0x21, &r) || Carry(r)) return false;
  Sync();
  uint16_t info = Word(r.edx);
  // Bit 7 marks a device and bit 1 the console output; both are required, since other devices such
  // as NUL also set bit 7.
  stdout_is_screen_ = (info & 0x80) != 0 && (info & 0x02) != 0;
  // Column answers for the current route, so it must be asked before kind_ changes. Sync above
  // likewise needs the old kind_ to place the screen cursor.
  out_col_ = Column() - 1;
  kind_ = Kind::kStdout;
  return true;
}

void DosConsole::Flush() {
  if (out_len_ == 0) return;
  // DOS runs in real mode and takes a segment:offset address, so the bytes are first copied to the
  // transfer buffer.
  memcpy(TransferBuffer() + kXferConsole, out_buf_, static_cast<size_t>(out_len_));
  RealModeRegs r = RegsAx(0x4000);
  r.ebx = 1;
  r.ecx = static_cast<uint32_t>(out_len_);
  r.ds = TransferSegment();
  r.edx = kXferConsole;
  RealModeInterrupt(0x21, &r);  // a full disk or a closed pipe drops it
  // The buffer is emptied even when the write fails, so StdoutWrite can go on storing.
  out_len_ = 0;
}

void DosConsole::Sync() {
  Flush();
  if (kind_ == Kind::kScreen && cursor_moved_) {
    RealModeRegs r = RegsAx(0x0200);
    r.ebx = static_cast<uint32_t>(page_) << 8;
    r.edx = static_cast<uint32_t>(row_) << 8 | static_cast<uint32_t>(col_);
    Video(&r);
    cursor_moved_ = false;
  }
}

void DosConsole::Restore() {
  Sync();
  // The colour is set before the clearing so that the blanked cells carry light grey.
  SetColor(7);
  if (kind_ != Kind::kStdout) ClearToEol();
}
