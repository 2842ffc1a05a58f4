/*
 * Checks the page bounds against a real notifier and a listener that records what reaches it, so a
 * count on the listener covers the path from SetBounds to the outgoing message. The crop rectangle
 * is reported to nobody and is checked through the getters alone.
 */
#include "engine/scene/page/page_bounds.h"

#include <memory>
#include <vector>

#include "engine/scene/page/page_properties_notifier.h"
#include "gtest/gtest.h"
#include "proto/elements.pb.h"
#include "proto/rect_bounds.pb.h"
#include "test_support/recording_page_properties_listener.h"

namespace corvane {
namespace {

class PageBoundsTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, listener, notifier, page, because the later ones take
  // the earlier ones as arguments.
  PageBoundsTest()
      : listener_(std::make_shared<testing::RecordingPagePropertiesListener>()),
        notifier_(std::make_shared<PagePropertiesNotifier>(listener_)),
        page_(notifier_) {}

  std::shared_ptr<testing::RecordingPagePropertiesListener> listener_;
  std::shared_ptr<PagePropertiesNotifier> notifier_;
  PageBounds page_;
};

TEST_F(PageBoundsTest, EngineChangesAreReportedOnceHostChangesAreNotEchoed) {
  page_.SetBounds(rect(1, 2, 30, 40), SourceDetails::FromEngine());
  ASSERT_EQ(listener_->bounds_changes.size(), 1u);
  const proto::Rect& r = listener_->bounds_changes[0].bounds;
  EXPECT_EQ(r.min_x(), 1);
  // The third argument of rect is the right edge and not a width: 30 comes back as 30, not as 31.
  EXPECT_EQ(r.max_x(), 30);
  EXPECT_EQ(r.min_y(), 2);
  EXPECT_EQ(r.max_y(), 40);
  EXPECT_EQ(listener_->bounds_changes[0].source.origin(), proto::SourceDetails::ENGINE);
  EXPECT_EQ(listener_->bounds_changes[0].source.host_data(), 0u);

  // Equal bounds change nothing, whatever the source.
  page_.SetBounds(rect(1, 2, 30, 40), SourceDetails::FromEngine());
  EXPECT_EQ(listener_->bounds_changes.size(), 1u);

  // From the host: stored, not reported back.
  page_.SetBounds(rect(0, 0, 10, 10), SourceDetails::FromHost(7));
  EXPECT_EQ(page_.Bounds(), rect(0, 0, 10, 10));
  EXPECT_EQ(listener_->bounds_changes.size(), 1u);
  EXPECT_TRUE(page_.HasBounds());
}

TEST_F(PageBoundsTest, EngineInternalChangesArePassedOnLikeEngineOnes) {
  SourceDetails internal = SourceDetails::EngineInternal();
  internal.hostData = 9;
  // Goes straight to the notifier, so the result does not depend on what SetBounds stored.
  notifier_->PageBoundsChanged(rect(0, 0, 5, 5), internal);
  ASSERT_EQ(listener_->bounds_changes.size(), 1u);
  EXPECT_EQ(listener_->bounds_changes[0].source.origin(), proto::SourceDetails::ENGINE_INTERNAL);
  EXPECT_EQ(listener_->bounds_changes[0].source.host_data(), 9u);
}

TEST_F(PageBoundsTest, DisplayBoundsPreferTheCropRectangle) {
  EXPECT_FALSE(page_.HasBounds());
  page_.SetCropDisplayBounds(rect(5, 5, 6, 9));
  // The crop area is 1 x 4 = 4, enough to have bounds while the page bounds are still empty.
  EXPECT_TRUE(page_.HasBounds());
  EXPECT_EQ(page_.DisplayBounds(), rect(5, 5, 6, 9));
  page_.SetBounds(rect(0, 0, 100, 100), SourceDetails::FromHost(0));
  EXPECT_EQ(page_.DisplayBounds(), rect(5, 5, 6, 9));
  // An empty crop rectangle has width 0, which uncovers the bounds stored meanwhile.
  page_.SetCropDisplayBounds(rect());
  EXPECT_EQ(page_.DisplayBounds(), rect(0, 0, 100, 100));
}

}  // namespace
}  // namespace corvane
