// The outward change path: a transform batch of a whole selection through the element
// notifier and the public event hub to one listener (what the manipulation tool and a
// scale animation's completion cost per frame), the gate alone for a silent source, and
// one frame of many running element animations.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/public/host/public_events.h"
#include "engine/scene/element_animation/element_animation.h"
#include "engine/scene/frame_state/frame_state.h"
#include "engine/scene/graph/element_notifier.h"
#include "engine/scene/graph/scene_graph.h"
#include "glm/gtc/matrix_transform.hpp"
#include "proto/animations.pb.h"
#include "proto/elements.pb.h"
#include "test_support/fake_platform.h"
#include "test_support/fake_spatial_index.h"
#include "test_support/recording_engine_listener.h"
#include "test_support/scene_builders.h"

namespace corvane {
namespace {

// Counts what reaches it; keeps nothing.
class CountingListener : public IElementListener {
 public:
  void ElementAdded(const proto::ElementBundle&, const std::string&,
                    const proto::SourceDetails&) override {
    ++calls;
  }
  void ElementsMutated(const proto::ElementMutation& m, const proto::SourceDetails&) override {
    calls += m.uuids_size();
  }
  void ElementsRemoved(const proto::ElementIdList&, const proto::SourceDetails&) override {
    ++calls;
  }
  int64_t calls = 0;
};

std::vector<ElementMutationInfo> Batch(int n) {
  std::vector<ElementMutationInfo> batch(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    batch[static_cast<size_t>(i)].type = kTransform;
    batch[static_cast<size_t>(i)].after.uuid = "00000000-0000-0000-0000-" + std::to_string(i);
    batch[static_cast<size_t>(i)].after.transform =
        glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(i, 2 * i, 0)), 0.1f * i,
                    glm::vec3(0, 0, 1));
  }
  return batch;
}

// One reported batch of transform changes, converted and forwarded through the hub.
void BM_NotifyTransformBatch(benchmark::State& state) {
  auto hub = std::make_shared<PublicEvents>();
  CountingListener host;
  hub->AddElementListener(&host);
  ElementNotifier notifier(hub);
  const std::vector<ElementMutationInfo> batch = Batch(static_cast<int>(state.range(0)));
  for (auto _ : state) notifier.ElementsMutated(batch, SourceDetails::FromEngine());
  state.SetItemsProcessed(state.iterations() * state.range(0));
  benchmark::DoNotOptimize(host.calls);
}
BENCHMARK(BM_NotifyTransformBatch)->Arg(1)->Arg(1000);

// The same batch from a source nobody outside hears: only the gate runs.
void BM_NotifySilentBatch(benchmark::State& state) {
  auto host = std::make_shared<CountingListener>();
  ElementNotifier notifier(host);
  const std::vector<ElementMutationInfo> batch = Batch(static_cast<int>(state.range(0)));
  for (auto _ : state) notifier.ElementsMutated(batch, SourceDetails::EngineInternal());
  benchmark::DoNotOptimize(host->calls);
}
BENCHMARK(BM_NotifySilentBatch)->Arg(1000);

// One frame in which n elements each step a colour and a scale animation.
void BM_AnimationFrame(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  auto factory = std::make_shared<testing::FakeSpatialIndexFactory>();
  auto scene = std::make_shared<SceneGraph>(nullptr, std::make_shared<PublicEvents>(), factory);
  auto frame_state = std::make_shared<FrameState>(
      std::make_shared<testing::FakePlatform>(),
      std::make_shared<testing::RecordingEngineListener>());
  auto animations = std::make_shared<AnimationController>(frame_state);
  auto controller = std::make_shared<ElementAnimationController>(animations);
  for (int i = 0; i < n; ++i) {
    const std::string uuid = "e" + std::to_string(i);
    ElementId id;
    scene->GetNextPolyId(uuid, &id);
    factory->SetShape(id, rect(0, 0, 1, 1));
    scene->AddStroke(testing::MakeLine(id, {1.0f}), testing::MakeSerialized(uuid, id),
                     ElementId());
    proto::ElementAnimation message;
    message.set_uuid(uuid);
    // Long enough never to finish while measured.
    message.mutable_color_animation()->set_duration(1e9);
    message.mutable_color_animation()->set_rgba(0x00FF00FF);
    message.mutable_scale_animation()->set_duration(1e9);
    message.mutable_scale_animation()->set_scale_x(2);
    message.mutable_scale_animation()->set_scale_y(2);
    StartElementAnimation(message, scene, controller);
  }
  double t = 0;
  for (auto _ : state) {
    frame_state->FrameStart(t += 1.0 / 60);
    animations->UpdateAnimations();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_AnimationFrame)->Arg(100);

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();
