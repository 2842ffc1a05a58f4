#include "test_support/scene_agreement.h"

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "public/document/single_user_document.h"
#include "public/document/storage/in_memory_storage.h"
#include "test_support/engine_fixture.h"
#include "test_support/log_capture.h"

namespace corvane {
namespace testing {
namespace {

// The rule asks the document, not the engine's converters: every live element, whatever
// it holds and whatever its uuid looks like, in the document's order; dead ones are not
// expected. An engine that dropped the elements its converters cannot read, or put them
// out of order, would be seen to disagree.
TEST(SceneAgreementTest, EveryLiveElementIsExpectedInTheDocumentsOrder) {
  auto storage = std::make_shared<InMemoryStorage>();
  proto::ElementBundle whole = SquareBundle("aaaa-0001", 0, 0);
  proto::ElementBundle no_element = SquareBundle("bbbb-0002", 10, 0);
  no_element.clear_element();
  proto::ElementBundle opaque_only = SquareBundle("cccc-0003", 20, 0);
  opaque_only.mutable_element()->clear_path();
  opaque_only.mutable_element()->set_opaque_text("kept");
  proto::ElementBundle no_segments = SquareBundle("dddd-0004", 30, 0);
  no_segments.mutable_element()->mutable_path()->Clear();
  proto::ElementBundle odd_uuid = SquareBundle("not-hex-X", 40, 0);
  proto::ElementBundle dead = SquareBundle("eeee-0005", 50, 0);
  ASSERT_TRUE(storage->Add(
      {&odd_uuid, &dead, &no_segments, &opaque_only, &no_element, &whole}, ""));
  ASSERT_TRUE(storage->SetLiveness(std::vector<std::string>{"eeee-0005"}, ElementState::kDead));
  auto document = std::make_shared<SingleUserDocument>(storage);
  const std::vector<std::string> expected{"not-hex-X", "dddd-0004", "cccc-0003", "bbbb-0002",
                                          "aaaa-0001"};
  EXPECT_EQ(LiveOrder(document.get()), expected);

  EngineFixture fixture(64, 48);
  ASSERT_TRUE(fixture.IsValid());
  LogCapture quiet;  // The converters log what they cannot read.
  fixture.engine().SetDocument(document);
  ASSERT_TRUE(fixture.DrawUntilSceneHas(static_cast<int>(expected.size())));
  EXPECT_EQ(SceneOrder(fixture.engine()), expected);
}

}  // namespace
}  // namespace testing
}  // namespace corvane
