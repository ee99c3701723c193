#include "scanner/identify_chain.h"

#include "engines/executable/call_pop_family.h"
#include "engines/executable/delta_family.h"
#include "engines/executable/trivial_family.h"
#include "support/kstrings.h"

namespace {
constexpr ChainCondition kAlways = ChainCondition::kAlways;
constexpr ChainCondition kProgramExt = ChainCondition::kProgramExt;
constexpr ChainCondition kHeur = ChainCondition::kHeur;

// Step 3 takes the buffer and the heuristics flag.
ShortString DeltaFamilyStep(einkilo& buf, uint16_t, bool heur) {
  return IdentifyDeltaFamily(buf, heur);
}
// Step 4 turns both switches for generic names off.
ShortString CallPopFamilyStep(einkilo& buf, uint16_t, bool) {
  return IdentifyCallPopFamily(buf, false, false);
}
// Step 5 may rewrite instruction forms in the buffer for the steps after it.
ShortString TrivialFamilyStep(einkilo& buf, uint16_t entry_len, bool heur) {
  return IdentifyTrivialFamily(buf, heur, entry_len);
}
}  // namespace

const ChainStep kIdentifyChain[kIdentifyChainSteps] = {
    {1, kAlways, "IdentifyResidentFamily", nullptr, nullptr, nullptr},
    {2, kAlways, "IdentifyEncryptedCom", nullptr, nullptr, nullptr},
    {3, kAlways, "IdentifyDeltaFamily", DeltaFamilyStep, nullptr, nullptr},
    {4, kAlways, "IdentifyCallPopFamily", CallPopFamilyStep, nullptr, nullptr},
    {5, kAlways, "IdentifyTrivialFamily", TrivialFamilyStep, nullptr, nullptr},
    {6, kAlways, "IsCybertech", nullptr, nullptr, "Cybertech"},
    {7, kAlways, "IdentifyByOpcodePattern", nullptr, nullptr, nullptr},
    {8, kAlways, "IdentifyVirogenQux", nullptr, nullptr, nullptr},
    {9, kAlways, "IdentifyViennaFamily", nullptr, nullptr, nullptr},
    {10, kAlways, "IdentifyFamZ", nullptr, nullptr, nullptr},
    {11, kAlways, "IdentifyFamWS", nullptr, nullptr, nullptr},
    {12, kProgramExt, "IdentifyNatas", nullptr, nullptr, nullptr},
    {13, kProgramExt, "IsHaifa", nullptr, nullptr, "Haifa"},
    {14, kAlways, "IdentifyManzon", nullptr, nullptr, nullptr},
    {15, kAlways, "IdentifyFileAccessFamily", nullptr, nullptr, nullptr},
    {16, kAlways, "IdentifyRegisterLoop", nullptr, nullptr, nullptr},
    {17, kHeur, "IdentifyStackDecoder", nullptr, nullptr, nullptr},
    {18, kHeur, "IsMalta", nullptr, nullptr, "Malta"},
};

ShortString RunIdentifyChain(const ChainStep* steps, int count,
                             const ShortString& name, einkilo& buf,
                             uint16_t entry_len, bool heur) {
  ShortString result;
  for (int i = 0; i < count && result.empty(); ++i) {
    const ChainStep& step = steps[i];
    if (!step.routine && !step.test) continue;
    if (step.condition == ChainCondition::kProgramExt && !IsProgramExt(name))
      continue;
    if (step.condition == ChainCondition::kHeur && !heur) continue;
    if (step.routine) {
      result = step.routine(buf, entry_len, heur);
    } else if (step.test(buf) && step.test_name) {
      result = step.test_name;
    }
  }
  return result;
}
