/*
 * Pins down how pointer samples are repaired, dropped, linked to their predecessor, cancelled and
 * printed. The CorrectPacket tests build a current and a previous sample with Sample, run the
 * function under a log capture, and check the return value, the repaired fields and the log output
 * together. The message texts and their order are part of what is checked, so rewording a log line
 * or reordering the repair steps in CorrectPacket breaks the table. The InputData tests cover the
 * small helpers directly and need no capture.
 */
#include "engine/input/input_data.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "orel/base/logseverity.h"
#include "test_support/log_capture.h"

namespace corvane {
namespace input {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using orel::base::kError;
using orel::base::kWarning;

// Type and id are fixed so that samples built here differ only in flags, time and position, which
// lets a test decide exactly when two of them compare equal.
InputData Sample(uint32_t flags, double time, glm::vec2 screen = {1, 1}) {
  InputData d;
  d.type = InputType::Touch;
  d.id = 7;
  d.flags = flags;
  d.time = time;
  d.screen_pos = screen;
  return d;
}

// Marks a case without a previous sample. Zero could not serve, because it is a real flag word: a
// hovering pointer with nothing pressed.
constexpr uint32_t kNoLast = 0xFFFFFFFF;

// Each row feeds one flag word and time through CorrectPacket. A rule that changes the sample adds
// its own warning first and the summary of the correction last, so most repair rows expect two
// messages.
TEST(CorrectPacketTest, RepairsAndReportsEachRule) {
  struct Case {
    const char* name;
    uint32_t in;
    uint32_t last;  // kNoLast: no previous sample.
    double time;    // The previous sample is at time 5.
    // Checked for rejected samples as well, since repairs stay in the sample even when the result
    // is false.
    uint32_t out;
    bool result;
    // The full expected log in order; an empty list demands that nothing was captured.
    std::vector<std::string> messages;
  } cases[] = {
      {"clean down", InContact | TDown, kNoLast, 6, InContact | TDown, true, {}},
      {"clean move", InContact, InContact, 6, InContact, true, {}},
      {"clean up", TUp, InContact, 6, TUp, true, {}},
      {"hover after hover", 0, 0, 6, 0, true, {}},
      {"missing down",
       InContact,
       kNoLast,
       6,
       InContact | TDown,
       true,
       {"Missing down. data: id: 7, flags: InContact",
        "Packet had to be corrected! original: id: 7, flags: InContact, corrected: id: 7, "
        "flags: InContact|TDown"}},
      {"missing down after hover",
       InContact | Left,
       Left,
       6,
       InContact | Left | TDown,
       true,
       {"Missing down. data: id: 7, flags: InContact|Left",
        "Packet had to be corrected! original: id: 7, flags: InContact|Left, corrected: id: "
        "7, flags: InContact|Left|TDown"}},
      {"up without prior data",
       TUp,
       kNoLast,
       6,
       TUp,
       false,
       {"Up without prior data. data: id: 7, flags: TUp",
        "Couldn't correct or cancel packet id: 7, flags: TUp. Ignoring"}},
      {"up in contact without prior data",
       TUp | InContact,
       kNoLast,
       6,
       TDown | TUp,
       false,
       {"Up without prior data. data: id: 7, flags: InContact|TUp",
        "Missing down. data: id: 7, flags: InContact|TUp",
        "Up in contact. data: id: 7, flags: InContact|TDown|TUp",
        "Couldn't correct or cancel packet id: 7, flags: TDown|TUp. Ignoring",
        "Packet had to be corrected! original: id: 7, flags: InContact|TUp, corrected: id: "
        "7, flags: TDown|TUp"}},
      {"duplicate down",
       InContact | TDown,
       InContact,
       6,
       InContact,
       true,
       {"Duplicate down detected. data: id: 7, flags: InContact|TDown, last: id: 7, flags: "
        "InContact",
        "Packet had to be corrected! original: id: 7, flags: InContact|TDown, corrected: id: "
        "7, flags: InContact"}},
      {"left not persisted",
       InContact,
       InContact | Left,
       6,
       InContact | Left,
       true,
       {"Flag Left not persisted. data: id: 7, flags: InContact, last: id: 7, flags: "
        "InContact|Left",
        "Packet had to be corrected! original: id: 7, flags: InContact, corrected: id: 7, "
        "flags: InContact|Left"}},
      {"right added midstream",
       InContact | Right,
       InContact,
       6,
       InContact,
       true,
       {"Flag Right added midstream. data: id: 7, flags: InContact|Right, last: id: 7, "
        "flags: InContact",
        "Packet had to be corrected! original: id: 7, flags: InContact|Right, corrected: id: "
        "7, flags: InContact"}},
      {"eraser not persisted (not named in the text form)",
       InContact,
       InContact | Eraser,
       6,
       InContact | Eraser,
       true,
       {"Flag Eraser not persisted. data: id: 7, flags: InContact, last: id: 7, flags: "
        "InContact",
        "Packet had to be corrected! original: id: 7, flags: InContact, corrected: id: 7, "
        "flags: InContact"}},
      {"right then left, in that order",
       InContact | Right,
       InContact | Left,
       6,
       InContact | Left,
       true,
       {"Flag Right added midstream. data: id: 7, flags: InContact|Right, last: id: 7, "
        "flags: InContact|Left",
        "Flag Left not persisted. data: id: 7, flags: InContact, last: id: 7, flags: "
        "InContact|Left",
        "Packet had to be corrected! original: id: 7, flags: InContact|Right, corrected: id: "
        "7, flags: InContact|Left"}},
      {"in contact and up",
       InContact | TUp,
       InContact,
       6,
       TUp,
       true,
       {"InContact and Up set. (Should be either/or) data: id: 7, flags: InContact|TUp, "
        "last: id: 7, flags: InContact",
        "Packet had to be corrected! original: id: 7, flags: InContact|TUp, corrected: id: "
        "7, flags: TUp"}},
      {"missing up",
       0,
       InContact,
       6,
       TUp,
       true,
       {"Missing up. data: id: 7, flags: , last: id: 7, flags: InContact",
        "Packet had to be corrected! original: id: 7, flags: , corrected: id: 7, flags: "
        "TUp"}},
      {"down not in contact",
       TDown,
       kNoLast,
       6,
       InContact | TDown,
       true,
       {"Down not in contact. data: id: 7, flags: TDown",
        "Packet had to be corrected! original: id: 7, flags: TDown, corrected: id: 7, flags: "
        "InContact|TDown"}},
      {"out of order",
       InContact,
       InContact,
       4,
       InContact,
       true,
       {"Out of order input. data: id: 7, flags: InContact, lastData: id: 7, flags: "
        "InContact",
        "Packet had to be corrected! original: id: 7, flags: InContact, corrected: id: 7, "
        "flags: InContact"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::LogCapture capture;
    // The previous sample sits at (0, 0) and the current one at (1, 1), so the duplicate test
    // never fires here. Without that difference the out-of-order row, clamped to time 5 with equal
    // flags, would be dropped instead of returning true.
    InputData last = Sample(c.last, 5, {0, 0});
    InputData data = Sample(c.in, c.time);
    // For the kNoLast rows a sample is still built from the marker value, but null is passed in
    // its place.
    EXPECT_EQ(CorrectPacket(&data, c.last == kNoLast ? nullptr : &last), c.result);
    EXPECT_EQ(data.flags, c.out) << FlagsToString(data.flags);
    // A time before the previous sample's 5 is raised to 5; others must come through unchanged.
    EXPECT_EQ(data.time, c.time < 5 ? 5 : c.time);
    EXPECT_THAT(capture.Messages(), ElementsAreArray(c.messages));
  }
}

// The warnings are the up without prior data, the missing down and the up in contact. The two
// errors are the rejection and the report that flags changed.
TEST(CorrectPacketTest, LevelsAreWarningPerRuleThenErrors) {
  testing::LogCapture capture;
  InputData data = Sample(TUp | InContact, 1);
  EXPECT_FALSE(CorrectPacket(&data, nullptr));
  EXPECT_EQ(capture.Messages(kWarning).size(), 3u);
  EXPECT_EQ(capture.Messages(kError).size(), 2u);
}

// The repeat is logged at kLogInput, and the capture is expected to stay empty.
TEST(CorrectPacketTest, ExactRepeatIsDroppedQuietlyWhateverItsOtherFields) {
  testing::LogCapture capture;
  InputData last = Sample(InContact, 5);
  // Starts as a full copy, then changes only fields that equality ignores, so the sample still
  // counts as a repeat.
  InputData data = last;
  data.world_pos = {40, 40};
  data.pressure = 0.7f;
  data.cm_pos = {3, 3};
  EXPECT_FALSE(CorrectPacket(&data, &last));
  EXPECT_TRUE(capture.Messages().empty());

  // Any compared field that differs makes it a new sample.
  InputData moved = last;
  // Half a pixel on one axis is enough, as positions are compared exactly.
  moved.screen_pos.y += 0.5f;
  EXPECT_TRUE(CorrectPacket(&moved, &last));
  InputData later = last;
  // A double near 5 resolves steps far smaller than 1e-9, so the sum really differs from 5 and the
  // sample is accepted.
  later.time += 1e-9;
  EXPECT_TRUE(CorrectPacket(&later, &last));
}

TEST(CorrectPacketTest, RepairedIntoARepeatIsStillDropped) {
  // The out-of-order repair turns the sample into a copy of the previous one.
  testing::LogCapture capture;
  InputData last = Sample(InContact, 5);
  InputData data = Sample(InContact, 4);
  EXPECT_FALSE(CorrectPacket(&data, &last));
  // The clamped time remains in the sample although it was dropped.
  EXPECT_EQ(data.time, 5);
}

// Puts a NaN or an infinity into the time and into each of the three positions in turn, using both
// axes and both signs of infinity.
TEST(CorrectPacketTest, NonFiniteTimeOrPositionIsDroppedWithAWarning) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    double time;
    glm::vec2 screen, world, cm;
  } cases[] = {
      {"nan time", std::nan(""), {1, 1}, {1, 1}, {1, 1}},
      {"infinite time", -std::numeric_limits<double>::infinity(), {1, 1}, {1, 1}, {1, 1}},
      {"nan screen x", 1, {nan, 1}, {1, 1}, {1, 1}},
      {"infinite screen y", 1, {1, inf}, {1, 1}, {1, 1}},
      {"nan world", 1, {1, 1}, {1, nan}, {1, 1}},
      {"infinite cm", 1, {1, 1}, {1, 1}, {-inf, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The outcome must not depend on a previous sample, because the finite check comes before last
    // is read.
    for (bool with_last : {false, true}) {
      testing::LogCapture capture;
      // Both samples carry TDown, so going on to the flag rules would log a duplicate down. The
      // single warning expected below shows that the function returned first.
      InputData last = Sample(InContact | TDown, 0);
      InputData data = Sample(InContact | TDown, c.time, c.screen);
      data.world_pos = c.world;
      data.cm_pos = c.cm;
      EXPECT_FALSE(CorrectPacket(&data, with_last ? &last : nullptr));
      // An assertion rather than an expectation, because the next check indexes element 0.
      ASSERT_EQ(capture.Messages(kWarning).size(), 1u);
      // Only the start is matched, which leaves the printed form of NaN and infinity open.
      EXPECT_THAT(capture.Messages(kWarning)[0],
                  ::testing::StartsWith(
                      "Dropping packet with non-finite time or position. data: id: 7"));
      EXPECT_TRUE(capture.Messages(kError).empty());
    }
  }
}

TEST(InputDataTest, SetLastDataTakesThePreviousSampleOrZeroesTheDeltas) {
  InputData data = Sample(InContact, 3, {10, 20});
  data.cm_pos = {1, 2};
  data.world_pos = {5, 6};
  data.Set(Primary, true);
  // With null, the current values become the last values, and the Primary bit set above survives.
  data.SetLastData(nullptr);
  EXPECT_EQ(data.DeltaCm(), glm::vec2(0, 0));
  EXPECT_EQ(data.DeltaTime(), 0);
  EXPECT_EQ(data.last_screen_pos, glm::vec2(10, 20));
  EXPECT_EQ(data.last_world_pos, glm::vec2(5, 6));
  EXPECT_TRUE(data.Get(Primary));

  InputData last = Sample(InContact | TDown, 2.5, {7, 8});
  last.cm_pos = {0.5f, 1};
  last.world_pos = {4, 4};
  data.SetLastData(&last);
  // (1, 2) minus (0.5, 1) gives (0.5, 1), and the times give 3 - 2.5 = 0.5. These values are exact
  // in binary, so plain equality works.
  EXPECT_EQ(data.DeltaCm(), glm::vec2(0.5f, 1));
  EXPECT_EQ(data.DeltaTime(), 0.5);
  EXPECT_EQ(data.last_screen_pos, glm::vec2(7, 8));
  EXPECT_EQ(data.last_world_pos, glm::vec2(4, 4));
  EXPECT_FALSE(data.Get(Primary));  // The previous sample lacks it.
  // The reverse direction: the bit was cleared by the previous call and now returns from the
  // previous sample.
  last.Set(Primary, true);
  data.SetLastData(&last);
  EXPECT_TRUE(data.Get(Primary));
}

// The first three rows show that other bits are discarded along with contact or up. The last three
// have neither bit and must come back unchanged, without gaining Cancel.
TEST(InputDataTest, CancelFromReplacesFlagsOnlyForContactOrUp) {
  struct Case {
    uint32_t in, out;
  } cases[] = {
      {InContact | Left | Primary, TUp | Cancel},
      {InContact | Eraser, TUp | Cancel},
      {TUp | Right, TUp | Cancel},
      {0, 0},
      {WheelUp, WheelUp},
      {Left | Primary, Left | Primary},
  };
  for (const auto& c : cases) {
    InputData sample = Sample(c.in, 9, {3, 4});
    sample.pressure = 0.25f;
    InputData cancel = InputData::CancelFrom(sample);
    // On failure the message shows the input flags, which identify the row.
    EXPECT_EQ(cancel.flags, c.out) << FlagsToString(c.in);
    EXPECT_EQ(cancel.screen_pos, sample.screen_pos);
    EXPECT_EQ(cancel.time, 9);
    EXPECT_EQ(cancel.pressure, 0.25f);
  }
}

TEST(InputDataTest, FlagAccessorsTestAnyBit) {
  InputData d;
  d.Set(Left | Right, true);
  EXPECT_TRUE(d.Get(Left));
  // Only Left of the two requested bits is set, and that suffices. Code that needs all bits of a
  // mask cannot use Get for it.
  EXPECT_TRUE(d.Get(Left | TUp));
  EXPECT_FALSE(d.Get(TUp));
  // Clearing one bit must leave the other bit of the earlier combined call in place.
  d.Set(Left, false);
  EXPECT_EQ(d.flags, uint32_t{Right});
}

TEST(InputDataTest, TextForms) {
  // The value sets the eleven lowest bits but prints nine names: 0x100 has no name and Eraser is
  // not in the name table.
  EXPECT_EQ(FlagsToString(0x7FF),
            "InContact|Left|Right|TDown|TUp|WheelUp|WheelDown|Cancel|Primary");
  EXPECT_EQ(FlagsToString(0), "");
  // Just those two unprinted bits, so the text equals that of an empty word.
  EXPECT_EQ(FlagsToString(0x500), "");
  EXPECT_EQ(FlagsToString(TUp | Cancel), "TUp|Cancel");

  EXPECT_EQ(InputData().ToString(),
            "id: 0, flags: , screenPos: (0.00, 0.00), worldPos: (0.00, 0.00), pressure: "
            "0.000000, time: (0)");
  // Values chosen for rounding. The float nearest 1.005 lies slightly below it and prints as 1.00,
  // 100.125 is an exact tie that prints as 100.12, and the large time shrinks to two significant
  // digits, 4.3e+09.
  InputData d = Sample(InContact | TDown, 4294967296.5, {1.005f, -2});
  d.world_pos = {100.125f, 3};
  d.pressure = -1;
  EXPECT_EQ(d.ToString(),
            "id: 7, flags: InContact|TDown, screenPos: (1.00, -2.00), worldPos: (100.12, "
            "3.00), pressure: -1.000000, time: (4.3e+09)");
  EXPECT_EQ(d.IdAndFlagsString(), "id: 7, flags: InContact|TDown");
}

// Pressure starts at 0, not at the -1 used for sources without pressure, so such a source has to
// set it explicitly.
TEST(InputDataTest, DefaultIsAllZero) {
  InputData d;
  EXPECT_EQ(d.type, InputType::Invalid);
  EXPECT_EQ(d.flags, 0u);
  EXPECT_EQ(d.pointers_down, 0);
  EXPECT_EQ(d.pressure, 0);
  EXPECT_EQ(d.time, 0);
  EXPECT_EQ(d.cm_pos, glm::vec2(0, 0));
}

}  // namespace
}  // namespace input
}  // namespace corvane
