#include "public/document/storage/in_memory_storage.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "public/fingerprint/fingerprint.h"
#include "test_support/log_capture.h"
#include "test_support/storage_builders.h"
#include "test_support/storage_reference_model.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::MakeBundle;
using testing::MakeBundles;

std::vector<std::string> Uuids(const std::vector<proto::ElementBundle>& bundles) {
  std::vector<std::string> out;
  for (const auto& b : bundles) out.push_back(b.uuid());
  return out;
}

std::vector<std::string> Order(InMemoryStorage* s, ElementStateFilter filter) {
  std::vector<proto::ElementBundle> bundles;
  EXPECT_TRUE(s->GetBundles(BundlePartFlags::UuidOnly(), filter, &bundles));
  return Uuids(bundles);
}

std::vector<std::string> Alive(InMemoryStorage* s) { return Order(s, ElementStateFilter::kAlive); }
std::vector<std::string> All(InMemoryStorage* s) { return Order(s, ElementStateFilter::kAll); }

TEST(InMemoryStorageTest, EmptyStorage) {
  InMemoryStorage s;
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_THAT(All(&s), IsEmpty());
  EXPECT_EQ(s.ToString(), "<InMemoryStorage>");
  EXPECT_TRUE(s.SupportsSnapshots());
  proto::Snapshot snapshot;
  s.WriteToSnapshot(&snapshot, false);
  EXPECT_TRUE(snapshot.has_page_properties());
  EXPECT_EQ(snapshot.alive_elements_size(), 0);
  EXPECT_EQ(snapshot.element_state_index_size(), 0);
  EXPECT_TRUE(snapshot.has_fingerprint());
}

// Each case adds blocks to a storage and checks the order and the log.
TEST(InMemoryStorageTest, AddTable) {
  struct Step {
    std::vector<std::string> uuids;
    std::string below;
    bool ok;
  };
  const struct {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> order;
    std::vector<std::string> errors;
  } kCases[] = {
      {"on top, first lowest", {{{"a", "b", "c"}, "", true}}, {"a", "b", "c"}, {}},
      {"block below x",
       {{{"w", "x"}, "", true}, {{"a", "b", "c"}, "x", true}},
       {"w", "a", "b", "c", "x"},
       {}},
      {"below the bottom", {{{"x"}, "", true}, {{"a"}, "x", true}}, {"a", "x"}, {}},
      {"alive uuid refuses the whole list",
       {{{"a"}, "", true}, {{"n", "a", "m"}, "", false}},
       {"a"},
       {"cannot add id a, it already exists"}},
      {"unknown below",
       {{{"a"}, "", true}, {{"n"}, "q", false}},
       {"a"},
       {"cannot add below unknown id q"}},
      {"repeated uuid", {{{"a", "a"}, "", false}}, {}, {"cannot add, not all ids are unique"}},
      {"below one of the added",
       {{{"a", "b"}, "b", false}},
       {},
       {"cannot add, below_id cannot refer to an element in bundles"}},
      {"empty uuid is its own empty below",
       {{{""}, "", false}},
       {},
       {"cannot add, below_id cannot refer to an element in bundles"}},
      {"empty list", {{{}, "", true}}, {}, {}},
      {"empty list below unknown", {{{}, "q", false}}, {}, {"cannot add below unknown id q"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    InMemoryStorage s;
    testing::LogCapture log;
    for (const auto& step : c.steps) {
      EXPECT_EQ(s.Add(MakeBundles(step.uuids), step.below), step.ok);
    }
    EXPECT_EQ(All(&s), c.order);
    EXPECT_EQ(log.Messages(orel::base::kError), c.errors);
  }
}

TEST(InMemoryStorageTest, DeadElementsKeepTheirPlace) {
  InMemoryStorage s;
  ASSERT_TRUE(s.Add(MakeBundles({"a", "b", "c"}), ""));
  ASSERT_TRUE(s.SetLiveness(std::vector<std::string>{"b"}, ElementState::kDead));
  EXPECT_FALSE(s.IsAlive("b"));
  EXPECT_FALSE(s.IsAlive("zz"));
  EXPECT_THAT(Alive(&s), ElementsAre("a", "c"));
  EXPECT_THAT(Order(&s, ElementStateFilter::kDead), ElementsAre("b"));
  EXPECT_THAT(All(&s), ElementsAre("a", "b", "c"));

  // Adding below a dead element is allowed.
  ASSERT_TRUE(s.Add(MakeBundles({"n"}), "b"));
  EXPECT_THAT(All(&s), ElementsAre("a", "n", "b", "c"));

  // Re-adding a uuid that is stored dead is refused: the element comes back only through
  // its own undo, with its stored bundle.
  {
    testing::LogCapture log;
    EXPECT_FALSE(s.Add(std::vector<proto::ElementBundle>{MakeBundle("b", 9)}, ""));
    EXPECT_THAT(log.Messages(orel::base::kError),
                ElementsAre("cannot add id b, it already exists"));
  }
  ASSERT_TRUE(s.SetLiveness(std::vector<std::string>{"b"}, ElementState::kAlive));
  std::vector<proto::ElementBundle> bundles;
  s.GetBundlesForUuids(std::vector<std::string>{"b"}, BundlePartFlags::TransformOnly(),
                       ElementStateFilter::kAlive, &bundles);
  ASSERT_EQ(bundles.size(), 1u);
  EXPECT_EQ(bundles[0].transform().tx(), 0.0f);
  EXPECT_THAT(Alive(&s), ElementsAre("a", "n", "b", "c"));

  // All dead: empty.
  ASSERT_TRUE(s.SetLiveness(std::vector<std::string>{"a", "n", "b", "c"}, ElementState::kDead));
  EXPECT_TRUE(s.IsEmpty());
}

TEST(InMemoryStorageTest, UnknownUuidsWarnAndTheRestApplies) {
  InMemoryStorage s;
  ASSERT_TRUE(s.Add(MakeBundles({"a", "b"}), ""));
  testing::LogCapture log;
  EXPECT_TRUE(s.SetLiveness(std::vector<std::string>{"a", "x"}, ElementState::kDead));
  EXPECT_TRUE(s.SetTransforms(std::vector<std::string>{"y", "b"},
                              std::vector<proto::AffineTransform>{testing::Translation(1),
                                                                  testing::Translation(2)}));
  EXPECT_THAT(log.Messages(orel::base::kWarning),
              ElementsAre("cannot set liveness for unknown id x",
                          "cannot set transform for unknown id y"));
  // Lists that do not pair up are refused whole.
  EXPECT_FALSE(s.SetTransforms(std::vector<std::string>{"b"},
                               std::vector<proto::AffineTransform>{}));
  EXPECT_THAT(log.Messages(orel::base::kError), ElementsAre("cannot set 0 transforms for 1 ids"));
  EXPECT_FALSE(s.IsAlive("a"));
  std::vector<proto::ElementBundle> bundles;
  s.GetBundlesForUuids(std::vector<std::string>{"b"}, BundlePartFlags::TransformOnly(),
                       ElementStateFilter::kAll, &bundles);
  ASSERT_EQ(bundles.size(), 1u);
  EXPECT_EQ(bundles[0].transform().tx(), 2.0f);
  EXPECT_FALSE(bundles[0].has_element());
}

TEST(InMemoryStorageTest, BundleQueries) {
  InMemoryStorage s;
  proto::ElementBundle no_element;
  no_element.set_uuid("e");
  no_element.mutable_transform()->set_tx(3);
  ASSERT_TRUE(s.Add(MakeBundles({"a", "b", "c"}), ""));
  ASSERT_TRUE(s.Add(std::vector<proto::ElementBundle>{no_element}, "b"));  // a, e, b, c

  // Top first in, bottom first out; unknown uuids dropped silently; a uuid named twice
  // comes twice.
  std::vector<proto::ElementBundle> bundles;
  {
    testing::LogCapture log;
    EXPECT_TRUE(s.GetBundlesForUuids(std::vector<std::string>{"c", "zz", "b", "a", "c"},
                                     BundlePartFlags::TransformAndCompressed(),
                                     ElementStateFilter::kAlive, &bundles));
    EXPECT_THAT(log.Messages(), IsEmpty());
  }
  EXPECT_THAT(Uuids(bundles), ElementsAre("a", "b", "c", "c"));
  EXPECT_EQ(bundles[0].element().opaque_text(), "element a");
  EXPECT_TRUE(bundles[0].has_transform());

  // A missing part leaves the element out with a warning.
  testing::LogCapture log;
  EXPECT_TRUE(
      s.GetBundles(BundlePartFlags::TransformAndCompressed(), ElementStateFilter::kAll, &bundles));
  EXPECT_THAT(Uuids(bundles), ElementsAre("a", "b", "c"));
  EXPECT_TRUE(s.GetBundles(BundlePartFlags{false, false, true}, ElementStateFilter::kAll,
                           &bundles));
  EXPECT_THAT(bundles, IsEmpty());
  EXPECT_THAT(log.Messages(orel::base::kWarning),
              ElementsAre("not attaching bundle for id e, missing compressed data",
                          "not attaching bundle for id a, missing uncompressed data",
                          "not attaching bundle for id e, missing uncompressed data",
                          "not attaching bundle for id b, missing uncompressed data",
                          "not attaching bundle for id c, missing uncompressed data"));
}

TEST(InMemoryStorageTest, FindUuidAboveSkipsDeadElements) {
  InMemoryStorage s;
  ASSERT_TRUE(s.Add(MakeBundles({"a", "b", "c", "d"}), ""));
  ASSERT_TRUE(s.SetLiveness(std::vector<std::string>{"b", "c"}, ElementState::kDead));
  EXPECT_EQ(s.FindUuidAbove("a", ElementStateFilter::kAlive), "d");
  EXPECT_EQ(s.FindUuidAbove("d", ElementStateFilter::kAlive), "");
  EXPECT_EQ(s.FindUuidAbove("b", ElementStateFilter::kAlive), "");
  EXPECT_EQ(s.FindUuidAbove("b", ElementStateFilter::kAll), "c");
  EXPECT_EQ(s.FindUuidAbove("zz", ElementStateFilter::kAll), "");

  // The index walk answers as the generic lookup over the listed elements, also after
  // an insertion below another element has made the index's caches stale.
  ASSERT_TRUE(s.Add(MakeBundles({"e", "f"}), "c"));  // a, b, e, f, c, d
  for (const std::unordered_set<std::string>& skip :
       {std::unordered_set<std::string>{}, std::unordered_set<std::string>{"f", "d"}}) {
    for (auto filter : {ElementStateFilter::kAlive, ElementStateFilter::kDead,
                        ElementStateFilter::kAll}) {
      for (const char* u : {"a", "b", "c", "d", "e", "f", "zz"}) {
        EXPECT_EQ(s.FindUuidAboveSkipping(u, filter, skip),
                  s.DocumentStorage::FindUuidAboveSkipping(u, filter, skip))
            << u << " " << static_cast<int>(filter);
      }
    }
  }
  EXPECT_EQ(s.FindUuidAboveSkipping("a", ElementStateFilter::kAlive, {"e", "f"}), "d");
}

// Where each of a list of elements stands among the others: the nearest alive element
// above it that is not listed. The walk over the z-order answers as the generic version
// over the alive list, for lists in any order, with dead, unknown and repeated uuids.
TEST(InMemoryStorageTest, FindUuidsAboveOthersPassesOverListedAndDeadElements) {
  InMemoryStorage s;
  ASSERT_TRUE(s.Add(MakeBundles({"a", "b", "c", "d", "e", "f", "g"}), ""));
  ASSERT_TRUE(s.Add(MakeBundles({"x", "y"}), "c"));  // a, b, x, y, c, d, e, f, g
  ASSERT_TRUE(s.SetLiveness(std::vector<std::string>{"c", "f"}, ElementState::kDead));
  const struct {
    std::vector<std::string> uuids;
    std::vector<std::string> above;
  } kCases[] = {
      {{}, {}},
      {{"a"}, {"b"}},
      {{"g"}, {""}},
      {{"y"}, {"d"}},  // over the dead c
      {{"a", "b", "x", "y"}, {"d", "d", "d", "d"}},
      {{"y", "x", "b", "a"}, {"d", "d", "d", "d"}},
      {{"e", "g"}, {"", ""}},  // over the dead f, then a listed one to the top
      {{"b", "e"}, {"x", "g"}},
      {{"a", "b", "x", "y", "d", "e", "g"}, {"", "", "", "", "", "", ""}},
      {{"c", "zz", "a", "a"}, {"", "", "b", "b"}},  // dead, unknown, repeated
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.uuids));
    std::vector<const std::string*> list;
    for (const std::string& uuid : c.uuids) list.push_back(&uuid);
    EXPECT_EQ(s.FindUuidsAboveOthers(list), c.above);
    EXPECT_EQ(s.DocumentStorage::FindUuidsAboveOthers(list), c.above);
  }
}

TEST(InMemoryStorageTest, RemoveDeadElementsExcept) {
  InMemoryStorage s;
  ASSERT_TRUE(s.Add(MakeBundles({"a", "b", "c", "d"}), ""));
  ASSERT_TRUE(s.SetLiveness(std::vector<std::string>{"a", "c"}, ElementState::kDead));
  EXPECT_TRUE(s.RemoveDeadElementsExcept({}));
  EXPECT_THAT(All(&s), ElementsAre("b", "d"));
  // Erased for good: the uuid can be added again.
  EXPECT_TRUE(s.Add(MakeBundles({"a"}), "b"));
  EXPECT_THAT(All(&s), ElementsAre("a", "b", "d"));
  testing::LogCapture log;
  const std::string unknown = "zz";
  EXPECT_TRUE(s.Remove({&unknown}));
  EXPECT_THAT(log.Messages(orel::base::kError), ElementsAre("removing unmapped id: zz!"));
}

TEST(InMemoryStorageTest, PageProperties) {
  InMemoryStorage s;
  proto::PageProperties properties;
  properties.mutable_page_bounds()->set_max_x(10);
  properties.mutable_background_color()->set_argb(0x44112233);
  EXPECT_TRUE(s.SetPageProperties(properties));
  EXPECT_EQ(s.GetPageProperties().SerializeAsString(), properties.SerializeAsString());
}

// A storage of a, b(dead), c, d(dead), e with page properties and an uncompressed part.
void FillMixed(InMemoryStorage* s) {
  auto bundles = MakeBundles({"a", "b", "c", "d", "e"});
  bundles[2].mutable_uncompressed_element();
  ASSERT_TRUE(s->Add(bundles, ""));
  ASSERT_TRUE(s->SetLiveness(std::vector<std::string>{"b", "d"}, ElementState::kDead));
  ASSERT_TRUE(s->SetTransforms(std::vector<std::string>{"c"},
                               std::vector<proto::AffineTransform>{testing::Translation(7)}));
  proto::PageProperties properties;
  properties.mutable_page_bounds()->set_max_y(5);
  s->SetPageProperties(properties);
}

TEST(InMemoryStorageTest, SnapshotRoundTrip) {
  InMemoryStorage s;
  FillMixed(&s);
  proto::Snapshot full;
  s.WriteToSnapshot(&full, false);
  EXPECT_THAT(full.element_state_index(),
              ElementsAre(proto::Snapshot::ALIVE, proto::Snapshot::DEAD, proto::Snapshot::ALIVE,
                          proto::Snapshot::DEAD, proto::Snapshot::ALIVE));
  EXPECT_EQ(full.alive_elements_size(), 3);
  EXPECT_EQ(full.dead_elements_size(), 2);
  EXPECT_TRUE(full.alive_elements(1).has_uncompressed_element());

  proto::Snapshot live;
  s.WriteToSnapshot(&live, true);
  EXPECT_EQ(live.dead_elements_size(), 0);
  EXPECT_THAT(live.element_state_index(),
              ElementsAre(proto::Snapshot::ALIVE, proto::Snapshot::ALIVE, proto::Snapshot::ALIVE));
  EXPECT_EQ(live.fingerprint(), full.fingerprint());

  // Write, read into a fresh storage, write again: byte-identical.
  InMemoryStorage t;
  {
    testing::LogCapture log;
    t.ReadFromSnapshot(full);
    EXPECT_THAT(log.Messages(), IsEmpty());
  }
  proto::Snapshot again;
  t.WriteToSnapshot(&again, false);
  EXPECT_EQ(again.SerializeAsString(), full.SerializeAsString());
  EXPECT_THAT(All(&t), ElementsAre("a", "b", "c", "d", "e"));
  EXPECT_THAT(Alive(&t), ElementsAre("a", "c", "e"));
  EXPECT_EQ(t.GetPageProperties().page_bounds().max_y(), 5.0f);

  // Reading replaces everything, page properties included.
  proto::Snapshot fields_2_and_7;
  *fields_2_and_7.add_alive_elements() = MakeBundle("0a");
  *fields_2_and_7.add_alive_elements() = MakeBundle("0b");
  *fields_2_and_7.add_dead_elements() = MakeBundle("0c");
  fields_2_and_7.set_fingerprint(1);
  t.ReadFromSnapshot(fields_2_and_7);
  EXPECT_THAT(All(&t), ElementsAre("0a", "0b"));
  EXPECT_FALSE(t.GetPageProperties().has_page_bounds());
}

TEST(InMemoryStorageTest, AliveElementsAreThoseOfTheSnapshot) {
  InMemoryStorage s;
  FillMixed(&s);
  proto::Snapshot live;
  s.WriteToSnapshot(&live, true);
  // The storage's own listing and the one every storage inherits, through its snapshot.
  for (const auto& bundles : {s.GetAliveElements(), s.DocumentStorage::GetAliveElements()}) {
    ASSERT_EQ(bundles.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(bundles[i]->SerializeAsString(), live.alive_elements(i).SerializeAsString());
    }
  }
}

TEST(InMemoryStorageTest, HandedOutBundlesDoNotChangeWithTheStorage) {
  InMemoryStorage s;
  ASSERT_TRUE(s.Add(MakeBundles({"a", "b"}), ""));
  const std::vector<std::string> a{"a"};
  std::vector<std::shared_ptr<const proto::ElementBundle>> held = s.GetAliveElements();
  ASSERT_EQ(held.size(), 2u);
  const std::string a_before = held[0]->SerializeAsString();

  // A held bundle keeps its transform; the storage has the new one.
  ASSERT_TRUE(s.SetTransforms(a, std::vector<proto::AffineTransform>{testing::Translation(7)}));
  EXPECT_EQ(held[0]->SerializeAsString(), a_before);
  std::vector<proto::ElementBundle> stored;
  ASSERT_TRUE(s.GetBundlesForUuids(a, BundlePartFlags::TransformOnly(), ElementStateFilter::kAll,
                                   &stored));
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].transform().tx(), 7);

  // Removing or reloading the elements leaves the held ones whole as well.
  const std::string b = "b";
  ASSERT_TRUE(s.Remove(std::vector<const std::string*>{&b}));
  proto::Snapshot empty;
  s.ReadFromSnapshot(empty);
  EXPECT_EQ(held[0]->SerializeAsString(), a_before);
  EXPECT_EQ(held[1]->uuid(), "b");
  EXPECT_TRUE(held[1]->has_element());

  // Once nobody holds them, setting a transform still works.
  ASSERT_TRUE(s.Add(MakeBundles({"a"}), ""));
  held = s.GetAliveElements();
  held.clear();
  ASSERT_TRUE(s.SetTransforms(a, std::vector<proto::AffineTransform>{testing::Translation(9)}));
  held = s.GetAliveElements();
  ASSERT_EQ(held.size(), 1u);
  EXPECT_EQ(held[0]->transform().tx(), 9);
}

TEST(InMemoryStorageTest, SnapshotElementsWithoutTransformGetTheIdentity) {
  // Every bundle read back with its transform must have one: the scene, the undo of a
  // removal and a move all ask for it. The element itself and the fingerprint stay.
  proto::Snapshot snapshot;
  *snapshot.add_alive_elements() = MakeBundle("a", 3);
  *snapshot.add_alive_elements() = MakeBundle("b");
  snapshot.mutable_alive_elements(1)->clear_transform();
  *snapshot.add_dead_elements() = MakeBundle("c");
  snapshot.mutable_dead_elements(0)->clear_transform();
  for (auto e : {proto::Snapshot::ALIVE, proto::Snapshot::DEAD, proto::Snapshot::ALIVE}) {
    snapshot.add_element_state_index(e);
  }
  InMemoryStorage s;
  testing::LogCapture log;
  s.ReadFromSnapshot(snapshot);
  std::vector<proto::ElementBundle> bundles;
  ASSERT_TRUE(s.GetBundles(BundlePartFlags::TransformAndCompressed(), ElementStateFilter::kAll,
                           &bundles));
  EXPECT_THAT(Uuids(bundles), ElementsAre("a", "c", "b"));
  EXPECT_EQ(bundles[0].transform().tx(), 3);
  for (const auto& b : {bundles[1], bundles[2]}) {
    EXPECT_TRUE(b.has_transform());
    EXPECT_EQ(b.transform().SerializeAsString(), "");  // every field at its identity default
    EXPECT_EQ(b.element().opaque_text(), "element " + b.uuid());
  }
  EXPECT_THAT(log.Messages(), IsEmpty());

  proto::Snapshot written;
  s.WriteToSnapshot(&written, false);
  EXPECT_EQ(written.fingerprint(), GetFingerprint(snapshot));
  // Handed to the scene with the identity, by the storage's own listing and the one
  // every storage inherits.
  for (const auto& alive : {s.GetAliveElements(), s.DocumentStorage::GetAliveElements()}) {
    ASSERT_EQ(alive.size(), 2u);
    EXPECT_EQ(alive[1]->uuid(), "b");
    EXPECT_TRUE(alive[1]->has_transform());
  }
  // Written as they were read, without a transform, until they are moved, and again once
  // the move is undone (the identity the load gave them is set back).
  EXPECT_EQ(written.alive_elements(1).SerializeAsString(),
            snapshot.alive_elements(1).SerializeAsString());
  EXPECT_EQ(written.dead_elements(0).SerializeAsString(),
            snapshot.dead_elements(0).SerializeAsString());
  proto::AffineTransform moved_to;
  moved_to.set_tx(4);
  ASSERT_TRUE(s.SetTransforms(std::vector<std::string>{"b"},
                              std::vector<proto::AffineTransform>{moved_to}));
  proto::Snapshot moved;
  s.WriteToSnapshot(&moved, false);
  EXPECT_EQ(moved.alive_elements(1).transform().tx(), 4);
  EXPECT_FALSE(moved.dead_elements(0).has_transform());
  ASSERT_TRUE(s.SetTransforms(std::vector<std::string>{"b"},
                              std::vector<proto::AffineTransform>{proto::AffineTransform()}));
  proto::Snapshot undone;
  s.WriteToSnapshot(&undone, false);
  EXPECT_EQ(undone.SerializeAsString(), written.SerializeAsString());
  // An element read with a transform keeps an empty one it is given.
  ASSERT_TRUE(s.SetTransforms(std::vector<std::string>{"a"},
                              std::vector<proto::AffineTransform>{proto::AffineTransform()}));
  proto::Snapshot kept;
  s.WriteToSnapshot(&kept, false);
  EXPECT_TRUE(kept.alive_elements(0).has_transform());
}

TEST(InMemoryStorageTest, CorruptSnapshotsLoadWhatTheyCan) {
  const auto A = proto::Snapshot::ALIVE;
  const auto D = proto::Snapshot::DEAD;
  const struct {
    const char* name;
    std::vector<std::string> alive;
    std::vector<std::string> dead;
    std::vector<proto::Snapshot::Liveness> index;
    std::vector<std::string> order;
    std::vector<std::string> errors;
  } kCases[] = {
      {"surplus alive entry",
       {"a"},
       {},
       {A, A},
       {"a"},
       {"Snapshot element state index is corrupt. Expected at least 2 alive elements but there "
        "are only 1."}},
      {"surplus dead entry",
       {"a"},
       {},
       {D, A},
       {"a"},
       {"Snapshot element state index is corrupt. Expected at least 1 dead elements but there "
        "are only 0."}},
      {"alive uuid twice",
       {"a", "a"},
       {},
       {A, A},
       {"a"},
       {"cannot add id a, it already exists", "Failed to add element from snapshot."}},
      // Each of these would otherwise end the process in the index.
      {"dead after alive", {"a"}, {"a"}, {A, D}, {"a"}, {"Failed to add element from snapshot."}},
      {"dead twice", {}, {"a", "a"}, {D, D}, {"a"}, {"Failed to add element from snapshot."}},
      {"alive after dead",
       {"a"},
       {"a"},
       {D, A},
       {"a"},
       {"cannot add id a, it already exists", "Failed to add element from snapshot."}},
      {"empty alive uuid",
       {"", "b"},
       {},
       {A, A},
       {"b"},
       {"cannot add, below_id cannot refer to an element in bundles",
        "Failed to add element from snapshot."}},
      {"surplus bundles ignored", {"a", "b"}, {"c"}, {A}, {"a"}, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    proto::Snapshot snapshot;
    for (const auto& u : c.alive) *snapshot.add_alive_elements() = MakeBundle(u);
    for (const auto& u : c.dead) *snapshot.add_dead_elements() = MakeBundle(u);
    for (auto e : c.index) snapshot.add_element_state_index(e);
    InMemoryStorage s;
    testing::LogCapture log;
    s.ReadFromSnapshot(snapshot);
    EXPECT_EQ(All(&s), c.order);
    EXPECT_EQ(log.Messages(orel::base::kError), c.errors);
  }
}

// What the element holds is no reason to leave it out: each element is kept, alive or
// dead, in its place, and written back as it was stored, byte for byte, fields this
// program does not know included; an undo of a dead one's removal brings it back.
TEST(InMemoryStorageTest, EverySnapshotElementIsKeptAsItIsStored) {
  const struct {
    const char* name;
    std::function<void(proto::ElementBundle*)> spoil;
  } kCases[] = {
      {"whole", [](proto::ElementBundle*) {}},
      {"no element", [](proto::ElementBundle* b) { b->clear_element(); }},
      {"neither stroke nor path",
       [](proto::ElementBundle* b) { b->mutable_element()->clear_path(); }},
      {"an invalid uuid", [](proto::ElementBundle* b) { b->set_uuid("not-hex-X"); }},
      {"a stroke, no path",
       [](proto::ElementBundle* b) {
         b->mutable_element()->clear_path();
         b->mutable_element()->mutable_stroke();
       }},
      {"no transform", [](proto::ElementBundle* b) { b->clear_transform(); }},
      {"a transform no scene can use",
       [](proto::ElementBundle* b) {
         b->mutable_transform()->set_scale_x(2e19f);
         b->mutable_transform()->set_scale_y(2e19f);
       }},
      {"no uncompressed element",
       [](proto::ElementBundle* b) { b->clear_uncompressed_element(); }},
      {"a field this program does not know",
       [](proto::ElementBundle* b) {
         // Field 15, length-delimited, three bytes.
         b->ParseFromString(b->SerializeAsString() + std::string("\x7a\x03" "abc"));
       }},
  };
  for (const auto& c : kCases) {
    for (auto state : {proto::Snapshot::ALIVE, proto::Snapshot::DEAD}) {
      SCOPED_TRACE(std::string(c.name) + (state == proto::Snapshot::ALIVE ? ", alive" : ", dead"));
      proto::Snapshot snapshot;
      *snapshot.add_alive_elements() = MakeBundle("a");
      proto::ElementBundle kept = MakeBundle("b");
      kept.mutable_uncompressed_element();
      c.spoil(&kept);
      *(state == proto::Snapshot::ALIVE ? snapshot.add_alive_elements()
                                        : snapshot.add_dead_elements()) = kept;
      *snapshot.add_alive_elements() = MakeBundle("c");
      for (auto e : {proto::Snapshot::ALIVE, state, proto::Snapshot::ALIVE}) {
        snapshot.add_element_state_index(e);
      }
      for (bool given_up : {false, true}) {
        InMemoryStorage s;
        testing::LogCapture log;
        if (given_up) {
          proto::Snapshot copy = snapshot;
          s.ReadFromSnapshot(std::move(copy));
        } else {
          s.ReadFromSnapshot(snapshot);
        }
        EXPECT_THAT(log.Messages(orel::base::kError), IsEmpty());
        const std::vector<std::string> all{"a", kept.uuid(), "c"};
        EXPECT_EQ(All(&s), all);
        proto::Snapshot written;
        s.WriteToSnapshot(&written, false);
        EXPECT_EQ(written.element_state_index().size(), 3);
        EXPECT_EQ(written.alive_elements().size(), snapshot.alive_elements().size());
        for (int i = 0; i < written.alive_elements_size(); ++i) {
          EXPECT_EQ(written.alive_elements(i).SerializeAsString(),
                    snapshot.alive_elements(i).SerializeAsString());
        }
        for (int i = 0; i < written.dead_elements_size(); ++i) {
          EXPECT_EQ(written.dead_elements(i).SerializeAsString(),
                    snapshot.dead_elements(i).SerializeAsString());
        }
        for (int i = 0; i < 3; ++i) {
          EXPECT_EQ(written.element_state_index(i), snapshot.element_state_index(i));
        }
        // An undo of its removal brings it back.
        s.SetLiveness(std::vector<std::string>{kept.uuid()}, ElementState::kAlive);
        EXPECT_EQ(Alive(&s), all);
      }
    }
  }
}

// Adds below the bottom, the top and the middle and erases the bottom, the top and the
// middle, checking after each step the order and what reads positions: the bundles of a
// list of uuids (bottom first) and the uuid above each element.
TEST(InMemoryStorageTest, OrderAfterInsertsAndErasures) {
  const struct {
    std::vector<std::string> add;  // Empty: erase `erase` instead.
    std::string below;
    std::string erase;
    std::vector<std::string> order;
  } kSteps[] = {
      {{"c"}, "", "", {"c"}},
      {{"a", "b"}, "c", "", {"a", "b", "c"}},
      {{"d"}, "", "", {"a", "b", "c", "d"}},
      {{"x"}, "a", "", {"x", "a", "b", "c", "d"}},
      {{}, "", "x", {"a", "b", "c", "d"}},
      {{}, "", "d", {"a", "b", "c"}},
      {{"e"}, "", "", {"a", "b", "c", "e"}},
      {{}, "", "b", {"a", "c", "e"}},
      {{"f", "g"}, "e", "", {"a", "c", "f", "g", "e"}},
      {{}, "", "a", {"c", "f", "g", "e"}},
      {{}, "", "e", {"c", "f", "g"}},
      {{"h"}, "", "", {"c", "f", "g", "h"}},
  };
  InMemoryStorage s;
  int step = 0;
  for (const auto& c : kSteps) {
    SCOPED_TRACE(step++);
    if (!c.add.empty()) {
      ASSERT_TRUE(s.Add(MakeBundles(c.add), c.below));
    } else {
      const std::string uuid = c.erase;
      ASSERT_TRUE(s.Remove(std::vector<const std::string*>{&uuid}));
    }
    EXPECT_EQ(All(&s), c.order);
    std::vector<std::string> reversed(c.order.rbegin(), c.order.rend());
    reversed.push_back("unknown");
    std::vector<proto::ElementBundle> bundles;
    ASSERT_TRUE(s.GetBundlesForUuids(reversed, BundlePartFlags::UuidOnly(),
                                     ElementStateFilter::kAll, &bundles));
    EXPECT_EQ(Uuids(bundles), c.order);
    for (size_t i = 0; i < c.order.size(); ++i) {
      EXPECT_EQ(s.FindUuidAbove(c.order[i], ElementStateFilter::kAll),
                i + 1 < c.order.size() ? c.order[i + 1] : "");
    }
    EXPECT_EQ(s.GetAliveElements().size(), c.order.size());
  }
}

// A seeded random run of edits, checked after each step against a plain list: inserts on
// top and below elements alive or dead, long runs of inserts at one place (at the bottom,
// directly below one element, each below the one inserted before), liveness changes,
// erasures and reloads. What reads the order (the listing, the bundles of a list of uuids,
// the element above another and where listed elements stand among the others) answers as
// the list does, however often the places in between have been made anew.
TEST(InMemoryStorageTest, RandomEditsKeepTheOrderOfAPlainList) {
  std::mt19937 random(20240611);
  auto pick = [&random](size_t n) { return static_cast<size_t>(random() % n); };
  InMemoryStorage s;
  testing::ModelState model;  // The reference list; transforms are not compared.
  uint32_t serial = 0;
  auto fresh = [&serial]() { return "u" + std::to_string(serial++); };
  auto any_stored = [&]() { return model.order[pick(model.order.size())]; };
  // Some stored uuids, dead, unknown and repeated ones among them, in any order.
  auto some_uuids = [&](size_t most) {
    std::vector<std::string> uuids;
    const size_t count = pick(most + 1);
    for (size_t i = 0; i < count; ++i) {
      uuids.push_back(model.order.empty() || pick(10) == 0 ? "unknown" : any_stored());
      if (pick(8) == 0) uuids.push_back(uuids.back());
    }
    return uuids;
  };
  auto erase = [&](const std::vector<std::string>& uuids) {
    for (const std::string& uuid : uuids) {
      model.order.erase(std::find(model.order.begin(), model.order.end(), uuid));
      model.elements.erase(uuid);
    }
  };
  // The uuid above `uuid` among the elements matching `filter`, passing over `skip`.
  auto reference_above = [&](const std::string& uuid, ElementStateFilter filter,
                             const std::vector<std::string>& skip) {
    auto at = std::find(model.order.begin(), model.order.end(), uuid);
    auto matches = [&](const std::string& u) {
      return StateMatches(filter, model.Alive(u) ? ElementState::kAlive : ElementState::kDead);
    };
    if (at == model.order.end() || !matches(uuid)) return std::string();
    for (++at; at != model.order.end(); ++at) {
      if (matches(*at) && std::find(skip.begin(), skip.end(), *at) == skip.end()) return *at;
    }
    return std::string();
  };
  auto check_above = [&](const std::string& uuid) {
    for (auto filter : {ElementStateFilter::kAlive, ElementStateFilter::kAll}) {
      EXPECT_EQ(s.FindUuidAbove(uuid, filter), reference_above(uuid, filter, {}))
          << uuid << " " << static_cast<int>(filter);
    }
  };

  // Where the long runs of inserts go: 0 below the bottom, 1 directly below one element,
  // 2 each below the one inserted before.
  int run_kind = 0;
  std::string run_spot;
  const int kSteps = 4000;
  for (int step = 0; step < kSteps; ++step) {
    SCOPED_TRACE(step);
    if (step % 800 == 0) {
      run_kind = (step / 800) % 3;
      run_spot = model.order.empty() ? std::string() : any_stored();
    }
    const size_t kind = pick(100);
    if (model.order.size() < 20 || kind < 10) {
      // A block on top.
      std::vector<std::string> block;
      for (size_t i = 1 + pick(3); i > 0; --i) block.push_back(fresh());
      ASSERT_TRUE(s.Add(MakeBundles(block), ""));
      for (const std::string& uuid : block) model.Insert(uuid, "", 0);
    } else if (kind < 20) {
      // A block below any stored element.
      const std::string below = any_stored();
      std::vector<std::string> block;
      for (size_t i = 1 + pick(3); i > 0; --i) block.push_back(fresh());
      ASSERT_TRUE(s.Add(MakeBundles(block), below));
      for (const std::string& uuid : block) model.Insert(uuid, below, 0);
    } else if (kind < 70) {
      // The next insert of the run.
      if (run_kind == 0 || !model.Stored(run_spot)) run_spot = model.order.front();
      const std::string uuid = fresh();
      ASSERT_TRUE(s.Add(MakeBundles({uuid}), run_spot));
      model.Insert(uuid, run_spot, 0);
      if (run_kind == 2) run_spot = uuid;
    } else if (kind < 85) {
      // Liveness of a few elements, some named twice; now and then of every stored element,
      // or of all but one, as a clear and its undo name them.
      std::vector<std::string> uuids;
      if (pick(20) == 0) {
        uuids = model.order;
        if (pick(2) == 0) uuids.erase(uuids.begin() + pick(uuids.size()));
      } else {
        for (size_t i = 1 + pick(4); i > 0; --i) uuids.push_back(any_stored());
      }
      const ElementState state = pick(2) == 0 ? ElementState::kAlive : ElementState::kDead;
      ASSERT_TRUE(s.SetLiveness(uuids, state));
      for (const std::string& uuid : uuids) {
        model.elements[uuid].alive = state == ElementState::kAlive;
      }
    } else if (kind < 97) {
      // Erasures of a few distinct elements, alive or dead: more in a larger storage.
      std::vector<std::string> uuids;
      for (size_t i = 1 + pick(model.order.size() / 25 + 1); i > 0; --i) {
        const std::string uuid = any_stored();
        if (std::find(uuids.begin(), uuids.end(), uuid) == uuids.end()) uuids.push_back(uuid);
      }
      std::vector<const std::string*> list;
      for (const std::string& uuid : uuids) list.push_back(&uuid);
      ASSERT_TRUE(s.Remove(list));
      erase(uuids);
    } else if (kind < 98) {
      // Every dead element erased but a few.
      std::vector<std::string> keep = some_uuids(4);
      std::vector<const std::string*> list;
      for (const std::string& uuid : keep) list.push_back(&uuid);
      ASSERT_TRUE(s.RemoveDeadElementsExcept(list));
      std::vector<std::string> erased;
      for (const std::string& uuid : model.order) {
        if (!model.Alive(uuid) && std::find(keep.begin(), keep.end(), uuid) == keep.end()) {
          erased.push_back(uuid);
        }
      }
      erase(erased);
    } else {
      // A reload of what the storage writes.
      proto::Snapshot snapshot;
      s.WriteToSnapshot(&snapshot, false);
      s.ReadFromSnapshot(std::move(snapshot));
    }

    ASSERT_EQ(All(&s), model.order);
    EXPECT_EQ(Alive(&s), model.AliveOrder());
    EXPECT_EQ(s.IsEmpty(), model.AliveOrder().empty());
    if (model.order.empty()) continue;

    // The element above each element, alive and among all: one pass over the list.
    {
      std::string alive_above;
      for (size_t i = model.order.size(); i-- > 0;) {
        const std::string& uuid = model.order[i];
        const bool alive = model.Alive(uuid);
        ASSERT_EQ(s.FindUuidAbove(uuid, ElementStateFilter::kAlive),
                  alive ? alive_above : std::string())
            << uuid;
        ASSERT_EQ(s.FindUuidAbove(uuid, ElementStateFilter::kAll),
                  i + 1 < model.order.size() ? model.order[i + 1] : std::string())
            << uuid;
        if (alive) alive_above = uuid;
      }
      check_above("unknown");
    }
    // Passing over a few elements.
    {
      const std::string uuid = any_stored();
      const std::vector<std::string> skip = some_uuids(4);
      const std::unordered_set<std::string> skip_set(skip.begin(), skip.end());
      for (auto filter : {ElementStateFilter::kAlive, ElementStateFilter::kAll}) {
        EXPECT_EQ(s.FindUuidAboveSkipping(uuid, filter, skip_set),
                  reference_above(uuid, filter, skip));
      }
    }
    // Where a few listed elements stand among the others.
    {
      const std::vector<std::string> uuids = some_uuids(6);
      std::vector<const std::string*> list;
      std::vector<std::string> expected;
      for (const std::string& uuid : uuids) {
        list.push_back(&uuid);
        expected.push_back(model.Alive(uuid) ? reference_above(uuid, ElementStateFilter::kAlive,
                                                               uuids)
                                             : std::string());
      }
      EXPECT_EQ(s.FindUuidsAboveOthers(list), expected);
    }
    // The bundles of a list, bottom first.
    {
      const std::vector<std::string> uuids = some_uuids(6);
      std::vector<std::string> expected;
      for (const std::string& uuid : model.order) {
        expected.insert(expected.end(), std::count(uuids.begin(), uuids.end(), uuid), uuid);
      }
      std::vector<proto::ElementBundle> bundles;
      ASSERT_TRUE(s.GetBundlesForUuids(uuids, BundlePartFlags::UuidOnly(),
                                       ElementStateFilter::kAll, &bundles));
      EXPECT_EQ(Uuids(bundles), expected);
    }
    // Now and then, every element: all of them sorted from a shuffled list, and where the
    // alive ones stand among the others when every other one is listed.
    if (step % 100 == 99) {
      std::vector<std::string> shuffled = model.order;
      std::shuffle(shuffled.begin(), shuffled.end(), random);
      std::vector<proto::ElementBundle> bundles;
      ASSERT_TRUE(s.GetBundlesForUuids(shuffled, BundlePartFlags::UuidOnly(),
                                       ElementStateFilter::kAll, &bundles));
      EXPECT_EQ(Uuids(bundles), model.order);
      std::vector<std::string> every_other;
      for (size_t i = 0; i < shuffled.size(); i += 2) every_other.push_back(shuffled[i]);
      std::vector<const std::string*> list;
      std::vector<std::string> expected;
      for (const std::string& uuid : every_other) {
        list.push_back(&uuid);
        expected.push_back(reference_above(uuid, ElementStateFilter::kAlive, every_other));
      }
      EXPECT_EQ(s.FindUuidsAboveOthers(list), expected);
    }
  }
}

// A snapshot given up to the storage loads exactly as one read through a const reference
// (content, order, refusals and their messages); the storage takes only its element
// bundles.
TEST(InMemoryStorageTest, GivenUpSnapshotLoadsTheSame) {
  InMemoryStorage source;
  FillMixed(&source);
  proto::Snapshot snapshot;
  source.WriteToSnapshot(&snapshot, false);
  // Refused entries: a repeated alive uuid, a dead one repeating an alive one, an empty
  // uuid; and kept, an element without data and one without a transform.
  *snapshot.add_alive_elements() = MakeBundle("a");
  *snapshot.add_dead_elements() = MakeBundle("c");
  *snapshot.add_alive_elements() = MakeBundle("");
  *snapshot.add_alive_elements() = MakeBundle("0d");
  snapshot.mutable_alive_elements(snapshot.alive_elements_size() - 1)->clear_element();
  *snapshot.add_alive_elements() = MakeBundle("f");
  snapshot.mutable_alive_elements(snapshot.alive_elements_size() - 1)->clear_transform();
  for (auto e : {proto::Snapshot::ALIVE, proto::Snapshot::DEAD, proto::Snapshot::ALIVE,
                 proto::Snapshot::ALIVE, proto::Snapshot::ALIVE}) {
    snapshot.add_element_state_index(e);
  }
  snapshot.add_undo_actions()->mutable_clear_action();

  InMemoryStorage copied;
  testing::LogCapture copied_log;
  copied.ReadFromSnapshot(snapshot);
  const std::vector<std::string> copied_messages = copied_log.Messages();
  EXPECT_EQ(copied_messages.size(), 5u);

  proto::Snapshot given_up = snapshot;
  InMemoryStorage moved;
  testing::LogCapture moved_log;
  moved.ReadFromSnapshot(std::move(given_up));
  EXPECT_EQ(moved_log.Messages(), copied_messages);

  proto::Snapshot copied_out, moved_out;
  copied.WriteToSnapshot(&copied_out, false);
  moved.WriteToSnapshot(&moved_out, false);
  EXPECT_EQ(moved_out.SerializeAsString(), copied_out.SerializeAsString());
  EXPECT_THAT(All(&moved), ElementsAre("a", "b", "c", "d", "e", "0d", "f"));
  EXPECT_THAT(Alive(&moved), ElementsAre("a", "c", "e", "0d", "f"));
  // The given-up repeated uuid was refused, not taken; the element without data was taken.
  EXPECT_EQ(given_up.alive_elements(snapshot.alive_elements_size() - 4).uuid(), "a");
  EXPECT_FALSE(given_up.alive_elements(snapshot.alive_elements_size() - 2).has_uuid());
  EXPECT_FALSE(moved.IsEmpty());

  // What the storage does not store stays in the given-up snapshot.
  EXPECT_EQ(given_up.undo_actions_size(), 1);
  EXPECT_EQ(given_up.page_properties().SerializeAsString(),
            snapshot.page_properties().SerializeAsString());
  EXPECT_EQ(given_up.element_state_index_size(), snapshot.element_state_index_size());
  EXPECT_EQ(given_up.fingerprint(), snapshot.fingerprint());
}

}  // namespace
}  // namespace corvane
