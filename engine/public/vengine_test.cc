/*
 * Exercises a running engine from the outside: the tests send viewports, pointer samples, bitmaps
 * and protobuf commands, then read the effects back from the camera, the document, the scene
 * graph, the texture manager and the fixture's host. Refusals show up as log lines, so a
 * LogCapture opened before the call under test does much of the checking, and the expected strings
 * must match the engine's wording. The fixture builds a new 800 by 600 engine per test, but the
 * rows of a table share it, so state left by one row carries into the next.
 */
#include "engine/public/vengine.h"

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/camera/camera.h"
#include "engine/input/input_dispatch.h"
#include "engine/rendering/gl_managers/gl_resource_manager.h"
#include "engine/rendering/gl_managers/texture_info.h"
#include "engine/rendering/gl_managers/texture_manager.h"
#include "engine/scene/graph/scene_graph.h"
#include "engine/scene/root_controller.h"
#include "engine/util/dbg/log.h"
#include "test_support/engine_fixture.h"
#include "test_support/log_capture.h"
#include "test_support/recording_input_handler.h"
#include "test_support/vector_client_bitmap.h"

namespace corvane {
namespace {

using testing::EngineFixture;
using testing::LogCapture;
using testing::RecordingInputHandler;

// Ordinary comparisons with NaN are false, so a range check written as two rejections would let it
// pass; the tables below use it to reach that case.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

proto::Viewport Viewport(uint32_t w, uint32_t h, float ppi) {
  proto::Viewport v;
  v.set_width(w);
  v.set_height(h);
  v.set_ppi(ppi);
  return v;
}

// Writes every relay of a document and every removal in the scene into the log at error
// level, so one log capture shows them in order with the engine's own errors.
class RelayLogger : public IElementListener,
                    public IPagePropertiesListener,
                    public SceneGraphListener {
 public:
  // The uuid goes into the line so that the add and the later undo of the same element can both be
  // matched by name.
  void ElementAdded(const proto::ElementBundle& bundle, const std::string&,
                    const proto::SourceDetails&) override {
    SLOG(kLogError, "relay ElementAdded %s", bundle.uuid().c_str());
  }
  void ElementsMutated(const proto::ElementMutation&, const proto::SourceDetails&) override {
    SLOG(kLogError, "relay ElementsMutated");
  }
  void ElementsRemoved(const proto::ElementIdList&, const proto::SourceDetails&) override {
    SLOG(kLogError, "relay ElementsRemoved");
  }
  void PageBoundsChanged(const proto::Rect&, const proto::SourceDetails&) override {
    SLOG(kLogError, "relay PageBoundsChanged");
  }
  void BackgroundColorChanged(const proto::Color&, const proto::SourceDetails&) override {
    SLOG(kLogError, "relay BackgroundColorChanged");
  }
  void BackgroundImageChanged(const proto::BackgroundImageInfo&,
                              const proto::SourceDetails&) override {
    SLOG(kLogError, "relay BackgroundImageChanged");
  }
  void BorderChanged(const proto::Border&, const proto::SourceDetails&) override {
    SLOG(kLogError, "relay BorderChanged");
  }
  void GridChanged(const proto::GridInfo& grid, const proto::SourceDetails&) override {
    // A removed grid has no uri, which leaves the line ending in the space after GridChanged; the
    // expected strings keep that space.
    SLOG(kLogError, "relay GridChanged %s", grid.uri().c_str());
  }
  void OnElementAdded(SceneGraph*, ElementId) override {}
  // Removal from the scene graph gets its own prefix, so it can be told from the document's relay
  // of a removal.
  void OnElementsRemoved(SceneGraph*, const std::vector<ElementId>&) override {
    SLOG(kLogError, "scene OnElementsRemoved");
  }
  void OnElementsMutated(SceneGraph*, const std::vector<ElementMutationInfo>&) override {}
};

class VEngineTest : public ::testing::Test {
 protected:
  // Later tests depend on these numbers: a height of 600 turns a y of 10 into 590, and the 4:3
  // shape gives a 64 by 48 export. A failed ASSERT here keeps the test body from running on an
  // unusable engine.
  void SetUp() override {
    fixture_ = std::make_unique<EngineFixture>(800, 600, 72);
    ASSERT_TRUE(fixture_->IsValid());
  }
  void TearDown() override { fixture_.reset(); }

  VEngine& engine() { return fixture_->engine(); }
  std::shared_ptr<Camera> camera() { return engine().GetService<Camera>(); }

  std::unique_ptr<EngineFixture> fixture_;
};

// Rows run in order on one engine, and the want_ values are the state after the row, including
// what earlier rows left. The three bad-ppi rows after 10000.5 therefore still expect 10000.5, and
// the bad sizes expect the 320 by 240 set before them.
TEST_F(VEngineTest, ViewportTable) {
  struct Case {
    const char* name;
    // The range check sees the ppi as an integer while the float itself is stored: 0.9 is checked
    // as 0 and refused, 10000.5 is checked as 10000 and kept whole. The expected messages show NaN
    // checked as 0 and out-of-range values clamped to the int limits.
    float ppi;
    // The size is unsigned here but checked as a signed 32-bit value: 4000000000 - 4294967296 =
    // -294967296, the number in the expected message.
    uint32_t width, height;
    float want_ppi;
    int want_width, want_height;
    // The row's whole expected log, in order. Width is checked before height and the first failure
    // ends the size check, so 0 by 0 gives one range message and not two.
    std::vector<std::string> messages;
  } cases[] = {
      {"valid", 96, 300, 200, 96, 300, 200, {}},
      {"ppi below 1 keeps the ppi, size applied",
       0.9f,
       320,
       240,
       96,
       320,
       240,
       {"0 not in [1, 10000]", "Attempt to set an invalid ppi."}},
      {"fraction above the top passes untruncated", 10000.5f, 320, 240, 10000.5f, 320, 240, {}},
      {"NaN ppi",
       kNaN,
       320,
       240,
       10000.5f,
       320,
       240,
       {"0 not in [1, 10000]", "Attempt to set an invalid ppi."}},
      {"infinite ppi",
       kInf,
       320,
       240,
       10000.5f,
       320,
       240,
       {"2147483647 not in [1, 10000]", "Attempt to set an invalid ppi."}},
      {"huge negative ppi",
       -1e30f,
       320,
       240,
       10000.5f,
       320,
       240,
       {"-2147483648 not in [1, 10000]", "Attempt to set an invalid ppi."}},
      {"width 0, height not checked",
       72,
       0,
       0,
       72,
       320,
       240,
       {"0 not in [1, 100000]", "Attempt to set an invalid viewport size."}},
      {"width 100001",
       72,
       100001,
       200,
       72,
       320,
       240,
       {"100001 not in [1, 100000]", "Attempt to set an invalid viewport size."}},
      {"height too large",
       72,
       640,
       100001,
       72,
       320,
       240,
       {"100001 not in [1, 100000]", "Attempt to set an invalid viewport size."}},
      {"width beyond int32",
       72,
       4000000000u,
       200,
       72,
       320,
       240,
       {"-294967296 not in [1, 100000]", "Attempt to set an invalid viewport size."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    // Ppi and size are taken separately: a bad ppi still lets the size through, and the row with
    // width 0 still changes the ppi to 72.
    engine().SetViewport(Viewport(c.width, c.height, c.ppi));
    EXPECT_EQ(log.Messages(), c.messages);
    EXPECT_EQ(camera()->GetPpi(), c.want_ppi);
    // The root controller and the camera both report the size, and a refused viewport must leave
    // them in agreement.
    EXPECT_EQ(engine().root_controller()->size(), glm::ivec2(c.want_width, c.want_height));
    EXPECT_EQ(camera()->ScreenDim(), glm::ivec2(c.want_width, c.want_height));
  }
}

TEST_F(VEngineTest, OrientationIsWrappedIntoOneTurn) {
  RecordingInputHandler recorder(engine().GetService<input::InputDispatch>());
  struct Case {
    float in;
    // One turn is 2 pi, 6.2831855 as a float: 7 - 6.2831855 is about 0.7168145, and -0.5 +
    // 6.2831855 is 5.7831855. A full turn in either direction gives 0, and so do the infinities,
    // which have no remainder.
    float want;
  } cases[] = {
      {7.0f, 0.7168145f},  {-0.5f, 5.7831855f}, {-6.2831855f, 0.0f},
      {6.2831855f, 0.0f},  {1.0f, 1.0f},        {3.5f, 3.5f},
      {-3.5f, 2.7831855f}, {kInf, 0.0f},        {-kInf, 0.0f},
  };
  // Time keeps growing over both loops and the NaN sample, with the release 0.01 s after its
  // press, so the stream stays in time order.
  double t = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    // Emptied so that seen[0] is this row's press and not a sample of the row before.
    recorder.seen.clear();
    engine().DispatchInput(input::InputType::Touch, 1, input::InContact | input::TDown, t, 10, 10,
                           0, 0.5f, 0, c.in);
    // The release ends the contact, so pointer 1 can be pressed afresh in the next row.
    engine().DispatchInput(input::InputType::Touch, 1, input::TUp, t + 0.01, 10, 10, 0, 0.5f, 0, 0);
    t += 1;
    ASSERT_FALSE(recorder.seen.empty());
    EXPECT_NEAR(recorder.seen[0].data.orientation, c.want, 2e-6);
    // EXPECT_NEAR takes -0.0 for 0, yet the remainder of a negative whole turn can carry the minus
    // sign; this check pins the result to +0.
    EXPECT_FALSE(std::signbit(recorder.seen[0].data.orientation));
  }
  // Far beyond one turn the wrap still ends, within a turn.
  for (float big : {1e30f, -1e30f, 3e8f, 16777216.0f}) {
    SCOPED_TRACE(big);
    recorder.seen.clear();
    // At 3e8 neighbouring floats are 32 apart, so taking off one turn at a time would round back
    // to the same number and loop forever. No exact angle is expected here, just one in the
    // half-open range from 0 to a turn.
    engine().DispatchInput(input::InputType::Touch, 1, input::InContact | input::TDown, t, 10, 10,
                           0, 0.5f, 0, big);
    engine().DispatchInput(input::InputType::Touch, 1, input::TUp, t + 0.01, 10, 10);
    t += 1;
    ASSERT_FALSE(recorder.seen.empty());
    EXPECT_GE(recorder.seen[0].data.orientation, 0.0f);
    EXPECT_LT(recorder.seen[0].data.orientation, 6.2831855f);
  }
  // NaN passes through.
  recorder.seen.clear();
  engine().DispatchInput(input::InputType::Touch, 1, input::InContact | input::TDown, t, 10, 10, 0,
                         0.5f, 0, kNaN);
  engine().DispatchInput(input::InputType::Touch, 1, input::TUp, t + 0.01, 10, 10);
  ASSERT_FALSE(recorder.seen.empty());
  // NaN compares unequal even to itself, so EXPECT_EQ could not check this.
  EXPECT_TRUE(std::isnan(recorder.seen[0].data.orientation));
}

TEST_F(VEngineTest, SampleIsCompletedThroughTheCamera) {
  RecordingInputHandler recorder(engine().GetService<input::InputDispatch>());
  // The call stops after the position, which leaves pressure and the later arguments at their
  // defaults; the sample is then expected with pressure -1 and no wheel movement.
  engine().DispatchInput(input::InputType::Mouse, 1, input::InContact | input::Left, 2.5, 30, 10);
  ASSERT_EQ(recorder.seen.size(), 1u);
  // A reference into the recorder's list, so it is read in full before the release below is
  // dispatched.
  const input::InputData& d = recorder.seen[0].data;
  EXPECT_EQ(d.type, input::InputType::Mouse);
  // The y passed in runs down from the top while screen_pos runs up from the bottom: 600 - 10 =
  // 590.
  EXPECT_EQ(d.screen_pos, glm::vec2(30, 590));
  EXPECT_EQ(d.pressure, -1.0f);
  EXPECT_EQ(d.wheel_delta, 0.0);
  EXPECT_EQ(d.time, 2.5);
  std::shared_ptr<Camera> cam = camera();
  EXPECT_EQ(d.world_pos, cam->ConvertPoint(glm::vec2(30, 590), CoordType::kScreenPosition,
                                           CoordType::kWorldPosition));
  // The centimetre position takes the flipped point as a distance, where world_pos above treats
  // the same point as a position.
  EXPECT_EQ(d.cm_pos, cam->ConvertPoint(glm::vec2(30, 590), CoordType::kScreenDistance,
                                        CoordType::kCentimeters));
  engine().DispatchInput(input::InputType::Mouse, 1, input::TUp | input::Left, 2.6, 30, 10);
}

TEST_F(VEngineTest, ImageDataTable) {
  struct Case {
    const char* uri;
    // Tells a uri that is set from one left out of the proto; the refusal depends on the field's
    // presence.
    bool has_uri;
    proto::ImageInfo::AssetType type;
    // A grid must be square with a power-of-two side: 1 and 16 pass, 64 by 32 is not square, and
    // 96 = 64 + 32 is no power of two. The DEFAULT type is free of this rule, so 96 by 32 is
    // added.
    int w, h;
    bool added;
    std::vector<std::string> errors;
  } cases[] = {
      {"grid1", true, proto::ImageInfo::GRID, 1, 1, true, {}},
      {"grid16", true, proto::ImageInfo::GRID, 16, 16, true, {}},
      {"grid64x32",
       true,
       proto::ImageInfo::GRID,
       64,
       32,
       false,
       {"Could not add image data: grid textures must be squares whose width is a power of "
        "2.."}},
      {"grid96",
       true,
       proto::ImageInfo::GRID,
       96,
       96,
       false,
       {"Could not add image data: grid textures must be squares whose width is a power of "
        "2.."}},
      {"plain96x32", true, proto::ImageInfo::DEFAULT, 96, 32, true, {}},
      {"", true, proto::ImageInfo::DEFAULT, 2, 2, true, {}},
      {"nouri",
       false,
       proto::ImageInfo::DEFAULT,
       2,
       2,
       false,
       {"Could not add image data, no URI specified."}},
  };
  std::shared_ptr<GLResourceManager> gl = engine().GetService<GLResourceManager>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    LogCapture log;
    proto::ImageInfo info;
    if (c.has_uri) info.set_uri(c.uri);
    info.set_asset_type(c.type);
    testing::VectorClientBitmap bitmap = testing::VectorClientBitmap::Filled(c.w, c.h, 0xFF00FFFF);
    engine().AddImageData(info, bitmap);
    EXPECT_EQ(log.Messages(orel::base::kError), c.errors);
    // The lookup uses the row's name even where no uri was sent, so a refused bitmap must not turn
    // up as a texture under it.
    EXPECT_EQ(gl->texture_manager->HasTexture(TextureInfo(c.uri)), c.added);
  }
}

proto::AffineTransform Identity() {
  proto::AffineTransform t;
  t.set_scale_x(1);
  t.set_scale_y(1);
  return t;
}

// Most parts are filled so that they leave a trace in the log: some are valid and reach a
// listener, others are made invalid on purpose and produce an error. A failing part must not stop
// the ones behind it. The engine fixes the order, since a proto keeps no record of the order in
// which its fields were set.
TEST_F(VEngineTest, OneCommandWithEveryPartAppliesThemInTheFixedOrder) {
  RelayLogger relays;
  fixture_->document()->AddElementListener(&relays);
  fixture_->document()->AddPagePropertiesListener(&relays);
  engine().GetService<SceneGraph>()->AddListener(&relays);

  proto::Command c;
  c.mutable_add_path()->set_uuid("aaaa-0001");
  *c.mutable_add_path()->mutable_path() = testing::SquarePath(0, 0, 10, 0xFF0000FF);
  c.mutable_tool_params()->set_tool(proto::ToolParams::MIN_TOOL);
  c.mutable_viewport()->set_ppi(0);
  c.mutable_camera_position()->set_max_x(10);  // zero height
  c.mutable_page_bounds()->set_max_x(100);
  c.mutable_page_bounds()->set_max_y(100);
  c.mutable_image_export()->set_max_dimension_pixels(0);
  c.mutable_flag_assignment()->set_flag(proto::FlagAssignment::UNKNOWN_FLAG);
  // Names the element that add_path creates in the same command, so the mutation works because
  // add_path is applied first.
  c.mutable_element_mutation()->add_uuids("aaaa-0001");
  *c.mutable_element_mutation()->add_transforms() = Identity();
  c.mutable_add_element();  // no bundle
  c.mutable_background_image()->set_uri("bg");
  c.mutable_background_color()->set_rgba(0x102030FF);
  c.mutable_out_of_bounds_color()->set_rgba(0x00FF00FF);
  c.mutable_input_stream()->set_ppi(0);
  // This part has no marker in the list below; it is checked at the end through the host's record.
  c.mutable_sequence_point()->set_id(77);
  c.mutable_border()->set_uri("border");
  c.mutable_camera_bounds_config()->set_fraction_padding(1.5f);
  // Has no marker either, and nor does the out-of-bounds colour above, so their place in the order
  // is not checked.
  c.mutable_deselect_all();
  c.mutable_image_rect();  // zero area
  // The callback-flags part fails to read a source with this origin, which gives it an error to
  // serve as its marker.
  c.mutable_set_callback_flags()->mutable_source_details()->set_origin(
      proto::SourceDetails::ENGINE_INTERNAL);
  c.mutable_clear();
  c.mutable_remove_all();
  // Undo brings back the removed element and redo takes it out again, which is why
  // replace_elements further down finds nothing to remove.
  c.mutable_undo();
  c.mutable_redo();
  c.mutable_evict_image_data()->set_uri("never-added");
  // The element is gone again by now: the document refuses the replacement and says so.
  c.mutable_replace_elements()->add_uuids_to_remove("aaaa-0001");
  *c.mutable_replace_elements()->add_paths_to_add() = testing::SquarePath(5, 5, 10, 0x00FF00FF);
  c.mutable_commit_crop();
  // No element has this uuid, so the lookup fails and logs its marker.
  c.mutable_element_animation()->set_uuid("bbbb-0404");
  // Setting and removing the grid in one command gives two relays, first with the uri and then
  // without, which shows that the removal comes second.
  c.mutable_grid()->set_uri("gridtex");
  c.mutable_remove_grid();

  // Opened after the listeners and the command are set up, so the list holds what handling the
  // command logs.
  LogCapture log;
  engine().HandleCommand(c);

  // The markers of the parts, in the order in which they must appear.
  const std::vector<std::string> markers = {
      "relay ElementAdded aaaa-0001",    // add_path
      "Invalid tool 0",                  // tool_params
      "Attempt to set an invalid ppi.",  // viewport
      "Could not set camera position, area of target position cannot be zero.",
      "relay PageBoundsChanged",                                       // page_bounds
      "invalid max dimension pixels",                                  // image_export
      "Unknown flag sent to assignFlag",                               // flag_assignment
      "relay ElementsMutated",                                         // element_mutation
      "cannot add element without bundle",                             // add_element
      "relay BackgroundImageChanged",                                  // background_image
      "relay BackgroundColorChanged",                                  // background_color
      "Input stream has an invalid ppi.",                              // input_stream
      "relay BorderChanged",                                           // border
      "Fraction padding out of allowed range.",                        // camera_bounds_config
      "Garbage addImageRect bounds.",                                  // image_rect
      "could not read source details",                                 // set_callback_flags
      "scene OnElementsRemoved",                                       // clear
      "relay ElementsRemoved",                                         // remove_all
      "relay ElementAdded aaaa-0001",                                  // undo
      "relay ElementsRemoved",                                         // redo
      "Attempt to evict texture handle that I don't possess.",         // evict_image_data
      "Tried to remove element that wasn't in scene. UUID:aaaa-0001",  // replace_elements
      "Attempted to commit crop while it wasn't enabled!",             // commit_crop
      "Attempting to find the ElementId",                              // element_animation
      "relay GridChanged gridtex",                                     // grid
      "relay GridChanged ",                                            // remove_grid
  };
  const std::vector<std::string> messages = log.Messages();
  // The position moves forward through the log and is not reset, so the markers must occur in this
  // order while other messages may lie between them.
  size_t at = 0;
  for (const std::string& marker : markers) {
    bool found = false;
    for (; at < messages.size(); ++at) {
      // Compares the start of the message, so a marker may omit the tail. The last marker, with no
      // uri, would also fit the gridtex line, but that line has been used up by the marker before
      // it.
      if (messages[at].compare(0, marker.size(), marker) == 0) {
        found = true;
        // Steps past the match, so a marker listed twice, such as relay ElementsRemoved, needs two
        // separate messages.
        ++at;
        break;
      }
    }
    // A missing marker runs the search to the end of the log, so the markers after it fail too;
    // the first failure reported is the one to look at.
    EXPECT_TRUE(found) << "missing or out of order: " << marker;
  }
  EXPECT_FALSE(log.Contains("unhandled command"));

  // The sequence point is reported once the work queued before it has finished.
  EXPECT_TRUE(fixture_->DrawUntil(
      [&] { return !fixture_->host().Entries("SequencePointReached(77)").empty(); }));
  engine().GetService<SceneGraph>()->RemoveListener(&relays);
}

TEST_F(VEngineTest, CommandLogging) {
  {
    LogCapture log;
    // A command with no part set is an error, whereas the deselect_all in the next block, with
    // nothing selected, logs nothing.
    engine().HandleCommand(proto::Command());
    EXPECT_EQ(log.Messages(orel::base::kError), std::vector<std::string>{"unhandled command"});
  }
  {
    LogCapture log;
    proto::Command c;
    c.mutable_deselect_all();
    engine().HandleCommand(c);
    EXPECT_TRUE(log.Messages().empty());
  }
  {
    RelayLogger relays;
    fixture_->document()->AddPagePropertiesListener(&relays);
    proto::Command grid;
    grid.mutable_grid()->set_uri("g");
    // Sent before the capture opens, so its own relay stays out of the list and the removal's line
    // is the single entry.
    engine().HandleCommand(grid);
    LogCapture log;
    proto::Command c;
    c.mutable_remove_grid();
    engine().HandleCommand(c);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"relay GridChanged "});
    // Removal must clear the field itself; a grid left behind with an empty uri would still count
    // as present.
    EXPECT_FALSE(fixture_->document()->GetPageProperties().grid().has_uri());
  }
}

TEST_F(VEngineTest, AddElementWithoutBundleStillAppliesLaterParts) {
  LogCapture log;
  proto::Command c;
  c.mutable_add_element();
  c.mutable_grid()->set_uri("g");
  // The missing bundle drops that part alone: the grid, applied later in the same command, still
  // reaches the document.
  engine().HandleCommand(c);
  EXPECT_EQ(log.Messages(orel::base::kError),
            std::vector<std::string>{"cannot add element without bundle"});
  EXPECT_EQ(fixture_->document()->GetPageProperties().grid().uri(), "g");
}

TEST_F(VEngineTest, AddPathTakesThePagesUuidOrMakesOne) {
  proto::AddPath with_uuid;
  with_uuid.set_uuid("abcdef-12");
  *with_uuid.mutable_path() = testing::SquarePath(0, 0, 5, 0xFF);
  EXPECT_EQ(engine().AddPath(with_uuid), "abcdef-12");
  proto::AddPath without;
  *without.mutable_path() = testing::SquarePath(0, 0, 5, 0xFF);
  const std::string made = engine().AddPath(without);
  // The text form of a uuid has 36 characters in groups of 8-4-4-4-12 joined by hyphens, so index
  // 8 is a hyphen and index 14 opens the third group, which starts with the version.
  ASSERT_EQ(made.size(), 36u);
  EXPECT_EQ(made[8], '-');
  EXPECT_EQ(made[14], '1');  // version 1
  const proto::Snapshot snapshot = fixture_->document()->GetSnapshot(true);
  // Stops the test before the indexed reads below if an element is missing. The snapshot lists the
  // elements in the order of adding.
  ASSERT_EQ(snapshot.alive_elements_size(), 2);
  EXPECT_EQ(snapshot.alive_elements(0).uuid(), "abcdef-12");
  EXPECT_EQ(snapshot.alive_elements(1).uuid(), made);
  // Stored with the frame the conversion gives it: the square of side 5 normalised
  // onto [0, 4095] and back.
  EXPECT_FLOAT_EQ(snapshot.alive_elements(1).transform().scale_x(), 5.0f / 4095.0f);
  // The square starts at x = 0, so mapping it back needs a scale and no shift.
  EXPECT_FLOAT_EQ(snapshot.alive_elements(1).transform().tx(), 0.0f);
  EXPECT_TRUE(fixture_->DrawUntilSceneHas(2));
}

TEST_F(VEngineTest, UnusableTransformsAreRefusedBeforeTheDocumentStoresThem) {
  engine().HandleCommand([] {
    proto::Command c;
    *c.mutable_add_element()->mutable_bundle() = testing::SquareBundle("aaaa-0001", 0, 0);
    return c;
  }());
  // The element must be in the scene first, so that the transform is the one thing wrong with the
  // mutations below.
  ASSERT_TRUE(fixture_->DrawUntilSceneHas(1));
  const bool could_undo = fixture_->document()->CanUndo();
  struct Case {
    const char* name;
    // Values for the second transform of the mutation. In the last row both scales are finite, but
    // their product 3e38 * 1e10 is beyond the float maximum of about 3.4e38, so the determinant
    // overflows.
    float tx, sx, sy;
  } cases[] = {
      {"singular", 0, 0, 1},
      {"infinite translation", kInf, 1, 1},
      {"NaN scale", 0, kNaN, 1},
      {"overflowing scale", 0, 3e38f, 1e10f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    proto::Command command;
    proto::ElementMutation* m = command.mutable_element_mutation();
    // The same element is named twice, with a usable transform first. The refusal names transform
    // 1, counted from 0, and the good transform 0 must not be stored either.
    m->add_uuids("aaaa-0001");
    *m->add_transforms() = Identity();
    m->add_uuids("aaaa-0001");
    proto::AffineTransform* bad = m->add_transforms();
    bad->set_tx(c.tx);
    bad->set_scale_x(c.sx);
    bad->set_scale_y(c.sy);
    engine().HandleCommand(command);
    EXPECT_TRUE(log.Contains("Refusing element mutation: transform 1 is not usable."));
  }
  // Nothing reached the document: no mutation was stored.
  EXPECT_EQ(fixture_->document()->CanUndo(), could_undo);
  const proto::Snapshot snapshot = fixture_->document()->GetSnapshot(false);
  // The one undo action is the add. Since that add can already be undone, CanUndo would not change
  // if a mutation slipped in; this count would.
  EXPECT_EQ(snapshot.undo_actions_size(), 1);
}

// Arguments give both x limits and then both y limits, while the rect constructor used further
// down takes both minimums before the maximums.
proto::Command PageBoundsCommand(float min_x, float max_x, float min_y, float max_y) {
  proto::Command c;
  proto::Rect* r = c.mutable_page_bounds();
  r->set_min_x(min_x);
  r->set_max_x(max_x);
  r->set_min_y(min_y);
  r->set_max_y(max_y);
  return c;
}

// The longer side is scaled to 64, so the 4:3 window of an 800 by 600 screen gives 64 by 48.
proto::Command ExportCommand() {
  proto::Command c;
  c.mutable_image_export()->set_max_dimension_pixels(64);
  c.mutable_image_export()->set_render_background(false);
  return c;
}

TEST_F(VEngineTest, PageBoundsThatCannotMakeACameraWindowAreRefused) {
  // Each is followed by empty bounds and an export of the empty scene, which falls back
  // to the camera's window: a window left unusable by the bounds ended the module.
  struct Case {
    const char* name;
    // 6.65e37 is finite yet too large to show, 3e38 - (-3e38) = 6e38 overflows a float to
    // infinity, NaN and infinity spoil a side directly, and the inverted row has its min of 100
    // above its max of 0.
    float min_x, max_x, min_y, max_y;
  } cases[] = {
      {"huge width", -50, 6.65e37f, -50.5f, 50},
      {"huge height", 0, 100, -3e38f, 3e38f},
      {"width overflowing to infinity", -3e38f, 3e38f, 0, 100},
      {"infinite side", 0, kInf, 0, 100},
      {"NaN side", 0, 100, kNaN, 100},
      {"inverted", 100, 0, 0, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const rect window = engine().GetService<Camera>()->WorldWindow();
    // The serialized form covers the page properties as a whole, so a refusal that had already
    // written some other field would show as well.
    const std::string stored = fixture_->document()->GetPageProperties().SerializeAsString();
    LogCapture log;
    engine().HandleCommand(PageBoundsCommand(c.min_x, c.max_x, c.min_y, c.max_y));
    EXPECT_TRUE(log.Contains("Refusing page bounds that cannot make a camera window."));
    EXPECT_EQ(fixture_->document()->GetPageProperties().SerializeAsString(), stored);
    EXPECT_EQ(engine().GetService<Camera>()->WorldWindow(), window);

    // Drops the exports of earlier rows, so exactly one entry is expected below.
    fixture_->host().ClearLog();
    engine().HandleCommand(PageBoundsCommand(0, 0, 0, 0));
    engine().HandleCommand(ExportCommand());
    EXPECT_EQ(fixture_->host().Entries("ImageExportComplete"),
              std::vector<std::string>{"ImageExportComplete(64, 48)"});
  }
  // The same window asked for as the camera position is refused as well.
  {
    const rect window = engine().GetService<Camera>()->WorldWindow();
    LogCapture log;
    // The camera position reuses the first row's rectangle but is refused with a message of its
    // own.
    proto::Command c;
    *c.mutable_camera_position() = PageBoundsCommand(-50, 6.65e37f, -50.5f, 50).page_bounds();
    engine().HandleCommand(c);
    EXPECT_TRUE(log.Contains("Could not set camera position, the camera cannot show it."));
    EXPECT_EQ(engine().GetService<Camera>()->WorldWindow(), window);
  }
  // Large bounds that the camera can still show are kept.
  LogCapture log;
  // Sides of 2e6 are large but usable, so this guards the other side of the limit: a check made
  // too strict fails here.
  engine().HandleCommand(PageBoundsCommand(-1e6f, 1e6f, -1e6f, 1e6f));
  EXPECT_FALSE(log.Contains("Refusing page bounds that cannot make a camera window."));
  EXPECT_EQ(fixture_->document()->GetPageProperties().page_bounds().max_x(), 1e6f);
}

// A refused export is answered all the same, with an image without pixels, so that a
// page waiting for its picture hears of it; the export after it is whole.
TEST_F(VEngineTest, ARefusedExportIsAnsweredWithAnEmptyImage) {
  const struct {
    const char* name;
    uint32_t max_dimension;
    bool unusable_window;
    const char* error;
  } cases[] = {
      {"max dimension 0", 0, false, "invalid max dimension pixels"},
      // A camera window that only a huge page could have left: the module goes on.
      {"unusable window", 64, true, "Cannot export an image of an unusable world window."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Camera* camera = engine().GetService<Camera>().get();
    const rect window = camera->WorldWindow();
    // Set on the camera directly, since a command with these bounds would be refused; the export
    // has to cope with such a window by itself.
    if (c.unusable_window) camera->SetWorldWindow(rect(-50, -50.5f, 6.65e37f, 50));
    fixture_->host().ClearLog();
    // Emptied together with the log, so images[0] is the answer to the refused export and
    // images[1] the picture of the good one.
    fixture_->host().images.clear();
    proto::Command refused = ExportCommand();
    refused.mutable_image_export()->set_max_dimension_pixels(c.max_dimension);
    LogCapture log;
    engine().HandleCommand(refused);
    EXPECT_EQ(log.Messages(orel::base::kError), std::vector<std::string>{c.error});
    EXPECT_EQ(fixture_->host().Entries("ImageExportComplete"),
              std::vector<std::string>{"ImageExportComplete(0, 0)"});
    ASSERT_EQ(fixture_->host().images.size(), 1u);
    EXPECT_TRUE(fixture_->host().images[0].pixels.empty());
    EXPECT_EQ(fixture_->host().images[0].fingerprint, 0u);

    // Puts the usable window back for the second export and for the next row.
    camera->SetWorldWindow(window);
    engine().HandleCommand(ExportCommand());
    ASSERT_EQ(fixture_->host().images.size(), 2u);
    EXPECT_EQ(fixture_->host().Entries("ImageExportComplete"),
              (std::vector<std::string>{"ImageExportComplete(0, 0)",
                                        "ImageExportComplete(64, 48)"}));
    // Four values a pixel: 64 * 48 * 4 = 12288.
    EXPECT_EQ(fixture_->host().images[1].pixels.size(), 64u * 48u * 4u);
  }
}

}  // namespace
}  // namespace corvane
