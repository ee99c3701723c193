/*
 * Checks the compiled script decoding tables and the byte decoder against a text data file, so
 * that a wrong constant shows up with its index. ReadEncoderData parses that file into an
 * EncoderData; one test compares the pick order and the tables with it, and another decodes the
 * sample bytes the file states. The last test needs no file and pins the results for special and
 * escape bytes.
 */
#include "engines/script/script_encoder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The decoding data as the data file states it.
struct EncoderData {
  std::vector<int> pick;
  int table[kScriptTableCount][kScriptTableSize] = {};
  // Set per code when its row is parsed; without it a missing row would pass for a row of zeros.
  std::vector<bool> row_seen = std::vector<bool>(kScriptTableSize, false);
  std::vector<uint8_t> check_vector;
  int check_count = 0;
  int check_offset = 0;
  std::string check_text;
};

std::vector<uint8_t> HexBytes(const std::string& text) {
  std::vector<uint8_t> out;
  std::istringstream in(text);
  std::string word;
  while (in >> word) out.push_back(static_cast<uint8_t>(std::stoi(word, nullptr, 16)));
  return out;
}

bool ReadEncoderData(EncoderData* d) {
  std::ifstream in(std::string(ZERKON_TEST_DATA) + "/script-encoder-tables.txt");
  if (!in) return false;
  const std::regex row(R"(^([0-9A-Fa-f]{2}): ([0-9A-Fa-f]{2}) ([0-9A-Fa-f]{2}) ([0-9A-Fa-f]{2})\s*$)");
  const std::regex vector_head(R"(^# Check vector: the (\d+) bytes)");
  const std::regex vector_bytes(R"(^#\s+((?:[0-9A-Fa-f]{2}\s*)+)$)");
  const std::regex vector_use(R"((\d+) bytes from offset (\d+) decode)");
  const std::regex vector_text(R"(decode, with the pick index starting at 0, to: (.*)$)");
  std::string line;
  bool in_vector = false;
  // Stays -1 until a heading is met, so a file without one fails the final size comparison even
  // when no bytes were read.
  int vector_size = -1;
  while (std::getline(in, line)) {
    std::smatch m;
    if (line.rfind("PICK:", 0) == 0) {
      std::istringstream words(line.substr(5));
      int v;
      while (words >> v) d->pick.push_back(v);
    } else if (std::regex_search(line, m, row)) {
      int code = std::stoi(m[1], nullptr, 16);
      d->row_seen[code] = true;
      // Group 1 is the code, so table t takes group t + 2: table 0 reads group 2.
      for (int t = 0; t < kScriptTableCount; ++t) d->table[t][code] = std::stoi(m[t + 2], nullptr, 16);
    } else if (std::regex_search(line, m, vector_head)) {
      in_vector = true;
      vector_size = std::stoi(m[1]);
    } else if (in_vector && std::regex_match(line, m, vector_bytes)) {
      for (uint8_t b : HexBytes(m[1])) d->check_vector.push_back(b);
    } else {
      // A line that fits none of the patterns closes the byte block, so later comment lines of hex
      // pairs are not added to the vector.
      in_vector = false;
    }
    // Tested outside the chain above, because the count, the offset and the text may stand on one
    // line.
    if (std::regex_search(line, m, vector_use)) {
      d->check_count = std::stoi(m[1]);
      d->check_offset = std::stoi(m[2]);
    }
    if (std::regex_search(line, m, vector_text)) d->check_text = m[1];
  }
  return vector_size == static_cast<int>(d->check_vector.size());
}

TEST(ScriptEncoderTest, CompiledTablesEqualTheDataFile) {
  EncoderData d;
  ASSERT_TRUE(ReadEncoderData(&d));
  ASSERT_EQ(d.pick.size(), static_cast<size_t>(kScriptPickCount));
  for (int i = 0; i < kScriptPickCount; ++i) EXPECT_EQ(kScriptEncoderPick[i], d.pick[i]) << i;
  for (int c = 0; c < kScriptTableSize; ++c) {
    ASSERT_TRUE(d.row_seen[c]) << c;
    for (int t = 0; t < kScriptTableCount; ++t)
      EXPECT_EQ(kScriptEncoderTables[t][c], d.table[t][c]) << "table " << t << " code " << c;
  }
}

TEST(ScriptEncoderTest, CheckVectorDecodesAsStated) {
  EncoderData d;
  ASSERT_TRUE(ReadEncoderData(&d));
  ASSERT_EQ(d.check_text, "MsgBox \"Hello\"");
  ASSERT_EQ(d.check_count, 14);
  ASSERT_EQ(d.check_offset, 12);
  // Guards the indexing below: offset 12 plus 14 bytes needs at least 26 bytes.
  ASSERT_GE(d.check_vector.size(), static_cast<size_t>(d.check_offset + d.check_count));
  std::string decoded;
  for (int i = 0; i < d.check_count; ++i)
    decoded += static_cast<char>(DecodeScriptByte(d.check_vector[d.check_offset + i], static_cast<uint8_t>(i)));
  EXPECT_EQ(decoded, d.check_text);
}

TEST(ScriptEncoderTest, SpecialBytes) {
  struct Case {
    uint8_t code, pick, want;
  } const cases[] = {
      {'@', 0, kScriptEscape}, {'@', 1, kScriptEscape}, {'@', 2, kScriptEscape},
      {0x0A, 5, 0x0A},         {0x0D, 7, 0x0D},         {0x80, 0, 0x80},
      {0xFF, 3, 0xFF},         {0x5C, 64, 0x4D},        {0x5C, 0, 0x4D},  // pick taken mod 64
  };
  for (const Case& c : cases)
    EXPECT_EQ(DecodeScriptByte(c.code, c.pick), c.want) << int(c.code) << " at " << int(c.pick);

  // Pairs of input and result: '$' gives '@', while 'A' and '@' come back unchanged.
  const uint8_t escapes[][2] = {{'!', '<'}, {'#', 0x0D}, {'$', '@'}, {'&', 0x0A}, {'*', '>'}, {'A', 'A'}, {'@', '@'}};
  for (const auto& e : escapes) EXPECT_EQ(ScriptEscapeByte(e[0]), e[1]) << e[0];
}

}  // namespace
