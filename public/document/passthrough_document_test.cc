/*
 * Drives a document that stores no elements through its public edits and compares what three
 * recording listeners heard with what the document can still report afterwards. Edits must be
 * announced although nothing is kept, page properties must survive from one setter to the next,
 * and calls that need stored elements must log an error and announce nothing.
 */
#include "public/document/passthrough_document.h"

#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "test_support/log_capture.h"
#include "test_support/recording_document_listener.h"
#include "test_support/recording_element_listener.h"
#include "test_support/recording_page_properties_listener.h"
#include "test_support/storage_builders.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;
using testing::MakeBundle;

class PassthroughDocumentTest : public ::testing::Test {
 protected:
  // Registers in the body, when the listeners declared after document_ have been constructed.
  PassthroughDocumentTest() {
    document_.AddElementListener(&elements_);
    document_.AddPagePropertiesListener(&pages_);
    document_.AddDocumentListener(&documents_);
  }

  PassthroughDocument document_;
  // Shared by the three listeners, so that one list shows the order of events across them. It is
  // declared before them because they take its address.
  std::vector<std::string> log_;
  testing::RecordingElementListener elements_{&log_};
  testing::RecordingPagePropertiesListener pages_{&log_};
  testing::RecordingDocumentListener documents_{&log_};
};

TEST_F(PassthroughDocumentTest, EditsPassStraightThroughWithoutHistory) {
  EXPECT_FALSE(document_.IsEmpty());
  EXPECT_EQ(document_.ToString(), "<PassthroughDocument>");
  document_.Add(MakeBundle("a"), "");
  document_.Add(MakeBundle("a"), "");  // Nothing is kept, so nothing is refused either.
  proto::ElementMutation mutation;
  mutation.add_uuids("a");
  *mutation.add_transforms() = testing::Translation(3);
  document_.ApplyMutation(mutation);
  document_.Remove({"a"});
  document_.RemoveAll();
  document_.Undo();
  document_.Redo();
  // The match is exact: Undo and Redo add no entry, and no listener hears of a change in the undo
  // state.
  EXPECT_THAT(log_, ElementsAre("ElementAdded a", "ElementAdded a", "ElementsMutated",
                                "ElementsRemoved", "ElementsRemoved"));
  // The last event comes from RemoveAll. With no stored elements to list, it carries no uuids, yet
  // it is still sent, with the host as its source.
  EXPECT_EQ(elements_.removed.back().removed.uuids_size(), 0);
  EXPECT_EQ(elements_.removed.back().source.origin(), proto::SourceDetails::HOST);
  EXPECT_FALSE(document_.CanUndo());
  EXPECT_FALSE(document_.CanRedo());
  EXPECT_FALSE(document_.SupportsStorage());
}

TEST_F(PassthroughDocumentTest, KeepsPagePropertiesOnly) {
  proto::BackgroundColor color;
  color.set_rgba(0x11223344);
  document_.SetBackgroundColor(color);
  // The alpha byte moves from the low end to the high end: rgba 11 22 33 44 becomes argb 44 11 22
  // 33.
  EXPECT_EQ(document_.GetPageProperties().background_color().argb(), 0x44112233u);
  EXPECT_FALSE(document_.GetPageProperties().has_background_image());
  proto::BackgroundImageInfo image;
  image.set_uri("paper.png");
  document_.SetBackgroundImage(image);
  // A background is either a color or an image, so setting the image drops the color.
  EXPECT_FALSE(document_.GetPageProperties().has_background_color());
  EXPECT_EQ(document_.GetPageProperties().background_image().uri(), "paper.png");

  proto::Rect bounds;
  bounds.set_max_x(9);
  proto::SourceDetails source;
  source.set_origin(proto::SourceDetails::HOST);
  document_.PageBoundsChanged(bounds, source);  // Own echo: dropped.
  EXPECT_FALSE(document_.GetPageProperties().has_page_bounds());
  source.set_origin(proto::SourceDetails::ENGINE);
  document_.PageBoundsChanged(bounds, source);
  EXPECT_EQ(document_.GetPageProperties().page_bounds().max_x(), 9);
  // New bounds leave the background set earlier in place.
  EXPECT_EQ(document_.GetPageProperties().background_image().uri(), "paper.png");
  // Of the two calls, only the one with the engine as its source is announced.
  EXPECT_EQ(pages_.bounds_changes.size(), 1u);
}

TEST_F(PassthroughDocumentTest, ReplaceAndSnapshotsAreNotSupported) {
  testing::LogCapture logs;
  document_.Replace({MakeBundle("a")}, {"b"});
  // The count and the fingerprint each ask for a snapshot, which logs an error, and still return a
  // fixed value.
  EXPECT_EQ(document_.LiveElementCount(), 0);
  EXPECT_EQ(document_.GetFingerprint(), 0x3D9D854163F8F07Aull);
  EXPECT_THAT(logs.Messages(orel::base::kError),
              ElementsAre("Replace action is not supported.",
                          "This document does not implement GetSnapshot!",
                          "This document does not implement GetSnapshot!"));
  // The refused Replace announces neither the add of a nor the removal of b.
  EXPECT_TRUE(log_.empty());
}

}  // namespace
}  // namespace corvane
