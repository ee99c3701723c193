#include "engines/executable/encrypted_com.h"
#include "engines/executable/encrypted_com_tables.h"

#include "support/kstrings.h"

namespace {

using namespace encrypted_com_tables;

// ---------------------------------------------------------------------------
// The code as this routine counts it: position i is the buffer's byte at
// offset i; positions outside the buffer read 0.

struct Code {
  ByteSpan whole;  // the buffer from its first byte (its position 1)

  // The last position inside the buffer.
  int32_t Last() const { return whole.len - 1; }
  uint8_t At(int32_t i) const { return whole.At(i + 1); }
  // The bytes from position I on, as a search's base.
  ByteSpan From(int32_t i) const { return whole.From(i + 1); }
  uint16_t Sum4(int32_t i) const { return Sum4x16(whole, i + 1); }
  uint16_t Sum8(int32_t i) const { return Sum8x4(whole, i + 1); }
  // FindHexPattern from base position I with window Limit.
  bool Finds(int32_t i, const char* hex, uint8_t first, uint16_t limit) const {
    uint16_t pos = 0;
    return FindHexPattern(From(i), ShortString(hex), first, limit, &pos);
  }
};

enum Register { kAX, kCX, kDX, kBX, kSP, kBP, kSI, kDI, kRegisterCount };

bool InModRmSet(uint8_t b) {
  switch (b) {
    case 0x04: case 0x07: case 0x2C: case 0x2F: case 0x34:
    case 0x35: case 0x37: case 0x74: case 0x76:
      return true;
    default:
      return false;
  }
}

bool IsJunk(uint8_t b) {
  return b == 0x90 || b == 0xF5 || b == 0xF8 || b == 0xF9 || b == 0xFB || b == 0xFC;
}

bool IsIncDec(uint8_t b) { return b >= 0x40 && b <= 0x4F; }
bool IsCmps(uint8_t b) { return b == 0xA6 || b == 0xA7; }

// Advances *P over junk bytes; false when the skip runs off the buffer's end.
// (From a loop target the skip stops at the loop instruction at the latest.)
bool SkipJunk(const Code& code, int32_t* p) {
  while (*p <= code.Last() && IsJunk(code.At(*p))) ++*p;
  return *p <= code.Last();
}

ShortString Hex4(uint16_t v) { return IntToHex(v, 4); }

ShortString Generic(const char* prefix, uint16_t v) {
  ShortString r(prefix);
  r += Hex4(v);
  return r;
}

// What the loop search finds.
struct Loop {
  uint16_t reg[kRegisterCount] = {};
  uint16_t mov_count = 0;
  bool step = false;
  bool rotate = false;
  uint8_t opcode = 0;
  int32_t l = 0;  // the displacement's position; 0 when no loop was found
};

// What the loop search does with a byte: bits for a MOV reg,imm16, a
// first byte of a pointer step, of a rotate, and of a loop instruction.
enum : uint8_t { kMovByte = 1, kStepByte = 2, kRotateByte = 4, kLoopByte = 8 };

struct LoopSearchRoles {
  uint8_t of[256] = {};
  constexpr LoopSearchRoles() {
    for (int b = 0xB8; b <= 0xBF; ++b) of[b] = kMovByte;
    of[0x83] = kStepByte;
    of[0x31] = kRotateByte;
    of[0xD1] = kRotateByte;
    of[0x75] = kLoopByte;
    of[0xE2] = kLoopByte;
    of[0xEB] = kLoopByte;
  }
};
constexpr LoopSearchRoles kLoopSearch;

// Stage 1: register loads, pointer steps, rotates and the first backward
// loop instruction within the first bytes.
Loop FindLoop(const Code& code) {
  Loop loop;
  int32_t p = 1;
  bool found = false;
  while (!found && p <= 82) {
    uint8_t b = code.At(p);
    uint8_t role = kLoopSearch.of[b];
    if (role == 0) {  // a byte that none of the tests takes
      ++p;
      continue;
    }
    if (role == kMovByte) {
      loop.reg[b - 0xB8] = static_cast<uint16_t>(code.At(p + 1) | (code.At(p + 2) << 8));
      ++loop.mov_count;
      p += 2;
      b = code.At(p);
      role = kLoopSearch.of[b];
    }
    uint8_t next = code.At(p + 1);
    if (role == kStepByte) {
      switch (next) {
        case 0xC2: case 0xC3: case 0xC6: case 0xC7:
        case 0xEA: case 0xEB: case 0xEE: case 0xEF:
          loop.step = true;
          break;
        default:
          break;
      }
    }
    if ((b == 0x31 && next == 0x04) || (b == 0xD1 && (next == 0xC0 || next == 0xC8)))
      loop.rotate = true;
    if (((b == 0x75 || b == 0xE2 || b == 0xEB) && next >= 0xE0 && next <= 0xFA) ||
        (b == 0xE2 && next >= 0xE1)) {
      found = true;
      loop.opcode = b;
    }
    ++p;
  }
  if (found) loop.l = p;
  return loop;
}

// Stage 2, PS-MPC kit. Returns true when it decides the result (*Name);
// *P is where the junk skip left the working position.
bool PsMpcStage(const Code& code, const Loop& loop, int32_t t, bool heur, int32_t* p,
                ShortString* name) {
  const int32_t l = loop.l;
  if (heur) {
    int32_t q = t;
    if (SkipJunk(code, &q)) {
      uint8_t b = code.At(q);
      if ((b == 0x30 || b == 0x31) && q > t && q + 3 < l) {
        *name = "V2Px";
        return true;
      }
      uint8_t next = code.At(q + 1);
      if ((b == 0x2B || b == 0x33) && next >= 0xD0 && next <= 0xDF) {
        int count = 0;
        for (int32_t k = q + 2; k <= l - 1; ++k)
          if (code.At(k) == 0x31 && code.At(k + 1) < 0x10) ++count;
        *name = count >= 2 ? "V2Px" : "Type_V2Px";
        return true;
      }
    }
    *p = t;
  }
  if (!SkipJunk(code, p)) return false;
  uint8_t b = code.At(*p);
  if (b != 0x00 && b != 0x30 && b != 0x31 && b != 0x81) return false;

  uint16_t s = static_cast<uint16_t>(code.At(1) + 4 * code.At(4) + 16 * code.At(*p) +
                                     32 * code.At(*p + 1) + 64 * code.At(l - 1) +
                                     3 * code.At(l - 2) + 5 * code.At(l));
  char letter = static_cast<char>('A' + s % 10);
  bool offspring = code.Finds(*p, "e2f490", 0xE2, 32);
  for (const KitRow& r : kPsMpc) {
    if (r.key != s) continue;
    *name = r.name;
    if (r.letter) *name += letter;
    return true;
  }
  *name = offspring ? ShortString("Offspring") : Generic("Type_PSMPC2.", s);
  return true;
}

// Stage 3, an 81h operation at P: true when it decides the result (*Name).
bool Op81Stage(const Code& code, const Loop& loop, int32_t p, ShortString* name) {
  if (code.At(p) != 0x81 || !InModRmSet(code.At(p + 1))) return false;
  const int32_t l = loop.l;
  if (IsIncDec(code.At(p + 4)) && IsIncDec(code.At(p + 5))) {
    uint16_t s = code.Sum4(l - 3);
    const char* n = Lookup(kCrypt1, s);
    *name = n ? ShortString(n) : Generic("Type_Crypt1.", s);
    return true;
  }
  if (loop.step) {
    uint16_t s = code.Sum8(l - 7);
    const char* n = Lookup(kCrypt2, s);
    if (!n) n = Lookup(kCrypt2Low, s & 0x0FFF);
    *name = n ? ShortString(n) : Generic("Type_Crypt2.", s);
    return true;
  }
  bool crypt4 = IsCmps(code.At(l - 2));
  if (crypt4 || IsCmps(code.At(l - 3))) {
    uint16_t s = static_cast<uint16_t>(256 * code.At(p) + code.At(p + 1));
    for (int32_t k = p + 4; k <= l; ++k) s = static_cast<uint16_t>(2 * s + code.At(k));
    const char* n = crypt4 ? Lookup(kCrypt4, s) : Lookup(kCrypt5, s);
    *name = n ? ShortString(n) : Generic(crypt4 ? "Type_Crypt4." : "Type_Crypt5.", s);
    return true;
  }
  return false;
}

// Stage 4, Crypt3: the two sums before the loop through T6.
void Crypt3Stage(const Code& code, const Loop& loop, bool heur, ShortString* name) {
  uint16_t c1 = code.Sum8(loop.l - 7);
  uint16_t c2 = code.Sum8(loop.l - 15);
  for (const Crypt3Row& r : kCrypt3) {
    if (r.c1 != c1) continue;
    bool match = r.test == C2Test::kAny || r.test == C2Test::kGenericB ||
                 (r.test == C2Test::kEqual && c2 == r.c2) ||
                 (r.test == C2Test::kLow12 && (c2 & 0x0FFF) == r.c2);
    if (!match) continue;
    *name = r.test == C2Test::kGenericB ? Generic(r.name, c2) : ShortString(r.name);
    break;
  }
  if (heur && name->empty()) {
    *name = Generic("Type_Crypt3a.", c1);
    *name += "-";
    *name += Hex4(c2);
  }
}

}  // namespace

ShortString IdentifyEncryptedCom(ByteSpan entry, bool heur) {
  const Code code{entry};
  ShortString name;
  const Loop loop = FindLoop(code);
  if (loop.l == 0) return name;
  const int32_t l = loop.l;
  const uint8_t disp = code.At(l);
  const int32_t d = 255 - disp;
  if (d >= l) return name;
  const int32_t t = l - d;
  int32_t p = t;

  if (loop.opcode == 0xE2 && disp > 0xE0 && l < 40 && loop.mov_count >= 2 &&
      loop.reg[kCX] != 0 && loop.reg[kSP] == 0) {
    if (PsMpcStage(code, loop, t, heur, &p, &name)) return name;
  }
  if (p >= 4984) return ShortString();
  if (code.At(p) == 0x2E) ++p;

  if (Op81Stage(code, loop, p, &name)) return name;
  if (loop.rotate || loop.step) Crypt3Stage(code, loop, heur, &name);

  const uint8_t c = code.At(p);
  const uint8_t next = code.At(p + 1);
  if (c == 0x30 && InModRmSet(next) && IsIncDec(code.At(p + 4))) {
    uint16_t s = static_cast<uint16_t>(code.Sum4(l - 3) + 4 * c + 2 * next + code.At(p + 4));
    const char* n = Lookup(kCrypt6, s);
    return n ? ShortString(n) : Generic("Type_Crypt6.", s);
  }
  if (c == 0x66) {
    if (code.Finds(p, "6635", 0x66, 16)) return ShortString("Argyle");
    uint16_t s = code.Sum8(l - 4);
    if (s == kSlowlySum) name = "Slowly";
    if (heur && name.empty()) return Generic("Type_Argyle.", s);
  }

  // The flags' start value is shifted out by the eight steps, as written.
  uint16_t r = static_cast<uint16_t>(16 * (loop.rotate ? 1 : 0) + (loop.step ? 1 : 0));
  for (uint16_t v : loop.reg) r = static_cast<uint16_t>(4 * r + v);

  if (c == 0x90 && disp == 0xE6 && r == kSabrinaRegisterSum && loop.reg[kCX] == 1 &&
      loop.reg[kDX] == 128)
    return ShortString("WWT.Sabrina");
  if (c == 0x80 && disp == 0xF8 && loop.reg[kCX] > 2048 &&
      code.Finds(1, "c70604000100", 0xC7, 24))
    return ShortString(kLawineName);
  if (c == 0xAD || c == 0x28) {
    uint16_t key = static_cast<uint16_t>(r + disp);
    const char* n = c == 0xAD ? Lookup(kFamWL, key) : Lookup(kFamY, key);
    if (n)
      name = n;
    else if (heur)
      name = Generic(c == 0xAD ? "Type_FamWL." : "Type_FamY.", key);
    if (!name.empty()) return name;
  }
  if (c == 0x31 && code.At(p - 1) == 0x2E && loop.mov_count >= 3 && code.At(9) == 0x07 &&
      code.At(l - 1) == 0x75 && p == 13)
    name = "SPE:Alive";
  if (code.At(1) == 0xFA && code.At(2) == 0x06 && code.At(3) == 0x1E && disp == 0xF9 &&
      c == 0x30 && next == 0x17 && code.Finds(1, "e800005e", 0xE8, 16))
    name = "Pojer";
  return name;
}

ShortString EncryptedComChainStep(einkilo& buf, uint16_t, bool heur) {
  return IdentifyEncryptedCom(EntrySpan(buf), heur);
}
