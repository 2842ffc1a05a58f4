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

// The rule asks the stored bundles, not the engine's converters: an element whose path
// the converter refuses is still one the scene must hold (without a shape), so a scene
// that dropped it, or a converter that wrongly refused a good element and let it drop,
// would be seen to miss it.
TEST(SceneAgreementTest, AnElementWithDataNoConverterReadsIsExpectedAllTheSame) {
  EngineFixture fixture(64, 48);
  ASSERT_TRUE(fixture.IsValid());
  LogCapture quiet;  // The converter logs its refusal.
  fixture.document()->Add(SquareBundle("aaaa-0001", 0, 0), "");
  proto::ElementBundle refused = SquareBundle("bbbb-0002", 20, 0);
  refused.mutable_element()->mutable_path()->Clear();  // a path with no segment
  fixture.document()->Add(refused, "");

  int live = 0;
  const std::vector<std::string> expected =
      ShowableLiveUuids(fixture.document().get(), &live);
  EXPECT_EQ(expected, (std::vector<std::string>{"aaaa-0001", "bbbb-0002"}));
  EXPECT_EQ(live, 2);
  ASSERT_TRUE(fixture.DrawUntilSceneHas(2));
  EXPECT_EQ(SceneUuids(fixture.engine()), expected);
  EXPECT_EQ(SceneOrder(fixture.engine()), expected);
}

// A live element without element data or a transform is not one a scene can show; the
// live count still counts it, so a caller sees that the document holds it. (Only a
// storage written past the document's door can hold one.)
TEST(SceneAgreementTest, ElementsWithoutDataOrTransformAreCountedButNotExpected) {
  auto storage = std::make_shared<InMemoryStorage>();
  proto::ElementBundle whole = SquareBundle("aaaa-0001", 0, 0);
  proto::ElementBundle no_element = SquareBundle("bbbb-0002", 0, 0);
  no_element.clear_element();
  proto::ElementBundle no_stroke_or_path = SquareBundle("cccc-0003", 0, 0);
  no_stroke_or_path.mutable_element()->clear_path();
  no_stroke_or_path.mutable_element()->set_opaque_text("kept");
  proto::ElementBundle no_transform = SquareBundle("dddd-0004", 0, 0);
  no_transform.clear_transform();
  ASSERT_TRUE(storage->Add({&whole, &no_element, &no_stroke_or_path, &no_transform}, ""));
  SingleUserDocument document(storage);

  int live = 0;
  EXPECT_EQ(ShowableLiveUuids(&document, &live), std::vector<std::string>{"aaaa-0001"});
  EXPECT_EQ(live, 4);
}

}  // namespace
}  // namespace testing
}  // namespace corvane
