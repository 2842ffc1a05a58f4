// libFuzzer entry for the path and bundle converters: any byte string, read as a path or
// as an element bundle, must be refused cleanly or convert into a sound element. Built by
// scripts/fuzz.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/processing/element_converters/element_converter_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!corvane::testing::ConvertElementKeepsPromises(data, size)) abort();
  return 0;
}
