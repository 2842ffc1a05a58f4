// Everyday edits on large documents, end to end: the page's commands and pointer input on
// a whole engine (real GL context, single-user document over in-memory storage), each
// edit sequence timed until the engine is idle again (every task landed, the scene
// holding what the document holds). The document is built and loaded outside the timed
// part, once per size: most edits cannot be repeated on the same document, so each runs
// one iteration.
//
// Documents hold n short stroked paths, spread on a square grid (10 world units apart)
// or, for the eraser, stacked at one place. The view is 800 x 800 pixels and shows the
// whole document; the pointer is a mouse with its left button, as the page sends it.
//
// Rows (each at 1,000, 10,000 and 100,000 elements):
//   BM_EditToolSelectAllRemove100   edit tool: rubber band around everything, then the
//                                   page's removeElement of 100 of the selected elements
//   BM_EditToolSelectAll            edit tool: rubber band around everything
//   BM_MagicEraserStrokeAcrossStack magic eraser: one stroke across the whole stack
//   BM_AddEachBelowPrevious         add_element x n, each below the one added before
//   BM_AddUndoRedo                  add_element x n on top, then undo x n, then redo x n
//   BM_RemoveTopDownUndo            removeElement x n from the top down, then undo x n
//   BM_DocumentRemoveEveryElement   Document::Remove of every element in one call
//   BM_DocumentRemoveAll            Document::RemoveAll (a clear) of the same document
//   BM_UndoOfRemovals               undo x n of removeElement x n (timed: the undos; see its block)
//   BM_StackRemoveTenth             Document::Remove of a tenth of the eraser's stack
//   BM_StackRemoveAll               Document::RemoveAll of the same stack
//   BM_EditToolDeleteSelectionOneByOne  edit tool: rubber band around everything, then
//                                   removeElement of every selected element, one each
//   BM_RemoveOneByOneNothingSelected the same removals with nothing selected
//   BM_EditToolRemove100FromSelection  edit tool: rubber band around everything, then
//                                   removeElement of 100 selected elements, one each
//
// Counters: `frames` drawn in the timed part, `scene` elements in the scene at its end.
// Rows that take minutes at 100,000 on a tree whose edits grow with the square of the
// document can be left out with a filter, e.g. all rows at 1,000 and 10,000 and the quicker
// ones at 100,000:
//   --benchmark_filter='/(1000|10000)/|(SelectAll|BelowPrevious|AddUndoRedo|RemoveAll)/100000/'

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "benchmark/benchmark.h"
#include "engine/input/input_data.h"
#include "engine/processing/runner/task_runner.h"
#include "engine/public/vengine.h"
#include "proto/document.pb.h"
#include "proto/elements.pb.h"
#include "proto/vengine.pb.h"
#include "public/document/single_user_document.h"
#include "public/document/storage/in_memory_storage.h"
#include "test_support/engine_fixture.h"

namespace corvane {
namespace {

using testing::Rect;

constexpr int kView = 800;
// As the host module sets it for a view at device scale 1.
constexpr float kPpi = 96;
constexpr float kPitch = 10;
// The mouse as the page's host module hands it over: input kind 1, left button.
constexpr uint32_t kLeft = 0x2;
constexpr uint32_t kDown = input::InContact | input::TDown | kLeft;
constexpr uint32_t kMove = input::InContact | kLeft;
constexpr uint32_t kUp = input::TUp | kLeft;
// The most frames one wait for idle may draw.
constexpr int kMaxFrames = 1000000;

enum class Layout { kGrid, kStack };

std::string Uuid(int i) {
  char text[40];
  snprintf(text, sizeof(text), "%08x-7a3c-4e11-9b2d-5f0e6c1a2b3c", i);
  return text;
}

int GridColumns(int n) { return std::max(1, static_cast<int>(std::ceil(std::sqrt(n)))); }

// Element `i`: a stroked path from (x + 1, y + 1) to (x + 7, y + 5), 2 units wide, stored
// with the identity transform. On the grid (x, y) is its cell; in the stack, (0, 0).
proto::ElementBundle ShortPathBundle(int i, int n, Layout layout) {
  float x = 0;
  float y = 0;
  if (layout == Layout::kGrid) {
    x = kPitch * static_cast<float>(i % GridColumns(n));
    y = kPitch * static_cast<float>(i / GridColumns(n));
  }
  proto::ElementBundle bundle;
  bundle.set_uuid(Uuid(i));
  proto::Path* path = bundle.mutable_element()->mutable_path();
  path->add_segment_types(proto::Path::MOVE_TO);
  path->add_segment_counts(1);
  path->add_segment_types(proto::Path::LINE_TO);
  path->add_segment_counts(1);
  for (float v : {x + 1, y + 1, x + 7, y + 5}) path->add_segment_args(v);
  path->set_radius(1);
  path->set_stroke_rgba(0x3366CCFF);
  bundle.mutable_transform();
  return bundle;
}

// The world window the view shows: the whole grid with a margin, or 100 units around
// the stack with its middle (4, 3) at the middle of the view.
proto::Rect CameraWindow(int n, Layout layout) {
  if (layout == Layout::kStack) return Rect(-46, -47, 54, 53);
  const float extent = kPitch * static_cast<float>(GridColumns(n));
  return Rect(-kPitch, -kPitch, extent + kPitch, extent + kPitch);
}

// An engine showing a document of `n` short paths (none for an empty page), loaded as
// the page's loadFromSnapshot loads it, and idle.
class EditPage {
 public:
  EditPage(benchmark::State& state, int n, Layout layout) : state_(state) {
    std::shared_ptr<Document> document;
    if (n > 0) {
      proto::Snapshot snapshot;
      for (int i = 0; i < n; ++i) *snapshot.add_alive_elements() = ShortPathBundle(i, n, layout);
      document = std::make_shared<SingleUserDocument>(std::make_shared<InMemoryStorage>(),
                                                      std::move(snapshot));
    }
    fixture_ = std::make_unique<testing::EngineFixture>(kView, kView, kPpi, document);
    if (!fixture_->IsValid()) {
      state.SkipWithError("no GL context");
      return;
    }
    ShowWhole(std::max(n, 1), layout);
    if (!RunUntilIdle(static_cast<size_t>(n))) return;
    frames_ = 0;
    valid_ = true;
  }

  bool valid() const { return valid_; }
  VEngine& engine() { return fixture_->engine(); }
  Document& document() { return *fixture_->document(); }
  testing::RecordingHost& host() { return fixture_->host(); }

  void Command(const std::function<void(proto::Command*)>& fill) {
    proto::Command command;
    fill(&command);
    engine().HandleCommand(command);
  }
  // Moves the camera to show a document of `n` elements laid out as `layout`.
  void ShowWhole(int n, Layout layout) {
    Command([&](proto::Command* c) { *c->mutable_camera_position() = CameraWindow(n, layout); });
  }
  void ChooseTool(proto::ToolParams::ToolType tool) {
    Command([&](proto::Command* c) { c->mutable_tool_params()->set_tool(tool); });
  }

  void Draw() {
    engine().Draw();
    ++frames_;
  }

  // Draws frames back to back, at least one, until no task is left and the scene holds
  // `elements`; an error (and false) when that does not come. `paced`: each frame starts
  // no sooner than the engine's target rate allows after the one before, as the host
  // schedules them.
  bool RunUntilIdle(size_t elements, bool paced = false) {
    for (int frame = 0; frame < kMaxFrames; ++frame) {
      const auto start = std::chrono::steady_clock::now();
      Draw();
      if (Task::LiveCount() == 0 && fixture_->SceneElementCount() == elements) return true;
      const uint32_t fps = host().GetTargetFPS();
      if (paced && fps > 0) {
        std::this_thread::sleep_until(start + std::chrono::duration<double>(1.0 / fps));
      }
      // The worker converts while the main thread is between frames.
      std::this_thread::yield();
    }
    state_.SkipWithError("the engine did not come to rest with the expected scene");
    return false;
  }

  // One mouse sample at view pixel (x, y), y from the top.
  void Mouse(uint32_t flags, float x, float y) {
    time_ += 0.05;
    engine().DispatchInput(input::InputType::Mouse, 1, flags, time_, x, y);
  }
  // A drag with the left button from one view point to another in `steps` moves, one
  // frame after each sample.
  void Drag(float x0, float y0, float x1, float y1, int steps) {
    Mouse(kDown, x0, y0);
    Draw();
    for (int i = 1; i <= steps; ++i) {
      const float t = static_cast<float>(i) / static_cast<float>(steps);
      Mouse(kMove, x0 + (x1 - x0) * t, y0 + (y1 - y0) * t);
      Draw();
    }
    Mouse(kUp, x1, y1);
    Draw();
  }
  // The edit tool's rubber band from corner to corner of the view.
  void RubberBandAroundEverything() { Drag(2, 2, kView - 2, kView - 2, 8); }

  // Reports the frames drawn and the elements in the scene.
  void Report() {
    state_.counters["frames"] = static_cast<double>(frames_);
    state_.counters["scene"] = static_cast<double>(fixture_->SceneElementCount());
  }

 private:
  benchmark::State& state_;
  std::unique_ptr<testing::EngineFixture> fixture_;
  bool valid_ = false;
  int64_t frames_ = 0;
  double time_ = 1;
};

// The selection is reported to the page once, as something selected.
bool SelectionReported(EditPage& page, benchmark::State& state) {
  if (page.host().Entries("ToolEventEmitted").size() == 1) return true;
  state.SkipWithError("the rubber band selected nothing");
  return false;
}

// The edit tool chosen and its rubber band drawn around everything, outside the timing.
bool SelectEverything(EditPage& page, benchmark::State& state) {
  page.ChooseTool(proto::ToolParams::EDIT);
  page.RubberBandAroundEverything();
  return SelectionReported(page, state);
}

void BM_EditToolSelectAllRemove100(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  EditPage page(state, n, Layout::kGrid);
  if (!page.valid()) return;
  page.ChooseTool(proto::ToolParams::EDIT);
  // 100 elements spread over the z-order, one removeElement each.
  std::vector<std::string> removed;
  for (int k = 0; k < 100; ++k) removed.push_back(Uuid(k * (n / 100)));
  for (auto _ : state) {
    page.RubberBandAroundEverything();
    if (!SelectionReported(page, state)) break;
    for (const std::string& uuid : removed) page.document().Remove({uuid});
    if (!page.RunUntilIdle(static_cast<size_t>(n) - removed.size())) break;
  }
  page.Report();
}

void BM_EditToolSelectAll(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  EditPage page(state, n, Layout::kGrid);
  if (!page.valid()) return;
  page.ChooseTool(proto::ToolParams::EDIT);
  for (auto _ : state) {
    page.RubberBandAroundEverything();
    if (!SelectionReported(page, state)) break;
    if (!page.RunUntilIdle(static_cast<size_t>(n))) break;
  }
  page.Report();
}

// One stroke through the middle of the view, across the stack, in 10 moves: every move
// sweeps every element; all of them are removed when the button goes up.
void BM_MagicEraserStrokeAcrossStack(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  EditPage page(state, n, Layout::kStack);
  if (!page.valid()) return;
  page.ChooseTool(proto::ToolParams::MAGIC_ERASER);
  for (auto _ : state) {
    page.Drag(kView / 4, kView / 2, 3 * kView / 4, kView / 2, 10);
    if (!page.RunUntilIdle(0)) break;
  }
  page.Report();
}

// The page's add_element commands for elements 0 to n - 1 of the grid; each below the
// one before when `below_previous`, else on top.
std::vector<proto::Command> AddCommands(int n, bool below_previous) {
  std::vector<proto::Command> commands(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    proto::AddElement* add = commands[static_cast<size_t>(i)].mutable_add_element();
    *add->mutable_bundle() = ShortPathBundle(i, n, Layout::kGrid);
    if (below_previous && i > 0) add->set_below_uuid(Uuid(i - 1));
  }
  return commands;
}

void BM_AddEachBelowPrevious(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  EditPage page(state, 0, Layout::kGrid);
  if (!page.valid()) return;
  page.ShowWhole(n, Layout::kGrid);
  const std::vector<proto::Command> adds = AddCommands(n, true);
  for (auto _ : state) {
    for (const proto::Command& add : adds) page.engine().HandleCommand(add);
    if (!page.RunUntilIdle(static_cast<size_t>(n))) break;
  }
  page.Report();
}

// The three runs of commands go back to back, as the page sends them; the engine comes
// to rest only at the end.
void BM_AddUndoRedo(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  EditPage page(state, 0, Layout::kGrid);
  if (!page.valid()) return;
  page.ShowWhole(n, Layout::kGrid);
  const std::vector<proto::Command> adds = AddCommands(n, false);
  proto::Command undo;
  undo.mutable_undo();
  proto::Command redo;
  redo.mutable_redo();
  for (auto _ : state) {
    for (const proto::Command& add : adds) page.engine().HandleCommand(add);
    for (int i = 0; i < n; ++i) page.engine().HandleCommand(undo);
    for (int i = 0; i < n; ++i) page.engine().HandleCommand(redo);
    if (!page.RunUntilIdle(static_cast<size_t>(n))) break;
  }
  page.Report();
}

// removeElement x n from the top down, then undo x n, and frames until idle. Without
// `time_removals` only the undos and the frames are timed; `paced` as RunUntilIdle.
void RemoveTopDownThenUndo(benchmark::State& state, bool time_removals, bool paced) {
  const int n = static_cast<int>(state.range(0));
  EditPage page(state, n, Layout::kGrid);
  if (!page.valid()) return;
  proto::Command undo;
  undo.mutable_undo();
  for (auto _ : state) {
    if (!time_removals) state.PauseTiming();
    for (int i = n - 1; i >= 0; --i) page.document().Remove({Uuid(i)});
    if (!time_removals) state.ResumeTiming();
    for (int i = 0; i < n; ++i) page.engine().HandleCommand(undo);
    if (!page.RunUntilIdle(static_cast<size_t>(n), paced)) break;
  }
  page.Report();
}

void BM_RemoveTopDownUndo(benchmark::State& state) { RemoveTopDownThenUndo(state, true, false); }

void BM_DocumentRemoveEveryElement(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  EditPage page(state, n, Layout::kGrid);
  if (!page.valid()) return;
  std::vector<std::string> uuids;
  for (int i = 0; i < n; ++i) uuids.push_back(Uuid(i));
  for (auto _ : state) {
    page.document().Remove(uuids);
    if (!page.RunUntilIdle(0)) break;
  }
  page.Report();
}

void BM_DocumentRemoveAll(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  EditPage page(state, n, Layout::kGrid);
  if (!page.valid()) return;
  for (auto _ : state) {
    page.document().RemoveAll();
    if (!page.RunUntilIdle(0)) break;
  }
  page.Report();
}

// ---- Removals from the edit tool's selection ----------------------------------------
//
//   BM_EditToolDeleteSelectionOneByOne  edit tool: rubber band around everything, then the
//                                       page's removeElement of every selected element,
//                                       one uuid each, bottom first
//   BM_RemoveOneByOneNothingSelected    the same removals, the edit tool chosen and
//                                       nothing selected
//   BM_EditToolRemove100FromSelection   edit tool: rubber band around everything, then the
//                                       page's removeElement of 100 of the selected
//                                       elements (spread over the z-order), one uuid each
// The removals go back to back, as a page's delete button sends them, and the engine then
// draws frames until it is idle; only that is timed, the rubber band is drawn before (its
// frames are in the `frames` counter too).

// The page's removeElement of each of `uuids`, then frames until the scene holds `left`.
void RemoveOneByOne(benchmark::State& state, EditPage& page,
                    const std::vector<std::string>& uuids, size_t left) {
  for (auto _ : state) {
    for (const std::string& uuid : uuids) page.document().Remove({uuid});
    if (!page.RunUntilIdle(left)) break;
  }
  page.Report();
}

std::vector<std::string> AllUuids(int n) {
  std::vector<std::string> uuids;
  for (int i = 0; i < n; ++i) uuids.push_back(Uuid(i));
  return uuids;
}

void BM_EditToolDeleteSelectionOneByOne(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  EditPage page(state, n, Layout::kGrid);
  if (!page.valid()) return;
  if (!SelectEverything(page, state)) return;
  RemoveOneByOne(state, page, AllUuids(n), 0);
}

void BM_RemoveOneByOneNothingSelected(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  EditPage page(state, n, Layout::kGrid);
  if (!page.valid()) return;
  page.ChooseTool(proto::ToolParams::EDIT);
  RemoveOneByOne(state, page, AllUuids(n), 0);
}

void BM_EditToolRemove100FromSelection(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  EditPage page(state, n, Layout::kGrid);
  if (!page.valid()) return;
  if (!SelectEverything(page, state)) return;
  std::vector<std::string> removed;
  for (int k = 0; k < 100; ++k) removed.push_back(Uuid(k * (n / 100)));
  RemoveOneByOne(state, page, removed, static_cast<size_t>(n) - removed.size());
}

// ---- End of the removals from the edit tool's selection -----------------------------

// ---- Elements landing through the triple-buffered renderer
//
// BM_UndoOfRemovals: Document::Remove of each element, one call each from the top down,
// outside the timed part and with no frame drawn, as a page sends its messages between
// two frames; then the page's undo x n, and frames at the rate the engine asks of the
// host, as the program draws them, until the n elements have landed again and the engine
// is idle. The first frame restarts the renderer's back for the removals, and the
// elements land over many frames while that back is in progress.
void BM_UndoOfRemovals(benchmark::State& state) { RemoveTopDownThenUndo(state, false, true); }

// ---- End of the elements landing through the triple-buffered renderer

#define EDIT_BENCHMARK(name)                                                               \
  BENCHMARK(name)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(1)->UseRealTime()->Unit( \
      benchmark::kMillisecond)

EDIT_BENCHMARK(BM_EditToolSelectAllRemove100);
EDIT_BENCHMARK(BM_EditToolSelectAll);
EDIT_BENCHMARK(BM_MagicEraserStrokeAcrossStack);
EDIT_BENCHMARK(BM_AddEachBelowPrevious);
EDIT_BENCHMARK(BM_AddUndoRedo);
EDIT_BENCHMARK(BM_RemoveTopDownUndo);
EDIT_BENCHMARK(BM_DocumentRemoveEveryElement);
EDIT_BENCHMARK(BM_DocumentRemoveAll);
EDIT_BENCHMARK(BM_EditToolDeleteSelectionOneByOne);
EDIT_BENCHMARK(BM_RemoveOneByOneNothingSelected);
EDIT_BENCHMARK(BM_EditToolRemove100FromSelection);
EDIT_BENCHMARK(BM_UndoOfRemovals);

// ---- Removals from a stack ----------------------------------------------------------
// The eraser's stack of n paths over each other: the page's document removes a tenth of
// them (every tenth of the z-order) in one call, or clears the document, and the engine
// comes to rest with what is left. Before the timed part the view moves a little, so
// that the scene has listed the view (and filed every element in its bounds index).

// Moves the view one unit, and back, outside the timing.
bool ListTheView(EditPage& page, int n) {
  page.Command([](proto::Command* c) { *c->mutable_camera_position() = Rect(-45, -47, 55, 53); });
  if (!page.RunUntilIdle(static_cast<size_t>(n))) return false;
  page.ShowWhole(n, Layout::kStack);
  return page.RunUntilIdle(static_cast<size_t>(n));
}

void BM_StackRemoveTenth(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  EditPage page(state, n, Layout::kStack);
  if (!page.valid() || !ListTheView(page, n)) return;
  std::vector<std::string> uuids;
  for (int i = 0; i < n; i += 10) uuids.push_back(Uuid(i));
  for (auto _ : state) {
    page.document().Remove(uuids);
    if (!page.RunUntilIdle(static_cast<size_t>(n) - uuids.size())) break;
  }
  page.Report();
}

void BM_StackRemoveAll(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  EditPage page(state, n, Layout::kStack);
  if (!page.valid() || !ListTheView(page, n)) return;
  for (auto _ : state) {
    page.document().RemoveAll();
    if (!page.RunUntilIdle(0)) break;
  }
  page.Report();
}

EDIT_BENCHMARK(BM_StackRemoveTenth);
EDIT_BENCHMARK(BM_StackRemoveAll);
// ---- End of removals from a stack ---------------------------------------------------

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();
