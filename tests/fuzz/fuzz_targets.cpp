/*
 * Feeds raw fuzz input to the scanner's entry points on an in-memory platform. Most targets build
 * a Scene, which supplies signature files and a reset scan state, then put the input in place as a
 * file, a list or arguments and make the scanner calls through Scene::Run, so a program end comes
 * back to the target. The identification target needs no scan state and works on a bare
 * FakePlatform. The scanner keeps its options and state in globals, so the Scene must exist before
 * a target sets any of them.
 */
#include "fuzz_targets.h"

#include <cstring>
#include <string>
#include <vector>

#include "engines/executable/qdx_troj.h"
#include "engines/script/signature_db.h"
#include "scanner/check_file.h"
#include "scanner/identify_chain.h"
#include "scanner/scan_modes.h"
#include "scanner/scan_state.h"
#include "scanner/scanner_test_util.h"
#include "support/build_flavour.h"
#include "support/kommando.h"
#include "testlib/fake_platform.h"
#include "testlib/sigfile_builder.h"

// The names are also the directory names under which the replay test looks for kept inputs, so
// renaming an entry means renaming its directories. An entry short of kFuzzTargetCount would leave
// a null function pointer at the end.
const FuzzTarget kFuzzTargets[kFuzzTargetCount] = {
    {"check_file", FuzzCheckFile},         {"check_two_files", FuzzCheckTwoFiles},
    {"identify", FuzzIdentify},            {"signature_file", FuzzSignatureFile},
    {"trojan_list", FuzzTrojanList},       {"list_file", FuzzListFile},
    {"command_line", FuzzCommandLine},
};

namespace {

std::string AsString(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// A fake platform with the starter signature files and an empty trojan
// list in the working directory, and a scan state as the main program
// leaves it before the scans.
struct Scene {
  FakePlatform fake;
  Scene() {
    fake.SetCwd(WorkPath(""));
    ResetScanState();
    // The file texts are static because a fuzzer calls the targets over and over in one process;
    // they are built once and added to each new platform.
    static const std::string irc = BuildSigFile({SelfTestRecord(), {"MIRC-TEST-KEY", "Fuzz.Irc"}});
    static const std::string wsm = BuildSigFile({SelfTestRecord(), {"VBS-TEST-KEY", "Fuzz.Vbs"}});
    static const std::string trj = BuildSigFile({});
    AddSigFile(fake, "irc", irc);
    AddSigFile(fake, "wsm", wsm);
    AddSigFile(fake, "trj", trj);
  }
  // The destructor's body runs before the member fake is destroyed, so the state is released while
  // the platform still exists.
  ~Scene() { ReleaseScanState(); }
  // Runs F; a program end comes back as a return.
  template <typename F>
  void Run(F f) {
    fake.ExpectExit(f);
  }
};

const char* const kExtensions[] = {".com", ".exe", ".vbs", ".htm", ".js", ".ini",
                                   ".bat", ".txt", ".wbt", ".csc", ".mrc", ""};
constexpr int kExtensionCount = sizeof(kExtensions) / sizeof(kExtensions[0]);

// Checks the files of Contents in order, with the options of Flags.
void CheckFiles(uint8_t flags, const std::vector<std::string>& contents) {
  Scene scene;
  // The options are set after the Scene is made, since its constructor resets the scan state.
  AllFiles = (flags & 0x01) != 0;
  Heur = (flags & 0x02) != 0;
  TrojanInit();
  for (size_t i = 0; i < contents.size(); ++i) {
    // Bits 0 and 1 are the options and the rest pick the extension: flags 0x0B sets both options
    // and 0x0B >> 2 = 2 gives ".vbs". The index keeps the names of two files apart.
    std::string name = WorkPath("f" + std::to_string(i) + kExtensions[(flags >> 2) % kExtensionCount]);
    scene.fake.AddFile(name, contents[i]);
    // A Run for each file lets the second be checked even if the first ends the program.
    scene.Run([&] { CheckFile(ShortString(name.c_str()), static_cast<int64_t>(contents[i].size())); });
  }
}

}  // namespace

int FuzzCheckFile(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  CheckFiles(data[0], {AsString(data + 1, size - 1)});
  return 0;
}

int FuzzCheckTwoFiles(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::string rest = AsString(data + 1, size - 1);
  size_t cut = rest.find("\xFF\xFE");
  if (cut == std::string::npos) cut = rest.size() / 2;
  // The two marker bytes belong to neither file. The test keeps substr from throwing: one byte
  // without a marker gives cut 0, and 0 + 2 is past the end, so the second file is empty.
  std::string second = cut + 2 <= rest.size() ? rest.substr(cut + 2) : std::string();
  CheckFiles(data[0], {rest.substr(0, cut), second});
  return 0;
}

int FuzzIdentify(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  static einkilo buf;
  // The buffer is static and would otherwise carry bytes of the last input into this one, and a
  // finding could not be replayed alone.
  std::memset(buf, 0, sizeof(buf));
  size_t n = size - 4 < sizeof(buf) ? size - 4 : sizeof(buf);
  std::memcpy(buf, data + 4, n);
  const ChainStep& step = kIdentifyChain[data[0] % kIdentifyChainSteps];
  // The count is read low byte first, so 0x34 0x12 is 4660 before the modulus, which keeps it
  // within 0 to kEntryBufSize. It does not depend on n, so it may cover zeros after the input.
  uint16_t entry_len = static_cast<uint16_t>((data[1] | (data[2] << 8)) % (kEntryBufSize + 1));
  bool heur = (data[3] & 1) != 0;
  FakePlatform fake;
  fake.ExpectExit([&] {
    // A chain step may lack either function. The test sees the buffer as the routine left it.
    if (step.routine) step.routine(buf, entry_len, heur);
    if (step.test) step.test(buf);
  });
  return 0;
}

int FuzzSignatureFile(const uint8_t* data, size_t size) {
  std::string file = AsString(data, size);
  Scene scene;
  // Added after the Scene is made, so the input replaces the starter files of the same names.
  AddSigFile(scene.fake, "wsm", file);
  AddSigFile(scene.fake, "irc", file);
  scene.Run([] { VerifySignatureFiles(); });
  // Keys from the input's own lines, exact and partial.
  size_t at = 0;
  // At most the first four lines serve as keys, each cut to 200 characters, which bounds the work
  // for one input.
  for (int i = 0; i < 4 && at < file.size(); ++i) {
    size_t end = file.find('\n', at);
    if (end == std::string::npos) end = file.size();
    std::string key = file.substr(at, end - at < 200 ? end - at : 200);
    for (const char* ext : {"wsm", "irc"})
      scene.Run([&] {
        GetSigVirusName(ext, ShortString(key.c_str()), static_cast<int32_t>(size),
                        static_cast<uint16_t>(i * 7), (i & 1) != 0);
      });
    at = end + 1;
  }
  return 0;
}

int FuzzTrojanList(const uint8_t* data, size_t size) {
  Scene scene;
  AddSigFile(scene.fake, "trj", AsString(data, size));
  scene.Run([] { TrojanInit(); });
  uint8_t head[33] = {0};
  // At most 32 of the 33 bytes are filled, so a zero always follows the copied bytes.
  std::memcpy(head, data, size < 32 ? size : 32);
  scene.Run([&] { CheckTrojanList(head); });
  // Reached even when one of the runs above ended the program, because Run returns.
  TrojanDone();
  return 0;
}

int FuzzListFile(const uint8_t* data, size_t size) {
  Scene scene;
  // The length 3 is needed because the literal holds NUL bytes and would otherwise stop after the
  // first byte.
  scene.fake.AddFile(WorkPath("a.com"), std::string("\xE9\x00\x00", 3) + std::string(61, '\x90'));
  scene.fake.AddFile(WorkPath("b.vbs"), "MsgBox \"hello\"\nWScript.Echo 1\n" + std::string(20, ' '));
  scene.fake.AddFile(WorkPath("list.txt"), AsString(data, size));
  scene.Run([] { TrojanInit(); });
  scene.Run([] { ScanListFile(ShortString(WorkPath("list.txt").c_str())); });
  return 0;
}

int FuzzCommandLine(const uint8_t* data, size_t size) {
  std::vector<std::string> words;
  std::string cur;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      words.push_back(cur);
      cur.clear();
    } else {
      cur += static_cast<char>(data[i]);
    }
  }
  // The last word has no NUL after it. Pushing it here also means words is never empty, so
  // words[0] and words.begin() + 1 are valid even for empty input.
  words.push_back(cur);
  Scene scene;
  std::vector<std::string> args = {kDosBuild ? "C:\\BIN\\ZERKON.EXE" : "/bin/zerkon"};
  args.insert(args.end(), words.begin() + 1, words.end());
  scene.fake.SetArgs(args);
  scene.fake.SetEnv(kDosBuild ? "ZERKON" : "zerkon", words[0]);
  // Declared outside the Run so that it can still be released after Init has ended the program.
  TKommandoZeile cl;
  scene.Run([&] {
    cl.Init();
    cl.FirstPath();
    cl.HasDrives();
    for (const char* opt : {"?", "help", "Log", "File", "List", "Del", "Heur", "All", "cde"}) {
      cl.HasOption(opt);
      cl.GetOptionString(opt);
      cl.GetOptionInt(opt);
    }
    for (uint8_t i = 0; i <= cl.ParamCount + 1; ++i) {
      cl.GetParam(i);
      cl.GetString(i);
    }
    GetVideoMode();
  });
  // The hidden mode ends the program inside Init, with the line made.
  if (cl.ParamS) cl.Done();
  return 0;
}
