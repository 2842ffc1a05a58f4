// Wire form of the rectangle, animation and Zarn messages.

#include <vector>

#include "gtest/gtest.h"
#include "proto/animations.pb.h"
#include "proto/rect_bounds.pb.h"
#include "proto/wire_test_util.h"
#include "proto/zarn.pb.h"

namespace corvane {
namespace proto {
namespace {

using testing::ExpectParse;
using testing::ExpectWire;
using testing::Parse;
using testing::ParseCase;
using testing::Wire;
using testing::WireCase;

// Each case pairs setter calls with the exact bytes expected. A tag byte is the field number times
// 8 plus the wire type, so 0D is field 1 as fixed 32-bit and 15 is field 2. Renumbering or
// retyping a field changes these bytes and breaks data already encoded.
TEST(RectAnimationZarnWireTest, MessagesBuiltThroughAccessorsHaveTheirExactEncoding) {
  const std::vector<WireCase> cases = {
      Wire<Rect>(
          "Rect: x extent then y extent, fixed 32-bit",
          [](Rect& m) {
            // The setters run in reverse order on purpose: output follows field numbers (min_x 1,
            // max_x 2, min_y 3, max_y 4), not call order. Four different values expose any two
            // fields being exchanged.
            m.set_max_y(7.0f);
            m.set_min_y(2.0f);
            m.set_max_x(3.0f);
            m.set_min_x(1.0f);
          },
          "0D 00 00 80 3F 15 00 00 40 40 1D 00 00 00 40 25 00 00 E0 40"),
      Wire<Rect>(
          "Rect: only the maxima",
          [](Rect& m) {
            // Unset minima leave no bytes, so the output starts at 15, the tag of field 2.
            m.set_max_x(10.0f);
            m.set_max_y(5.0f);
          },
          "15 00 00 20 41 25 00 00 A0 40"),
      Wire<AnimationCurve>(
          "AnimationCurve: custom Bezier, parameters unpacked",
          [](AnimationCurve& m) {
            m.set_type(AnimationCurve::CUSTOM_CUBIC_BEZIER);
            // An unpacked list repeats its tag per value, giving 15 twice here. A packed list
            // would write one tag 12 and a byte length.
            m.add_cubic_params(0.25f);
            m.add_cubic_params(1.0f);
          },
          "08 04 15 00 00 80 3E 15 00 00 80 3F"),
      Wire<AnimationCurve>(
          "AnimationCurve: type set to its default is written",
          [](AnimationCurve& m) { m.set_type(AnimationCurve::SMOOTH_STEP); }, "08 01"),
      Wire<ColorAnimation>(
          "ColorAnimation: double duration, curve, rgba",
          [](ColorAnimation& m) {
            // 0.5 is also the declared default of duration, yet it is written because presence is
            // tracked: setting a field is what puts it on the wire.
            m.set_duration(0.5);
            // Calling the mutable accessor alone marks the curve present, which yields 12 00, a
            // message of length zero.
            m.mutable_curve();
            m.set_rgba(0xFFu);
          },
          "09 00 00 00 00 00 00 E0 3F 12 00 18 FF 01"),
      Wire<ScaleAnimation>(
          "ScaleAnimation: double duration, curve, float factors",
          [](ScaleAnimation& m) {
            m.set_duration(1.5);
            m.mutable_curve()->set_type(AnimationCurve::EASE_OUT);
            m.set_scale_x(2.0f);
            m.set_scale_y(0.5f);
          },
          "09 00 00 00 00 00 00 F8 3F 12 02 08 03 1D 00 00 00 40 25 00 00 00 3F"),
      Wire<ElementAnimation>(
          "ElementAnimation: uuid, colour, scale, next",
          [](ElementAnimation& m) {
            m.set_uuid("a");
            m.mutable_color_animation();
            m.mutable_scale_animation();
            // The nested animation is 0A 01 62, three bytes, so its parent writes 22 03 before it.
            m.mutable_next_animation()->set_uuid("b");
          },
          "0A 01 61 12 00 1A 00 22 03 0A 01 62"),
      Wire<ElementAnimation>(
          "ElementAnimation: colour and scale apart",
          [](ElementAnimation& m) {
            // With content in each part, a swap of fields 2 and 3 shows; the empty forms 12 00 and
            // 1A 00 above could not reveal it.
            m.mutable_color_animation()->set_rgba(1);
            m.mutable_scale_animation()->set_scale_x(2.0f);
          },
          "12 02 18 01 1A 05 1D 00 00 00 40"),
      Wire<ZarnElementBundle>(
          "ZarnElementBundle: three strings, empty ones present",
          [](ZarnElementBundle& m) {
            m.set_uuid("u");
            // An empty string that was set still counts as present and is written as 12 00.
            m.set_encoded_element("");
            m.set_encoded_transform("AAA=");
          },
          "0A 01 75 12 00 1A 04 41 41 41 3D"),
      Wire<ZarnElementMutation>(
          "ZarnElementMutation: two string lists",
          [](ZarnElementMutation& m) {
            m.add_uuids("a");
            m.add_uuids("b");
            m.add_encoded_transforms("x");
            m.add_encoded_transforms("y");
          },
          "0A 01 61 0A 01 62 12 01 78 12 01 79"),
  };
  for (const WireCase& c : cases) ExpectWire(c);
}

TEST(RectAnimationZarnWireTest, PageBytesParseWithUnknownAndInvalidValuesKept) {
  const std::vector<ParseCase> cases = {
      Parse<AnimationCurve>(
          "curve type 7 reads as SMOOTH_STEP and is written back", "08 07",
          [](const AnimationCurve& m) {
            // The enum is closed, so 7 goes to the unknown fields and the has-bit stays clear; the
            // getter then falls back to the default.
            EXPECT_FALSE(m.has_type());
            EXPECT_EQ(m.type(), AnimationCurve::SMOOTH_STEP);
          },
          "08 07"),
      Parse<AnimationCurve>(
          "an out-of-range type leaves the earlier valid one", "08 02 08 07",
          [](const AnimationCurve& m) { EXPECT_EQ(m.type(), AnimationCurve::EASE_IN); },
          "08 02 08 07"),
      Parse<AnimationCurve>(
          "packed parameters are accepted and written unpacked",
          "12 08 00 00 80 3E 00 00 80 3F",
          [](const AnimationCurve& m) {
            // ASSERT stops this check on a wrong size, before the indexed reads below could go out
            // of range.
            ASSERT_EQ(m.cubic_params_size(), 2);
            EXPECT_EQ(m.cubic_params(0), 0.25f);
            EXPECT_EQ(m.cubic_params(1), 1.0f);
          },
          "15 00 00 80 3E 15 00 00 80 3F"),
      Parse<Rect>(
          "min_x as a varint is kept as unknown", "08 01 15 00 00 80 3F",
          [](const Rect& m) {
            // Tag 08 is field 1 with wire type 0, but min_x expects fixed 32-bit. The mismatch is
            // kept as unknown data rather than failing the parse, and is written after max_x.
            EXPECT_FALSE(m.has_min_x());
            EXPECT_EQ(m.max_x(), 1.0f);
          },
          "15 00 00 80 3F 08 01"),
  };
  for (const ParseCase& c : cases) ExpectParse(c);
}

}  // namespace
}  // namespace proto
}  // namespace corvane
