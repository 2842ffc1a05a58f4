// libFuzzer entry for the stored element readers: any byte string, read as an element
// bundle or as a stroke's input points, must be refused cleanly or give data within the
// readers' promises. Built by scripts/fuzz.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "test_support/element_data_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!corvane::testing::ReadElementDataKeepsPromises(data, size)) abort();
  return 0;
}
