/*
 * Compares two ways of looking up a key in a signature file: the in-memory image and a fresh
 * reading by ReadSigRecords. The reading is the reference, so no expected names are written down.
 * Seeded generators make records and keys, a builder turns the records into file text, and
 * ExpectSameAnswers puts that text on the fake platform and asks both ways. A second fixture works
 * through GetSigVirusName and counts file opens to show when a file held in memory is read again.
 */
#include "engines/script/signature_image.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engines/script/signature_db.h"
#include "scanner/scanner_test_util.h"
#include "testlib/fake_platform.h"
#include "testlib/sigfile_builder.h"

namespace {

// Both bounds are included: min 1 and max 3 give 1 + rng() % 3, so one to three characters. The
// alphabet has no '/', so a "//" in a key comes only from the code that joins words.
std::string Word(std::mt19937& rng, int min, int max) {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ$.()=\"";
  int n = min + static_cast<int>(rng() % static_cast<unsigned>(max - min + 1));
  std::string w;
  // sizeof counts the closing NUL of kLetters; the - 1 keeps it from being drawn.
  for (int i = 0; i < n; ++i) w += kLetters[rng() % (sizeof(kLetters) - 1)];
  return w;
}

// Records of realistic shape: script keys "left//right" (some without a
// left part, some over 253 characters without "//"), IRC and trojan keys of
// letters, repeated keys, and names of family, point and variant.
SigRecords MakeRecords(std::mt19937& rng, int count, bool script) {
  SigRecords r;
  for (int i = 0; i < count; ++i) {
    std::string key;
    // One draw from 0 to 19 picks the shape, so a special shape turns up in about one record of
    // twenty.
    int shape = static_cast<int>(rng() % 20);
    if (i > 0 && shape == 0) {
      key = r[rng() % r.size()].first;  // the same key again
    } else if (script && shape == 1) {
      key = Word(rng, 254, 255);
    } else if (script && shape == 2) {
      key = "//" + Word(rng, 5, 30);
    } else if (script) {
      key = Word(rng, 1, 30) + "//" + Word(rng, 0, 60);
    } else {
      key = Word(rng, 8, 64);
    }
    std::string name = (script ? "VBS." : "IRCWorm.") + Word(rng, 3, 12) + "." +
                       std::string(1, static_cast<char>('A' + rng() % 26));
    // Shape 3 keeps the ordinary key made above and only swaps the name for one without the
    // one-letter ending.
    if (shape == 3) name = "Kalamar." + Word(rng, 2, 5);
    r.push_back({key, name});
  }
  return r;
}

// Keys to look up: every record key, keys made of the parts of records,
// near misses and random text.
std::vector<std::string> MakeKeys(std::mt19937& rng, const SigRecords& records, int extra) {
  std::vector<std::string> keys;
  // With 1441 records the step is 1441 / 150 + 1 = 10, so 145 keys are sampled; with 13 records it
  // is 1 and all are taken.
  size_t step = records.size() / 150 + 1;  // a sample of the record keys
  for (size_t i = 0; i < records.size(); i += step) keys.push_back(records[i].first);
  // The stride can jump over the last record, which is the one that shows whether a lookup runs to
  // the end of the file.
  keys.push_back(records.back().first);
  for (int i = 0; i < extra; ++i) {
    const std::string& a = records[rng() % records.size()].first;
    const std::string& b = records[rng() % records.size()].first;
    size_t cut_a = a.find("//");
    size_t cut_b = b.find("//");
    // Left loses the "//" and right keeps it, so "AB//CD" and "E//FG" join to "AB//FG". A key
    // without "//" is used whole on either side.
    std::string left = cut_a == std::string::npos ? a : a.substr(0, cut_a);
    std::string right = cut_b == std::string::npos ? b : b.substr(cut_b);
    switch (rng() % 6) {
      case 0: keys.push_back(left + right); break;
      case 1: keys.push_back(Word(rng, 0, 3) + left + Word(rng, 0, 20) + right); break;
      case 2: keys.push_back(a.substr(0, a.size() / 2)); break;
      case 3: keys.push_back(a + "X"); break;
      case 4: keys.push_back(Word(rng, 0, 255)); break;
      default: keys.push_back(left + "//" + Word(rng, 0, 10)); break;
    }
    // Joined parts can outgrow the 255-character limit: case 1 can reach 3 + 255 + 20 + 255 = 533.
    if (keys.back().size() > 255) keys.back().resize(255);
  }
  keys.push_back("");
  return keys;
}

class SignatureImageTest : public ::testing::Test {
 protected:
  // Every key's lookup in File answers the same from the image as from a
  // reading of the file.
  void ExpectSameAnswers(const std::string& file, const std::vector<std::string>& keys) {
    fake_.AddFile("/sig/virscan.wsm", file);
    const ShortString path("/sig/virscan.wsm");
    SigFileImage image;
    FileIdentity id;
    // The identity is taken before loading because Load wants it with the path, and Holds is then
    // asked about the same pair.
    ASSERT_TRUE(fake_.Identify(path, &id));
    ASSERT_EQ(image.Load(path, id), SigFileImage::kLoaded);
    EXPECT_TRUE(image.Holds(path, id));
    // The same file is asked in both modes, so script keys also meet the non-script lookup and the
    // other way round.
    for (bool wsm : {true, false}) {
      for (const std::string& k : keys) {
        ShortString key(k.c_str(), k.size());
        ShortString read, held;
        SigLookupEnd read_end = ReadSigRecords(path, wsm, key, &read);
        SigLookupEnd held_end = image.Lookup(wsm, key, &held);
        // How the lookup ended is compared first. The names are compared only after kDone, so what
        // the other ends leave in them is not tested.
        ASSERT_EQ(static_cast<int>(held_end), static_cast<int>(read_end)) << k;
        if (read_end == SigLookupEnd::kDone) {
          ASSERT_EQ(Str(held), Str(read)) << "key " << k;
        }
      }
    }
    // Neither the load nor the many readings may leave a handle open.
    EXPECT_EQ(fake_.OpenFiles(), 0);
  }
  FakePlatform fake_;
};

TEST_F(SignatureImageTest, AnswersAsAReadingOfTheFileDoes) {
  // One generator with a fixed seed feeds all cases in turn, so adding or reordering cases changes
  // the data of those after it.
  std::mt19937 rng(7);
  struct Case {
    const char* what;
    int records;
    bool script;
  };
  const Case cases[] = {{"script file of full size", 1440, true},
                        {"IRC file of full size", 2220, false},
                        {"trojan list of full size", 2760, false},
                        {"small script file", 12, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SigRecords records = MakeRecords(rng, c.records, c.script);
    // The self-test record goes in before MakeKeys runs, so its key, at index 0, is among the
    // sampled ones.
    records.insert(records.begin(), SelfTestRecord());
    ExpectSameAnswers(BuildSigFile(records), MakeKeys(rng, records, 250));
  }
}

TEST_F(SignatureImageTest, BrokenFilesEndWhereAReadingEnds) {
  std::mt19937 rng(11);
  SigRecords records = MakeRecords(rng, 40, true);
  std::vector<std::string> lines;
  for (const auto& r : records) {
    lines.push_back(r.first);
    lines.push_back(SigNameLine(r.second));
  }
  std::vector<std::string> keys = MakeKeys(rng, records, 100);
  struct Case {
    const char* what;
    std::string file;
  };
  std::vector<std::string> bad = lines;
  // A record takes two lines, so index 41 = 2 * 20 + 1 is the name line of the record at index 20.
  bad[41] = "5AZZ";  // record 21's name line does not decode
  std::vector<std::string> odd = lines;
  odd.pop_back();  // the last record has no name line
  std::vector<std::string> gaps = lines;
  gaps.push_back("");
  gaps.push_back("");
  const Case cases[] = {
      {"a record that does not decode", BuildSigFileLines(bad)},
      {"a key line without a name line", BuildSigFileLines(odd)},
      {"empty lines at the end", BuildSigFileLines(gaps)},
      {"no records", BuildSigFileLines({})},
      {"wrong version", "header\nInternal DB Version 2.00 # \n" + lines[0] + "\n" + lines[1] + "\n"},
      {"empty file", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The keys come from the unbroken records, so they ask for records on both sides of the
    // damage.
    ExpectSameAnswers(c.file, keys);
  }
}

class SigLookupTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetScanState(); }
  std::string Lookup(const std::string& key) {
    return Str(GetSigVirusName("irc", ShortString(key.c_str()), 0, 0, false));
  }
  FakePlatform fake_;
};

TEST_F(SigLookupTest, FileIsReadOnceAndAgainWhenItChanges) {
  AddSigFile(fake_, "irc", BuildSigFile({{"K", "First.Name"}}));
  EXPECT_EQ(Lookup("K"), "First.Name");
  // The count is taken after the first lookup, so only later opens show up in the differences.
  int opens = fake_.OpenCount();
  EXPECT_EQ(Lookup("K"), "First.Name");
  EXPECT_EQ(Lookup("L"), "");
  EXPECT_EQ(fake_.OpenCount(), opens);  // answered from memory
  AddSigFile(fake_, "irc", BuildSigFile({{"K", "Second.Name"}, {"L", "Other"}}));
  EXPECT_EQ(Lookup("K"), "Second.Name");
  EXPECT_EQ(Lookup("L"), "Other");
  // Two lookups after the change cost one open between them.
  EXPECT_EQ(fake_.OpenCount(), opens + 1);
  // Without a way to tell a change, every lookup reads the file.
  fake_.SetIdentifyFiles(false);
  EXPECT_EQ(Lookup("L"), "Other");
  EXPECT_EQ(Lookup("K"), "Second.Name");
  // Two more lookups cost two more opens: 1 + 2 = 3.
  EXPECT_EQ(fake_.OpenCount(), opens + 3);
}

}  // namespace
