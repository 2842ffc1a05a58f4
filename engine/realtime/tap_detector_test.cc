/*
 * Drives the tap detector with scripted samples and checks the state it returns after each one,
 * along with the number of records it still holds. The table covers whole contacts; the later
 * tests look at the stored samples, the reset, the dropping of records and the change callback. A
 * runner supplies the previous position and time, which the detector needs to work out speed.
 */
#include "engine/realtime/tap_detector.h"

#include <map>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace corvane {
namespace {

using input::Cancel;
using input::InContact;
using input::TDown;
using input::TUp;

// A down sample is already in contact, while an up sample no longer is, so kUp carries TUp alone.
constexpr uint32_t kDown = InContact | TDown;
constexpr uint32_t kMove = InContact;
constexpr uint32_t kUp = TUp;

// One sample and the state the detector must return for it. Only x varies; Feed fixes y, so
// distances are plain differences in x.
struct Step {
  uint32_t id;
  uint32_t flags;
  float x_cm;
  double time;
  TapState expected;
};

// A scripted run; tracked_after is the number of records the detector must still hold after the
// last step.
struct Sequence {
  const char* name;
  std::vector<Step> steps;
  size_t tracked_after;
};

// Feeds the steps with the previous position and time of each pointer filled in, as the
// input dispatch does.
class SequenceRunner {
 public:
  TapInfo Feed(TapDetector* detector, const Step& step) {
    InputData data;
    data.type = input::InputType::Touch;
    data.id = step.id;
    data.flags = step.flags;
    data.cm_pos = glm::vec2(step.x_cm, 2.0f);
    data.time = step.time;
    auto it = last_.find(step.id);
    // The first sample of an id is its own predecessor. Position and time differences are then
    // zero, and the detector skips its speed check.
    if (it != last_.end()) {
      data.last_cm_pos = it->second.cm_pos;
      data.last_time = it->second.time;
    } else {
      data.last_cm_pos = data.cm_pos;
      data.last_time = data.time;
    }
    // Stored whatever the detector decides and kept after an up, so a script that reuses an id
    // measures from that id's previous sample.
    last_[step.id] = data;
    return detector->OnInput(data);
  }

 private:
  std::map<uint32_t, InputData> last_;
};

// The limits behind the steps: going from 1 to 1.8 cm is 0.8 cm, over the 0.7 cm limit, though at
// 4 cm/s it is slow enough. Going 0.1 cm in 0.005 s is short but 20 cm/s, over the limit of 10. In
// the last sequence pointer 2 is rejected and its record dropped; its next move starts a new idle
// record, which is why one remains.
TEST(TapDetectorTest, SequencesOfTapsLongPressesAndRejections) {
  const std::vector<Sequence> sequences = {
      {"tap",
       {{1, kDown, 1, 0.0, TapState::kPending}, {1, kUp, 1, 0.1, TapState::kTap}},
       0},
      {"long press",
       {{1, kDown, 1, 0.0, TapState::kPending},
        {1, kMove, 1, 0.4, TapState::kLongPress},
        {1, kUp, 1, 0.5, TapState::kLongPressUp}},
       0},
      {"moved too far, then the rest of the contact is idle",
       {{1, kDown, 1, 0.0, TapState::kPending},
        {1, kMove, 1.8f, 0.2, TapState::kRejected},
        {1, kMove, 1.9f, 0.3, TapState::kIdle},
        {1, kUp, 1.9f, 0.4, TapState::kIdle}},
       0},
      {"too fast",
       {{1, kDown, 1, 0.0, TapState::kPending},
        {1, kMove, 1.1f, 0.005, TapState::kRejected}},
       0},
      {"long press that then moves",
       {{1, kDown, 1, 0.0, TapState::kPending},
        {1, kMove, 1, 0.4, TapState::kLongPress},
        {1, kMove, 2, 0.6, TapState::kRejected}},
       0},
      {"cancelled down", {{1, kDown | Cancel, 1, 0.0, TapState::kRejected}}, 0},
      {"cancel while pending",
       {{1, kDown, 1, 0.0, TapState::kPending}, {1, kUp | Cancel, 1, 0.05, TapState::kRejected}},
       0},
      {"late up without samples between is still a tap",
       {{1, kDown, 1, 0.0, TapState::kPending}, {1, kUp, 1, 0.9, TapState::kTap}},
       0},
      {"first sample without a down is idle and kept",
       {{1, kMove, 1, 0.0, TapState::kIdle}},
       1},
      {"hover without contact is idle and kept, its up drops it",
       {{1, 0, 1, 0.0, TapState::kIdle}, {1, kUp, 1, 0.1, TapState::kIdle}},
       0},
      {"two pointers tracked independently",
       {{1, kDown, 1, 0.0, TapState::kPending},
        {2, kDown, 5, 0.01, TapState::kPending},
        {2, kMove, 6, 0.1, TapState::kRejected},
        {1, kUp, 1, 0.12, TapState::kTap},
        {2, kMove, 6.1f, 0.15, TapState::kIdle}},
       1},
  };
  for (const Sequence& sequence : sequences) {
    SCOPED_TRACE(sequence.name);
    // A new detector and runner for every sequence, so ids and times can start over.
    TapDetector detector;
    SequenceRunner runner;
    for (size_t i = 0; i < sequence.steps.size(); ++i) {
      const Step& step = sequence.steps[i];
      const TapInfo info = runner.Feed(&detector, step);
      EXPECT_EQ(info.state, step.expected) << "step " << i;
      // The latest sample is recorded even when the contact is rejected or idle.
      EXPECT_EQ(info.last.time, step.time);
    }
    EXPECT_EQ(detector.TrackedPointers(), sequence.tracked_after);
  }
}

TEST(TapDetectorTest, RecordsKeepTheDownUpAndLastSamples) {
  TapDetector detector;
  SequenceRunner runner;
  runner.Feed(&detector, {7, kDown, 1, 0.5, TapState::kPending});
  // The pointer drifts 0.2 cm in 0.1 s, which is 2 cm/s: within both limits, so this is still a
  // tap, and the down and last samples differ.
  const TapInfo info = runner.Feed(&detector, {7, kUp, 1.2f, 0.6, TapState::kTap});
  EXPECT_EQ(info.down.time, 0.5);
  EXPECT_EQ(info.up.time, 0.6);
  EXPECT_EQ(info.last.cm_pos.x, 1.2f);
  EXPECT_TRUE(info.IsTap());
  EXPECT_FALSE(info.IsPending());
}

TEST(TapDetectorTest, ResetForgetsEveryPointer) {
  TapDetector detector;
  SequenceRunner runner;
  runner.Feed(&detector, {1, kDown, 1, 0.0, TapState::kPending});
  runner.Feed(&detector, {2, kDown, 3, 0.0, TapState::kPending});
  EXPECT_EQ(detector.TrackedPointers(), 2u);
  // The reset happens with both contacts still down, so the detector loses them before they are
  // decided.
  detector.Reset();
  EXPECT_EQ(detector.TrackedPointers(), 0u);
  // The next up of pointer 1 finds no pending record.
  EXPECT_EQ(runner.Feed(&detector, {1, kUp, 1, 0.1, TapState::kIdle}).state, TapState::kIdle);
}

TEST(TapDetectorTest, DragsWithFreshPointerIdsLeaveNoRecords) {
  TapDetector detector;
  SequenceRunner runner;
  // Every id is used for one drag. The 2 cm move rejects the contact and drops its record, the
  // next move creates an idle one, and the up must drop that too; otherwise 200 records would
  // remain.
  for (uint32_t id = 1; id <= 200; ++id) {
    const double t = id;
    runner.Feed(&detector, {id, kDown, 0, t, TapState::kPending});
    runner.Feed(&detector, {id, kMove, 2, t + 0.1, TapState::kRejected});
    runner.Feed(&detector, {id, kMove, 3, t + 0.2, TapState::kIdle});
    runner.Feed(&detector, {id, kUp, 3, t + 0.3, TapState::kIdle});
  }
  EXPECT_EQ(detector.TrackedPointers(), 0u);
}

TEST(TapDetectorTest, ChangeCallbackSeesEachTransition) {
  TapDetector detector;
  std::vector<TapState> seen;
  detector.set_on_change([&seen](const TapInfo& info) { seen.push_back(info.state); });
  SequenceRunner runner;
  runner.Feed(&detector, {1, kDown, 1, 0.0, TapState::kPending});
  // Still pending, so this sample must not reach the callback: four samples give three calls.
  runner.Feed(&detector, {1, kMove, 1, 0.1, TapState::kPending});
  runner.Feed(&detector, {1, kMove, 1, 0.4, TapState::kLongPress});
  runner.Feed(&detector, {1, kUp, 1, 0.5, TapState::kLongPressUp});
  EXPECT_EQ(seen, (std::vector<TapState>{TapState::kPending, TapState::kLongPress,
                                         TapState::kLongPressUp}));
}

}  // namespace
}  // namespace corvane
