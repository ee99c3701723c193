#include "engines/executable/win32_table.h"

#include "support/kstrings.h"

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

// --- The Win32 entry-code heuristic ---

namespace {

// Where a group's patterns are searched: below Size, below the near window
// (the smaller of 256 and Size), or in positions 1..31; or a test of byte 1
// against the listed bytes.
enum class Window : uint8_t { kSize, kNear, kFirst32, kFirstByte };
// Groups searched only when the SEH group matched, and that group itself.
enum class Role : uint8_t { kPlain, kSehTrigger, kAfterSeh };

struct SignGroup {
  Window window;
  Role role;
  const char* name;      // name part, "" for none
  const char* flag;      // "" for none
  const char* patterns;  // hex patterns separated by blanks, tried in order
};

constexpr uint16_t kNearWindow = 256;
constexpr uint16_t kFirst32Window = 32;

// The groups in the order they are tried. Each pattern is searched from its
// own first byte.
const SignGroup kSignGroups[] = {
    {Window::kSize, Role::kPlain, "", "GetApi", "813847657450"},  // 1
    {Window::kSize, Role::kPlain, "", "COM", "ba2e636f6d c707434f4d00 c706434f4d00"},  // 2
    {Window::kSize, Role::kPlain, "", "OCX", "3d6f637820"},  // 3
    {Window::kSize, Role::kPlain, "", "SCR", "3d73637200 3d65786500"},  // 4
    {Window::kSize, Role::kPlain, "", "BIN", "ba2e62696e"},  // 5
    {Window::kSize, Role::kPlain, "", "File", "0d20202020 0d20202000 81cb00202020"},  // 6
    {Window::kSize, Role::kPlain, "", "Res", "813e2e746578"},  // 7
    {Window::kSize, Role::kPlain, "Boza", "W32", "81389cfc5053"},  // 8
    {Window::kSize, Role::kPlain, "CIH", "PE", "813e005045000f"},  // 9
    {Window::kSize, Role::kPlain, "", "ProcA",  // 10
     "813f47657450 47657450726f634164647265737300"},
    {Window::kSize, Role::kPlain, "", "ffA", "46696e64466972737446696c654100"},  // 11
    {Window::kSize, Role::kPlain, "", "cfA", "43726561746546696c654100"},  // 12
    {Window::kSize, Role::kPlain, "", ".rel", "813e2e72656c"},  // 13
    {Window::kSize, Role::kPlain, "", ".adr", "c7062e726461"},  // 14
    {Window::kNear, Role::kPlain, "", "C+0", "e800000000 e801000000"},  // 15
    {Window::kNear, Role::kPlain, "", "J+0", "e900000000"},  // 16
    {Window::kNear, Role::kSehTrigger, "", "SEH", "0f014c24fe"},  // 17
    {Window::kFirst32, Role::kAfterSeh, "SillyWR", "R:S", "96570f014c24fe5fdf2f"},  // 18
    {Window::kFirst32, Role::kAfterSeh, "SillyWR", "Fild", "DF2f"},  // 19
    {Window::kFirstByte, Role::kAfterSeh, "", "p", "60 96 9c"},
    {Window::kNear, Role::kPlain, "", "SEH2", "0f0108"},  // 20
    {Window::kNear, Role::kPlain, "", "fstp", "dd5ffc"},  // 21
    {Window::kNear, Role::kPlain, "", "fistp", "df7ff8"},  // 22
    {Window::kNear, Role::kPlain, "", "R:ESP", "64892500000000"},  // 23
    {Window::kNear, Role::kPlain, "", "R:AX", "64a100000000"},  // 24
    {Window::kNear, Role::kPlain, "", "R:FS", "64678b0e2000"},  // 25
    {Window::kNear, Role::kPlain, "", "R:Pop", "64678f060000"},  // 26
    {Window::kNear, Role::kPlain, "", "R:EDX", "64ff32"},  // 27
    {Window::kNear, Role::kPlain, "", "R:EDX", "648922"},  // 28
    {Window::kNear, Role::kPlain, "", "R:Mem", "80384d"},  // 29
    {Window::kNear, Role::kPlain, "", "", "8b442404"},  // 30
    {Window::kNear, Role::kPlain, "", "", "8b642408"},  // 31
    {Window::kSize, Role::kPlain, "Companion", "Cmp", "f2aec70762696e20"},  // 32
    {Window::kSize, Role::kPlain, "Companion", "COM", "c7062e434f4d"},  // 33
    {Window::kSize, Role::kPlain, "Companion", "EXE", "c7062e455845"},  // 34
    {Window::kSize, Role::kPlain, "Crypt", "Cry", "3003434983f90075"},  // 35
    {Window::kNear, Role::kPlain, "", "CryLoop", "8a0439c0c8"},  // 36
    {Window::kSize, Role::kPlain, "Small", "Dos", "66b8023dff17 66b8023dff16"},  // 37
    {Window::kSize, Role::kPlain, "", "D:40", "b440ff17 b440ff16"},  // 38
    {Window::kSize, Role::kPlain, "", "D:42", "66b8004298e8"},  // 39
    {Window::kSize, Role::kPlain, "", "Int2E", "cd2e83c4 8bd4cd2e"},  // 40
    {Window::kSize, Role::kPlain, "", "cmdl", "a4803e2275fa 803f5c75 803e5c75 803e2275"},  // 41
    {Window::kSize, Role::kPlain, "Punch", "Res", "813f76766673"},  // 42
    {Window::kSize, Role::kPlain, "Orez", "Kernel", "813c064b45524e"},  // 43
    {Window::kNear, Role::kPlain, "", "StackPop", "558d4424f833db648703"},  // 44
    {Window::kSize, Role::kPlain, "", "Ring0_FileIO", "66b80043cd2032004000"},  // 45
    {Window::kSize, Role::kPlain, "", "EXE", "c747ff5c2a2e2a"},  // 46
    {Window::kNear, Role::kPlain, "", "Encrypted", "83ed04e2f5"},  // 47
    {Window::kNear, Role::kPlain, "", "SubBP", "5d83ed08 5d81ed"},  // 48
    {Window::kNear, Role::kPlain, "", "StackTrick", "64ff33648923cc"},  // 49
    {Window::kNear, Role::kPlain, "", "Encrypted", "890783c704e2"},  // 50
    {Window::kNear, Role::kPlain, "ByteSv", "Encrypted", "310646464646e2f8"},  // 51
    {Window::kNear, Role::kPlain, "", "EXE", "2e455845"},  // 52
    {Window::kSize, Role::kPlain, "", "S-EXE", "80fb2e740346eb"},  // 53
    {Window::kSize, Role::kPlain, "", "Cab", "813f4d534346"},  // 54
    {Window::kSize, Role::kPlain, "", "Rnd", "e4408ae0e441 e670e4710ac0"},  // 55
    {Window::kSize, Role::kPlain, "", "", "803e2274"},  // 56
    {Window::kSize, Role::kPlain, "", "EXE",  // 57
     "66817ffd7865 66817ffd5845 3d65786500 81382e455845 "
     "81fb2e657865 c704372e455845 c7002e657865 817efc2e455845"},
    {Window::kSize, Role::kPlain, "", "MZ",  // 58
     "6681384d5a 66813a4d5a 66813b4d5a 66813c4d5a "
     "66813d4d5a 66813e4d5a 66813f4d5a 004d5a0f85 "
     "663d4d5a"},
    {Window::kSize, Role::kPlain, "", "PE",  // 59
     "813f50450000 813c1050450000 813850450000 813e50450000 "
     "81fa50450000 813a50450000"},
    {Window::kSize, Role::kPlain, "", "pe",  // 60
     "66813f5045 6681385045 66813a5045 66813b5045 "
     "66813c5045 66813d5045 66813e5045 663d5045 "
     "3d50450000 b850450000 0050450f85"},
};

// The state of one IdentifyWin32EntryCode call.
struct SignState {
  ByteSpan buf;
  ShortString* info;
  ShortString name;
  ShortString flags;
  uint16_t count = 1;
  uint16_t pos = 1;  // just past the last match, 0 after a failed search
};

void AddWin32Sign(SignState& st, const ShortString& name_part, const ShortString& flag) {
  ++st.count;
  if (!name_part.empty() && Pos(name_part, st.name) == 0) {
    if (!st.name.empty()) st.name += ".";
    st.name += name_part;
  }
  if (!flag.empty()) {
    if (!st.flags.empty()) st.flags += "/";
    st.flags += flag;
  }
  uint32_t h = 0;
  for (int k = 0; k < 12; ++k) h = h * 8u + st.buf.At(st.pos + k);
  *st.info += IntToHex(h, 8);
}

// The byte of the hex pair at the start of Hex (the table's patterns are
// all valid hex).
uint8_t FirstByteOf(const ShortString& hex) {
  return static_cast<uint8_t>(HexDigitValue(hex.Ch(1)) * 16 + HexDigitValue(hex.Ch(2)));
}

// True when one of the group's patterns is found (or, for a byte-1 test,
// byte 1 is one of its bytes); every search sets the match position.
bool GroupMatches(SignState& st, const SignGroup& g, uint16_t size) {
  ShortString list = g.patterns;
  uint16_t window = g.window == Window::kSize    ? size
                    : g.window == Window::kNear  ? (size < kNearWindow ? size : kNearWindow)
                                                 : kFirst32Window;
  while (!list.empty()) {
    int blank = PosChar(' ', list);
    ShortString hex = blank ? Copy(list, 1, blank - 1) : list;
    Delete(list, 1, blank ? blank : list.size());
    if (g.window == Window::kFirstByte) {
      if (st.buf.At(1) == FirstByteOf(hex)) return true;
      continue;
    }
    if (FindHexPattern(st.buf, hex, FirstByteOf(hex), window, &st.pos)) return true;
  }
  return false;
}

// The FunLove sign: a buffer that starts with 90 90 65 E8.
constexpr uint32_t kFunLoveStart = 0xE8659090u;

}  // namespace

ShortString IdentifyWin32EntryCode(ShortString* info, ByteSpan buf, uint16_t size) {
  SignState st;
  st.buf = buf;
  st.info = info;
  uint32_t first = static_cast<uint32_t>(buf.At(1)) | (static_cast<uint32_t>(buf.At(2)) << 8) |
                   (static_cast<uint32_t>(buf.At(3)) << 16) | (static_cast<uint32_t>(buf.At(4)) << 24);
  *info = IntToHex(first, 8);
  if (first == kFunLoveStart) AddWin32Sign(st, "FunLove", "");

  // Byte flags.
  uint8_t b1 = buf.At(1);
  if ((b1 >= 0x50 && b1 <= 0x57) || b1 == 0x60 || b1 == 0x90 || b1 == 0xE8) st.flags += "1";
  if (buf.At(2) == 0xE8) st.flags += "2";
  if (buf.At(3) == 0xE8) st.flags += "3";
  uint8_t b6 = buf.At(6);
  if (b6 == 0x50 || (b6 >= 0x58 && b6 <= 0x5F)) {
    st.flags += "6";
    *info += IntToHex(b6, 2);
  }
  uint8_t b7 = buf.At(7);
  if ((b7 >= 0x58 && b7 <= 0x5F) || b7 == 0xE8) {
    st.flags += "7";
    *info += IntToHex(b7, 2);
  }

  bool seh = false;
  for (const SignGroup& g : kSignGroups) {
    if (g.role == Role::kAfterSeh && !seh) continue;
    bool found = GroupMatches(st, g, size);
    if (g.role == Role::kSehTrigger) seh = found;
    if (found) AddWin32Sign(st, g.name, g.flag);
  }

  if (st.count > 2 && st.name.empty()) st.name = "Generic";
  if (st.name.empty()) return ShortString();
  return "Win32." + st.name + ", Flags=" + st.flags;
}
