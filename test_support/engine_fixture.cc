/*
 * Brings up a whole engine on a GL context, draws it until a condition holds, and builds small
 * square elements to put into it. If the context is not valid no engine is made, so IsValid has to
 * be checked before anything that draws or counts. The drawing helpers poll, since elements reach
 * the scene only after work on another thread.
 */
#include "test_support/engine_fixture.h"

#include <chrono>
#include <thread>
#include <utility>

#include "engine/public/default_definitions.h"
#include "engine/scene/graph/scene_graph.h"
#include "engine/scene/types/element_bundle.h"
#include "engine/util/proto/serialize.h"
#include "public/document/single_user_document.h"
#include "public/document/storage/in_memory_storage.h"

namespace corvane {
namespace testing {

EngineFixture::EngineFixture(int32_t width, int32_t height, float ppi,
                             std::shared_ptr<Document> document)
    : gl_(std::make_unique<ScopedGlContext>(width, height)),
      host_(std::make_shared<RecordingHost>()),
      document_(document ? std::move(document) : NewDocument()) {
  // Leaves `engine_` null, which makes IsValid false; engine() would then dereference null.
  if (!gl_->IsValid()) return;
  proto::Viewport viewport;
  viewport.set_width(static_cast<uint32_t>(width));
  viewport.set_height(static_cast<uint32_t>(height));
  viewport.set_ppi(ppi);
  engine_ =
      std::make_unique<VEngine>(host_, viewport, 1234, document_, MakeDefaultServiceDefinitions());
}

EngineFixture::~EngineFixture() {
  // The engine's GL objects go while the context is still current.
  engine_.reset();
  // Drops only this fixture's reference; a document passed in by a test lives on if the test still
  // holds it.
  document_.reset();
  gl_.reset();
}

// With the default 400 frames the sleeps alone take at least 0.8 seconds before a failure is
// reported.
bool EngineFixture::DrawUntil(const std::function<bool()>& done, int max_frames) {
  for (int i = 0; i < max_frames; ++i) {
    if (done()) return true;
    engine_->Draw();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // One more check, because the last frame drawn may have met the condition. With `max_frames` 0
  // this is the only check.
  return done();
}

size_t EngineFixture::SceneElementCount() {
  std::vector<ElementId> ids;
  engine_->GetService<SceneGraph>()->GetElementIds(kVisibilityAll, &ids);
  return ids.size();
}

bool EngineFixture::DrawUntilSceneHas(size_t elements, int max_frames) {
  // Asks for equality, so a scene holding more elements than expected also uses up the frames and
  // fails.
  return DrawUntil([&] { return SceneElementCount() == elements; }, max_frames);
}

std::shared_ptr<Document> EngineFixture::NewDocument() {
  return std::make_shared<SingleUserDocument>(std::make_shared<InMemoryStorage>());
}

proto::Rect Rect(float x0, float y0, float x1, float y1) {
  proto::Rect r;
  r.set_min_x(x0);
  r.set_min_y(y0);
  r.set_max_x(x1);
  r.set_max_y(y1);
  return r;
}

// Counts are in points for MOVE_TO and LINE_TO, 1 + 3 = 4 points or 8 arguments; CLOSE takes none.
// For (5, 5) and side 10 the corners are (5, 5), (15, 5), (15, 15), (5, 15).
proto::Path SquarePath(float x, float y, float side, uint32_t rgba) {
  proto::Path path;
  path.add_segment_types(proto::Path::MOVE_TO);
  path.add_segment_counts(1);
  path.add_segment_types(proto::Path::LINE_TO);
  path.add_segment_counts(3);
  path.add_segment_types(proto::Path::CLOSE);
  path.add_segment_counts(1);
  const double pts[] = {x, y, x + side, y, x + side, y + side, x, y + side};
  for (double v : pts) path.add_segment_args(v);
  path.set_fill_rgba(rgba);
  return path;
}

proto::ElementBundle SquareBundle(const std::string& uuid, float x, float y, uint32_t rgba) {
  proto::Element element;
  *element.mutable_path() = SquarePath(x, y, 10, rgba);
  proto::AffineTransform transform;
  // The identity transform leaves the placement to the path's own coordinates.
  util::WriteToProto(&transform, glm::mat4(1.0f));
  proto::ElementBundle bundle;
  ElementBundle::WriteToProto(&bundle, uuid, element, transform);
  return bundle;
}

}  // namespace testing
}  // namespace corvane
