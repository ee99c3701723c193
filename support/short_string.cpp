#include "support/short_string.h"

ShortString Copy(const ShortString& s, int index, int count) {
  if (index < 1) index = 1;
  if (count <= 0 || index > s.size()) return ShortString();
  int avail = s.size() - index + 1;
  if (count > avail) count = avail;
  return ShortString(s.data() + index - 1, static_cast<size_t>(count));
}

int PosFrom(const ShortString& sub, const ShortString& s, int from) {
  int n = sub.size();
  if (n == 0) return 0;
  if (from < 1) from = 1;
  const char* hay = s.data();
  int last = s.size() - n;  // the last 0-based start that leaves room for Sub
  for (int i = from - 1; i <= last; ++i) {
    const void* hit = memchr(hay + i, sub[0], static_cast<size_t>(last - i + 1));
    if (!hit) return 0;
    i = static_cast<int>(static_cast<const char*>(hit) - hay);
    if (memcmp(hay + i + 1, sub.data() + 1, static_cast<size_t>(n - 1)) == 0)
      return i + 1;
  }
  return 0;
}

int Pos(const ShortString& sub, const ShortString& s) {
  return PosFrom(sub, s, 1);
}

int PosChar(uint8_t c, const ShortString& s) {
  for (int i = 0; i < s.size(); ++i)
    if (s[i] == c) return i + 1;
  return 0;
}

void Delete(ShortString& s, int index, int count) {
  if (index < 1 || index > s.size() || count <= 0) return;
  int avail = s.size() - index + 1;
  if (count > avail) count = avail;
  ShortString r(s.data(), static_cast<size_t>(index - 1));
  r.Append(s.data() + index - 1 + count,
           static_cast<size_t>(s.size() - (index - 1) - count));
  s = r;
}

void Insert(const ShortString& sub, ShortString& s, int index) {
  if (index < 1) index = 1;
  if (index > s.size() + 1) index = s.size() + 1;
  ShortString r(s.data(), static_cast<size_t>(index - 1));
  r += sub;
  r.Append(s.data() + index - 1, static_cast<size_t>(s.size() - index + 1));
  s = r;
}

ShortString IntToStr(int64_t n) {
  char tmp[24];
  int p = 0;
  uint64_t v = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  do {
    tmp[p++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v);
  if (n < 0) tmp[p++] = '-';
  ShortString r;
  while (p) r.Append(static_cast<uint8_t>(tmp[--p]));
  return r;
}

ShortString IntToStrWidth(int64_t n, int width) {
  ShortString digits = IntToStr(n);
  ShortString r;
  for (int i = digits.size(); i < width; ++i) r += ' ';
  r += digits;
  return r;
}

bool StrToInt(const ShortString& s, int64_t* out) {
  int i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
  if (i >= s.size()) return false;
  const uint64_t max = 0x7FFFFFFFFFFFFFFFull;
  uint64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    uint64_t d = static_cast<uint64_t>(s[i] - '0');
    if (v > (max - d) / 10) return false;  // would not fit
    v = v * 10 + d;
  }
  *out = neg ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
  return true;
}
