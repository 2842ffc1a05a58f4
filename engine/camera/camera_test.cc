/*
 * Exercises the camera through its public interface: the starting state, resizing, fitting a
 * window, conversions, panning, zooming with its limits, flipping and copying, and the fatal
 * checks. Many tests set a screen size and window first, then compare the resulting world window
 * and zoom with values worked out by hand. Tolerances absorb rounding from the matrix inverse,
 * while exact comparisons are kept for state that must not have changed or that needs no rounding.
 * Tables of cases name or trace the failing row where its values alone would not identify it.
 */
#include "engine/camera/camera.h"

#include <cmath>
#include <limits>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "test_support/death_check.h"
#include "test_support/log_capture.h"

namespace corvane {
namespace {

// The sides come in the order left, bottom, right, top. The default tolerance suits windows of
// moderate size; pass 0 where the arithmetic is exact.
void ExpectRect(const rect& r, float left, float bottom, float right, float top,
                float tolerance = 1e-3f) {
  EXPECT_NEAR(r.Left(), left, tolerance);
  EXPECT_NEAR(r.Bottom(), bottom, tolerance);
  EXPECT_NEAR(r.Right(), right, tolerance);
  EXPECT_NEAR(r.Top(), top, tolerance);
}

// Compares exactly, so use it where a matrix was left alone or rebuilt from the same inputs, not
// where a different sequence of operations reached it.
void ExpectMatEq(const glm::mat4& a, const glm::mat4& b) {
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) EXPECT_EQ(a[c][r], b[c][r]) << c << "," << r;
  }
}

TEST(CameraTest, NewCamera) {
  Camera camera;
  // Zero tolerance works because shifting by 500 at scale 1 is exact in float.
  ExpectRect(camera.WorldWindow(), -500, -500, 500, 500, 0);
  EXPECT_EQ(camera.WorldWindow().ToString(), "(cx:0.00, cy:0.00), (w:1000.00, h:1000.00)");
  EXPECT_EQ(camera.Zoom(), 1);
  EXPECT_EQ(camera.ConvertPoint({0, 0}, CoordType::kScreenPosition, CoordType::kWorldPosition),
            glm::vec2(-500, -500));
  EXPECT_EQ(camera.GetPpi(), 160);
  EXPECT_EQ(camera.ScreenDim(), glm::ivec2(1000, 1000));
  EXPECT_EQ(camera.MinZoom(), 5e-05f);
  EXPECT_FALSE(camera.IsYFlipped());
  // The view maps the screen onto (-1, -1)-(1, 1).
  const glm::vec4 corner = camera.View() * glm::vec4(1000, 0, 0, 1);
  EXPECT_EQ(corner, glm::vec4(1, -1, 0, 1));
  const glm::vec4 origin = camera.WorldToNdc() * glm::vec4(0, 0, 0, 1);
  EXPECT_EQ(origin, glm::vec4(0, 0, 0, 1));
}

TEST(CameraTest, ScreenSizeKeepsZoomAndCentre) {
  Camera camera;
  // The size shrinks by 200 and 400 pixels, so the world shifts by (-100, -200) and the lower-left
  // corner goes from (-500, -500) to (-400, -300).
  camera.SetScreenDim({800, 600});
  ExpectRect(camera.WorldWindow(), -400, -300, 400, 300);
  EXPECT_EQ(camera.ScreenDim(), glm::ivec2(800, 600));
  EXPECT_FLOAT_EQ(camera.Zoom(), 1);

  // Only ScreenDim truncates; the camera itself keeps the fractional size.
  camera.SetScreenDim({640.7f, 480.2f});
  EXPECT_EQ(camera.ScreenDim(), glm::ivec2(640, 480));

  // Zoomed and moved: the world centre stays put, the zoom too.
  Camera moved;
  // A window 100 units wide on 1000 pixels gives zoom 10, so a mistake between pixels and world
  // units in the resize would show up here, unlike at zoom 1.
  moved.SetWorldWindow(rect(glm::vec2(100, 100), glm::vec2(200, 200)));
  moved.SetScreenDim({500, 1000});
  EXPECT_NEAR(moved.WorldWindow().Center().x, 150, 1e-3f);
  EXPECT_NEAR(moved.WorldWindow().Center().y, 150, 1e-3f);
  EXPECT_NEAR(moved.Zoom(), 10, 1e-4f);
  // At zoom 10 the 500 pixel width covers 50 units, 25 on either side of the centre at 150. The
  // height is unchanged.
  ExpectRect(moved.WorldWindow(), 125, 100, 175, 200);
}

// Each row breaks the range test in one component: not a number, infinite, too large or negative.
// The other component is valid, so both are shown to be checked.
TEST(CameraTest, InvalidScreenSizesAreRefused) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    glm::vec2 size;
    const char* message;
  } cases[] = {
      {{nan, 600}, "Attempt to set an invalid screen size: (nan, 600.00)"},
      {{800, inf}, "Attempt to set an invalid screen size: (800.00, inf)"},
      {{-inf, 600}, "Attempt to set an invalid screen size: (-inf, 600.00)"},
      {{2147483648.0f, 600}, "Attempt to set an invalid screen size: (2147483648.00, 600.00)"},
      {{800, 3e9f}, "Attempt to set an invalid screen size: (800.00, 3000000000.00)"},
      {{-1, 600}, "Attempt to set an invalid screen size: (-1.00, 600.00)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Camera camera;
    // Starts from a size and window that differ from the defaults, so a refusal that reset the
    // camera would be noticed.
    camera.SetScreenDim({800, 600});
    camera.SetWorldWindow(rect(0, 0, 100, 75));
    const rect window = camera.WorldWindow();
    testing::LogCapture log;
    camera.SetScreenDim(c.size);
    EXPECT_THAT(log.Messages(orel::base::kError), ::testing::ElementsAre(c.message));
    EXPECT_EQ(camera.ScreenDim(), glm::ivec2(800, 600));
    // Exact equality is right because a refused size returns before any matrix is touched.
    EXPECT_EQ(camera.WorldWindow(), window);
  }

  // The largest float below 2^31 still fits an int.
  Camera large;
  testing::LogCapture log;
  // Floats just below 2^31 are 128 apart, which makes 2147483520 the largest accepted size. The
  // zero height shows that an empty side is allowed too.
  large.SetScreenDim({2147483520.0f, 0});
  EXPECT_EQ(large.ScreenDim(), glm::ivec2(2147483520, 0));
  EXPECT_TRUE(log.Messages(orel::base::kError).empty());
}

// The rows cover a window too wide for the screen, one too tall, one that already fits, and a
// screen that is not square. In the last, the screen ratio 2 exceeds 0.2, so the height stays 10
// and the width grows to 20 around x = 11, giving 1 to 21 and zoom 200 / 20 = 10.
TEST(CameraTest, SetWorldWindowFitsTheScreensAspect) {
  struct Case {
    glm::vec2 screen;
    rect window;
    float left, bottom, right, top, zoom;
  } cases[] = {
      {{1000, 1000}, rect(0, 0, 100, 50), 0, -25, 100, 75, 10},
      {{1000, 1000}, rect(0, 0, 50, 100), -25, 0, 75, 100, 10},
      {{800, 600}, rect(-4, -3, 4, 3), -4, -3, 4, 3, 100},
      {{200, 100}, rect(10, 10, 12, 20), 1, 10, 21, 20, 10},
  };
  for (const auto& c : cases) {
    Camera camera;
    camera.SetScreenDim(c.screen);
    camera.SetWorldWindow(c.window);
    ExpectRect(camera.WorldWindow(), c.left, c.bottom, c.right, c.top);
    // The tolerance grows with the expected zoom, so it stays a relative error of 1e-5.
    EXPECT_NEAR(camera.Zoom(), c.zoom, c.zoom * 1e-5f);
  }
}

// The rejected rows fail at different stages: the screen check, the check of the requested sides,
// or the trial camera. For the 1e30 square the scale is 1.5e-28, whose square, needed for the
// inverse, is below the float range.
TEST(CameraTest, CanShowWorldWindowOnlyWhenTheResultWorks) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    glm::vec2 screen;
    rect window;
    bool showable;
  } cases[] = {
      {"page", {200, 150}, rect(0, 0, 400, 300), true},
      {"large page", {200, 150}, rect(-1e6f, -1e6f, 1e6f, 1e6f), true},
      {"tall screen, wide page", {10, 4000}, rect(0, 0, 1e12f, 1), true},
      {"no width", {200, 150}, rect(5, 0, 5, 10), false},
      {"infinite side", {200, 150}, rect(0, 0, inf, 10), false},
      {"NaN side", {200, 150}, rect(nan, 0, 1, 1), false},
      {"width overflowing", {200, 150}, rect(-3e38f, 0, 3e38f, 1), false},
      // Finite and in order, but the scale of the window underflows: the camera would
      // be left with a window of NaN.
      {"huge width", {200, 150}, rect(-50, -50.5f, 6.65e37f, 50), false},
      {"huge square", {200, 150}, rect(0, 0, 1e30f, 1e30f), false},
      {"no screen", {0, 150}, rect(0, 0, 400, 300), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Camera camera;
    camera.SetScreenDim(c.screen);
    const rect before = camera.WorldWindow();
    EXPECT_EQ(camera.CanShowWorldWindow(c.window), c.showable);
    EXPECT_EQ(camera.WorldWindow(), before);  // only asked, nothing changed
    // Only showable rows go on to SetWorldWindow, since it is fatal for some of the others. This
    // confirms that a positive answer holds for the real call.
    if (c.showable) {
      camera.SetWorldWindow(c.window);
      const rect after = camera.WorldWindow();
      EXPECT_TRUE(std::isfinite(after.Width()) && after.Width() > 0);
      EXPECT_TRUE(std::isfinite(after.Height()) && after.Height() > 0);
    }
  }
}

TEST(CameraTest, ConversionTable) {
  Camera camera;  // 160 ppi, zoom 1.
  Camera zoomed;  // Zoom 2 about the origin.
  // Scaling about the origin leaves the translation as it was and doubles the pixels per world
  // unit.
  zoomed.Scale(2, {0, 0});
  // At 160 ppi one dp is exactly one pixel, so the dp rows show the snapping alone. For
  // centimetres at zoom 2, 2.54 cm is one inch, hence 160 pixels, hence 80 world units.
  struct Case {
    const char* name;
    const Camera* camera;
    float value;
    CoordType from, to;
    float expected;
  } cases[] = {
      {"1 cm in pixels", &camera, 1, CoordType::kCentimeters, CoordType::kScreenDistance,
       62.992126f},
      {"pixels in cm", &camera, 62.992126f, CoordType::kScreenDistance,
       CoordType::kCentimeters, 1},
      {"1 dp", &camera, 1, CoordType::kDp, CoordType::kScreenDistance, 1},
      {"2.5 dp snaps up", &camera, 2.5f, CoordType::kDp, CoordType::kScreenDistance, 3},
      {"0 dp is one pixel", &camera, 0, CoordType::kDp, CoordType::kScreenDistance, 1},
      {"-0.2 dp", &camera, -0.2f, CoordType::kDp, CoordType::kScreenDistance, -1},
      {"-2.5 dp", &camera, -2.5f, CoordType::kDp, CoordType::kScreenDistance, -3},
      {"1.4 dp", &camera, 1.4f, CoordType::kDp, CoordType::kScreenDistance, 1},
      {"pixels to dp do not snap", &camera, 2.5f, CoordType::kScreenDistance, CoordType::kDp,
       2.5f},
      {"dp to cm", &camera, 160, CoordType::kDp, CoordType::kCentimeters, 2.54f},
      {"world to screen at zoom 2", &zoomed, 3, CoordType::kWorldDistance,
       CoordType::kScreenDistance, 6},
      {"screen to world at zoom 2", &zoomed, 3, CoordType::kScreenDistance,
       CoordType::kWorldDistance, 1.5f},
      {"dp to world at zoom 2 snaps in pixels", &zoomed, 2.5f, CoordType::kDp,
       CoordType::kWorldDistance, 1.5f},
      {"cm to world at zoom 2", &zoomed, 2.54f, CoordType::kCentimeters,
       CoordType::kWorldDistance, 80},
      {"world to dp at zoom 2", &zoomed, 1, CoordType::kWorldDistance, CoordType::kDp, 2},
      {"same kind is unchanged", &zoomed, 7, CoordType::kDp, CoordType::kDp, 7},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(c.camera->ConvertDistance(c.value, c.from, c.to), c.expected, 1e-4f)
        << c.name;
  }
  // Distances are never translated.
  Camera panned;
  // Panning changes only the translation column, which distance conversions do not read.
  panned.Translate({30, 40});
  EXPECT_EQ(panned.ConvertDistance(5, CoordType::kWorldDistance, CoordType::kScreenDistance),
            5);
  const glm::vec4 lanes = zoomed.TranslateCoords(glm::vec4(1, 2, 3, 4),
                                                 CoordType::kWorldDistance,
                                                 CoordType::kScreenDistance);
  // Only x and y take the zoom; the third and fourth diagonal entries are 1, so those lanes pass
  // unchanged.
  EXPECT_EQ(lanes, glm::vec4(2, 4, 3, 4));
}

TEST(CameraTest, PointsRoundTripAndRectsKeepTheirCorners) {
  Camera camera;
  camera.SetScreenDim({640, 480});
  // The window is 15 x 12 on a 4:3 screen, so it widens to 16 x 12 at zoom 40. With the pan that
  // follows, the round trip meets both a scale and an offset.
  camera.SetWorldWindow(rect(-3, 7, 12, 19));
  camera.Translate({1.5f, -2});
  // Two opposite screen corners and a point with fractional pixels.
  for (glm::vec2 p : {glm::vec2(0, 0), glm::vec2(640, 480), glm::vec2(13.25f, 400.5f)}) {
    const glm::vec2 world =
        camera.ConvertPoint(p, CoordType::kScreenPosition, CoordType::kWorldPosition);
    const glm::vec2 back =
        camera.ConvertPoint(world, CoordType::kWorldPosition, CoordType::kScreenPosition);
    EXPECT_NEAR(back.x, p.x, 1e-3f);
    EXPECT_NEAR(back.y, p.y, 1e-3f);
  }

  // Each stored corner is converted in place; an inverted rect stays inverted.
  Camera tenfold;
  // 100 units on 1000 pixels make each world unit 10 pixels, so the expected sides are the inputs
  // times ten.
  tenfold.SetWorldWindow(rect(0, 0, 100, 100));
  // The left side, 50, lies beyond the right side, 20. The conversion must keep that order and not
  // swap them.
  const rect inverted = tenfold.ConvertRect(rect::FromSides(50, 10, 20, 30),
                                            CoordType::kWorldPosition,
                                            CoordType::kScreenPosition);
  ExpectRect(inverted, 500, 100, 200, 300);
  EXPECT_FALSE(inverted.IsValid());
  const rect world = camera.ConvertRect(rect(0, 0, 640, 480), CoordType::kScreenPosition,
                                        CoordType::kWorldPosition);
  const rect window = camera.WorldWindow();
  ExpectRect(world, window.Left(), window.Bottom(), window.Right(), window.Top());
}

TEST(CameraTest, TranslateAndCenterOn) {
  Camera camera;
  // The window moves the opposite way to the argument: -500 - 100 gives -600, and -500 + 50 gives
  // -450.
  camera.Translate({100, -50});
  // The world point q is now drawn where q + v was drawn.
  ExpectRect(camera.WorldWindow(), -600, -450, 400, 550);
  camera.Scale(4, {3, 3});
  const float zoom = camera.Zoom();
  // Centring at zoom 4 checks that the offset is taken in world units and not in pixels.
  camera.CenterOn({42, -17});
  EXPECT_NEAR(camera.WorldWindow().Center().x, 42, 1e-3f);
  EXPECT_NEAR(camera.WorldWindow().Center().y, -17, 1e-3f);
  EXPECT_FLOAT_EQ(camera.Zoom(), zoom);
  // The window is now 1000 / 4 = 250 units wide, so 125 is half of it, 1000 is clamped to 1 and 0
  // is raised to the floor.
  EXPECT_FLOAT_EQ(camera.WorldWidthFraction(125), 0.5f);
  EXPECT_FLOAT_EQ(camera.WorldWidthFraction(1000), 1);
  EXPECT_FLOAT_EQ(camera.WorldWidthFraction(0), 1e-07f);
}

TEST(CameraTest, ScaleKeepsThePointAndHasFloors) {
  Camera camera;
  const glm::vec2 p(120, -80);
  const glm::vec2 before =
      camera.ConvertPoint(p, CoordType::kWorldPosition, CoordType::kScreenPosition);
  // The fixed point is away from both the origin and the screen's centre, so scaling about either
  // of those would move it.
  camera.Scale(2, p);
  EXPECT_FLOAT_EQ(camera.Zoom(), 2);
  const glm::vec2 after =
      camera.ConvertPoint(p, CoordType::kWorldPosition, CoordType::kScreenPosition);
  EXPECT_NEAR(after.x, before.x, 1e-3f);
  EXPECT_NEAR(after.y, before.y, 1e-3f);

  // A scale of 5e-05 or below is refused, whatever the factor.
  Camera small;
  // Accepted in one step: only the resulting scale is compared with the minimum, not the size of
  // the factor.
  small.Scale(1e-4f, {0, 0});
  EXPECT_NEAR(small.Zoom(), 1e-4f, 1e-9f);
  EXPECT_FALSE(small.IsZoomInWorkingRange());  // Not above ten times the minimum.
  const glm::mat4 world = small.World();
  // Halving a float is exact here, so the new scale equals the minimum, and the strict comparison
  // refuses it.
  small.Scale(0.5f, {0, 0});
  ExpectMatEq(small.World(), world);
  // 1e-4 * 0.6 is 6e-5, just above the minimum, so this one is carried out.
  small.Scale(0.6f, {0, 0});
  EXPECT_NEAR(small.Zoom(), 6e-5f, 1e-10f);
  // Zero and negative factors give scales of 0 and below, which the minimum test refuses.
  small.Scale(0, {0, 0});
  small.Scale(-1, {0, 0});
  EXPECT_NEAR(small.Zoom(), 6e-5f, 1e-10f);

  // Non-finite requests change nothing.
  Camera guarded;
  // An infinite factor would pass the minimum test, and a NaN centre has a valid factor, so both
  // depend on the separate finiteness test.
  guarded.Scale(std::numeric_limits<float>::infinity(), {0, 0});
  guarded.Scale(std::numeric_limits<float>::quiet_NaN(), {0, 0});
  guarded.Scale(2, {std::numeric_limits<float>::quiet_NaN(), 0});
  ExpectMatEq(guarded.World(), Camera().World());
}

TEST(CameraTest, PrecisionLimitStopsZoomingInButNotOut) {
  Camera camera;
  EXPECT_FALSE(camera.IsAtPrecisionLimit());
  EXPECT_TRUE(camera.IsZoomInWorkingRange());
  // Far from the origin and zoomed in: world coordinate x zoom passes 2^24 - 1.
  camera.SetWorldWindow(rect::CreateAtPoint(glm::vec2(1e6f, 0), 10, 10));
  EXPECT_TRUE(camera.IsAtPrecisionLimit());
  EXPECT_FALSE(camera.IsZoomInWorkingRange());
  const float zoom = camera.Zoom();
  camera.Scale(2, {1e6f, 0});
  EXPECT_EQ(camera.Zoom(), zoom);
  // A factor below 1 is let through at the limit; otherwise the camera could not zoom back out.
  camera.Scale(0.5f, {1e6f, 0});
  EXPECT_FLOAT_EQ(camera.Zoom(), zoom / 2);
}

TEST(CameraTest, FlipYAndCopies) {
  Camera camera;
  camera.SetWorldWindow(rect(0, 0, 10, 20));
  const glm::mat4 ndc = camera.WorldToNdc();
  camera.FlipY();
  EXPECT_TRUE(camera.IsYFlipped());
  // The window is widened to -5 to 15 but keeps its top at 20, so this point has y = 1 before the
  // flip and -1 after it.
  const glm::vec4 p = camera.WorldToNdc() * glm::vec4(10, 20, 0, 1);
  EXPECT_NEAR(p.y, -(ndc * glm::vec4(10, 20, 0, 1)).y, 1e-6f);
  // A copy is an independent snapshot, flip included.
  Camera copy;
  copy = camera;
  EXPECT_TRUE(copy.IsYFlipped());
  camera.FlipY();
  EXPECT_FALSE(camera.IsYFlipped());
  // Negating y twice restores the same floats, so no tolerance is needed.
  ExpectMatEq(camera.WorldToNdc(), ndc);
  EXPECT_TRUE(copy.IsYFlipped());
  // Rebuilding the product from view_ and world_ drops the flip, since the flip is applied only to
  // the combined matrix.
  copy.RecalculateMatrices();
  EXPECT_FALSE(copy.IsYFlipped());
  ExpectMatEq(copy.WorldToNdc(), ndc);
  copy.SetPpi(320);
  EXPECT_EQ(camera.GetPpi(), 160);
  // Pixels per centimetre follow the density: about 126 at 320 ppi against 63 at 160. The original
  // camera must still use its own value.
  EXPECT_NEAR(copy.ConvertDistance(1, CoordType::kCentimeters, CoordType::kScreenDistance),
              2 * camera.ConvertDistance(1, CoordType::kCentimeters,
                                         CoordType::kScreenDistance),
              1e-3f);
}

// The expected texts give the condition and the function, which ties each request to the check
// that should stop it.
TEST(CameraDeathTest, BrokenRequestsAreFatal) {
  Camera camera;
  EXPECT_EXPECT_FAILS(
      camera.ConvertPoint({0, 0}, CoordType::kScreenPosition, CoordType::kWorldDistance),
      "IsDistCoordType(from_type) == IsDistCoordType(to_type) in TranslateCoords");
  // 6 is one past the last kind and -1, below, is just before the first. The conversion stops
  // while classifying the kind, before any arithmetic.
  EXPECT_EXPECT_FAILS(camera.ConvertDistance(1, static_cast<CoordType>(6),
                                             CoordType::kWorldDistance),
                      "false in IsDistCoordType");
  EXPECT_EXPECT_FAILS(IsDistCoordType(static_cast<CoordType>(-1)), "false in IsDistCoordType");
  EXPECT_EXPECT_FAILS(camera.SetWorldWindow(rect(0, 0, 0, 10)), "r.Width() > 0 in SetWorldWindow");
  EXPECT_EXPECT_FAILS(camera.SetWorldWindow(rect(0, 0, 10, 0)),
                      "r.Height() > 0 in SetWorldWindow");
  Camera empty;
  // A zero width is accepted as a screen size, but no window can be fitted to it, because the
  // aspect ratio and the inverse of the view need both sides positive.
  empty.SetScreenDim({0, 100});
  EXPECT_EXPECT_FAILS(empty.SetWorldWindow(rect(0, 0, 10, 10)),
                      "wnd_.x > 0 && wnd_.y > 0 in SetWorldWindow");
}

}  // namespace
}  // namespace corvane
