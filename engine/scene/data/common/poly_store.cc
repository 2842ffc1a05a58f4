/*
 * Keeps each element's level list in one map and the meshes themselves in another, joined by mesh
 * ids that are handed out in rising order and not reused. Add sorts the levels while it moves the
 * meshes in, so that GetMesh can stop at the first level that covers the request. Remove needs the
 * list to find the meshes, so the list goes last.
 */
#include "engine/scene/data/common/poly_store.h"

#include <algorithm>
#include <utility>

#include "engine/rendering/gl_managers/gl_resource_manager.h"
#include "engine/rendering/gl_managers/mesh_vbo_provider.h"
#include "engine/scene/data/common/processed_line.h"
#include "engine/util/dbg/log.h"

namespace corvane {

PolyStore::PolyStore(std::shared_ptr<GLResourceManager> gl_resources)
    : gl_resources_(std::move(gl_resources)) {
  lods_.max_load_factor(1.0f);
  meshes_.max_load_factor(1.0f);
}

PolyStore::~PolyStore() {
  // Meshes (and their buffers) first, then the lists, then the GL resources.
  meshes_.clear();
  lods_.clear();
}

void PolyStore::Add(std::unique_ptr<ProcessedLine> line) {
  if (lods_.count(line->id) != 0) {
    SLOG(kLogError, "poly store already holds element %s", line->id.ToString().c_str());
    return;
  }
  std::vector<LodEntry> entries;
  // A mesh without a coverage, or a coverage without a mesh, is left out.
  const size_t levels = std::min(line->meshes.size(), line->maxCoveragePercentages.size());
  entries.reserve(levels);
  for (size_t i = 0; i < levels; ++i) {
    const uint64_t mesh_id = next_mesh_id_++;
    std::unique_ptr<OptimizedMesh>& mesh = meshes_[mesh_id];
    mesh = std::move(line->meshes[i]);
    if (gl_resources_ && mesh) {
      if (!MeshVBOProvider::HasVBO(*mesh)) {
        // The buffer is made from the CPU arrays, so this has to come before ClearCpuData.
        gl_resources_->mesh_vbo_provider->GenVBO(mesh.get(), GL_STATIC_DRAW);
      }
      mesh->ClearCpuData();
    }
    const float coverage = line->maxCoveragePercentages[i];
    auto pos = entries.begin();
    while (pos != entries.end() && !(pos->coverage > coverage)) ++pos;
    // In a new store, coverages 0.5, 0.1, 1.0 end up as 0.1, 0.5, 1.0 with ids 2, 1, 3. Stopping
    // only at a strictly greater value puts equals after those already in.
    entries.insert(pos, LodEntry{coverage, mesh_id});
  }
  SLOG(kLogInfo, "polystore adding element id:%s, nLODS:%u", line->id.ToString().c_str(),
       static_cast<unsigned>(entries.size()));
  lods_[line->id] = std::move(entries);
}

void PolyStore::Remove(ElementId id) {
  auto it = lods_.find(id);
  if (it == lods_.end()) {
    SLOG(kLogWarning, "poly store couldn't find element %s for removal", id.ToString().c_str());
    return;
  }
  for (const LodEntry& entry : it->second) meshes_.erase(entry.mesh_id);
  lods_.erase(it);
}

bool PolyStore::GetMesh(ElementId id, float coverage, OptimizedMesh** mesh) const {
  *mesh = nullptr;
  auto it = lods_.find(id);
  if (it == lods_.end() || it->second.empty()) return false;
  const std::vector<LodEntry>& entries = it->second;
  const LodEntry* chosen = &entries.back();
  for (const LodEntry& entry : entries) {
    // NaN qualifies for no entry, so it gets the last level.
    if (entry.coverage >= coverage) {
      chosen = &entry;
      break;
    }
  }
  auto mesh_it = meshes_.find(chosen->mesh_id);
  if (mesh_it == meshes_.end()) return false;
  *mesh = mesh_it->second.get();
  // A null mesh passed to Add still has an entry, and a request that lands on it fails here.
  return *mesh != nullptr;
}

const std::vector<PolyStore::LodEntry>* PolyStore::Lods(ElementId id) const {
  auto it = lods_.find(id);
  return it == lods_.end() ? nullptr : &it->second;
}

}  // namespace corvane
