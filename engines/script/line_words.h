// Rule-table words with their lengths, and the byte pairs of one normalised
// line, with which most words are ruled out without a search.
#ifndef ZERKON_ENGINES_SCRIPT_LINE_WORDS_H_
#define ZERKON_ENGINES_SCRIPT_LINE_WORDS_H_

#include <stddef.h>
#include <stdint.h>

#include "support/short_string.h"

// A word of a rule table: its bytes and their count, taken from a string
// literal when the table is compiled; the empty word (nullptr) stands for
// "none".
struct LineWord {
  const char* text;
  uint8_t len;
  uint16_t first_pair;  // PairSlot of the first two bytes (len >= 2)
  uint16_t last_pair;   // PairSlot of the last two bytes (len >= 2)
  uint16_t mid_pair;    // PairSlot of the two bytes from len / 2 - 1 on

  // Where the pair of bytes A, B is kept in LinePairs.
  static constexpr uint16_t PairSlot(uint8_t a, uint8_t b) {
    return static_cast<uint16_t>(((a << 4) ^ b) & 4095);
  }

  constexpr LineWord() : text(nullptr), len(0), first_pair(0), last_pair(0), mid_pair(0) {}
  constexpr LineWord(decltype(nullptr)) : LineWord() {}
  template <size_t N>
  constexpr LineWord(const char (&s)[N])
      : text(s),
        len(static_cast<uint8_t>(N - 1)),
        first_pair(N >= 3 ? PairSlot(static_cast<uint8_t>(s[0]), static_cast<uint8_t>(s[1])) : 0),
        last_pair(N >= 3 ? PairSlot(static_cast<uint8_t>(s[N - 3]), static_cast<uint8_t>(s[N - 2])) : 0),
        mid_pair(N >= 3 ? PairSlot(static_cast<uint8_t>(s[(N - 1) / 2 - 1]),
                                   static_cast<uint8_t>(s[(N - 1) / 2]))
                        : 0) {
    static_assert(N >= 1 && N <= 256, "a rule word fits a short string");
  }
  // False for the empty word.
  explicit constexpr operator bool() const { return text != nullptr && len > 0; }
};

// The first position (from 1) of the N bytes W in the Len bytes Hay, 0 when
// they do not occur there or N is 0.
int FindBytes(const char* w, int n, const uint8_t* hay, int len);

// Words of a table grouped by their first two bytes: the groups of the pairs
// a line holds name the only words of the table that may occur in it. Built
// by the table's owner when the program is compiled; at most 128 words.
struct PairGroups {
  // Per pair slot: 0, or 1 + the group of the words that begin with it.
  uint8_t group[4096];
  // Per group: bit i of the mask (word i / 64) for the table's word i.
  uint64_t mask[129][2];
};

// The pairs of neighbouring bytes of one line: a word whose first or last
// two bytes are not among them cannot occur in the line, so it needs no
// search.
class LinePairs {
 public:
  // Takes the bytes of L; they stay the line of every later test until the
  // next Take.
  void Take(const ShortString& l);
  // Take, which also sets in May the bits of the words of Groups that may
  // begin somewhere in L (and clears the others).
  void Take(const ShortString& l, const PairGroups& groups, uint64_t may[2]);
  // False when W cannot occur in the line taken (its first, middle or last
  // two bytes are not in it); a word of fewer than two bytes may always
  // occur.
  bool MayHold(const LineWord& w) const {
    return w.len < 2 || (pair_[w.first_pair] == stamp_ && pair_[w.last_pair] == stamp_ &&
                         pair_[w.mid_pair] == stamp_);
  }
  // Pos of W in L, which must be the line taken last; 0 for the empty word.
  int Find(const LineWord& w, const ShortString& l) const {
    if (!MayHold(w)) return 0;
    return FindBytes(w.text, w.len, l.bytes(), l.size());
  }

 private:
  uint16_t pair_[4096] = {};
  uint16_t stamp_ = 0;
};

#endif  // ZERKON_ENGINES_SCRIPT_LINE_WORDS_H_
