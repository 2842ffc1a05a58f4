/*
 * Checks how the scene graph keeps its elements: an id is reserved for a uuid, may gather state
 * while pending, enters the z-order when added, and leaves both the order and the uuid map when
 * removed. The fixture's `log_` holds the calls that listeners, the index factory and the notifier
 * receive, so comparing it whole checks their order as well as their presence. A `LogCapture`
 * holds the graph's own warnings and errors separately. Serials start from 1 in the fixture's
 * graph, and many expected strings spell them out, so an extra `Reserve` or `Add` early in a test
 * shifts the numbers after it.
 */
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/graph/scene_graph.h"
#include "test_support/scene_graph_fixture.h"
#include "engine/util/random.h"
#include "glm/gtc/matrix_transform.hpp"
#include "gtest/gtest.h"
#include "test_support/death_check.h"
#include "test_support/log_capture.h"

namespace corvane {
namespace {

using ::corvane::testing::LogCapture;
using ::corvane::testing::MakeLine;
using ::corvane::testing::MakeSerialized;
using ::corvane::testing::SceneGraphTest;
using Strings = std::vector<std::string>;

using SceneGraphStoreTest = SceneGraphTest;

// A serial is used up when it is reserved, not when it is added. "u1" gets 1 and "u2" gets 2; once
// 1 has been added and removed, adding "u1" again gives 3, so an old id cannot come to mean a
// newer element.
TEST_F(SceneGraphStoreTest, IdsRunFromOneAndAreNeverReused) {
  const ElementId first = Reserve("u1");
  // The word is not the bare serial: serial 1 gives word 5, while `ToString` prints the serial
  // alone.
  EXPECT_EQ(first.Word(), 5u);
  EXPECT_EQ(first.ToString(), "1");
  const ElementId second = Reserve("u2");  // The first was never added.
  EXPECT_EQ(second.ToString(), "2");

  AddReserved(first, "u1");
  graph_->RemoveElements(first, SourceDetails::FromEngine());
  const ElementId again = Add("u1");
  EXPECT_EQ(again.ToString(), "3");
  EXPECT_FALSE(graph_->IsKnownId(first));
  EXPECT_EQ(graph_->UuidToElementId("u1"), again);
}

// One uuid maps to one id at a time. A second reservation returns false, logs an error and leaves
// the first mapping intact in both directions.
TEST_F(SceneGraphStoreTest, ReservingAMappedUuidFails) {
  const ElementId id = Reserve("u1");
  LogCapture log;
  // Starts as a valid id, so the check below proves that a failed reservation overwrites it with
  // the invalid id instead of leaving it untouched.
  ElementId out = id;
  EXPECT_FALSE(graph_->GetNextPolyId("u1", &out));
  EXPECT_EQ(out, ElementId());
  EXPECT_EQ(log.Messages(orel::base::kError), Strings{"attempting to remap uuid u1 to a new poly"});
  EXPECT_EQ(graph_->UuidToElementId("u1"), id);
  EXPECT_EQ(graph_->ElementIdToUuid(id), "u1");
}

// Each case breaks one precondition of `AddStroke` and expects exactly one error and no call to
// any listener. The serials in the messages follow from the setup: 1 is in the scene, 2 is pending
// and 3 is reserved for the empty uuid.
TEST_F(SceneGraphStoreTest, RefusedAdditions) {
  const ElementId in_scene = Add("in-scene");
  const ElementId pending = Reserve("pending");
  const ElementId empty_uuid = Reserve("");
  const ElementId unmapped(ElementId::kPoly, 99);
  struct Case {
    std::string name;
    std::unique_ptr<ProcessedLine> line;
    std::unique_ptr<SerializedElement> serialized;
    std::string error;
  };
  std::vector<Case> cases;
  cases.push_back({"repeat add", MakeLine(in_scene), MakeSerialized("in-scene", in_scene),
                   "Got a repeat add for the same UUID = in-scene"});
  cases.push_back({"invalid id", MakeLine(ElementId()), MakeSerialized("x", ElementId()),
                   "Attempting to add an invalid id!"});
  // The id itself is valid here. The empty uuid alone gets the addition refused, with the same
  // message as an invalid id.
  cases.push_back({"empty uuid", MakeLine(empty_uuid), MakeSerialized("", empty_uuid),
                   "Attempting to add an invalid id!"});
  // Id 2 is reserved for "pending", so it may not arrive under another uuid. The next case is the
  // reverse: id 99 has no mapping, but the uuid it brings already belongs to id 2.
  cases.push_back({"id mapped elsewhere", MakeLine(pending), MakeSerialized("other", pending),
                   "Attempting to remap id 2 to uuid other! (id already mapped)"});
  cases.push_back({"uuid mapped elsewhere", MakeLine(unmapped),
                   MakeSerialized("pending", unmapped),
                   "Attempting to remap id 99 to uuid pending! (uuid already mapped)"});
  // The uuid agrees with the reservation of id 2, so only the disagreement between the line's id
  // and the serialized element's id is left to refuse.
  cases.push_back({"ids differ", MakeLine(pending),
                   MakeSerialized("pending", ElementId(ElementId::kPoly, 3)),
                   "line id 2 doesn't match serializedLine id 3"});
  cases.push_back({"no line", nullptr, MakeSerialized("pending", pending), "bad args to addStroke"});
  cases.push_back({"no levels", MakeLine(pending, {}), MakeSerialized("pending", pending),
                   "bad args to addStroke"});
  cases.push_back({"no serialized", MakeLine(pending), nullptr, "bad args to addStroke"});
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    // Drops what adding "in-scene" recorded, so the empty log below shows that a refusal comes
    // before even the `PreElementAdded` call.
    log_.clear();
    graph_->AddStroke(std::move(c.line), std::move(c.serialized), ElementId());
    EXPECT_EQ(log.Messages(orel::base::kError), Strings{c.error});
    EXPECT_TRUE(log_.empty());
  }
  {
    LogCapture log;
    // The serialized element is required here too: without a shape, it is what brings the uuid.
    graph_->AddShapeless(pending, glm::mat4(1.0f), nullptr, ElementId());
    EXPECT_EQ(log.Messages(orel::base::kError), Strings{"bad args to addShapeless"});
  }
  // The reservations survive the refusals.
  EXPECT_TRUE(graph_->IsKnownId(pending));
  EXPECT_TRUE(graph_->IsKnownId(empty_uuid));
  EXPECT_FALSE(graph_->IsElementInScene(pending));
  EXPECT_EQ(Ids(), std::vector<ElementId>{in_scene});
}

// Listeners hear of an element twice. At `PreElementAdded` the id is known but not yet in the
// scene; at `OnElementAdded` it has its index, its mesh and its place in the z-order. The outside
// notifier comes last, when the element is complete.
TEST_F(SceneGraphStoreTest, AdditionCallOrder) {
  const ElementId id = Reserve("u1");
  const glm::mat4 t = glm::translate(glm::mat4(1.0f), glm::vec3(3, 4, 0));
  AddReserved(id, "u1", rect(0, 0, 1, 1), t);
  EXPECT_EQ(log_, (Strings{"PreElementAdded 1 u1 known=1 in_scene=0", "CreateIndex 1",
                           "OnElementAdded 1 in_scene=1 z=0 mesh=1", "ElementAdded u1"}));
  ASSERT_EQ(recorder_.pre_added_transforms.size(), 1u);
  // The transform is already handed over in the early call, before the element is in the scene.
  EXPECT_EQ(recorder_.pre_added_transforms[0], t);
  ASSERT_EQ(element_listener_->added.size(), 1u);
  EXPECT_EQ(element_listener_->added[0].below_uuid, "");
  EXPECT_EQ(element_listener_->added[0].source.origin(), proto::SourceDetails::ENGINE);
  EXPECT_EQ(graph_->GetElementMetadata(id).attributes, ElementAttributes());
}

// An addition may name the element it goes below. With the invalid id it goes on top silently;
// with an id that has no place in the z-order, pending or unknown, it also goes on top, but with
// an error.
TEST_F(SceneGraphStoreTest, BelowPlacement) {
  const ElementId a = Add("a");
  const ElementId b = Add("b");
  const ElementId pending = Reserve("pending");
  LogCapture log;
  const ElementId on_top = Add("top", rect(0, 0, 1, 1), glm::mat4(1.0f), ElementId());
  EXPECT_TRUE(log.Messages().empty());
  const ElementId below_pending = Add("bp", rect(0, 0, 1, 1), glm::mat4(1.0f), pending);
  const ElementId below_unknown =
      Add("bu", rect(0, 0, 1, 1), glm::mat4(1.0f), ElementId(ElementId::kPoly, 50));
  EXPECT_EQ(log.Messages(orel::base::kError),
            (Strings{"request to add below id 3, but it was not found",
                     "request to add below id 50, but it was not found"}));
  const ElementId bottom = Add("bottom", rect(0, 0, 1, 1), glm::mat4(1.0f), a);
  const ElementId middle = Add("middle", rect(0, 0, 1, 1), glm::mat4(1.0f), b);
  // Bottom first. The first five additions leave a, b, top, bp, bu; then "bottom" slips in
  // directly below a, and "middle" directly below b, which puts it above a.
  EXPECT_EQ(Ids(), (std::vector<ElementId>{bottom, a, middle, b, on_top, below_pending,
                                            below_unknown}));
  // The notifier never names the element above.
  for (const auto& added : element_listener_->added) EXPECT_EQ(added.below_uuid, "");
}

// State set on a reserved id is kept until the element arrives, and it wins over what the line
// brings: the scale by 2 stays and the line's move to (9, 9) is ignored.
TEST_F(SceneGraphStoreTest, StateSetWhilePendingSurvivesTheAddition) {
  const ElementId id = Reserve("u1");
  const glm::mat4 pending_transform = glm::scale(glm::mat4(1.0f), glm::vec3(2, 2, 1));
  graph_->TransformElements(std::vector<ElementId>{id}, std::vector<glm::mat4>{pending_transform},
                            SourceDetails::FromEngine());
  graph_->SetElementVisibility(id, kVisibilityManipulated);
  EXPECT_TRUE(log_.empty());  // Pending ids make no records.
  AddReserved(id, "u1", rect(0, 0, 1, 1), glm::translate(glm::mat4(1.0f), glm::vec3(9, 9, 0)));
  const ElementMetadata m = graph_->GetElementMetadata(id);
  EXPECT_EQ(m.transform, pending_transform);
  EXPECT_EQ(m.visibility, kVisibilityManipulated);

  // Without a stored transform the line's is used.
  const glm::mat4 line_transform = glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, 0));
  const ElementId other = Add("u2", rect(0, 0, 1, 1), line_transform);
  EXPECT_EQ(graph_->GetElementMetadata(other).transform, line_transform);
}

// A removal list is worked through in order, and bad entries are skipped without stopping the
// rest. From {3, 40, 1, 3}, ids 3 and 1 leave; 40 was never known, and the second 3 is no longer
// known when its turn comes, so both are warned about.
TEST_F(SceneGraphStoreTest, RemovalLists) {
  const ElementId a = Add("a");
  const ElementId b = Add("b");
  const ElementId c = Add("c");
  log_.clear();
  LogCapture log;
  const ElementId unknown(ElementId::kPoly, 40);
  graph_->RemoveElements(std::vector<ElementId>{c, unknown, a, c}, SourceDetails::FromEngine());
  EXPECT_EQ(log.Messages(orel::base::kWarning),
            (Strings{"looking for id 40, but it was not found", "40 is NOT a known id",
                     "looking for id 3, but it was not found", "3 is NOT a known id"}));
  // One call each for the whole batch, with the ids in the order they were asked for and the
  // repeat left out.
  EXPECT_EQ(log_, (Strings{"OnElementsRemoved [3 1]", "ElementsRemoved"}));
  ASSERT_EQ(element_listener_->removed.size(), 1u);
  const auto& removed = element_listener_->removed[0].removed;
  ASSERT_EQ(removed.uuids_size(), 2);
  // The uuids are reported although the mappings are gone after the removal, so they have to be
  // collected before the entries are erased.
  EXPECT_EQ(removed.uuids(0), "c");
  EXPECT_EQ(removed.uuids(1), "a");
  EXPECT_EQ(Ids(), std::vector<ElementId>{b});

  // Only unknown ids: the listeners still hear of it, the notifier does not.
  log_.clear();
  graph_->RemoveElements(std::vector<ElementId>{unknown}, SourceDetails::FromEngine());
  EXPECT_EQ(log_, Strings{"OnElementsRemoved []"});
}

TEST_F(SceneGraphStoreTest, APendingIdLeavesSilentlyTowardTheOutside) {
  // Removed on its own, or with an element of the scene: the listeners hear of the
  // pending id (its adder drops it), the notifier only of what was reported added.
  const ElementId a = Add("a");
  const ElementId pending = Reserve("p");
  log_.clear();
  LogCapture log;
  // Nothing is warned about: a pending id counts as known, so removing it is an ordinary request.
  graph_->RemoveElements(pending, SourceDetails::FromEngine());
  EXPECT_TRUE(log.Messages(orel::base::kWarning).empty());
  EXPECT_TRUE(log.Messages(orel::base::kError).empty());
  EXPECT_EQ(log_, Strings{"OnElementsRemoved [2]"});
  EXPECT_TRUE(element_listener_->removed.empty());
  EXPECT_FALSE(graph_->IsKnownId(pending));
  EXPECT_EQ(graph_->UuidToElementId("p"), ElementId());  // Free again.

  log.Clear();
  // The same uuid gets a new serial, 3, which is why the listeners hear [3 1] below while the
  // notifier names only "a".
  const ElementId again = Reserve("p");
  log_.clear();
  graph_->RemoveElements(std::vector<ElementId>{again, a}, SourceDetails::FromEngine());
  EXPECT_TRUE(log.Messages(orel::base::kWarning).empty());
  EXPECT_TRUE(log.Messages(orel::base::kError).empty());
  EXPECT_EQ(log_, (Strings{"OnElementsRemoved [3 1]", "ElementsRemoved"}));
  ASSERT_EQ(element_listener_->removed.size(), 1u);
  ASSERT_EQ(element_listener_->removed[0].removed.uuids_size(), 1);
  EXPECT_EQ(element_listener_->removed[0].removed.uuids(0), "a");
  EXPECT_TRUE(Ids().empty());
}

// Clearing the scene drops reservations along with placed elements. The listeners get both ids,
// but the notifier gets only the uuid of the element that had been added.
TEST_F(SceneGraphStoreTest, RemoveAllIncludesPendingIds) {
  const ElementId a = Add("a");
  const ElementId pending = Reserve("p");
  log_.clear();
  LogCapture log;
  graph_->RemoveAllElements(SourceDetails::FromEngine());
  // A pending id has no meshes and no place in the z-order to give up.
  EXPECT_TRUE(log.Messages(orel::base::kWarning).empty());
  EXPECT_TRUE(log.Messages(orel::base::kError).empty());
  ASSERT_EQ(log_.size(), 2u);
  // The order of the ids is left open when everything is removed, so both orders pass. Code that
  // listens should not rely on either.
  EXPECT_TRUE(log_[0] == "OnElementsRemoved [1 2]" || log_[0] == "OnElementsRemoved [2 1]")
      << log_[0];
  ASSERT_EQ(element_listener_->removed.size(), 1u);
  ASSERT_EQ(element_listener_->removed[0].removed.uuids_size(), 1);
  EXPECT_EQ(element_listener_->removed[0].removed.uuids(0), "a");
  EXPECT_FALSE(graph_->IsKnownId(a));
  EXPECT_FALSE(graph_->IsKnownId(pending));

  // An empty scene: one empty notification and nothing else.
  log_.clear();
  graph_->RemoveAllElements(SourceDetails::FromEngine());
  EXPECT_EQ(log_, Strings{"OnElementsRemoved []"});
}

// Sets a visibility and a color that differ from the answers expected after removal, so that an
// entry left behind in any per-element table would show in the lookups below.
TEST_F(SceneGraphStoreTest, RemovalErasesEveryPerElementEntry) {
  const ElementId id = Add("a");
  graph_->SetElementVisibility(id, kVisibilityNone);
  graph_->SetColor(id, glm::vec4(1, 0, 0, 1), SourceDetails::FromEngine());
  graph_->RemoveElements(id, SourceDetails::FromEngine());
  // A lingering visibility entry of 0 would hide the id from every query.
  EXPECT_TRUE(graph_->IsElementVisible(id, kVisibilityAll));
  LogCapture log;
  EXPECT_EQ(graph_->GetColor(id), glm::vec4(0, 0, 0, 0));
  EXPECT_EQ(graph_->GetElementMetadata(id).id, ElementId());
  EXPECT_FALSE(graph_->element_index()->Contains(id));
}

// Failed lookups return the invalid id, an empty uuid or false. The last two functions warn only
// when their second argument asks for it.
TEST_F(SceneGraphStoreTest, LookupWarnings) {
  LogCapture log;
  EXPECT_EQ(graph_->UuidToElementId(""), ElementId());
  EXPECT_EQ(graph_->ElementIdToUuid(ElementId()), "");
  EXPECT_FALSE(graph_->IsKnownId(ElementId(ElementId::kPoly, 8), true));
  EXPECT_FALSE(graph_->IsElementInScene(ElementId(ElementId::kPoly, 9), true));
  // The same miss as above without the flag. It adds no fifth message to the list below.
  EXPECT_FALSE(graph_->IsKnownId(ElementId(ElementId::kPoly, 8)));
  EXPECT_EQ(log.Messages(orel::base::kWarning),
            (Strings{"Attempting to find the ElementId corresponding to uuid , but no mapping "
                     "was found. (Did you call getNext*Id(uuid)?",
                     "Attempting to find the uuid corresponding to ElementId 0, but no mapping "
                     "was found.",
                     "looking for id 8, but it was not found",
                     "attempted operation on id 9, but it was not found"}));
}

// The graph hands its own raw pointer to the factory when it is built and replaces it with null
// when it is destroyed, so a factory that outlives the graph does not keep a dangling pointer.
TEST_F(SceneGraphStoreTest, RegistersWithTheFactoryAndLeavesSilently) {
  auto factory = std::make_shared<::corvane::testing::FakeSpatialIndexFactory>();
  auto listener = std::make_shared<::corvane::testing::RecordingElementListener>();
  auto graph = std::make_unique<SceneGraph>(nullptr, listener, factory);
  ASSERT_EQ(factory->set_scene_graph_calls(), std::vector<SceneGraph*>{graph.get()});
  ElementId id;
  ASSERT_TRUE(graph->GetNextPolyId("u", &id));
  graph->AddStroke(MakeLine(id), MakeSerialized("u", id), ElementId());
  std::vector<std::string> log;
  ::corvane::testing::RecordingSceneGraphListener recorder(&log);
  // Attached after the element was added, so the log can only hold what the destruction sends. The
  // graph is destroyed while the recorder is still alive.
  graph->AddListener(&recorder);
  graph.reset();
  // The first entry is compared with itself, because `graph` is null by now; its value was checked
  // right after construction. What counts here is that exactly one more call followed, with null.
  EXPECT_EQ(factory->set_scene_graph_calls(),
            (std::vector<SceneGraph*>{factory->set_scene_graph_calls()[0], nullptr}));
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(listener->removed.size(), 0u);
}

// Each call builds a new graph, whose generator takes its node from the global random engine.
// Seeding with the same number twice therefore gives the same node, and going on without a new
// seed gives a different one.
TEST_F(SceneGraphStoreTest, UuidNodeComesFromTheSeededRandomEngine) {
  auto make_uuid = [this] {
    SceneGraph graph(nullptr, element_listener_, factory_);
    return graph.GetUUIDGenerator()->GenerateUUID();
  };
  SeedRandom(1234);
  const std::string a = make_uuid();
  SeedRandom(1234);
  const std::string b = make_uuid();
  ASSERT_EQ(a.size(), 36u);
  // A uuid's text is 36 characters in groups of 8, 4, 4, 4 and 12, so the node starts at 8 + 4 + 4
  // + 4 and four dashes, which is 24. The other groups are not compared.
  EXPECT_EQ(a.substr(24), b.substr(24));  // The node.
  EXPECT_NE(make_uuid().substr(24), a.substr(24));
}

using SceneGraphStoreDeathTest = SceneGraphTest;

// The largest serial handed out is `kSerialLimit - 1`, and it still reads back with its serial and
// kind intact. The next request would reach the limit itself, and the check fails instead.
TEST_F(SceneGraphStoreDeathTest, SerialsStopBeforeTheyWouldAlias) {
  graph_->SetNextSerialForTesting(SceneGraph::kSerialLimit - 1);
  const ElementId last = Reserve("last");
  EXPECT_EQ(last.Serial(), SceneGraph::kSerialLimit - 1);
  EXPECT_EQ(last.Kind(), ElementId::kPoly);
  ElementId out;
  EXPECT_EXPECT_FAILS(graph_->GetNextPolyId("one-too-many", &out), "n < kSerialLimit");
}

TEST_F(SceneGraphStoreDeathTest, OnlyPolyElementsCanBeRemoved) {
  // An id that was never reserved is taken as it comes; one of another kind cannot leave.
  const ElementId other_kind(2, 5);
  // Accepted without a reservation because neither the id nor the uuid is mapped to anything else.
  // Compare the refused cases above, where one of the two was taken.
  graph_->AddStroke(MakeLine(other_kind), MakeSerialized("odd", other_kind), ElementId());
  ASSERT_TRUE(graph_->IsElementInScene(other_kind));
  // The kind is checked on removal, not on addition, and a wrong one is fatal. The 5 in the
  // message is the id's serial; its kind is 2.
  EXPECT_FATAL(graph_->RemoveElements(other_kind, SourceDetails::FromEngine()),
               ::corvane::testing::Literal("Can't handle elements this type! (5) in "
                                           "RemoveElementInternal"));
}

// An element without a shape (stored data that could not be converted) holds its place
// and its uuid, is announced, moved and removed as any element is, but is drawn by
// nothing, found by no query and left out of every bounds.
TEST_F(SceneGraphStoreTest, AShapelessElementKeepsItsPlaceButIsNeverFoundOrMeasured) {
  const ElementId a = Add("a", rect(0, 0, 1, 1));
  // Covers x from 4 to 5, so with "a" the scene spans (0, 0) to (5, 1). The blank element stands
  // far outside at (-50, -50), where it would visibly stretch the bounds if it were counted.
  const ElementId b =
      Add("b", rect(0, 0, 1, 1), glm::translate(glm::mat4(1.0f), glm::vec3(4, 0, 0)));
  const ElementId blank = Reserve("blank");
  const glm::mat4 placed = glm::translate(glm::mat4(1.0f), glm::vec3(-50, -50, 0));
  log_.clear();
  graph_->AddShapeless(blank, placed, MakeSerialized("blank", blank), b);
  // Unlike a stroke's addition, there is no `CreateIndex` call and no mesh. It does get z=1,
  // directly below "b".
  EXPECT_EQ(log_, (Strings{"PreElementAdded 3 blank known=1 in_scene=0",
                           "OnElementAdded 3 in_scene=1 z=1 mesh=0", "ElementAdded blank"}));
  EXPECT_EQ(Ids(), (std::vector<ElementId>{a, blank, b}));
  EXPECT_TRUE(graph_->IsShapeless(blank));
  EXPECT_FALSE(graph_->IsShapeless(a));
  EXPECT_EQ(graph_->GetElementMetadata(blank).transform, placed);

  // Neither the place it stands (its transform's origin) nor the whole plane finds it.
  const rect scene(0, 0, 5, 1);
  EXPECT_EQ(graph_->GetSceneBounds(), scene);
  EXPECT_EQ(graph_->GetBounds({blank}), rect());
  for (const RegionQuery& query :
       {RegionQuery::Around(glm::vec2(-50, -50), 2), RegionQuery::Around(glm::vec2(0, 0), 1e6f)}) {
    std::vector<ElementId> found;
    graph_->ElementsInRegion(query, &found);
    EXPECT_EQ(std::count(found.begin(), found.end(), blank), 0);
    ElementId top;
    // The wide query may well find a top element, so a true result is fine as long as it is not
    // the blank one.
    EXPECT_FALSE(graph_->TopElementInRegion(query, &top) && top == blank);
  }

  // Moved, it stays out of every bounds; an element can still go below it.
  graph_->TransformElements(std::vector<ElementId>{blank},
                            std::vector<glm::mat4>{glm::mat4(1.0f)}, SourceDetails::FromEngine());
  EXPECT_EQ(graph_->GetElementMetadata(blank).transform, glm::mat4(1.0f));
  EXPECT_EQ(graph_->GetSceneBounds(), scene);
  // The blank element still serves as an anchor in the z-order: the new one lands directly beneath
  // it, between "a" and "blank".
  const ElementId under = Add("under", rect(0, 0, 1, 1), glm::mat4(1.0f), blank);
  EXPECT_EQ(Ids(), (std::vector<ElementId>{a, under, blank, b}));

  log_.clear();
  graph_->RemoveElements(blank, SourceDetails::FromEngine());
  // The notifier hears of this removal, unlike that of a pending id, because the blank element had
  // been announced as added.
  EXPECT_EQ(log_, (Strings{"OnElementsRemoved [3]", "ElementsRemoved"}));
  EXPECT_EQ(element_listener_->removed.back().removed.uuids(0), "blank");
  EXPECT_FALSE(graph_->IsShapeless(blank));
  EXPECT_EQ(Ids(), (std::vector<ElementId>{a, under, b}));
  // Its uuid is free again.
  EXPECT_EQ(graph_->UuidToElementId("blank"), ElementId());
}

}  // namespace
}  // namespace corvane
