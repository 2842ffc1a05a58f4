/*
 * Sends batches of input samples to an 800 by 600 engine and checks what its input dispatch passes
 * on. Each test builds a stream with its own screen size and density, hands it to
 * DispatchInputStream, and reads the results from a recording handler. A good batch is scaled to
 * the engine's screen under a temporary density, and pointers still down afterwards are cancelled.
 * A batch with a bad header is refused whole, while a bad sample is only skipped.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/camera/camera.h"
#include "engine/input/input_dispatch.h"
#include "engine/public/vengine.h"
#include "test_support/engine_fixture.h"
#include "test_support/log_capture.h"
#include "test_support/recording_input_handler.h"

namespace corvane {
namespace {

using testing::EngineFixture;
using testing::LogCapture;
using testing::RecordingInputHandler;

// Fills in every field a valid sample needs, so a test can spoil just one of them afterwards.
proto::VInput Touch(uint32_t id, uint32_t flags, double time, float x, float y) {
  proto::VInput s;
  s.set_type(proto::VInput::TOUCH);
  s.set_pointer_id(id);
  s.set_flags(flags);
  s.set_time_s(time);
  s.set_screen_x(x);
  s.set_screen_y(y);
  s.set_pressure(0.5f);
  return s;
}

proto::VInputStream Stream(uint32_t w, uint32_t h, float ppi) {
  proto::VInputStream s;
  s.set_screen_width(w);
  s.set_screen_height(h);
  s.set_ppi(ppi);
  return s;
}

class InputStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fixture_ = std::make_unique<EngineFixture>(800, 600, 72);
    ASSERT_TRUE(fixture_->IsValid());
    recorder_ =
        std::make_unique<RecordingInputHandler>(engine().GetService<input::InputDispatch>());
  }
  void TearDown() override {
    // The recorder was built on the engine's input dispatch, so it goes before the fixture that
    // holds the engine.
    recorder_.reset();
    fixture_.reset();
  }
  VEngine& engine() { return fixture_->engine(); }
  float Ppi() { return engine().GetService<Camera>()->GetPpi(); }
  // The samples of the stream (not the cancels the stream adds).
  std::vector<RecordingInputHandler::Seen> Cancels() const {
    std::vector<RecordingInputHandler::Seen> out;
    for (const auto& s : recorder_->seen) {
      // Keeps only the samples that carry the Cancel flag, in the order they were seen.
      if (s.data.Get(input::Cancel)) out.push_back(s);
    }
    return out;
  }

  std::unique_ptr<EngineFixture> fixture_;
  std::unique_ptr<RecordingInputHandler> recorder_;
};

TEST_F(InputStreamTest, MapsTheBatchOntoTheEngineScreenAndDensity) {
  proto::VInputStream s = Stream(400, 300, 96);
  *s.add_inputs() = Touch(1, input::InContact | input::TDown, 1.0, 100, 50);
  *s.add_inputs() = Touch(1, input::TUp, 1.1, 100, 50);
  engine().DispatchInputStream(s);
  ASSERT_EQ(recorder_->seen.size(), 2u);
  // Both axes scale by 2, from 400 by 300 to 800 by 600. The y axis is also turned over: 50
  // becomes 100 from the top, which is 600 - 100 = 500. The density scales too, 96 * 2 = 192.
  EXPECT_EQ(recorder_->seen[0].data.screen_pos, glm::vec2(200, 500));
  EXPECT_FLOAT_EQ(recorder_->seen[0].ppi, 192);
  // The stream's density holds only during the batch; afterwards the engine has its own back.
  EXPECT_FLOAT_EQ(Ppi(), 72);
  // The batch ends with the pointer up, so there is nothing left to cancel.
  EXPECT_TRUE(Cancels().empty());
}

TEST_F(InputStreamTest, ScaleIsTheMeanOfBothAxesAndPpiIsTruncatedFirst) {
  engine().SetViewport([] {
    proto::Viewport v;
    v.set_width(800);
    v.set_height(400);
    v.set_ppi(72);
    return v;
  }());
  // Against the 800 by 400 viewport the axes scale by 2 and 1, a mean of 1.5. The density 96.7 is
  // cut to 96 first, giving 144 instead of 145.05. Positions keep their own axis scale: x is 200
  // and y is 400 - 100 = 300.
  proto::VInputStream s = Stream(400, 400, 96.7f);
  *s.add_inputs() = Touch(1, input::InContact | input::TDown, 1.0, 100, 100);
  *s.add_inputs() = Touch(1, input::TUp, 1.1, 100, 100);
  engine().DispatchInputStream(s);
  ASSERT_FALSE(recorder_->seen.empty());
  EXPECT_FLOAT_EQ(recorder_->seen[0].ppi, 96 * 1.5f);
  EXPECT_EQ(recorder_->seen[0].data.screen_pos, glm::vec2(200, 300));
  EXPECT_FLOAT_EQ(Ppi(), 72);
}

TEST_F(InputStreamTest, AnOpenTouchIsCancelledAfterTheBatch) {
  // The stream has a down and a move but no up, so pointer 5 is still in contact when it ends.
  proto::VInputStream s = Stream(800, 600, 72);
  *s.add_inputs() = Touch(5, input::InContact | input::TDown, 1.0, 10, 10);
  *s.add_inputs() = Touch(5, input::InContact, 1.05, 20, 10);
  engine().DispatchInputStream(s);
  const auto cancels = Cancels();
  ASSERT_EQ(cancels.size(), 1u);
  EXPECT_EQ(cancels[0].data.id, 5u);
  EXPECT_EQ(recorder_->seen.back().data.id, 5u);
  EXPECT_TRUE(recorder_->seen.back().data.Get(input::Cancel));
  EXPECT_EQ(engine().GetService<input::InputDispatch>()->PointersInContact(), 0u);
}

TEST_F(InputStreamTest, BadBatchesDispatchNothingAndCancelNothing) {
  // A pointer in contact before the batch.
  engine().DispatchInput(input::InputType::Touch, 9, input::InContact | input::TDown, 0.5, 10, 10,
                         0, 0.5f, 0, 0);
  recorder_->seen.clear();
  struct Case {
    const char* name;
    proto::VInputStream stream;
    std::vector<std::string> errors;
  };
  // Width and density are both 0, but there is a sample, so two errors are expected and not the
  // one about missing input.
  proto::VInputStream one_sample = Stream(0, 300, 0);
  *one_sample.add_inputs() = Touch(1, input::InContact | input::TDown, 1, 1, 1);
  proto::VInputStream nan_ppi = Stream(400, 300, std::numeric_limits<float>::quiet_NaN());
  *nan_ppi.add_inputs() = Touch(1, input::InContact | input::TDown, 1, 1, 1);
  proto::VInputStream inf_ppi = Stream(400, 300, std::numeric_limits<float>::infinity());
  *inf_ppi.add_inputs() = Touch(1, input::InContact | input::TDown, 1, 1, 1);
  const Case cases[] = {
      {"density 0 and no samples",
       Stream(400, 300, 0),
       {"Input stream has an invalid ppi.", "Attempt to send no input!"}},
      {"size and density",
       one_sample,
       {"Input stream has an invalid ppi.", "Input stream has an invalid screen size."}},
      {"NaN density", nan_ppi, {"Input stream has an invalid ppi."}},
      {"infinite density", inf_ppi, {"Input stream has an invalid ppi."}},
      {"height too big",
       Stream(400, 100001, 96),
       {"Input stream has an invalid screen size.", "Attempt to send no input!"}},
  };
  // Errors are compared in order: density, then screen size, then missing input. One fault does
  // not stop the later checks.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    engine().DispatchInputStream(c.stream);
    EXPECT_EQ(log.Messages(orel::base::kError), c.errors);
    EXPECT_TRUE(recorder_->seen.empty());
    EXPECT_FLOAT_EQ(Ppi(), 72);
  }
  // Pointer 9 is still down, so a refused batch does not reach the cancelling step that a good one
  // ends with.
  EXPECT_EQ(engine().GetService<input::InputDispatch>()->PointersInContact(), 1u);
}

TEST_F(InputStreamTest, UnreadableSamplesAreSkippedButTheBatchStillCancelsAndRestores) {
  engine().DispatchInput(input::InputType::Touch, 9, input::InContact | input::TDown, 0.5, 10, 10,
                         0, 0.5f, 0, 0);
  recorder_->seen.clear();
  proto::VInputStream s = Stream(400, 300, 96);
  // Three samples follow, each with one fault: no type, a negative time, and a position that is
  // not a number. The header is valid, so the batch itself is accepted.
  proto::VInput no_type = Touch(1, input::InContact | input::TDown, 1, 1, 1);
  no_type.clear_type();
  *s.add_inputs() = no_type;
  proto::VInput negative_time = Touch(1, input::InContact | input::TDown, -1, 1, 1);
  *s.add_inputs() = negative_time;
  proto::VInput nan_x = Touch(1, input::InContact | input::TDown, 1, 1, 1);
  nan_x.set_screen_x(std::numeric_limits<float>::quiet_NaN());
  *s.add_inputs() = nan_x;
  LogCapture log;
  engine().DispatchInputStream(s);
  EXPECT_EQ(log.Messages(orel::base::kError),
            (std::vector<std::string>{"VInput must specify an input type",
                                      "VInput must specify time >= 0",
                                      "VInput must specify a finite position"}));
  // Only the cancel of the pointer that was down before the batch.
  ASSERT_EQ(recorder_->seen.size(), 1u);
  // Pointer 9 never appears in the stream, so the closing cancel covers every pointer in contact,
  // not only those of the batch.
  EXPECT_EQ(recorder_->seen[0].data.id, 9u);
  EXPECT_TRUE(recorder_->seen[0].data.Get(input::Cancel));
  EXPECT_FLOAT_EQ(Ppi(), 72);
}

TEST_F(InputStreamTest, AnEraserSampleIsDispatchedAsAPen) {
  proto::VInputStream s = Stream(800, 600, 72);
  proto::VInput eraser = Touch(3, input::InContact | input::TDown, 1, 50, 50);
  eraser.set_type(proto::VInput::ERASER);
  *s.add_inputs() = eraser;
  LogCapture log;
  engine().DispatchInputStream(s);
  EXPECT_TRUE(log.Contains("Eraser not implemented; using Pen."));
  // The eraser goes down without an up, so a cancel follows it. The test therefore looks at the
  // first entry and does not fix the count.
  ASSERT_FALSE(recorder_->seen.empty());
  EXPECT_EQ(recorder_->seen[0].data.type, input::InputType::Pen);
}

}  // namespace
}  // namespace corvane
