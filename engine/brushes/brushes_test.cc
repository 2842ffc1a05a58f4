/*
 * Checks brush presets, the size and animation readers, the size conversions and the name lookups,
 * largely through tables of inputs and expected results. Where logging matters, a LogCapture is
 * created before the call and Errors reads it afterwards, so both the result and the exact error
 * text are compared. The table loops for presets and readers make a new capture and a new
 * BrushParams for each row, which keeps rows independent and lets a refused input be recognised by
 * a brush still at its defaults.
 */
#include "engine/brushes/brushes.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/camera/camera.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "proto/vengine.pb.h"
#include "test_support/log_capture.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Used both as a bad input and, in LineSizeCase, as the mark for a size that must stay unchanged.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Matching the returned list with ElementsAre or IsEmpty checks the number and order of errors as
// well as their text, so an extra error fails the test.
std::vector<std::string> Errors(const testing::LogCapture& log) {
  return log.Messages(orel::base::kError);
}

// Every field, so that one comparison shows which one a row got wrong.
struct BrushRow {
  // The table rows are filled by position, so a field added or moved here needs the same change in
  // each row.
  int type;
  bool variant;
  bool tap_dot;
  float aux_scale, aspect, speed_scale, speed_offset;
  int size_mode, modifier_kind;
  bool show_outline;
  int tip_type;
};

TEST(BrushParamsTest, DefaultsAndEveryBrushType) {
  // These are the defaults that the table has no columns for. The others are covered by the row
  // for type 3, whose preset changes nothing.
  const BrushParams d;
  EXPECT_FALSE(d.animate);
  EXPECT_EQ(d.anim_rgba, glm::vec4(0, 0, 0, 1));
  EXPECT_EQ(d.color_seconds, 0);
  EXPECT_EQ(d.dilation, 1.0f);
  EXPECT_EQ(d.dilation_seconds, 0);
  EXPECT_FALSE(d.particles);
  EXPECT_EQ(d.size, 12.0f);
  EXPECT_EQ(d.size_units, 0);

  const std::vector<BrushRow> rows = {
      {1, false, true, 1, 9, 200, 0, 2, 1, false, 1},
      {2, false, false, 0.5f, 0.5f, 8, 0, 2, 1, false, 1},
      {3, false, false, 1, 1, 200, 0, 1, 1, false, 1},
      {4, false, false, 1, 1, 200, 0, 3, 7, false, 1},
      {5, false, false, 1, 1, 200, 0, 1, 3, false, 1},
      {6, false, false, 1, 15, 200, 0, 1, 5, true, 1},
      {7, false, false, 1, 0.9f, 200, 100, 1, 4, false, 1},
      {8, false, false, 1, 1, 200, 0, 1, 2, false, 2},
      {9, false, true, 1, 4, 200, 0, 2, 6, false, 1},
      {10, false, false, 1, 10, 200, 0, 4, 1, false, 3},
      {11, false, false, 1, 1, 200, 0, 1, 1, false, 1},
      {11, true, false, 1, 1, 200, 0, 3, 7, false, 1},
      // The variant changes only type 11.
      {4, true, false, 1, 1, 200, 0, 3, 7, false, 1},
      {3, true, false, 1, 1, 200, 0, 1, 1, false, 1},
  };
  for (const BrushRow& r : rows) {
    SCOPED_TRACE(::testing::Message() << "type " << r.type << " variant " << r.variant);
    // A capture per row ties an unexpected error to the type named in the trace.
    testing::LogCapture log;
    const BrushParams b = GetBrushParams(r.type, r.variant);
    EXPECT_THAT(Errors(log), IsEmpty());
    EXPECT_EQ(b.tap_dot, r.tap_dot);
    EXPECT_EQ(b.aux_scale, r.aux_scale);
    EXPECT_EQ(b.aspect, r.aspect);
    EXPECT_EQ(b.speed_scale, r.speed_scale);
    EXPECT_EQ(b.speed_offset, r.speed_offset);
    EXPECT_EQ(b.size_mode, r.size_mode);
    EXPECT_EQ(b.modifier_kind, r.modifier_kind);
    EXPECT_EQ(b.show_outline, r.show_outline);
    EXPECT_EQ(b.tip_type, r.tip_type);
    // No type animates, emits particles or sets a size.
    EXPECT_FALSE(b.animate);
    EXPECT_FALSE(b.particles);
    EXPECT_EQ(b.size, 12.0f);
    EXPECT_EQ(b.size_units, 0);
  }
}

TEST(BrushParamsTest, TypesOutsideOneToElevenLogAndGiveTheDefaults) {
  // 0 and 12 are the nearest numbers outside the valid range. The variant is on to show that it
  // does not make an unknown type valid.
  for (int type : {0, 12, -1, 1000}) {
    testing::LogCapture log;
    const BrushParams b = GetBrushParams(type, true);
    EXPECT_THAT(Errors(log), ElementsAre("Invalid brush type requested")) << type;
    EXPECT_EQ(b.modifier_kind, 1);
    EXPECT_EQ(b.size_mode, 1);
    EXPECT_EQ(b.aspect, 1.0f);
  }
}

// One call of ReadLineSize: the message fields, then the expected return value, stored size and
// unit, and logged error.
struct LineSizeCase {
  const char* name;
  float width;
  int units;
  bool large;
  int brush_type;
  bool expected_ok;
  float expected_size;  // NaN: unchanged (12).
  int expected_units;
  const char* error;  // nullptr: nothing logged.
};

TEST(ReadLineSizeTest, UnitsTableBoundariesAndRefusals) {
  // Screen 1000 px, ppi 144, page 2000 world units wide: page ratio 2.
  const float screen = 1000, ppi = 144, page = 2000;
  // In the "percent 1.0" row the large curve gives 38 + 2 = 40 points, a half width of 40 px at
  // 144 ppi, and the page ratio doubles it to 80. The row at 1.0001 shows that the limit of 1 is
  // inclusive. "units 0" differs from the refusals: it logs an error yet returns true. The 3e38
  // row is finite on input and overflows only during conversion.
  const std::vector<LineSizeCase> cases = {
      {"world", 10, 1, false, 3, true, 5, 0, nullptr},
      {"world zero", 0, 1, false, 3, true, 0, 0, nullptr},
      {"points", 10, 2, false, 3, true, 10.0f / 2 * 144 / 72 * 2, 0, nullptr},
      {"dp", 10, 3, false, 3, true, 5, 2, nullptr},
      // 26.5 * 0.25 + 0.5 = 7.125 points -> 7.125 * 2 * 0.5 = 7.125 px, x2 page ratio.
      {"percent world", 0.5f, 4, false, 3, true, 14.25f, 0, nullptr},
      {"percent screen", 0.5f, 5, false, 3, true, 7.125f, 1, nullptr},
      {"percent 1.0 accepted", 1.0f, 4, true, 3, true, 40.0f * 2, 0, nullptr},
      {"percent above 1", 1.0001f, 4, true, 3, false, kNaN, 0, "Stroke size percent 1.000100 too large"},
      {"screen percent above 1", 2.0f, 5, false, 3, false, kNaN, 0, "Stroke size percent 2.000000 too large"},
      {"negative", -1, 1, false, 3, false, kNaN, 0, "Negative stroke width not allowed"},
      {"units 0", 5, 0, false, 3, true, kNaN, 0, "Missing size units"},
      // Outside values that are no width at all, or whose size overflows, are out of range.
      {"NaN world", kNaN, 1, false, 3, false, kNaN, 0, "Stroke width nan out of range"},
      {"NaN percent", kNaN, 4, false, 3, false, kNaN, 0, "Stroke width nan out of range"},
      {"inf world", kInf, 1, false, 3, false, kNaN, 0, "Stroke width inf out of range"},
      {"inf percent", kInf, 5, false, 3, false, kNaN, 0, "Stroke width inf out of range"},
      {"overflowing points", 3e38f, 2, false, 3, false, kNaN, 0,
       "Stroke width 3e+38 out of range"},
  };
  for (const LineSizeCase& c : cases) {
    SCOPED_TRACE(c.name);
    proto::LineSize m;
    m.set_stroke_width(c.width);
    // The row holds a plain int, and the cast lets it carry 0, which the reader reports as
    // missing.
    m.set_units(static_cast<proto::LineSize::SizeUnits>(c.units));
    m.set_large_size_range(c.large);
    BrushParams b;
    testing::LogCapture log;
    EXPECT_EQ(ReadLineSize(m, screen, ppi, page, c.brush_type, false, &b), c.expected_ok);
    // NaN never compares equal, even to itself, so the mark has to be found with isnan. The brush
    // must then still hold its default size of 12 in world units.
    if (std::isnan(c.expected_size)) {
      EXPECT_EQ(b.size, 12.0f);
      EXPECT_EQ(b.size_units, 0);
    } else {
      EXPECT_FLOAT_EQ(b.size, c.expected_size);
      EXPECT_EQ(b.size_units, c.expected_units);
    }
    if (c.error) {
      EXPECT_THAT(Errors(log), ElementsAre(c.error));
    } else {
      EXPECT_THAT(Errors(log), IsEmpty());
    }
  }
}

TEST(ReadLineSizeTest, PageWithoutBoundsUsesRatioOne) {
  proto::LineSize m;
  m.set_stroke_width(0.5f);
  // This unit multiplies by the page ratio, so a wrong ratio would show in the size.
  m.set_units(proto::LineSize::PERCENT_WORLD);
  BrushParams b;
  // The caller passes the screen width as the page width when there are no bounds;
  // a zero page width (or zero screen) must not give an infinite size.
  ASSERT_TRUE(ReadLineSize(m, 1000, 144, 0, 3, false, &b));
  // 0.5 on the normal curve is 7.125 points; 144 / 72 doubles it and the halving undoes that, so a
  // ratio of 1 leaves 7.125.
  EXPECT_FLOAT_EQ(b.size, 7.125f);
  // Without the guard on the screen width the ratio here would be 500 / 0.
  ASSERT_TRUE(ReadLineSize(m, 0, 144, 500, 3, false, &b));
  EXPECT_FLOAT_EQ(b.size, 7.125f);
}

TEST(PercentToSizeTest, CurvesPerBrush) {
  struct Case {
    int type;
    bool variant, large;
    float p, ppi, expected;
  };
  // p = 0 isolates the constant term of a curve and p = 1 gives the sum of its terms. At 144 ppi
  // the half width in pixels equals the points, and at 72 ppi it is half of them: 40 points give
  // 20. The ballpoint rows set the large range to show that their curve ignores it.
  const std::vector<Case> cases = {
      {3, false, false, 0, 144, 0.5f},
      {3, false, true, 0, 144, 2.0f},
      {3, false, true, 1, 72, 20.0f},
      {6, false, false, 0, 144, 2.5f},     // points x5
      {2, false, true, 0, 144, 1.0f},      // points x0.5
      {4, false, true, 1, 72, 1.95f},      // 3.4 + 0.5
      {11, true, true, 1, 72, 1.95f},      // ballpoint curve
      {11, false, false, 1, 72, 13.5f},    // plain curve without the variant
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(PercentToSize(c.type, c.variant, c.large, c.p, c.ppi), c.expected)
        << c.type << " " << c.variant << " " << c.large << " " << c.p;
  }
}

// The has_ flags are apart from the values so that a row can leave a message field unset, which
// the reader treats differently from a field set to 0.
struct AnimCase {
  const char* name;
  bool has_color, has_color_seconds;
  double color_seconds;
  bool has_dilation, has_dilation_seconds;
  float dilation;
  double dilation_seconds;
  bool expected_ok;
  // Separate from expected_ok because an incomplete pair is accepted but does not turn animation
  // on.
  bool expected_animate;
  const char* error;
};

TEST(ReadLinearPathAnimationTest, RangesAndPartialPairs) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The rows at 0, 60, 60.5 and 61 fix the range of seconds as inclusive at both ends. The lone
  // 500 seconds is accepted because a duration is checked only together with its partner field.
  const std::vector<AnimCase> cases = {
      {"colour 0 s", true, true, 0, false, false, 0, 0, true, true, nullptr},
      {"colour 60 s", true, true, 60, false, false, 0, 0, true, true, nullptr},
      {"colour 60.5 s", true, true, 60.5, false, false, 0, 0, false, false,
       "Invalid animation seconds."},
      {"colour negative", true, true, -0.1, false, false, 0, 0, false, false,
       "Invalid animation seconds."},
      {"colour NaN", true, true, nan, false, false, 0, 0, false, false,
       "Invalid animation seconds."},
      {"colour inf", true, true, inf, false, false, 0, 0, false, false,
       "Invalid animation seconds."},
      {"colour without seconds", true, false, 5, false, false, 0, 0, true, false, nullptr},
      {"seconds without colour", false, true, 500, false, false, 0, 0, true, false, nullptr},
      {"dilation", false, false, 0, true, true, 1.5f, 60, true, true, nullptr},
      {"dilation seconds 61", false, false, 0, true, true, 1.5f, 61, false, false,
       "Invalid dilation seconds."},
      {"dilation seconds NaN", false, false, 0, true, true, 1.5f, nan, false, false,
       "Invalid dilation seconds."},
      {"dilation zero", false, false, 0, true, true, 0.0f, 1, false, false,
       "Invalid dilation 0.000000."},
      {"dilation negative", false, false, 0, true, true, -2.0f, 1, false, false,
       "Invalid dilation -2.000000."},
      {"dilation NaN", false, false, 0, true, true, kNaN, 1, false, false,
       "Invalid dilation nan."},
      {"dilation inf", false, false, 0, true, true, kInf, 1, false, false,
       "Invalid dilation inf."},
      {"dilation without seconds", false, false, 0, true, false, kNaN, 0, true, false,
       nullptr},
  };
  for (const AnimCase& c : cases) {
    SCOPED_TRACE(c.name);
    proto::LinearPathAnimation m;
    // The colour is packed with red in the high byte and alpha in the low one: ff, 80, 00, 40
    // become 1, 128/255, 0 and 64/255 in the check below.
    if (c.has_color) m.set_target_rgba(0xff800040u);
    if (c.has_color_seconds) m.set_animation_seconds(c.color_seconds);
    if (c.has_dilation) m.set_dilation(c.dilation);
    if (c.has_dilation_seconds) m.set_dilation_seconds(c.dilation_seconds);
    BrushParams b;
    testing::LogCapture log;
    EXPECT_EQ(ReadLinearPathAnimation(m, &b), c.expected_ok);
    EXPECT_EQ(b.animate, c.expected_animate);
    if (c.error) {
      EXPECT_THAT(Errors(log), ElementsAre(c.error));
    } else {
      EXPECT_THAT(Errors(log), IsEmpty());
    }
    // Values are compared only where the pair was complete and accepted; in other rows the reader
    // does not store them.
    if (c.expected_animate && c.has_color) {
      EXPECT_EQ(b.anim_rgba, glm::vec4(1.0f, 128 / 255.0f, 0, 64 / 255.0f));
      EXPECT_EQ(b.color_seconds, c.color_seconds);
    }
    if (c.expected_animate && c.has_dilation) {
      EXPECT_EQ(b.dilation, c.dilation);
      EXPECT_EQ(b.dilation_seconds, c.dilation_seconds);
    }
  }
}

TEST(BrushSizeTest, SplitSizeByAspectAndUnits) {
  // The two extents add up to 24 in each case. Aspect 9 gives 24 * 9 / 10 = 21.6 and leaves 2.4;
  // aspect 0.5 gives 24 * 0.5 / 1.5 = 8 and leaves 16, so an aspect below 1 makes the first extent
  // the larger.
  EXPECT_EQ(SplitSizeByAspect(12, 1), glm::vec2(12, 12));
  EXPECT_NEAR(SplitSizeByAspect(12, 9).x, 2.4f, 1e-5);
  EXPECT_NEAR(SplitSizeByAspect(12, 9).y, 21.6f, 1e-5);
  EXPECT_NEAR(SplitSizeByAspect(12, 0.5f).x, 16.0f, 1e-5);
  EXPECT_NEAR(SplitSizeByAspect(12, 0.5f).y, 8.0f, 1e-5);

  Camera zoomed_out;
  zoomed_out.SetWorldWindow(rect(-1000, -1000, 1000, 1000));  // 0.5 px per world unit.
  Camera dense;
  dense.SetPpi(320);  // 1 dp = 2 px.
  BrushParams b;
  b.size = 12;
  b.size_units = 0;
  // A world size ignores the camera, so zooming out must not change it.
  EXPECT_EQ(GetBrushSize(b, zoomed_out), 12.0f);
  EXPECT_EQ(GetBrushSize(b, Camera()), 12.0f);
  b.size_units = 1;
  // 12 px at 0.5 px per world unit cover 24 world units.
  EXPECT_FLOAT_EQ(GetBrushSize(b, zoomed_out), 24.0f);
  b.size_units = 2;
  // 12 dp are 24 px on this camera, whose window was left at its default of one world unit per
  // pixel.
  EXPECT_FLOAT_EQ(GetBrushSize(b, dense), 24.0f);
  // 7 is no known unit, so the size must come back unconverted.
  b.size_units = 7;
  EXPECT_EQ(GetBrushSize(b, zoomed_out), 12.0f);
}

TEST(BrushNamesTest, ToolTypeNamesAndTipTypes) {
  // The list includes both gaps in the numbering, 4 and 8, and a number beyond each end.
  const std::vector<std::pair<int, const char*>> names = {
      {0, "MinTool"}, {1, "Line"},   {2, "Edit"},    {3, "MagicEraser"}, {4, "Unknown"},
      {5, "NoTool"},  {6, "FilterChooser"}, {7, "Pusher"}, {8, "Unknown"}, {9, "MaxTool"},
      {10, "Unknown"}, {-1, "Unknown"}};
  for (const auto& [n, text] : names) EXPECT_EQ(ToolTypeName(n), text) << n;

  // One capture spans all four calls, so the final match also proves that the two valid types log
  // nothing.
  testing::LogCapture log;
  EXPECT_TRUE(IsValidTipType(1));
  EXPECT_TRUE(IsValidTipType(3));
  EXPECT_FALSE(IsValidTipType(0));
  EXPECT_FALSE(IsValidTipType(4));
  EXPECT_THAT(Errors(log), ElementsAre("Invalid tip type 0", "Invalid tip type 4"));
}

}  // namespace
}  // namespace corvane
