/*
 * Picks a hit-test index for each new line and later swaps in better ones as background work
 * finishes. CreateIndex answers at once, if need be with a shared coarse square, while a pushed
 * task holds a weak reference through which its result comes back. Finished work enters by
 * SetElementIndex for one element or by SetTextureIndex for those showing a texture, and both
 * forward it to the scene graph. Texture load and eviction events maintain the per-URI cache that
 * CreateIndex consults before it looks at the coarse flag.
 */
#include "engine/geometry/spatial/spatial_index_factory.h"

#include <utility>
#include <vector>

#include "engine/geometry/spatial/rtree.h"
#include "engine/geometry/spatial/rtree_creator.h"
#include "engine/geometry/spatial/texture_rtree_creator.h"
#include "engine/rendering/gl_managers/gl_resource_manager.h"
#include "engine/scene/data/common/processed_line.h"
#include "engine/scene/graph/scene_graph.h"
#include "engine/util/dbg/errors.h"
#include "engine/util/dbg/log.h"

namespace corvane {
namespace spatial {

SpatialIndexFactory::SpatialIndexFactory(std::shared_ptr<settings::Flags> flags,
                                         std::shared_ptr<ITaskRunner> task_runner,
                                         std::shared_ptr<GLResourceManager> gl_resources)
    : flags_(std::move(flags)),
      task_runner_(std::move(task_runner)),
      gl_resources_(std::move(gl_resources)) {
  texture_index_cache_.max_load_factor(1.0f);
  // The manager gets a raw pointer to this object, so the destructor has to take it back.
  if (TextureManager* textures = texture_manager()) textures->AddListener(this);
}

SpatialIndexFactory::~SpatialIndexFactory() {
  if (TextureManager* textures = texture_manager()) textures->RemoveListener(this);
}

TextureManager* SpatialIndexFactory::texture_manager() const {
  return gl_resources_ ? gl_resources_->texture_manager.get() : nullptr;
}

bool SpatialIndexFactory::CoarseOnly() const {
  return flags_ && flags_->GetFlag(settings::Flag::kCoarseHitTesting);
}

void SpatialIndexFactory::SetSceneGraph(SceneGraph* scene_graph) { scene_graph_ = scene_graph; }

std::shared_ptr<SpatialIndex> SpatialIndexFactory::CreateIndex(const ProcessedLine& line) {
  // The first level of detail with the largest coverage: the one whose unpacking matrix
  // became the line's transform.
  const OptimizedMesh* m = nullptr;
  float max_coverage = -1.0f;
  for (size_t i = 0; i < line.meshes.size() && i < line.maxCoveragePercentages.size(); ++i) {
    // The strict comparison keeps the earlier level on a tie: coverages 0.5, 1.0, 1.0 select the
    // second. Starting from -1 lets a level with coverage 0 win when nothing larger exists, and
    // empty mesh slots are skipped.
    if (line.meshes[i] && line.maxCoveragePercentages[i] > max_coverage) {
      m = line.meshes[i].get();
      max_coverage = line.maxCoveragePercentages[i];
    }
  }
  if (m == nullptr) {
    SLOG(kLogError, "cannot index line %s without a level of detail: using a coarse index",
         line.id.ToString().c_str());
    return CoarseIndex(NoShader);
  }

  TextureManager* textures = texture_manager();
  // This lookup precedes the coarse check, so a cached traced index is used even while coarse
  // hit-testing is on. On a cache miss the line gets an index of its own, which SetTextureIndex
  // can replace later.
  if (m->texture && textures) {
    TextureInfo info = *m->texture;
    Texture* texture = nullptr;
    if (textures->GetTexture(info, &texture) && texture && texture->params().hit_test_by_alpha) {
      auto it = texture_index_cache_.find(info.uri);
      if (it != texture_index_cache_.end()) return it->second;
    }
  }

  if (CoarseOnly()) return CoarseIndex(m->type);

  // Three indices make a triangle, so two triangles give 6 and are built here; three give 9 and go
  // to a task.
  if (m->idx.size() <= 6) return std::make_shared<RTree>(*m);

  task_runner_->PushTask(std::make_shared<RTreeCreator>(weak_from_this(), line.id, *m));
  return CoarseIndex(m->type);
}

std::shared_ptr<SpatialIndex> SpatialIndexFactory::CoarseIndex(ShaderType type) {
  for (const auto& entry : coarse_indices_) {
    if (entry.first == type) return entry.second;
  }
  coarse_indices_.emplace_back(type, MakeCoarseIndex(type));
  return coarse_indices_.back().second;
}

std::shared_ptr<SpatialIndex> SpatialIndexFactory::MakeCoarseIndex(ShaderType type) {
  const float m = GetMaxCoordinateForFormat(VertFormatForShaderType(type));
  Mesh mesh;
  for (glm::vec2 p : {glm::vec2(0, 0), glm::vec2(m, 0), glm::vec2(m, m), glm::vec2(0, m)}) {
    vertex v;
    v.position = p;
    v.color = glm::vec4(1, 1, 1, 1);
    mesh.verts.push_back(v);
  }
  mesh.idx = {0, 1, 2, 0, 2, 3};
  const OptimizedMesh packed(type, mesh);
  return std::make_shared<RTree>(packed);
}

void SpatialIndexFactory::OnTextureLoaded(const TextureInfo& loaded) {
  if (CoarseOnly()) return;
  TextureManager* textures = texture_manager();
  if (textures == nullptr) return;
  TextureInfo info = loaded;
  Texture* texture = nullptr;
  CV_EXPECT(gl_resources_->texture_manager->GetTexture(info, &texture));
  if (texture == nullptr || !texture->params().hit_test_by_alpha) return;
  task_runner_->PushTask(
      std::make_shared<TextureRTreeCreator>(weak_from_this(), info.uri, *texture));
}

void SpatialIndexFactory::OnTextureEvicted(const TextureInfo& info) {
  if (CoarseOnly()) return;
  texture_index_cache_.erase(info.uri);
  ApplyTextureIndex(info.uri, CoarseIndex(Textured));
}

void SpatialIndexFactory::SetTextureIndex(const std::string& uri,
                                          const std::shared_ptr<SpatialIndex>& index) {
  if (CoarseOnly()) return;
  // Nothing was traced: the elements keep the indices they have, and nothing is cached
  // that a later element could be given (the scene dereferences every index).
  if (!index) return;
  // Assigning overwrites the entry of an earlier load, so a reloaded texture does not keep its old
  // shape.
  texture_index_cache_[uri] = index;
  ApplyTextureIndex(uri, index);
}

void SpatialIndexFactory::ApplyTextureIndex(const std::string& uri,
                                            const std::shared_ptr<SpatialIndex>& index) {
  if (scene_graph_ == nullptr || !index) return;
  std::vector<ElementId> ids;
  scene_graph_->GetElementIds(kVisibilityAll, &ids);
  std::vector<ElementId> showing;
  for (ElementId id : ids) {
    std::string element_uri;
    if (scene_graph_->GetTextureUri(id, &element_uri) && element_uri == uri) {
      showing.push_back(id);
    }
  }
  // The same index is repeated for each match, parallel to the ids, so the scene graph receives
  // the change in a single call.
  std::vector<std::shared_ptr<SpatialIndex>> indices(showing.size(), index);
  scene_graph_->SetSpatialIndices(showing, indices);
}

// The coarse flag is not consulted here, so a tree whose task was pushed before the flag was set
// still reaches its element.
void SpatialIndexFactory::SetElementIndex(ElementId id, std::shared_ptr<SpatialIndex> index) {
  // A scene graph that has gone away takes nothing.
  if (scene_graph_ == nullptr || !index) return;
  scene_graph_->SetSpatialIndex(id, std::move(index));
}

}  // namespace spatial
}  // namespace corvane
