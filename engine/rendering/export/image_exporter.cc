/*
 * Renders a world rectangle to an RGBA image off screen in one blocking call. The pixel size is
 * settled first, because the camera, the partition renderer and the target all take it. The
 * elements in view are then drawn in rounds by the partition renderer until it reports completion,
 * and that result is composited into a cleared target, over the page background if asked, and read
 * back. The fingerprint is gathered separately, from the whole scene and not just the rectangle.
 */
#include "engine/rendering/export/image_exporter.h"

#include <algorithm>
#include <utility>

#include "engine/camera/camera.h"
#include "engine/rendering/background_renderer.h"
#include "engine/rendering/baseGL/render_target.h"
#include "engine/rendering/compositing/single_partition_renderer.h"
#include "engine/rendering/gl_managers/gl_resource_manager.h"
#include "engine/scene/graph/region_query.h"
#include "engine/scene/graph/scene_graph.h"
#include "engine/util/dbg/errors.h"
#include "engine/util/dbg/log.h"
#include "public/fingerprint/fingerprint.h"

namespace corvane {

bool ImageExporter::Render(uint32_t max_dimension, const rect& world_bounds,
                           std::shared_ptr<GLResourceManager> gl_resources,
                           std::shared_ptr<PageBounds> page_bounds,
                           std::shared_ptr<WallClockInterface> clock, SceneGraph* scene_graph,
                           double frame_time, bool with_background, ExportedImage* result) {
  GLint max_texture_size = 0;
  gl_resources->graphics_manager->GetIntegerv(GL_MAX_TEXTURE_SIZE, &max_texture_size);
  // Checked before the cast below: a negative value would turn into a huge unsigned limit, and
  // zero would leave no usable size.
  CV_EXPECT(max_texture_size > 0);
  const uint32_t limit = std::min<uint32_t>(static_cast<uint32_t>(max_texture_size), 4096);
  uint32_t size = max_dimension;
  if (limit < max_dimension) {
    SLOG(kLogWarning, "Requested image size was larger than max texture size");
    size = limit;
  }

  const float aspect = world_bounds.AspectRatio();
  float w;
  float h;
  // The longer side gets the full size. Bounds of 200 by 100 have aspect 2, so a size of 64 gives
  // 64 by 32; bounds of 100 by 200 give 32 by 64.
  if (aspect <= 1) {
    w = static_cast<float>(size) * aspect;
    h = static_cast<float>(size);
  } else {
    w = static_cast<float>(size);
    h = static_cast<float>(size) * (1 / aspect);
  }
  // Truncated toward zero; a side under one pixel (or a NaN aspect) gets one pixel, so
  // that the camera and the read-back always have an area.
  auto side = [](float v) -> uint32_t {
    if (!(v >= 1)) return 1;
    return static_cast<uint32_t>(std::min(v, 4096.0f));
  };
  result->width = side(w);
  result->height = side(h);
  SLOG(kLogHost, "Creating image: widthPx: %u, heightPx: %u, world bounds: %s", result->width,
       result->height, world_bounds.ToString().c_str());

  const glm::ivec2 pixels(static_cast<int>(result->width), static_cast<int>(result->height));
  Camera camera;
  camera.SetScreenDim(glm::vec2(pixels));
  if (!camera.CanShowWorldWindow(world_bounds)) {
    SLOG(kLogError, "Cannot export an image of an unusable world window.");
    *result = ExportedImage();
    return false;
  }
  camera.SetWorldWindow(world_bounds);

  SinglePartitionRenderer renderer(clock, gl_resources);

  Fingerprinter fingerprinter;
  std::vector<ElementId> ids;
  scene_graph->GetElementIds(kVisibilityAll, &ids);
  for (ElementId id : ids) {
    const ElementMetadata metadata = scene_graph->GetElementMetadata(id);
    fingerprinter.Add(metadata.uuid, metadata.transform);
  }
  result->fingerprint = fingerprinter.GetFingerprint();

  PartitionData partition;
  partition.id = 1;
  partition.ids.reserve(ids.size());
  RegionQuery view;
  // Asks for the camera's own window, not world_bounds, since truncating a side can shift the
  // aspect slightly: bounds of 3 by 1 at size 1000 become 1000 by 333 pixels.
  view.region = camera.WorldWindow();
  view.visibility = kVisibilityAll;
  scene_graph->ElementsInRegion(view, &partition.ids);
  renderer.AssignPartition(partition);
  renderer.Resize(pixels);
  // Every update draws at least one element, so this many rounds always finish; the
  // bound only matters for a view that never settles (bounds that are not numbers).
  const size_t max_rounds = partition.ids.size() + 16;
  for (size_t round = 0; renderer.GetState() != kComplete && round < max_rounds; ++round) {
    renderer.Update(Deadline::FromNow(clock, 1.0), camera, *scene_graph, frame_time);
  }
  if (renderer.GetState() != kComplete) {
    SLOG(kLogError, "image export could not finish drawing for world bounds %s",
         world_bounds.ToString().c_str());
  }

  RenderTarget target(gl_resources);
  // Flipped only now, after the elements were drawn with the upright camera, so that the
  // background and the composited result land upside down in the target and the read-back starts
  // with the top row.
  camera.FlipY();
  target.Resize(pixels);
  target.Clear(camera, glm::vec4(0, 0, 0, 0));
  if (with_background) {
    BackgroundRenderer background(gl_resources, page_bounds);
    background.Draw(camera, frame_time);
  }
  renderer.Draw(camera, TextureFilter(kFilterPlain));
  target.GetPixels(&result->pixels);
  return true;
}

}  // namespace corvane
