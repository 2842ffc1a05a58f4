/*
 * Feeds document notifications to the scene helper of a whole running engine and checks what
 * reaches the scene, the page settings, the host's log and the error log. Page properties are read
 * back straight after the call, while an added element is pending until frames are drawn, so tests
 * draw before they look for it. Some tests leave an element pending on purpose, to change or
 * remove it before it lands. Two table tests build a new engine for each case; the border table
 * instead carries its state from row to row.
 */
#include "engine/scene/unsafe_scene_helper.h"

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/camera/camera.h"
#include "engine/processing/element_converters/bundle_proto_converter.h"
#include "engine/processing/runner/task_runner.h"
#include "engine/rendering/gl_managers/background_state.h"
#include "engine/rendering/gl_managers/gl_resource_manager.h"
#include "engine/rendering/grid_manager.h"
#include "engine/scene/data/common/processed_line.h"
#include "engine/scene/graph/scene_graph.h"
#include "engine/scene/page/page_border.h"
#include "engine/scene/page/page_bounds.h"
#include "engine/scene/root_controller.h"
#include "engine/util/proto/serialize.h"
#include "engine/util/stringprintf.h"
#include "proto/document.pb.h"
#include "test_support/engine_fixture.h"
#include "test_support/log_capture.h"

namespace corvane {
namespace {

using testing::EngineFixture;
using testing::Rect;
using testing::LogCapture;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

proto::SourceDetails Source(proto::SourceDetails::Origin origin) {
  proto::SourceDetails s;
  s.set_origin(origin);
  return s;
}
// Under this origin the helper applies a change; the same calls under kEngine leave the scene and
// the page settings as they were.
const proto::SourceDetails kHost = Source(proto::SourceDetails::HOST);
const proto::SourceDetails kEngine = Source(proto::SourceDetails::ENGINE);

// Counts the removal reports of the scene.
class RemovalCounter : public SceneGraphListener {
 public:
  void OnElementAdded(SceneGraph*, ElementId) override {}
  // Stores the size of each report rather than a running total, so one report of two elements,
  // {2}, can be told from two reports of one, {1, 1}.
  void OnElementsRemoved(SceneGraph*, const std::vector<ElementId>& removed) override {
    reports.push_back(removed.size());
  }
  void OnElementsMutated(SceneGraph*, const std::vector<ElementMutationInfo>&) override {}
  std::vector<size_t> reports;
};

// Holds one engine per test and a plain pointer to its helper. The root controller owns that
// helper, so the pointer is good only as long as the current `fixture_`: a test that replaces the
// fixture must fetch `helper_` again before using it.
class UnsafeSceneHelperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fixture_ = std::make_unique<EngineFixture>(200, 150, 72);
    ASSERT_TRUE(fixture_->IsValid());
    helper_ = fixture_->engine().root_controller()->scene_helper();
  }
  void TearDown() override { fixture_.reset(); }

  template <typename T>
  std::shared_ptr<T> Get() {
    // Asks the engine of the current fixture, so a service fetched before the fixture was replaced
    // belongs to the old engine.
    return fixture_->engine().GetService<T>();
  }
  glm::mat4 TransformOf(const std::string& uuid) {
    std::shared_ptr<SceneGraph> scene = Get<SceneGraph>();
    return scene->GetElementMetadata(scene->UuidToElementId(uuid)).transform;
  }

  std::unique_ptr<EngineFixture> fixture_;
  UnsafeSceneHelper* helper_ = nullptr;
};

TEST_F(UnsafeSceneHelperTest, ChangesOfTheEngineItselfAreIgnored) {
  LogCapture log;
  helper_->ElementAdded(testing::SquareBundle("aaaa-0001", 0, 0), "", kEngine);
  helper_->PageBoundsChanged(Rect(0, 0, 100, 100), kEngine);
  proto::GridInfo grid;
  grid.set_uri("g");
  helper_->GridChanged(grid, kEngine);
  proto::Border border;
  border.set_uri("b");
  helper_->BorderChanged(border, kEngine);
  // Ignored changes leave no message at all, unlike the unreadable origin in the next test, which
  // is logged.
  EXPECT_TRUE(log.Messages().empty());
  // The condition never holds, so drawing runs to its limit. That gives an element accepted by
  // mistake the chance to land before the scene is counted.
  fixture_->DrawUntil([] { return false; }, 5);
  EXPECT_EQ(fixture_->SceneElementCount(), 0u);
  EXPECT_FALSE(Get<PageBounds>()->HasBounds());
  EXPECT_FALSE(Get<GridManager>()->HasGrid());
  EXPECT_FALSE(Get<PageBorder>()->HasBorder());
}

TEST_F(UnsafeSceneHelperTest, UnreadableSourceIsDroppedNotFatal) {
  LogCapture log;
  // Neither a host change nor an engine change as far as the helper can read it: an addition, a
  // page property and a removal with this origin are dropped alike, and the engine goes on
  // running.
  const proto::SourceDetails internal = Source(proto::SourceDetails::ENGINE_INTERNAL);
  helper_->ElementAdded(testing::SquareBundle("aaaa-0001", 0, 0), "", internal);
  helper_->PageBoundsChanged(Rect(0, 0, 100, 100), internal);
  proto::ElementIdList removed;
  removed.add_uuids("aaaa-0001");
  helper_->ElementsRemoved(removed, internal);
  EXPECT_TRUE(
      log.Contains("Dropping a document notification whose source details cannot be read."));
  fixture_->DrawUntil([] { return false; }, 5);
  EXPECT_EQ(fixture_->SceneElementCount(), 0u);
  EXPECT_FALSE(Get<PageBounds>()->HasBounds());
}

// A filled rectangle path, 200 by 100, stored under `transform`: its mesh is packed again
// after the path is normalised, so its stored transforms and its scene transforms differ.
proto::ElementBundle RectanglePath(const std::string& uuid, float y,
                                   const proto::AffineTransform& transform) {
  // Only the coordinates are replaced below; what else the square's path holds is kept, so the new
  // list must go on describing four corners.
  proto::ElementBundle bundle = testing::SquareBundle(uuid, 0, y);
  proto::Path* path = bundle.mutable_element()->mutable_path();
  path->clear_segment_args();
  // Corners as x, y pairs, going round the rectangle. With y = 150 they are (100, 250), (300,
  // 250), (300, 350) and (100, 350), so `y` moves the path itself and not its stored transform.
  for (double v : {100.0, 100.0 + y, 300.0, 100.0 + y, 300.0, 200.0 + y, 100.0, 200.0 + y}) {
    path->add_segment_args(v);
  }
  *bundle.mutable_transform() = transform;
  return bundle;
}

// Scales x only. A `scale` of 0 therefore flattens the element to no width, and NaN or infinity
// makes the matrix unusable, while the y scale stays 1.
proto::AffineTransform Transform(float tx, float scale) {
  proto::AffineTransform t;
  t.set_tx(tx);
  t.set_scale_x(scale);
  t.set_scale_y(1);
  return t;
}

// Where a load of the stored bundle places its element.
glm::mat4 LoadedPlacement(const proto::ElementBundle& bundle) {
  // The id is made up, since only the resulting transform is read. A bundle that does not convert
  // yields the identity.
  std::unique_ptr<ProcessedLine> line =
      BundleProtoConverter(bundle).Convert(ElementId(ElementId::kPoly, 1));
  return line != nullptr ? line->transform : glm::mat4(1.0f);
}

// Each transform of a relayed batch places its element where a load of the same stored
// element would: a path's stored transform places its normalised coordinates, the stored
// identity and a transform that places nothing its own frame, and one element's
// transform leaves the others' as they are. A pending element reads its transform as it
// lands.
TEST_F(UnsafeSceneHelperTest, EachRelayedTransformPlacesItsElementAsALoadWould) {
  const proto::AffineTransform identity = Transform(0, 1);
  helper_->ElementAdded(RectanglePath("aaaa-0001", 0, identity), "", kHost);
  helper_->ElementAdded(RectanglePath("aaaa-0002", 150, identity), "", kHost);
  ASSERT_TRUE(fixture_->DrawUntilSceneHas(2));
  // The frame that the second element gets from its stored identity. It is the expected placement
  // in each round below, where its new transform is refused.
  const glm::mat4 own_frame = TransformOf("aaaa-0002");
  ASSERT_EQ(own_frame, LoadedPlacement(RectanglePath("aaaa-0002", 150, identity)));
  // Both elements travel in one batch, paired by position: transforms(0) belongs to uuids(0). The
  // first transform is good and must apply even though the second, with an x scale of 0, NaN or
  // infinity, is not.
  for (float bad : {0.0f, kNaN, kInf}) {
    SCOPED_TRACE(bad);
    proto::ElementMutation m;
    m.add_uuids("aaaa-0001");
    *m.add_transforms() = Transform(5, 1);
    m.add_uuids("aaaa-0002");
    *m.add_transforms() = Transform(30, bad);
    LogCapture log;
    helper_->ElementsMutated(m, kHost);
    // The expected value comes from converting the same path with the transform just sent, not
    // from that transform itself, because the converter normalises the coordinates and the two
    // matrices differ.
    EXPECT_EQ(TransformOf("aaaa-0001"), LoadedPlacement(RectanglePath("aaaa-0001", 0, m.transforms(0))));
    EXPECT_EQ(TransformOf("aaaa-0002"), own_frame);
    EXPECT_TRUE(log.Contains(
        "element aaaa-0002: its stored transform places nothing; it stands where a load puts it"));
  }
  // Sending the stored identity must undo the shift by 5 and bring back the placement of a first
  // load, which for a path is not the identity matrix.
  proto::ElementMutation back;
  back.add_uuids("aaaa-0001");
  *back.add_transforms() = identity;
  helper_->ElementsMutated(back, kHost);
  EXPECT_EQ(TransformOf("aaaa-0001"), LoadedPlacement(RectanglePath("aaaa-0001", 0, identity)));

  // Moved while it is still pending, and again after it lands.
  helper_->ElementAdded(RectanglePath("aaaa-0003", 300, identity), "", kHost);
  // No frame is drawn between the addition and this change, so there is no element in the scene to
  // move yet; the new transform has to be kept for the landing.
  proto::ElementMutation pending;
  pending.add_uuids("aaaa-0003");
  *pending.add_transforms() = Transform(7, 2);
  helper_->ElementsMutated(pending, kHost);
  ASSERT_TRUE(fixture_->DrawUntilSceneHas(3));
  EXPECT_EQ(TransformOf("aaaa-0003"), LoadedPlacement(RectanglePath("aaaa-0003", 300, pending.transforms(0))));
  *pending.mutable_transforms(0) = identity;
  // The same message with the identity, now for an element in the scene. It shows that the
  // transform kept while pending does not stick.
  helper_->ElementsMutated(pending, kHost);
  EXPECT_EQ(TransformOf("aaaa-0003"), LoadedPlacement(RectanglePath("aaaa-0003", 300, identity)));
}

TEST_F(UnsafeSceneHelperTest, AddAndRemoveOneByOne) {
  LogCapture log;
  proto::ElementBundle no_transform = testing::SquareBundle("aaaa-0003", 0, 0);
  // A bundle without a transform fails validation and never becomes pending, so the scene is
  // expected to reach two elements and not three.
  no_transform.clear_transform();
  helper_->ElementAdded(no_transform, "", kHost);
  EXPECT_TRUE(log.Contains("Unable to validate proto."));
  helper_->ElementAdded(testing::SquareBundle("aaaa-0001", 0, 0), "", kHost);
  helper_->ElementAdded(testing::SquareBundle("aaaa-0002", 20, 0), "", kHost);
  ASSERT_TRUE(fixture_->DrawUntilSceneHas(2));
  RemovalCounter counter;
  Get<SceneGraph>()->AddListener(&counter);
  proto::ElementIdList removed;
  removed.add_uuids("aaaa-0001");
  removed.add_uuids("aaaa-0002");
  helper_->ElementsRemoved(removed, kHost);
  // Read without drawing a frame first: the removal reaches the listeners within the call, with
  // both elements in one report.
  EXPECT_EQ(counter.reports, (std::vector<size_t>{2}));
  EXPECT_EQ(fixture_->SceneElementCount(), 0u);
  // The counter is a local that dies before TearDown destroys the engine, so the scene must not
  // keep a pointer to it.
  Get<SceneGraph>()->RemoveListener(&counter);
}

// Records the ids of each removal report of the scene.
class RemovalBatches : public SceneGraphListener {
 public:
  void OnElementAdded(SceneGraph*, ElementId) override {}
  void OnElementsRemoved(SceneGraph*, const std::vector<ElementId>& removed) override {
    batches.push_back(removed);
  }
  void OnElementsMutated(SceneGraph*, const std::vector<ElementMutationInfo>&) override {}
  std::vector<std::vector<ElementId>> batches;
};

// A removal the document relays reaches the scene's listeners as one batch of the known
// ids, pending ones included, in the document's order; unknown and repeated uuids are
// skipped. The page does not hear of it, unless it asked to hear the document's changes:
// then each uuid goes alone and the page hears one report per element of the scene.
TEST_F(UnsafeSceneHelperTest, ARelayedRemovalReachesTheSceneAsOneBatch) {
  // `batches` is what scene listeners receive, `page` what the host is told. When the page
  // listens, the unknown uuid and the repeated one each show up as an empty batch, because each
  // uuid is handled alone. The pending aaaa-0004 has a batch but no page entry, since it was never
  // in the scene.
  const struct {
    bool page_hears;
    std::vector<std::vector<std::string>> batches;
    std::vector<std::string> page;
  } cases[] = {
      {false, {{"aaaa-0003", "aaaa-0001", "aaaa-0004"}}, {}},
      {true,
       {{"aaaa-0003"}, {}, {"aaaa-0001"}, {}, {"aaaa-0004"}},
       {"ElementsRemoved aaaa-0003", "ElementsRemoved aaaa-0001"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page_hears ? "the page hears the document's changes" : "by default");
    // The old engine is gone before the next one is built, and `helper_` is fetched anew because
    // it pointed into the old one.
    fixture_.reset();
    fixture_ = std::make_unique<EngineFixture>(200, 150, 72);
    ASSERT_TRUE(fixture_->IsValid());
    helper_ = fixture_->engine().root_controller()->scene_helper();
    std::shared_ptr<SceneGraph> graph = Get<SceneGraph>();
    for (int i = 1; i <= 3; ++i) {
      helper_->ElementAdded(testing::SquareBundle(StringPrintf("aaaa-%04d", i), 20.0f * i, 0), "",
                            kHost);
    }
    ASSERT_TRUE(fixture_->DrawUntilSceneHas(3));
    if (c.page_hears) {
      CallbackFlags flags;
      flags.any = flags.flag_1 = true;
      graph->GetElementNotifier()->SetCallbackFlags(SourceDetails::FromHost(0), flags);
    }
    // Still pending when it is removed.
    helper_->ElementAdded(testing::SquareBundle("aaaa-0004", 80, 0), "", kHost);
    // The ids are looked up while the elements are still known, since the listener reports ids and
    // the table names uuids. A pending element already has its id here.
    std::map<std::string, ElementId> ids;
    for (int i = 1; i <= 4; ++i) {
      const std::string uuid = StringPrintf("aaaa-%04d", i);
      ids[uuid] = graph->UuidToElementId(uuid);
    }
    // Guards the premise of the test: if aaaa-0004 had landed already, the removal of a pending
    // element would not be exercised.
    ASSERT_FALSE(graph->IsElementInScene(ids["aaaa-0004"]));
    // Drops what the host logged during the setup, so the entries compared below come from the
    // removal alone.
    fixture_->host().ClearLog();
    RemovalBatches listener;
    graph->AddListener(&listener);

    proto::ElementIdList removed;
    // In order: in the scene, unknown, in the scene, a repeat of the first, and pending. By
    // default this shrinks to one batch of 3, 1 and 4.
    for (const char* uuid : {"aaaa-0003", "zzzz-0000", "aaaa-0001", "aaaa-0003", "aaaa-0004"}) {
      removed.add_uuids(uuid);
    }
    helper_->ElementsRemoved(removed, kHost);
    graph->RemoveListener(&listener);

    std::vector<std::vector<ElementId>> expected;
    for (const std::vector<std::string>& batch : c.batches) {
      // A batch is opened before its uuids are added, so an empty list in the table becomes an
      // empty expected batch instead of vanishing.
      expected.emplace_back();
      for (const std::string& uuid : batch) expected.back().push_back(ids[uuid]);
    }
    EXPECT_EQ(listener.batches, expected);
    EXPECT_EQ(fixture_->host().Entries("ElementsRemoved"), c.page);
    // Waits for all tasks, among them the conversion started for aaaa-0004. Only then does its
    // absence show that the removal holds for an element that was pending.
    ASSERT_TRUE(fixture_->DrawUntil([] { return Task::LiveCount() == 0; }));
    std::vector<ElementId> left;
    graph->GetElementIds(kVisibilityAll, &left);
    EXPECT_EQ(left, (std::vector<ElementId>{ids["aaaa-0002"]}));
    EXPECT_FALSE(graph->IsKnownId(ids["aaaa-0004"])) << "the pending element never lands";
  }
}

// The document puts elements back with their place: below the next live element above
// them. When the changes come in one task, before any frame, that element may itself be
// pending, or leave and come back, before the element put back below it lands. Once
// idle, the scene's order is the document's, and nothing is put on top for want of the
// element it was to go below.
TEST_F(UnsafeSceneHelperTest, ElementsPutBackInOneTaskLandInTheirPlaceInTheDocument) {
  // Undo takes back the latest change first. After "-x -y", the steps "u u" put back y and then x,
  // so x is to go below a y that is still pending. In "u u -y u" that y is then removed and put
  // back once more before either can land.
  const struct {
    const char* what;
    const char* settled;  // Steps each followed by frames until the engine is idle.
    const char* one_task;  // Steps with no frame in between.
    std::vector<std::string> order;  // The expected order, bottom first.
  } cases[] = {
      // Steps: "-n" the document removes n, "u" undo, "r" redo, "i" the engine makes an
      // image rectangle (named "img").
      {"both neighbours put back", "-x -y", "u u", {"x", "y", "z"}},
      {"put back, taken away and put back again", "-x -y", "u u r r u u", {"x", "y", "z"}},
      {"the one above leaves and comes back", "-x", "u -y u", {"x", "y", "z"}},
      {"the one above leaves for good", "-x", "u -y", {"x", "z"}},
      {"the one above is pending, leaves and comes back", "-x -y", "u u -y u",
       {"x", "y", "z"}},
      {"the one above leaves while another waits on top", "-x -z", "u u -y u",
       {"x", "y", "z"}},
      {"an element of the engine lands over one put back before it", "-z", "i u",
       {"x", "y", "z", "img"}},
  };
  const std::map<std::string, std::string> uuids = {
      {"x", "aaaa-0001"}, {"y", "aaaa-0002"}, {"z", "aaaa-0003"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fixture_.reset();
    fixture_ = std::make_unique<EngineFixture>(200, 150, 72);
    ASSERT_TRUE(fixture_->IsValid());
    std::shared_ptr<Document> document = fixture_->document();
    float x = 0;
    for (const char* name : {"x", "y", "z"}) {
      // An empty second argument puts the element on top, so the three calls give the order x, y,
      // z from the bottom.
      document->Add(testing::SquareBundle(uuids.at(name), x, 0), "");
      x += 20;
    }
    // Every task (each element's conversion among them) has completed.
    auto idle = [&] { return fixture_->DrawUntil([] { return Task::LiveCount() == 0; }); };
    // Draws no frame itself, which is what keeps the steps of one string within one task. A step
    // that is not u, r or i is taken as a removal: "-y" loses its first character and y is looked
    // up, where an unknown name throws.
    auto run = [&](const std::string& steps) {
      std::istringstream words(steps);
      for (std::string step; words >> step;) {
        if (step == "u") {
          document->Undo();
        } else if (step == "r") {
          document->Redo();
        } else if (step == "i") {
          fixture_->engine().root_controller()->AddImageRect(rect::FromSides(0, 20, 10, 30),
                                                             "photo", ElementAttributes(), 0);
        } else {
          document->Remove({uuids.at(step.substr(1))});
        }
      }
    };
    ASSERT_TRUE(idle());
    // Each setup step is settled on its own, so the undo steps that follow start from a scene with
    // nothing pending.
    std::istringstream settled(c.settled);
    for (std::string step; settled >> step;) {
      run(step);
      ASSERT_TRUE(idle());
    }
    // Capturing starts after the setup, so only messages from the steps under test and their
    // landing are searched.
    LogCapture log;
    run(c.one_task);
    ASSERT_TRUE(idle());
    // The image's uuid is made by the engine and is not in the table, so a uuid that is not found
    // is named img.
    auto name_of = [&](const std::string& uuid) {
      for (const auto& entry : uuids) {
        if (entry.second == uuid) return entry.first;
      }
      return std::string("img");
    };
    std::vector<std::string> scene, alive;
    std::shared_ptr<SceneGraph> graph = Get<SceneGraph>();
    std::vector<ElementId> ids;
    graph->GetElementIds(kVisibilityAll, &ids);
    for (ElementId id : ids) scene.push_back(name_of(graph->ElementIdToUuid(id)));
    const proto::Snapshot snapshot = document->GetSnapshot(true);
    for (const proto::ElementBundle& bundle : snapshot.alive_elements()) {
      alive.push_back(name_of(bundle.uuid()));
    }
    // The document is held against the table first and the scene against the document second, so a
    // failure shows which of the two went wrong.
    EXPECT_EQ(alive, c.order);
    EXPECT_EQ(scene, alive);
    // Only errors about a missing element to go below fail the test; other errors are let through.
    for (const std::string& error : log.Messages(orel::base::kError)) {
      EXPECT_EQ(error.find("request to add below id"), std::string::npos) << error;
    }
  }
}

TEST_F(UnsafeSceneHelperTest, PageBounds) {
  std::shared_ptr<Camera> camera = Get<Camera>();
  // The window before the page has bounds. It must survive both the bounds without area and the
  // refused ones, and change with the first usable ones.
  const rect window = camera->WorldWindow();
  {
    LogCapture log;
    // A height of 0 is valid input meaning a page without bounds: the value is stored, yet the
    // camera has nothing to fit and stays put.
    helper_->PageBoundsChanged(Rect(0, 0, 50, 0), kHost);
    EXPECT_EQ(Get<PageBounds>()->Bounds(), rect::FromSides(0, 0, 50, 0));
    EXPECT_EQ(camera->WorldWindow(), window);
    EXPECT_TRUE(log.Messages().empty());
  }
  // A left side above the right one (10 > 5), an infinite side and a NaN side. Each logs exactly
  // one error and leaves the earlier bounds in place.
  for (const proto::Rect& bad : {Rect(10, 0, 5, 10), Rect(0, 0, kInf, 10), Rect(kNaN, 0, 1, 1)}) {
    LogCapture log;
    helper_->PageBoundsChanged(bad, kHost);
    EXPECT_EQ(log.Messages(orel::base::kError), std::vector<std::string>{"malformed bounds"});
    EXPECT_EQ(Get<PageBounds>()->Bounds(), rect::FromSides(0, 0, 50, 0));
  }
  {
    // Finite and in order, but too large for a camera window (a stored document can
    // hold them): the camera would be left with no usable window.
    LogCapture log;
    // The sides are within float range and in order, so the check for malformed bounds lets them
    // through and the camera's own check has to refuse them.
    helper_->PageBoundsChanged(Rect(-50, -50.5f, 6.65e37f, 50), kHost);
    EXPECT_EQ(log.Messages(orel::base::kError),
              std::vector<std::string>{"Refusing page bounds that cannot make a camera window."});
    EXPECT_EQ(Get<PageBounds>()->Bounds(), rect::FromSides(0, 0, 50, 0));
    EXPECT_EQ(camera->WorldWindow(), window);
  }
  helper_->PageBoundsChanged(Rect(0, 0, 400, 300), kHost);
  EXPECT_EQ(Get<PageBounds>()->Bounds(), rect::FromSides(0, 0, 400, 300));
  EXPECT_NE(camera->WorldWindow(), window);
}

TEST_F(UnsafeSceneHelperTest, BackgroundImageTakesThePageBoundsWhenItHasNone) {
  std::shared_ptr<GLResourceManager> gl = Get<GLResourceManager>();
  proto::BackgroundImageInfo image;
  image.set_uri("bg");
  helper_->BackgroundImageChanged(image, kHost);
  BackgroundImage* bg = nullptr;
  ASSERT_TRUE(gl->background_state->GetImage(&bg));
  // Without bounds of its own and without page bounds, the image has no area until the page gets
  // some.
  EXPECT_FALSE(bg->HasArea());
  helper_->PageBoundsChanged(Rect(0, 0, 400, 300), kHost);
  ASSERT_TRUE(gl->background_state->GetImage(&bg));
  EXPECT_EQ(bg->Bounds(), rect::FromSides(0, 0, 400, 300));

  *image.mutable_first_instance_bounds() = Rect(10, 10, 20, 20);
  image.set_uri("bg2");
  helper_->BackgroundImageChanged(image, kHost);
  // Widening the page from 400 to 500 must not touch an image that came with its own bounds.
  helper_->PageBoundsChanged(Rect(0, 0, 500, 300), kHost);
  ASSERT_TRUE(gl->background_state->GetImage(&bg));
  EXPECT_EQ(bg->Bounds(), rect::FromSides(10, 10, 20, 20));

  LogCapture log;
  *image.mutable_first_instance_bounds() = Rect(30, 10, 20, 20);
  image.set_uri("bg3");
  // The left side, 30, is above the right one, 20. The whole message is refused, not just its
  // bounds, so the texture is still bg2.
  helper_->BackgroundImageChanged(image, kHost);
  EXPECT_EQ(log.Messages(orel::base::kError),
            std::vector<std::string>{"Malformed firstInstanceBounds"});
  ASSERT_TRUE(gl->background_state->GetImage(&bg));
  EXPECT_EQ(bg->TextureHandle().uri, "bg2");
}

TEST_F(UnsafeSceneHelperTest, BackgroundColorIsReadWithAlphaOnTop) {
  proto::Color color;
  // The top byte is alpha, then red, green and blue: FF 00 00 FF is opaque blue.
  color.set_argb(0xFF0000FF);
  helper_->BackgroundColorChanged(color, kHost);
  EXPECT_EQ(Get<GLResourceManager>()->background_state->Color(), glm::vec4(0, 0, 1, 1));
  // Alpha 0x80 is 128 of 255 and red is full, so the stored red is 1 * 128 / 255, about 0.502, the
  // same as alpha.
  color.set_argb(0x80FF0000);
  helper_->BackgroundColorChanged(color, kHost);
  const glm::vec4 c = Get<GLResourceManager>()->background_state->Color();
  EXPECT_NEAR(c.r, 128.0f / 255, 1e-6);  // premultiplied
  EXPECT_EQ(c.g, 0);
  EXPECT_NEAR(c.a, 128.0f / 255, 1e-6);
}

// The rows depend on their order, as the border is not reset between them: the refused rows expect
// the scale 2 set by the first row, and the last row clears what the row before it set.
TEST_F(UnsafeSceneHelperTest, BorderTable) {
  std::shared_ptr<PageBorder> page_border = Get<PageBorder>();
  struct Case {
    const char* name;
    // Tells an unset uri from an empty one: unset clears the border, while empty is refused and
    // keeps it.
    bool has_uri;
    const char* uri;
    float scale;
    bool want_border;
    float want_scale;
    std::vector<std::string> messages;
  } cases[] = {
      {"set", true, "b", 2, true, 2, {}},
      {"empty uri keeps the border",
       true,
       "",
       3,
       true,
       2,
       {"could not set page border, missing param uri"}},
      {"scale 0",
       true,
       "b",
       0,
       true,
       2,
       {"0.00 not in [0.00, 10000.00]", "could not set page border, invalid scale (0.00)"}},
      {"NaN scale",
       true,
       "b",
       kNaN,
       true,
       2,
       {"nan not in [0.00, 10000.00]", "could not set page border, invalid scale (nan)"}},
      {"scale above",
       true,
       "b",
       10001,
       true,
       2,
       {"10001.00 not in [0.00, 10000.00]", "could not set page border, invalid scale (10001.00)"}},
      {"smallest scale", true, "b", 0.00001f, true, 0.00001f, {}},
      {"no uri clears", false, "", 1, false, 0.00001f, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    proto::Border border;
    if (c.has_uri) border.set_uri(c.uri);
    border.set_scale(c.scale);
    LogCapture log;
    helper_->BorderChanged(border, kHost);
    // Compares messages of all severities in order, so a bad scale must log both the range message
    // and the refusal. The range prints its lower end as 0.00 because of rounding to two decimals;
    // 0 itself is refused and 0.00001 accepted.
    EXPECT_EQ(log.Messages(), c.messages);
    EXPECT_EQ(page_border->HasBorder(), c.want_border);
    if (c.want_border) {
      EXPECT_EQ(page_border->scale(), c.want_scale);
    }
  }
}

// The size limits are 2^-12 (0.000244140625) and 2^24 - 1 (16777215), both accepted. 1e-4 lies
// below the first and 16777216 just above the second. The refused 1e-4 appears as 0.00 in its
// message, which has two decimals.
TEST_F(UnsafeSceneHelperTest, GridTable) {
  std::shared_ptr<GridManager> grid_manager = Get<GridManager>();
  struct Case {
    const char* name;
    const char* uri;
    float size;
    bool origin;
    float x, y;
    bool accepted;
    std::string error;
  } cases[] = {
      {"smallest size", "g", 0.000244140625f, false, 0, 0, true, ""},
      {"largest size", "g", 16777215, false, 0, 0, true, ""},
      {"size 1e-4", "g", 1e-4f, false, 0, 0, false, "Could not set grid, invalid size (0.00)"},
      {"size 0", "g", 0, false, 0, 0, false, "Could not set grid, invalid size (0.00)"},
      {"NaN size", "g", kNaN, false, 0, 0, false, "Could not set grid, invalid size (nan)"},
      {"size too big", "g", 16777216, false, 0, 0, false,
       "Could not set grid, invalid size (16777216.00)"},
      {"origin at the limits", "g", 50, true, -16777215, 16777215, true, ""},
      {"origin x too far", "g", 50, true, -16777216, 0, false,
       "Could not set grid, the absolute value of the origin is too large (-16777216.00, 0.00)"},
      {"origin y NaN", "g", 50, true, 0, kNaN, false,
       "Could not set grid, the absolute value of the origin is too large (0.00, nan)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Unlike the border table, each row starts without a grid, so HasGrid afterwards tells whether
    // this very row was accepted.
    grid_manager->ClearGrid();
    proto::GridInfo grid;
    grid.set_uri(c.uri);
    grid.set_size(c.size);
    // The origin is optional: a row without one leaves the field unset, and the grid is still
    // accepted.
    if (c.origin) {
      grid.mutable_origin()->set_x(c.x);
      grid.mutable_origin()->set_y(c.y);
    }
    LogCapture log;
    helper_->GridChanged(grid, kHost);
    EXPECT_EQ(grid_manager->HasGrid(), c.accepted);
    const std::vector<std::string> errors = log.Messages(orel::base::kError);
    if (c.accepted) {
      EXPECT_TRUE(log.Messages().empty());
    } else {
      EXPECT_EQ(errors, std::vector<std::string>{c.error});
      // A refusal logs one warning besides its error.
      EXPECT_EQ(log.Messages(orel::base::kWarning).size(), 1u);
    }
  }
  proto::GridInfo grid;
  grid.set_uri("g");
  // The size is left unset here and the grid is accepted, although an explicit size of 0 is
  // refused in the table.
  helper_->GridChanged(grid, kHost);
  ASSERT_TRUE(grid_manager->HasGrid());
  LogCapture log;
  grid.set_uri("");
  helper_->GridChanged(grid, kHost);
  EXPECT_FALSE(grid_manager->HasGrid());
  // Clearing again with nothing left to clear, by an empty uri or by none at all, is silent. For a
  // border an empty uri is an error instead.
  helper_->GridChanged(grid, kHost);
  helper_->GridChanged(proto::GridInfo(), kHost);
  EXPECT_TRUE(log.Messages().empty());
}

}  // namespace
}  // namespace corvane
