/*
 * Builds small entry buffers byte by byte and checks the name the file-access identifier returns
 * for them, with and without heuristics. The builders place one group's trigger patterns at fixed
 * 1-based positions, and the tests then move, overwrite or add bytes so that a pattern sits just
 * inside or just outside its search window. Checksums are steered by writing chosen bytes into the
 * summed range, or recomputed with the local sums when a generic name has to carry them. The
 * tables of cases run through Check, and the last test reaches the identifier through its chain
 * step.
 */
#include "engines/executable/file_access_family.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "scanner/identify_chain.h"
#include "testlib/entry_buffer.h"

namespace {

// The block sums as written, over the buffer positions from P (1-based),
// kept apart from the product's own sums.
uint16_t LocalSum16x2(const EntryBuffer& b, int p) {
  uint32_t h = 0;
  // Each step doubles the sum, so the byte at P weighs 2^15 and the byte at P + 15 weighs 1; the
  // mask drops what overflows 16 bits.
  for (int j = 0; j < 16; ++j) h = (h * 2 + b.buf[p - 1 + j]) & 0xFFFF;
  return static_cast<uint16_t>(h);
}
uint16_t LocalSum8x4(const EntryBuffer& b, int p) {
  uint32_t h = 0;
  // Eight bytes with a factor of four: the byte at P weighs 4^7 = 16384, the last one 1.
  for (int j = 0; j < 8; ++j) h = (h * 4 + b.buf[p - 1 + j]) & 0xFFFF;
  return static_cast<uint16_t>(h);
}
std::string Hex4(uint16_t v) {
  char s[8];
  // Four padded upper-case digits, as in the suffix of the generic names: ABh gives 00AB.
  std::snprintf(s, sizeof(s), "%04X", v);
  return s;
}
// Sixteen bytes 00/01 whose Sum16x2 is V.
std::string Bits16(uint16_t v) {
  std::string s;
  // The highest bit goes first because the first byte is doubled 15 times: 6654h starts with 00 01
  // 01 00.
  for (int bit = 15; bit >= 0; --bit) s += (v >> bit) & 1 ? "01 " : "00 ";
  return s;
}

std::string Identify(const EntryBuffer& b, bool heur) {
  return IdentifyFileAccessFamily(b.Span(), b.len, heur).c_str();
}

// Group A: find-first (1), open (24), close (27), write (29). The checksum
// covers positions 8 to 23; C sets its last byte.
EntryBuffer GroupA(uint8_t c_low = 0) {
  EntryBuffer b;
  b.Hex(1, "B4 4E").Hex(24, "B8 02 3D").Hex(27, "B4 3E").Hex(29, "B4 40").Len(200);
  // Index 22 is position 23, which weighs 1 in the sum. Positions 8 to 22 stay zero, so the
  // checksum equals c_low.
  b.buf[22] = c_low;
  return b;
}

// Group B: find-first (1), MOV AH,3Dh / MOV AL,2 (24), close, write.
EntryBuffer GroupB(const std::string& open = "B4 3D B0 02") {
  EntryBuffer b;
  // The open argument must be four bytes long, filling 24 to 27, because the close pattern follows
  // at 28.
  b.Hex(1, "B4 4E").Hex(24, open).Hex(28, "B4 3E").Hex(30, "B4 40").Len(200);
  return b;
}

// Group C: CALL $+3 at 1, SUB BP at 20: checksum over 6..21 is 01EFh.
EntryBuffer GroupC(uint16_t len = 200) {
  EntryBuffer b;
  // The pattern at 20 and 21 is also the end of the summed range: 81h * 2 + EDh = 01EFh.
  b.Hex(1, "E8 00 00").Hex(20, "81 ED").Len(len);
  return b;
}

// Group F at Pos: MOV AX,1220h, checksum over Pos+5..Pos+20, MOV AX,1216h,
// MOV BL,ES:[DI].
EntryBuffer& PutGroupF(EntryBuffer& b, int pos, uint16_t c) {
  // The 16 checksum bytes fill the gap exactly: with pos 1 they take 6 to 21 and the next pattern
  // starts at 22. The caller sets the read length afterwards.
  b.Hex(pos, "B8 20 12").Hex(pos + 5, Bits16(c)).Hex(pos + 21, "B8 16 12").Hex(pos + 24, "26 8A 1D");
  return b;
}

struct Case {
  const char* what;
  EntryBuffer buf;
  const char* without_heur;
  // A std::string, since many expected names are assembled from a computed checksum.
  std::string with_heur;
};

void Check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(Identify(c.buf, false), c.without_heur) << c.what;
    EXPECT_EQ(Identify(c.buf, true), c.with_heur) << c.what;
  }
}

TEST(FileAccessFamily, GroupAChoosesItsTableByCallAndMovCx) {
  EntryBuffer with_call = GroupA(0xAB);
  with_call.Hex(40, "E8 00 00");
  EntryBuffer call_too_late = GroupA(0xAB);
  call_too_late.Hex(64, "E8 00 00");  // CALL $+3 search: starts 1..63
  EntryBuffer smeg = GroupA(0xAB);
  // The running sum goes 0, 1, BDh, 2F7h, BDCh, 3040h, C102h, and the last step, 30409h, is cut to
  // 0409h.
  smeg.Hex(48, "00 01 B9 03 00 D0 02 01");  // Sum8x4 from two bytes before: 0409h
  ASSERT_EQ(LocalSum8x4(smeg, 48), 0x0409);
  EntryBuffer mov_cx = GroupA(0xAB);
  mov_cx.Hex(50, "B9 03 00");
  // These bytes fall inside the summed range 8 to 23, so the checksum is no longer 00ABh and the
  // expected name recomputes it.
  EntryBuffer mov_cx_before_10 = GroupA(0xAB);
  mov_cx_before_10.Hex(9, "B9 03 00");  // searched from position 10 only
  mov_cx_before_10.buf[22] = 0xAB;
  Check({
      {"no CALL, no MOV CX, c 0", GroupA(0), "", "Type_File1b.0000"},
      {"no CALL, no MOV CX", GroupA(0xAB), "", "Type_File1b.00AB"},
      {"CALL $+3 at 40", with_call, "", "Type FReloc1.00AB"},
      {"CALL $+3 at 64", call_too_late, "", "Type_File1b.00AB"},
      {"File1a key 0409h", smeg, "SMEG:Trivial", "SMEG:Trivial"},
      {"MOV CX,3 unlisted", mov_cx, "", "Type File1a." + Hex4(LocalSum8x4(mov_cx, 48))},
      {"MOV CX,3 at 9", mov_cx_before_10, "",
       "Type_File1b." + Hex4(LocalSum16x2(mov_cx_before_10, 8))},
  });
}

TEST(FileAccessFamily, GroupBWithAndWithoutCall) {
  // A zero checksum behind CALL $+3 gives no name even with heuristics, unlike group A, where it
  // yields a generic name ending in 0000.
  EntryBuffer call_zero = GroupB();
  call_zero.Hex(40, "E8 00 00");
  EntryBuffer call = GroupB();
  call.Hex(40, "E8 00 00");
  call.buf[22] = 0xAB;
  EntryBuffer plain = GroupB();
  plain.buf[22] = 0xAB;
  EntryBuffer swapped = GroupB("B0 02 B4 3D");
  swapped.buf[22] = 0xAB;
  // A listed key without a name must stay empty with heuristics too, not fall back to the generic
  // name.
  EntryBuffer no_name = GroupB();
  no_name.Hex(8, Bits16(0x6654));
  EntryBuffer no_write = GroupB();
  no_write.Hex(30, "B4 41");
  Check({
      {"CALL $+3, c 0", call_zero, "", ""},
      {"CALL $+3", call, "", "Type FReloc2.00AB"},
      {"File2 unlisted", plain, "", "Type File2.00AB"},
      {"MOV AL,2 / MOV AH,3Dh", swapped, "", "Type File2.00AB"},
      {"File2 key 6654h has no name", no_name, "", ""},
      {"no write", no_write, "", ""},
  });
}

TEST(FileAccessFamily, GroupCAndTheIvpTail) {
  EntryBuffer sub_too_late = GroupC();
  sub_too_late.Hex(20, "00 00").Hex(22, "81 EE");  // SUB search: starts 5..21
  // The length is set again after the pattern, so that a tail running past the end, such as 69 to
  // 72 with length 70, cannot change it.
  auto ivp = [](uint16_t len, int at, const char* pattern) {
    EntryBuffer b = GroupC(len);
    b.Hex(at, pattern);
    b.Len(len);
    return b;
  };
  // With EntryLen 200 the accepted tail starts are 120 to 198, hence the cases at 119, 198 and
  // 199.
  Check({
      {"unlisted", GroupC(), "", "Type_File03.01EF"},
      {"SUB SI at 22", sub_too_late, "", ""},
      {"IVP first tail", ivp(200, 150, "88 27 43 E2"), "IVP", "IVP"},
      {"IVP second tail", ivp(200, 198, "30 24 46 E2"), "IVP", "IVP"},
      {"IVP tail at EntryLen - 1", ivp(200, 199, "30 24 46 E2"), "", "Type_File03.01EF"},
      {"IVP tail before EntryLen - 80", ivp(200, 119, "88 27 43 E2"), "", "Type_File03.01EF"},
      {"EntryLen 64: no tail search", ivp(64, 30, "88 27 43 E2"), "", "Type_File03.01EF"},
      {"EntryLen 70: tail from position 1", ivp(70, 30, "88 27 43 E2"), "IVP", "IVP"},
      {"EntryLen 70: last start 68", ivp(70, 68, "30 24 46 E2"), "IVP", "IVP"},
      {"EntryLen 70: start 69 not taken", ivp(70, 69, "30 24 46 E2"), "", "Type_File03.01EF"},
  });
}

TEST(FileAccessFamily, GroupsDToH) {
  EntryBuffer dta;
  dta.Hex(1, "B4 1A BA 80 00 CD 21").Hex(30, "B8 01 57").Len(200);
  dta.buf[28] = 0x5A;  // last byte of the checksum from 14
  EntryBuffer dumb;
  dumb.Hex(1, "B8 01 57").Hex(6, "B4 3E CD 21").Hex(40, "B4 1A").Len(200);
  EntryBuffer dumb_no_name = dumb;
  dumb_no_name.Hex(42, Bits16(0x3CCD));
  EntryBuffer dumb_close_late = dumb;
  // The zeros remove the close pattern at 6; otherwise it would still satisfy the search.
  dumb_close_late.Hex(6, "00 00 00 00").Hex(36, "B4 3E CD 21");  // starts 5..35
  EntryBuffer rain_a, rain_b, int2f;
  PutGroupF(rain_a, 1, 0x87DA).Len(200);
  PutGroupF(rain_b, 1, 0x87DB).Len(200);
  PutGroupF(int2f, 1, 0x87DC).Len(200);
  EntryBuffer drop1;
  drop1.Hex(1, "C6 06 00 01 90 C7 06 01 01 34 12").Len(200);
  EntryBuffer drop1_far;
  drop1_far.Hex(1, "C6 06 00 01 90").Hex(20, "C7 06 01 01").Len(200);  // starts 5..19
  EntryBuffer drop2;
  drop2.Hex(1, "C7 06 00 01 4D 5A C6 06 02 01 E9").Len(200);
  EntryBuffer drop2_excluded = drop2;
  // The names show the effect only with heuristics, where the same buffer without this pattern
  // gets a generic name.
  drop2_excluded.Hex(100, "FE C0 47 E2 F8 61 C7 06");
  EntryBuffer drop2_half;
  drop2_half.Hex(1, "C7 06 00 01 4D 5A").Hex(100, "FE C0 47 E2 F8 61 C7 06").Len(200);
  Check({
      {"DTA", dta, "", "Type_DTA.005A"},
      {"FamDumb unlisted", dumb, "", "Type_FamDumb." + Hex4(LocalSum16x2(dumb, 42))},
      {"FamDumb key 3CCDh has no name", dumb_no_name, "", ""},
      {"FamDumb close too far", dumb_close_late, "", ""},
      {"Int2Fh 87DAh", rain_a, "Rain", "Rain"},
      {"Int2Fh 87DBh", rain_b, "Rain", "Rain"},
      {"Int2Fh unlisted", int2f, "", "Type_Int2Fh.87DC"},
      {"Dropper1", drop1, "", "Type Dropper1." + Hex4(LocalSum8x4(drop1, 7))},
      {"Dropper1 second move too far", drop1_far, "", ""},
      {"Dropper2", drop2, "", "Type Dropper2." + Hex4(LocalSum8x4(drop2, 7))},
      {"Dropper2 excluded", drop2_excluded, "", ""},
      {"Dropper2 first move only", drop2_half, "", ""},
  });
}

// Group A matches but has no name without heuristics, and group F, which f_alone shows to be
// recognizable by itself, is not tried after it.
TEST(FileAccessFamily, FirstGroupFoundDecidesEvenWhenEmpty) {
  EntryBuffer b = GroupA(0xAB);
  PutGroupF(b, 100, 0x87DA);
  EntryBuffer f_alone;
  PutGroupF(f_alone, 100, 0x87DA).Len(200);
  EXPECT_EQ(Identify(f_alone, false), "Rain");
  EXPECT_EQ(Identify(b, false), "");
  EXPECT_EQ(Identify(b, true), "Type_File1b.00AB");
}

TEST(FileAccessFamily, FirstTriggerSearchOverTheWholeRead) {
  // Found wherever it starts, whatever byte stands before it.
  for (int pos = 1; pos <= 40; ++pos) {
    for (uint8_t before : {0x00, 0xB8, 0x20, 0x12, 0xB4}) {
      EntryBuffer b;
      PutGroupF(b, pos, 0x87DA).Len(200);
      // Index pos - 2 is position pos - 1, the byte directly before the trigger.
      if (pos > 1) b.buf[pos - 2] = before;
      EXPECT_EQ(Identify(b, false), "Rain") << pos << " " << int(before);
    }
  }
  // Match starts run to EntryLen - 1; the bytes behind may lie past EntryLen.
  EntryBuffer late;
  PutGroupF(late, 100, 0x87DA);
  EXPECT_EQ(Identify(EntryBuffer(late).Len(101), false), "Rain");
  EXPECT_EQ(Identify(EntryBuffer(late).Len(100), false), "");
  // After a run of bytes that no trigger holds, a match that starts at
  // EntryLen or EntryLen + 1 is still outside the window.
  for (int at : {101, 102, 103, 104}) {
    // Four consecutive positions cover every remainder modulo 4, so a scan that skips four bytes
    // at a time meets the limit at each offset.
    EntryBuffer b;
    PutGroupF(b, at, 0x87DA);
    EXPECT_EQ(Identify(EntryBuffer(b).Len(at), false), "") << at;
    EXPECT_EQ(Identify(EntryBuffer(b).Len(at - 1), false), "") << at;
    EXPECT_EQ(Identify(EntryBuffer(b).Len(at + 1), false), "Rain") << at;
  }
  // The lowest match gives P1, even when its followers are missing.
  EntryBuffer twice;
  // The match at 1 limits the next search to starts 5 to 35, so the complete group at 100 is not
  // reached and there is no second attempt.
  PutGroupF(twice, 100, 0x87DA).Hex(1, "B8 20 12").Len(200);
  EXPECT_EQ(Identify(twice, true), "");
}

TEST(FileAccessFamily, ShortReadsAndTheBufferEnd) {
  EntryBuffer b;
  b.Hex(1, "C7 06 00 01 4D 5A C6 06 02 01");
  // Length 8 is the shortest read examined. The second move, at 7 to 10, and the checksum bytes
  // from 7 on may run past it.
  EXPECT_EQ(Identify(EntryBuffer(b).Len(8), true), "Type Dropper2." + Hex4(LocalSum8x4(b, 7)));
  EXPECT_EQ(Identify(EntryBuffer(b).Len(7), true), "");
  EXPECT_EQ(Identify(EntryBuffer(b).Len(0), true), "");

  // Group A's last search ends on the buffer's last byte; one byte later its
  // pattern would run past the buffer and does not match.
  EntryBuffer end;
  end.Hex(4900, "B4 4E").Hex(4950, "B8 02 3D").Hex(4953, "B4 3E").Hex(5000, "B4 40").Len(5001);
  EXPECT_EQ(Identify(end, true), "Type_File1b.0000");
  EntryBuffer past;
  past.Hex(4900, "B4 4E").Hex(4950, "B8 02 3D").Hex(4953, "B4 3E").Hex(5001, "B4 40").Len(5001);
  EXPECT_EQ(Identify(past, true), "");
}

TEST(FileAccessFamily, ChainStepPassesItsArguments) {
  // Pins the step's index in the chain; inserting or moving an earlier entry makes this fail.
  EXPECT_EQ(kIdentifyChain[14].routine, &FileAccessChainStep);
  EntryBuffer b;
  // An unlisted checksum makes the result depend on the heuristics flag, and the call with length
  // 7 shows that the length is passed on as well.
  PutGroupF(b, 1, 0x87DC).Len(200);
  EXPECT_EQ(std::string(FileAccessChainStep(b.buf, b.len, true).c_str()), "Type_Int2Fh.87DC");
  EXPECT_EQ(std::string(FileAccessChainStep(b.buf, 7, true).c_str()), "");
}

}  // namespace
