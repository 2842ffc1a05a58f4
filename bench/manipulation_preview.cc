// Moving a selection of 1,000 strokes with the element manipulation tool on the machine's
// GL (Mesa llvmpipe through EGL): the cost of making the selection (the selection picture
// drawn off-screen at once), and the cost of one frame of the drag (one pointer sample,
// the renderer's update with its frame and veil rebuilds, and the draw of veil, frames
// and the picture as one textured quad).
//
// The edit tool of a whole engine selecting every stroke of pages of 1k, 10k and 100k
// strokes with a rubber band around the view (BM_EditToolSelectAll), then, with all of
// them selected, 100 removals of one stroke each relayed from the document
// (BM_EditToolSelectAllThenRemoveOneByOne) or one removal of the same 100 strokes
// (BM_EditToolSelectAllThenRemoveHundred). Each removal of a selected stroke selects the
// rest again and draws their picture again. The document keeps nothing
// (PassthroughDocument), so the rows time the tool, the relay and the scene, not the
// storage; the strokes are put straight into the scene.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "engine/input/input_dispatch.h"
#include "engine/public/vengine.h"
#include "engine/realtime/edit_tool.h"
#include "engine/realtime/element_manipulation_tool.h"
#include "engine/realtime/element_manipulation_tool_renderer.h"
#include "engine/realtime/tool_controller.h"
#include "engine/rendering/gl_managers/gl_resource_manager.h"
#include "engine/rendering/renderers/direct_renderer.h"
#include "engine/scene/frame_state/frame_state.h"
#include "engine/scene/graph/scene_graph.h"
#include "engine/scene/root_controller.h"
#include "engine/service/definition_list.h"
#include "engine/service/registry.h"
#include "engine/settings/flags.h"
#include "engine/util/time/wall_clock.h"
#include "public/document/passthrough_document.h"
#include "test_support/engine_fixture.h"
#include "test_support/fake_platform.h"
#include "test_support/fake_spatial_index.h"
#include "test_support/gl_context.h"
#include "test_support/gl_resources_testing.h"
#include "test_support/recording_element_listener.h"
#include "test_support/recording_engine_listener.h"
#include "test_support/scene_builders.h"
#include "test_support/scene_rendering_testing.h"
#include "test_support/tool_scene.h"

namespace corvane {
namespace {

constexpr int kStrokes = 1000;
constexpr int kSize = 512;

struct Setup {
  std::shared_ptr<testing::FakePlatform> platform = std::make_shared<testing::FakePlatform>();
  std::shared_ptr<testing::RecordingEngineListener> listener =
      std::make_shared<testing::RecordingEngineListener>();
  std::shared_ptr<GLResourceManager> gl;
  std::shared_ptr<FrameState> frame_state;
  std::shared_ptr<testing::FakeSpatialIndexFactory> factory;
  std::shared_ptr<SceneGraph> graph;
  std::unique_ptr<service::Registry> registry;
  std::vector<ElementId> ids;

  Setup() {
    gl = testing::MakeGlResources(platform);
    frame_state = std::make_shared<FrameState>(platform, listener);
    factory = std::make_shared<testing::FakeSpatialIndexFactory>();
    graph = std::make_shared<SceneGraph>(gl, std::make_shared<testing::RecordingElementListener>(),
                                         factory);
    uint32_t seed = 12345;
    auto next = [&seed]() {
      seed = seed * 1664525u + 1013904223u;
      return static_cast<float>(seed >> 8) / static_cast<float>(1 << 24);
    };
    for (int s = 0; s < kStrokes; ++s) {
      ElementId id;
      graph->GetNextPolyId("s" + std::to_string(s), &id);
      const float x = 100 + next() * 250, y = 100 + next() * 250;
      const rect r(x, y, x + 5 + next() * 20, y + 2 + next() * 6);
      auto line = std::make_unique<ProcessedLine>(id);
      line->AddLod(testing::RectMesh(r, glm::vec4(0.2f, 0.3f, 0.8f, 1)), VertexColored, 1.0f);
      factory->SetShape(id, r.Transform(glm::inverse(line->transform)));
      graph->AddStroke(std::move(line), testing::MakeSerialized("s" + std::to_string(s), id),
                       ElementId());
      ids.push_back(id);
    }
    auto definitions = std::make_unique<service::DefinitionList>();
    definitions->Provide<SceneGraph>(graph);
    definitions->Provide<FrameState>(frame_state);
    definitions->Provide<GLResourceManager>(gl);
    definitions->Provide<WallClockInterface>(std::make_shared<WallClock>());
    definitions->Provide<settings::Flags>(std::make_shared<settings::Flags>(listener));
    definitions->Provide<SceneGraphRenderer>(std::make_shared<DirectRenderer>(graph, frame_state, gl));
    registry = std::make_unique<service::Registry>(std::move(definitions));
  }
};

InputData Sample(const Camera& camera, uint32_t flags, glm::vec2 world, double time) {
  InputData data;
  data.type = input::InputType::Touch;
  data.id = 1;
  data.flags = flags | input::Primary;
  data.pointers_down = (flags & input::InContact) ? 1 : 0;
  data.world_pos = world;
  data.screen_pos =
      camera.ConvertPoint(world, CoordType::kWorldPosition, CoordType::kScreenPosition);
  data.cm_pos =
      camera.ConvertPoint(data.screen_pos, CoordType::kScreenDistance, CoordType::kCentimeters);
  data.time = time;
  return data;
}

void BM_SelectThousandStrokes(benchmark::State& state) {
  testing::ScopedGlContext context(kSize, kSize);
  Setup setup;
  const Camera camera = testing::PixelCamera(kSize, kSize);
  tools::ElementManipulationTool tool(
      *setup.registry, false, nullptr, nullptr,
      std::make_unique<tools::ElementManipulationToolRenderer>(*setup.registry));
  orel::gfx::GraphicsManager* gm = setup.gl->graphics_manager.Get();
  for (auto _ : state) {
    tool.Enable(true);
    tool.SetElements(camera, setup.ids);
    gm->Finish();
  }
}

void BM_DragFrameThousandStrokes(benchmark::State& state) {
  testing::ScopedGlContext context(kSize, kSize);
  Setup setup;
  const Camera camera = testing::PixelCamera(kSize, kSize);
  tools::ElementManipulationTool tool(
      *setup.registry, false, nullptr, nullptr,
      std::make_unique<tools::ElementManipulationToolRenderer>(*setup.registry));
  tool.Enable(true);
  tool.SetElements(camera, setup.ids);
  orel::gfx::GraphicsManager* gm = setup.gl->graphics_manager.Get();
  glm::vec2 pos(200, 200);
  double time = 0;
  tool.OnInput(Sample(camera, input::InContact | input::TDown, pos, time), camera);
  for (auto _ : state) {
    time += 1.0 / 60;
    pos += glm::vec2(((static_cast<int>(time * 60) / 100) % 2) ? -2.0f : 2.0f, 1.0f);
    tool.OnInput(Sample(camera, input::InContact, pos, time), camera);
    tool.Update(camera, time);
    gm->BindFramebuffer(GL_FRAMEBUFFER, 0);
    gm->Viewport(0, 0, kSize, kSize);
    gm->Clear(GL_COLOR_BUFFER_BIT);
    tool.Draw(camera, time);
    gm->Finish();
  }
  state.counters["manipulating"] = tool.manipulating() ? 1 : 0;
}

BENCHMARK(BM_SelectThousandStrokes)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_DragFrameThousandStrokes)->Unit(benchmark::kMillisecond)->Iterations(300);

// A whole engine on a 512 x 512 view over a document that keeps nothing, the edit tool
// chosen, with small strokes spread over the middle of the view.
class EditPage {
 public:
  explicit EditPage(int strokes)
      : fixture_(kSize, kSize, 72, std::make_shared<PassthroughDocument>()) {
    if (!fixture_.IsValid()) return;
    graph_ = engine().GetService<SceneGraph>();
    engine().GetService<ToolController>()->SetToolType(ToolType::Edit);
    engine().Draw();
    AddStrokes(strokes);
    engine().Draw();
  }

  bool valid() const { return graph_ != nullptr; }
  VEngine& engine() { return fixture_.engine(); }
  // The uuids in the scene, oldest first.
  const std::vector<std::string>& uuids() const { return uuids_; }

  void AddStrokes(int n) {
    const rect window = engine().GetService<Camera>()->WorldWindow();
    const float w = window.Width(), h = window.Height();
    for (int i = 0; i < n; ++i) {
      const std::string uuid = "s" + std::to_string(next_++);
      ElementId id;
      graph_->GetNextPolyId(uuid, &id);
      const float x = window.Left() + w * (0.1f + 0.75f * Next());
      const float y = window.Bottom() + h * (0.1f + 0.75f * Next());
      const rect r(x, y, x + w * (0.005f + 0.02f * Next()), y + h * (0.002f + 0.01f * Next()));
      auto line = std::make_unique<ProcessedLine>(id);
      line->AddLod(testing::RectMesh(r, glm::vec4(0.2f, 0.3f, 0.8f, 1)), VertexColored, 1.0f);
      graph_->AddStroke(std::move(line),
                        testing::MakeSerialized(uuid, id, SourceDetails::FromEngine(), false),
                        ElementId());
      uuids_.push_back(uuid);
    }
  }

  // A rubber band from one corner of the view to the other, as a mouse drags it.
  void SelectAll() {
    const Camera camera = *engine().GetService<Camera>();
    const rect window = camera.WorldWindow();
    const glm::vec2 from(window.Left() + 1, window.Bottom() + 1);
    const glm::vec2 to(window.Right() - 1, window.Top() - 1);
    std::shared_ptr<input::InputDispatch> dispatch = engine().GetService<input::InputDispatch>();
    time_ += 1;
    Feed(dispatch.get(), camera, input::InContact | input::TDown, from, from, time_);
    Feed(dispatch.get(), camera, input::InContact, (from + to) * 0.5f, from, time_ + 0.2);
    Feed(dispatch.get(), camera, input::InContact, to, (from + to) * 0.5f, time_ + 0.4);
    Feed(dispatch.get(), camera, input::TUp, to, to, time_ + 0.5);
  }

  // The page's deselection.
  void Deselect() { engine().root_controller()->Deselect(); }

  // Takes `uuids` out of uuids().
  void Forget(const std::vector<std::string>& gone) {
    std::vector<std::string> kept;
    kept.reserve(uuids_.size());
    for (const std::string& uuid : uuids_) {
      if (std::find(gone.begin(), gone.end(), uuid) == gone.end()) kept.push_back(uuid);
    }
    uuids_.swap(kept);
  }

  const tools::ElementManipulationTool* manipulation_tool() {
    tools::EditTool* edit = nullptr;
    engine().GetService<ToolController>()->GetTool<tools::EditTool>(ToolType::Edit, &edit);
    return edit == nullptr ? nullptr : &edit->manipulation_tool();
  }

  Document& document() { return *fixture_.document(); }
  testing::RecordingHost& host() { return fixture_.host(); }

 private:
  static void Feed(input::InputDispatch* dispatch, const Camera& camera, uint32_t flags,
                   glm::vec2 world, glm::vec2 last, double time) {
    InputData data = testing::PointerSample(camera, input::InputType::Mouse, flags, world, last,
                                            time, time - 0.1);
    dispatch->Dispatch(camera, data);
  }

  float Next() {
    seed_ = seed_ * 1664525u + 1013904223u;
    return static_cast<float>(seed_ >> 8) / static_cast<float>(1 << 24);
  }

  testing::EngineFixture fixture_;
  std::shared_ptr<SceneGraph> graph_;
  std::vector<std::string> uuids_;
  uint32_t seed_ = 12345;
  int next_ = 0;
  double time_ = 0;
};

constexpr int kRemovals = 100;

// 100 of the page's strokes, spread over its z-order.
std::vector<std::string> Spread(const std::vector<std::string>& uuids) {
  std::vector<std::string> picked;
  for (int i = 0; i < kRemovals; ++i) {
    picked.push_back(uuids[uuids.size() * static_cast<size_t>(i) / kRemovals]);
  }
  return picked;
}

void BM_EditToolSelectAll(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  EditPage page(n);
  if (!page.valid()) {
    state.SkipWithError("no GL context");
    return;
  }
  size_t selected = 0;
  for (auto _ : state) {
    page.SelectAll();
    state.PauseTiming();
    selected = page.manipulation_tool()->elements().size();
    page.Deselect();
    state.ResumeTiming();
  }
  state.counters["selected"] = static_cast<double>(selected);
}

// One removal per stroke when `one_by_one`, else one of all 100.
void SelectAllThenRemove(benchmark::State& state, bool one_by_one) {
  const int n = static_cast<int>(state.range(0));
  EditPage page(n);
  if (!page.valid()) {
    state.SkipWithError("no GL context");
    return;
  }
  size_t left = 0;
  for (auto _ : state) {
    const std::vector<std::string> gone = Spread(page.uuids());
    page.SelectAll();
    if (one_by_one) {
      for (const std::string& uuid : gone) page.document().Remove({uuid});
    } else {
      page.document().Remove(gone);
    }
    state.PauseTiming();
    left = page.manipulation_tool()->elements().size();
    page.Deselect();
    page.Forget(gone);
    page.AddStrokes(kRemovals);
    page.host().ClearLog();
    state.ResumeTiming();
  }
  state.counters["selected_after"] = static_cast<double>(left);
}

void BM_EditToolSelectAllThenRemoveOneByOne(benchmark::State& state) {
  SelectAllThenRemove(state, true);
}

void BM_EditToolSelectAllThenRemoveHundred(benchmark::State& state) {
  SelectAllThenRemove(state, false);
}

BENCHMARK(BM_EditToolSelectAll)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_EditToolSelectAllThenRemoveOneByOne)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_EditToolSelectAllThenRemoveHundred)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
// Each of the 100 removals draws the picture of 100k strokes again: one iteration.
BENCHMARK(BM_EditToolSelectAllThenRemoveOneByOne)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_EditToolSelectAllThenRemoveHundred)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();
