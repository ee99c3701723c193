/*
 * Recognises several polymorphic decryptors by scanning entry code for opcode bytes at positions
 * counted from 1. The Natas route goes from cheap to costly: the CriCri loop, the length, a scan
 * for the key, and last NatasDecryptorLevel, whose table-driven pass weighs the instructions. The
 * Malta and Tremor tests are independent scans that expect certain instructions in order and then
 * a short loop back. The tables are constants and the counts are local, so calls may come in any
 * order.
 */
#include "engines/executable/natas_malta_tremor.h"

#include "engines/executable/byte_pattern.h"
#include "engines/executable/family_table.h"
#include "support/kstrings.h"

namespace {

constexpr ByteSet kSegmentPrefix = MakeByteSet("26 2E 36 3E");
constexpr ByteSet kJumpSet = MakeByteSet("72-77 79 7D 7F E0 E2 EB");
constexpr ByteSet kMaltaSet = MakeByteSet("35 90 91 9C AB AD B8-BF E2");
constexpr ByteSet kMaltaMov = MakeByteSet("B9 BE BF");
// ModRM bytes after 8D: LEA reg,[disp16] for each of the eight registers, then LEA DI,[BP+disp16]
// and LEA DI,[BX+disp16].
constexpr ByteSet kTremorLea = MakeByteSet("06 0E 16 1E 26 2E 36 3E BE BF");
constexpr ByteSet kMovImm16 = MakeByteSet("B8-BF");

// The key rules of the Natas key pass.
constexpr ByteSet kKeyCounted = MakeByteSet("81 C6 C7");
// BF is accepted here, but key 08BF has no row in kNatasRows, so it ends in one of the composed
// names.
constexpr ByteSet kKeyLow08 = MakeByteSet("BF EA-EF FC");   // with a high byte 08
constexpr ByteSet kKeyLow08Imm = MakeByteSet("EA-EF FC");   // the same after 81/C7 Cx
constexpr ByteSet kKeyLow09 = MakeByteSet("02 67");         // with a high byte 09
constexpr ByteSet kKeyImmOp = MakeByteSet("81 C7");
constexpr ByteSet kKeyModRm = MakeByteSet("C0-CF");

// The Natas decryptor: exactly this many bytes read.
constexpr uint16_t kNatasLength = 174;
// The CriCri loop is looked for at these positions, its JMP up to this
// far in front of it.
constexpr int32_t kCriCriFrom = 8;
constexpr int32_t kCriCriTo = 512;
constexpr int32_t kCriCriWindow = 20;

constexpr KeyedName kNatasRows[] = {
    {0x08EA, "Natas.Priest.4738"}, {0x08EB, "Natas.Priest.4740"},
    {0x08EC, "Natas.Priest.4742"}, {0x08ED, "Natas.Priest.4744"},
    {0x08EE, "Natas.Priest.4746"}, {0x08EF, "Natas.4748"},
    {0x08FC, "Natas.Never.4774"},  {0x0902, "Natas.Never.4786"},
    {0x0967, "Natas.Never.4988"},
};

// The counting pass of NatasDecryptorLevel: every row is applied in order
// to the current position, a row's moves changing what the rows after it
// see. k counts garbage instructions, m pointer, counter and string
// instructions, n working instructions.
struct CountDelta {
  // p is added to the position on top of the pass's own ++p, so a two-byte instruction has p = 1.
  int8_t k, m, n, p;
};
struct CountRow {
  BytePattern when;
  bool has_or;
  BytePattern or_when;  // a second form of the same instruction
  CountDelta always;
  bool has_test;
  BytePattern test;     // looked at before the row moves the position
  CountDelta if_true;
  CountDelta if_false;
  bool end_pass;        // the position goes to the pass's end
};

// Fills the unused pattern fields; has_or and has_test keep it from being matched.
constexpr BytePattern kNone = {};
constexpr CountDelta kZero = {0, 0, 0, 0};

constexpr CountRow Row(const char* when, CountDelta always) {
  return {MakePattern(when), false, kNone, always, false, kNone, kZero, kZero, false};
}
constexpr CountRow RowOr(const char* when, const char* or_when, CountDelta always) {
  return {MakePattern(when), true, MakePattern(or_when), always, false, kNone, kZero, kZero, false};
}
constexpr CountRow RowTest(const char* when, CountDelta always, const char* test,
                           CountDelta if_true, CountDelta if_false) {
  return {MakePattern(when), false, kNone, always, true, MakePattern(test), if_true, if_false, false};
}

//                                                        k   m   n   p
constexpr CountRow kCountRows[] = {
    Row("81/C7",                                         {0, 0, 1, 0}),
    Row("CD 10/13/16/20/21",                             {-3, 0, 0, 1}),
    Row("89/8B 87",                                      {1, 0, 0, 3}),
    Row("8D/B8-BF",                                      {0, 0, 1, 2}),
    Row("8B F7/FE",                                      {0, 0, 1, 1}),
    Row("81/C7 C0-CF",                                   {0, 0, 1, 3}),
    Row("25/2D/A0-A7",                                   {0, 0, 0, 2}),
    RowOr("0C/33/3B/8B/B1", "D1 EB",                     {0, 0, 0, 1}),
    {MakePattern("53 CB"), false, kNone, kZero, false, kNone, kZero, kZero, true},
    // The working set; its INC/DEC, CMPS..SCAS, LOOP and REP count for m.
    RowTest("01/29/31/33-35/40-4F/80/81/83-85/87/8D/90/A6-AE/B8-BF/D1/D3/E2/F2/F3/FC",
            {1, 0, 0, 0}, "40-4F/83/A6-AE/E2/F2/F3", {0, 1, 0, 0}, {0, 0, 0, 1}),
    RowOr("03 EE", "2B DD/EB",                           {0, 1, 0, 1}),
    Row("75/77/79/7D/E0/E2/E9/EB",                       {1, 0, 0, 1}),
    Row("80 04/97/B5/B7",                                {1, 0, 0, 1}),
    // CALL $+3, counted as working when a POP follows.
    RowTest("E8 00 00", {1, 0, 0, 2}, "@3 58-5F", {0, 0, 1, 0}, kZero),
    Row("E8 00-1F 00",                                   {1, 0, 0, 0}),
    Row("31 07/14/AF",                                   {1, 0, 0, 1}),
    Row("19 82/92",                                      {1, 0, 0, 2}),
    Row("8D 76/9E",                                      {0, 0, 1, 2}),
};

// k is signed because an INT row takes 3 off it and may push it below zero; m and n only grow.
struct Counts {
  int16_t k = 0;
  uint16_t m = 0;
  uint16_t n = 0;
};

void Apply(const CountDelta& d, Counts* c, int32_t* p) {
  c->k = static_cast<int16_t>(c->k + d.k);
  c->m = static_cast<uint16_t>(c->m + d.m);
  c->n = static_cast<uint16_t>(c->n + d.n);
  *p += d.p;
}

// Looks for prefix, 8A, any byte, 07 13, prefix, 30, then backwards for E9 lo 00 whose target lies
// just behind a RET. With E9 at 10 and lo = 5 the jump goes to 18, so C3 must stand at 17.
bool CriCri(ByteSpan s) {
  for (int32_t p = kCriCriFrom; (p = FindByte(s, p, kCriCriTo, 0x8A)) != 0; ++p) {
    if (!(s.At(p + 2) == 0x07 && s.At(p + 3) == 0x13 && s.At(p + 5) == 0x30 &&
          InSet(s, p - 1, kSegmentPrefix) && InSet(s, p + 4, kSegmentPrefix)))
      continue;
    if (p < kCriCriWindow) continue;
    // The window of a loop at 20 would reach position 0, which is no byte
    // of the buffer and holds no JMP.
    for (int32_t q = p; q >= p - kCriCriWindow && q >= 1; --q)
      if (s.At(q) == 0xE9 && s.At(q + 2) == 0x00 && s.At(q + s.At(q + 1) + 2) == 0xC3) return true;
  }
  return false;
}

}  // namespace

bool NatasDecryptorLevel(const einkilo& buf) {
  ByteSpan s = EntrySpan(buf);
  if (s.At(1) == 0x9A) return false;
  if (s.At(1) == 0xB8 && s.At(2) == 0x8C && s.At(3) == 0xD3 && s.At(4) == 0x15) return false;
  // Bytes below 20h are dropped, so the two limits below count kept characters, not buffer
  // positions. A first match starting within the first 10 (PKLITE) or 5 (SHR BX,1 four times) does
  // not reject.
  ShortString t;
  for (int32_t p = 1; p <= 255; ++p)
    if (s.At(p) >= 0x20) t.Append(s.At(p));
  if (Pos(ShortString("PKLITE"), t) > 10) return false;
  if (Pos(ShortString("\xD1\xEB\xD1\xEB\xD1\xEB\xD1\xEB"), t) > 5) return false;
  bool loop = false;
  // Displacements C9..FD are jumps of -55 to -3; 00, a jump to the next instruction, is accepted
  // too.
  for (int32_t x = 9; x <= 173 && !loop; ++x) {
    uint8_t d = s.At(x + 1);
    loop = InSet(s, x, kJumpSet) && (d == 0x00 || (d >= 0xC9 && d <= 0xFD));
  }
  if (!loop) return false;
  Counts c;
  for (int32_t p = 1; p <= kNatasLength; ++p) {
    // Row order matters. ADD SI,imm16 (81 C6 lo hi) at 20 meets the first row (n = 1), then the
    // C0-CF row (n = 2, position 23); the later rows see only hi, and ++p goes on to 24. A LOOP
    // adds 2 to k and 1 to m.
    for (const CountRow& row : kCountRows) {
      if (!PatternAt(s, p, row.when) && !(row.has_or && PatternAt(s, p, row.or_when))) continue;
      if (row.end_pass) {
        // The remaining rows still run, at position 174; the outer ++p then ends the pass.
        p = kNatasLength;
        continue;
      }
      bool test = row.has_test && PatternAt(s, p, row.test);
      Apply(row.always, &c, &p);
      if (row.has_test) Apply(test ? row.if_true : row.if_false, &c, &p);
    }
  }
  return c.k >= 8 && c.m >= 2 && c.n >= 2 && c.m <= 15;
}

ShortString IdentifyNatas(const einkilo& buf, uint16_t len, bool) {
  ByteSpan s = EntrySpan(buf);
  if (CriCri(s)) return ShortString("CriCri");
  if (len != kNatasLength) return ShortString();
  uint16_t key = 0, n = 0;
  // The key is a little-endian word, so EA 08 gives 08EA, "Natas.Priest.4738". A later match
  // replaces an earlier one, and n counts the bytes in kKeyCounted on the way.
  for (int32_t p = 1; p < kNatasLength; ++p) {
    uint8_t b0 = s.At(p), b1 = s.At(p + 1), b2 = s.At(p + 2), b3 = s.At(p + 3);
    if (kKeyCounted.Has(b0)) ++n;
    if ((kKeyLow08.Has(b1) && b2 == 0x08) || (kKeyLow09.Has(b1) && b2 == 0x09))
      key = static_cast<uint16_t>(256 * b2 + b1);
    if (kKeyImmOp.Has(b0) && kKeyModRm.Has(b1) &&
        ((b3 == 0x08 && kKeyLow08Imm.Has(b2)) || (kKeyLow09.Has(b2) && b3 == 0x09))) {
      key = static_cast<uint16_t>(256 * b3 + b2);
      // Steps over the ModRM byte, so that in 81 C6 EA 08 the C6 does not raise n a second time.
      ++p;
    }
  }
  // Key 0 means none was found; three counted bytes are then enough to go on to the costlier
  // counting pass.
  if (key == 0 && n < 3) return ShortString();
  if (!NatasDecryptorLevel(buf)) return ShortString();
  if (const char* name = LookupKey(kNatasRows, key)) return ShortString(name);
  ShortStr<40> name;
  if (n >= 5) {
    name = ShortString("Type_Natas [") + IntToHex(key, 4) + "])";
  } else {
    // n is at most 4 here, so the 31 characters of text and "(Level-4)" fill the 40 of name
    // exactly.
    name = ShortString("eventuell Natas (einsenden!!!) ") +
           RemoveSpaces(ShortString("(Level-") + IntThousands(n) + ")");
  }
  return ShortString(name);
}

// Each search starts behind the previous hit, which enforces the order MOV, MOV, LODSW, XOR AX,
// STOSW, LOOP. The upper limits rise from 76 to 84 to leave room for the steps still to come.
bool IsMalta(const einkilo& buf) {
  ByteSpan s = EntrySpan(buf);
  int count = 0;
  for (int32_t p = 1; p <= 84; ++p) {
    count += InSet(s, p, kMaltaSet);
    if (s.At(p) == 0xB4 && s.At(p + 1) == 0x30 && s.At(p + 2) == 0xCD && s.At(p + 3) == 0x21)
      return false;  // get DOS version
  }
  if (count < 8) return false;
  int32_t q = 1;
  while (q < 84 && !InSet(s, q, kMaltaMov)) ++q;
  if (q >= 84) return false;
  int32_t r = q + 1;
  while (r < 84 && !InSet(s, r, kMaltaMov)) ++r;
  if (r >= 84) return false;
  int32_t lodsw = r + 1;
  while (lodsw <= 76 && s.At(lodsw) != 0xAD) ++lodsw;
  if (lodsw > 76) return false;
  int32_t xor_ax = lodsw + 1;
  while (xor_ax <= 79 && s.At(xor_ax) != 0x35) ++xor_ax;
  if (xor_ax > 79) return false;
  int32_t stosw = xor_ax + 2;
  while (stosw <= 82 && s.At(stosw) != 0xAB) ++stosw;
  if (stosw > 82) return false;
  int32_t e = stosw + 1;
  for (; e <= 84; ++e) {
    uint8_t disp = s.At(e + 1);
    if (s.At(e) != 0xE2 || disp < 0x80) continue;
    // The negated displacement as a signed byte: E2 80 is -128 and passes.
    int32_t d = disp == 0x80 ? -128 : 256 - disp;
    // The loop may not reach back further than r, the second MOV's position: E2 F4 gives d = 12
    // and needs r of 12 or more.
    if (d <= r && d <= e) break;
  }
  if (e > 84) return false;
  uint16_t at = 0;
  // A hit on this sequence, which goes on with XOR DI,DI and a MOV SI, rules Malta out, hence the
  // negation.
  return !FindHexPattern(s.From(e + 1), ShortString("8edd0e0733ffbe"), 0x8E, 64, &at);
}

// Needs three register loads in positions 1..35, then a working instruction, then a short jump
// back; a missing stage gives "".
ShortString IdentifyTremor(const einkilo& buf, int32_t size) {
  ByteSpan s = EntrySpan(buf);
  int count = 0;
  for (int32_t p = 1; p <= 35; ++p)
    count += InSet(s, p, kMovImm16) || (s.At(p) == 0x8D && InSet(s, p + 1, kTremorLea));
  if (count < 3) return ShortString();
  // Takes the first LEA BX,[BX+disp8], or SUB or XOR of DX or BX into [SI] or [DI]; the loop
  // search starts from this hit alone.
  int32_t q = 12;
  for (; q <= 66; ++q) {
    uint8_t b0 = s.At(q), b1 = s.At(q + 1);
    if ((b0 == 0x8D && b1 == 0x5F) ||
        ((b0 == 0x29 || b0 == 0x31) && (b1 == 0x14 || b1 == 0x15 || b1 == 0x1C || b1 == 0x1D)))
      break;
  }
  if (q > 66) return ShortString();
  bool loop = false;
  for (int32_t x = q + 3; x <= 91 && !loop; ++x) {
    uint8_t b = s.At(x);
    // F0 and above limits the jump to 16 bytes back; LOOP and the conditional jumps 70..78
    // qualify.
    loop = ((b >= 0x70 && b <= 0x78) || b == 0xE2) && s.At(x + 1) >= 0xF0;
  }
  if (!loop) return ShortString();
  if (size == 4000 || size == 0) return ShortString("Tremor.4000");
  return ShortString("PolyVir.???");
}
