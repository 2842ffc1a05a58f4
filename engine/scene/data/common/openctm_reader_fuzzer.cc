// libFuzzer entry for the mesh blob reader: any byte string must be refused cleanly or
// give a mesh within the reader's promises. Built by scripts/fuzz.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "test_support/mesh_blob_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!corvane::testing::ReadMeshBlobKeepsPromises(data, size)) abort();
  return 0;
}
