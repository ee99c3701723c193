// Replays every kept fuzz input (the seed corpus and the inputs that once
// failed) through its target, so a fault found by fuzzing stays fixed.
#include <dirent.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_targets.h"

namespace {

std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> out;
  DIR* d = opendir(dir.c_str());
  if (!d) return out;
  while (dirent* e = readdir(d))
    if (e->d_name[0] != '.') out.push_back(dir + "/" + e->d_name);
  closedir(d);
  return out;
}

TEST(FuzzReplay, EveryKeptInputRunsCleanly) {
  int replayed = 0;
  for (const FuzzTarget& t : kFuzzTargets) {
    for (const char* kind : {"corpus", "regressions"}) {
      for (const std::string& path : FilesIn(std::string(ZERKON_FUZZ_DIR) + "/" + kind + "/" + t.name)) {
        SCOPED_TRACE(path);
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        std::string data = s.str();
        EXPECT_EQ(t.run(reinterpret_cast<const uint8_t*>(data.data()), data.size()), 0);
        ++replayed;
      }
    }
  }
  EXPECT_GT(replayed, 0);
}

}  // namespace
