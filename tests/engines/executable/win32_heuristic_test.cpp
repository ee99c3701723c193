// The Win32 entry-code heuristic over small buffers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engines/executable/win32_table.h"
#include "testlib/fake_platform.h"

namespace {

// Takes the digits two at a time, so "909065e8" becomes the bytes 90 90 65 E8. They must be
// written without spaces, because pairs are cut at even offsets and a blank would shift the ones
// after it. A last digit without a partner is dropped, and an empty string gives an empty vector.
std::vector<uint8_t> Hex(const std::string& hex) {
  std::vector<uint8_t> v;
  // std::stoi reads upper and lower case digits alike, which the row "DF2f" relies on. It throws
  // when a pair holds no leading digit, but stops quietly at a bad second character: "4x" would
  // become 04.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) v.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return v;
}

// CC serves as padding because a buffer made of it alone yields no sign, as the row "nothing"
// below checks with 5000 bytes. Positions in these tests count from 1, so Filler(39) puts whatever
// is joined next at position 40.
std::vector<uint8_t> Filler(size_t n) { return std::vector<uint8_t>(n, 0xCC); }

// Puts the parts one behind the other in the order given. Nothing is added between or after them,
// so a row controls exactly where its buffer ends, which several rows below depend on.
std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> v;
  for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
  return v;
}

// Both texts are kept as std::string, so they outlive the call and the tests can use size() and
// substr() on them besides comparing them with literals.
struct Outcome {
  std::string result, info;
};

// The heuristic over exactly the bytes of Buf (a read past them would leave
// the vector).
Outcome Identify(const std::vector<uint8_t>& buf, uint16_t size) {
  // The span only borrows the vector's bytes, so buf has to stay alive and unchanged during the
  // call. Its length is the real end of the data, while size is passed separately and need not
  // agree with it: the rows below use a size of 200 on 300 bytes, and 400 on 340.
  ByteSpan span;
  span.data = buf.data();
  span.len = static_cast<int32_t>(buf.size());
  // The text put in beforehand proves that the routine replaces info instead of appending to it.
  // This also covers the runs that find nothing: an empty buffer must still come back with
  // "00000000".
  ShortString info = "stale";
  ShortString r = IdentifyWin32EntryCode(&info, span, size);
  return {Str(r), Str(info)};
}

// Every pattern of every group, alone at position 40 (10 for the groups of
// the first 32 bytes) in a buffer of CC bytes that starts with the FunLove
// bytes 90 90 65 E8, so that a name part is always there and the flags show.
TEST(Win32HeuristicTest, EveryPatternOfEveryGroup) {
  struct Case {
    int group;
    const char* pattern;
    // Counted from 1. Position 40 leaves the four FunLove bytes untouched and lies outside the
    // first 32 bytes; groups 18 and 19 need position 10 to be searched at all.
    int pos;
    // Groups 19, 30, 31 and 56 have no flag text of their own, so their rows show just "Flags=1".
    // For the last three, a match can be told from a miss only by info.
    const char* result;
    // Starts with bytes 1 to 4 as a little-endian number: 90 90 65 E8 gives E8659090. Eight digits
    // follow for each counted match, a 32-bit sum over 12 bytes computed as sum * 8 + byte. For
    // FunLove these are bytes 1 to 12, giving 2D24922C here; for a pattern they are the 12 bytes
    // behind it, and twelve CC give 4924922C.
    const char* info;
  };
  // Patterns may contain one another, and then one row shows several flags. C7 06 2E 45 58 45 of
  // group 34 includes 2E 45 58 45 of group 52, hence EXE/EXE and two sums. 3D 65 78 65 00 counts
  // in groups 4 and 57, hence SCR/EXE. The row of group 18 holds the SEH bytes and ends in DF 2F,
  // so it shows SEH, R:S and Fild; DF 2F alone, in the row of group 19, adds neither flag nor sum.
  const Case cases[] = {
      {1, "813847657450", 40, "Win32.FunLove, Flags=1/GetApi", "E86590902D24922C4924922C"},
      {2, "ba2e636f6d", 40, "Win32.FunLove, Flags=1/COM", "E86590902D24922C4924922C"},
      {2, "c707434f4d00", 40, "Win32.FunLove, Flags=1/COM", "E86590902D24922C4924922C"},
      {2, "c706434f4d00", 40, "Win32.FunLove, Flags=1/COM", "E86590902D24922C4924922C"},
      {3, "3d6f637820", 40, "Win32.FunLove, Flags=1/OCX", "E86590902D24922C4924922C"},
      {4, "3d73637200", 40, "Win32.FunLove, Flags=1/SCR", "E86590902D24922C4924922C"},
      {4, "3d65786500", 40, "Win32.FunLove, Flags=1/SCR/EXE", "E86590902D24922C4924922C4924922C"},
      {5, "ba2e62696e", 40, "Win32.FunLove, Flags=1/BIN", "E86590902D24922C4924922C"},
      {6, "0d20202020", 40, "Win32.FunLove, Flags=1/File", "E86590902D24922C4924922C"},
      {6, "0d20202000", 40, "Win32.FunLove, Flags=1/File", "E86590902D24922C4924922C"},
      {6, "81cb00202020", 40, "Win32.FunLove, Flags=1/File", "E86590902D24922C4924922C"},
      {7, "813e2e746578", 40, "Win32.FunLove, Flags=1/Res", "E86590902D24922C4924922C"},
      {8, "81389cfc5053", 40, "Win32.FunLove.Boza, Flags=1/W32", "E86590902D24922C4924922C"},
      {9, "813e005045000f", 40, "Win32.FunLove.CIH, Flags=1/PE", "E86590902D24922C4924922C"},
      {10, "813f47657450", 40, "Win32.FunLove, Flags=1/ProcA", "E86590902D24922C4924922C"},
      {10, "47657450726f634164647265737300", 40, "Win32.FunLove, Flags=1/ProcA", "E86590902D24922C4924922C"},
      {11, "46696e64466972737446696c654100", 40, "Win32.FunLove, Flags=1/ffA", "E86590902D24922C4924922C"},
      {12, "43726561746546696c654100", 40, "Win32.FunLove, Flags=1/cfA", "E86590902D24922C4924922C"},
      {13, "813e2e72656c", 40, "Win32.FunLove, Flags=1/.rel", "E86590902D24922C4924922C"},
      {14, "c7062e726461", 40, "Win32.FunLove, Flags=1/.adr", "E86590902D24922C4924922C"},
      {15, "e800000000", 40, "Win32.FunLove, Flags=1/C+0", "E86590902D24922C4924922C"},
      {15, "e801000000", 40, "Win32.FunLove, Flags=1/C+0", "E86590902D24922C4924922C"},
      {16, "e900000000", 40, "Win32.FunLove, Flags=1/J+0", "E86590902D24922C4924922C"},
      {17, "0f014c24fe", 40, "Win32.FunLove, Flags=1/SEH", "E86590902D24922C4924922C"},
      {18, "96570f014c24fe5fdf2f", 10, "Win32.FunLove.SillyWR, Flags=1/SEH/R:S/Fild", "E86590902D2480472124922C4924922C4924922C"},
      {19, "DF2f", 10, "Win32.FunLove, Flags=1", "E86590902D249204"},
      {20, "0f0108", 40, "Win32.FunLove, Flags=1/SEH2", "E86590902D24922C4924922C"},
      {21, "dd5ffc", 40, "Win32.FunLove, Flags=1/fstp", "E86590902D24922C4924922C"},
      {22, "df7ff8", 40, "Win32.FunLove, Flags=1/fistp", "E86590902D24922C4924922C"},
      {23, "64892500000000", 40, "Win32.FunLove, Flags=1/R:ESP", "E86590902D24922C4924922C"},
      {24, "64a100000000", 40, "Win32.FunLove, Flags=1/R:AX", "E86590902D24922C4924922C"},
      {25, "64678b0e2000", 40, "Win32.FunLove, Flags=1/R:FS", "E86590902D24922C4924922C"},
      {26, "64678f060000", 40, "Win32.FunLove, Flags=1/R:Pop", "E86590902D24922C4924922C"},
      {27, "64ff32", 40, "Win32.FunLove, Flags=1/R:EDX", "E86590902D24922C4924922C"},
      {28, "648922", 40, "Win32.FunLove, Flags=1/R:EDX", "E86590902D24922C4924922C"},
      {29, "80384d", 40, "Win32.FunLove, Flags=1/R:Mem", "E86590902D24922C4924922C"},
      {30, "8b442404", 40, "Win32.FunLove, Flags=1", "E86590902D24922C4924922C"},
      {31, "8b642408", 40, "Win32.FunLove, Flags=1", "E86590902D24922C4924922C"},
      {32, "f2aec70762696e20", 40, "Win32.FunLove.Companion, Flags=1/Cmp", "E86590902D24922C4924922C"},
      {33, "c7062e434f4d", 40, "Win32.FunLove.Companion, Flags=1/COM", "E86590902D24922C4924922C"},
      {34, "c7062e455845", 40, "Win32.FunLove.Companion, Flags=1/EXE/EXE", "E86590902D24922C4924922C4924922C"},
      {35, "3003434983f90075", 40, "Win32.FunLove.Crypt, Flags=1/Cry", "E86590902D24922C4924922C"},
      {36, "8a0439c0c8", 40, "Win32.FunLove, Flags=1/CryLoop", "E86590902D24922C4924922C"},
      {37, "66b8023dff17", 40, "Win32.FunLove.Small, Flags=1/Dos", "E86590902D24922C4924922C"},
      {37, "66b8023dff16", 40, "Win32.FunLove.Small, Flags=1/Dos", "E86590902D24922C4924922C"},
      {38, "b440ff17", 40, "Win32.FunLove, Flags=1/D:40", "E86590902D24922C4924922C"},
      {38, "b440ff16", 40, "Win32.FunLove, Flags=1/D:40", "E86590902D24922C4924922C"},
      {39, "66b8004298e8", 40, "Win32.FunLove, Flags=1/D:42", "E86590902D24922C4924922C"},
      {40, "cd2e83c4", 40, "Win32.FunLove, Flags=1/Int2E", "E86590902D24922C4924922C"},
      {40, "8bd4cd2e", 40, "Win32.FunLove, Flags=1/Int2E", "E86590902D24922C4924922C"},
      {41, "a4803e2275fa", 40, "Win32.FunLove, Flags=1/cmdl", "E86590902D24922C4924922C"},
      {41, "803f5c75", 40, "Win32.FunLove, Flags=1/cmdl", "E86590902D24922C4924922C"},
      {41, "803e5c75", 40, "Win32.FunLove, Flags=1/cmdl", "E86590902D24922C4924922C"},
      {41, "803e2275", 40, "Win32.FunLove, Flags=1/cmdl", "E86590902D24922C4924922C"},
      {42, "813f76766673", 40, "Win32.FunLove.Punch, Flags=1/Res", "E86590902D24922C4924922C"},
      {43, "813c064b45524e", 40, "Win32.FunLove.Orez, Flags=1/Kernel", "E86590902D24922C4924922C"},
      {44, "558d4424f833db648703", 40, "Win32.FunLove, Flags=1/StackPop", "E86590902D24922C4924922C"},
      {45, "66b80043cd2032004000", 40, "Win32.FunLove, Flags=1/Ring0_FileIO", "E86590902D24922C4924922C"},
      {46, "c747ff5c2a2e2a", 40, "Win32.FunLove, Flags=1/EXE", "E86590902D24922C4924922C"},
      {47, "83ed04e2f5", 40, "Win32.FunLove, Flags=1/Encrypted", "E86590902D24922C4924922C"},
      {48, "5d83ed08", 40, "Win32.FunLove, Flags=1/SubBP", "E86590902D24922C4924922C"},
      {48, "5d81ed", 40, "Win32.FunLove, Flags=1/SubBP", "E86590902D24922C4924922C"},
      {49, "64ff33648923cc", 40, "Win32.FunLove, Flags=1/StackTrick", "E86590902D24922C4924922C"},
      {50, "890783c704e2", 40, "Win32.FunLove, Flags=1/Encrypted", "E86590902D24922C4924922C"},
      {51, "310646464646e2f8", 40, "Win32.FunLove.ByteSv, Flags=1/Encrypted", "E86590902D24922C4924922C"},
      {52, "2e455845", 40, "Win32.FunLove, Flags=1/EXE", "E86590902D24922C4924922C"},
      {53, "80fb2e740346eb", 40, "Win32.FunLove, Flags=1/S-EXE", "E86590902D24922C4924922C"},
      {54, "813f4d534346", 40, "Win32.FunLove, Flags=1/Cab", "E86590902D24922C4924922C"},
      {55, "e4408ae0e441", 40, "Win32.FunLove, Flags=1/Rnd", "E86590902D24922C4924922C"},
      {55, "e670e4710ac0", 40, "Win32.FunLove, Flags=1/Rnd", "E86590902D24922C4924922C"},
      {56, "803e2274", 40, "Win32.FunLove, Flags=1", "E86590902D24922C4924922C"},
      {57, "66817ffd7865", 40, "Win32.FunLove, Flags=1/EXE", "E86590902D24922C4924922C"},
      {57, "66817ffd5845", 40, "Win32.FunLove, Flags=1/EXE", "E86590902D24922C4924922C"},
      {57, "3d65786500", 40, "Win32.FunLove, Flags=1/SCR/EXE", "E86590902D24922C4924922C4924922C"},
      {57, "81382e455845", 40, "Win32.FunLove, Flags=1/EXE/EXE", "E86590902D24922C4924922C4924922C"},
      {57, "81fb2e657865", 40, "Win32.FunLove, Flags=1/EXE", "E86590902D24922C4924922C"},
      {57, "c704372e455845", 40, "Win32.FunLove, Flags=1/EXE/EXE", "E86590902D24922C4924922C4924922C"},
      {57, "c7002e657865", 40, "Win32.FunLove, Flags=1/EXE", "E86590902D24922C4924922C"},
      {57, "817efc2e455845", 40, "Win32.FunLove, Flags=1/EXE/EXE", "E86590902D24922C4924922C4924922C"},
      {58, "6681384d5a", 40, "Win32.FunLove, Flags=1/MZ", "E86590902D24922C4924922C"},
      {58, "66813a4d5a", 40, "Win32.FunLove, Flags=1/MZ", "E86590902D24922C4924922C"},
      {58, "66813b4d5a", 40, "Win32.FunLove, Flags=1/MZ", "E86590902D24922C4924922C"},
      {58, "66813c4d5a", 40, "Win32.FunLove, Flags=1/MZ", "E86590902D24922C4924922C"},
      {58, "66813d4d5a", 40, "Win32.FunLove, Flags=1/MZ", "E86590902D24922C4924922C"},
      {58, "66813e4d5a", 40, "Win32.FunLove, Flags=1/MZ", "E86590902D24922C4924922C"},
      {58, "66813f4d5a", 40, "Win32.FunLove, Flags=1/MZ", "E86590902D24922C4924922C"},
      {58, "004d5a0f85", 40, "Win32.FunLove, Flags=1/MZ", "E86590902D24922C4924922C"},
      {58, "663d4d5a", 40, "Win32.FunLove, Flags=1/MZ", "E86590902D24922C4924922C"},
      {59, "813f50450000", 40, "Win32.FunLove, Flags=1/PE", "E86590902D24922C4924922C"},
      {59, "813c1050450000", 40, "Win32.FunLove, Flags=1/PE", "E86590902D24922C4924922C"},
      {59, "813850450000", 40, "Win32.FunLove, Flags=1/PE", "E86590902D24922C4924922C"},
      {59, "813e50450000", 40, "Win32.FunLove, Flags=1/PE", "E86590902D24922C4924922C"},
      {59, "81fa50450000", 40, "Win32.FunLove, Flags=1/PE", "E86590902D24922C4924922C"},
      {59, "813a50450000", 40, "Win32.FunLove, Flags=1/PE", "E86590902D24922C4924922C"},
      {60, "66813f5045", 40, "Win32.FunLove, Flags=1/pe", "E86590902D24922C4924922C"},
      {60, "6681385045", 40, "Win32.FunLove, Flags=1/pe", "E86590902D24922C4924922C"},
      {60, "66813a5045", 40, "Win32.FunLove, Flags=1/pe", "E86590902D24922C4924922C"},
      {60, "66813b5045", 40, "Win32.FunLove, Flags=1/pe", "E86590902D24922C4924922C"},
      {60, "66813c5045", 40, "Win32.FunLove, Flags=1/pe", "E86590902D24922C4924922C"},
      {60, "66813d5045", 40, "Win32.FunLove, Flags=1/pe", "E86590902D24922C4924922C"},
      {60, "66813e5045", 40, "Win32.FunLove, Flags=1/pe", "E86590902D24922C4924922C"},
      {60, "663d5045", 40, "Win32.FunLove, Flags=1/pe", "E86590902D24922C4924922C"},
      {60, "3d50450000", 40, "Win32.FunLove, Flags=1/pe", "E86590902D24922C4924922C"},
      {60, "b850450000", 40, "Win32.FunLove, Flags=1/pe", "E86590902D24922C4924922C"},
      {60, "0050450f85", 40, "Win32.FunLove, Flags=1/pe", "E86590902D24922C4924922C"},
  };
  // Guards against a row getting lost while the table is edited. The number has to be changed
  // together with the table.
  EXPECT_EQ(sizeof(cases) / sizeof(cases[0]), 105u);
  for (const Case& c : cases) {
    // The checks do not stop the loop, so a failure needs the group and pattern to be traced back
    // to its row. The group number has no other use in this test.
    SCOPED_TRACE(std::to_string(c.group) + " " + c.pattern);
    // Makes 300 bytes. The longest pattern has 15 bytes and ends at position 54, so at least 12 CC
    // bytes always follow a pattern and its sum stays the same from row to row.
    std::vector<uint8_t> buf = Join({Hex("909065e8"), Filler(296)});
    std::vector<uint8_t> pat = Hex(c.pattern);
    // Overwrites filler instead of inserting, so the buffer keeps its length. The subtraction
    // turns the position counted from 1 into an offset from 0.
    std::copy(pat.begin(), pat.end(), buf.begin() + (c.pos - 1));
    Outcome o = Identify(buf, 200);
    EXPECT_EQ(o.result, c.result);
    EXPECT_EQ(o.info, c.info);
  }
}

TEST(Win32HeuristicTest, SignsAndTheirComposition) {
  struct Case {
    const char* what;
    std::vector<uint8_t> buf;
    // Limits the search apart from the buffer's own length. The SEH bytes at position 12 are found
    // with size 20 but not with size 10 in the same buffer, and a size of 1 leaves only the byte
    // flags.
    uint16_t size;
    const char* result;
    const char* info;
  };
  // The first row, traced: "Flags=16" is the two flags 1 and 6 side by side, not sixteen. Info
  // holds 000000E8 for bytes 1 to 4, then 5D, which is byte 6. C+0 ends at byte 5, so its sum
  // covers 5D 81 ED and nine zeros and gives A8000000. SubBP ends with the buffer and gives
  // 00000000. Zeros behind the end enter sums but never complete a pattern: E8 00 00 as the last
  // three bytes is no C+0.
  const std::vector<Case> cases = {
      {"byte flags 1 and 6, C+0 and SubBP", Hex("e8000000005d81ed"), 8,
       "Win32.Generic, Flags=16/C+0/SubBP", "000000E85DA800000000000000"},
      {"one sign without a name part", Join({Filler(39), Hex("80384d"), Filler(20)}), 60, "",
       "CCCCCCCC4924922C"},
      {"the three Companion patterns", Join({Filler(300), Hex("f2aec70762696e20"), Filler(5), Hex("c7062e434f4d"),
                                             Filler(5), Hex("c7062e455845"), Filler(10)}),
       400, "Win32.Companion, Flags=Cmp/COM/EXE", "CCCCCCCC48A27CF448A282F449248B00"},
      {"SillyWR after SEH below the near window", Join({Filler(9), Hex("96570f014c24fe5fdf2f"), Filler(20)}), 20,
       "Win32.SillyWR, Flags=SEH/R:S/Fild", "CCCCCCCC2124922C4924922C4924922C"},
      {"no SEH below the near window: no SillyWR", Join({Filler(9), Hex("96570f014c24fe5fdf2f"), Filler(20)}),
       10, "", "CCCCCCCC"},
      {"p after SEH, byte 1 is 60", Join({Hex("60"), Filler(39), Hex("0f014c24fe"), Filler(20)}), 60,
       "Win32.Generic, Flags=1/SEH/p", "CCCCCC604924922C4924922C"},
      // The failed Fild search leaves the match position at 0: the sum takes
      // 0 for it and bytes 1 to 11.
      {"p after SEH, byte 1 is 96", Join({Hex("96"), Filler(39), Hex("0f014c24fe"), Filler(20)}), 60,
       "Win32.Generic, Flags=SEH/p", "CCCCCC964924922CC924922C"},
      {"p after SEH and Fild, byte 1 is 9C",
       Join({Hex("9c"), Filler(19), Hex("df2f"), Filler(18), Hex("0f014c24fe"), Filler(20)}), 60,
       "Win32.SillyWR, Flags=SEH/Fild/p", "CCCCCC9C4924922C4924922C4924922C"},
      {"size below 2: byte flags only", Hex("e8e8e800005d81ed"), 1, "", "00E8E8E85D"},
      {"FunLove", Hex("909065e8"), 4, "Win32.FunLove, Flags=1", "E865909010000000"},
      {"not FunLove", Hex("909065e9"), 4, "", "E9659090"},
      {"nothing", Filler(5000), 5000, "", "CCCCCCCC"},
      {"a match that ends with the buffer sums zeros after it", Join({Filler(15), Hex("e800000000")}), 20, "",
       "CCCCCCCC00000000"},
      {"a pattern cut by the buffer's end", Join({Filler(17), Hex("e80000")}), 20, "", "CCCCCCCC"},
      {"an empty buffer", {}, 100, "", "00000000"},
  };
  for (const Case& c : cases) {
    // Names the row, since many rows expect similar texts and differ only in one byte or in the
    // size.
    SCOPED_TRACE(c.what);
    Outcome o = Identify(c.buf, c.size);
    EXPECT_EQ(o.result, c.result);
    EXPECT_EQ(o.info, c.info);
  }
}

TEST(Win32HeuristicTest, NamePartsOnceFlagsRepeatedAndTextsCut) {
  // Two groups with the flag EXE and one name part found twice.
  std::vector<uint8_t> buf = Join({Filler(20), Hex("c7062e455845"), Filler(20), Hex("c7062e434f4d"), Filler(20)});
  // The EXE pattern stands at position 21 and the COM pattern at 47, yet COM must come first:
  // flags follow the order of the groups, 33, 34 and 52, not the order in the buffer. Groups 33
  // and 34 both supply Companion, which may appear only once, while EXE from 34 and 52 is listed
  // twice.
  Outcome o = Identify(buf, 200);
  EXPECT_EQ(o.result, "Win32.Companion, Flags=COM/EXE/EXE");
  // Many signs: Info is cut at 255 characters.
  std::vector<uint8_t> many = Join({Hex("909065e8"), Filler(20)});
  // These are 35 patterns from different groups. With the FunLove sum, info would need 8 + 36 * 8
  // = 296 digits, enough to pass the limit. Taking patterns out can bring it below 255 and leave
  // the cut untested.
  for (const char* p : {"813847657450", "ba2e636f6d", "3d6f637820", "3d73637200", "ba2e62696e", "0d20202020",
                        "813e2e746578", "81389cfc5053", "813e005045000f", "813f47657450", "813e2e72656c",
                        "c7062e726461", "e900000000", "0f0108", "dd5ffc", "df7ff8", "64892500000000",
                        "64a100000000", "64678b0e2000", "64678f060000", "64ff32", "648922", "80384d",
                        "8b442404", "8b642408", "f2aec70762696e20", "3003434983f90075", "8a0439c0c8",
                        "66b8023dff17", "b440ff17", "66b8004298e8", "cd2e83c4", "a4803e2275fa",
                        "813f76766673", "813c064b45524e"}) {
    std::vector<uint8_t> v = Hex(p);
    many.insert(many.end(), v.begin(), v.end());
    // The CC byte keeps the end of one pattern and the start of the next from forming a further
    // pattern by accident.
    many.push_back(0xCC);
  }
  // The cast is harmless for these few hundred bytes; above 65535 the size would wrap and cover
  // only part of the buffer.
  o = Identify(many, static_cast<uint16_t>(many.size()));
  // 255 is 8 + 30 * 8 + 7, so the cut falls inside a sum and drops its last digit. The text is cut
  // by characters, not by whole entries.
  EXPECT_EQ(o.info.size(), 255u);
  // The name parts stand in group order behind FunLove: Boza from 8, CIH from 9, Companion from
  // 32, Crypt from 35, Small from 37, Punch from 42 and Orez from 43.
  const std::string head = "Win32.FunLove.Boza.CIH.Companion.Crypt.Small.Punch.Orez, Flags=1/GetApi/COM/";
  // Only the beginning is compared, which leaves the rest of the long flag list unchecked. A
  // result shorter than head does not throw here; substr returns what there is and the comparison
  // fails.
  EXPECT_EQ(o.result.substr(0, head.size()), head);
}

}  // namespace
