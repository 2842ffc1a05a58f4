/*
 * Changes elements through the scene graph's batch calls (transforms, colours, visibility, spatial
 * indices) and checks the stored state and who hears of it. The fixture supplies the graph, a
 * recorder for engine-internal records, an outward element listener, and log_, one ordered list of
 * the notifications both receive. Adding elements also writes to log_, so tests that compare it
 * whole clear it after their set-up. Captured log messages show which ids or matrices were
 * refused.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/scene/graph/scene_graph.h"
#include "test_support/scene_graph_fixture.h"
#include "gtest/gtest.h"
#include "test_support/log_capture.h"

namespace corvane {
namespace {

using ::corvane::testing::LogCapture;
using ::corvane::testing::MakeTriangleMesh;
using ::corvane::testing::RectIndex;
using ::corvane::testing::SceneGraphTest;
using Strings = std::vector<std::string>;

// The offset lands in column 3 and the rest stays the identity, so small whole numbers are stored
// exactly and matrices can be compared with EXPECT_EQ.
glm::mat4 Translation(float x, float y) {
  return glm::translate(glm::mat4(1.0f), glm::vec3(x, y, 0));
}

using SceneGraphMutationTest = SceneGraphTest;

// The ids are passed as c, a, b, not in the order they were added, so the checks prove that
// records and the outward message follow the argument order. The internal receiver hears of the
// batch before the outward one.
TEST_F(SceneGraphMutationTest, OneBatchOneNotificationPerReceiver) {
  const ElementId a = Add("a");
  const ElementId b = Add("b");
  const ElementId c = Add("c");
  log_.clear();
  graph_->TransformElements(std::vector<ElementId>{c, a, b},
                            std::vector<glm::mat4>{Translation(3, 0), Translation(1, 0),
                                                   Translation(2, 0)},
                            SourceDetails::FromEngine());
  EXPECT_EQ(log_, (Strings{"OnElementsMutated 3", "ElementsMutated"}));
  ASSERT_EQ(recorder_.mutations.size(), 1u);
  const auto& records = recorder_.mutations[0];
  ASSERT_EQ(records.size(), 3u);
  const std::vector<ElementId> order = {c, a, b};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(records[i].type, kTransform);
    EXPECT_EQ(records[i].after.id, order[i]);
    EXPECT_EQ(records[i].before.transform, glm::mat4(1.0f));
  }
  EXPECT_EQ(records[0].after.transform, Translation(3, 0));
  const auto& message = element_listener_->mutated.at(0).mutation;
  ASSERT_EQ(message.uuids_size(), 3);
  EXPECT_EQ(message.uuids(0), "c");
  EXPECT_EQ(message.uuids(2), "b");
  EXPECT_EQ(message.transforms_size(), 3);
}

// A matrix belongs to the position of its id in the argument, and an unknown id still uses up its
// position. Id 70 takes Translation(7, 0), so a gets Translation(1, 1); counting only known ids
// would give a the first matrix.
TEST_F(SceneGraphMutationTest, PositionsCountUnknownIds) {
  const ElementId a = Add("a");
  LogCapture log;
  graph_->TransformElements(std::vector<ElementId>{ElementId(ElementId::kPoly, 70), a},
                            std::vector<glm::mat4>{Translation(7, 0), Translation(1, 1)},
                            SourceDetails::FromEngine());
  EXPECT_EQ(log.Messages(orel::base::kWarning),
            Strings{"looking for id 70, but it was not found"});
  EXPECT_EQ(graph_->GetElementMetadata(a).transform, Translation(1, 1));

  // The batch core itself: the function is not called for the unknown id.
  std::vector<uint32_t> positions;
  // The ids may come in any container that can be walked, here a set. Its single id is at position
  // 0.
  graph_->MutateElements(
      std::unordered_set<ElementId>{a},
      [&positions](ElementId, uint32_t i) {
        positions.push_back(i);
        return kVisibility;
      },
      SourceDetails::EngineInternal());
  EXPECT_EQ(positions, std::vector<uint32_t>{0});
}

// Each record reads its before state when its own turn comes, not once for the batch. The second
// record therefore starts at Translation(1, 0), where the first one ended.
TEST_F(SceneGraphMutationTest, AnIdListedTwiceMakesTwoChainedRecords) {
  const ElementId a = Add("a");
  graph_->TransformElements(std::vector<ElementId>{a, a},
                            std::vector<glm::mat4>{Translation(1, 0), Translation(2, 0)},
                            SourceDetails::FromEngine());
  ASSERT_EQ(recorder_.mutations.at(0).size(), 2u);
  const auto& r = recorder_.mutations[0];
  EXPECT_EQ(r[0].after.transform, Translation(1, 0));
  EXPECT_EQ(r[1].before.transform, r[0].after.transform);
  EXPECT_EQ(r[1].after.transform, Translation(2, 0));
}

// The source decides how far a refusal reaches: one bad matrix stops a whole FromEngine batch,
// while an EngineInternal batch skips just the bad pair. The element with the bad matrix keeps its
// last valid transform, here Translation(5, 5).
TEST_F(SceneGraphMutationTest, RefusedTransformsKeepTheOldOne) {
  const ElementId a = Add("a");
  const ElementId b = Add("b");
  graph_->TransformElements(std::vector<ElementId>{a}, std::vector<glm::mat4>{Translation(5, 5)},
                            SourceDetails::FromEngine());
  log_.clear();
  recorder_.mutations.clear();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  glm::mat4 with_nan = Translation(1, 1);
  with_nan[3][0] = nan;
  glm::mat4 with_inf(1.0f);
  with_inf[0][0] = inf;
  // The second matrix has no zero scale, but its x and y columns (1, 1) and (2, 2) are parallel: 1
  // * 2 - 1 * 2 gives determinant 0. The last two fail on a single entry that is not finite.
  const struct {
    std::string name;
    glm::mat4 m;
  } bad[] = {
      {"zero scale", glm::scale(glm::mat4(1.0f), glm::vec3(0, 2, 1))},
      {"collapsed to a line", glm::mat4(glm::vec4(1, 1, 0, 0), glm::vec4(2, 2, 0, 0),
                                        glm::vec4(0, 0, 1, 0), glm::vec4(0, 0, 0, 1))},
      {"NaN", with_nan},
      {"infinite", with_inf},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    // A change the document hears of is refused whole: b stays too.
    graph_->TransformElements(std::vector<ElementId>{a, b},
                              std::vector<glm::mat4>{c.m, Translation(0, 7)},
                              SourceDetails::FromEngine());
    EXPECT_EQ(graph_->GetElementMetadata(b).transform, glm::mat4(1.0f));
    // An animation frame: the valid pair after the refused one keeps its pairing.
    graph_->TransformElements(std::vector<ElementId>{a, b},
                              std::vector<glm::mat4>{c.m, Translation(0, 9)},
                              SourceDetails::EngineInternal());
    // One error for each of the two calls above. The id is 1 because a was the first element
    // added.
    EXPECT_EQ(log.Messages(orel::base::kError),
              Strings(2, "refusing transform of id 1: the matrix is not finite and invertible"));
    EXPECT_EQ(graph_->GetElementMetadata(a).transform, Translation(5, 5));
    EXPECT_EQ(graph_->GetElementMetadata(b).transform, Translation(0, 9));
    // Puts b back at the identity, which the first check of the next case expects.
    graph_->TransformElements(std::vector<ElementId>{b}, std::vector<glm::mat4>{glm::mat4(1.0f)},
                              SourceDetails::EngineInternal());
    // The inverse stays usable: the element is still hit where it is.
    RegionQuery query;
    // The small region lies inside a's square once that is moved by (5, 5). Hit testing goes
    // through the inverse, so a bad inverse would make this miss.
    query.region = rect(5.2f, 5.2f, 5.3f, 5.3f);
    EXPECT_TRUE(graph_->IsElementInRegion(a, query));
  }
  // Only b's changes were announced.
  for (const auto& batch : recorder_.mutations) {
    // A refused batch sends nothing, not even an empty record list, so each batch here comes from
    // one of the two internal calls that moved b.
    ASSERT_EQ(batch.size(), 1u);
    EXPECT_EQ(batch[0].after.id, b);
  }

  // The same rule one level down: a failed Set keeps the earlier matrix and its inverse together,
  // and a failed first Set leaves no entry for the id.
  ElementTransforms transforms;
  LogCapture log;
  EXPECT_TRUE(transforms.Set(a, Translation(1, 2)));
  EXPECT_FALSE(transforms.Set(a, bad[0].m));
  EXPECT_EQ(transforms.Transform(a), Translation(1, 2));
  EXPECT_EQ(transforms.InverseTransform(a), Translation(-1, -2));
  EXPECT_FALSE(transforms.Set(b, bad[2].m));
  EXPECT_FALSE(transforms.Contains(b));
}

// A line whose own transform cannot place it could be neither drawn nor hit: the element
// goes in all the same, without a shape, at the identity and in the place it was given
// while pending, and is announced; nothing of it stays pending.
TEST_F(SceneGraphMutationTest, AnElementItsTransformCannotPlaceGoesInWithoutAShape) {
  const float kNaN = std::numeric_limits<float>::quiet_NaN();
  // 2e19 * 2e19 is 4e38, above the largest float of about 3.4e38, so the determinant overflows to
  // infinity.
  const float kHuge = 2e19f;  // Finite, but the determinant is not.
  const struct {
    const char* name;
    glm::mat4 m;
  } kCases[] = {
      {"flat", glm::scale(glm::mat4(1.0f), glm::vec3(1, 0, 1))},
      {"not a number", glm::translate(glm::mat4(1.0f), glm::vec3(kNaN, 0, 0))},
      {"no finite determinant", glm::scale(glm::mat4(1.0f), glm::vec3(kHuge, kHuge, 1))},
  };
  const ElementId top = Add("top");
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const ElementId id = Reserve(c.name);
    // The place is given while the element is still pending. LandingBelow later picks it up
    // although the add itself names no element to go below.
    ASSERT_TRUE(graph_->PlacePending(id, top));
    log_.clear();
    LogCapture log;
    AddReserved(id, c.name, rect(0, 0, 1, 1), c.m, graph_->LandingBelow(id, ElementId()));
    EXPECT_EQ(log.Messages(orel::base::kError),
              Strings{"element " + std::string(c.name) +
                      " cannot be placed: it is kept without a shape"});
    EXPECT_EQ(log_.back(), "ElementAdded " + std::string(c.name));
    EXPECT_TRUE(graph_->IsShapeless(id));
    EXPECT_FALSE(graph_->pending_additions()->IsPlaced(id));
    EXPECT_EQ(graph_->GetElementMetadata(id).transform, glm::mat4(1.0f));
    std::vector<ElementId> found;
    // The region reaches far around the origin, where the element's rectangle lies, and still does
    // not list it: without a shape there is nothing to hit.
    graph_->ElementsInRegion(RegionQuery::Around(glm::vec2(0, 0), 1e6f), &found);
    EXPECT_EQ(std::count(found.begin(), found.end(), id), 0);
    EXPECT_EQ(Ids().back(), top);
    // Each case lands directly below top, and so above the elements of the earlier cases.
    EXPECT_EQ(Ids()[Ids().size() - 2], id);
  }
}

// The lengths are compared before anything is touched: no transform changes, no index is taken out
// of the caller's vector, and no notification is sent.
TEST_F(SceneGraphMutationTest, RangesOfDifferentLengthsAreRefused) {
  const ElementId a = Add("a");
  const ElementId b = Add("b");
  log_.clear();
  LogCapture log;
  graph_->TransformElements(std::vector<ElementId>{a, b}, std::vector<glm::mat4>{Translation(1, 1)},
                            SourceDetails::FromEngine());
  std::vector<std::shared_ptr<spatial::SpatialIndex>> one = {
      std::make_shared<RectIndex>(rect(0, 0, 2, 2))};
  graph_->SetSpatialIndices(std::vector<ElementId>{a, b}, one);
  EXPECT_EQ(log.Messages(orel::base::kError),
            (Strings{"TransformElements: refusing 2 ids with 1 matrices",
                     "SetSpatialIndices: refusing 2 ids with 1 indices"}));
  EXPECT_TRUE(log_.empty());
  EXPECT_NE(one[0], nullptr);
  EXPECT_EQ(graph_->GetElementMetadata(a).transform, glm::mat4(1.0f));
}

// The new colour is stored as multiplier 0 and addend color, so mesh colour * 0 + color gives
// exactly color whatever the mesh holds.
TEST_F(SceneGraphMutationTest, ColorReplacesTheMeshColourAndIsNotReported) {
  const ElementId a = Add("a");
  log_.clear();
  const glm::vec4 color(0.2f, 0.4f, 0.6f, 1.0f);
  graph_->SetColor(a, color, SourceDetails::FromEngine());
  EXPECT_EQ(log_, Strings{"OnElementsMutated 1"});  // Nothing goes outward.
  const ElementMutationInfo& r = recorder_.mutations.at(0).at(0);
  EXPECT_EQ(r.type, kColor);
  EXPECT_EQ(r.before.color, ElementColor());
  EXPECT_EQ(r.after.color.multiplier, glm::vec4(0, 0, 0, 0));
  EXPECT_EQ(r.after.color.addend, color);
  EXPECT_EQ(graph_->GetColor(a), color);
}

TEST_F(SceneGraphMutationTest, GetColorCases) {
  const ElementId plain = Add("plain");
  // The first level of a test line is red 0.1.
  EXPECT_EQ(graph_->GetColor(plain), glm::vec4(0.1f, 0, 0, 1));

  // A zero multiplier answers the addend without looking for the element.
  const ElementId pending = Reserve("pending");
  graph_->SetColor(pending, glm::vec4(0.5f, 0.5f, 0, 1), SourceDetails::FromEngine());
  EXPECT_EQ(graph_->GetColor(pending), glm::vec4(0.5f, 0.5f, 0, 1));

  LogCapture log;
  // An unknown id has neither a stored colour nor a mesh to read, so the answer is all zeros with
  // a warning.
  EXPECT_EQ(graph_->GetColor(ElementId(ElementId::kPoly, 60)), glm::vec4(0, 0, 0, 0));
  EXPECT_EQ(log.Messages(orel::base::kWarning),
            Strings{"attempted operation on id 60, but it was not found"});
}

// The output string is written only on success. The image gets its textured mesh by replacing the
// first mesh of an ordinary test line before the line is handed over.
TEST_F(SceneGraphMutationTest, TextureUriOnlyForTexturedMeshes) {
  const ElementId stroke = Add("stroke");
  const ElementId image = Reserve("image");
  auto line = ::corvane::testing::MakeLine(image);
  line->meshes[0] = MakeTriangleMesh(glm::vec4(1), Textured, "tex://img");
  graph_->AddStroke(std::move(line), ::corvane::testing::MakeSerialized("image", image),
                    ElementId());
  std::string uri = "untouched";
  EXPECT_FALSE(graph_->GetTextureUri(stroke, &uri));
  EXPECT_EQ(uri, "untouched");
  EXPECT_TRUE(graph_->GetTextureUri(image, &uri));
  EXPECT_EQ(uri, "tex://img");
  LogCapture log;
  EXPECT_FALSE(graph_->GetTextureUri(Reserve("pending"), &uri));
  EXPECT_EQ(log.Messages(orel::base::kWarning).size(), 1u);
}

TEST_F(SceneGraphMutationTest, VisibilityBatchesAreInternal) {
  const ElementId a = Add("a");
  log_.clear();
  graph_->SetElementVisibility(a, kVisibilityAll);
  EXPECT_EQ(log_, Strings{"OnElementsMutated 1"});  // Same value, still a record.
  const ElementMutationInfo& r = recorder_.mutations.at(0).at(0);
  EXPECT_EQ(r.type, kVisibility);
  EXPECT_EQ(r.before.visibility, kVisibilityAll);
  EXPECT_EQ(r.after.visibility, kVisibilityAll);
  // Visibility changes reach the engine's own listeners but are not reported outward.
  EXPECT_TRUE(element_listener_->mutated.empty());
}

TEST_F(SceneGraphMutationTest, MetadataOfUnknownAndUntouchedElements) {
  LogCapture log;
  const ElementMetadata unknown = graph_->GetElementMetadata(ElementId(ElementId::kPoly, 5));
  // The id and its uuid are looked up separately, so one call logs two messages. The result is a
  // default record whose visibility is kVisibilityNone, unlike the kVisibilityAll of a newly added
  // element.
  EXPECT_EQ(log.Messages(), (Strings{"looking for id 5, but it was not found", "5 id not known id"}));
  EXPECT_EQ(unknown.id, ElementId());
  EXPECT_EQ(unknown.uuid, "");
  EXPECT_EQ(unknown.visibility, kVisibilityNone);

  const ElementId a = Add("a");
  const ElementMetadata m = graph_->GetElementMetadata(a);
  EXPECT_EQ(m.id, a);
  EXPECT_EQ(m.uuid, "a");
  EXPECT_EQ(m.visibility, kVisibilityAll);
  EXPECT_EQ(m.color, ElementColor());
}

// Accepted indices are moved out of the caller's vector, so a null entry marks the one that was
// used. Positions count every id: a is second and takes the 6 by 6 index.
TEST_F(SceneGraphMutationTest, SpatialIndicesMoveOnlyForElementsInTheScene) {
  const ElementId a = Add("a");
  const ElementId pending = Reserve("pending");
  const ElementId unknown(ElementId::kPoly, 80);
  log_.clear();
  std::vector<std::shared_ptr<spatial::SpatialIndex>> indices = {
      std::make_shared<RectIndex>(rect(0, 0, 5, 5)), std::make_shared<RectIndex>(rect(0, 0, 6, 6)),
      std::make_shared<RectIndex>(rect(0, 0, 7, 7))};
  LogCapture log;
  graph_->SetSpatialIndices(std::vector<ElementId>{unknown, a, pending}, indices);
  EXPECT_NE(indices[0], nullptr);
  EXPECT_EQ(indices[1], nullptr);
  EXPECT_NE(indices[2], nullptr);  // The pending element is skipped.
  EXPECT_EQ(log_, Strings{"OnElementsMutated 1"});
  EXPECT_EQ(recorder_.mutations.at(0).at(0).type, kSpatialIndex);
  EXPECT_EQ(graph_->GetBounds({a}), rect(0, 0, 6, 6));
  EXPECT_TRUE(element_listener_->mutated.empty());

  // The pending element still arrives normally, with the factory's index.
  AddReserved(pending, "pending", rect(0, 0, 2, 2));
  // The skipped index must leave no trace under the pending id. Otherwise the later add could pass
  // for a repeat, or show bounds of 7 by 7 instead of 2 by 2.
  EXPECT_TRUE(graph_->IsElementInScene(pending));
  EXPECT_EQ(graph_->GetBounds({pending}), rect(0, 0, 2, 2));
  EXPECT_FALSE(log.Contains("Got a repeat add for the same UUID = pending"));

  // The new index replaces the old one, so the bounds shrink from 6 by 6 to 3 by 3 rather than
  // growing as a union.
  graph_->SetSpatialIndex(a, std::make_shared<RectIndex>(rect(0, 0, 3, 3)));
  EXPECT_EQ(graph_->GetBounds({a}), rect(0, 0, 3, 3));
}

}  // namespace
}  // namespace corvane
