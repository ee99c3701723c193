#include "engines/executable/win32_table.h"

// Rows are data: more of them need no change of the lookup.
const CRCTrjRecord Win32Table[] = {
    {73728, 0x22514827u, int32_t(0x26632000u), "IWorm.Scrambler"},
    {268800, 0x05DDC48Eu, int32_t(0x20302340u), "Backdoor.InCommander.15"},
    {268800, 0x05DDC48Eu, int32_t(0x20302340u), "Backdoor.Incommander.15"},
    {56, 0xB24E6480u, int32_t(0xE4198753u), "IRCWorm.Mandra"},
    {5626361, 0x188A6A10u, int32_t(0x26502000u), "Backdoor.Massaker.11.c"},
    {4096, 0x021959DAu, int32_t(0x60046000u), "notavirus.Joke.BadDay"},
    {240608, 0x6D5810ABu, int32_t(0x41088494u), "VirTool.DOS32.Racc"},
};

const int kWin32TableRows = sizeof(Win32Table) / sizeof(Win32Table[0]);

ShortString LookupWin32Table(const ShortString& file_name, int32_t size,
                             int32_t head_sum) {
  ShortString result;
  // Candidate pass: the file is read only when a row agrees in size and
  // head sum.
  bool candidate = false;
  for (int i = 0; i < kWin32TableRows; ++i)
    if (Win32Table[i].Size == size && Win32Table[i].HeadSum == head_sum) candidate = true;
  if (!candidate) return result;

  TCrc crc;
  crc.Init(kWin32CrcPoly);
  uint32_t file_crc = crc.FileCrc(file_name);
  crc.Done();

  // Match pass: the last row equal in all three values gives the name.
  for (int i = 0; i < kWin32TableRows; ++i) {
    const CRCTrjRecord& row = Win32Table[i];
    if (row.Crc == file_crc && row.HeadSum == head_sum && row.Size == size) {
      result = row.Name;
      result += ".";
      result += IntToStr(size);
    }
  }
  return result;
}
