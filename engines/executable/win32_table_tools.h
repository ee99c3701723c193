// Maintenance tools of the built-in Win32 table, for its maintainers only
// (nothing in the scanner calls them): the table's text export, the
// conversion of that text into an indexed binary file, and the developer log
// of the Win32 entry-code heuristic. Their files lie in one directory: the
// fixed "c:\tp\exe\" in the DOS build, the one set with SetWin32ToolDir in
// the Linux build (the current directory until then). They report nothing
// but the conversion's two I/O lines.
#ifndef ZERKON_ENGINES_EXECUTABLE_WIN32_TABLE_TOOLS_H_
#define ZERKON_ENGINES_EXECUTABLE_WIN32_TABLE_TOOLS_H_

#include <stdint.h>

#include "support/ANSI_CRC.h"
#include "support/short_string.h"

// The binary file: an index of 16 32-bit offsets, the notice at offset 64,
// then one 60-byte record per text line: the sum key, Size, HeadSum and Crc
// (32-bit, little-endian), the name as a length byte and 42 characters, one
// filler byte. Name bytes 1..43 (characters and filler) are scrambled:
// byte := (byte xor its position) + kWin32NameAddend.
constexpr int kWin32IndexEntries = 16;
constexpr int kWin32NoticeOffset = 64;
constexpr int kWin32RecordSize = 60;
constexpr int kWin32RecordName = 42;
constexpr uint8_t kWin32NameAddend = 0x3D;
extern const char kWin32Notice[];

// The directory of the tools' files, final separator included ("" for the
// current directory).
ShortString Win32ToolDir();
// Linux build: the tools' files go to Dir from now on. DOS build: no effect.
void SetWin32ToolDir(const ShortString& dir);

// The export line of Row: the sum Size + HeadSum, Size, HeadSum and Crc as
// eight hex digits each, then the name, separated by one blank each.
ShortString Win32ExportLine(const CRCTrjRecord& row);
// Writes "win32trj.dat" afresh with the export line of every table row, in
// table order; nothing when it cannot be created.
void ExportWin32Table();
// Converts "win32trj.dat" into the existing "win32trj.trj" (cut to the new
// content); prints "i=N iores=R" before and after writing the notice. When
// "win32trj.trj" does not exist, nothing is written.
void ConvertWin32Table();
// Writes the 16 index entries at the start of the existing "win32trj.trj";
// nothing when it does not exist.
void WriteWin32TableIndex(const uint32_t index[kWin32IndexEntries]);
// Appends to an existing "virscan.w32" the name of FileName (no directory
// or extension) padded or cut to 32 characters and the flags of the
// heuristic result Info (its text after ", Flags="); nothing when it is
// missing or does not open.
void AppendW32Log(const ShortString& file_name, const ShortString& info);

#endif  // ZERKON_ENGINES_EXECUTABLE_WIN32_TABLE_TOOLS_H_
