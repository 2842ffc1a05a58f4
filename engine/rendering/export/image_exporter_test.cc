/*
 * Exports small scenes through a real GL context and checks the bytes, sizes, warnings and
 * fingerprints that come back. The fixture adds a fake clock and page bounds to the shared scene
 * setup, and its two helpers run an export and pick out one pixel. Scenes use whole-pixel
 * rectangles at one pixel per world unit where colours are compared, so exact equality can be
 * expected.
 */
#include "engine/rendering/export/image_exporter.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/graph/scene_graph.h"
#include "engine/scene/page/page_bounds.h"
#include "gtest/gtest.h"
#include "public/fingerprint/fingerprint.h"
#include "test_support/fake_clock.h"
#include "test_support/log_capture.h"
#include "test_support/scene_rendering_testing.h"

namespace corvane {
namespace {

using testing::Rgba;

class ImageExporterTest : public testing::SceneGlTest {
 protected:
  void SetUp() override {
    SceneGlTest::SetUp();
    clock_ = std::make_shared<testing::FakeClock>(100.0);
    page_bounds_ = std::make_shared<PageBounds>(nullptr);
  }
  // Drops the returned bool; a refused export would show up as an image with zero sizes and no
  // pixels.
  ExportedImage Export(uint32_t max_dimension, const rect& bounds, bool with_background) {
    ExportedImage image;
    ImageExporter::Render(max_dimension, bounds, gl_, page_bounds_, clock_, graph_.get(), 0.0,
                          with_background, &image);
    return image;
  }
  // Pixel (x, y) of the picture, row 0 at the top.
  static Rgba At(const ExportedImage& image, uint32_t x, uint32_t y) {
    // Four bytes per pixel, rows packed without padding: in an image 64 wide, pixel (2, 1) starts
    // at byte (64 + 2) * 4 = 264. An x past the width would silently read from the next row.
    const size_t i = (static_cast<size_t>(y) * image.width + x) * 4;
    return Rgba(image.pixels.begin() + i, image.pixels.begin() + i + 4);
  }

  std::shared_ptr<testing::FakeClock> clock_;
  std::shared_ptr<PageBounds> page_bounds_;
};

TEST_F(ImageExporterTest, SmallExportMatchesPerPixelTopRowFirst) {
  AddRect("red", rect(0, 0, 16, 16), glm::vec4(1, 0, 0, 1));     // Bottom left.
  AddRect("blue", rect(48, 16, 64, 32), glm::vec4(0, 0, 1, 1));  // Top right.
  const ExportedImage image = Export(64, rect(0, 0, 64, 32), false);
  ASSERT_EQ(image.width, 64u);
  ASSERT_EQ(image.height, 32u);
  ASSERT_EQ(image.pixels.size(), 64u * 32u * 4u);
  for (uint32_t y = 0; y < 32; ++y) {
    for (uint32_t x = 0; x < 64; ++x) {
      Rgba expected = {0, 0, 0, 0};
      // World y grows upwards while rows count down, so red's world range 0 to 16 is rows 16 to
      // 31, and blue's range 16 to 32 is rows 0 to 15.
      if (x < 16 && y >= 16) expected = {255, 0, 0, 255};
      if (x >= 48 && y < 16) expected = {0, 0, 255, 255};
      ASSERT_EQ(At(image, x, y), expected) << x << "," << y;
    }
  }
}

TEST_F(ImageExporterTest, BackgroundFillsWhatNoElementCovers) {
  gl_->background_state->SetColor(*gl_->texture_manager, glm::vec4(0, 1, 0, 1));
  AddRect("red", rect(0, 0, 16, 16), glm::vec4(1, 0, 0, 1));
  const ExportedImage image = Export(32, rect(0, 0, 32, 32), true);
  // Row 28 from the top lies near world y 3, inside the red square; row 4 at column 28 lies
  // outside it and shows the green background.
  EXPECT_EQ(At(image, 4, 28), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(At(image, 28, 4), (Rgba{0, 255, 0, 255}));
}

TEST_F(ImageExporterTest, SizeFollowsTheBoundsAspectWithinTheLimits) {
  // The shorter side is truncated: 1000 at 3 to 1 gives 333.3, hence 333. The last case is cut
  // from 5000 to 4096 and so gets 4096 / 1024 = 4 rows; it needs a GL texture limit of at least
  // 4096.
  struct Case {
    uint32_t max;
    rect bounds;
    uint32_t width, height;
    bool warned;
  } cases[] = {
      {64, rect(0, 0, 200, 100), 64, 32, false},
      {64, rect(0, 0, 100, 200), 32, 64, false},
      {48, rect(0, 0, 10, 10), 48, 48, false},
      {1000, rect(0, 0, 3, 1), 1000, 333, false},
      {5000, rect(0, 0, 1024, 1), 4096, 4, true},
  };
  for (const Case& c : cases) {
    // A fresh capture for each case keeps a warning from one from counting for the next.
    testing::LogCapture log;
    const ExportedImage image = Export(c.max, c.bounds, false);
    EXPECT_EQ(image.width, c.width) << c.bounds.ToString();
    EXPECT_EQ(image.height, c.height) << c.bounds.ToString();
    EXPECT_EQ(image.pixels.size(), size_t{c.width} * c.height * 4);
    EXPECT_EQ(log.Contains("Requested image size was larger than max texture size"), c.warned);
  }
}

TEST_F(ImageExporterTest, FingerprintCoversElementsOutsideTheBoundsAndSkipsHiddenOnes) {
  const ElementId in = AddRect("in", rect(0, 0, 16, 16), glm::vec4(1, 0, 0, 1));
  const ElementId out = AddRect("out", rect(500, 500, 510, 510), glm::vec4(0, 0, 1, 1));
  // Built by hand from the same uuid and transform pairs the exporter adds, including the element
  // far outside the exported rectangle.
  Fingerprinter both;
  both.Add("in", graph_->GetElementMetadata(in).transform);
  both.Add("out", graph_->GetElementMetadata(out).transform);
  EXPECT_EQ(Export(16, rect(0, 0, 16, 16), false).fingerprint, both.GetFingerprint());

  graph_->SetElementVisibility(out, kVisibilityNone);
  Fingerprinter one;
  one.Add("in", graph_->GetElementMetadata(in).transform);
  EXPECT_EQ(Export(16, rect(0, 0, 16, 16), false).fingerprint, one.GetFingerprint());
}

}  // namespace
}  // namespace corvane
