/*
 * Drives a scene element from reservation to landing in three separate steps: queueing an adder
 * claims an id for its uuid, the worker half runs the converter, and the main half puts the result
 * into the graph or drops it. The fixture joins a SceneGraph to two recorders, one for graph
 * listeners and one for what the page is told, and to a runner whose halves run when a test says
 * so. That lets a test slip a removal, or the end of the graph, between the steps. Outcomes are
 * read from the graph, the recorders, the error log and a count of conversions.
 */
#include "engine/processing/scene_element_adder.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/processing/element_converters/mesh_converter.h"
#include "engine/scene/data/common/element_data_test_util.h"
#include "engine/scene/graph/scene_graph.h"
#include "test_support/scene_graph_fixture.h"
#include "engine/util/proto/serialize.h"
#include "glm/gtc/matrix_transform.hpp"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "test_support/fake_spatial_index.h"
#include "test_support/log_capture.h"
#include "test_support/manual_task_runner.h"
#include "test_support/recording_element_listener.h"

namespace corvane {
namespace {

using ::corvane::testing::LogCapture;
using Strings = std::vector<std::string>;

// A converter that yields a ribbon, or nothing, and counts its calls; with a stored
// bundle it stands for a converter of stored data.
class FakeConverter : public IElementConverter {
 public:
  FakeConverter(bool yields, int* calls,
                std::shared_ptr<const proto::ElementBundle> stored = nullptr)
      : yields_(yields), calls_(calls), stored_(std::move(stored)) {}
  // The call is counted before the refusal, so a converter that yields nothing still shows up in
  // the count. A successful call hands the adder's id on to a real MeshConverter.
  std::unique_ptr<ProcessedLine> Convert(ElementId id) override {
    ++*calls_;
    if (!yields_) return nullptr;
    return MeshConverter(SolidColored, testing::Ribbon(4), ElementAttributes()).Convert(id);
  }
  // Null unless a bundle was given. After a failed conversion this decides the outcome: null makes
  // the adder release the uuid, a bundle makes it land the element without a shape.
  std::shared_ptr<const proto::ElementBundle> StoredBundle() const override { return stored_; }

 private:
  bool yields_;
  int* calls_;
  std::shared_ptr<const proto::ElementBundle> stored_;
};

class SceneElementAdderTest : public ::testing::Test {
 protected:
  SceneElementAdderTest()
      : factory_(std::make_shared<testing::FakeSpatialIndexFactory>()),
        element_listener_(std::make_shared<testing::RecordingElementListener>()),
        recorder_(&log_) {
    graph_ = std::make_shared<SceneGraph>(nullptr, element_listener_, factory_);
    graph_->AddListener(&recorder_);
  }

  // Builds the adder over the shared counter and queues it without running either half. The runner
  // keeps its own reference, so callers may ignore the result; the id, or its refusal, is already
  // settled on return.
  std::shared_ptr<SceneElementAdder> Push(const std::string& uuid, bool yields = true,
                                          ElementId below = ElementId()) {
    auto adder =
        std::make_shared<SceneElementAdder>(std::make_unique<FakeConverter>(yields, &converts_),
                                            graph_, SourceDetails::FromEngine(), uuid, below);
    runner_.PushTask(adder);
    return adder;
  }

  // Ordered from bottom to top: an element added below another comes before it in the list.
  std::vector<ElementId> Ids() {
    std::vector<ElementId> ids;
    graph_->GetElementIds(kVisibilityAll, &ids);
    return ids;
  }

  Strings AddedUuids() const {
    Strings out;
    for (const auto& added : element_listener_->added) out.push_back(added.bundle.uuid());
    return out;
  }

  // Declaration order matters from here on: log_ comes before recorder_, which points at it, and
  // both come before graph_, so that on teardown the fixture lets go of the runner and the graph
  // while the recorder registered with the graph still exists.
  Strings log_;
  int converts_ = 0;
  std::shared_ptr<testing::FakeSpatialIndexFactory> factory_;
  std::shared_ptr<testing::RecordingElementListener> element_listener_;
  testing::RecordingSceneGraphListener recorder_;
  std::shared_ptr<SceneGraph> graph_;
  testing::ManualTaskRunner runner_;
};

TEST_F(SceneElementAdderTest, ReservesAtOnceAndAddsOnTheMainThreadHalf) {
  std::shared_ptr<SceneElementAdder> adder = Push("a");
  const ElementId id = graph_->UuidToElementId("a");
  EXPECT_EQ(adder->element_id(), id);
  EXPECT_TRUE(graph_->IsKnownId(id));
  runner_.RunWorkerHalves();
  EXPECT_EQ(converts_, 1);
  // Known but not yet in the scene: reservation and landing are separate states, and conversion
  // alone does not move an element from one to the other.
  EXPECT_FALSE(graph_->IsElementInScene(id));
  // From here the runner holds the adder, so landing must not depend on the caller keeping a
  // reference.
  adder.reset();
  runner_.RunMainHalves();
  EXPECT_TRUE(graph_->IsElementInScene(id));
  EXPECT_EQ(AddedUuids(), Strings{"a"});
}

TEST_F(SceneElementAdderTest, SecondAdderForOneUuidIsDeadFromTheStart) {
  // Capturing starts before the pushes because the refusal is logged while the second adder is
  // being set up, before any half has run.
  LogCapture capture;
  Push("a");
  std::shared_ptr<SceneElementAdder> second = Push("a");
  EXPECT_EQ(second->element_id(), ElementId());
  EXPECT_EQ(capture.Messages(orel::base::kError),
            Strings{"attempting to remap uuid a to a new poly"});
  runner_.RunAll();
  EXPECT_EQ(converts_, 1);
  EXPECT_EQ(Ids().size(), 1u);
  EXPECT_EQ(AddedUuids(), Strings{"a"});
  // The first element's mapping is untouched.
  EXPECT_TRUE(graph_->IsElementInScene(graph_->UuidToElementId("a")));
}

TEST_F(SceneElementAdderTest, RemovalBeforeLandingDropsTheElementSilently) {
  Push("a");
  Push("b");
  const ElementId a = graph_->UuidToElementId("a");
  // The id is reserved but nothing has been converted yet, so the landing has to find out that its
  // id was withdrawn in the meantime.
  graph_->RemoveElements(a, SourceDetails::FromHost(1));
  runner_.RunWorkerHalves();
  EXPECT_EQ(converts_, 2);  // Still converted.
  LogCapture capture;
  runner_.RunMainHalves();
  EXPECT_TRUE(capture.Messages(orel::base::kError).empty());
  EXPECT_FALSE(graph_->IsKnownId(a));
  EXPECT_EQ(AddedUuids(), Strings{"b"});  // No "element_added" for a.
}

// An adder is pending while another element is removed. It has to react to the loss of its own id
// and not to removals in general.
TEST_F(SceneElementAdderTest, RemovalOfOtherIdsLeavesTheAdderLive) {
  Push("other");
  runner_.RunAll();
  Push("a");
  graph_->RemoveElements(graph_->UuidToElementId("other"), SourceDetails::FromEngine());
  runner_.RunAll();
  EXPECT_TRUE(graph_->IsElementInScene(graph_->UuidToElementId("a")));
}

TEST_F(SceneElementAdderTest, RemovalOfEverythingDropsEveryPendingElement) {
  Push("landed");
  runner_.RunAll();
  Push("a");
  Push("b");
  Push("c");
  graph_->RemoveAllElements(SourceDetails::FromHost(0));
  Push("after");
  runner_.RunAll();
  // Five conversions: one for "landed", three for the pending elements the removal cancelled and
  // one for "after". Cancelling stops the landing, not the conversion.
  EXPECT_EQ(converts_, 5);
  EXPECT_EQ(Ids(), std::vector<ElementId>{graph_->UuidToElementId("after")});
  EXPECT_EQ(AddedUuids(), (Strings{"landed", "after"}));
}

TEST_F(SceneElementAdderTest, NullLineReleasesTheUuidAndTellsThePlaceholder) {
  std::shared_ptr<SceneElementAdder> adder = Push("a", /*yields=*/false);
  const ElementId id = adder->element_id();
  runner_.RunWorkerHalves();
  // Drops what the recorder heard so far, so that the removal looked for below must come from the
  // main half.
  log_.clear();
  LogCapture capture;
  runner_.RunMainHalves();
  EXPECT_THAT(capture.Messages(orel::base::kError),
              ::testing::Contains("Encountered null line: ignoring"));
  // Listeners (a placeholder drawable among them) hear that the id is gone; the page,
  // which never heard of the element, hears nothing.
  EXPECT_THAT(log_, ::testing::Contains("OnElementsRemoved [" + id.ToString() + "]"));
  EXPECT_TRUE(element_listener_->removed.empty());
  EXPECT_FALSE(graph_->IsKnownId(id));
  EXPECT_EQ(graph_->UuidToElementId("a"), ElementId());
  // A later add of the same uuid works.
  Push("a");
  runner_.RunAll();
  EXPECT_TRUE(graph_->IsElementInScene(graph_->UuidToElementId("a")));
  EXPECT_EQ(AddedUuids(), Strings{"a"});
}

TEST_F(SceneElementAdderTest, BelowIdNotInTheSceneGoesOnTop) {
  Push("first");
  runner_.RunAll();
  const ElementId first = graph_->UuidToElementId("first");
  // This id is not in the scene. The adder falls back to the top instead of dropping the element.
  Push("second", true, ElementId(ElementId::kPoly, 999));
  runner_.RunAll();
  const ElementId second = graph_->UuidToElementId("second");
  EXPECT_EQ(Ids(), (std::vector<ElementId>{first, second}));
  Push("third", true, first);
  runner_.RunAll();
  EXPECT_EQ(Ids().front(), graph_->UuidToElementId("third"));
}

TEST_F(SceneElementAdderTest, SceneGraphGoneDropsTheElement) {
  std::shared_ptr<SceneElementAdder> adder = Push("a");
  runner_.RunWorkerHalves();
  graph_->RemoveListener(&recorder_);
  // The adder must not keep the graph alive: if the queued adder were an owner, this reset would
  // leave the graph in place and the element would still land.
  graph_.reset();
  runner_.RunMainHalves();
  EXPECT_TRUE(element_listener_->added.empty());
}

// A stored element that cannot be converted is still the document's: it lands without a
// shape, in its place, placed by its stored transform when that is usable, and the page
// hears of it as it is stored.
TEST_F(SceneElementAdderTest, AStoredElementThatCannotBeConvertedLandsWithoutAShape) {
  const glm::mat4 moved = glm::translate(glm::mat4(1.0f), glm::vec3(7, -3, 0));
  proto::AffineTransform stored_moved;
  util::WriteToProto(&stored_moved, moved);
  proto::AffineTransform flat;  // Zero scales: not invertible.
  flat.set_scale_x(0);
  flat.set_scale_y(0);
  proto::AffineTransform huge;  // Finite scales without a finite determinant.
  // Each scale fits a float, whose limit is about 3.4e38, but their product in the determinant is
  // 2e19 * 2e19 = 4e38 and overflows.
  huge.set_scale_x(2e19f);
  huge.set_scale_y(2e19f);
  struct Case {
    const char* name;
    const proto::AffineTransform* transform;  // Null: none stored.
    glm::mat4 placed;
  };
  const Case kCases[] = {
      {"stored transform", &stored_moved, moved},
      {"no transform", nullptr, glm::mat4(1.0f)},
      {"transform not invertible", &flat, glm::mat4(1.0f)},
      {"transform without a finite determinant", &huge, glm::mat4(1.0f)},
  };
  // Serves as the element the cases below are inserted under, so it stays last in the list and
  // each new one takes the place just before it.
  Push("top");
  runner_.RunAll();
  const ElementId top = graph_->UuidToElementId("top");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto stored = std::make_shared<proto::ElementBundle>();
    stored->set_uuid(c.name);
    stored->mutable_element()->mutable_stroke()->add_lods()->set_ctm_blob("not a mesh");
    if (c.transform != nullptr) *stored->mutable_transform() = *c.transform;
    element_listener_->added.clear();
    auto adder = std::make_shared<SceneElementAdder>(
        std::make_unique<FakeConverter>(false, &converts_, stored), graph_,
        SourceDetails::FromHost(1), c.name, top);
    runner_.PushTask(adder);
    LogCapture capture;
    runner_.RunAll();
    // After the transform reader's own refusal, if any.
    const Strings errors = capture.Messages(orel::base::kError);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(),
              std::string("element ") + c.name + " cannot be drawn: it is kept without a shape");
    const ElementId id = graph_->UuidToElementId(c.name);
    EXPECT_TRUE(graph_->IsShapeless(id));
    EXPECT_EQ(Ids()[Ids().size() - 2], id);  // Directly below "top".
    EXPECT_EQ(graph_->GetElementMetadata(id).transform, c.placed);
    ASSERT_EQ(element_listener_->added.size(), 1u);
    const proto::ElementBundle& reported = element_listener_->added[0].bundle;
    EXPECT_EQ(reported.uuid(), c.name);
    // Reported as it is stored, whatever the scene places it with.
    EXPECT_EQ(reported.element().SerializeAsString(), stored->element().SerializeAsString());
    EXPECT_EQ(reported.transform().SerializeAsString(), stored->transform().SerializeAsString());
  }
  // Removed before it lands, it is dropped as any element is.
  auto stored = std::make_shared<proto::ElementBundle>();
  stored->mutable_element()->mutable_stroke();
  auto adder = std::make_shared<SceneElementAdder>(
      std::make_unique<FakeConverter>(false, &converts_, stored), graph_,
      SourceDetails::FromHost(1), "gone", ElementId());
  runner_.PushTask(adder);
  graph_->RemoveElements(adder->element_id(), SourceDetails::FromHost(1));
  // Clears the last case's report, so an empty list below speaks for "gone" alone.
  element_listener_->added.clear();
  runner_.RunAll();
  EXPECT_FALSE(graph_->IsKnownId(adder->element_id()));
  EXPECT_TRUE(element_listener_->added.empty());
}

}  // namespace
}  // namespace corvane
