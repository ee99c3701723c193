// The identification chain: the fixed order in which the entry-code
// identifiers are asked about a file's entry code, as one table of steps.
#ifndef ZERKON_SCANNER_IDENTIFY_CHAIN_H_
#define ZERKON_SCANNER_IDENTIFY_CHAIN_H_

#include <stdint.h>

#include "support/constant.h"
#include "support/short_string.h"

// When a step is asked, beyond the result still being empty.
enum class ChainCondition : uint8_t {
  kAlways,
  kProgramExt,  // the file name has a program extension
  kHeur,        // heuristics are on
};

// An identifier that names what it finds ("" for nothing). It gets the whole
// buffer, the count of entry bytes read and the heuristics flag; a step whose
// routine takes other arguments (the buffer from its second byte, fixed
// switches) is wired in through a small adapter with this form. The buffer is
// writable: one identifier rewrites instruction forms in it for those after it.
typedef ShortString (*ChainRoutine)(einkilo& buf, uint16_t entry_len, bool heur);
// An identifier that only answers yes or no; the step supplies its name.
typedef bool (*ChainTest)(const einkilo& buf);

struct ChainStep {
  uint8_t number;            // 1-based position in the chain
  ChainCondition condition;
  const char* identifier;    // the routine's name, for reading the table
  ChainRoutine routine;      // a naming identifier, or nullptr
  ChainTest test;            // a yes/no identifier, or nullptr
  const char* test_name;     // the result when Test answers yes
};

constexpr int kIdentifyChainSteps = 18;
// The chain in its order. A step whose identifier is not part of the program
// (both pointers nullptr) is passed over.
extern const ChainStep kIdentifyChain[kIdentifyChainSteps];

// The first non-empty result of the Count steps (a known-clean tag beginning
// with "[" included), asking each step whose condition holds for the file
// Name; "" when none names anything.
ShortString RunIdentifyChain(const ChainStep* steps, int count,
                             const ShortString& name, einkilo& buf,
                             uint16_t entry_len, bool heur);

#endif  // ZERKON_SCANNER_IDENTIFY_CHAIN_H_
