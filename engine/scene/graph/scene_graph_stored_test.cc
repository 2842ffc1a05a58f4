// Stored transforms in the scene: an element read from storage is placed, moved and told
// to the document so that a load of what the document holds puts it where the scene
// shows it, bit for bit; an element whose transform cannot place it is held without a
// shape until one does; and the question a door asks is the one the scene asks.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/processing/element_converters/bundle_proto_converter.h"
#include "engine/processing/element_converters/mesh_converter.h"
#include "engine/scene/data/common/element_data_test_util.h"
#include "engine/scene/data/common/serialized_element.h"
#include "engine/scene/graph/scene_graph.h"
#include "engine/util/proto/serialize.h"
#include "glm/gtc/matrix_transform.hpp"
#include "gtest/gtest.h"
#include "test_support/engine_fixture.h"
#include "test_support/log_capture.h"
#include "test_support/scene_builders.h"
#include "test_support/scene_graph_fixture.h"

namespace corvane {
namespace {

using ::corvane::testing::MakeSerialized;
using ::corvane::testing::SceneGraphTest;

proto::AffineTransform Transform(float tx, float ty, float sx, float sy, float rotation) {
  proto::AffineTransform t;
  t.set_tx(tx);
  t.set_ty(ty);
  t.set_scale_x(sx);
  t.set_scale_y(sy);
  t.set_rotation(rotation);
  return t;
}

// A stroke as the document stores it, under `transform`.
proto::ElementBundle StoredStroke(const std::string& uuid, const proto::AffineTransform& transform) {
  std::unique_ptr<ProcessedLine> line =
      MeshConverter(SolidColored, testing::Ribbon(6), ElementAttributes())
          .Convert(ElementId(ElementId::kPoly, 1));
  CallbackFlags flags;
  flags.any = flags.flag_1 = true;
  SerializedElement serialized(uuid, line->id, SourceDetails::FromEngine(), flags);
  Serialize(&serialized, *line);
  proto::ElementBundle bundle = *serialized.bundle;
  *bundle.mutable_transform() = transform;
  return bundle;
}

// A filled 20 x 10 rectangle path as the document stores it, under `transform`. Its
// normalised square is twice its height, so its mesh's unpacking has a translation.
proto::ElementBundle StoredPath(const std::string& uuid, const proto::AffineTransform& transform) {
  proto::ElementBundle bundle = testing::SquareBundle(uuid, 20, 30);
  proto::Path* path = bundle.mutable_element()->mutable_path();
  path->clear_segment_args();
  for (double v : {20, 30, 40, 30, 40, 40, 20, 40}) path->add_segment_args(v);
  *bundle.mutable_transform() = transform;
  return bundle;
}

// Where a fresh load of `bundle` under `transform` places it; false when it cannot.
bool LoadPlacement(proto::ElementBundle bundle, const proto::AffineTransform& transform,
                   glm::mat4* out) {
  *bundle.mutable_transform() = transform;
  std::unique_ptr<ProcessedLine> line =
      BundleProtoConverter(bundle).Convert(ElementId(ElementId::kPoly, 1));
  if (line == nullptr || !IsUsableTransform(line->transform)) return false;
  *out = line->transform;
  return true;
}

// The largest scale a stored transform can have and still be usable: the element's own
// unpacking, which a load applies to it, stretches a little further and places nothing.
proto::AffineTransform LargestUsableScale() {
  float lo = 1e18f;
  float hi = 1e20f;
  for (int i = 0; i < 80; ++i) {
    const float mid = lo + (hi - lo) / 2;
    glm::mat4 m;
    if (util::ReadUsableTransform(Transform(0, 0, mid, mid, 0), &m)) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return Transform(0, 0, lo, lo, 0);
}

class SceneGraphStoredTest : public SceneGraphTest {
 protected:
  // Converts and adds the stored bundle as a load does.
  ElementId Load(const proto::ElementBundle& bundle) {
    const ElementId id = Reserve(bundle.uuid());
    std::unique_ptr<ProcessedLine> line = BundleProtoConverter(bundle).Convert(id);
    EXPECT_NE(line, nullptr);
    if (line != nullptr) graph_->AddStroke(std::move(line), MakeSerialized(bundle.uuid(), id), {});
    return id;
  }
  void Relay(ElementId id, const proto::AffineTransform& stored) {
    graph_->PlaceAsStored({id}, {StoredTransform::Read(stored)}, SourceDetails::FromHost(0));
  }
  void Move(const std::vector<ElementId>& ids, const std::vector<glm::mat4>& matrices) {
    graph_->TransformElements(ids, matrices, SourceDetails::FromEngine());
  }
  glm::mat4 Shown(ElementId id) const { return graph_->GetElementMetadata(id).transform; }
  // The transform the document last heard for the element at position i of the batch.
  proto::AffineTransform Told(int i = 0) const {
    return element_listener_->mutated.back().mutation.transforms(i);
  }
  bool Found(ElementId id) {
    std::vector<ElementId> found;
    graph_->ElementsInRegion(RegionQuery::Around(glm::vec2(0, 0), 1e7f), &found);
    return std::find(found.begin(), found.end(), id) != found.end();
  }
};

// A stroke's own stored transform, sent back, moves nothing; an engine move is told in a
// form whose load places the stroke where the scene shows it, and a translation moves
// only the stored translation, so that moves and reloads repeated keep the stored scale.
TEST_F(SceneGraphStoredTest, AStrokesStoredTransformRoundTrips) {
  const struct {
    const char* name;
    proto::AffineTransform stored;
  } kCases[] = {
      {"turned and scaled", Transform(31.5f, -7.25f, 0.0591956f, 0.0591956f, 0.3f)},
      {"mirrored", Transform(-4, 12, -0.25f, 0.5f, -1.1f)},
      {"the identity", Transform(0, 0, 1, 1, 0)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const proto::ElementBundle bundle = StoredStroke(std::string("s-") + c.name, c.stored);
    const ElementId id = Load(bundle);
    ASSERT_TRUE(graph_->ReadsStoredTransforms(id));
    glm::mat4 loaded;
    ASSERT_TRUE(LoadPlacement(bundle, c.stored, &loaded));
    EXPECT_EQ(Shown(id), loaded);

    // Its own stored transform, relayed, leaves it where it is.
    Relay(id, c.stored);
    EXPECT_EQ(Shown(id), loaded);

    // A translation: the stored scale and turn keep their bits, only tx and ty move, and
    // the stroke stands where a load of the told form puts it.
    Move({id}, {glm::translate(glm::mat4(1.0f), glm::vec3(5.5f, -3, 0)) * Shown(id)});
    proto::AffineTransform told = Told();
    EXPECT_EQ(told.scale_x(), c.stored.scale_x());
    EXPECT_EQ(told.scale_y(), c.stored.scale_y());
    EXPECT_EQ(told.rotation(), c.stored.rotation());
    EXPECT_NE(told.tx(), c.stored.tx());
    glm::mat4 reloaded;
    ASSERT_TRUE(LoadPlacement(bundle, told, &reloaded));
    EXPECT_EQ(Shown(id), reloaded);

    // Moved away and back, round after round: the stored scale never grows.
    for (int round = 0; round < 5; ++round) {
      const glm::mat4 away = glm::translate(glm::mat4(1.0f), glm::vec3(40, 20, 0));
      Move({id}, {away * Shown(id)});
      Move({id}, {glm::inverse(away) * Shown(id)});
      EXPECT_EQ(Told().scale_x(), c.stored.scale_x());
      EXPECT_EQ(Told().scale_y(), c.stored.scale_y());
    }

    // A turn is told as a new stored form, which loads where the scene shows the stroke.
    Move({id}, {glm::rotate(glm::mat4(1.0f), 0.7f, glm::vec3(0, 0, 1)) * Shown(id)});
    told = Told();
    ASSERT_TRUE(LoadPlacement(bundle, told, &reloaded));
    EXPECT_EQ(Shown(id), reloaded);
    // And the told form, sent back, moves nothing.
    const glm::mat4 turned = Shown(id);
    Relay(id, told);
    EXPECT_EQ(Shown(id), turned);
  }
}

// A path reads stored transforms as its load does too, its own frame included.
TEST_F(SceneGraphStoredTest, APathsStoredTransformRoundTrips) {
  const proto::ElementBundle bundle = StoredPath("p", Transform(0, 0, 1, 1, 0));
  const ElementId id = Load(bundle);
  glm::mat4 own;
  ASSERT_TRUE(LoadPlacement(bundle, bundle.transform(), &own));
  EXPECT_EQ(Shown(id), own);
  Move({id}, {glm::translate(glm::mat4(1.0f), glm::vec3(2, 9, 0)) * Shown(id)});
  glm::mat4 reloaded;
  ASSERT_TRUE(LoadPlacement(bundle, Told(), &reloaded));
  EXPECT_EQ(Shown(id), reloaded);
  Relay(id, Transform(0, 0, 1, 1, 0));
  EXPECT_EQ(Shown(id), own);
}

// An element whose transform cannot place it is held without a shape, at the identity, as
// a load holds it, and takes its shape (drawn, found, bounded) from a transform that places
// it; a relay of one that places nothing takes it away again. An element whose data cannot
// be drawn stays without a shape whatever transform it gets.
TEST_F(SceneGraphStoredTest, ShapeFollowsTheTransform) {
  const proto::AffineTransform huge = LargestUsableScale();
  const proto::AffineTransform placing = Transform(30, 20, 0.05f, 0.05f, 0);
  const proto::AffineTransform nothing = Transform(0, 0, 0, 1, 0);  // Places nothing.
  const struct {
    const char* name;
    proto::ElementBundle bundle;
    bool own_frame_for_nothing;  // A path stands in its own frame; a stroke nowhere.
  } kCases[] = {
      {"path", StoredPath("path", huge), true},
      {"stroke", StoredStroke("stroke", huge), false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    testing::LogCapture log;
    glm::mat4 unused;
    ASSERT_FALSE(LoadPlacement(c.bundle, huge, &unused));
    const ElementId id = Load(c.bundle);
    EXPECT_TRUE(graph_->IsShapeless(id));
    EXPECT_TRUE(graph_->IsUnplaced(id));
    EXPECT_EQ(Shown(id), glm::mat4(1.0f));
    OptimizedMesh* mesh = nullptr;
    EXPECT_FALSE(graph_->GetMesh(id, Camera(), &mesh));
    EXPECT_FALSE(Found(id));

    Relay(id, placing);
    EXPECT_FALSE(graph_->IsShapeless(id));
    glm::mat4 loaded;
    ASSERT_TRUE(LoadPlacement(c.bundle, placing, &loaded));
    EXPECT_EQ(Shown(id), loaded);
    EXPECT_TRUE(graph_->GetMesh(id, Camera(), &mesh));
    EXPECT_TRUE(Found(id));
    EXPECT_GT(graph_->GetBounds({id}).Area(), 0.0f);

    Relay(id, huge);
    EXPECT_TRUE(graph_->IsShapeless(id));
    EXPECT_EQ(Shown(id), glm::mat4(1.0f));
    EXPECT_FALSE(Found(id));

    Relay(id, placing);
    Relay(id, nothing);
    EXPECT_EQ(graph_->IsShapeless(id), !c.own_frame_for_nothing);
    if (c.own_frame_for_nothing) {
      ASSERT_TRUE(LoadPlacement(c.bundle, nothing, &loaded));
      EXPECT_EQ(Shown(id), loaded);
    }
  }

  // Shapeless by its data: a usable transform places it, and it stays shapeless.
  const ElementId blank = Reserve("blank");
  const proto::AffineTransform stored = placing;
  graph_->AddShapeless(blank, glm::mat4(1.0f), MakeSerialized("blank", blank), {}, &stored);
  Relay(blank, Transform(1, 2, 3, 3, 0));
  EXPECT_TRUE(graph_->IsShapeless(blank));
  EXPECT_FALSE(graph_->IsUnplaced(blank));
  glm::mat4 expected;
  ASSERT_TRUE(util::ReadUsableTransform(Transform(1, 2, 3, 3, 0), &expected));
  EXPECT_EQ(Shown(blank), expected);
}

// The door's question is the scene's: CanPlaceAsStored says yes exactly when the relay
// leaves the element with its shape, and an engine change that cannot be stored and
// placed is refused whole, before anything changes or is told.
TEST_F(SceneGraphStoredTest, TheDoorAsksWhatTheSceneAsks) {
  const proto::AffineTransform kTransforms[] = {
      Transform(30, 20, 0.05f, 0.05f, 0), Transform(0, 0, 1, 1, 0),
      Transform(0, 0, 1e18f, 1e18f, 0),   Transform(0, 0, 6e17f, 6e17f, 0),
      Transform(3e38f, 0, 1, 1, 0),       Transform(0, 0, 1.8e19f, 1.8e19f, 0.5f),
      Transform(0, 0, 0, 1, 0),           LargestUsableScale(),
  };
  int next = 0;
  for (const bool stroke : {false, true}) {
    for (const proto::AffineTransform& t : kTransforms) {
      SCOPED_TRACE(std::string(stroke ? "stroke" : "path") + " under " + t.DebugString());
      const std::string uuid = "e" + std::to_string(next++);
      const proto::AffineTransform start = Transform(1, 1, 1, 1, 0);
      const ElementId id =
          Load(stroke ? StoredStroke(uuid, start) : StoredPath(uuid, start));
      const bool door = graph_->CanPlaceAsStored(id, StoredTransform::Read(t));
      Relay(id, t);
      EXPECT_EQ(door, !graph_->IsShapeless(id));
    }
  }

  const ElementId a = Load(StoredPath("a", Transform(0, 0, 1, 1, 0)));
  const ElementId b = Load(StoredStroke("b", Transform(0, 0, 0.06f, 0.06f, 0)));
  const glm::mat4 a_before = Shown(a);
  const glm::mat4 b_before = Shown(b);
  const size_t told = element_listener_->mutated.size();
  const glm::mat4 blow_up = glm::scale(glm::mat4(1.0f), glm::vec3(1e30f, 1e30f, 1));
  EXPECT_FALSE(graph_->CanPlaceMoved(b, blow_up * b_before));
  testing::LogCapture log;
  Move({a, b}, {glm::translate(glm::mat4(1.0f), glm::vec3(4, 4, 0)) * a_before,
                blow_up * b_before});
  EXPECT_EQ(Shown(a), a_before);
  EXPECT_EQ(Shown(b), b_before);
  EXPECT_EQ(element_listener_->mutated.size(), told);
  ASSERT_EQ(log.Messages(orel::base::kError).size(), 1u);
}

}  // namespace
}  // namespace corvane
