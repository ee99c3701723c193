/*
 * Exports the built-in Win32 rows as text, converts such text into an indexed binary file, and
 * logs the flags found in scanned files. Export and conversion are tied together only by the
 * text's columns: four 8-digit hex numbers at 1, 10, 19 and 28, then the name from 37, so a change
 * to one side needs the same change to the other. Every path starts with the tools' directory,
 * which outside the DOS build is empty until it is set.
 */
#include "engines/executable/win32_table_tools.h"

#include "engines/executable/win32_table.h"
#include "platform/platform.h"
#include "support/build_flavour.h"
#include "support/console.h"
#include "support/k_utils.h"
#include "support/kstrings.h"
#include "support/text_file.h"

const char kWin32Notice[] = "Zerkon Win32 table - developer data, not for distribution.";

namespace {

// The tools' directory of the DOS build.
constexpr const char* kDosToolDir = "c:\\tp\\exe\\";
ShortString g_linux_tool_dir;

const char kTextName[] = "win32trj.dat";
const char kBinaryName[] = "win32trj.trj";
const char kLogName[] = "virscan.w32";

constexpr int kNameField = 16;  // offset of the name's length byte
constexpr int kLogNameWidth = 32;

// Low byte first whatever the host's byte order: 0x12345678 is stored as 78 56 34 12.
void PutLe32(uint8_t* p, uint32_t v) {
  for (int k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>(v >> (8 * k));
}

// The value of "$" + the eight characters of Line from Start; 0 when they
// are not a hex number.
uint32_t HexField(const ShortString& line, int start) {
  ShortString digits = Copy(line, start, 8);
  if (digits.empty()) return 0;
  uint32_t v = 0;
  for (int i = 1; i <= digits.size(); ++i) {
    int d = HexDigitValue(digits.Ch(i));
    if (d < 0) return 0;
    v = v * 16 + static_cast<uint32_t>(d);
  }
  return v;
}

}  // namespace

ShortString Win32ToolDir() {
  if constexpr (kDosBuild) return ShortString(kDosToolDir);
  return g_linux_tool_dir;
}

void SetWin32ToolDir(const ShortString& dir) {
  if constexpr (kDosBuild) return;
  g_linux_tool_dir = dir;
  // File names are appended directly, so a non-empty directory needs its closing slash.
  if (!dir.empty() && dir.Last() != '/') g_linux_tool_dir += '/';
}

ShortString Win32ExportLine(const CRCTrjRecord& row) {
  // The sum wraps at 32 bits. Size 73728 (00012000) and head sum 26632000 give key 26644000, whose
  // first digit, 2, later selects the index entry.
  uint32_t key = static_cast<uint32_t>(row.Size) + static_cast<uint32_t>(row.HeadSum);
  return IntToHex(key, 8) + " " + IntToHex(static_cast<uint32_t>(row.Size), 8) + " " +
         IntToHex(static_cast<uint32_t>(row.HeadSum), 8) + " " + IntToHex(row.Crc, 8) + " " +
         row.Name;
}

void ExportWin32Table() {
  TextWriter out;
  if (out.Create(Win32ToolDir() + kTextName) != kIoOk) return;
  for (int i = 0; i < kWin32TableRows; ++i) out.WriteLine(Win32ExportLine(Win32Table[i]));
  out.Close();
}

void WriteWin32TableIndex(const uint32_t index[kWin32IndexEntries]) {
  FileHandle f;
  if (Sys().OpenWrite(Win32ToolDir() + kBinaryName, &f) != kIoOk) return;
  uint8_t bytes[kWin32IndexEntries * 4];
  for (int d = 0; d < kWin32IndexEntries; ++d) PutLe32(bytes + 4 * d, index[d]);
  Sys().Write(f, bytes, sizeof(bytes));
  Sys().Close(&f);
}

void ConvertWin32Table() {
  uint32_t index[kWin32IndexEntries] = {};
  TextReader in;
  in.Open(Win32ToolDir() + kTextName);
  WriteWin32TableIndex(index);

  // The existing binary file is written afresh, so that no record of a
  // longer earlier table stays behind the new ones.
  ShortString binary = Win32ToolDir() + kBinaryName;
  FileHandle f;
  int io = FileExists(binary) ? Sys().Create(binary, &f) : kIoFileNotFound;
  if (io == kIoOk) io = Sys().Seek(f, kWin32NoticeOffset);
  int32_t count = 0;
  ConWriteLn("i=" + IntToStr(count) + " iores=" + IntToStr(io));
  io = Sys().Write(f, kWin32Notice, static_cast<uint32_t>(strlen(kWin32Notice)));
  ConWriteLn("i=" + IntToStr(count) + " iores=" + IntToStr(io));
  uint32_t position = kWin32NoticeOffset + static_cast<uint32_t>(strlen(kWin32Notice));

  while (in.IsOpen() && !in.Eof()) {
    ShortString line;
    in.ReadLine(&line);
    uint8_t record[kWin32RecordSize] = {};
    PutLe32(record, HexField(line, 1));
    PutLe32(record + 4, HexField(line, 10));
    PutLe32(record + 8, HexField(line, 19));
    PutLe32(record + 12, HexField(line, 28));
    ShortString name = Copy(line, 37, kWin32RecordName);
    record[kNameField] = static_cast<uint8_t>(name.size());
    memcpy(record + kNameField + 1, name.data(), static_cast<size_t>(name.size()));
    // The length byte at k = 0 stays plain, while the zero padding behind a short name is encoded
    // too. Decoding must subtract the addend first, then XOR with the same k.
    for (int k = 1; k <= kWin32RecordName + 1; ++k)
      record[kNameField + k] = static_cast<uint8_t>((record[kNameField + k] ^ k) + kWin32NameAddend);
    int d = HexDigitValue(line.Ch(1));
    if (d < 0) d = 0;
    // Zero can mark an unused entry because records start behind the notice. Only a digit's first
    // record is indexed; records sharing a digit stand together only if the text is sorted by key,
    // and the export keeps table order.
    if (index[d] == 0) index[d] = position;
    Sys().Write(f, record, kWin32RecordSize);
    position += kWin32RecordSize;
    ++count;
  }
  in.Close();
  if (f.IsOpen()) Sys().Close(&f);
  // The offsets are complete only now, after the last record.
  WriteWin32TableIndex(index);
}

void AppendW32Log(const ShortString& file_name, const ShortString& info) {
  ShortString path = Win32ToolDir() + kLogName;
  // An existing log file switches logging on; none is created here.
  if (!FileExists(path)) return;
  TextWriter log;
  if (log.AppendExisting(path) != kIoOk) return;
  ShortString name = Copy(NamePart(file_name) + CharStr(' ', 44), 1, kLogNameWidth);
  // Skips the 8 characters of the marker: "Win32.Generic, Flags=1/SEH" logs "1/SEH", starting at
  // column 33.
  log.WriteLine(name + Copy(info, Pos(", Flags=", info) + 8, 255));
  log.Close();
}
