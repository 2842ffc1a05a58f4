#include "engine/scene/graph/pending_additions.h"

#include <algorithm>
#include <functional>
#include <list>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/scene/graph/scene_graph.h"
#include "gtest/gtest.h"
#include "test_support/scene_graph_fixture.h"

namespace corvane {
namespace {

using Strings = std::vector<std::string>;

// Logs what it is told in the fixture's log, then runs `on_told`.
class LoggingWatcher : public PendingElementWatcher {
 public:
  LoggingWatcher(std::string name, Strings* log) : name_(std::move(name)), log_(log) {}
  void OnPendingElementRemoved(SceneGraph*, ElementId id) override {
    log_->push_back(name_ + " told " + id.ToString());
    if (on_told) on_told();
  }
  std::function<void()> on_told;

 private:
  std::string name_;
  Strings* log_;
};

class PendingAdditionsTest : public testing::SceneGraphTest {
 protected:
  PendingAdditions* pending() { return graph_->pending_additions(); }
};

TEST_F(PendingAdditionsTest, EventsReachOnlyTheWatchersOfTheirIds) {
  const ElementId a = Reserve("a");
  const ElementId b = Reserve("b");
  LoggingWatcher watcher_a("A", &log_);
  LoggingWatcher watcher_b("B", &log_);
  pending()->Watch(a, &watcher_a);
  pending()->Watch(b, &watcher_b);
  const ElementId other = Add("other");
  graph_->SetElementVisibility(other, kVisibilityNone);
  graph_->RemoveElements(other, SourceDetails::FromEngine());
  AddReserved(b, "b");
  graph_->SetElementVisibility(b, kVisibilityNone);
  // Additions, mutations and removals of other ids tell no watcher.
  for (const std::string& entry : log_) EXPECT_EQ(entry.find(" told "), std::string::npos) << entry;
  EXPECT_EQ(pending()->size(), 2u);
  log_.clear();

  // After the scene-graph listeners, before the element notifier (which hears only of
  // elements that were in the scene).
  graph_->RemoveElements(std::vector<ElementId>{a, ElementId(ElementId::kPoly, 99)},
                         SourceDetails::FromEngine());
  EXPECT_EQ(log_, (Strings{"OnElementsRemoved [" + a.ToString() + "]", "A told " + a.ToString()}));
  EXPECT_EQ(pending()->size(), 1u);

  // A watcher is told until it unwatches, also after its element landed.
  log_.clear();
  graph_->RemoveElements(b, SourceDetails::FromEngine());
  EXPECT_EQ(log_, (Strings{"OnElementsRemoved [" + b.ToString() + "]", "B told " + b.ToString(),
                           "ElementsRemoved"}));
  EXPECT_EQ(pending()->size(), 0u);
}

TEST_F(PendingAdditionsTest, RemovalOfAllReachesEveryWatcherInWatchOrder) {
  std::vector<ElementId> ids;
  for (const char* uuid : {"a", "b", "c", "d"}) ids.push_back(Reserve(uuid));
  AddReserved(ids[1], "b");
  // Watched in the order d, b, a, c.
  LoggingWatcher d("D", &log_), b("B", &log_), a("A", &log_), c("C", &log_);
  pending()->Watch(ids[3], &d);
  pending()->Watch(ids[1], &b);
  pending()->Watch(ids[0], &a);
  pending()->Watch(ids[2], &c);
  log_.clear();
  graph_->RemoveAllElements(SourceDetails::FromEngine());
  ASSERT_EQ(log_.size(), 6u);
  EXPECT_EQ(Strings(log_.begin() + 1, log_.end()),
            (Strings{"D told " + ids[3].ToString(), "B told " + ids[1].ToString(),
                     "A told " + ids[0].ToString(), "C told " + ids[2].ToString(),
                     "ElementsRemoved"}));
  EXPECT_EQ(pending()->size(), 0u);
}

TEST_F(PendingAdditionsTest, UnwatchingTakesEffectAtOnce) {
  const ElementId a = Reserve("a");
  const ElementId b = Reserve("b");
  const ElementId c = Reserve("c");
  LoggingWatcher first("first", &log_), second("second", &log_), third("third", &log_);
  pending()->Watch(a, &first);
  pending()->Watch(b, &second);
  pending()->Watch(c, &third);
  // Only the watcher of an id can unwatch it.
  pending()->Unwatch(c, &first);
  // A watcher that leaves while others are told is not told.
  first.on_told = [&] { pending()->Unwatch(b, &second); };
  log_.clear();
  graph_->RemoveElements(std::vector<ElementId>{c, b, a}, SourceDetails::FromEngine());
  EXPECT_EQ(Strings(log_.begin() + 1, log_.end()),
            (Strings{"first told " + a.ToString(), "third told " + c.ToString()}));
  EXPECT_EQ(pending()->size(), 0u);
}

// Pending elements keep the place they were given when they were requested, whatever
// lands or leaves before them; an element without a place lands on top of every element,
// pending ones included.
TEST_F(PendingAdditionsTest, PendingElementsLandInThePlaceTheyWereGiven) {
  const struct {
    const char* what;
    // "add a": a enters the scene on top; "place p below a" / "place p on top": p is
    // reserved and placed; "reserve e": e is reserved without a place; "land p": p
    // lands where the graph says; "remove a".
    std::vector<std::string> steps;
    std::vector<std::string> order;  // Bottom first, once every step ran.
  } cases[] = {
      {"landing in request order",
       {"add s", "place p below s", "place q below s", "land p", "land q"},
       {"p", "q", "s"}},
      {"landing before the one it goes below",
       {"place a on top", "place b below a", "land b", "land a"},
       {"b", "a"}},
      {"landing after the one it goes below",
       {"place a on top", "place b below a", "land a", "land b"},
       {"b", "a"}},
      {"a chain landing top first",
       {"add s", "place a below s", "place b below a", "place c below b", "land a", "land c",
        "land b"},
       {"c", "b", "a", "s"}},
      {"the one above leaves before it lands",
       {"add s", "add t", "place p below s", "remove s", "land p"},
       {"p", "t"}},
      {"the top one leaves before it lands",
       {"add s", "add t", "place p below t", "remove t", "land p"},
       {"s", "p"}},
      {"the one above, pending, leaves before both land",
       {"add t", "place a below t", "place b below a", "remove a", "land b"},
       {"b", "t"}},
      {"gaps joined by a removal keep their order",
       {"add s", "add t", "place p below s", "place q below t", "remove s", "land q", "land p"},
       {"p", "q", "t"}},
      {"the one above leaves and comes back",
       {"add s", "add t", "place p below s", "remove s", "place s below t", "land p", "land s"},
       {"p", "s", "t"}},
      {"an element without a place lands over the pending ones on top",
       {"add s", "place p on top", "reserve e", "land e", "land p"},
       {"s", "p", "e"}},
      {"an element without a place lands over the pending ones below its neighbour",
       {"add s", "place p below s", "reserve e", "land e below s", "land p"},
       {"p", "e", "s"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::map<std::string, ElementId> ids;
    for (const std::string& step : c.steps) {
      std::istringstream words(step);
      std::string verb, name, where, other;
      words >> verb >> name >> where >> other;
      if (verb == "add") {
        ids[name] = Add(name);
      } else if (verb == "place") {
        ids[name] = Reserve(name);
        const ElementId below = where == "below" ? ids.at(other) : ElementId();
        EXPECT_TRUE(graph_->PlacePending(ids[name], below));
      } else if (verb == "reserve") {
        ids[name] = Reserve(name);
      } else if (verb == "land") {
        const ElementId requested = where == "below" ? ids.at(other) : ElementId();
        AddReserved(ids[name], name, rect(0, 0, 1, 1), glm::mat4(1.0f),
                    graph_->LandingBelow(ids[name], requested));
      } else if (verb == "remove") {
        graph_->RemoveElements(ids[name], SourceDetails::FromEngine());
      } else {
        FAIL() << step;
      }
    }
    std::vector<std::string> order;
    for (ElementId id : Ids()) order.push_back(graph_->ElementIdToUuid(id));
    EXPECT_EQ(order, c.order);
    EXPECT_EQ(pending()->placed(), 0u);
    graph_->RemoveAllElements(SourceDetails::FromEngine());
  }
}

// Random requests, landings and removals against a plain list of every element in the
// order it was asked for, pending ones included: the scene's order is always that list
// without the pending ones.
TEST_F(PendingAdditionsTest, TheSceneKeepsTheRequestedOrderUnderRandomChanges) {
  std::mt19937 random(7);
  auto below = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
  std::vector<ElementId> planned;  // Bottom first.
  std::vector<ElementId> placed;
  int next = 0;
  auto place_of = [&](ElementId id) { return std::find(planned.begin(), planned.end(), id); };
  for (int step = 0; step < 1000; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    const std::string uuid = "e" + std::to_string(next++);
    switch (below(planned.empty() ? 2 : 5)) {
      case 0: {  // Requested on top, or below any element the list holds.
        const ElementId id = Reserve(uuid);
        const ElementId neighbour = planned.empty() || below(4) == 0
                                        ? ElementId()
                                        : planned[below(planned.size())];
        ASSERT_TRUE(graph_->PlacePending(id, neighbour));
        planned.insert(neighbour == ElementId() ? planned.end() : place_of(neighbour), id);
        placed.push_back(id);
        break;
      }
      case 1: {  // An element without a place lands on top, or below one of the scene.
        std::vector<ElementId> in_scene = Ids();
        const ElementId neighbour =
            in_scene.empty() || below(2) == 0 ? ElementId() : in_scene[below(in_scene.size())];
        const ElementId id = Reserve(uuid);
        AddReserved(id, uuid, rect(0, 0, 1, 1), glm::mat4(1.0f), neighbour);
        planned.insert(neighbour == ElementId() ? planned.end() : place_of(neighbour), id);
        break;
      }
      case 2:
      case 3: {  // A pending one lands.
        if (placed.empty()) break;
        const size_t i = below(placed.size());
        const ElementId id = placed[i];
        placed.erase(placed.begin() + static_cast<std::ptrdiff_t>(i));
        AddReserved(id, graph_->ElementIdToUuid(id), rect(0, 0, 1, 1), glm::mat4(1.0f),
                    graph_->LandingBelow(id, ElementId()));
        break;
      }
      case 4: {  // Any element leaves, pending or not.
        const ElementId id = planned[below(planned.size())];
        planned.erase(place_of(id));
        placed.erase(std::remove(placed.begin(), placed.end(), id), placed.end());
        graph_->RemoveElements(id, SourceDetails::FromEngine());
        break;
      }
    }
    std::vector<ElementId> expected;
    for (ElementId id : planned) {
      if (graph_->IsElementInScene(id)) expected.push_back(id);
    }
    ASSERT_EQ(Ids(), expected);
    ASSERT_EQ(pending()->placed(), placed.size());
  }
}

// The gaps on their own, under random changes, against one list of the scene's elements
// and the placed pending ids, bottom first: a pending id lands under the nearest element
// of the scene above it, and an element has a gap when a pending id lies directly below
// it. Placing below pending ids and landing them in any order grows, splits and joins
// gaps of many ids.
TEST(PendingAdditionsGapsTest, GapsFollowAListOfSceneAndPendingIds) {
  struct Entry {
    ElementId id;
    bool in_scene;
  };
  std::list<Entry> order;  // Bottom first.
  std::vector<ElementId> scene, pending;
  PendingAdditions gaps;
  std::mt19937 random(5);
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
  auto find = [&](ElementId id) {
    return std::find_if(order.begin(), order.end(), [id](const Entry& e) { return e.id == id; });
  };
  // Where an entry directly below `id` (the invalid id: on top) goes.
  auto below = [&](ElementId id) { return id == ElementId() ? order.end() : find(id); };
  auto take = [&](std::vector<ElementId>* ids, size_t i) {
    const ElementId id = (*ids)[i];
    ids->erase(ids->begin() + static_cast<std::ptrdiff_t>(i));
    return id;
  };
  auto scene_above = [&](std::list<Entry>::iterator it) {
    for (++it; it != order.end(); ++it) {
      if (it->in_scene) return it->id;
    }
    return ElementId();
  };
  uint32_t serial = 1;
  for (int step = 0; step < 2000; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    const ElementId fresh(ElementId::kPoly, serial++);
    switch (pick(8)) {
      case 0:
      case 1: {  // Placed on top, below an element of the scene or below a pending id.
        const size_t where = pick(4);
        ElementId neighbour;
        if (where == 1 && !scene.empty()) neighbour = scene[pick(scene.size())];
        if (where >= 2 && !pending.empty()) neighbour = pending[pick(pending.size())];
        gaps.PlaceBelow(fresh, neighbour);
        order.insert(below(neighbour), Entry{fresh, false});
        pending.push_back(fresh);
        break;
      }
      case 2: {  // An element without a place lands on top or below one of the scene.
        const ElementId neighbour =
            scene.empty() || pick(3) == 0 ? ElementId() : scene[pick(scene.size())];
        gaps.Landed(fresh, neighbour);
        order.insert(below(neighbour), Entry{fresh, true});
        scene.push_back(fresh);
        break;
      }
      case 3:
      case 4: {  // A pending id lands in its place, or now and then elsewhere.
        if (pending.empty()) break;
        const ElementId id = take(&pending, pick(pending.size()));
        auto it = find(id);
        const ElementId place = scene_above(it);
        ElementId neighbour = place;
        if (pick(6) == 0) {
          neighbour = scene.empty() || pick(3) == 0 ? ElementId() : scene[pick(scene.size())];
        }
        if (neighbour == place) {
          gaps.Landed(id, place);
          it->in_scene = true;
        } else {
          gaps.Landed(id, neighbour);
          order.erase(it);
          order.insert(below(neighbour), Entry{id, true});
        }
        scene.push_back(id);
        break;
      }
      case 5:
      case 6: {  // An element of the scene leaves.
        if (scene.empty()) break;
        const ElementId id = take(&scene, pick(scene.size()));
        auto it = find(id);
        if (gaps.HasGap(id)) gaps.LeftScene(id, scene_above(it));
        order.erase(it);
        break;
      }
      case 7: {  // A pending id leaves.
        if (pending.empty()) break;
        const ElementId id = take(&pending, pick(pending.size()));
        gaps.Unplace(id);
        order.erase(find(id));
        break;
      }
    }
    ASSERT_EQ(gaps.placed(), pending.size());
    bool pending_below = false;
    for (auto it = order.begin(); it != order.end(); ++it) {
      if (it->in_scene) {
        ASSERT_FALSE(gaps.IsPlaced(it->id));
        ASSERT_EQ(gaps.HasGap(it->id), pending_below) << it->id.ToString();
      } else {
        ASSERT_TRUE(gaps.IsPlaced(it->id));
        ASSERT_EQ(gaps.LandingBelow(it->id), scene_above(it)) << it->id.ToString();
      }
      pending_below = !it->in_scene;
    }
    ASSERT_EQ(gaps.HasGap(ElementId()), pending_below);
  }
}

TEST_F(PendingAdditionsTest, OnlyAKnownNeighbourGivesAPlace) {
  const ElementId s = Add("s");
  const ElementId unplaced = Reserve("unplaced");
  const ElementId p = Reserve("p");
  // Below a pending element without a place: none, and the element lands as requested.
  EXPECT_FALSE(graph_->PlacePending(p, unplaced));
  EXPECT_FALSE(graph_->PlacePending(p, ElementId(ElementId::kPoly, 99)));
  EXPECT_EQ(graph_->LandingBelow(p, unplaced), unplaced);
  // An element of the scene has no place to take.
  EXPECT_FALSE(graph_->PlacePending(s, ElementId()));
  EXPECT_TRUE(graph_->PlacePending(p, s));
  EXPECT_FALSE(graph_->PlacePending(p, s));
  EXPECT_EQ(graph_->LandingBelow(p, ElementId()), s);
  // A pending element that leaves takes its place with it.
  graph_->RemoveElements(p, SourceDetails::FromEngine());
  EXPECT_EQ(pending()->placed(), 0u);
  // Landing below a neighbour that is not in the scene still puts the element on top,
  // with the error.
  testing::LogCapture log;
  AddReserved(unplaced, "unplaced", rect(0, 0, 1, 1), glm::mat4(1.0f),
              ElementId(ElementId::kPoly, 99));
  EXPECT_TRUE(log.Contains("request to add below id 99, but it was not found"));
  EXPECT_EQ(Ids(), (std::vector<ElementId>{s, unplaced}));
}

}  // namespace
}  // namespace corvane
