/*
 * Checks the tip model at three levels: the pure blend and curve helpers against numbers worked
 * out by hand, single steps of the spring, and whole strokes fed the way a caller would, with a
 * stroke start followed by pairs of AddSample and Update. Stroke tests use a default Camera and
 * synthetic samples with explicit times, so results are repeatable. The trial test compares a
 * restored tip with a full copy taken earlier, both at once and over further steps.
 */
#include "engine/brushes/tip_dynamics.h"

#include <cmath>

#include <gtest/gtest.h>

#include "engine/brushes/brushes.h"

namespace corvane {
namespace {

using input::InputType;

// Builds pen samples unless another type is passed; the type decides whether AddSample stores the
// sample or only looks for a first direction.
InputData PenSample(glm::vec2 world, double time, float pressure, float tilt,
                    float orientation = 0, InputType type = InputType::Pen) {
  InputData s;
  s.type = type;
  s.world_pos = world;
  s.time = time;
  s.pressure = pressure;
  s.tilt = tilt;
  s.orientation = orientation;
  return s;
}

TEST(PiecewiseLinearFunctionTest, ClampsAtEndsAndInterpolates) {
  // Given unsorted on purpose: the constructor sorts.
  PiecewiseLinearFunction f({{1.0f, 3.0f}, {0.0f, 1.0f}, {0.8f, 1.3f}, {0.2f, 1.3f}});
  EXPECT_FLOAT_EQ(f.Evaluate(-5.0f), 1.0f);
  EXPECT_FLOAT_EQ(f.Evaluate(0.0f), 1.0f);
  // Halfway between (0, 1) and (0.2, 1.3).
  EXPECT_FLOAT_EQ(f.Evaluate(0.1f), 1.15f);
  EXPECT_FLOAT_EQ(f.Evaluate(0.2f), 1.3f);
  // Halfway between (0.8, 1.3) and (1, 3), which fails if the points were left unsorted.
  EXPECT_FLOAT_EQ(f.Evaluate(0.9f), 2.15f);
  EXPECT_FLOAT_EQ(f.Evaluate(1.0f), 3.0f);
  EXPECT_FLOAT_EQ(f.Evaluate(7.0f), 3.0f);
}

TEST(TipDynamicsTest, DecayBlendPins) {
  // With ends 0 and 1 the blend returns its weight directly.
  const glm::vec2 ab(0, 1);
  EXPECT_NEAR(TipDynamics::DecayBlend(200, 0, 0, ab), std::exp(-4.0), 1e-6);
  EXPECT_NEAR(TipDynamics::DecayBlend(200, 0, 200, ab), 0.93, 0.005);
  // At 0.44 of the scale the inner power is e^-1.76, about 0.172, and e^(-4 * 0.172) is about 0.5.
  EXPECT_NEAR(TipDynamics::DecayBlend(200, 0, 0.44f * 200, ab), 0.5, 0.01);
  // Below the offset the value counts as the offset.
  EXPECT_FLOAT_EQ(TipDynamics::DecayBlend(200, 50, 10, ab), TipDynamics::DecayBlend(200, 50, 50, ab));
}

// One stroke in each size mode: the size reported by every step.
struct SizeCase {
  const char* name;
  // A plain integer rather than the enum, so that a value outside it can be tried.
  int32_t mode;
  float aspect;
  float pressure;
  float tilt;
  glm::vec2 expected;  // In units of the stroke size s.
};

TEST(TipDynamicsTest, SizeModes) {
  const float s = 4.0f;
  const double half_pi = 1.5707963267948966;
  // Aspect 9 splits s into 0.2 s and 1.8 s, the source of those factors. Speed and direction modes
  // are not in the table because their sizes depend on the motion.
  const SizeCase cases[] = {
      {"constant, aspect 1", 1, 1.0f, 0.5f, 0.0f, {1.0f, 1.0f}},
      {"constant, aspect 9", 1, 9.0f, 0.5f, 0.0f, {0.2f, 0.2f}},
      {"unknown mode acts as constant", 7, 9.0f, 0.5f, 0.0f, {0.2f, 0.2f}},
      {"pressure 0.5", 3, 1.0f, 0.5f, 0.0f, {1.3f, 1.3f}},
      {"pressure 1.0", 3, 1.0f, 1.0f, 0.0f, {3.0f, 3.0f}},
      {"no pressure", 3, 1.0f, -1.0f, 0.0f, {1.0f, 1.0f}},
      {"tilt 0", 4, 9.0f, 0.5f, 0.0f, {0.2f, 0.2f}},
      {"tilt pi/2", 4, 9.0f, 0.5f, static_cast<float>(half_pi), {1.8f, 0.2f}},
      {"tilt beyond pi/2", 4, 9.0f, 0.5f, 2.0f, {1.8f, 0.2f}},
  };
  Camera camera;
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.name);
    TipDynamics tip(0.4f, 11.0f);
    tip.SetBrush(c.aspect, 200, 0, c.mode, s);
    InputData down = PenSample({0, 0}, 1.0, c.pressure, c.tilt);
    tip.StartStroke(down);
    // The size at pen-down must already match what the steps report, or the stroke would begin
    // with a visible jump.
    EXPECT_NEAR(tip.last_size().x, c.expected.x * s, 1e-4);
    EXPECT_NEAR(tip.last_size().y, c.expected.y * s, 1e-4);
    for (int i = 1; i <= 6; ++i) {
      // Pressure and tilt stay the same along the path, so the interpolated values do too,
      // wherever the lagging tip is.
      InputData sample = PenSample({10.0f * i, 0}, 1.0 + 0.01 * i, c.pressure, c.tilt);
      tip.AddSample(sample);
      const TipDynamics::Result r = tip.Update(sample.time, sample.world_pos, camera);
      EXPECT_NEAR(r.size.x, c.expected.x * s, 1e-4) << i;
      EXPECT_NEAR(r.size.y, c.expected.y * s, 1e-4) << i;
    }
  }
}

TEST(TipDynamicsTest, DirectionModeUsesMotionAgainstOrientation) {
  const float e1 = 0.2f, e2 = 1.8f;
  // Motion along the orientation: first extent; perpendicular: second.
  EXPECT_NEAR(TipDynamics::DeltaBlend(e1, e2, 0.3f, 0.3f).x, e1, 1e-6);
  // A quarter turn makes the sine 1 and selects the second extent in full.
  EXPECT_NEAR(TipDynamics::DeltaBlend(e1, e2, 0.3f, 0.3f + 1.5707964f).x, e2, 1e-5);
  EXPECT_FLOAT_EQ(TipDynamics::DeltaBlend(e1, e2, 0.3f, 1.2f).y, e1);
}

TEST(TipDynamicsTest, SpeedModeApproachesBlendTargetThroughTheRateLimit) {
  Camera camera;
  const float s = 10.0f;
  TipDynamics tip(0.4f, 11.0f);
  tip.SetBrush(9.0f, 200, 0, TipDynamics::kSpeed, s);
  tip.StartStroke(PenSample({0, 0}, 1.0, 1, 0));
  // Speed mode starts from the first extent, so the loop below has to grow the size from 2 toward
  // at most 18.
  EXPECT_FLOAT_EQ(tip.last_size().x, 0.2f * s);
  float previous = tip.last_size().x;
  for (int i = 1; i <= 200; ++i) {
    const double t = 1.0 + 0.01 * i;
    InputData sample = PenSample({126.0f * i, 0}, t, 1, 0);
    tip.AddSample(sample);
    const TipDynamics::Result r = tip.Update(t, sample.world_pos, camera);
    // Growth is limited per step.
    EXPECT_LE(r.size.x - previous, 0.05f * (1.8f * s - previous) + 1e-3f);
    previous = r.size.x;
  }
  // The size settles on the blend target of the final speed estimate.
  const float target = TipDynamics::DecayBlend(200, 0, tip.speed(), SplitSizeByAspect(s, 9.0f));
  EXPECT_GT(target, 0.2f * s);
  EXPECT_NEAR(previous, target, 0.02f * s);
}

TEST(TipDynamicsTest, LimitSizeChange) {
  // The expected numbers below count one world unit as one screen pixel under a default Camera.
  Camera camera;
  // Less than one pixel of lag keeps the previous size exactly.
  EXPECT_EQ(TipDynamics::LimitSizeChange(camera, 50.0f, 3.25f, 0.99f), 3.25f);
  // A small gap is taken with the 5 % (growing) or 15 % (shrinking) blend.
  EXPECT_FLOAT_EQ(TipDynamics::LimitSizeChange(camera, 10.5f, 10.0f, 20.0f),
                  10.0f * 0.95f + 10.5f * 0.05f);
  // A gap of 0.5 over 20 pixels of lag is a rate of 0.025, well under the limit of about 0.149, so
  // only the blend acts.
  EXPECT_FLOAT_EQ(TipDynamics::LimitSizeChange(camera, 9.5f, 10.0f, 20.0f),
                  10.0f * 0.85f + 9.5f * 0.15f);
  // A large gap is first limited to 0.1 px of size per px of lag (q = 0 at >= 30 px).
  EXPECT_FLOAT_EQ(TipDynamics::LimitSizeChange(camera, 100.0f, 10.0f, 10.0f),
                  10.0f * 0.95f + 11.0f * 0.05f);
  // The limit allows 0.1 * 10 = 1 pixel, so the target becomes 49 and the 15 % blend gives 49.85.
  EXPECT_FLOAT_EQ(TipDynamics::LimitSizeChange(camera, 0.0f, 50.0f, 10.0f),
                  50.0f * 0.85f + 49.0f * 0.15f);
}

TEST(TipDynamicsTest, SpringAndDragStep) {
  Camera camera;
  TipDynamics tip(0.4f, 11.0f);
  tip.StartStroke(PenSample({0, 0}, 1.0, 1, 0));
  // The pull is 11 / 11 = 1, which moves the tip by 1; drag then leaves 0.6 of it as velocity.
  TipDynamics::Result r = tip.Update(1.01, {11, 0}, camera);
  EXPECT_FLOAT_EQ(r.position.x, 1.0f);
  EXPECT_FLOAT_EQ(tip.velocity().x, 0.6f);
  r = tip.Update(1.02, {11, 0}, camera);
  // The second step adds the kept 0.6 to a pull of 10 / 11, since the tip is now 10 away.
  EXPECT_FLOAT_EQ(r.position.x, 1.0f + 0.6f + 10.0f / 11.0f);
  tip.Damp(0.5f);
  EXPECT_FLOAT_EQ(tip.velocity().x, 0.5f * (0.6f + 10.0f / 11.0f) * 0.6f);
}

// A trial run (steps, damping, drag, added pen and touch samples) leaves the tip as a
// copy taken before it: the same state, history and next steps.
TEST(TipDynamicsTest, ATrialRunIsUndoneCompletely) {
  // The two types leave different histories: a pen stores each sample, while touch stores one
  // direction and then ignores the rest.
  for (const InputType type : {InputType::Pen, InputType::Touch}) {
    SCOPED_TRACE(static_cast<int>(type));
    Camera camera;
    TipDynamics tip(0.4f, 11.0f);
    // Pressure mode ties the pen's size to the path history, so a badly restored history would
    // show in the sizes compared at the end.
    tip.SetBrush(2.0f, 8.0f, 0.0f, TipDynamics::kPressure, 6.0f);
    tip.StartStroke(PenSample({0, 0}, 1.0, 0.5f, 0.2f, 0.1f, type));
    for (int i = 1; i < 4; ++i) {
      const InputData s = PenSample({7.0f * i, 2.0f * i}, 1.0 + 0.01 * i, 0.5f, 0.2f, 0.1f, type);
      tip.AddSample(s);
      tip.Update(s.time, s.world_pos, camera);
    }
    const TipDynamics before = tip;
    {
      // The inner scope ends the trial, and so restores the tip, before the checks that follow.
      TipDynamics::Trial trial(&tip);
      tip.set_drag(0.1f);
      tip.Damp(0.5f);
      for (int i = 4; i < 9; ++i) {
        const InputData s = PenSample({9.0f * i, -3.0f * i}, 1.0 + 0.01 * i, 0.9f, 0.6f, 1.0f, type);
        tip.AddSample(s);
        tip.Update(s.time, s.world_pos, camera);
      }
      // Proves that the run really moved the tip; otherwise the equalities below would hold
      // trivially.
      EXPECT_NE(tip.position(), before.position());
    }
    EXPECT_EQ(tip.history_size(), before.history_size());
    EXPECT_EQ(tip.current_segment(), before.current_segment());
    EXPECT_EQ(tip.drag(), before.drag());
    EXPECT_EQ(tip.position(), before.position());
    EXPECT_EQ(tip.velocity(), before.velocity());
    EXPECT_EQ(tip.speed(), before.speed());
    EXPECT_EQ(tip.last_size(), before.last_size());
    // Stepping changes a tip, so a second copy runs in lockstep with the restored one. Both do the
    // same arithmetic, which is why exact equality is expected.
    TipDynamics copy = before;
    for (int i = 4; i < 7; ++i) {
      const InputData s = PenSample({5.0f * i, 4.0f * i}, 1.0 + 0.01 * i, 0.3f, 0.1f, 0.4f, type);
      tip.AddSample(s);
      copy.AddSample(s);
      const TipDynamics::Result a = tip.Update(s.time, s.world_pos, camera);
      const TipDynamics::Result b = copy.Update(s.time, s.world_pos, camera);
      EXPECT_EQ(a.position, b.position);
      EXPECT_EQ(a.size, b.size);
      EXPECT_EQ(a.pressure, b.pressure);
      EXPECT_EQ(a.tilt, b.tilt);
      EXPECT_EQ(a.orientation, b.orientation);
    }
  }
}

TEST(TipDynamicsTest, SampleAtInterpolatesAndNeverMovesBackward) {
  TipDynamics tip(0.4f, 11.0f);
  EXPECT_EQ(tip.SampleAt({0, 0}), glm::vec3(-1, 0, 0));
  tip.AddSample(PenSample({0, 0}, 1.0, 0.2f, 0.1f, 6.0f));
  // With one sample there is no segment, so any position returns it unchanged.
  EXPECT_EQ(tip.SampleAt({5, 5}), glm::vec3(0.2f, 0.1f, 6.0f));
  tip.AddSample(PenSample({10, 0}, 1.1, 0.4f, 0.3f, 0.2f));
  tip.AddSample(PenSample({20, 0}, 1.2, 0.8f, 0.3f, 0.2f));
  // Leads the path back to the start, so its last segment passes close to the first one.
  tip.AddSample(PenSample({0, 0.5f}, 1.3, 1.0f, 0.3f, 0.2f));
  // Halfway along the first segment; the orientation wraps through 2pi.
  glm::vec3 v = tip.SampleAt({5, 0});
  EXPECT_FLOAT_EQ(v.x, 0.3f);
  EXPECT_FLOAT_EQ(v.y, 0.2f);
  // The end angle 0.2 is lifted by 2pi before halving, which gives about 6.24.
  EXPECT_NEAR(v.z, std::fmod(6.0 + (0.2 + 2 * M_PI - 6.0) / 2, 2 * M_PI), 1e-5);
  EXPECT_EQ(tip.current_segment(), 0u);
  v = tip.SampleAt({15, 0});
  EXPECT_FLOAT_EQ(v.x, 0.6f);
  EXPECT_EQ(tip.current_segment(), 1u);
  // Nearer to the first segment, but it is behind: the search only goes forward.
  tip.SampleAt({2, 0.1f});
  // The last segment, about 0.35 away, wins over the second, about 8 away.
  EXPECT_GE(tip.current_segment(), 1u);
}

TEST(TipDynamicsTest, MouseRecordsTheFirstDirectionOnly) {
  TipDynamics tip(0.4f, 11.0f);
  tip.AddSample(PenSample({0, 0}, 1.0, -1, 0, 0, InputType::Mouse));
  // A repeated position gives no direction, so nothing is stored yet.
  tip.AddSample(PenSample({0, 0}, 1.01, -1, 0, 0, InputType::Mouse));
  EXPECT_EQ(tip.history_size(), 0u);
  // Moving left: atan2 = pi, minus pi/2.
  tip.AddSample(PenSample({-3, 0}, 1.02, -1, 0, 0, InputType::Mouse));
  // Turns upward after the direction was taken; it must not add or change a sample.
  tip.AddSample(PenSample({-3, 9}, 1.03, -1, 0, 0, InputType::Mouse));
  EXPECT_EQ(tip.history_size(), 1u);
  const glm::vec3 v = tip.SampleAt({0, 0});
  EXPECT_FLOAT_EQ(v.x, -1.0f);
  EXPECT_FLOAT_EQ(v.y, 0.0f);
  EXPECT_NEAR(v.z, M_PI / 2, 1e-6);
  // Moving down: -pi/2 - pi/2 lands on the edge of [-pi, pi].
  TipDynamics down(0.4f, 11.0f);
  down.AddSample(PenSample({0, 0}, 1.0, -1, 0, 0, InputType::Touch));
  down.AddSample(PenSample({0, -1}, 1.0, -1, 0, 0, InputType::Touch));
  // Rounding decides whether -pi or pi comes out. Both are the same direction, so only the
  // magnitude is compared.
  EXPECT_NEAR(std::fabs(down.SampleAt({0, 0}).z), M_PI, 1e-6);
}

// The two extents average to the size and their ratio is the aspect: 2.4 and 21.6 sum to 24, twice
// 12, and differ by a factor of 9. An aspect below 1 makes the first one larger.
TEST(SplitSizeByAspectTest, Pins) {
  EXPECT_EQ(SplitSizeByAspect(12, 1), glm::vec2(12, 12));
  EXPECT_FLOAT_EQ(SplitSizeByAspect(12, 9).x, 2.4f);
  EXPECT_FLOAT_EQ(SplitSizeByAspect(12, 9).y, 21.6f);
  EXPECT_FLOAT_EQ(SplitSizeByAspect(12, 0.5f).x, 16.0f);
  EXPECT_FLOAT_EQ(SplitSizeByAspect(12, 0.5f).y, 8.0f);
}

}  // namespace
}  // namespace corvane
