// libFuzzer target: a table's re-index marker, met by a writer's open and append.
#include "tests/fuzz/XbaseFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  xbfuzz::RunMarkerInput(data, size, xbfuzz::ScratchDir());
  return 0;
}
