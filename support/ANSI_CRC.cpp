/*
 * Computes table-driven CRC-32 checksums of whole files and a cheap sum over a file's first bytes.
 * Init must run first: it fills the table and allocates the block buffer that both FileCrc and
 * FileHeadSum read into, so one object cannot serve two reads at once. Done gives the buffer back.
 */
#include "support/ANSI_CRC.h"

#include <new>

#include "platform/platform.h"
#include "support/console.h"
#include "support/k_utils.h"
#include "support/kstrings.h"

namespace {

// The standard reflected CRC-32 polynomial, chosen by a Poly of 0.
constexpr uint32_t kDefaultPoly = 0xEDB88320u;
// An open failing with a sharing violation is retried this often.
constexpr int kOpenRetries = 10;
constexpr int kHeadSumBytes = 32;
const char kSpinner[] = "\\|/-";

}  // namespace

void TCrc::Init(uint32_t poly) {
  if (poly == 0) poly = kDefaultPoly;
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    // The low bit decides whether the shifted value is folded with the polynomial; eight rounds
    // stand for one input byte.
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ poly : c >> 1;
    CrcTable[i] = c;
  }
  uint8_t* block = new (std::nothrow) uint8_t[kCrcBufferSize];
  if (block == nullptr) {
    // The run-time's heap-overflow error, with the address of the call.
    const uintptr_t at = reinterpret_cast<uintptr_t>(__builtin_return_address(0));
    RunError(203, static_cast<uint32_t>(at));
  }
  Buffer = reinterpret_cast<pufferTyp*>(block);
  SpinCount = 0;
  ShowProgress = false;
  BytesRead = 0;
}

uint32_t TCrc::FileCrc(const ShortString& name) {
  const uint8_t saved_mode = Sys().FileMode();
  Sys().SetFileMode(kFileModeReadOnly);
  uint32_t crc = 0xFFFFFFFFu;
  // Stays $FFFFFFFF when the open fails; an empty file yields 0, since the final inversion still
  // runs.
  uint32_t result = crc;

  FileHandle f;
  int io = Sys().OpenRead(name, &f);
  for (int retry = 0; io == kIoSharingViolation && retry < kOpenRetries; ++retry)
    io = Sys().OpenRead(name, &f);

  if (io != kIoOk) {
    if (f.IsOpen()) Sys().Close(&f);
  } else {
    Spin();
    uint8_t* buf = *Buffer;
    for (;;) {
      uint32_t got = 0;
      int rc = Sys().Read(f, buf, kCrcBufferSize, &got);
      for (uint32_t k = 0; k < got; ++k)
        crc = (crc >> 8) ^ CrcTable[(crc ^ buf[k]) & 0xFF];
      if (rc != kIoOk || got == 0) break;
    }
    Sys().Close(&f);
    result = ~crc;
  }

  if (ShowProgress) ConWrite(" \b");
  Sys().SetFileMode(saved_mode);
  return result;
}

void TCrc::Spin() {
  if (!ShowProgress) return;
  ++SpinCount;
  ShortString step;
  step += kSpinner[SpinCount & 3];
  step += '\b';
  ConWrite(step);
}

int32_t TCrc::GetBytesRead() const { return BytesRead; }

int32_t TCrc::FileHeadSum(const ShortString& name) {
  FileHandle f;
  if (Sys().OpenRead(name, &f) != kIoOk) {
    if (f.IsOpen()) Sys().Close(&f);
    return 0;
  }
  uint8_t* buf = *Buffer;
  uint32_t got = 0;
  int rc = Sys().Read(f, buf, kHeadSumBytes, &got);
  Sys().Close(&f);
  if (rc != kIoOk) return 0;
  uint32_t h = 0;
  // Bytes 1, 2, 3 give (1 * 2 + 2) * 2 + 3 = 11; a short file stops doubling at its end, where
  // Sum32x2 goes on for the missing bytes.
  for (uint32_t k = 0; k < got; ++k) h = h * 2u + buf[k];
  return static_cast<int32_t>(h);
}

void TCrc::Done() {
  // The cast restores the type that Init allocated with new[].
  delete[] reinterpret_cast<uint8_t*>(Buffer);
  Buffer = nullptr;
}
