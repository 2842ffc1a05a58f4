// libFuzzer entry for the page-script line parser: any byte string must be refused
// with a reason or give a line within the parser's promises. Built by scripts/fuzz.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/host/script_line_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!kxhost::ParseScriptLineKeepsPromises(data, size)) abort();
  return 0;
}
