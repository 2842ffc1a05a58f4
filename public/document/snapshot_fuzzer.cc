// libFuzzer entry for snapshots coming back from the page: any byte string, loaded as a
// snapshot into a single-user document, must load, save and reload the same way, and
// undo and redo everything it holds while the document stays consistent. Built by
// scripts/fuzz.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "test_support/snapshot_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!corvane::testing::LoadSnapshotAndReplayKeepsPromises(data, size)) abort();
  return 0;
}
