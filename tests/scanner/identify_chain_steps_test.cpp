// The chain's steps of the fixed-pattern, decryptor-shape, Vienna, Natas and
// Malta identifiers, asked through the chain table.
#include <gtest/gtest.h>

#include <string>

#include "scanner/identify_chain.h"
#include "testlib/entry_buffer.h"
#include "testlib/entry_code_text.h"

namespace {

std::string Chain(EntryBuffer& b, const char* name, bool heur, int steps = kIdentifyChainSteps) {
  ShortString r = RunIdentifyChain(kIdentifyChain, steps, ShortString(name), b.buf, b.len, heur);
  return std::string(r.data(), r.size());
}

TEST(IdentifyChainSteps, EachStepHoldsItsIdentifier) {
  for (int step : {7, 8, 9, 10, 11, 12, 14, 17})
    EXPECT_NE(kIdentifyChain[step - 1].routine, nullptr) << "step " << step;
  for (int step : {6, 13, 18}) EXPECT_NE(kIdentifyChain[step - 1].test, nullptr) << "step " << step;
}

TEST(IdentifyChainSteps, ManzonIsNamedByStepSevenAlready) {
  EntryBuffer b;
  Place(b, 1, "B9 00 05 BE");
  Place(b, 17, "2E");
  Place(b, 30, "E2 F0");
  EXPECT_EQ(Chain(b, "m.com", false), "Manzon");
  EXPECT_EQ(Chain(b, "m.com", false, 7), "Manzon");  // step 14 is never reached
}

TEST(IdentifyChainSteps, Conditions) {
  EntryBuffer haifa;
  Place(haifa, 1, "B8 B9 BA BB 40 41 09 75 2E 80 37 55 46 4F 75 F4");
  EXPECT_EQ(Chain(haifa, "h.com", false), "Haifa");
  EXPECT_EQ(Chain(haifa, "h.txt", false), "");
  // A LOOP back to a LODSW is named first by step 2's FamWL generic name.
  EntryBuffer lodsw_loop;
  Place(lodsw_loop, 1, "90 90 90 90 90 90 90 90 BE 00 01 B9 10 00 AD 35 34 12 AB E2 F9");
  EXPECT_EQ(Chain(lodsw_loop, "m.txt", true), "Type_FamWL.04F9");
  EXPECT_EQ(Chain(lodsw_loop, "m.txt", false), "");
  EntryBuffer malta;
  Place(malta, 1, "90 90 90 90 90 90 90 90 BE 00 01 B9 10 00 1E AD 35 34 12 AB E2 F8");
  EXPECT_EQ(Chain(malta, "m.txt", true), "Malta");
  EXPECT_EQ(Chain(malta, "m.txt", false), "");
  EntryBuffer stack;
  Place(stack, 1, "B8 ?? ?? BB ?? ?? 4B 75 FA");
  EXPECT_EQ(Chain(stack, "s.com", true), "Type_StackDecod.CF10-2E98");
  EXPECT_EQ(Chain(stack, "s.com", false), "");
  // A known-clean tag ends the chain like a name.
  EntryBuffer guard;
  Place(guard, 1, "B8 ?? ?? B8 ?? ?? B8 ?? ?? 81 34 ?? ?? 46 75 EF");
  EXPECT_EQ(Chain(guard, "g.com", true), "[Guard]");
  // Cybertech is named by its step.
  EntryBuffer cyber;
  Place(cyber, 1, "BE ?? ?? B9 ?? ?? BF ?? ?? FC AD ?? ?? ?? AB E2 F0");
  EXPECT_EQ(Chain(cyber, "c.txt", false), "Cybertech");
}

}  // namespace
