/*
 * Checks the line modifiers, their factory and the tap-to-dot step against values worked out by
 * hand. Most cases feed points through TrackInput, pass a vertex through ModifyVertex or
 * AnimateVertex and compare the fields written. The default camera fixes the pixel to centimetre
 * ratio, so expected speeds and distances follow from pixel steps. The airbrush cases use random
 * jitter and therefore check ranges, or reseed the generator before the test. Colours are compared
 * in premultiplied form.
 */
#include "engine/brushes/line_modifier.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/brushes/airbrush_modifier.h"
#include "engine/brushes/line_modifier_factory.h"
#include "engine/colors/colors.h"
#include "engine/input/input_data.h"
#include "engine/util/random.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "test_support/fake_page_bounds.h"

namespace corvane {
namespace {

// Default camera: 160 ppi, 1000 x 1000 pixels, one world unit per pixel, world origin
// at the screen centre. One pixel is 2.54 / 160 cm.
constexpr float kCmPerPx = 2.54f / 160.0f;

// Compares component by component and names the failing index; the default tolerance suits colours
// that go through little arithmetic.
void ExpectVec4Near(const glm::vec4& a, const glm::vec4& b, float tol = 1e-5f) {
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(a[i], b[i], tol) << "component " << i;
}

// Covers both clamped ends, the midpoint and NaN. With a maximum of 70 the midpoint is 20 + 50 *
// 0.5 = 45 exactly, so no truncation is involved there.
TEST(ArcSegmentsTest, LinearBetweenThirtyAndOneFiftyPixels) {
  const LineMeshSettings s;
  EXPECT_EQ(ArcSegmentsForRadius(s, 0), 20);
  EXPECT_EQ(ArcSegmentsForRadius(s, 30), 20);
  EXPECT_EQ(ArcSegmentsForRadius(s, 90), 47);  // 47.5 truncated.
  EXPECT_EQ(ArcSegmentsForRadius(s, 150), 75);
  EXPECT_EQ(ArcSegmentsForRadius(s, 1e6f), 75);
  EXPECT_EQ(ArcSegmentsForRadius(s, std::nanf("")), 20);
  LineMeshSettings air;
  air.max_arc_segments = 70;
  EXPECT_EQ(ArcSegmentsForRadius(air, 90), 45);
}

// One vertex coloured by each modifier the factory makes.
struct ColourCase {
  const char* name;
  // Goes into BrushParams::modifier_kind, which picks the class in the factory.
  int kind;
  glm::vec4 rgba;
  // -1 stands for a pen without a pressure reading.
  float pressure;
  // Used for the tracked point and for the vertex itself; in the gradient cases its y decides the
  // colour.
  glm::vec2 screen_pos;
  glm::vec4 expected;  // Premultiplied.
  ShaderType shader;
};

// The page matches the default camera's view, so screen y 0 is the page bottom, 500 the middle and
// 1000 the top.
TEST(LineModifierTest, VertexColourAndShaderPerModifier) {
  auto page = std::make_shared<testing::FakePageBounds>();
  page->SetPageBounds(rect(-500, -500, 500, 500));  // The whole screen.
  LineModifierFactory factory(nullptr, page);
  const glm::vec4 orange(0.8f, 0.4f, 0.2f, 1.0f);
  const glm::vec4 half_blue(0.0f, 0.0f, 1.0f, 0.5f);
  const glm::vec4 grey(0.5f, 0.5f, 0.5f, 1.0f);
  const glm::vec4 orange_hsv = RGBtoHSV(orange);
  auto hsv_pm = [](glm::vec4 hsva) { return RGBtoRGBPremultiplied(HSVtoRGB(hsva)); };
  // The highlighter row is orange times its fixed alpha of 0.2. Ballpoint pressure 0.5 gives an
  // opacity of 0.8, which scales all four components. Orange has a hue of about 0.056, so the
  // gradient's bottom hue is -0.069 and the expected value adds 1 to wrap it to 0.931. The
  // rainbow's ends, hues 0 and 1, are both red.
  const std::vector<ColourCase> cases = {
      {"plain", 1, half_blue, -1, {0, 0}, {0, 0, 0.5f, 0.5f}, SolidColored},
      {"plain 3", 3, half_blue, -1, {0, 0}, {0, 0, 0.5f, 0.5f}, SolidColored},
      {"unknown kind", 99, half_blue, -1, {0, 0}, {0, 0, 0.5f, 0.5f}, SolidColored},
      {"eraser", 5, half_blue, -1, {0, 0}, {0, 0, 0.5f, 0.5f}, Eraser},
      {"highlighter", 2, orange, -1, {0, 0}, {0.16f, 0.08f, 0.04f, 0.2f}, SolidColored},
      {"ballpoint pressure 0.5", 7, orange, 0.5f, {0, 0}, orange * 0.8f, VertexColored},
      {"ballpoint pressure 0", 7, orange, 0.0f, {0, 0}, orange * 0.2f, VertexColored},
      {"ballpoint no pressure", 7, orange, -1, {0, 0}, orange, VertexColored},
      {"gradient middle", 6, orange, -1, {500, 500}, hsv_pm(orange_hsv), VertexColored},
      {"gradient bottom", 6, orange, -1, {500, 0},
       hsv_pm(orange_hsv - glm::vec4(0.125f, 0, 0, 0) + glm::vec4(1, 0, 0, 0)), VertexColored},
      {"gradient top", 6, orange, -1, {500, 1000},
       hsv_pm(orange_hsv + glm::vec4(0.125f, 0, 0, 0)), VertexColored},
      {"gradient below page clamps", 6, orange, -1, {500, -300},
       hsv_pm(orange_hsv - glm::vec4(0.125f, 0, 0, 0) + glm::vec4(1, 0, 0, 0)), VertexColored},
      // Grey: a full rainbow, red at the bottom, cyan halfway, red again at the top.
      {"rainbow bottom", 6, grey, -1, {500, 0}, {1, 0, 0, 1}, VertexColored},
      {"rainbow middle", 6, grey, -1, {500, 500}, {0, 1, 1, 1}, VertexColored},
      {"rainbow quarter", 6, grey, -1, {500, 250}, hsv_pm({0.25f, 1, 1, 1}), VertexColored},
      {"rainbow top", 6, grey, -1, {500, 1000}, {1, 0, 0, 1}, VertexColored},
  };
  for (const ColourCase& c : cases) {
    SCOPED_TRACE(c.name);
    BrushParams brush;
    brush.modifier_kind = c.kind;
    auto m = factory.Make(brush, c.rgba);
    // Hands the modifier its camera, which the gradient needs to turn the vertex position into a
    // world position.
    m->TrackInput(nullptr, c.screen_pos, Camera(), glm::vec2(10, 10), 1.0);
    vertex in(c.screen_pos);
    vertex out(c.screen_pos);
    m->ModifyVertex(&out, in, 10, c.pressure);
    // Wider than the default tolerance, as the gradient colours pass through a camera conversion
    // and HSV.
    ExpectVec4Near(out.color, c.expected, 2e-4f);
    EXPECT_EQ(m->GetShaderType(), c.shader);
    EXPECT_EQ(m->MinPointDistance(Camera()), 2.5f);
    EXPECT_EQ(m->brush().modifier_kind, c.kind);
  }
}

// Runs both ways of having no page: a bounds object that was given no rectangle, and a null
// pointer. Grey selects the rainbow, whose middle hue of 0.5 is cyan, and the colour must not
// depend on the vertex height.
TEST(LineModifierTest, GradientWithoutPageBoundsUsesTheMiddleColour) {
  const glm::vec4 grey(0.5f, 0.5f, 0.5f, 1.0f);
  auto empty_page = std::make_shared<testing::FakePageBounds>();
  for (auto bounds : {std::shared_ptr<PageBounds>(empty_page), std::shared_ptr<PageBounds>()}) {
    GradientModifier m(grey, bounds);
    m.TrackInput(nullptr, {0, 0}, Camera(), glm::vec2(10, 10), 1.0);
    // World y = 0 at screen (500, 500) would divide 0 by 0 without the guard.
    for (glm::vec2 p : {glm::vec2(500, 500), glm::vec2(500, 0), glm::vec2(500, 900)}) {
      vertex out(p);
      m.ModifyVertex(&out, vertex(p), 10, -1);
      ExpectVec4Near(out.color, {0, 1, 1, 1});
    }
  }
}

// The order of the calls matters, since the modifier keeps the alpha of the last reading. 0.4 sits
// on a curve point (0.7), -1 keeps it, 0.75 falls on the flat part (0.9) and 2 is clamped to 1. At
// 0.95 the curve is halfway from 0.9 to 1, hence 0.95.
TEST(LineModifierTest, BallpointAlphaPersistsAcrossVerticesWithoutPressure) {
  const glm::vec4 black(0, 0, 0, 1);
  BallpointModifier m(black);
  vertex out;
  m.ModifyVertex(&out, vertex(), 1, 0.4f);
  EXPECT_FLOAT_EQ(out.color.a, 0.7f);
  m.ModifyVertex(&out, vertex(), 1, -1);
  EXPECT_FLOAT_EQ(out.color.a, 0.7f);
  m.ModifyVertex(&out, vertex(), 1, 0.75f);
  EXPECT_FLOAT_EQ(out.color.a, 0.9f);
  m.ModifyVertex(&out, vertex(), 1, 2.0f);
  EXPECT_FLOAT_EQ(out.color.a, 1.0f);
  EXPECT_FLOAT_EQ(BallpointModifier::OpacityForPressure(0.95f), 0.95f);
}

// One modifier goes through the whole sequence, so each expected value builds on the state left by
// the points before it.
TEST(LineModifierTest, TrackInputSpeedAndDistance) {
  LineModifier m(LineMeshSettings(), glm::vec4(1));
  Camera cam;
  // The first point sets 10 cm/s and adds no distance, wherever it is.
  m.TrackInput(nullptr, {300, 300}, cam, {5, 5}, 1.0);
  EXPECT_EQ(m.speed(), 10.0f);
  EXPECT_EQ(m.distance(), 0.0f);
  EXPECT_EQ(m.screen_radius(), 5.0f);
  // 100 px in 0.1 s: 15.875 cm/s, faster, so weight 0.93.
  m.TrackInput(nullptr, {400, 300}, cam, {6, 6}, 1.1);
  // 100 pixels are 1.5875 cm, and over 0.1 s that is 15.875 cm/s. The result is 9.3 + 1.111 =
  // 10.411 cm/s.
  EXPECT_NEAR(m.speed(), 10 * 0.93 + 15.875 * 0.07, 1e-4);
  EXPECT_NEAR(m.distance(), 100 * kCmPerPx, 1e-5);
  EXPECT_EQ(m.screen_radius(), 6.0f);
  // Same time: the speed stays, the distance still grows.
  const float speed = m.speed();
  // Another 100 pixels without any time passing: the total comes to 200 pixels, or 3.175 cm.
  m.TrackInput(nullptr, {400, 400}, cam, {6, 6}, 1.1);
  EXPECT_EQ(m.speed(), speed);
  EXPECT_NEAR(m.distance(), 200 * kCmPerPx, 1e-5);
  // Slower: weight 0.97.
  m.TrackInput(nullptr, {400, 401}, cam, {6, 6}, 2.1);
  // One pixel in one second is about 0.016 cm/s, well under the current speed, so the slower
  // weighting applies.
  EXPECT_NEAR(m.speed(), speed * 0.97 + kCmPerPx * 0.03, 1e-4);

  // Reset keeps the speed and colour, forgets the distance and the time.
  m.Reset(input::InputData(), cam);
  EXPECT_EQ(m.distance(), 0.0f);
  EXPECT_EQ(m.last_time(), 0.0);
  EXPECT_NEAR(m.speed(), speed * 0.97 + kCmPerPx * 0.03, 1e-4);
  // After the reset this counts as a first point, so the long jump from (400, 401) adds no speed
  // and the start value of 10 returns.
  m.TrackInput(nullptr, {0, 0}, cam, {6, 6}, 5.0);
  EXPECT_EQ(m.speed(), 10.0f);
}

// Checks the highlighter's built-in animation first, then that the factory puts the brush's
// animation in its place.
TEST(LineModifierTest, HighlighterAnimationAndBrushAnimationOverride) {
  const glm::vec4 c(0.2f, 0.6f, 0.4f, 1.0f);
  HighlighterModifier h(c);
  EXPECT_FLOAT_EQ(h.color().a, 0.2f);
  auto* anim = dynamic_cast<LinearPathAnimation*>(h.animation());
  ASSERT_NE(anim, nullptr);
  EXPECT_EQ(anim->color_seconds(), 0.35);
  EXPECT_FLOAT_EQ(anim->dilation(), 1.05f);
  EXPECT_EQ(anim->dilation_seconds(), 0.3);
  // Stroke colour (c.rgb, 0.2) premultiplied; animation colour with 1.3x saturation.
  ExpectVec4Near(anim->stroke_color(), {0.04f, 0.12f, 0.08f, 0.2f});
  // Repeats the constructor's steps from the premultiplied stroke colour. Saturation is a ratio of
  // channels, so premultiplying leaves it at 2/3, and the factor 1.3 raises it to about 0.87.
  glm::vec4 hsv = RGBtoHSV(glm::vec4(0.04f, 0.12f, 0.08f, 0.2f));
  hsv.y *= 1.3f;
  // The modifier goes to straight RGBA and the animation premultiplies again, so the expected
  // value makes the same round trip.
  const glm::vec4 expected_anim =
      RGBtoRGBPremultiplied(RGBPremultipliedtoRGB(HSVtoRGB(hsv)));
  ExpectVec4Near(anim->anim_color(), expected_anim);

  // A brush animation replaces the highlighter's own.
  LineModifierFactory factory(nullptr, nullptr);
  BrushParams brush;
  brush.modifier_kind = 2;
  brush.animate = true;
  brush.anim_rgba = glm::vec4(1, 0, 0, 1);
  brush.color_seconds = 2.0;
  brush.dilation = 3.0f;
  // A duration of 0 is stored as given; it is AnimateVertex that treats it as switched off.
  brush.dilation_seconds = 0;
  auto m = factory.Make(brush, c);
  auto* own = dynamic_cast<LinearPathAnimation*>(m->animation());
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->color_seconds(), 2.0);
  EXPECT_EQ(own->dilation(), 3.0f);
  // The colour passed in has alpha 1, so premultiplying leaves it unchanged.
  ExpectVec4Near(own->stroke_color(), c);
  ExpectVec4Near(own->anim_color(), {1, 0, 0, 1});
  // Without `animate` the plain modifier has no animation and AnimateVertex does nothing.
  brush.modifier_kind = 1;
  brush.animate = false;
  auto plain = factory.Make(brush, c);
  EXPECT_EQ(plain->animation(), nullptr);
  vertex out(3.0f, 4.0f);
  // With no animation set the side pointer isn't used, so null will do here. Both timings keep
  // their default of 0.
  plain->AnimateVertex(&out, vertex(1.0f, 1.0f), nullptr, 1, 5.0);
  EXPECT_EQ(out.position_timings, glm::vec2(0, 0));
  EXPECT_EQ(out.color_timings, glm::vec2(0, 0));
}

// Runs the four combinations of zero and non-zero durations, to show that colour and dilation
// switch off independently.
TEST(LineModifierTest, LinearPathAnimationFields) {
  struct Case {
    double color_seconds, dilation_seconds;
  };
  for (const Case c : {Case{0.5, 0.25}, Case{0.5, 0}, Case{0, 0.25}, Case{0, 0}}) {
    LinearPathAnimation anim(glm::vec4(1, 0, 0, 0.5f), glm::vec4(0, 1, 0, 1), c.color_seconds,
                             2.0f, c.dilation_seconds);
    vertex in(10.0f, 10.0f);
    vertex out(13.0f, 14.0f);
    // A value no real colour has, so a write to the colour shows up when the colour half is off.
    out.color = glm::vec4(9);
    anim.AnimateVertex(&out, in, nullptr, 5, 1.5, LineMeshSettings());
    if (c.color_seconds != 0) {
      EXPECT_EQ(out.color_from, glm::vec4(0, 1, 0, 1));
      // Straight red with alpha 0.5, premultiplied by the constructor.
      EXPECT_EQ(out.color, glm::vec4(0.5f, 0, 0, 0.5f));
      EXPECT_EQ(out.color_timings, glm::vec2(1.5f, 2.0f));
    } else {
      EXPECT_EQ(out.color, glm::vec4(9));
      EXPECT_EQ(out.color_timings, glm::vec2(0));
    }
    if (c.dilation_seconds != 0) {
      // The vertex is offset (3, 4) from the centre point; a dilation of 2 doubles that to (6, 8),
      // which added to (10, 10) gives (16, 18).
      EXPECT_EQ(out.position_from, glm::vec2(16, 18));
      EXPECT_EQ(out.position_timings, glm::vec2(1.5f, 1.75f));
    } else {
      EXPECT_EQ(out.position_timings, glm::vec2(0));
    }
    // The animation sets where the vertex comes from, not where it ends, so the final position is
    // the same in all four cases.
    EXPECT_EQ(out.position, glm::vec2(13, 14));
  }
}

// The target starts as a grey gradient without a page, so its hues and settings differ from the
// source's where it matters, and matching values show that they were copied.
TEST(LineModifierTest, CopyFromCopiesStateButNotTheAnimation) {
  auto page = std::make_shared<testing::FakePageBounds>();
  GradientModifier g(glm::vec4(0.8f, 0.4f, 0.2f, 1), page);
  g.set_animation(std::make_unique<LinearPathAnimation>(glm::vec4(1), glm::vec4(1), 1, 1, 1));
  g.TrackInput(nullptr, {1, 2}, Camera(), {7, 7}, 3.0);
  // The first point adds no distance. This second one, 49 pixels on in half a second, makes
  // distance and speed differ from those of a new modifier.
  g.TrackInput(nullptr, {50, 2}, Camera(), {7, 7}, 3.5);
  GradientModifier copy(glm::vec4(0.5f, 0.5f, 0.5f, 1), nullptr);
  copy.CopyFrom(g);
  EXPECT_EQ(copy.animation(), nullptr);
  EXPECT_EQ(copy.speed(), g.speed());
  EXPECT_EQ(copy.distance(), g.distance());
  EXPECT_EQ(copy.last_time(), 3.5);
  EXPECT_EQ(copy.screen_radius(), 7.0f);
  EXPECT_EQ(copy.color(), g.color());
  EXPECT_EQ(copy.mesh_settings(), g.mesh_settings());
  EXPECT_EQ(copy.bottom_hsva(), g.bottom_hsva());
  EXPECT_EQ(copy.top_hsva(), g.top_hsva());

  // The base constructor given a gradient: its mesh settings come along, shown by the split count
  // of 10 where the default is 40.
  LineModifier base_copy(g);
  EXPECT_EQ(base_copy.mesh_settings().split_points, 10);
  EXPECT_EQ(base_copy.animation(), nullptr);
}

class TapToDotTest : public ::testing::Test {
 protected:
  // One segment with a short stroke of `n` points `step` pixels apart.
  static std::vector<FatLine> Segments(int n, float step) {
    // Two segments, so that a test can see whether FinishLines cut the list down to one or left it
    // alone.
    std::vector<FatLine> lines(2, FatLine(glm::vec2(10, 10), 20, 1));
    for (int i = 0; i < n; ++i) {
      lines[0].Extrude(vertex(glm::vec2(100 + step * i, 100)), 1.0 + 0.01 * i, true, true);
    }
    return lines;
  }
  // Tracks the points that Segments made.
  static void Track(LineModifier* m, int n, float step) {
    // Has to use the same positions and times as Segments: FinishLines takes the distance from the
    // modifier but the points from the lines.
    for (int i = 0; i < n; ++i) {
      m->TrackInput(nullptr, {100 + step * i, 100}, Camera(), {10, 10}, 1.0 + 0.01 * i);
    }
  }
};

// Uses a camera zoomed by two so that a radius left in world units would come out at half the
// expected size.
TEST_F(TapToDotTest, ATapBecomesOneFullCircle) {
  BrushParams brush = GetBrushParams(1, false);  // tap_dot, aspect 9, speed mode.
  Camera zoomed;
  zoomed.SetWorldWindow(rect(-250, -250, 250, 250));  // 2 px per world unit.
  LineModifier m(LineMeshSettings(), glm::vec4(0, 0, 0, 1));
  m.set_brush(brush);
  for (int i = 0; i < 3; ++i) {
    // Tracked with the zoomed camera because FinishLines converts the radius with the stored one.
    // Two pixels of travel stay under the tap limit.
    m.TrackInput(nullptr, {100 + 1.0f * i, 100}, zoomed, {10, 10}, 1.0 + 0.01 * i);
  }
  ASSERT_LT(m.distance(), 0.08f);
  auto lines = Segments(3, 1.0f);
  ASSERT_TRUE(m.FinishLines(&lines));
  ASSERT_EQ(lines.size(), 1u);
  const FatLine& dot = lines[0];
  EXPECT_FALSE(dot.pts().empty());
  // The dot sits on the first point of the tap, not on its last or middle one.
  EXPECT_EQ(dot.pts()[0].position(), glm::vec2(100, 100));
  // r = a + (b - a) * exp(-4 exp(-4 * 30 / 200)) world units, 2 px each.
  const glm::vec2 e = SplitSizeByAspect(12, 9);
  // exp(-0.6) is about 0.549, and exp(-4 * 0.549) about 0.111, so the radius is e.x plus some 11 %
  // of the way to e.y.
  const float r = e.x + (e.y - e.x) * std::exp(-4.0f * std::exp(-4.0f * 30.0f / 200.0f));
  EXPECT_NEAR(dot.radius().x, 2 * r, 1e-3);
  EXPECT_EQ(dot.arc_segments(), ArcSegmentsForRadius(LineMeshSettings(), 2 * r));
  // A full circle: every outline vertex lies at the radius around the point.
  std::vector<vertex> ring = dot.start_cap();
  // Joins caps and sides in one list, as the circle is made up of all four parts.
  ring.insert(ring.end(), dot.fwd().begin(), dot.fwd().end());
  ring.insert(ring.end(), dot.end_cap().begin(), dot.end_cap().end());
  ring.insert(ring.end(), dot.back().begin(), dot.back().end());
  ASSERT_GE(ring.size(), 8u);
  // Start values outside the range of atan2, which is -pi to pi, so the first vertex replaces
  // both.
  float min_angle = 10, max_angle = -10;
  for (const vertex& v : ring) {
    const glm::vec2 d = v.position - glm::vec2(100, 100);
    // 0.05 * r is 2.5 % of the expected radius of 2 * r.
    EXPECT_NEAR(glm::length(d), 2 * r, 0.05f * r);
    min_angle = std::min(min_angle, std::atan2(d.y, d.x));
    max_angle = std::max(max_angle, std::atan2(d.y, d.x));
  }
  // A full turn is about 6.28 radians. The vertices are discrete and may leave a gap at the ends
  // of the range, so 5.5 is enough to rule out a half circle.
  EXPECT_GT(max_angle - min_angle, 5.5f);
}

// In each case FinishLines must return false and leave both segments in place, with the first
// one's forward side at its old length.
TEST_F(TapToDotTest, NoDotWhenTheBrushOrTheStrokeDoesNotAllowIt) {
  struct Case {
    const char* name;
    int brush_type;
    int points;
    float step;
  };
  // 6 px = 0.095 cm of travel is beyond a tap.
  const std::vector<Case> cases = {{"brush without tap dot", 3, 3, 1.0f},
                                   {"travelled too far", 9, 2, 6.0f},
                                   {"empty first segment", 1, 0, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineModifier m(LineMeshSettings(), glm::vec4(0, 0, 0, 1));
    m.set_brush(GetBrushParams(c.brush_type, false));
    Track(&m, c.points, c.step);
    auto lines = Segments(c.points, c.step);
    const size_t fwd = lines[0].fwd().size();
    EXPECT_FALSE(m.FinishLines(&lines));
    EXPECT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].fwd().size(), fwd);
  }
  LineModifier m(LineMeshSettings(), glm::vec4(0, 0, 0, 1));
  m.set_brush(GetBrushParams(1, false));
  // An empty list has to be turned down before the first segment is looked at.
  std::vector<FatLine> none;
  EXPECT_FALSE(m.FinishLines(&none));
}

// --- Airbrush ---------------------------------------------------------------------------

class AirbrushTest : public ::testing::Test {
 protected:
  // A fixed seed makes the jitter the same from run to run.
  void SetUp() override { SeedRandom(42); }
  // A modifier with the given speed and screen radius, its history holding `centre`.
  static std::unique_ptr<AirbrushModifier> Make(float speed, float radius, glm::vec4 rgba) {
    auto m = std::make_unique<AirbrushModifier>(rgba);
    m->TrackInput(nullptr, {0, 0}, Camera(), {radius, radius}, 1.0);
    // Set after TrackInput, whose first point would overwrite it with 10.
    m->set_speed(speed);
    return m;
  }
};

TEST_F(AirbrushTest, SettingsResetAndShader) {
  AirbrushModifier m(glm::vec4(1));
  const LineMeshSettings& s = m.mesh_settings();
  EXPECT_EQ(s.split_points, 5);
  EXPECT_EQ(s.min_arc_segments, 20);
  EXPECT_EQ(s.max_arc_segments, 70);
  EXPECT_TRUE(s.refine);
  EXPECT_FALSE(s.smooth_all);
  EXPECT_TRUE(s.smooth_listed);
  EXPECT_EQ(m.GetShaderType(), VertexColored);
  m.Reset(input::InputData(), Camera());
  // Reset gives the airbrush a speed of its own, but the first tracked point replaces it with 10
  // as in the base class.
  EXPECT_EQ(m.speed(), 70.0f);
  m.TrackInput(nullptr, {0, 0}, Camera(), {1, 1}, 2.0);
  EXPECT_EQ(m.speed(), 10.0f);
}

// Spacing is measured from the newest stored point: 2.9 is 0.9 from 2 and is skipped, so 3 is
// measured from 2 and kept. Six points qualify in all, and the limit of five drops the oldest, 0.
TEST_F(AirbrushTest, HistoryKeepsTheNewestFivePointsAtLeastOnePixelApart) {
  AirbrushModifier m(glm::vec4(1));
  vertex out;
  const std::vector<glm::vec2> centres = {{0, 0},  {0.5f, 0}, {1, 0}, {2, 0},
                                          {2.9f, 0}, {3, 0},  {4, 0}, {5, 0}};
  for (glm::vec2 c : centres) m.ModifyVertex(&out, vertex(c), 1, -1);
  // 0.5 and 2.9 are under a pixel from the newest point; 0 and 1 fell out.
  EXPECT_THAT(m.history().points,
              ::testing::ElementsAre(glm::vec2(1, 0), glm::vec2(2, 0), glm::vec2(3, 0),
                                     glm::vec2(4, 0), glm::vec2(5, 0)));
  // A copy carries the history; a reset empties it.
  AirbrushModifier copy(glm::vec4(0));
  // The target is empty beforehand, so equal histories can come from the copy alone.
  copy.CopyFrom(m);
  EXPECT_EQ(copy.history().points, m.history().points);
  m.Reset(input::InputData(), Camera());
  EXPECT_TRUE(m.history().points.empty());
}

// The expected values follow a * a * (1 - speed / 65) * (1 - distance / radius), with both factors
// held at 0 or above. With a = 0.8 a resting pen on the centre line gives 0.64, and half of 65
// gives 0.32.
TEST_F(AirbrushTest, AlphaFromSpeedAndDistanceToTheCentreLine) {
  struct Case {
    const char* name;
    float speed, radius;
    float offset;  // Vertex distance from the centre point (pixels, before jitter).
    float expected_alpha;
    // Jitter moves a vertex by up to 5 % of its offset, at most 0.5 pixels for 10. With a radius
    // of 10 that shifts the alpha by up to 0.05 * a * a. On the centre line the offset is 0, so
    // jitter has no effect.
    float tol;
  };
  const float a = 0.8f;
  const std::vector<Case> cases = {
      {"fast", 65, 10, 0, 0, 0},
      {"faster", 200, 10, 0, 0, 0},
      {"still on the line", 0, 10, 0, a * a, 1e-6f},
      {"half speed", 32.5f, 10, 0, a * a * 0.5f, 1e-6f},
      // One radius away (within the 5 % jitter): about 0.
      {"one radius away", 0, 10, 10, 0, 0.05f * a * a},
      {"far away clamps", 0, 10, 30, 0, 0},
      {"half a radius", 0, 10, 5, a * a * 0.5f, 0.05f * a * a},
      {"no radius: no edge fade", 0, 0, 30, a * a, 1e-6f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto m = Make(c.speed, c.radius, glm::vec4(0.5f, 0.25f, 1.0f, a));
    const vertex in(glm::vec2(100, 100));
    vertex out(glm::vec2(100, 100 + c.offset));
    m->ModifyVertex(&out, in, c.radius, -1);
    // Blue is 1 in the straight colour, so its premultiplied value must equal the alpha; red, at
    // 0.5, must be half of it.
    EXPECT_NEAR(out.color.a, c.expected_alpha, c.tol);
    // Premultiplied.
    EXPECT_NEAR(out.color.b, out.color.a, 1e-6f);
    EXPECT_NEAR(out.color.r, 0.5f * out.color.a, 1e-6f);
  }
}

// The radius of 20 pixels sets the threshold: 0.1 of it is 2 pixels of travel since the last
// jitter.
TEST_F(AirbrushTest, JitterStaysWithinFivePercentAndFollowsTravel) {
  auto m = std::make_unique<AirbrushModifier>(glm::vec4(1));
  m->TrackInput(nullptr, {0, 0}, Camera(), {20, 20}, 1.0);
  // While the travelled distance stands still every vertex is jittered.
  bool moved = false;
  for (int i = 0; i < 200; ++i) {
    vertex out(glm::vec2(110, 100));
    m->ModifyVertex(&out, vertex(glm::vec2(100, 100)), 20, -1);
    // The vertex starts 10 pixels to the right of the centre, so this recovers the random factor.
    // The offset has no y part, which is why y must stay exactly 100.
    const float f = (out.position.x - 100) / 10;
    EXPECT_GE(f, 0.95f);
    EXPECT_LT(f, 1.05f);
    EXPECT_EQ(out.position.y, 100);
    moved = moved || f != 1.0f;
  }
  // Checked over the whole loop, because a single factor could happen to be 1.
  EXPECT_TRUE(moved);
  // A short move (under 0.1 radius = 2 px) leaves the next vertex alone; a longer one
  // jitters again.
  m->TrackInput(nullptr, {1, 0}, Camera(), {20, 20}, 1.1);
  vertex still(glm::vec2(110, 100));
  m->ModifyVertex(&still, vertex(glm::vec2(100, 100)), 20, -1);
  EXPECT_EQ(still.position, glm::vec2(110, 100));
  // Travel since the last jitter is now 1 + 3 = 4 pixels, over the threshold of 2.
  m->TrackInput(nullptr, {4, 0}, Camera(), {20, 20}, 1.2);
  EXPECT_GT(m->distance() - m->last_jitter_distance(), 0.0f);
  vertex again(glm::vec2(110, 100));
  m->ModifyVertex(&again, vertex(glm::vec2(100, 100)), 20, -1);
  // Proves the jitter by its bookkeeping, not by the position, since the random factor could leave
  // the vertex almost in place.
  EXPECT_EQ(m->last_jitter_distance(), m->distance());
}

// Goes one past the known kinds at either end. Kinds 0, 1, 3 and 8 match none of the five
// subclasses and so must be plain. The size differs per kind, which shows that the brush passed in
// was the one stored.
TEST(LineModifierFactoryTest, KindsMakeTheirModifiersWithTheBrush) {
  LineModifierFactory factory(nullptr, std::make_shared<testing::FakePageBounds>());
  for (int kind = 0; kind <= 8; ++kind) {
    BrushParams brush;
    brush.modifier_kind = kind;
    brush.size = 3.0f + kind;
    auto m = factory.Make(brush, glm::vec4(0.3f, 0.6f, 0.9f, 1));
    EXPECT_EQ(m->brush().size, 3.0f + kind);
    const bool highlighter = dynamic_cast<HighlighterModifier*>(m.get()) != nullptr;
    const bool airbrush = dynamic_cast<AirbrushModifier*>(m.get()) != nullptr;
    const bool eraser = dynamic_cast<EraserModifier*>(m.get()) != nullptr;
    const bool gradient = dynamic_cast<GradientModifier*>(m.get()) != nullptr;
    const bool ballpoint = dynamic_cast<BallpointModifier*>(m.get()) != nullptr;
    EXPECT_EQ(highlighter, kind == 2) << kind;
    EXPECT_EQ(airbrush, kind == 4) << kind;
    EXPECT_EQ(eraser, kind == 5) << kind;
    EXPECT_EQ(gradient, kind == 6) << kind;
    EXPECT_EQ(ballpoint, kind == 7) << kind;
  }
}

}  // namespace
}  // namespace corvane
