// Builds signature files for tests: the two header lines, then a key line
// and a name line per record, each name packed and scrambled the way the
// product reads it back.
#ifndef ZERKON_TESTS_TESTLIB_SIGFILE_BUILDER_H_
#define ZERKON_TESTS_TESTLIB_SIGFILE_BUILDER_H_

#include <stdint.h>

#include <string>
#include <utility>
#include <vector>

class FakePlatform;

// The key byte used when a test does not pick one.
constexpr uint8_t kSigTestKeyByte = 0x5A;

using SigRecords = std::vector<std::pair<std::string, std::string>>;

// The name line for Name: the key byte and the bytes of the scrambled,
// pair-packed name as upper-case hex pairs.
std::string SigNameLine(const std::string& name, uint8_t key_byte = kSigTestKeyByte);
// The self-test record (key "TestSignatur//...", name the DB version text).
std::pair<std::string, std::string> SelfTestRecord();
// A whole signature file: header lines, then one record per (key, name);
// every line ends with the build's line end.
std::string BuildSigFile(const SigRecords& key_name, uint8_t key_byte = kSigTestKeyByte);
// The header lines followed by Lines as they are (for broken records).
std::string BuildSigFileLines(const std::vector<std::string>& lines);
// Writes Data as "virscan." + Ext into the fake's working directory and
// returns the name used.
std::string AddSigFile(FakePlatform& fake, const std::string& ext, const std::string& data);

#endif  // ZERKON_TESTS_TESTLIB_SIGFILE_BUILDER_H_
