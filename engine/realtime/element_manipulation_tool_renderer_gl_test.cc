/*
 * Draws both manipulation renderers into a 64 x 64 surface and checks the resulting pixels, the
 * partition state and the calls made to the scene renderer. The fixture builds a registry around a
 * shared scene graph, a chosen clock and a scene renderer that draws nothing, so what shows on
 * screen comes from the renderer under test or the clear colour. Most renderer tests go through
 * Frame or call SetElements and Update directly. Two tests move the renderer into a real tool and
 * drive it with pointer samples or element removals, to check the preview, the commit and the
 * re-selection end to end.
 */
#include "engine/realtime/element_manipulation_tool_renderer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/realtime/element_manipulation_tool.h"
#include "engine/rendering/renderers/scene_graph_renderer.h"
#include "engine/scene/types/source_details.h"
#include "engine/settings/flags.h"
#include "engine/service/definition_list.h"
#include "engine/service/registry.h"
#include "gtest/gtest.h"
#include "test_support/fake_clock.h"
#include "test_support/log_capture.h"
#include "test_support/scene_rendering_testing.h"

namespace corvane {
namespace {

using testing::Rgba;

// The glm colours go into the scene as 0 to 1 floats; the Rgba ones are what is read back, as 0 to
// 255 per channel.
const glm::vec4 kRed(1, 0, 0, 1);
const glm::vec4 kBlue(0, 0, 1, 1);
const Rgba kRedPx = {255, 0, 0, 255};
const Rgba kBluePx = {0, 0, 255, 255};
const Rgba kNone = {0, 0, 0, 0};

// The scene renderer as far as the manipulation renderer uses it: its sync points.
class SyncRecordingSceneRenderer : public SceneGraphRenderer {
 public:
  // Keeps the window rather than the camera, which is enough to tell which camera a sync was made
  // with.
  struct Sync {
    rect window;
    double time;
  };
  // Draw and Update stay empty so that scene elements appear on screen only through the
  // manipulation renderer.
  void Draw(const Camera&, double) override {}
  void Update(const Deadline&, const Camera&, double) override {}
  void Resize(glm::ivec2 size) override { size_ = size; }
  glm::ivec2 GetSize() const override { return size_; }
  void Invalidate() override {}
  void SyncPoint(const Camera& camera, double time) override {
    syncs.push_back(Sync{camera.WorldWindow(), time});
  }
  std::vector<Sync> syncs;

 private:
  glm::ivec2 size_{0, 0};
};

// A clock that moves on by a fixed step every time it is read.
class SteppingClock : public WallClockInterface {
 public:
  explicit SteppingClock(double step) : step_(step) {}
  // Returns the time before the step: with a step of 1.5 the reads give 1000, 1001.5, 1003. time_
  // is mutable because the interface makes reading const.
  double CurrentTime() const override {
    const double now = time_;
    time_ += step_;
    return now;
  }

 private:
  double step_;
  mutable double time_ = 1000;
};

// Compares channel by channel. The default tolerance of 1 absorbs rounding, as when 0.45 x 255 =
// 114.75 is stored in 8 bits.
bool Near(const Rgba& a, const Rgba& b, int tolerance = 1) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::abs(a[i] - b[i]) > tolerance) return false;
  }
  return true;
}

std::string Text(const Rgba& p) {
  std::string s;
  for (int v : p) s += std::to_string(v) + " ";
  return s;
}

// The renderers drawn for real on the 64 x 64 pbuffer: the camera shows world (0..64)
// at 160 pixels per inch, so a world unit, a pixel and a dp are the same length.
class ManipulationRendererGlTest : public testing::SceneGlTest {
 protected:
  void SetUp() override {
    // The base fixture comes first, as MakeRenderer hands its graph, frame state and GL resources
    // to the registry.
    SceneGlTest::SetUp();
    MakeRenderer(std::make_shared<testing::FakeClock>(100.0));
  }
  void TearDown() override {
    // The renderers and the registry go before the base fixture tears down what they were built
    // on.
    renderer_.reset();
    single_.reset();
    registry_.reset();
    SceneGlTest::TearDown();
  }
  // Can be called again within a test to change the clock. The old renderers are dropped first,
  // and the new scene renderer starts with an empty list of syncs.
  void MakeRenderer(std::shared_ptr<WallClockInterface> clock) {
    renderer_.reset();
    single_.reset();
    registry_.reset();
    clock_ = std::move(clock);
    scene_renderer_ = std::make_shared<SyncRecordingSceneRenderer>();
    auto definitions = std::make_unique<service::DefinitionList>();
    // The graph is the fixture's own, so elements added before a second MakeRenderer call can
    // still be selected after it.
    definitions->Provide<SceneGraph>(graph_);
    definitions->Provide<FrameState>(frame_state_);
    definitions->Provide<SceneGraphRenderer>(scene_renderer_);
    definitions->Provide<WallClockInterface>(clock_);
    definitions->Provide<GLResourceManager>(gl_);
    definitions->Provide<settings::Flags>(std::make_shared<settings::Flags>(engine_listener_));
    registry_ = std::make_unique<service::Registry>(std::move(definitions));
    renderer_ = std::make_unique<tools::ElementManipulationToolRenderer>(*registry_);
    single_ = std::make_unique<tools::SingleElementManipulationToolRenderer>(*registry_);
  }
  // One frame of the full renderer over a screen cleared to `background`.
  void Frame(const Camera& camera, const rect& bounds, const glm::mat4& transform,
             const glm::vec4& background = glm::vec4(0, 0, 0, 1)) {
    // Update may draw into the off-screen picture, so the screen is cleared after it, right before
    // Draw.
    renderer_->Update(camera, 0.0, bounds, transform);
    ResetScreen(background);
    renderer_->Draw(camera, 0.0, transform);
  }
  // The pixels of row y from x0 to x1 (inclusive).
  std::vector<Rgba> Row(int y, int x0, int x1) {
    std::vector<Rgba> row;
    for (int x = x0; x <= x1; ++x) row.push_back(Pixel(x, y));
    return row;
  }

  std::shared_ptr<WallClockInterface> clock_;
  std::shared_ptr<SyncRecordingSceneRenderer> scene_renderer_;
  std::unique_ptr<service::Registry> registry_;
  std::unique_ptr<tools::ElementManipulationToolRenderer> renderer_;
  std::unique_ptr<tools::SingleElementManipulationToolRenderer> single_;
};

// The veil lightens everything beneath it: 0.45 + 0.5 x the colour beneath, over exactly
// the camera's window.
TEST_F(ManipulationRendererGlTest, VeilLightensWhatIsBeneath) {
  // 0.45 + 0.5 x (0.2, 0.4, 0.6) = (0.55, 0.65, 0.75), which is (140, 166, 191) in 8 bits.
  const glm::vec4 beneath(0.2f, 0.4f, 0.6f, 1.0f);
  Frame(camera_, rect(40, 40, 50, 50), glm::mat4(1.0f), beneath);
  // Two opposite corners show that the veil reaches the window's edges; all three points lie clear
  // of the frame around 40..50.
  for (glm::ivec2 p : {glm::ivec2(0, 0), glm::ivec2(63, 63), glm::ivec2(5, 30)}) {
    const Rgba px = Pixel(p.x, p.y);
    EXPECT_TRUE(Near(px, Rgba{140, 166, 191, 255})) << p.x << "," << p.y << ": " << Text(px);
  }
  // On a transparent screen the veil itself is left: (0.45, 0.45, 0.45, 0.5).
  Frame(camera_, rect(40, 40, 50, 50), glm::mat4(1.0f), glm::vec4(0, 0, 0, 0));
  // 0.45 x 255 = 114.75 and 0.5 x 255 = 127.5, so the colour is already multiplied by the alpha.
  EXPECT_TRUE(Near(Pixel(5, 5), Rgba{115, 115, 115, 128})) << Text(Pixel(5, 5));
}

// The frame is a 1 dp line lying on a 4 dp band that reaches 1.5 dp outside the
// selection, at every zoom.
TEST_F(ManipulationRendererGlTest, FrameLineAndBandWidthsInPixelsAtEveryZoom) {
  // The veil over opaque black, and the band colour (0.631, 0.761, 0.98) x 255. The band is
  // opaque, so the veil does not change it.
  const Rgba veil = {115, 115, 115, 255};
  const Rgba band = {161, 194, 250, 255};
  for (float zoom : {1.0f, 2.0f}) {
    SCOPED_TRACE(::testing::Message() << "zoom " << zoom);
    Camera camera = camera_;
    // Pixel x shows world x / zoom; the selection's left edge is at pixel 20.
    camera.SetWorldWindow(rect(0, 0, 64 / zoom, 64 / zoom));
    // Dividing by the zoom keeps the selection at pixels 20..44 in both rounds, so the same pixel
    // expectations hold for each.
    const rect bounds(20 / zoom, 20 / zoom, 44 / zoom, 44 / zoom);
    Frame(camera, bounds, glm::mat4(1.0f));
    // Crosses the left edge at pixel 20 halfway up the selection, far from the corners and from
    // the right edge at 44.
    const std::vector<Rgba> row = Row(32, 12, 28);
    int band_pixels = 0;
    int line_pixels = 0;
    int first_changed = -1;
    for (size_t i = 0; i < row.size(); ++i) {
      // Veil pixels are background; of the others, what is not band colour counts as line,
      // whatever its blend. A stray colour would therefore raise line_pixels above 1.
      if (Near(row[i], veil)) continue;
      // The row starts at pixel 12, so index 6 is pixel 18.
      if (first_changed < 0) first_changed = 12 + static_cast<int>(i);
      if (Near(row[i], band)) {
        ++band_pixels;
      } else {
        ++line_pixels;
      }
    }
    EXPECT_EQ(band_pixels + line_pixels, 4) << "the band is 4 pixels wide";
    EXPECT_EQ(line_pixels, 1) << "the line is 1 pixel wide";
    // The band begins at 20 - 1.5 = 18.5, so either pixel 18 or pixel 19 may be its first,
    // depending on how the edge is rasterised.
    EXPECT_GE(first_changed, 18) << "the band starts 1.5 pixels outside the selection";
    EXPECT_LE(first_changed, 19);
    // The line, 0.3 opaque, over the band: 0.3 x line colour + 0.7 x band colour.
    EXPECT_TRUE(Near(Pixel(20, 32), Rgba{133, 176, 248, 255}))
        << "the line lies just inside the selection's edge: " << Text(Pixel(20, 32));
  }
}

TEST_F(ManipulationRendererGlTest, FramesFollowTheTransformedSelection) {
  const Rgba veil = {115, 115, 115, 255};
  // Nothing is selected here: the frames follow the rect passed to Update, which goes from 10..20
  // to 40..50 in x.
  Frame(camera_, rect(10, 10, 20, 20), glm::translate(glm::mat4(1.0f), glm::vec3(30, 0, 0)));
  EXPECT_TRUE(Near(Pixel(10, 15), veil)) << "nothing left at the old place";
  EXPECT_FALSE(Near(Pixel(40, 15), veil)) << "the line at the new left edge";
}

TEST_F(ManipulationRendererGlTest, SelectionPictureIsDrawnUnderTheTransform) {
  const ElementId red = AddRect("red", rect(8, 8, 16, 16), kRed);
  AddRect("blue", rect(40, 8, 48, 16), kBlue);  // Not selected.
  renderer_->Enable(true);
  // The rect is the part to draw at selection time; here it is the whole element.
  renderer_->SetElements(camera_, {red}, rect(8, 8, 16, 16));
  EXPECT_EQ(renderer_->partition_renderer().GetState(), kComplete)
      << "drawn at once at selection time";
  EXPECT_EQ(renderer_->partition_renderer().GetSize(), glm::ivec2(64, 64));

  // Up by 30, the middle of the red square goes from (12, 12) to (12, 42).
  const glm::mat4 moved = glm::translate(glm::mat4(1.0f), glm::vec3(0, 30, 0));
  Frame(camera_, rect(8, 8, 16, 16), moved, glm::vec4(0, 0, 0, 1));
  // Exact equality holds because the picture is opaque and drawn last, so neither veil nor frame
  // mixes into it.
  EXPECT_EQ(Pixel(12, 42), kRedPx) << "the picture drawn over veil and frames, moved";
  EXPECT_TRUE(Near(Pixel(12, 12), Rgba{115, 115, 115, 255})) << "only the veil at the old place";
  EXPECT_TRUE(Near(Pixel(44, 12), Rgba{115, 115, 115, 255})) << "unselected elements are not drawn";
}

TEST_F(ManipulationRendererGlTest, NewSelectionStartsANewPartition) {
  const ElementId red = AddRect("red", rect(8, 8, 16, 16), kRed);
  const ElementId blue = AddRect("blue", rect(40, 8, 48, 16), kBlue);
  renderer_->SetElements(camera_, {red}, rect(8, 8, 16, 16));
  // Compared relative to the first selection, so the test does not depend on the id a new renderer
  // starts with.
  const uint32_t first = renderer_->partition_renderer().PartitionId();
  renderer_->SetElements(camera_, {blue}, rect(40, 8, 48, 16));
  EXPECT_EQ(renderer_->partition_renderer().PartitionId(), first + 1);
  Frame(camera_, rect(40, 8, 48, 16), glm::mat4(1.0f));
  EXPECT_EQ(Pixel(44, 12), kBluePx);
  // The red element is still in the scene, so its absence shows that the second selection replaced
  // the first in the picture.
  EXPECT_FALSE(Near(Pixel(12, 12), kRedPx));
}

// With the whole selection in view the picture is drawn at the density it has on screen:
// a selection scaled up 2x gets a window of half the screen's world size, centred on it.
TEST_F(ManipulationRendererGlTest, PartitionCameraFollowsTheSelectionsScreenDensity) {
  const rect bounds(10, 10, 20, 20);
  // Read from right to left: move the centre (15, 15) to the origin, double, move back. The centre
  // stays put and 10..20 becomes 5..25.
  glm::mat4 m = glm::translate(glm::mat4(1.0f), glm::vec3(15, 15, 0));
  m = glm::scale(m, glm::vec3(2, 2, 1));
  m = glm::translate(m, glm::vec3(-15, -15, 0));
  renderer_->Update(camera_, 0.0, bounds, m);
  ASSERT_NE(renderer_->last_partition_camera(), nullptr);
  // 64 / 2 = 32 units, centred on 15, gives -1..31 on both axes.
  EXPECT_EQ(renderer_->last_partition_camera()->WorldWindow(), rect(-1, -1, 31, 31));

  renderer_->Update(camera_, 0.0, bounds, glm::mat4(1.0f));
  // At scale 1 the window keeps its 64 units: 15 - 32 = -17 to 15 + 32 = 47.
  EXPECT_EQ(renderer_->last_partition_camera()->WorldWindow(), rect(-17, -17, 47, 47))
      << "unscaled: a screen-sized window centred on the selection";
}

TEST_F(ManipulationRendererGlTest, SelectionOutOfViewSkipsThePartitionStep) {
  // The camera shows 0..64, so bounds of 100..110 do not touch it. On a fresh renderer the camera
  // then stays unset, which the null pointer reports.
  renderer_->Update(camera_, 0.0, rect(100, 100, 110, 110), glm::mat4(1.0f));
  EXPECT_EQ(renderer_->last_partition_camera(), nullptr);
}

TEST_F(ManipulationRendererGlTest, SyncsTheSceneRendererWhenASelectionStartsAndEnds) {
  const ElementId red = AddRect("red", rect(8, 8, 16, 16), kRed);
  renderer_->SetElements(camera_, {}, rect());
  EXPECT_TRUE(scene_renderer_->syncs.empty()) << "nothing hidden, nothing to sync";

  // SetElements gets no time argument and takes the frame state's, so the 7.0 set here has to turn
  // up in the sync.
  frame_state_->FrameStart(7.0);
  renderer_->SetElements(camera_, {red}, rect(8, 8, 16, 16));
  ASSERT_EQ(scene_renderer_->syncs.size(), 1u);
  EXPECT_EQ(scene_renderer_->syncs[0].window, camera_.WorldWindow());
  EXPECT_EQ(scene_renderer_->syncs[0].time, 7.0);

  // The frame was started but not finished, so there is no last-frame camera and the release does
  // nothing.
  renderer_->ReleaseElements();
  EXPECT_EQ(scene_renderer_->syncs.size(), 1u) << "before the first frame: nothing";

  Camera last = camera_;
  // A window unlike camera_'s, so that the second sync shows it was made with the last frame's
  // camera.
  last.SetWorldWindow(rect(0, 0, 32, 32));
  frame_state_->FrameEnd(last);
  renderer_->ReleaseElements();
  ASSERT_EQ(scene_renderer_->syncs.size(), 2u);
  EXPECT_EQ(scene_renderer_->syncs[1].window, last.WorldWindow());
  EXPECT_EQ(scene_renderer_->syncs[1].time, frame_state_->GetLastFrameTime());
}

TEST_F(ManipulationRendererGlTest, WarnsWhenTheSelectionCannotBeDrawnInTime) {
  const ElementId red = AddRect("red", rect(8, 8, 16, 16), kRed);
  {
    testing::LogCapture log;
    // The test does not move the fake clock on, so no time passes while the selection is drawn.
    renderer_->SetElements(camera_, {red}, rect(8, 8, 16, 16));
    EXPECT_FALSE(log.Contains("time expired while attempting to select elements"));
  }
  // Each read moves the clock by 1.5 s: one read after the start of the deadline is still within
  // the 2 s budget, the next is at 3 s and past it.
  MakeRenderer(std::make_shared<SteppingClock>(1.5));
  testing::LogCapture log;
  renderer_->SetElements(camera_, {red}, rect(8, 8, 16, 16));
  EXPECT_TRUE(log.Contains("time expired while attempting to select elements"));
  EXPECT_TRUE(renderer_->thin_frame().IsVisible()) << "the selection still goes on";
}

TEST_F(ManipulationRendererGlTest, EnableShowsAndHidesTheFramesAndHoldsTheLock) {
  AddRect("red", rect(8, 8, 16, 16), kRed);
  renderer_->Enable(false);
  EXPECT_FALSE(renderer_->thin_frame().IsVisible());
  EXPECT_FALSE(renderer_->thick_frame().IsVisible());
  renderer_->Enable(true);
  EXPECT_TRUE(renderer_->thin_frame().IsVisible());
  EXPECT_TRUE(renderer_->thick_frame().IsVisible());
  // Enabling alone takes no lock, since no selection has given the partition renderer anything to
  // draw.
  EXPECT_FALSE(renderer_->partition_renderer().HoldsFramerateLock()) << "no partition yet";
  renderer_->Enable(false);
  EXPECT_EQ(frame_state_->GetMinFramerate(), 0u);
}

// ---- The tool with the full renderer

InputData MouseSample(const Camera& camera, uint32_t flags, glm::vec2 world, double time) {
  InputData data;
  data.type = input::InputType::Mouse;
  data.id = 1;
  // Every sample is marked primary and carries the same id, so a series of them reads as one
  // pointer.
  data.flags = flags | input::Primary;
  // A sample without InContact, such as the lift, reports no pointers down, which is what ends the
  // gesture.
  data.pointers_down = (flags & input::InContact) ? 1 : 0;
  data.world_pos = world;
  data.screen_pos =
      camera.ConvertPoint(world, CoordType::kWorldPosition, CoordType::kScreenPosition);
  data.cm_pos =
      camera.ConvertPoint(data.screen_pos, CoordType::kScreenDistance, CoordType::kCentimeters);
  data.time = time;
  return data;
}

TEST_F(ManipulationRendererGlTest, ToolPreviewsTheDragAndCommitsIt) {
  const ElementId red = AddRect("red", rect(8, 8, 16, 16), kRed);
  // The element's own transform before the drag, needed later to separate the manipulation from
  // it.
  const glm::mat4 own = graph_->GetElementMetadata(red).transform;
  int cancels = 0;
  // Input registration is off because the test passes samples to OnInput itself. The fixture's
  // renderer_ is empty after the move.
  tools::ElementManipulationTool tool(*registry_, false, [&cancels] { ++cancels; }, nullptr,
                                      std::move(renderer_));
  tool.Enable(true);
  tool.SetElements(camera_, {red});
  // The element has to be hidden from the scene renderers while the picture stands in for it.
  ASSERT_EQ(graph_->GetElementMetadata(red).visibility, kVisibilityManipulated);
  ASSERT_EQ(scene_renderer_->syncs.size(), 1u) << "the scene renderer drops the element";

  const uint32_t down = input::InContact | input::TDown;
  tool.OnInput(MouseSample(camera_, down, glm::vec2(12, 12), 0.0), camera_);
  // 20 pixels at 160 ppi are 0.32 cm, too short for a drag: it is made slow enough to be
  // held as a long press, which commits.
  tool.OnInput(MouseSample(camera_, input::InContact, glm::vec2(12, 12), 0.4), camera_);
  // Two steps of 10 add up to 20, so the preview has to accumulate the steps rather than keep the
  // last one.
  tool.OnInput(MouseSample(camera_, input::InContact, glm::vec2(22, 12), 0.5), camera_);
  tool.OnInput(MouseSample(camera_, input::InContact, glm::vec2(32, 12), 0.6), camera_);
  tool.Update(camera_, 0.2);
  ResetScreen(glm::vec4(0, 0, 0, 1));
  tool.Draw(camera_, 0.2);
  EXPECT_EQ(Pixel(32, 12), kRedPx) << "the picture moved by 20";
  EXPECT_FALSE(Near(Pixel(12, 12), kRedPx));
  // Until the pointer lifts, the move exists only in the tool's transform.
  EXPECT_EQ(graph_->GetElementMetadata(red).transform, own) << "the scene is unchanged";

  tool.OnInput(MouseSample(camera_, input::TUp, glm::vec2(32, 12), 0.7), camera_);
  const glm::mat4 after = graph_->GetElementMetadata(red).transform;
  // The manipulation is applied after the element's own transform, so multiplying by the inverse
  // of the old one leaves just the manipulation; the origin then lands on its translation, (20,
  // 0).
  const glm::vec4 moved = after * glm::inverse(own) * glm::vec4(0, 0, 0, 1);
  EXPECT_NEAR(moved.x, 20, 1e-3);
  EXPECT_NEAR(moved.y, 0, 1e-3);
  // The whole gesture reaches the listener as one batch, not one per sample, and the selection
  // stays active afterwards.
  ASSERT_EQ(element_listener_->mutated.size(), 1u);
  EXPECT_TRUE(tool.HasSelection());
  EXPECT_EQ(cancels, 0);

  // The re-selected picture is drawn from the committed place with no transform.
  tool.Update(camera_, 0.3);
  ResetScreen(glm::vec4(0, 0, 0, 1));
  tool.Draw(camera_, 0.3);
  // If the old transform were still applied to the new picture, the square would be moved twice
  // and show at 52 instead of 32.
  EXPECT_EQ(Pixel(32, 12), kRedPx);

  // Disabling restores the element to the scene renderers.
  tool.Enable(false);
  EXPECT_EQ(graph_->GetElementMetadata(red).visibility, kVisibilityAll);
  EXPECT_EQ(element_listener_->mutated.size(), 1u) << "nothing more to commit";
}

// Removals from a selection in one frame: the picture is drawn again once, at the frame,
// and then shows what a fresh selection of the elements left shows, pixel for pixel.
TEST_F(ManipulationRendererGlTest, RemovalsInOneFrameRedrawThePictureOnceAsAFreshSelection) {
  // Half transparent, so a wrong drawing order, a leftover element or a double drawing changes the
  // blended pixels where elements overlap.
  const glm::vec4 green(0, 1, 0, 0.5f);
  const ElementId a = AddRect("a", rect(4, 2, 20, 20), kRed);
  const ElementId b = AddRect("b", rect(12, 12, 28, 28), kBlue);
  const ElementId c = AddRect("c", rect(40, 44, 60, 62), green);
  const ElementId d = AddRect("d", rect(30, 30, 50, 50), kBlue);
  const ElementId e = AddRect("e", rect(16, 8, 44, 48), green);
  // Kept before ownership moves to the tool; it stays valid as long as the tool lives.
  const tools::ElementManipulationToolRenderer* renderer = renderer_.get();
  tools::ElementManipulationTool tool(*registry_, false, nullptr, nullptr, std::move(renderer_));
  // One full frame of the tool, returned as all 64 x 64 pixels of four bytes each.
  auto frame = [&] {
    tool.Update(camera_, 0.0);
    ResetScreen(glm::vec4(0, 0, 0, 1));
    tool.Draw(camera_, 0.0);
    std::vector<uint8_t> screen(64 * 64 * 4);
    gm_->ReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, screen.data());
    return screen;
  };
  tool.Enable(true);
  tool.SetElements(camera_, {a, b, c, d, e});
  // Run before the counters are read, so that what follows is due to the removals alone.
  frame();
  const uint32_t partition = renderer->partition_renderer().PartitionId();
  const size_t syncs = scene_renderer_->syncs.size();

  // a and c hold the bounds: the picture's view stays, and only the re-selection can
  // take the others out of it.
  const rect bounds = tool.selection_bounds();
  // Three separate removals, each notifying the tool by itself; the next lines show that none of
  // them redraws the picture.
  for (ElementId id : {d, b, e}) graph_->RemoveElements(id, SourceDetails::FromEngine());
  EXPECT_EQ(renderer->partition_renderer().PartitionId(), partition) << "not drawn per removal";
  EXPECT_EQ(scene_renderer_->syncs.size(), syncs);
  // The Update in this frame makes the re-selection owed, once for all three removals.
  const std::vector<uint8_t> after_removals = frame();
  EXPECT_EQ(renderer->partition_renderer().PartitionId(), partition + 1) << "drawn once";
  EXPECT_EQ(scene_renderer_->syncs.size(), syncs + 1);
  EXPECT_EQ(renderer->partition_renderer().GetState(), kComplete);
  const rect left_bounds = graph_->GetBounds({a, c});
  EXPECT_EQ(left_bounds, bounds);
  EXPECT_EQ(tool.selection_bounds(), left_bounds);
  // A second frame gives the same pixels, so the picture was already finished in the first.
  EXPECT_EQ(after_removals, frame()) << "nothing left to draw";

  // Disabling ends the selection, so the one made next owes nothing to the removals.
  tool.Enable(false);
  tool.Enable(true);
  tool.SetElements(camera_, {a, c});
  const std::vector<uint8_t> fresh = frame();
  EXPECT_EQ(tool.selection_bounds(), left_bounds);
  int differing = 0;
  for (size_t i = 0; i < fresh.size(); i += 4) {
    const Rgba removed(after_removals.begin() + i, after_removals.begin() + i + 4);
    const Rgba selected(fresh.begin() + i, fresh.begin() + i + 4);
    // The count goes up for every differing pixel, but only the first five are reported one by
    // one.
    if (removed != selected && differing++ < 5) {
      // i counts bytes: i = 2080 is pixel number 520, so x = 520 % 64 = 8 and y = 520 / 64 = 8.
      ADD_FAILURE() << "pixel " << i / 4 % 64 << "," << i / 4 / 64 << ": " << Text(removed)
                    << "after the removals, " << Text(selected) << "freshly selected";
    }
  }
  EXPECT_EQ(differing, 0);
  // Two empty screens would also be equal, so this makes sure that something was drawn.
  EXPECT_EQ(Pixel(8, 8), kRedPx) << "the picture is there";
}

// ---- Single-element renderer

TEST_F(ManipulationRendererGlTest, SingleRendererDrawsOnlyTheFirstElementMoved) {
  const ElementId red = AddRect("red", rect(8, 8, 16, 16), kRed);
  const ElementId blue = AddRect("blue", rect(40, 8, 48, 16), kBlue);
  const glm::mat4 moved = glm::translate(glm::mat4(1.0f), glm::vec3(0, 30, 0));

  // An empty list leaves the renderer without an element, so Draw leaves the cleared screen
  // untouched.
  single_->SetElements(camera_, {}, rect());
  ResetScreen();
  single_->Draw(camera_, 0.0, moved);
  EXPECT_EQ(Pixel(12, 42), kNone);
  EXPECT_EQ(Pixel(44, 42), kNone);

  // Blue is listed first although red was added first: the order of the ids decides, not the order
  // in the scene.
  single_->SetElements(camera_, {blue, red}, rect());
  ResetScreen();
  single_->Draw(camera_, 0.0, moved);
  // The middle of the blue square, (44, 12), moved up by 30.
  EXPECT_EQ(Pixel(44, 42), kBluePx);
  EXPECT_EQ(Pixel(12, 42), kNone) << "only the first id";
  EXPECT_EQ(Pixel(44, 12), kNone) << "drawn at the transformed place only";
}

}  // namespace
}  // namespace corvane
