#ifndef CORVANE_ENGINE_SCENE_DATA_COMMON_POLY_STORE_H_
#define CORVANE_ENGINE_SCENE_DATA_COMMON_POLY_STORE_H_

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/geometry/mesh/mesh.h"
#include "engine/util/element_id.h"

namespace corvane {

class GLResourceManager;
class ProcessedLine;

// The level-of-detail meshes of every element in the scene, with their vertex buffers.
// With GL resources each mesh gets its buffer when it is stored and keeps only the GPU
// copy of its geometry; without them the meshes keep their CPU data. Main thread only.
class PolyStore {
 public:
  // One level of detail: it serves coverages up to `coverage`.
  struct LodEntry {
    float coverage;
    uint64_t mesh_id;
  };

  explicit PolyStore(std::shared_ptr<GLResourceManager> gl_resources);
  ~PolyStore();
  PolyStore(const PolyStore&) = delete;
  PolyStore& operator=(const PolyStore&) = delete;

  // Takes the line's meshes over, kept in ascending order of coverage (levels of equal
  // coverage in the line's order). The scene graph passes only lines with at least one
  // level, for ids the store does not hold.
  void Add(std::unique_ptr<ProcessedLine> line);
  // Forgets the element and destroys its meshes.
  void Remove(ElementId id);
  // The first level whose coverage is at least `coverage`, else the last one (also for
  // NaN). The mesh stays owned by the store until the element is removed.
  bool GetMesh(ElementId id, float coverage, OptimizedMesh** mesh) const;

  // The element's levels, lowest coverage first; null when the store does not hold it.
  const std::vector<LodEntry>* Lods(ElementId id) const;

 private:
  std::shared_ptr<GLResourceManager> gl_resources_;
  uint64_t next_mesh_id_ = 1;
  std::unordered_map<ElementId, std::vector<LodEntry>> lods_;
  std::unordered_map<uint64_t, std::unique_ptr<OptimizedMesh>> meshes_;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_SCENE_DATA_COMMON_POLY_STORE_H_
