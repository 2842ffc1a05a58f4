/*
 * Checks the controller from the page's side: a recording instance stands in for the plug-in, and
 * the tests look at what was posted, which rate was stored and how many frames were asked for.
 * Posted values are turned into text by Render, so one string comparison covers the keys, their
 * order and their values. Tables of rows drive the notification and frame rate tests, with a new
 * instance and controller for each row so that no state carries over. The last test needs a GL
 * context, because it reads the framebuffer binding back from GL.
 */
#include "public/tolm/tolm_host_controller.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/rendering/baseGL/render_target.h"
#include "gtest/gtest.h"
#include "orel/base/logseverity.h"
#include "platform/gles2/kxapi.h"
#include "proto/animations.pb.h"
#include "proto/document.pb.h"
#include "proto/elements.pb.h"
#include "proto/rect_bounds.pb.h"
#include "proto/vengine.pb.h"
#include "public/zarn/zarn.h"
#include "test_support/gl_context.h"
#include "test_support/gl_resources_testing.h"
#include "test_support/log_capture.h"

namespace corvane {
namespace {

// The page side of the instance: every posted event, and the frame rate with the
// frames it scheduled.
class RecordingInstance : public HostControllerInstance {
 public:
  void PostMessage(const kx::Var& message) override { posted.push_back(message); }
  int32_t target_fps() const override { return fps; }
  void set_target_fps(int32_t value) override { fps = value; }
  // Counts requests without running a frame, so nothing but the controller's own calls can change
  // the number.
  void ScheduleFrame() override { ++scheduled; }

  std::vector<kx::Var> posted;
  // Starts at 0, the state in which no frames run, so the first non-zero rate set on a new
  // instance schedules one.
  int32_t fps = 0;
  int scheduled = 0;
};

// A compact text of a page value: dictionaries keep their key order.
std::string Render(const kx::Var& v) {
  // Arrays and dictionaries call Render again for their entries, so a whole event becomes one
  // string, for example {event_type:'elements_removed',uuids:['a','c']}.
  switch (v.type()) {
    case kx::Var::Type::kString:
      // The quotes keep a string apart from a number with the same digits: '7' against 7.
      return "'" + v.AsString() + "'";
    case kx::Var::Type::kInt32:
      return std::to_string(v.AsInt());
    case kx::Var::Type::kBool:
      return v.AsBool() ? "true" : "false";
    case kx::Var::Type::kArrayBuffer:
      // Shows the length alone, which keeps the expected rows short; the bytes are compared in
      // ImageExportCopiesThePixelsUnchanged.
      return "bytes(" + std::to_string(kx::VarArrayBuffer(v).ByteLength()) + ")";
    case kx::Var::Type::kArray: {
      const kx::VarArray array(v);
      std::string text = "[";
      for (uint32_t i = 0; i < array.GetLength(); ++i) {
        // The comma goes before each entry except the first, so an empty array comes out as [].
        text += (i ? "," : "") + Render(array.Get(i));
      }
      return text + "]";
    }
    case kx::Var::Type::kDictionary: {
      const kx::VarDictionary dict(v);
      // Taken as GetKeys returns them, without sorting; the same keys set in another order would
      // give another string and fail the row.
      const kx::VarArray keys = dict.GetKeys();
      std::string text = "{";
      for (uint32_t i = 0; i < keys.GetLength(); ++i) {
        text += (i ? "," : "") + keys.Get(i).AsString() + ":" + Render(dict.Get(keys.Get(i)));
      }
      return text + "}";
    }
    default:
      return v.DebugString();
  }
}

// Holds the three parts that EncodeZarnElement demands, so a row can remove one to make the
// encoding fail. Calls build equal content, which lets the expected text come from a different
// bundle than the one sent.
proto::ElementBundle Bundle() {
  proto::ElementBundle bundle;
  bundle.set_uuid("u-1");
  bundle.mutable_element()->set_opaque_text("ink");
  bundle.mutable_transform()->set_tx(1.0f);
  return bundle;
}

TEST(TolmHostControllerTest, EveryNotificationPostsExactlyOneEventWithKeysInOrder) {
  const proto::SourceDetails source;
  // Two uuids and two transforms, so the sizes match. The second transform keeps its defaults, to
  // show that an entry with nothing set still holds its place in the array.
  proto::ElementMutation mutation;
  mutation.add_uuids("a");
  mutation.add_uuids("b");
  mutation.add_transforms()->set_tx(1.0f);
  mutation.add_transforms();
  proto::ElementIdList removed;
  removed.add_uuids("a");
  removed.add_uuids("c");
  // Made with the same encoder that the controller's path uses, so the rows check that each part
  // lands under its key, not the encoding itself.
  const std::string element_text = EncodeProtoBase64(Bundle().element());
  const std::string transform_text = EncodeProtoBase64(Bundle().transform());

  struct Row {
    const char* what;
    // Takes the controller as an argument because it is created later, in the loop. The lambdas
    // capture by reference, so the locals above must outlive the rows.
    std::function<void(TolmHostController*)> notify;
    std::string event;  // empty: nothing is posted
  };
  const std::vector<Row> rows = {
      {"element added",
       [&](TolmHostController* c) { c->ElementAdded(Bundle(), "", source); },
       "{event_type:'element_added',uuid:'u-1',encoded_element:'" + element_text +
           "',encoded_transform:'" + transform_text + "',below_uuid:''}"},
      {"element added below",
       [&](TolmHostController* c) { c->ElementAdded(Bundle(), "u-0", source); },
       "{event_type:'element_added',uuid:'u-1',encoded_element:'" + element_text +
           "',encoded_transform:'" + transform_text + "',below_uuid:'u-0'}"},
      {"element without transform",
       [&](TolmHostController* c) {
         // The uuid and the element are still there; the missing transform alone is enough to stop
         // the event.
         proto::ElementBundle bundle = Bundle();
         bundle.clear_transform();
         c->ElementAdded(bundle, "", source);
       },
       ""},
      {"mutated",
       [&](TolmHostController* c) { c->ElementsMutated(mutation, source); },
       "{event_type:'elements_mutated',uuids:['a','b'],encoded_transforms:['" +
           EncodeProtoBase64(mutation.transforms(0)) + "','']}"},
      {"mutated, nothing",
       [&](TolmHostController* c) { c->ElementsMutated(proto::ElementMutation(), source); },
       "{event_type:'elements_mutated',uuids:[],encoded_transforms:[]}"},
      {"mutated, mismatched",
       [&](TolmHostController* c) {
         // Three uuids against two transforms: the whole mutation is refused, and the two pairs
         // that do match are not posted either.
         proto::ElementMutation bad = mutation;
         bad.add_uuids("c");
         c->ElementsMutated(bad, source);
       },
       ""},
      {"removed", [&](TolmHostController* c) { c->ElementsRemoved(removed, source); },
       "{event_type:'elements_removed',uuids:['a','c']}"},
      {"removed, nothing",
       [&](TolmHostController* c) { c->ElementsRemoved(proto::ElementIdList(), source); },
       "{event_type:'elements_removed',uuids:[]}"},
      {"image export",
       [&](TolmHostController* c) { c->ImageExportComplete(2, 1, std::vector<uint8_t>(8, 9), 5); },
       "{event_type:'image_export',width:2,height:1,bytes:bytes(8)}"},
      {"empty image export",
       [&](TolmHostController* c) { c->ImageExportComplete(0, 0, {}, 0); },
       "{event_type:'image_export',width:0,height:0,bytes:bytes(0)}"},
      {"sequence point", [&](TolmHostController* c) { c->SequencePointReached(-7); },
       "{event_type:'sequence_point_reached',id:-7}"},
      {"undo redo", [&](TolmHostController* c) { c->UndoRedoStateChanged(true, false); },
       "{event_type:'undo_redo_state_changed',can_undo:true,can_redo:false}"},
      {"flag", [&](TolmHostController* c) { c->FlagChanged(9, true); },
       "{event_type:'flag_changed',which:9,enabled:true}"},
      {"tool event", [&](TolmHostController* c) { c->ToolEventEmitted(proto::ToolEvent()); }, ""},
      {"page bounds", [&](TolmHostController* c) { c->PageBoundsChanged(proto::Rect(), source); },
       ""},
      {"background colour",
       [&](TolmHostController* c) { c->BackgroundColorChanged(proto::Color(), source); }, ""},
      {"background image",
       [&](TolmHostController* c) {
         c->BackgroundImageChanged(proto::BackgroundImageInfo(), source);
       },
       ""},
      {"border", [&](TolmHostController* c) { c->BorderChanged(proto::Border(), source); }, ""},
      {"grid", [&](TolmHostController* c) { c->GridChanged(proto::GridInfo(), source); }, ""},
      {"texture request", [&](TolmHostController* c) { c->RequestImage("sheet.png"); }, ""},
  };
  for (const Row& row : rows) {
    RecordingInstance instance;
    TolmHostController controller(&instance, "Tolm/");
    row.notify(&controller);
    if (row.event.empty()) {
      EXPECT_TRUE(instance.posted.empty()) << row.what;
    } else {
      // Stops the test on a wrong count, since posted[0] below would be out of range if nothing
      // had been posted.
      ASSERT_EQ(instance.posted.size(), 1u) << row.what;
      EXPECT_EQ(Render(instance.posted[0]), row.event) << row.what;
    }
    // Frames are tied to the rate alone, so no notification may ask for one.
    EXPECT_EQ(instance.scheduled, 0) << row.what;
  }
}

TEST(TolmHostControllerTest, ImageExportCopiesThePixelsUnchanged) {
  RecordingInstance instance;
  TolmHostController controller(&instance, "Tolm/");
  // Eight different bytes, some above 127, so that a swapped, repeated or lost byte shows in the
  // comparison.
  const std::vector<uint8_t> pixels = {1, 2, 3, 4, 250, 251, 252, 253};
  controller.ImageExportComplete(1, 2, pixels, 0);
  ASSERT_EQ(instance.posted.size(), 1u);
  kx::VarArrayBuffer bytes(kx::VarDictionary(instance.posted[0]).Get("bytes"));
  // Has to stop the test on a mismatch, because the vector built below reads pixels.size() bytes
  // from the mapping.
  ASSERT_EQ(bytes.ByteLength(), pixels.size());
  const auto* data = static_cast<const uint8_t*>(bytes.Map());
  EXPECT_EQ(std::vector<uint8_t>(data, data + pixels.size()), pixels);
  bytes.Unmap();
}

TEST(TolmHostControllerTest, EncodingFailuresAreLoggedAndPostNothing) {
  RecordingInstance instance;
  TolmHostController controller(&instance, "Tolm/");
  // Created before the call so that it is in place when the encoder logs.
  testing::LogCapture log;
  // An empty bundle lacks all three parts, yet one message is expected: the uuid is checked first
  // and the encoder returns at the first failure.
  controller.ElementAdded(proto::ElementBundle(), "", proto::SourceDetails());
  EXPECT_TRUE(instance.posted.empty());
  EXPECT_EQ(log.Messages(orel::base::kError), std::vector<std::string>{"missing uuid"});
}

TEST(TolmHostControllerTest, FrameRateScheduleTable) {
  struct Row {
    int32_t before;
    uint32_t set;
    int32_t after;
    int scheduled;
  };
  // Only the two rows that go from 0 to another rate expect a frame. Stopping, staying at 0,
  // repeating 60 and moving between 30 and 60 expect none.
  const Row rows[] = {
      {0, 60, 60, 1}, {0, 30, 30, 1}, {60, 30, 30, 0}, {30, 60, 60, 0},
      {60, 0, 0, 0},  {0, 0, 0, 0},   {60, 60, 60, 0},
  };
  for (const Row& row : rows) {
    RecordingInstance instance;
    // Written straight to the instance, so that setting up the starting rate does not itself
    // schedule a frame.
    instance.fps = row.before;
    TolmHostController controller(&instance, "Tolm/");
    controller.SetTargetFPS(row.set);
    EXPECT_EQ(instance.fps, row.after) << row.before << " -> " << row.set;
    EXPECT_EQ(controller.GetTargetFPS(), static_cast<uint32_t>(row.after));
    EXPECT_EQ(instance.scheduled, row.scheduled) << row.before << " -> " << row.set;
    EXPECT_TRUE(instance.posted.empty());
  }
}

TEST(TolmHostControllerTest, ARunningChainIsNotScheduledTwice) {
  RecordingInstance instance;
  TolmHostController controller(&instance, "Tolm/MSAA");
  controller.SetTargetFPS(60);
  controller.SetTargetFPS(30);
  controller.SetTargetFPS(0);
  controller.SetTargetFPS(30);
  // Two of the four calls leave 0: the first, 0 to 60, and the last, 0 to 30. The steps 60 to 30
  // and 30 to 0 add nothing.
  EXPECT_EQ(instance.scheduled, 2);
  EXPECT_EQ(controller.GetPlatformId(), "Tolm/MSAA");
}

class TolmHostControllerGlTest : public testing::GlContextTest {};

GLint BoundFramebuffer() {
  // Framebuffer 0 is a valid answer, so the start value is -1; a query that wrote nothing would
  // then not pass for the default framebuffer.
  GLint bound = -1;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  return bound;
}

TEST_F(TolmHostControllerGlTest, BindScreenBindsTheDefaultFramebufferOrTheRenderTarget) {
  GLuint fbo = 0;
  glGenFramebuffers(1, &fbo);
  // Binds something other than 0 first; otherwise the check after BindScreen would also hold if
  // the call did nothing.
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  ASSERT_EQ(BoundFramebuffer(), static_cast<GLint>(fbo));

  RecordingInstance instance;
  TolmHostController controller(&instance, "Tolm/");
  controller.BindScreen();
  EXPECT_EQ(BoundFramebuffer(), 0);

  // This reference must live past the second BindScreen. The controller's is weak, so without it
  // the lookup would fail and framebuffer 0 would be bound.
  auto target = std::make_shared<RenderTarget>(testing::MakeGlResources());
  target->Resize(glm::ivec2(16, 8));
  controller.SetRenderTarget(target);
  controller.BindScreen();
  // The name of the target's framebuffer is not known here, so non-zero is enough: 0 was bound
  // just before, and the change can only come from this call.
  EXPECT_NE(BoundFramebuffer(), 0);
  // GL fills this with x, y, width and height, so entries 2 and 3 should match the 16 by 8 target.
  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 16);
  EXPECT_EQ(viewport[3], 8);
  glDeleteFramebuffers(1, &fbo);
}

}  // namespace
}  // namespace corvane
