#include "engine/scene/graph/pending_additions.h"

#include <functional>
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

}  // namespace
}  // namespace corvane
