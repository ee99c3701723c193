/*
 * Assembles signature files as plain strings: both builders put the same header before their
 * record lines, and AddSigFile stores the finished text in the fake platform.
 */
#include "testlib/sigfile_builder.h"

#include <cstdio>

#include "engines/script/signature_db.h"
#include "support/build_flavour.h"
#include "support/descramble.h"
#include "testlib/fake_platform.h"

namespace {

std::string Hex2(uint8_t b) {
  // Two digits and the NUL fit exactly, since a uint8_t never needs more; 0x0A gives "0A".
  char buf[3];
  snprintf(buf, sizeof(buf), "%02X", b);
  return buf;
}

std::string Header() {
  // The version and "test" share the second header line.
  return std::string("Zerkon test signatures") + kLineEnd + kSigDbVersion + "test" + kLineEnd;
}

}  // namespace

std::string SigNameLine(const std::string& name, uint8_t key_byte) {
  ShortString plain(name.data(), name.size());
  ShortString coded = ScrambleString(PackPairs(plain), key_byte);
  // The key byte leads the line unscrambled, ahead of the coded name.
  std::string line = Hex2(key_byte);
  for (int i = 0; i < coded.size(); ++i) line += Hex2(coded[i]);
  return line;
}

std::pair<std::string, std::string> SelfTestRecord() { return {kTestSignaturKey, kSigDbVersion}; }

std::string BuildSigFile(const SigRecords& key_name, uint8_t key_byte) {
  std::string data = Header();
  for (const auto& [key, name] : key_name)
    data += key + kLineEnd + SigNameLine(name, key_byte) + kLineEnd;
  return data;
}

std::string BuildSigFileLines(const std::vector<std::string>& lines) {
  std::string data = Header();
  for (const auto& line : lines) data += line + kLineEnd;
  return data;
}

std::string AddSigFile(FakePlatform& fake, const std::string& ext, const std::string& data) {
  std::string name = "virscan." + ext;
  // A second call with the same Ext replaces the earlier file.
  fake.AddFile(name, data);
  return name;
}
