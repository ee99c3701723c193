/*
 * Checks the table of identification steps and the function that walks it. One test pins the
 * numbering and chosen rows of the real table; the others run short made-up tables through
 * RunIdentifyChain. Their identifiers write each call to g_calls, so the answer and the call list
 * together show which steps ran, in which order, and where the chain stopped. The fixture points
 * g_calls at its own vector and zeroes the buffer before each test, so these identifiers may run
 * only inside that fixture.
 */
#include "scanner/identify_chain.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "testlib/fake_platform.h"

namespace {

TEST(IdentifyChainTable, HoldsTheEighteenStepsInOrder) {
  // Step numbers count from 1 and rows from 0; the lookups by step - 1 below rely on this.
  for (int i = 0; i < kIdentifyChainSteps; ++i)
    EXPECT_EQ(kIdentifyChain[i].number, i + 1) << "row " << i;
  struct Expect {
    int step;
    ChainCondition condition;
    const char* identifier;
    const char* test_name;
  };
  // Steps 3, 4, 7 to 10 and 15 are not listed, so this test pins only their numbers.
  const Expect rows[] = {
      {1, ChainCondition::kAlways, "IdentifyResidentFamily", nullptr},
      {2, ChainCondition::kAlways, "IdentifyEncryptedCom", nullptr},
      {5, ChainCondition::kAlways, "IdentifyTrivialFamily", nullptr},
      {6, ChainCondition::kAlways, "IsCybertech", "Cybertech"},
      {11, ChainCondition::kAlways, "IdentifyFamWS", nullptr},
      {12, ChainCondition::kProgramExt, "IdentifyNatas", nullptr},
      {13, ChainCondition::kProgramExt, "IsHaifa", "Haifa"},
      {14, ChainCondition::kAlways, "IdentifyManzon", nullptr},
      {16, ChainCondition::kAlways, "IdentifyRegisterLoop", nullptr},
      {17, ChainCondition::kHeur, "IdentifyStackDecoder", nullptr},
      {18, ChainCondition::kHeur, "IsMalta", "Malta"},
  };
  for (const Expect& e : rows) {
    const ChainStep& s = kIdentifyChain[e.step - 1];
    EXPECT_EQ(s.condition, e.condition) << "step " << e.step;
    EXPECT_STREQ(s.identifier, e.identifier) << "step " << e.step;
    // A step with a fixed name is a yes/no test; the other listed steps must have no test
    // function, since their identifier supplies the name itself.
    if (e.test_name)
      EXPECT_STREQ(s.test_name, e.test_name) << "step " << e.step;
    else
      EXPECT_EQ(s.test, nullptr) << "step " << e.step;
  }
}

// Test identifiers: each logs its call; what they answer depends on the
// first byte of the buffer.
std::vector<std::string>* g_calls = nullptr;
ShortString Named(einkilo& buf, uint16_t, bool) {
  g_calls->push_back("named");
  return buf[0] == 'N' ? ShortString("Found.A") : ShortString();
}
ShortString Clean(einkilo& buf, uint16_t, bool) {
  g_calls->push_back("clean");
  return buf[0] == 'C' ? ShortString("[CLEAN]") : ShortString();
}
// Answers with no name but changes the caller's buffer, so that a following step can show whether
// it sees the change.
ShortString Rewrites(einkilo& buf, uint16_t, bool) {
  g_calls->push_back("rewrites");
  buf[0] = 'N';
  return ShortString();
}
ShortString SeesArguments(einkilo&, uint16_t len, bool heur) {
  g_calls->push_back("args " + std::to_string(len) + (heur ? " heur" : ""));
  return ShortString();
}
ShortString Long(einkilo&, uint16_t, bool) {
  g_calls->push_back("long");
  return ShortString(std::string(300, 'x').c_str());
}
bool Yes(const einkilo&) {
  g_calls->push_back("yes");
  return true;
}
bool No(const einkilo&) {
  g_calls->push_back("no");
  return false;
}

class RunIdentifyChainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls = &calls_;
    memset(buf_, 0, sizeof(buf_));
  }
  void TearDown() override { g_calls = nullptr; }
  std::string Run(const std::vector<ChainStep>& steps, const char* name, bool heur) {
    // The length 77 is arbitrary; it only has to arrive unchanged in SeesArguments, which logs it
    // as "args 77".
    return Str(RunIdentifyChain(steps.data(), static_cast<int>(steps.size()),
                                ShortString(name), buf_, 77, heur));
  }
  FakePlatform fake_;
  std::vector<std::string> calls_;
  einkilo buf_;
};

constexpr ChainCondition kAlways = ChainCondition::kAlways;
constexpr ChainCondition kProgram = ChainCondition::kProgramExt;
constexpr ChainCondition kHeurOnly = ChainCondition::kHeur;

TEST_F(RunIdentifyChainTest, FirstNameEndsTheChain) {
  buf_[0] = 'N';
  // Step 1 has neither a routine nor a test and must be passed over without a call. Step 4 would
  // answer yes, but no "yes" in the call list proves that the chain ended at step 3.
  std::vector<ChainStep> steps = {{1, kAlways, "a", nullptr, nullptr, nullptr},
                                  {2, kAlways, "b", SeesArguments, nullptr, nullptr},
                                  {3, kAlways, "c", Named, nullptr, nullptr},
                                  {4, kAlways, "d", nullptr, Yes, "Later"}};
  EXPECT_EQ(Run(steps, "X.DAT", true), "Found.A");
  EXPECT_EQ(calls_, (std::vector<std::string>{"args 77 heur", "named"}));
}

TEST_F(RunIdentifyChainTest, CleanTagEndsTheChainLikeAName) {
  buf_[0] = 'C';
  std::vector<ChainStep> steps = {{1, kAlways, "a", Clean, nullptr, nullptr},
                                  {2, kAlways, "b", Named, nullptr, nullptr}};
  EXPECT_EQ(Run(steps, "X.DAT", false), "[CLEAN]");
  EXPECT_EQ(calls_, (std::vector<std::string>{"clean"}));
}

TEST_F(RunIdentifyChainTest, YesNoTestsGiveTheStepsName) {
  std::vector<ChainStep> steps = {{1, kAlways, "a", nullptr, No, "Haifa"},
                                  {2, kAlways, "b", nullptr, Yes, "Cybertech"}};
  EXPECT_EQ(Run(steps, "X.DAT", false), "Cybertech");
  EXPECT_EQ(calls_, (std::vector<std::string>{"no", "yes"}));
}

TEST_F(RunIdentifyChainTest, ConditionsSkipSteps) {
  std::vector<ChainStep> steps = {{1, kProgram, "a", nullptr, Yes, "Natas"},
                                  {2, kHeurOnly, "b", nullptr, Yes, "Malta"},
                                  {3, kAlways, "c", nullptr, No, "None"}};
  struct Case {
    const char* name;
    bool heur;
    const char* result;
    std::vector<std::string> calls;
  };
  // A step whose condition fails is not even called. GAME.OVL counts as a program and stops at
  // step 1; X.TXT skips step 1 and stops at step 2 with heuristics; without them only step 3 runs,
  // and its no leaves the result empty.
  const Case cases[] = {
      {"C:\\X\\GAME.OVL", false, "Natas", {"yes"}},
      {"X.TXT", true, "Malta", {"yes"}},
      {"X.TXT", false, "", {"no"}},
  };
  for (const Case& c : cases) {
    // The fixture is set up once for all cases, so calls of the case before would otherwise remain
    // in the list.
    calls_.clear();
    EXPECT_EQ(Run(steps, c.name, c.heur), c.result) << c.name;
    EXPECT_EQ(calls_, c.calls) << c.name;
  }
}

TEST_F(RunIdentifyChainTest, LaterStepsSeeTheRewrittenBuffer) {
  std::vector<ChainStep> steps = {{1, kAlways, "a", Rewrites, nullptr, nullptr},
                                  {2, kAlways, "b", Named, nullptr, nullptr}};
  // The buffer starts as zeros, so Named can answer only if it reads the 'N' that step 1 wrote.
  EXPECT_EQ(Run(steps, "X.DAT", false), "Found.A");
  EXPECT_EQ(buf_[0], 'N');
}

TEST_F(RunIdentifyChainTest, ResultIsCutAt255) {
  std::vector<ChainStep> steps = {{1, kAlways, "a", Long, nullptr, nullptr}};
  // A name of 300 characters is cut to the limit of a ShortString, not refused.
  EXPECT_EQ(Run(steps, "X.DAT", false), std::string(255, 'x'));
}

}  // namespace
