#include "scanner/entry_point.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "scanner/scan_state.h"

namespace {

struct EntryCase {
  const char* label;
  std::vector<int> head;  // the first bytes; the rest of the buffer is zero
  bool is_dos;
  int32_t ep;
};

class GetEntryPointTest : public ::testing::TestWithParam<EntryCase> {};

TEST_P(GetEntryPointTest, FindsTheLayoutAndItsOffset) {
  const EntryCase& c = GetParam();
  static einkilo buf;
  memset(buf, 0, sizeof(buf));
  for (size_t i = 0; i < c.head.size(); ++i) buf[i] = static_cast<uint8_t>(c.head[i]);
  IsDosProgram = !c.is_dos;  // must be set anew either way
  EXPECT_EQ(GetEntryPoint(buf), c.ep);
  EXPECT_EQ(IsDosProgram, c.is_dos);
}

// Words at bytes 8, 20 and 22 of an EXE header.
std::vector<int> Exe(int b0, int b1, int hdr, int ip, int cs) {
  std::vector<int> h(24, 0);
  h[0] = b0;
  h[1] = b1;
  h[8] = hdr & 0xFF;
  h[9] = hdr >> 8;
  h[20] = ip & 0xFF;
  h[21] = ip >> 8;
  h[22] = cs & 0xFF;
  h[23] = cs >> 8;
  return h;
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, GetEntryPointTest,
    ::testing::Values(
        EntryCase{"MzHeader", Exe('M', 'Z', 4, 0, 0), true, 64},
        EntryCase{"ZmHeader", Exe('Z', 'M', 2, 0x10, 1), true, 0x40},
        EntryCase{"ExeKeptTo20Bits", Exe('M', 'Z', 0xFFFF, 0xFFFF, 0xFFFF), true,
                  ((0xFFFF + 0xFFFF) * 16 + 0xFFFF) & 0xFFFFF},
        EntryCase{"MmIsNoHeader", Exe('M', 'M', 4, 0, 0), false, 0},
        EntryCase{"DeviceDriverTakesTheLarger",
                  {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0x20, 0x01, 0x10, 0x02}, true, 0x0210},
        EntryCase{"DeviceDriverStrategyLarger",
                  {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0x30, 0x03, 0x10, 0x02}, true, 0x0330},
        EntryCase{"MovPushPopCall", {0xBB, 0x34, 0x12, 0x53, 0x5E, 0xFF, 0xD6}, true,
                  0x1234 - 0x100},
        EntryCase{"MovPushPopCallOtherRegister",
                  {0xBB, 0x34, 0x12, 0x53, 0x5E, 0xFF, 0xD7}, false, 0},
        EntryCase{"PushCsPushRetf", {0x0E, 0x68, 0x00, 0x02, 0xCB}, true, 0x100},
        EntryCase{"JmpCsIndirectReadsOwnBytes",
                  {0x2E, 0xFF, 0x26, 0x10, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x34, 0x12},
                  true, 0x1234 - 0x100},
        EntryCase{"JmpCsIndirectWrapsPointer", {0x2E, 0xFF, 0x26, 0x00, 0x00}, true,
                  -0x100},  // p = FF00h lies outside the buffer: word taken as 0
        EntryCase{"JmpCsIndirectPointerAtLastWord", {0x2E, 0xFF, 0x26, 0x87, 0x14}, true,
                  -0x100},  // p = 4999, a zero word
        EntryCase{"JmpShort", {0xEB, 0x80}, true, 0x82},
        EntryCase{"JmpShortBackwardIsNone", {0xEB, 0x81}, false, 0},
        EntryCase{"PushCsMovPushRetf", {0x0E, 0xB9, 0x00, 0x03, 0x51, 0xCB}, true, 0x200},
        EntryCase{"PushCsMovPushRetfWrongPush", {0x0E, 0xB9, 0x00, 0x03, 0x50, 0xCB},
                  false, 0},
        EntryCase{"PushCsPopAddPushRetf", {0x0E, 0x58, 0x05, 0x20, 0x00, 0x50, 0x99, 0xCB},
                  true, 0x20 * 16 - 0x100},
        EntryCase{"MovPushRet", {0xB8, 0x50, 0x00, 0x50, 0xC3}, true, -176},
        EntryCase{"JmpNear", {0xE9, 0x00, 0x01}, true, 259},
        EntryCase{"CallNearNoWrap", {0xE8, 0xFF, 0xFF}, true, 65538},
        EntryCase{"PlainText", {'H', 'e', 'l', 'l', 'o'}, false, 0},
        EntryCase{"EmptyBuffer", {}, false, 0}),
    [](const ::testing::TestParamInfo<EntryCase>& info) { return std::string(info.param.label); });

// The pointer of the indirect jump may name bytes that earlier files left in
// the buffer; the word is read from wherever it lies inside the 5001 bytes.
TEST(GetEntryPointBuffer, IndirectJumpReadsLeftoverBytes) {
  static einkilo buf;
  memset(buf, 0, sizeof(buf));
  const uint8_t head[] = {0x2E, 0xFF, 0x26, 0x87, 0x14};  // p = 4999
  memcpy(buf, head, sizeof(head));
  buf[4999] = 0x00;
  buf[5000] = 0x05;
  EXPECT_EQ(GetEntryPoint(buf), 0x0500 - 0x100);
  EXPECT_TRUE(IsDosProgram);
  // p = 5000: the word would reach past the buffer and is taken as 0.
  buf[3] = 0x88;
  EXPECT_EQ(GetEntryPoint(buf), -0x100);
  EXPECT_TRUE(IsDosProgram);
}

}  // namespace
