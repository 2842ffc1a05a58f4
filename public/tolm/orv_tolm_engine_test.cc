// The instance over the whole engine, as the page meets it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "engine/public/vengine.h"
#include "orel/base/logseverity.h"
#include "platform/host/headless_host.h"
#include "platform/host/input_builders.h"
#include "platform/host/value_tree.h"
#include "platform/kx/var.h"
#include "proto/document.pb.h"
#include "proto/vengine.pb.h"
#include "public/tolm/orv_tolm.h"
#include "public/zarn/zarn.h"
#include "test_support/engine_fixture.h"
#include "test_support/scene_agreement.h"

namespace corvane {
namespace {

using kxhost::HeadlessHost;
using kxhost::MakeMouseEvent;
using kxhost::MakeTouchEvent;
using kxhost::MakeTouchPoint;

TEST(OrvInstanceEngineTest, AMouseStrokeIsDrawnPresentedAndReported) {
  HeadlessHost host(&kx::CreateModule);
  const KX_Instance handle = host.CreateInstance({{"width", "64"}, {"height", "48"}});
  ASSERT_NE(handle, 0);
  host.ChangeView(handle, 64, 48, 1.0f);
  host.RunUntilIdle();
  EXPECT_FALSE(host.step_limit_reached());
  kxhost::Frame before;
  ASSERT_TRUE(host.ReadPresentedPixels(handle, &before));
  EXPECT_EQ(before.width, 64);
  const uint32_t background = before.PixelAt(32, 24);
  EXPECT_EQ(background & 0xFF, 0xFFu);  // opaque
  EXPECT_EQ(before.PixelAt(10, 24), background);

  double t = 1.0;
  EXPECT_TRUE(host.SendInputEvent(
      handle, MakeMouseEvent(KX_INPUTEVENT_TYPE_MOUSEDOWN, KX_INPUTEVENT_MOUSEBUTTON_LEFT, 8,
                             24, 0, t)));
  for (int x = 10; x <= 56; x += 2) {
    t += 0.01;
    EXPECT_TRUE(host.SendInputEvent(
        handle, MakeMouseEvent(KX_INPUTEVENT_TYPE_MOUSEMOVE, KX_INPUTEVENT_MOUSEBUTTON_LEFT, x,
                               24, 0, t)));
    host.RunFrames(1);
  }
  EXPECT_TRUE(host.SendInputEvent(
      handle, MakeMouseEvent(KX_INPUTEVENT_TYPE_MOUSEUP, KX_INPUTEVENT_MOUSEBUTTON_LEFT, 56, 24,
                             0, t + 0.01)));
  host.set_step_limit(2000);
  host.RunUntilIdle();
  EXPECT_EQ(host.FindEvents("element_added").size(), 1u);
  kxhost::Frame after;
  ASSERT_TRUE(host.ReadPresentedPixels(handle, &after));
  EXPECT_NE(after.PixelAt(32, 24), background);
  EXPECT_EQ(after.PixelAt(32, 5), background);
  // The engine and its GL objects go with the instance, the context last.
  host.DestroyInstance(handle);
  host.RunUntilIdle();
}

TEST(OrvInstanceEngineTest, ASingleBufferedInstancePresentsThroughItsTarget) {
  HeadlessHost host(&kx::CreateModule);
  const KX_Instance handle = host.CreateInstance(
      {{"width", "64"}, {"height", "48"}, {"use_single_buffer", "true"}});
  ASSERT_NE(handle, 0);
  EXPECT_EQ(host.FindEvents("single_buffer").size(), 1u);
  ASSERT_EQ(host.FindEvents("flag_changed").size(), 1u);
  EXPECT_EQ(host.FindEvents("flag_changed")[0]["which"], 9);
  host.ChangeView(handle, 64, 48, 1.0f);
  // A still single-buffered page draws and then stops asking for frames (the upside-down
  // drawing is not taken for movement).
  EXPECT_GE(host.RunFrames(3), 1);
  EXPECT_LT(host.RunFrames(100), 100);
  kxhost::Frame frame;
  ASSERT_TRUE(host.ReadPresentedPixels(handle, &frame));
  EXPECT_EQ(frame.PixelAt(32, 24) & 0xFF, 0xFFu);
  host.DestroyInstance(handle);
  host.RunUntilIdle();
}

// --- What a page that mirrors the document hears --------------------------------------

// Plays the element events the page receives onto the set of uuids it mirrors; every
// event that the set could not take (a uuid added while present, removed while absent)
// is recorded.
class PageMirror {
 public:
  explicit PageMirror(HeadlessHost* host) : host_(host) {}

  // Takes in the events posted since the last call.
  void Catch() {
    for (const kxhost::PostedEvent& event : host_->Events()) {
      const kxhost::ValueTree& value = event.value;
      if (!value.is_object() || !value.contains("event_type")) continue;
      const std::string type = value["event_type"].get<std::string>();
      if (type == "element_added") {
        ++added;
        const std::string uuid = value["uuid"].get<std::string>();
        if (!live.insert(uuid).second) errors.push_back("added twice: " + uuid);
      } else if (type == "elements_removed") {
        for (const kxhost::ValueTree& uuid : value["uuids"]) {
          ++removed;
          if (live.erase(uuid.get<std::string>()) == 0) {
            errors.push_back("removed without being added: " + uuid.get<std::string>());
          }
        }
      }
    }
    host_->ClearEvents();
  }

  std::set<std::string> live;
  int64_t added = 0;
  int64_t removed = 0;
  std::vector<std::string> errors;

 private:
  HeadlessHost* host_;
};

// A page session over the whole engine: messages, strokes drawn with the mouse, and the
// document as the page can read it.
class PageSession {
 public:
  PageSession() : host_(&kx::CreateModule), mirror_(&host_) {
    handle_ = host_.CreateInstance({{"width", "64"}, {"height", "48"}});
    EXPECT_NE(handle_, 0);
    host_.ChangeView(handle_, 64, 48, 1.0f);
    host_.set_step_limit(5000);
    host_.RunUntilIdle();
  }
  ~PageSession() {
    host_.DestroyInstance(handle_);
    host_.RunUntilIdle();
  }

  // Changes of origin Host with host value 0 are reported to the page.
  void ReportPageChanges() {
    proto::Command command;
    proto::SetCallbackFlags* flags = command.mutable_set_callback_flags();
    flags->mutable_source_details()->set_origin(proto::SourceDetails::HOST);
    flags->mutable_source_details()->set_host_data(0);
    flags->mutable_callback_flags()->set_include_compressed(true);
    Command(command);
  }

  void Message(const std::string& name, const kx::Var& param) {
    kx::VarArray message;
    message.Set(0, kx::Var(name));
    message.Set(1, param);
    host_.SendMessage(handle_, message);
  }
  void Command(const proto::Command& command) { Message("handleCommand", Bytes(command)); }
  void Undo() {
    proto::Command command;
    command.mutable_undo();
    Command(command);
  }
  void Redo() {
    proto::Command command;
    command.mutable_redo();
    Command(command);
  }
  void Remove(const std::string& uuid) { Message("removeElement", kx::Var(uuid)); }

  // A short horizontal mouse stroke at height y; the stroke is left to land.
  void DrawStroke(int32_t y) {
    double t = time_;
    host_.SendInputEvent(handle_, kxhost::MakeMouseEvent(KX_INPUTEVENT_TYPE_MOUSEDOWN,
                                                         KX_INPUTEVENT_MOUSEBUTTON_LEFT, 8, y,
                                                         0, t));
    for (int32_t x = 14; x <= 50; x += 12) {
      t += 0.01;
      host_.SendInputEvent(handle_, kxhost::MakeMouseEvent(KX_INPUTEVENT_TYPE_MOUSEMOVE,
                                                           KX_INPUTEVENT_MOUSEBUTTON_LEFT, x, y,
                                                           0, t));
      host_.RunFrames(1);
    }
    host_.SendInputEvent(handle_, kxhost::MakeMouseEvent(KX_INPUTEVENT_TYPE_MOUSEUP,
                                                         KX_INPUTEVENT_MOUSEBUTTON_LEFT, 50, y,
                                                         0, t + 0.01));
    time_ = t + 1.0;
    Settle();
  }

  // Moves the elements to the transforms, given as absolute stored transforms: through
  // handleCommand's element_mutation, or else through setElementTransforms.
  void Transform(const std::vector<std::string>& uuids,
                 const std::vector<proto::AffineTransform>& transforms, bool as_command) {
    if (as_command) {
      proto::Command command;
      proto::ElementMutation* mutation = command.mutable_element_mutation();
      for (size_t i = 0; i < uuids.size(); ++i) {
        mutation->add_uuids(uuids[i]);
        *mutation->add_transforms() = transforms[i];
      }
      Command(command);
      return;
    }
    kx::VarArray uuid_list, transform_list;
    for (size_t i = 0; i < uuids.size(); ++i) {
      uuid_list.Set(static_cast<uint32_t>(i), kx::Var(uuids[i]));
      transform_list.Set(static_cast<uint32_t>(i), kx::Var(EncodeProtoBase64(transforms[i])));
    }
    kx::VarDictionary param;
    param.Set("uuids", uuid_list);
    param.Set("encoded_transforms", transform_list);
    Message("setElementTransforms", param);
  }

  void UseTool(proto::ToolParams::ToolType tool) {
    proto::Command command;
    command.mutable_tool_params()->set_tool(tool);
    command.mutable_tool_params()->set_brush_type(proto::ToolParams::PLAIN_BRUSH_1);
    Command(command);
  }

  // Fingers down at `from`, moved in four steps 0.1 s apart to `to` (a frame after
  // each), lifted; one finger per pair of points. (A contact much shorter is a tap, which
  // the edit tool takes for a cancel.)
  void Touch(const std::vector<std::pair<float, float>>& from,
             const std::vector<std::pair<float, float>>& to) {
    auto points = [&](float f) {
      std::vector<kx::TouchPoint> touches;
      for (size_t i = 0; i < from.size(); ++i) {
        touches.push_back(kxhost::MakeTouchPoint(
            static_cast<uint32_t>(7 + i), from[i].first + (to[i].first - from[i].first) * f,
            from[i].second + (to[i].second - from[i].second) * f));
      }
      return touches;
    };
    for (size_t i = 1; i <= from.size(); ++i) {
      std::vector<kx::TouchPoint> down = points(0);
      down.resize(i);
      time_ += 0.02;
      host_.SendInputEvent(handle_, MakeTouchEvent(KX_INPUTEVENT_TYPE_TOUCHSTART, down, down, 0,
                                                   time_, {down.back()}));
    }
    host_.RunFrames(1);
    for (int step = 1; step <= 4; ++step) {
      const std::vector<kx::TouchPoint> moved = points(step / 4.0f);
      time_ += 0.1;
      host_.SendInputEvent(handle_, MakeTouchEvent(KX_INPUTEVENT_TYPE_TOUCHMOVE, moved, moved, 0,
                                                   time_, moved));
      host_.RunFrames(1);
    }
    const std::vector<kx::TouchPoint> lifted = points(1);
    time_ += 0.02;
    host_.SendInputEvent(handle_, MakeTouchEvent(KX_INPUTEVENT_TYPE_TOUCHEND, {}, lifted, 0,
                                                 time_, lifted));
    host_.RunFrames(2);
    time_ += 1.0;
  }

  // The frame presented last.
  kxhost::Frame Frame() {
    kxhost::Frame frame;
    EXPECT_TRUE(host_.ReadPresentedPixels(handle_, &frame));
    return frame;
  }

  // Runs the loop until nothing is left, then takes in the page's events.
  void Settle() {
    host_.RunUntilIdle();
    EXPECT_FALSE(host_.step_limit_reached()) << "the loop did not go idle within 5000 steps";
    mirror_.Catch();
  }
  // Whether the last wait ended with nothing left to run.
  bool idle() const { return !host_.step_limit_reached(); }

  // The document as the page gets it; the element events posted meanwhile are taken in.
  proto::Snapshot Snapshot() {
    mirror_.Catch();
    Message("getSnapshot", kx::Var());
    const std::vector<kxhost::ValueTree> replies = host_.FindEvents("snapshot_gotten");
    proto::Snapshot snapshot;
    EXPECT_EQ(replies.size(), 1u);
    if (!replies.empty()) {
      const std::vector<uint8_t> bytes = kxhost::DecodeBytes(replies.back()["snapshot"]);
      EXPECT_TRUE(snapshot.ParseFromArray(bytes.data(), static_cast<int>(bytes.size())));
    }
    mirror_.Catch();
    return snapshot;
  }
  void Load(const proto::Snapshot& snapshot) { Message("loadFromSnapshot", Bytes(snapshot)); }

  // The uuids alive in the document.
  std::set<std::string> DocumentUuids() {
    std::set<std::string> uuids;
    const proto::Snapshot snapshot = Snapshot();
    for (const proto::ElementBundle& bundle : snapshot.alive_elements()) {
      uuids.insert(bundle.uuid());
    }
    return uuids;
  }

  // The uuids of the scene's elements, bottom first.
  std::vector<std::string> SceneOrder() {
    std::vector<std::string> uuids;
    auto* instance = static_cast<OrvInstance*>(host_.GetInstance(handle_));
    if (instance == nullptr || instance->engine() == nullptr) return uuids;
    return testing::SceneOrder(*instance->engine()->vengine());
  }

  // The elements the scene does not place where a fresh load of the document does.
  std::vector<std::string> Misplaced() {
    auto* instance = static_cast<OrvInstance*>(host_.GetInstance(handle_));
    if (instance == nullptr || instance->engine() == nullptr) return {};
    VEngine* engine = instance->engine()->vengine();
    return testing::PlacementDisagreements(engine->document().get(), *engine);
  }

  // Console records at ERROR or above since the session started.
  std::vector<std::string> Errors() const {
    std::vector<std::string> errors;
    for (const kxhost::ConsoleRecord& record : host_.ConsoleRecords()) {
      if (record.severity >= orel::base::kError) errors.push_back(record.text);
    }
    return errors;
  }

  PageMirror& mirror() { return mirror_; }

 private:
  template <typename Proto>
  static kx::Var Bytes(const Proto& message) {
    const std::string bytes = message.SerializeAsString();
    kx::VarArrayBuffer buffer(static_cast<uint32_t>(bytes.size()));
    if (!bytes.empty()) std::memcpy(buffer.Map(), bytes.data(), bytes.size());
    buffer.Unmap();
    return buffer;
  }

  HeadlessHost host_;
  KX_Instance handle_ = 0;
  PageMirror mirror_;
  double time_ = 1.0;
};

TEST(OrvInstanceEngineTest, AnElementRemovedBeforeItsReAddLandsIsReportedRemovedOnce) {
  PageSession page;
  page.ReportPageChanges();
  page.DrawStroke(24);
  ASSERT_EQ(page.mirror().live.size(), 1u);
  const std::string x = *page.mirror().live.begin();

  page.Remove(x);
  page.Settle();
  EXPECT_TRUE(page.mirror().live.empty());

  // The first undo puts x back, the second takes the stroke away again before x lands.
  page.Undo();
  page.Undo();
  page.Settle();
  EXPECT_THAT(page.mirror().errors, ::testing::IsEmpty());
  EXPECT_EQ(page.mirror().added, 1);
  EXPECT_EQ(page.mirror().removed, 1);
  EXPECT_TRUE(page.DocumentUuids().empty());
  EXPECT_THAT(page.Errors(), ::testing::IsEmpty());

  // Both redos in one task as well: x is back, and the page hears so once.
  page.Redo();
  page.Redo();
  page.Settle();
  EXPECT_THAT(page.mirror().errors, ::testing::IsEmpty());
  EXPECT_EQ(page.mirror().live, std::set<std::string>{});
  EXPECT_EQ(page.mirror().live, page.DocumentUuids());
}

// Where two frames differ: the count of differing pixels and the first of them; empty
// when they are the same.
std::string FrameDifference(const kxhost::Frame& a, const kxhost::Frame& b) {
  if (a.width != b.width || a.height != b.height) {
    return "sizes " + std::to_string(a.width) + "x" + std::to_string(a.height) + " and " +
           std::to_string(b.width) + "x" + std::to_string(b.height);
  }
  int differing = 0;
  std::string first;
  for (int32_t y = 0; y < a.height; ++y) {
    for (int32_t x = 0; x < a.width; ++x) {
      if (a.PixelAt(x, y) == b.PixelAt(x, y)) continue;
      if (differing++ == 0) {
        char text[96];
        std::snprintf(text, sizeof(text), "first at (%d, %d): %08x, then %08x",
                      static_cast<int>(x), static_cast<int>(y), a.PixelAt(x, y),
                      b.PixelAt(x, y));
        first = text;
      }
    }
  }
  if (differing == 0) return "";
  return std::to_string(differing) + " pixels differ, " + first;
}

// Elements a page may bring: a path the scene draws in the middle of the view (the
// world's origin), the same without a transform, under scale 1e18 or at the float limit,
// a stroke whose mesh does not decode.
proto::ElementBundle EdgeBundle(const std::string& uuid, int kind) {
  proto::ElementBundle bundle = testing::SquareBundle(uuid, 0, 0);
  *bundle.mutable_element()->mutable_path() = testing::SquarePath(-8, -8, 16, 0x2040A0FF);
  proto::AffineTransform* transform = bundle.mutable_transform();
  switch (kind) {
    case 3:
      break;
    case 4:
      bundle.clear_transform();
      break;
    case 0:
      transform->set_scale_x(1e18f);
      transform->set_scale_y(1e18f);
      break;
    case 1:
      transform->set_tx(3e38f);
      break;
    default: {
      proto::Stroke* stroke = bundle.mutable_element()->mutable_stroke();
      bundle.mutable_element()->clear_path();
      stroke->set_shader_type(proto::Stroke::SOLID_COLORED);
      stroke->set_rgba(0x2040A0FF);
      proto::LOD* lod = stroke->add_lods();
      lod->set_max_coverage_percentage(1);
      lod->set_ctm_blob("OCTM\x05\x00\x00\x00 not a mesh");
      break;
    }
  }
  return bundle;
}

// What the random session does besides strokes, removals, undos, redos and reloads.
struct SessionOptions {
  // Transform steps: element_mutation and setElementTransforms of live and dead
  // elements with transforms at the edge of what a float holds, ordinary moves and the
  // stored transform sent back; edit-tool drags and pinches of a rubber-band selection;
  // paths and elements the scene cannot draw, loaded or added.
  bool transforms = false;
  // Every 20 steps, 9 steps without new strokes after a reload end in a comparison: the
  // idle frame equals the idle frame after getSnapshot -> loadFromSnapshot.
  bool compare_frames = false;
};

// A random page session: strokes, removals, runs of undos and redos sent in one task,
// removals mixed into those runs, snapshots and reloads (of the current document or of
// an older one), and, with the options, transforms and frame comparisons. After every
// step the page's events agree with the document: added minus removed is the number of
// live elements, and the uuids are the same; and the scene shows the document's live
// elements in the document's order, each where a fresh load of the document places it.
void RunRandomSession(uint32_t seed, int steps = 120, SessionOptions options = {}) {
  PageSession page;
  page.ReportPageChanges();
  std::mt19937 random(seed);
  auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  auto between = [&](float low, float high) {
    return std::uniform_real_distribution<float>(low, high)(random);
  };
  std::vector<std::string> seen;  // Every uuid the page heard of, live or not.
  auto any_seen = [&]() { return seen[below(static_cast<int>(seen.size()))]; };
  auto undo_redo_run = [&]() {
    for (int i = 1 + below(4); i > 0; --i) {
      if (below(3) == 0) {
        page.Redo();
      } else {
        page.Undo();
      }
    }
  };
  std::vector<proto::Snapshot> kept;
  std::vector<int32_t> stroke_heights;  // Where strokes were drawn, in view pixels.
  int edge_elements = 0;

  // A transform for `uuid`: an ordinary move of its stored transform, the stored
  // transform itself, a move into the usable range, a scale from 1e17 to 1e20, a
  // translation near the float limit, or a transform given whatever the element's own.
  auto transform_for = [&](const std::string& uuid, const proto::Snapshot& snapshot) {
    proto::AffineTransform stored;
    for (const proto::ElementBundle& bundle : snapshot.alive_elements()) {
      if (bundle.uuid() == uuid) stored = bundle.transform();
    }
    proto::AffineTransform transform;
    switch (below(7)) {
      case 0:
        transform = stored;
        transform.set_tx(stored.tx() + between(-20, 20));
        transform.set_ty(stored.ty() + between(-20, 20));
        if (below(2) == 0) {
          const float factor = between(0.5f, 2);
          transform.set_scale_x(stored.scale_x() * factor);
          transform.set_scale_y(stored.scale_y() * factor);
        }
        if (below(2) == 0) transform.set_rotation(stored.rotation() + between(-3.2f, 3.2f));
        break;
      case 1:
      case 2:
        transform = stored;
        break;
      case 3:
        transform.set_tx(30);
        transform.set_ty(20);
        transform.set_scale_x(0.05f);
        transform.set_scale_y(0.05f);
        break;
      case 4: {
        const float scale = std::pow(10.0f, between(17, 20));
        transform.set_scale_x(scale);
        transform.set_scale_y(below(2) == 0 ? scale : 1.0f);
        break;
      }
      case 5: {
        const float limit = std::numeric_limits<float>::max();
        const float far = between(3e38f, limit) * (below(2) == 0 ? 1 : -1);
        if (below(2) == 0) {
          transform.set_tx(far);
          transform.set_ty(below(2) == 0 ? between(-20, 20) : -far);
        } else {
          transform.set_ty(far);
        }
        if (below(2) == 0) transform.set_scale_x(0.05f);
        break;
      }
      default:  // About the size of a stroke drawn here (stored scales near 0.01).
        transform.set_tx(between(-20, 20));
        transform.set_ty(between(-20, 20));
        transform.set_scale_x(between(0.005f, 0.05f));
        transform.set_scale_y(below(2) == 0 ? transform.scale_x() : between(0.005f, 0.05f));
        if (below(2) == 0) transform.set_rotation(between(-3.2f, 3.2f));
        break;
    }
    return transform;
  };
  // Sends one to three live or seen elements their transforms.
  auto transform_step = [&](bool as_command) {
    const proto::Snapshot snapshot = page.Snapshot();
    std::vector<std::string> uuids;
    std::vector<proto::AffineTransform> transforms;
    for (int i = 1 + below(3); i > 0; --i) {
      std::string uuid = any_seen();
      if (below(4) != 0 && snapshot.alive_elements_size() > 0) {
        uuid = snapshot.alive_elements(below(snapshot.alive_elements_size())).uuid();
      }
      if (std::find(uuids.begin(), uuids.end(), uuid) != uuids.end()) continue;
      uuids.push_back(uuid);
      transforms.push_back(transform_for(uuid, snapshot));
    }
    page.Transform(uuids, transforms, as_command);
  };
  // A rubber band over part of the view selects; one finger drags from a stroke's
  // height, or two pinch there; then the selection is dropped and the pen is back.
  auto edit_step = [&]() {
    page.UseTool(proto::ToolParams::EDIT);
    const float x0 = static_cast<float>(below(20)), y0 = static_cast<float>(below(16));
    page.Touch({{x0, y0}}, {{44.0f + below(20), 32.0f + below(16)}});
    const float y = stroke_heights.empty()
                        ? 24.0f
                        : static_cast<float>(
                              stroke_heights[below(static_cast<int>(stroke_heights.size()))]);
    const float dx = between(-15, 15), dy = between(-10, 10);
    if (below(3) != 0) {
      page.Settle();
      const proto::Snapshot before = page.Snapshot();
      page.Touch({{29, y}}, {{29 + dx, y + dy}});
      page.Settle();
      // One finger only moves: what it moved keeps its stored scales (up to a float's
      // rounding) and its rotation (to a millionth of a radian).
      const proto::Snapshot after = page.Snapshot();
      for (const proto::ElementBundle& moved : after.alive_elements()) {
        for (const proto::ElementBundle& was : before.alive_elements()) {
          if (was.uuid() != moved.uuid()) continue;
          const proto::AffineTransform& a = was.transform();
          const proto::AffineTransform& b = moved.transform();
          auto kept = [](float x, float y) {
            return std::fabs(x - y) <= 1e-6f * std::max(std::fabs(x), std::fabs(y));
          };
          EXPECT_TRUE(kept(a.scale_x(), b.scale_x()) && kept(a.scale_y(), b.scale_y()) &&
                      std::fabs(a.rotation() - b.rotation()) <= 1e-6f)
              << "a drag of " << moved.uuid() << " by (" << dx << ", " << dy
              << ") changed its stored scales or rotation from (" << a.scale_x() << ", "
              << a.scale_y() << ", " << a.rotation() << ") to (" << b.scale_x() << ", "
              << b.scale_y() << ", " << b.rotation() << ")";
        }
      }
    } else {
      const float spread = between(-6, 12);
      page.Touch({{23, y}, {35, y}}, {{23 + dx - spread, y + dy}, {35 + dx + spread, y + dy}});
    }
    proto::Command deselect;
    deselect.mutable_deselect_all();
    page.Command(deselect);
    page.UseTool(proto::ToolParams::LINE);
  };
  // An element the scene cannot draw, loaded with the document or added to it; true when
  // loaded.
  auto edge_element_step = [&]() {
    const proto::ElementBundle bundle =
        EdgeBundle("eeee-" + std::to_string(++edge_elements), below(5));
    if (below(2) == 0) {
      proto::Snapshot snapshot = page.Snapshot();
      *snapshot.add_alive_elements() = bundle;
      if (snapshot.element_state_index_size() > 0) {
        snapshot.add_element_state_index(proto::Snapshot::ALIVE);
      }
      page.Load(snapshot);
      return true;
    }
    proto::Command command;
    *command.mutable_add_element()->mutable_bundle() = bundle;
    page.Command(command);
    return false;
  };
  // Whether a stroke was drawn since the last load: its first picture may differ from
  // the one its stored form draws by a pixel (the codec's rounding).
  bool drawn_since_load = true;

  for (int step = 0; step < steps; ++step) {
    // In a frame window (from a reload at step 10 of 20 to the comparison at step 19)
    // no stroke is drawn.
    const bool window = options.compare_frames && step % 20 > 10;
    int op = seen.empty() ? 0 : below(options.transforms ? 11 : 7);
    if (window && op <= 1) op = options.transforms ? 7 + below(4) : 2 + below(5);
    if (options.compare_frames && step % 20 == 10) op = 6;
    SCOPED_TRACE("step " + std::to_string(step) + ", operation " + std::to_string(op));
    switch (op) {
      case 0:
      case 1:
        stroke_heights.push_back(6 + below(36));
        page.DrawStroke(stroke_heights.back());
        drawn_since_load = true;
        break;
      case 2:
        page.Remove(any_seen());
        break;
      case 3:
        undo_redo_run();
        break;
      case 4:  // A removal inside a run, all before the next frame.
        page.Undo();
        page.Remove(any_seen());
        undo_redo_run();
        break;
      case 5:
        if (below(2) == 0) {
          page.Message("removeAll", kx::Var());
        } else {
          kept.push_back(page.Snapshot());
        }
        undo_redo_run();
        break;
      case 6:
        if (kept.empty() || below(2) == 0) {
          page.Load(page.Snapshot());
        } else {
          page.Load(kept[below(static_cast<int>(kept.size()))]);
        }
        drawn_since_load = false;
        if (below(2) == 0) undo_redo_run();
        break;
      case 7:
      case 8:
        transform_step(op == 7);
        if (below(3) == 0) undo_redo_run();
        break;
      case 9:
        edit_step();
        break;
      case 10:
        if (edge_element_step()) drawn_since_load = false;
        break;
    }
    page.Settle();
    // Something that keeps the loop drawing would make every later wait as long.
    ASSERT_TRUE(page.idle()) << "the loop keeps drawing";
    for (const std::string& uuid : page.mirror().live) {
      if (std::find(seen.begin(), seen.end(), uuid) == seen.end()) seen.push_back(uuid);
    }
    const std::set<std::string> document = page.DocumentUuids();
    ASSERT_THAT(page.mirror().errors, ::testing::IsEmpty());
    ASSERT_EQ(page.mirror().added - page.mirror().removed,
              static_cast<int64_t>(document.size()));
    ASSERT_EQ(page.mirror().live, document);
    std::vector<std::string> alive;
    const proto::Snapshot snapshot = page.Snapshot();
    for (const proto::ElementBundle& bundle : snapshot.alive_elements()) {
      alive.push_back(bundle.uuid());
    }
    ASSERT_EQ(page.SceneOrder(), alive);
    ASSERT_THAT(page.Misplaced(), ::testing::IsEmpty());
    if (options.compare_frames && step % 20 == 19 && !drawn_since_load) {
      const kxhost::Frame shown = page.Frame();
      page.Load(page.Snapshot());
      page.Settle();
      ASSERT_EQ(FrameDifference(shown, page.Frame()), "")
          << "the idle frame is not the frame after getSnapshot -> loadFromSnapshot";
    }
  }
  for (const std::string& error : page.Errors()) {
    EXPECT_EQ(error.find("removing unmapped id"), std::string::npos) << error;
    EXPECT_EQ(error.find("request to add below id"), std::string::npos) << error;
  }
}

TEST(OrvInstanceEngineTest, ARandomSessionKeepsThePageEventsInBalanceWithTheDocument) {
  // The second session puts elements back below neighbours that leave before they land.
  for (uint32_t seed : {38u, 87u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    RunRandomSession(seed);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// The same with transforms at the door's edge and edit-tool moves: the scene keeps
// every element where a reload places it, and what it draws once idle is what a reload
// draws.
TEST(OrvInstanceEngineTest, ARandomSessionWithTransformsDrawsWhatAReloadDraws) {
  // The first session drags a path stretched to 9.7e19 on one axis with the edit tool;
  // the second compares the frame after a drag with a reload's.
  for (uint32_t seed : {158u, 219u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    RunRandomSession(seed, 100, {true, true});
  }
}

// A lift, move or cancel of a pointer the instance never saw go down changes nothing:
// no element, no framerate lock, no animation; the loop goes idle within a few frames.
TEST(OrvInstanceEngineTest, UnmatchedInputLeavesTheEngineIdle) {
  constexpr uint32_t kPen = KX_INPUTEVENT_MODIFIER_PEN;
  const kx::TouchPoint p = MakeTouchPoint(1, 30, 20, 0.5f);
  const auto left = KX_INPUTEVENT_MOUSEBUTTON_LEFT;
  const struct {
    const char* what;
    kx::InputEvent event;
  } cases[] = {
      {"pen end", MakeTouchEvent(KX_INPUTEVENT_TYPE_TOUCHEND, {}, {p}, kPen, 1.0, {p})},
      {"pen move", MakeTouchEvent(KX_INPUTEVENT_TYPE_TOUCHMOVE, {p}, {p}, kPen, 1.0, {p})},
      {"pen cancel", MakeTouchEvent(KX_INPUTEVENT_TYPE_TOUCHCANCEL, {}, {p}, kPen, 1.0, {p})},
      {"eraser end", MakeTouchEvent(KX_INPUTEVENT_TYPE_TOUCHEND, {}, {p},
                                    kPen | KX_INPUTEVENT_MODIFIER_ERASER, 1.0, {p})},
      {"touch end", MakeTouchEvent(KX_INPUTEVENT_TYPE_TOUCHEND, {}, {p}, 0, 1.0, {p})},
      {"touch move", MakeTouchEvent(KX_INPUTEVENT_TYPE_TOUCHMOVE, {p}, {p}, 0, 1.0, {p})},
      {"touch cancel", MakeTouchEvent(KX_INPUTEVENT_TYPE_TOUCHCANCEL, {}, {p}, 0, 1.0, {p})},
      {"mouse up", MakeMouseEvent(KX_INPUTEVENT_TYPE_MOUSEUP, left, 30, 20, 0, 1.0)},
      {"mouse move", MakeMouseEvent(KX_INPUTEVENT_TYPE_MOUSEMOVE, left, 30, 20, 0, 1.0)},
      {"mouse leave", MakeMouseEvent(KX_INPUTEVENT_TYPE_MOUSELEAVE, left, 30, 20, 0, 1.0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HeadlessHost host(&kx::CreateModule);
    const KX_Instance handle = host.CreateInstance({{"width", "64"}, {"height", "48"}});
    ASSERT_NE(handle, 0);
    host.ChangeView(handle, 64, 48, 1.0f);
    host.set_step_limit(2000);
    host.RunUntilIdle();
    ASSERT_FALSE(host.step_limit_reached());
    kxhost::Frame before;
    ASSERT_TRUE(host.ReadPresentedPixels(handle, &before));
    const size_t events_before = host.Events().size();

    host.SendInputEvent(handle, c.event);
    EXPECT_LT(host.RunFrames(100), 10);
    host.set_step_limit(200);
    host.RunUntilIdle();
    EXPECT_FALSE(host.step_limit_reached());
    EXPECT_EQ(host.pending_tasks(), 0u);
    // Nothing reached the page or the screen.
    EXPECT_TRUE(host.FindEvents("element_added").empty());
    EXPECT_EQ(host.Events().size(), events_before);
    kxhost::Frame after;
    ASSERT_TRUE(host.ReadPresentedPixels(handle, &after));
    EXPECT_EQ(after.rgba, before.rgba);
    host.DestroyInstance(handle);
    host.RunUntilIdle();
  }
}

// Crop mode draws the page and its handles while the view moves out to show the page;
// then, with nothing moving and no pointer down (unmatched input included), it idles.
TEST(OrvInstanceEngineTest, CropModeIdlesWhenNothingMoves) {
  HeadlessHost host(&kx::CreateModule);
  const KX_Instance handle = host.CreateInstance({{"width", "64"}, {"height", "48"}});
  ASSERT_NE(handle, 0);
  host.ChangeView(handle, 64, 48, 1.0f);
  host.set_step_limit(2000);
  host.RunUntilIdle();
  ASSERT_FALSE(host.step_limit_reached());

  proto::Command command;
  command.mutable_flag_assignment()->set_flag(proto::FlagAssignment::CROP_MODE);
  command.mutable_flag_assignment()->set_enabled(true);
  const std::string bytes = command.SerializeAsString();
  kx::VarArrayBuffer buffer(static_cast<uint32_t>(bytes.size()));
  std::copy(bytes.begin(), bytes.end(), static_cast<char*>(buffer.Map()));
  buffer.Unmap();
  kx::VarArray message;
  message.Set(0, kx::Var("handleCommand"));
  message.Set(1, buffer);
  host.SendMessage(handle, message);
  EXPECT_LT(host.RunFrames(1000), 1000);
  host.RunUntilIdle();
  EXPECT_FALSE(host.step_limit_reached());

  const kx::TouchPoint p = MakeTouchPoint(1, 30, 20, 0.5f);
  host.SendInputEvent(handle, MakeTouchEvent(KX_INPUTEVENT_TYPE_TOUCHEND, {}, {p},
                                             KX_INPUTEVENT_MODIFIER_PEN, 1.0, {p}));
  host.SendInputEvent(handle, MakeTouchEvent(KX_INPUTEVENT_TYPE_TOUCHMOVE, {p}, {p}, 0, 1.1));
  EXPECT_LT(host.RunFrames(100), 10);
  host.RunUntilIdle();
  EXPECT_FALSE(host.step_limit_reached());
  EXPECT_EQ(host.pending_tasks(), 0u);
  host.DestroyInstance(handle);
  host.RunUntilIdle();
}

}  // namespace
}  // namespace corvane
