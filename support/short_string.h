// The one string type of the product: a length and at most N bytes (N <= 255).
// Every assignment or append that would grow past N is cut silently.
// Bytes are code page 437; they are unsigned, so compare with numbers (0x84),
// not with char literals above 0x7F.
#ifndef ZERKON_SUPPORT_SHORT_STRING_H_
#define ZERKON_SUPPORT_SHORT_STRING_H_

#include <stddef.h>
#include <stdint.h>
#include <string.h>

template <int N>
class ShortStr {
  static_assert(N > 0 && N <= 255, "short strings hold at most 255 bytes");

 public:
  static constexpr int kMax = N;

  ShortStr() : len_(0) { buf_[0] = 0; }
  ShortStr(const char* s) { Assign(s, s ? strlen(s) : 0); }
  ShortStr(const char* s, size_t n) { Assign(s, n); }
  ShortStr(const ShortStr& o) { Assign(o.data(), o.size()); }
  template <int M>
  ShortStr(const ShortStr<M>& o) { Assign(o.data(), o.size()); }

  ShortStr& operator=(const ShortStr& o) {
    if (this != &o) Assign(o.data(), o.size());
    return *this;
  }
  template <int M>
  ShortStr& operator=(const ShortStr<M>& o) {
    Assign(o.data(), o.size());
    return *this;
  }
  ShortStr& operator=(const char* s) {
    Assign(s, s ? strlen(s) : 0);
    return *this;
  }

  // A string of one character.
  static ShortStr Char(uint8_t c) {
    ShortStr r;
    r.Append(c);
    return r;
  }

  int size() const { return len_; }
  int length() const { return len_; }
  bool empty() const { return len_ == 0; }
  // The bytes, always followed by a NUL (which is not part of the string).
  const char* data() const { return reinterpret_cast<const char*>(buf_); }
  const char* c_str() const { return data(); }
  const uint8_t* bytes() const { return buf_; }

  // 0-based access; the caller keeps i inside 0..size()-1.
  uint8_t operator[](int i) const { return buf_[i]; }
  uint8_t& operator[](int i) { return buf_[i]; }

  // 1-based access as the detection code counts; 0 outside 1..size().
  uint8_t Ch(int i) const { return (i >= 1 && i <= len_) ? buf_[i - 1] : 0; }
  // Sets the 1-based character i when it lies inside the string.
  void SetCh(int i, uint8_t c) {
    if (i >= 1 && i <= len_) buf_[i - 1] = c;
  }
  // The last character, 0 for the empty string.
  uint8_t Last() const { return len_ ? buf_[len_ - 1] : 0; }

  void Clear() { SetLength(0); }
  // Cuts to n bytes, or grows with NUL bytes up to n (at most N).
  void SetLength(int n) {
    if (n < 0) n = 0;
    if (n > N) n = N;
    for (int i = len_; i < n; ++i) buf_[i] = 0;
    len_ = static_cast<uint8_t>(n);
    buf_[len_] = 0;
  }

  ShortStr& Append(const char* s, size_t n) {
    size_t room = static_cast<size_t>(N - len_);
    if (n > room) n = room;
    if (n) memmove(buf_ + len_, s, n);
    len_ = static_cast<uint8_t>(len_ + n);
    buf_[len_] = 0;
    return *this;
  }
  ShortStr& Append(uint8_t c) {
    if (len_ < N) {
      buf_[len_++] = c;
      buf_[len_] = 0;
    }
    return *this;
  }
  template <int M>
  ShortStr& operator+=(const ShortStr<M>& o) { return Append(o.data(), o.size()); }
  ShortStr& operator+=(const char* s) { return Append(s, strlen(s)); }
  ShortStr& operator+=(char c) { return Append(static_cast<uint8_t>(c)); }

  template <int M>
  bool operator==(const ShortStr<M>& o) const {
    return len_ == o.size() && memcmp(buf_, o.data(), len_) == 0;
  }
  bool operator==(const char* s) const {
    size_t n = strlen(s);
    return n == len_ && memcmp(buf_, s, n) == 0;
  }
  template <int M>
  bool operator!=(const ShortStr<M>& o) const { return !(*this == o); }
  bool operator!=(const char* s) const { return !(*this == s); }

 private:
  void Assign(const char* s, size_t n) {
    if (n > static_cast<size_t>(N)) n = N;
    if (n) memmove(buf_, s, n);
    len_ = static_cast<uint8_t>(n);
    buf_[len_] = 0;
  }

  uint8_t len_;
  uint8_t buf_[N + 1];
};

using ShortString = ShortStr<255>;

template <int A, int B>
ShortString operator+(const ShortStr<A>& a, const ShortStr<B>& b) {
  ShortString r(a);
  r += b;
  return r;
}
template <int A>
ShortString operator+(const ShortStr<A>& a, const char* b) {
  ShortString r(a);
  r += b;
  return r;
}
template <int B>
ShortString operator+(const char* a, const ShortStr<B>& b) {
  ShortString r(a);
  r += b;
  return r;
}
template <int A>
ShortString operator+(const ShortStr<A>& a, char c) {
  ShortString r(a);
  r += c;
  return r;
}

// Substring, position and number-text helpers; positions count from 1.

// The Count characters of S from position Index (1-based); "" when Index is
// past the end; an Index below 1 is taken as 1.
ShortString Copy(const ShortString& s, int index, int count);
// The 1-based position of the first occurrence of Sub in S, 0 when there is
// none or Sub is empty.
int Pos(const ShortString& sub, const ShortString& s);
// Pos of Sub in S starting the search at position From (1-based), 0 if none.
int PosFrom(const ShortString& sub, const ShortString& s, int from);
// The 1-based position of the first byte C in S, 0 when there is none.
int PosChar(uint8_t c, const ShortString& s);
// Deletes Count characters of S from position Index; nothing outside S.
void Delete(ShortString& s, int index, int count);
// Inserts Sub into S before position Index (cut at 255).
void Insert(const ShortString& sub, ShortString& s, int index);
// Decimal text of N without blanks.
ShortString IntToStr(int64_t n);
// Decimal text of N right-aligned with blanks in Width characters.
ShortString IntToStrWidth(int64_t n, int width);
// Reads S as a whole decimal integer (optional sign); false if it does not
// read completely.
bool StrToInt(const ShortString& s, int64_t* out);

#endif  // ZERKON_SUPPORT_SHORT_STRING_H_
