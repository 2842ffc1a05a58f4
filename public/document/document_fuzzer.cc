// libFuzzer entry for the document side of snapshots: any byte string, loaded as a
// snapshot on a whole engine, saved, extracted, cleared, undone, redone and replayed as
// a mutation packet, keeps the document, the scene and the announced changes in step.
// Built by scripts/fuzz.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "test_support/document_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!corvane::testing::DocumentRoundTripsKeepPromises(data, size)) abort();
  return 0;
}
