// The magic eraser moving across a page of 10,000 elements: each move is one segment
// query over the whole z-order, the erasable check of the hits and one hiding batch. A
// move must cost well under a frame (16 ms at 60 frames per second).
//
// BM_EraserStrokeAcrossStack: the magic eraser of a whole engine (512 x 512 view) drawn
// once across 1k, 10k or 100k strokes stacked on one spot: the first move hides them
// all, the pointer going up removes them all in one batch, which the scene's listeners
// (renderer, edit tool) and the document hear once. The document keeps nothing
// (PassthroughDocument); the strokes are put straight into the scene.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/camera/camera.h"
#include "engine/input/input_dispatch.h"
#include "engine/public/vengine.h"
#include "engine/realtime/magic_eraser.h"
#include "engine/realtime/tool_controller.h"
#include "engine/scene/graph/scene_graph.h"
#include "engine/settings/flags.h"
#include "proto/elements.pb.h"
#include "public/document/passthrough_document.h"
#include "test_support/engine_fixture.h"
#include "test_support/fake_spatial_index.h"
#include "test_support/recording_engine_listener.h"
#include "test_support/scene_builders.h"
#include "test_support/scene_rendering_testing.h"
#include "test_support/tool_scene.h"

namespace corvane {
namespace {

class NullElementListener : public IElementListener {
 public:
  void ElementAdded(const proto::ElementBundle&, const std::string&,
                    const proto::SourceDetails&) override {}
  void ElementsMutated(const proto::ElementMutation&, const proto::SourceDetails&) override {}
  void ElementsRemoved(const proto::ElementIdList&, const proto::SourceDetails&) override {}
};

constexpr int kColumns = 100;
constexpr float kPitch = 1.0f;   // World units (centimetres on this camera) between elements.
constexpr float kSide = 0.8f;    // Side of each square element.

// A 100 x 100 grid of squares on a camera where a world unit is a centimetre.
class ErasablePage {
 public:
  explicit ErasablePage(int n)
      : factory_(std::make_shared<testing::FakeSpatialIndexFactory>()),
        graph_(std::make_shared<SceneGraph>(nullptr, std::make_shared<NullElementListener>(),
                                            factory_)),
        flags_(std::make_shared<settings::Flags>(
            std::make_shared<testing::RecordingEngineListener>())),
        dispatch_(std::make_shared<input::InputDispatch>(flags_)),
        eraser_(dispatch_, graph_, false) {
    camera_.SetPpi(2.54f);
    camera_.SetWorldWindow(rect(-10, -10, 110, 110));
    for (int i = 0; i < n; ++i) {
      const std::string uuid = "e" + std::to_string(i);
      ElementId id;
      graph_->GetNextPolyId(uuid, &id);
      const float x = static_cast<float>(i % kColumns) * kPitch;
      const float y = static_cast<float>(i / kColumns) * kPitch;
      factory_->SetShape(id, rect(x, y, x + kSide, y + kSide));
      graph_->AddStroke(testing::MakeLine(id),
                        testing::MakeSerialized(uuid, id, SourceDetails::FromEngine(), false),
                        ElementId());
    }
  }

  InputData Sample(uint32_t flags, glm::vec2 pos, glm::vec2 last, double time) {
    InputData data;
    data.type = input::InputType::Pen;
    data.id = 1;
    data.flags = flags | input::Primary;
    data.pointers_down = (flags & input::InContact) ? 1 : 0;
    data.world_pos = data.cm_pos = pos;
    data.last_world_pos = data.last_cm_pos = last;
    data.time = time;
    data.last_time = time - 0.01;
    return data;
  }

  MagicEraser& eraser() { return eraser_; }
  const Camera& camera() const { return camera_; }

 private:
  std::shared_ptr<testing::FakeSpatialIndexFactory> factory_;
  std::shared_ptr<SceneGraph> graph_;
  std::shared_ptr<settings::Flags> flags_;
  std::shared_ptr<input::InputDispatch> dispatch_;
  MagicEraser eraser_;
  Camera camera_;
};

// One iteration is one move of 0.5 cm along a row of the grid. Every row is one stroke;
// at its end the stroke is cancelled (untimed), which brings the elements back.
void BM_EraserMoveAcrossPage(benchmark::State& state) {
  ErasablePage page(static_cast<int>(state.range(0)));
  const float step = 0.5f;
  const int moves_per_row = static_cast<int>(kColumns * kPitch / step);
  int row = 0;
  int move = 0;
  double time = 0;
  glm::vec2 last(-1, 0.4f);
  auto start_row = [&]() {
    last = glm::vec2(-1, static_cast<float>(row % kColumns) * kPitch + 0.4f);
    page.eraser().OnInput(page.Sample(input::InContact | input::TDown, last, last, time),
                          page.camera());
  };
  start_row();
  size_t hidden = 0;
  for (auto _ : state) {
    time += 0.01;
    const glm::vec2 pos = last + glm::vec2(step, 0);
    page.eraser().OnInput(page.Sample(input::InContact, pos, last, time), page.camera());
    last = pos;
    if (++move == moves_per_row) {
      state.PauseTiming();
      hidden += page.eraser().hidden().size();
      page.eraser().OnInput(
          page.Sample(input::TUp | input::Cancel, last, last, time), page.camera());
      move = 0;
      ++row;
      start_row();
      state.ResumeTiming();
    }
  }
  state.counters["hidden_per_row"] =
      row > 0 ? static_cast<double>(hidden) / row : static_cast<double>(page.eraser().hidden().size());
}
BENCHMARK(BM_EraserMoveAcrossPage)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A move over empty space beside the grid: the cost of the query alone.
void BM_EraserMoveOverEmptySpace(benchmark::State& state) {
  ErasablePage page(static_cast<int>(state.range(0)));
  glm::vec2 last(-5, -5);
  double time = 0;
  page.eraser().OnInput(page.Sample(input::InContact | input::TDown, last, last, time),
                        page.camera());
  float dx = 0.5f;
  for (auto _ : state) {
    time += 0.01;
    if (last.x > 0 || last.x < -8) dx = -dx;
    const glm::vec2 pos = last + glm::vec2(dx, 0);
    page.eraser().OnInput(page.Sample(input::InContact, pos, last, time), page.camera());
    last = pos;
  }
}
BENCHMARK(BM_EraserMoveOverEmptySpace)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A whole engine on a 512 x 512 view over a document that keeps nothing, the magic eraser
// chosen, with strokes stacked on one square in the middle of the view.
class StackedPage {
 public:
  static constexpr int kSize = 512;

  StackedPage() : fixture_(kSize, kSize, 72, std::make_shared<PassthroughDocument>()) {
    if (!fixture_.IsValid()) return;
    graph_ = engine().GetService<SceneGraph>();
    engine().GetService<ToolController>()->SetToolType(ToolType::MagicEraser);
    engine().Draw();
  }

  bool valid() const { return graph_ != nullptr; }
  VEngine& engine() { return fixture_.engine(); }
  size_t SceneSize() const { return graph_->element_index()->size(); }
  testing::RecordingHost& host() { return fixture_.host(); }

  void Stack(int n) {
    const rect window = engine().GetService<Camera>()->WorldWindow();
    const glm::vec2 c = window.Center();
    const float side = window.Width() * 0.04f;
    const rect r(c.x - side / 2, c.y - side / 2, c.x + side / 2, c.y + side / 2);
    for (int i = 0; i < n; ++i) {
      const std::string uuid = "k" + std::to_string(next_++);
      ElementId id;
      graph_->GetNextPolyId(uuid, &id);
      auto line = std::make_unique<ProcessedLine>(id);
      line->AddLod(testing::RectMesh(r, glm::vec4(0.8f, 0.3f, 0.2f, 1)), VertexColored, 1.0f);
      graph_->AddStroke(std::move(line),
                        testing::MakeSerialized(uuid, id, SourceDetails::FromEngine(), false),
                        ElementId());
    }
  }

  // A pen stroke through the middle of the view, from a tenth of the view left of the
  // stack to a tenth right of it, in eight moves.
  void Erase() {
    const Camera camera = *engine().GetService<Camera>();
    const rect window = camera.WorldWindow();
    const glm::vec2 c = window.Center();
    const glm::vec2 from(c.x - window.Width() * 0.1f, c.y);
    const glm::vec2 step(window.Width() * 0.2f / 8, 0);
    std::shared_ptr<input::InputDispatch> dispatch = engine().GetService<input::InputDispatch>();
    time_ += 1;
    glm::vec2 last = from;
    Feed(dispatch.get(), camera, input::InContact | input::TDown, from, from, time_);
    for (int i = 1; i <= 8; ++i) {
      const glm::vec2 pos = from + step * static_cast<float>(i);
      Feed(dispatch.get(), camera, input::InContact, pos, last, time_ + 0.02 * i);
      last = pos;
    }
    Feed(dispatch.get(), camera, input::TUp, last, last, time_ + 0.2);
  }

 private:
  static void Feed(input::InputDispatch* dispatch, const Camera& camera, uint32_t flags,
                   glm::vec2 world, glm::vec2 last, double time) {
    InputData data = testing::PointerSample(camera, input::InputType::Pen, flags, world, last,
                                            time, time - 0.02);
    dispatch->Dispatch(camera, data);
  }

  testing::EngineFixture fixture_;
  std::shared_ptr<SceneGraph> graph_;
  int next_ = 0;
  double time_ = 0;
};

void BM_EraserStrokeAcrossStack(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  StackedPage page;
  if (!page.valid()) {
    state.SkipWithError("no GL context");
    return;
  }
  size_t left = 0;
  for (auto _ : state) {
    state.PauseTiming();
    page.Stack(n);
    page.host().ClearLog();
    state.ResumeTiming();
    page.Erase();
    left = page.SceneSize();
  }
  state.counters["left"] = static_cast<double>(left);
}
BENCHMARK(BM_EraserStrokeAcrossStack)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();
