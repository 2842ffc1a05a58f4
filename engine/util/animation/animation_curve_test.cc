/*
 * Pins the easing curves by value, looks into the Bezier table directly and checks which curve a
 * page message yields. Message builds the protos and util::ReadFromProto turns them into curves;
 * the tests then read weights through Evaluate, table points through Points, or the concrete class
 * through dynamic_cast. The ease-in and ease-out curves are reached through messages, so their
 * values also cover the step from curve type to control points.
 */
#include "engine/util/animation/animation_curve.h"

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "orel/base/logseverity.h"
#include "proto/animations.pb.h"
#include "test_support/log_capture.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;

// With `params` left out the repeated field stays empty, which is how the "custom none" case gets
// a message with zero parameters.
proto::AnimationCurve Message(proto::AnimationCurve::CurveType type,
                              std::vector<float> params = {}) {
  proto::AnimationCurve m;
  m.set_type(type);
  for (float p : params) m.add_cubic_params(p);
  return m;
}

// A tolerance of 0 demands the exact float: smooth step at 0.25 is 0.0625 * 2.5 = 0.15625, which
// binary floats hold exactly. The Bezier midpoints get 5e-4 because the curve is read from
// straight pieces between table points. Progress outside [0, 1] passes through the linear curve
// but is held to 0 or 1 by the others.
TEST(AnimationCurveTest, ValueTable) {
  LinearAnimationCurve linear;
  SmoothStepAnimationCurve smooth;
  // These pointers own the curves while the cases below hold raw pointers to them, so they must
  // outlive the table.
  auto ease_in = util::ReadFromProto(Message(proto::AnimationCurve::EASE_IN));
  auto ease_out = util::ReadFromProto(Message(proto::AnimationCurve::EASE_OUT));
  struct Case {
    const char* name;
    const AnimationCurve* curve;
    float progress;
    float expected;
    float tolerance;
  } cases[] = {
      {"linear 0", &linear, 0, 0, 0},
      {"linear 1", &linear, 1, 1, 0},
      {"linear below", &linear, -0.5f, -0.5f, 0},
      {"linear above", &linear, 1.5f, 1.5f, 0},
      {"smooth 0", &smooth, 0, 0, 0},
      {"smooth 0.25", &smooth, 0.25f, 0.15625f, 0},
      {"smooth 0.5", &smooth, 0.5f, 0.5f, 0},
      {"smooth 0.75", &smooth, 0.75f, 0.84375f, 0},
      {"smooth 1", &smooth, 1, 1, 0},
      {"smooth below", &smooth, -0.5f, 0, 0},
      {"smooth above", &smooth, 2, 1, 0},
      {"ease in 0", ease_in.get(), 0, 0, 0},
      {"ease in 0.5", ease_in.get(), 0.5f, 0.3254f, 5e-4f},
      {"ease in 1", ease_in.get(), 1, 1, 0},
      {"ease in below", ease_in.get(), -1, 0, 0},
      {"ease in above", ease_in.get(), 3, 1, 0},
      {"ease out 0.5", ease_out.get(), 0.5f, 0.8388f, 5e-4f},
      {"ease out 0", ease_out.get(), 0, 0, 0},
      {"ease out 1", ease_out.get(), 1, 1, 0},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(c.curve->Evaluate(c.progress), c.expected, c.tolerance) << c.name;
  }
}

// The end points are compared with EXPECT_EQ, so a last point that is off by rounding fails; only
// the inner point gets a tolerance.
TEST(AnimationCurveTest, BezierTableHas21PointsEndingExactlyAtOne) {
  CubicBezierAnimationCurve curve({0.4f, 0}, {1, 1});
  ASSERT_EQ(curve.Points().size(), 21u);
  EXPECT_EQ(curve.Points().front(), glm::vec2(0, 0));
  EXPECT_EQ(curve.Points().back(), glm::vec2(1, 1));
  // The 11th point is the curve at parameter 0.5: 0.375 c1 + 0.375 c2 + 0.125 end.
  EXPECT_NEAR(curve.Points()[10].x, 0.65f, 1e-6f);
  // With these control points x is 0.375 * 0.4 + 0.375 * 1 + 0.125 = 0.65 and y is 0.375 * 0 +
  // 0.375 * 1 + 0.125 = 0.5.
  EXPECT_NEAR(curve.Points()[10].y, 0.5f, 1e-6f);
  // The lookup interpolates the table at its points.
  EXPECT_NEAR(curve.Evaluate(curve.Points()[10].x), 0.5f, 1e-6f);
}

TEST(AnimationCurveTest, BezierWithControlPointsOutsideTheUnitSquareUsesTheFirstSegment) {
  // x rises to 0.72 near parameter 0.3, falls back to 0.5 at parameter 0.5 and then
  // rises to 1. Progress 0.5 is met first between parameters 0.1 (x 0.46, y 0.028) and
  // 0.15 (x 0.59625, y 0.06075), not at parameter 0.5 (y 0.5).
  CubicBezierAnimationCurve curve({2, 0}, {-1, 1});
  // The fraction is (0.5 - 0.46) / (0.59625 - 0.46), about 0.294, which gives a weight near
  // 0.0376. A lookup that settled on the later crossing would give 0.5.
  EXPECT_NEAR(curve.Evaluate(0.5f), 0.028f + (0.06075f - 0.028f) * (0.04f / 0.13625f), 1e-5f);
}

// A rejected custom curve logs exactly one error and still yields a usable smooth-step curve.
// Parameters attached to another type are ignored without an error.
TEST(AnimationCurveTest, CustomCurveNeedsFourFiniteParameters) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    proto::AnimationCurve message;
    bool bezier;
    std::vector<std::string> errors;
  } cases[] = {
      {"custom diagonal", Message(proto::AnimationCurve::CUSTOM_CUBIC_BEZIER, {0, 0, 1, 1}),
       true, {}},
      {"custom three", Message(proto::AnimationCurve::CUSTOM_CUBIC_BEZIER, {0, 0, 1}), false,
       {"Invalid # of cubic params"}},
      {"custom five", Message(proto::AnimationCurve::CUSTOM_CUBIC_BEZIER, {0, 0, 1, 1, 1}),
       false, {"Invalid # of cubic params"}},
      {"custom none", Message(proto::AnimationCurve::CUSTOM_CUBIC_BEZIER), false,
       {"Invalid # of cubic params"}},
      {"custom nan", Message(proto::AnimationCurve::CUSTOM_CUBIC_BEZIER, {0, nan, 1, 1}),
       false, {"Non-finite cubic params"}},
      {"custom infinite",
       Message(proto::AnimationCurve::CUSTOM_CUBIC_BEZIER,
               {0, 0, std::numeric_limits<float>::infinity(), 1}),
       false, {"Non-finite cubic params"}},
      {"ease in ignores parameters", Message(proto::AnimationCurve::EASE_IN, {0, 0, 1, 1}),
       true, {}},
      {"smooth step", Message(proto::AnimationCurve::SMOOTH_STEP), false, {}},
      {"unspecified", Message(proto::AnimationCurve::UNSPECIFIED_CURVE, {0, 0, 1, 1}), false,
       {}},
      {"absent type", proto::AnimationCurve(), false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new capture for each case, in place before the conversion, keeps one case's errors out of
    // the next comparison.
    testing::LogCapture capture;
    auto curve = util::ReadFromProto(c.message);
    EXPECT_EQ(capture.Messages(orel::base::kError), c.errors);
    EXPECT_EQ(dynamic_cast<CubicBezierAnimationCurve*>(curve.get()) != nullptr, c.bezier);
    // Together with the cast above this proves that whatever is not a Bezier curve is smooth step,
    // not merely some other curve or null.
    EXPECT_EQ(dynamic_cast<SmoothStepAnimationCurve*>(curve.get()) != nullptr, !c.bezier);
  }

  auto diagonal =
      util::ReadFromProto(Message(proto::AnimationCurve::CUSTOM_CUBIC_BEZIER, {0, 0, 1, 1}));
  // With control points (0, 0) and (1, 1) x equals y at each table point, so interpolating between
  // them gives the progress back even off the table points.
  for (float t : {0.05f, 0.3f, 0.5f, 0.77f, 0.95f}) {
    EXPECT_NEAR(diagonal->Evaluate(t), t, 1e-6f) << t;
  }
  // An ease-in message with parameters is still the ease-in curve.
  auto ease_in =
      util::ReadFromProto(Message(proto::AnimationCurve::EASE_IN, {0, 0, 1, 1}));
  // Had the parameters been used, the curve would be the diagonal and give 0.5 here.
  EXPECT_NEAR(ease_in->Evaluate(0.5f), 0.3254f, 5e-4f);
}

// Progress 0.25 tells the curves apart: linear would give 0.25, while at 0.5 both give 0.5.
TEST(AnimationCurveTest, DefaultCurveIsSmoothStep) {
  auto curve = DefaultAnimationCurve();
  EXPECT_EQ(curve->Evaluate(0.25f), 0.15625f);
}

}  // namespace
}  // namespace corvane
