#ifndef CORVANE_TEST_SUPPORT_ENGINE_FIXTURE_H_
#define CORVANE_TEST_SUPPORT_ENGINE_FIXTURE_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/public/vengine.h"
#include "proto/rect_bounds.pb.h"
#include "public/document/document.h"
#include "test_support/gl_context.h"
#include "test_support/recording_host.h"

namespace corvane {
namespace testing {

// A whole engine over the default service definitions, on a real GL context of the
// viewport's size, with a recording host and a single-user document over in-memory
// storage.
class EngineFixture {
 public:
  explicit EngineFixture(int32_t width = 200, int32_t height = 150, float ppi = 72,
                         std::shared_ptr<Document> document = nullptr);
  ~EngineFixture();
  EngineFixture(const EngineFixture&) = delete;
  EngineFixture& operator=(const EngineFixture&) = delete;

  bool IsValid() const { return gl_ != nullptr && gl_->IsValid() && engine_ != nullptr; }
  VEngine& engine() { return *engine_; }
  RecordingHost& host() { return *host_; }
  const std::shared_ptr<RecordingHost>& host_ptr() const { return host_; }
  const std::shared_ptr<Document>& document() const { return document_; }

  // Draws frames until `done` answers true (checked before each frame) or `max_frames`
  // have been drawn; sleeps a little between frames so the worker thread can finish.
  bool DrawUntil(const std::function<bool()>& done, int max_frames = 400);
  // Draws frames until every queued element task has reached the scene (the element
  // count of the scene equals `elements`).
  bool DrawUntilSceneHas(size_t elements, int max_frames = 400);
  // The number of elements in the scene.
  size_t SceneElementCount();

  // A new single-user document over in-memory storage.
  static std::shared_ptr<Document> NewDocument();

 private:
  std::unique_ptr<ScopedGlContext> gl_;
  std::shared_ptr<RecordingHost> host_;
  std::shared_ptr<Document> document_;
  std::unique_ptr<VEngine> engine_;
};

// A bundle of a filled square path of side 10 at (x, y), with the given uuid.
proto::ElementBundle SquareBundle(const std::string& uuid, float x, float y,
                                  uint32_t rgba = 0xFF0000FF);
// A path filled with `rgba`: the square of side `side` at (x, y).
proto::Path SquarePath(float x, float y, float side, uint32_t rgba);
// The rectangle message from (x0, y0) to (x1, y1), as given: nothing is checked.
proto::Rect Rect(float x0, float y0, float x1, float y1);

}  // namespace testing
}  // namespace corvane

#endif  // CORVANE_TEST_SUPPORT_ENGINE_FIXTURE_H_
