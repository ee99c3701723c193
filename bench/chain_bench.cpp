// Measures the identification chain's cost per file: every step run over
// many entry-code buffers (random bytes, zeros, and slices of real program
// files), with heuristics off and on. Prints nanoseconds per buffer.
// Usage: chain_bench [FILE...]   (files to slice; default: this program)
#include <stdint.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "scanner/identify_chain.h"
#include "support/short_string.h"

namespace {

struct Sample {
  std::vector<uint8_t> bytes;  // kEntryBufSize bytes
  uint16_t len;
};

std::vector<Sample> RandomSamples(int n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<Sample> out;
  for (int i = 0; i < n; ++i) {
    Sample s{std::vector<uint8_t>(kEntryBufSize), static_cast<uint16_t>(rng() % kEntryBufSize + 1)};
    for (uint8_t& b : s.bytes) b = static_cast<uint8_t>(rng());
    out.push_back(std::move(s));
  }
  return out;
}

std::vector<Sample> FileSamples(const std::vector<std::string>& files, int n) {
  std::vector<Sample> out;
  for (const std::string& f : files) {
    struct stat st;
    if (stat(f.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;  // directories, devices
    std::ifstream in(f, std::ios::binary);
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (data.size() < 64) continue;
    for (int i = 0; i < n; ++i) {
      size_t at = (data.size() / static_cast<size_t>(n)) * static_cast<size_t>(i);
      Sample s{std::vector<uint8_t>(kEntryBufSize), 0};
      size_t take = std::min<size_t>(kEntryBufSize, data.size() - at);
      std::memcpy(s.bytes.data(), data.data() + at, take);
      s.len = static_cast<uint16_t>(take);
      out.push_back(std::move(s));
    }
  }
  return out;
}

// Nanoseconds per buffer for the whole chain over Samples, repeated until
// at least a quarter of a second has passed.
double NanosPerBuffer(const std::vector<Sample>& samples, bool heur) {
  static einkilo buf;
  const ShortString name("bench.com");
  long runs = 0;
  volatile int sink = 0;
  auto start = std::chrono::steady_clock::now();
  double copy_ns = 0;
  for (;;) {
    for (const Sample& s : samples) {
      std::memcpy(buf, s.bytes.data(), kEntryBufSize);  // a step may rewrite it
      ShortString r = RunIdentifyChain(kIdentifyChain, kIdentifyChainSteps, name, buf, s.len, heur);
      sink = sink + r.length();
      ++runs;
    }
    double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    if (ns > 2.5e8) {
      // Take off the cost of the copy alone.
      auto c0 = std::chrono::steady_clock::now();
      for (long i = 0; i < runs; ++i) {
        std::memcpy(buf, samples[static_cast<size_t>(i) % samples.size()].bytes.data(), kEntryBufSize);
        sink = sink + buf[i % kEntryBufSize];
      }
      copy_ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - c0).count();
      return (ns - copy_ns) / static_cast<double>(runs);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> files(argv + 1, argv + argc);
  if (files.empty()) files.push_back(argv[0]);
  struct Set {
    const char* what;
    std::vector<Sample> samples;
  } sets[] = {
      {"random bytes", RandomSamples(2000, 1)},
      {"zeros", {Sample{std::vector<uint8_t>(kEntryBufSize), kEntryBufSize}}},
      {"slices of program files", FileSamples(files, 200)},
  };
  std::printf("%-26s %14s %14s\n", "buffers", "ns/file", "ns/file -heur");
  for (const Set& s : sets) {
    if (s.samples.empty()) continue;
    std::printf("%-26s %14.0f %14.0f\n", s.what, NanosPerBuffer(s.samples, false),
                NanosPerBuffer(s.samples, true));
  }
  return 0;
}
