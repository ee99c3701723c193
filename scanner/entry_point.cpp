#include "scanner/entry_point.h"

#include "scanner/scan_state.h"

namespace {

// The highest position at which a whole word still lies inside the buffer.
constexpr int32_t kLastWordPos = kEntryBufSize - 2;

struct Bytes {
  ByteSpan s;
  // The byte at offset I (from 0).
  int32_t b(int32_t i) const { return s.At(i + 1); }
  // The little-endian word at offsets I and I + 1.
  int32_t w(int32_t i) const { return s.WordAt(i + 1); }
  // B(I) is Base + r for some register number r (0..7); *R receives r.
  bool Reg(int32_t i, int32_t base, int32_t* r) const {
    int32_t v = b(i) - base;
    if (v < 0 || v > 7) return false;
    *r = v;
    return true;
  }
};

bool IsMZ(int32_t c) { return c == 0x4D || c == 0x5A; }

// The entry offset of the first matching layout; false when none matches.
bool FindLayout(const Bytes& x, int32_t* ep) {
  int32_t r = 0, s = 0;
  // 1: EXE header "MZ" or "ZM".
  if (IsMZ(x.b(0)) && IsMZ(x.b(1)) && x.b(0) != x.b(1)) {
    *ep = ((x.w(22) + x.w(8)) * 16 + x.w(20)) & 0xFFFFF;
    return true;
  }
  // 2: device driver header.
  if (x.w(0) == 0xFFFF && x.w(2) == 0xFFFF) {
    *ep = x.w(6) > x.w(8) ? x.w(6) : x.w(8);
    return true;
  }
  // 3: MOV r,imm16; PUSH r; POP s; CALL s.
  if (x.Reg(0, 0xB8, &r) && x.b(3) == 0x50 + r && x.Reg(4, 0x58, &s) &&
      x.b(5) == 0xFF && x.b(6) == 0xD0 + s) {
    *ep = x.w(1) - 0x100;
    return true;
  }
  // 4: PUSH CS; PUSH imm16; RETF.
  if (x.b(0) == 0x0E && x.b(1) == 0x68 && x.b(4) == 0xCB) {
    *ep = x.w(2) - 0x100;
    return true;
  }
  // 5: JMP CS:[imm16]. The pointer may name any offset; a word that would
  // not lie wholly inside the buffer is taken as 0.
  if (x.b(0) == 0x2E && x.b(1) == 0xFF && x.b(2) == 0x26) {
    int32_t p = (x.w(3) - 0x100) & 0xFFFF;
    int32_t target = p <= kLastWordPos ? x.w(p) : 0;
    *ep = target - 0x100;
    return true;
  }
  // 6: JMP short, forward only.
  if (x.b(0) == 0xEB && x.b(1) <= 0x80) {
    *ep = x.b(1) + 2;
    return true;
  }
  // 7: PUSH CS; MOV r,imm16; PUSH r; RETF.
  if (x.b(0) == 0x0E && x.Reg(1, 0xB8, &r) && x.b(4) == 0x50 + r &&
      x.b(5) == 0xCB) {
    *ep = x.w(2) - 0x100;
    return true;
  }
  // 8: PUSH CS; POP AX; ADD AX,imm16; PUSH AX; one byte; RETF.
  if (x.b(0) == 0x0E && x.b(1) == 0x58 && x.b(2) == 0x05 && x.b(5) == 0x50 &&
      x.b(7) == 0xCB) {
    *ep = x.w(3) * 16 - 0x100;
    return true;
  }
  // 9: MOV r,imm16; PUSH r; RET.
  if (x.Reg(0, 0xB8, &r) && x.b(3) == 0x50 + r && x.b(4) == 0xC3) {
    *ep = x.w(1) - 0x100;
    return true;
  }
  // 10: CALL or JMP near, without a 16-bit wrap.
  if (x.b(0) == 0xE8 || x.b(0) == 0xE9) {
    *ep = x.w(1) + 3;
    return true;
  }
  return false;
}

}  // namespace

int32_t GetEntryPoint(const einkilo& buf) {
  Bytes x{EntrySpan(buf)};
  int32_t ep = 0;
  IsDosProgram = FindLayout(x, &ep);
  return IsDosProgram ? ep : 0;
}
