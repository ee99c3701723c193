// The libFuzzer entry of one target; ZERKON_FUZZ_TARGET names its function.
#include "fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return ZERKON_FUZZ_TARGET(data, size);
}
