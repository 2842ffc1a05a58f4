#ifndef CORVANE_TEST_SUPPORT_MESH_BLOB_FUZZ_H_
#define CORVANE_TEST_SUPPORT_MESH_BLOB_FUZZ_H_

#include <cstddef>
#include <cstdint>

namespace corvane {

class OptimizedMesh;

namespace testing {

// Reads `data` as the mesh blob of a level of detail, as a vertex-coloured, a
// solid-colour and a textured stroke. Each read must either fail or give a mesh that
// keeps the reader's promises: 1 to 28000 vertices, whole triangles, every index below
// the vertex count, positions in [0, 4096), colours and texture coordinates in [0, 1],
// a texture uri of at most 1024 bytes. False when a read broke one of them.
// Each read straight into the packed form must succeed exactly when the read into a
// mesh does, and then give the same packed mesh, bit for bit.
// The fuzz target and the corpus test share this entry.
bool ReadMeshBlobKeepsPromises(const uint8_t* data, size_t size);

// True when the two packed meshes hold the same bits: type, indices, packed entries,
// texture uri, matrix and colours.
bool SamePackedMesh(const OptimizedMesh& a, const OptimizedMesh& b);

}  // namespace testing
}  // namespace corvane

#endif  // CORVANE_TEST_SUPPORT_MESH_BLOB_FUZZ_H_
