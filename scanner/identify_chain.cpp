/*
 * Asks a fixed series of identifiers about one file's entry code and ends with the first that
 * names something. A table holds the order and the condition of each step, a short loop walks it,
 * and small adapters bring identifiers with differing arguments to one call form. The steps share
 * one writable buffer, so what an early step rewrites is what the later ones see. The order of the
 * rows is therefore part of the result.
 */
#include "scanner/identify_chain.h"

#include "engines/executable/call_pop_family.h"
#include "engines/executable/decryptor_shape_families.h"
#include "engines/executable/delta_family.h"
#include "engines/executable/encrypted_com.h"
#include "engines/executable/file_access_family.h"
#include "engines/executable/fixed_pattern_families.h"
#include "engines/executable/natas_malta_tremor.h"
#include "engines/executable/register_loop.h"
#include "engines/executable/resident_family.h"
#include "engines/executable/trivial_family.h"
#include "engines/executable/vienna_family.h"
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
// Adapters of the fixed-pattern and decryptor-shape identifiers, the Vienna
// family and the Natas and Malta tests.
ShortString StepByOpcodePattern(einkilo& buf, uint16_t entry_len, bool heur) {
  // The flag goes before the length here, while IdentifyNatas takes the length first. A bool and a
  // uint16_t convert silently into each other, so swapped arguments would still compile.
  return IdentifyByOpcodePattern(buf, heur, entry_len);
}
ShortString StepManzon(einkilo& buf, uint16_t, bool) { return IdentifyManzon(buf); }
ShortString StepVirogenQux(einkilo& buf, uint16_t, bool heur) {
  return IdentifyVirogenQux(buf, heur);
}
// The second argument is fixed at true here and in StepFamZ, so the caller's heuristics flag is
// not passed on to either.
ShortString StepVienna(einkilo& buf, uint16_t, bool) { return IdentifyViennaFamily(buf, true); }
ShortString StepFamZ(einkilo& buf, uint16_t, bool) { return IdentifyFamZ(buf, true); }
ShortString StepFamWS(einkilo& buf, uint16_t, bool heur) { return IdentifyFamWS(buf, heur); }
ShortString StepNatas(einkilo& buf, uint16_t entry_len, bool heur) {
  return IdentifyNatas(buf, entry_len, heur);
}
ShortString StepStackDecoder(einkilo& buf, uint16_t, bool heur) {
  return IdentifyStackDecoder(buf, heur);
}
}  // namespace

// The place in the array decides the order; RunIdentifyChain reads neither the number nor the
// identifier text. A row fills either the routine or the test with its name. When a row is added,
// kIdentifyChainSteps must grow with it, and the numbers after it need renumbering by hand.
const ChainStep kIdentifyChain[kIdentifyChainSteps] = {
    {1, kAlways, "IdentifyResidentFamily",
     [](einkilo& buf, uint16_t len, bool heur) {
       // The lambda captures nothing, which is what lets it convert to the plain function pointer
       // ChainRoutine.
       return ShortString(IdentifyResidentFamily(buf, len, heur));
     },
     nullptr, nullptr},
    {2, kAlways, "IdentifyEncryptedCom", EncryptedComChainStep, nullptr, nullptr},
    {3, kAlways, "IdentifyDeltaFamily", DeltaFamilyStep, nullptr, nullptr},
    {4, kAlways, "IdentifyCallPopFamily", CallPopFamilyStep, nullptr, nullptr},
    {5, kAlways, "IdentifyTrivialFamily", TrivialFamilyStep, nullptr, nullptr},
    {6, kAlways, "IsCybertech", nullptr, IsCybertech, "Cybertech"},
    {7, kAlways, "IdentifyByOpcodePattern", StepByOpcodePattern, nullptr, nullptr},
    {8, kAlways, "IdentifyVirogenQux", StepVirogenQux, nullptr, nullptr},
    {9, kAlways, "IdentifyViennaFamily", StepVienna, nullptr, nullptr},
    {10, kAlways, "IdentifyFamZ", StepFamZ, nullptr, nullptr},
    {11, kAlways, "IdentifyFamWS", StepFamWS, nullptr, nullptr},
    {12, kProgramExt, "IdentifyNatas", StepNatas, nullptr, nullptr},
    {13, kProgramExt, "IsHaifa", nullptr, IsHaifa, "Haifa"},
    // Never fires: step 7 asks IdentifyManzon first about the same bytes.
    {14, kAlways, "IdentifyManzon", StepManzon, nullptr, nullptr},
    {15, kAlways, "IdentifyFileAccessFamily", FileAccessChainStep, nullptr, nullptr},
    {16, kAlways, "IdentifyRegisterLoop", RegisterLoopChainStep, nullptr, nullptr},
    {17, kHeur, "IdentifyStackDecoder", StepStackDecoder, nullptr, nullptr},
    {18, kHeur, "IsMalta", nullptr, IsMalta, "Malta"},
};

ShortString RunIdentifyChain(const ChainStep* steps, int count,
                             const ShortString& name, einkilo& buf,
                             uint16_t entry_len, bool heur) {
  ShortString result;
  // The test for an empty result stands in the loop condition, so no step after a hit runs or
  // touches the buffer.
  for (int i = 0; i < count && result.empty(); ++i) {
    const ChainStep& step = steps[i];
    if (!step.routine && !step.test) continue;
    // With a name that has no program extension, steps 12 and 13 are passed over and the walk goes
    // on at 14.
    if (step.condition == ChainCondition::kProgramExt && !IsProgramExt(name))
      continue;
    if (step.condition == ChainCondition::kHeur && !heur) continue;
    // A routine takes precedence if a row has both pointers. Its empty result simply leads to the
    // next step.
    if (step.routine) {
      result = step.routine(buf, entry_len, heur);
    } else if (step.test(buf) && step.test_name) {
      result = step.test_name;
    }
  }
  return result;
}
