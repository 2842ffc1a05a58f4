#ifndef CORVANE_ENGINE_GEOMETRY_SPATIAL_SPATIAL_INDEX_FACTORY_H_
#define CORVANE_ENGINE_GEOMETRY_SPATIAL_SPATIAL_INDEX_FACTORY_H_

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/geometry/mesh/vertex_types.h"
#include "engine/geometry/spatial/spatial_index.h"
#include "engine/processing/runner/task_runner.h"
#include "engine/rendering/gl_managers/texture_manager.h"
#include "engine/settings/flags.h"
#include "engine/util/element_id.h"

namespace corvane {

class GLResourceManager;

namespace spatial {

// Decides which hit-test index each new element gets: a texture's traced index when one
// is cached, a coarse index (the element's bounding square) while precise hit-testing is
// off, a triangle R-tree at once for meshes of at most two triangles, and otherwise a
// coarse index now and the R-tree built on the worker thread later. Keeps one traced
// index per texture marked for alpha hit-testing. Main thread only; must be owned by a
// shared pointer, since its tasks refer to it weakly.
class SpatialIndexFactory : public SpatialIndexFactoryInterface,
                            public TextureListener,
                            public std::enable_shared_from_this<SpatialIndexFactory> {
 public:
  // `gl_resources` may be empty where there is no GL: textures are then never looked up.
  SpatialIndexFactory(std::shared_ptr<settings::Flags> flags,
                      std::shared_ptr<ITaskRunner> task_runner,
                      std::shared_ptr<GLResourceManager> gl_resources);
  ~SpatialIndexFactory() override;

  void SetSceneGraph(SceneGraph* scene_graph) override;
  std::shared_ptr<SpatialIndex> CreateIndex(const ProcessedLine& line) override;

  void OnTextureLoaded(const TextureInfo& loaded) override;
  void OnTextureEvicted(const TextureInfo& info) override;

  // The square from (0, 0) to the largest packed coordinate of the type's format: the
  // bounding rectangle of any element of that type in its index space.
  static std::shared_ptr<SpatialIndex> MakeCoarseIndex(ShaderType type);

  // Keeps the traced index of a texture and gives it to the elements showing it. An
  // empty index (nothing traced) is ignored.
  void SetTextureIndex(const std::string& uri, const std::shared_ptr<SpatialIndex>& index);
  void ApplyTextureIndex(const std::string& uri, const std::shared_ptr<SpatialIndex>& index);
  // Gives an element its finished index.
  void SetElementIndex(ElementId id, std::shared_ptr<SpatialIndex> index);

 private:
  bool CoarseOnly() const;
  TextureManager* texture_manager() const;
  // The coarse index of the type, made once: it is immutable, so every element of the
  // type shares it until its own index arrives.
  std::shared_ptr<SpatialIndex> CoarseIndex(ShaderType type);

  std::shared_ptr<settings::Flags> flags_;
  std::shared_ptr<ITaskRunner> task_runner_;
  std::shared_ptr<GLResourceManager> gl_resources_;
  SceneGraph* scene_graph_ = nullptr;
  std::unordered_map<std::string, std::shared_ptr<SpatialIndex>> texture_index_cache_;
  std::vector<std::pair<ShaderType, std::shared_ptr<SpatialIndex>>> coarse_indices_;
};

}  // namespace spatial
}  // namespace corvane

#endif  // CORVANE_ENGINE_GEOMETRY_SPATIAL_SPATIAL_INDEX_FACTORY_H_
