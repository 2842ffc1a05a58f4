// Attaching documents to the engine: hooks, replay, reset of the page and the
// undo/redo report.

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/public/host/public_events.h"
#include "engine/public/vengine.h"
#include "engine/rendering/gl_managers/background_state.h"
#include "engine/rendering/gl_managers/gl_resource_manager.h"
#include "engine/rendering/grid_manager.h"
#include "engine/scene/graph/scene_graph.h"
#include "engine/scene/page/page_border.h"
#include "engine/scene/page/page_bounds.h"
#include "engine/scene/root_controller.h"
#include "proto/document.pb.h"
#include "public/document/passthrough_document.h"
#include "public/document/single_user_document.h"
#include "public/document/storage/in_memory_storage.h"
#include "public/fingerprint/fingerprint.h"
#include "test_support/engine_fixture.h"
#include "test_support/log_capture.h"

namespace corvane {
namespace {

using testing::EngineFixture;
using testing::Rect;
using testing::LogCapture;

// Gives each test its own engine with a document already attached, so every SetDocument call in a
// test is a switch from a live document. Services are fetched from the engine at each use instead
// of being kept.
class DocumentSwitchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fixture_ = std::make_unique<EngineFixture>(200, 150, 72);
    ASSERT_TRUE(fixture_->IsValid());
  }
  void TearDown() override { fixture_.reset(); }
  VEngine& engine() { return fixture_->engine(); }
  template <typename T>
  std::shared_ptr<T> Get() {
    return engine().GetService<T>();
  }
  // Lists the uuids in the order GetElementIds yields them. The tests compare whole vectors, so a
  // wrong order fails as well as a missing or extra element.
  std::vector<std::string> SceneUuids() {
    std::shared_ptr<SceneGraph> scene = Get<SceneGraph>();
    std::vector<ElementId> ids;
    scene->GetElementIds(kVisibilityAll, &ids);
    std::vector<std::string> uuids;
    for (ElementId id : ids) uuids.push_back(scene->ElementIdToUuid(id));
    return uuids;
  }

  std::unique_ptr<EngineFixture> fixture_;
};

TEST_F(DocumentSwitchTest, AttachingTheCurrentDocumentAgainChangesNothing) {
  // Building the fixture may already have logged host events, so the log is emptied to leave only
  // what the repeated SetDocument causes.
  fixture_->host().ClearLog();
  engine().SetDocument(fixture_->document());
  EXPECT_TRUE(fixture_->host().log().empty());
}

TEST_F(DocumentSwitchTest, TheNewDocumentIsReplayedAndTheOldOneLeftAlone) {
  std::shared_ptr<Document> old_document = fixture_->document();
  // The old page gets an element, a grid, a border and a colour. The next document stores none of
  // these properties, so whatever survives the switch must be a leftover.
  old_document->Add(testing::SquareBundle("aaaa-0001", 0, 0), "");
  proto::GridInfo grid;
  grid.set_uri("old-grid");
  old_document->SetGrid(grid);
  proto::Border border;
  border.set_uri("old-border");
  old_document->SetPageBorder(border);
  proto::BackgroundColor red;
  red.set_rgba(0xFF0000FF);
  old_document->SetBackgroundColor(red);
  // Elements reach the scene over drawn frames, so the test waits for this one. Without proof that
  // the old page was really shown, the checks for its absence below would mean nothing.
  ASSERT_TRUE(fixture_->DrawUntilSceneHas(1));
  ASSERT_TRUE(Get<GridManager>()->HasGrid());

  std::shared_ptr<Document> next = EngineFixture::NewDocument();
  // Both elements are added before the document is attached, so the engine can learn of them only
  // by replay. They also leave something to undo and nothing to redo, hence the (1, 0) reported
  // below.
  next->Add(testing::SquareBundle("bbbb-0001", 0, 0), "");
  next->Add(testing::SquareBundle("bbbb-0002", 20, 0), "");
  next->SetPageBounds(Rect(0, 0, 300, 200));

  fixture_->host().ClearLog();
  engine().SetDocument(next);
  EXPECT_EQ(engine().document(), next);
  // The undo/redo state of the new document reaches the host at once.
  EXPECT_EQ(fixture_->host().Entries("UndoRedoStateChanged"),
            std::vector<std::string>{"UndoRedoStateChanged(1, 0)"});

  // Its elements in their stored order; nothing of the old page is left.
  ASSERT_TRUE(fixture_->DrawUntilSceneHas(2));
  EXPECT_EQ(SceneUuids(), (std::vector<std::string>{"bbbb-0001", "bbbb-0002"}));
  EXPECT_EQ(Get<PageBounds>()->Bounds(), rect::FromSides(0, 0, 300, 200));
  // A property the new document lacks has to be reset to its empty or default state, since the
  // replay has no value to overwrite it with.
  EXPECT_FALSE(Get<GridManager>()->HasGrid());
  EXPECT_FALSE(Get<PageBorder>()->HasBorder());
  EXPECT_EQ(Get<GLResourceManager>()->background_state->Color(),
            BackgroundState::kDefaultBackgroundColor);

  // The old document keeps its elements and no longer hears the engine or the scene it.
  EXPECT_EQ(old_document->GetSnapshot(true).alive_elements_size(), 1);
  // The switch itself logged an undo/redo event. With the log emptied, an entry found below could
  // only come from the edits to the detached document.
  fixture_->host().ClearLog();
  old_document->Add(testing::SquareBundle("aaaa-0009", 0, 0), "");
  old_document->Undo();
  // The predicate never holds, so frames are drawn up to the limit of 5. This gives an element
  // wrongly sent by the old document time to show up.
  fixture_->DrawUntil([] { return false; }, 5);
  EXPECT_EQ(SceneUuids().size(), 2u);
  EXPECT_TRUE(fixture_->host().Entries("UndoRedoStateChanged").empty());

  // The new one hears the engine's own changes.
  proto::Command c;
  *c.mutable_image_rect()->mutable_bounds() = Rect(40, 40, 60, 60);
  c.mutable_image_rect()->set_uri("photo");
  // The engine turns the command into an element of the attached document: next goes from two
  // elements to three. The old one stays at one, because its aaaa-0009 was added and then undone.
  engine().HandleCommand(c);
  EXPECT_TRUE(fixture_->DrawUntilSceneHas(3));
  EXPECT_EQ(next->GetSnapshot(true).alive_elements_size(), 3);
  EXPECT_EQ(old_document->GetSnapshot(true).alive_elements_size(), 1);
}

TEST_F(DocumentSwitchTest, PagePropertiesAreReplayedBoundsFirstThenElements) {
  // Every stored property is one the scene refuses, so the replay's order shows in the
  // log; the elements come last.
  std::shared_ptr<Document> next = EngineFixture::NewDocument();
  proto::GridInfo grid;
  grid.set_uri("g");
  // A size of 0 is what the scene refuses here; the uri is valid. Each of the other properties
  // likewise carries one fault with its own message.
  grid.set_size(0);
  next->SetGrid(grid);
  proto::BackgroundImageInfo image;
  image.set_uri("bg");
  *image.mutable_first_instance_bounds() = Rect(5, 0, 1, 1);
  next->SetBackgroundImage(image);
  proto::Border border;
  border.set_uri("");
  next->SetPageBorder(border);
  // The left side, 10, lies beyond the right side, 0. The properties are stored as grid, image,
  // border, bounds, and the log below expects exactly the reverse, so the order of the setters
  // cannot produce it by chance.
  next->SetPageBounds(Rect(10, 0, 0, 10));
  next->Add(testing::SquareBundle("bbbb-0001", 0, 0), "");

  LogCapture log;
  engine().SetDocument(next);
  EXPECT_EQ(log.Messages(orel::base::kError),
            (std::vector<std::string>{
                "malformed bounds", "could not set page border, missing param uri",
                "Malformed firstInstanceBounds", "Could not set grid, invalid size (0.00)"}));
  // The element still arrives, so a refused property does not stop the rest of the replay.
  EXPECT_TRUE(fixture_->DrawUntilSceneHas(1));
}

TEST_F(DocumentSwitchTest, SwitchingBackReplaysTheFirstDocumentAgain) {
  // This shared pointer keeps the first document alive while another one is attached.
  std::shared_ptr<Document> first = fixture_->document();
  first->Add(testing::SquareBundle("aaaa-0001", 0, 0), "");
  ASSERT_TRUE(fixture_->DrawUntilSceneHas(1));
  engine().SetDocument(EngineFixture::NewDocument());
  // The empty document in between must clear the scene. Otherwise the element seen after switching
  // back could be one that never left.
  EXPECT_TRUE(fixture_->DrawUntilSceneHas(0));
  engine().SetDocument(first);
  EXPECT_TRUE(fixture_->DrawUntilSceneHas(1));
  EXPECT_EQ(SceneUuids(), std::vector<std::string>{"aaaa-0001"});
}

TEST_F(DocumentSwitchTest, APassThroughDocumentIsHookedButNotReplayed) {
  fixture_->document()->Add(testing::SquareBundle("aaaa-0001", 0, 0), "");
  proto::GridInfo grid;
  grid.set_uri("g");
  fixture_->document()->SetGrid(grid);
  ASSERT_TRUE(fixture_->DrawUntilSceneHas(1));
  fixture_->host().ClearLog();
  engine().SetDocument(std::make_shared<PassthroughDocument>());
  // No frame is drawn between the switch and this check, so the old page has to be gone by the
  // time SetDocument returns.
  EXPECT_EQ(fixture_->SceneElementCount(), 0u);
  EXPECT_FALSE(Get<GridManager>()->HasGrid());
  // The document just left had an edit to undo. The pair (0, 0) shows that the host is told the
  // new state, with nothing to undo or redo.
  EXPECT_EQ(fixture_->host().Entries("UndoRedoStateChanged"),
            std::vector<std::string>{"UndoRedoStateChanged(0, 0)"});
  // Host edits still reach the scene through it.
  proto::Command c;
  *c.mutable_add_element()->mutable_bundle() = testing::SquareBundle("bbbb-0001", 0, 0);
  engine().HandleCommand(c);
  EXPECT_TRUE(fixture_->DrawUntilSceneHas(1));
  EXPECT_EQ(SceneUuids(), std::vector<std::string>{"bbbb-0001"});
}

TEST_F(DocumentSwitchTest, ClearEmptiesTheSceneNotTheDocument) {
  fixture_->document()->Add(testing::SquareBundle("aaaa-0001", 0, 0), "");
  ASSERT_TRUE(fixture_->DrawUntilSceneHas(1));
  engine().Clear();
  // The count is read without drawing, so Clear must take effect at once. The document is not told
  // of it as a removal and still reports its one live element.
  EXPECT_EQ(fixture_->SceneElementCount(), 0u);
  EXPECT_EQ(fixture_->document()->GetSnapshot(true).alive_elements_size(), 1);
}

TEST_F(DocumentSwitchTest, AStoredElementWithoutTransformIsShownWithTheIdentity) {
  // A snapshot may hold a live element without a transform (the page's own edits never
  // make one). It once stayed in the document but never reached the scene, and after a
  // removal and an undo the document held it alive while the scene never heard of it.
  proto::Snapshot snapshot;
  *snapshot.add_alive_elements() = testing::SquareBundle("aaaa-0001", 0, 0);
  *snapshot.add_alive_elements() = testing::SquareBundle("c", 20, 0);
  // Index 1 is "c"; "aaaa-0001" keeps its transform and serves as the ordinary case beside it.
  snapshot.mutable_alive_elements(1)->clear_transform();
  auto document = std::make_shared<SingleUserDocument>(std::make_shared<InMemoryStorage>(),
                                                       snapshot);
  auto alive = [&document] {
    const proto::Snapshot live = document->GetSnapshot(true);
    std::vector<std::string> uuids;
    for (const auto& b : live.alive_elements()) uuids.push_back(b.uuid());
    return uuids;
  };
  // Compares uuids and their order in the scene with the document's live elements. It works as a
  // wait condition too, since the scene may need a few frames to catch up.
  auto agree = [&] { return SceneUuids() == alive(); };

  // One capture spans the attach, the removal, the move and both undos; it is read once, near the
  // end of the test.
  LogCapture log;
  engine().SetDocument(document);
  EXPECT_TRUE(fixture_->DrawUntil(agree));
  EXPECT_EQ(SceneUuids(), (std::vector<std::string>{"aaaa-0001", "c"}));

  document->Remove({"c"});
  EXPECT_TRUE(fixture_->DrawUntil(agree));
  EXPECT_EQ(SceneUuids(), std::vector<std::string>{"aaaa-0001"});
  document->Undo();
  EXPECT_TRUE(fixture_->DrawUntil(agree));
  // The restored element must return to its old place after "aaaa-0001", not merely reappear.
  EXPECT_EQ(SceneUuids(), (std::vector<std::string>{"aaaa-0001", "c"}));

  // Moving it is stored and undone like any element's move.
  auto scene_transform = [this] {
    // The uuid is looked up on every call, so no ElementId is held across the edits.
    std::shared_ptr<SceneGraph> scene = Get<SceneGraph>();
    return scene->GetElementMetadata(scene->UuidToElementId("c")).transform;
  };
  proto::ElementMutation move;
  // The uuid and the transform are parallel lists: entry 0 of one belongs to entry 0 of the other.
  move.add_uuids("c");
  move.add_transforms()->set_tx(5);
  document->ApplyMutation(move);
  // glm matrices are indexed by column first, so [3][0] is the x translation. No frame is drawn
  // before this check, so the move must reach the scene within ApplyMutation.
  EXPECT_EQ(scene_transform()[3][0], 5);
  EXPECT_EQ(document->GetSnapshot(true).alive_elements(1).transform().tx(), 5);
  document->Undo();
  EXPECT_NE(scene_transform()[3][0], 5);
  EXPECT_TRUE(agree());
  EXPECT_EQ(log.Messages(orel::base::kError), std::vector<std::string>());

  // With the move undone, the stored element is written as it was read: without a
  // transform, its data and its fingerprint unchanged.
  const proto::Snapshot saved = document->GetSnapshot(false);
  ASSERT_EQ(saved.alive_elements_size(), 2);
  // Comparing serialized bytes tells an absent transform from one that spells out the identity,
  // although both would be drawn alike.
  EXPECT_EQ(saved.alive_elements(1).SerializeAsString(),
            snapshot.alive_elements(1).SerializeAsString());
  EXPECT_EQ(saved.fingerprint(), GetFingerprint(snapshot));
}

TEST_F(DocumentSwitchTest, ImageRectanglesKeepTheirMeshThroughASnapshotAndReload) {
  // Texture coordinates computed for the rectangle's own corners once came out a hair
  // above 1 for some sizes and positions, so the element was stored without a mesh and
  // dropped on reload. (10, 70)-(60, 120) was one of them.
  std::mt19937 random(38);
  // The fixed seed makes each run produce the same rectangles with a given standard library; the
  // distributions' exact output may differ between libraries.
  std::uniform_real_distribution<float> position(-2000, 2000);
  // The exponent is drawn evenly, so small and large sides are equally likely: 10^-2 gives 0.01
  // and 10^3.5 about 3162. Drawing the side itself evenly would almost never give a tiny one.
  std::uniform_real_distribution<float> log_side(-2, 3.5f);
  std::uniform_real_distribution<float> angle(-7, 7);
  std::vector<proto::ImageRect> rects;
  proto::ImageRect first;
  *first.mutable_bounds() = Rect(10, 70, 60, 120);
  first.set_uri("img://t");
  rects.push_back(first);
  for (int i = 0; i < 40; ++i) {
    const float x = position(random), y = position(random);
    const float w = std::pow(10.0f, log_side(random)), h = std::pow(10.0f, log_side(random));
    proto::ImageRect r;
    *r.mutable_bounds() = Rect(x, y, x + w, y + h);
    r.set_uri("img://" + std::to_string(i));
    // Even indices get a rotation, 20 of the 40; the others leave the field unset.
    if (i % 2 == 0) r.set_rotation(angle(random));
    rects.push_back(r);
  }
  LogCapture log;
  for (const proto::ImageRect& r : rects) {
    proto::Command c;
    *c.mutable_image_rect() = r;
    engine().HandleCommand(c);
  }
  // The fixed rectangle and the 40 random ones make 41 elements.
  ASSERT_TRUE(fixture_->DrawUntilSceneHas(rects.size()));
  EXPECT_EQ(log.Messages(orel::base::kError), std::vector<std::string>());

  const proto::Snapshot saved = fixture_->document()->GetSnapshot(false);
  ASSERT_EQ(saved.alive_elements_size(), static_cast<int>(rects.size()));
  for (const proto::ElementBundle& bundle : saved.alive_elements()) {
    // The mesh is stored as the stroke's single level of detail, so an element saved without one
    // would show 0 here.
    EXPECT_EQ(bundle.element().stroke().lods_size(), 1) << bundle.uuid();
  }

  auto reloaded = std::make_shared<SingleUserDocument>(std::make_shared<InMemoryStorage>(), saved);
  engine().SetDocument(reloaded);
  ASSERT_TRUE(fixture_->DrawUntilSceneHas(rects.size()));
  // The capture began before the first command, so this second look covers the reload as well.
  EXPECT_EQ(log.Messages(orel::base::kError), std::vector<std::string>());
  std::vector<std::string> stored;
  for (const proto::ElementBundle& bundle : saved.alive_elements()) stored.push_back(bundle.uuid());
  EXPECT_EQ(SceneUuids(), stored);
  // Saving the reloaded document must give the same bytes, so loading neither drops nor rewrites
  // anything.
  EXPECT_EQ(reloaded->GetSnapshot(false).SerializeAsString(), saved.SerializeAsString());
}

}  // namespace
}  // namespace corvane
