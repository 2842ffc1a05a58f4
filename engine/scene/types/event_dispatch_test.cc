#include "engine/scene/types/event_dispatch.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "test_support/death_check.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

class Probe : public EventListener<Probe> {
 public:
  virtual void OnEvent(int value) = 0;
  virtual void OnText(std::string text) = 0;
};

using ProbeDispatch = EventDispatch<Probe>;

// Logs "name:value" for every call, then runs its action once, if it has one.
class Recorder : public Probe {
 public:
  Recorder(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}

  void OnEvent(int value) override {
    log_->push_back(name_ + ":" + std::to_string(value));
    if (action_) {
      auto action = std::move(action_);
      action_ = nullptr;
      action();
    }
  }
  void OnText(std::string text) override { log_->push_back(name_ + ":" + text); }

  void set_action(std::function<void()> action) { action_ = std::move(action); }

 private:
  std::string name_;
  std::vector<std::string>* log_;
  std::function<void()> action_;
};

TEST(EventDispatchTest, IdsStartAtOneAndAreNeverReused) {
  ProbeDispatch dispatch;
  std::vector<std::string> log;
  Recorder a("a", &log), b("b", &log);
  EXPECT_EQ(dispatch.RegisterListener(&a), 1u);
  EXPECT_EQ(dispatch.RegisterListener(&b), 2u);
  dispatch.UnregisterListener(1);
  EXPECT_EQ(dispatch.RegisterListener(&a), 3u);

  EXPECT_FALSE(dispatch.HasListener(1, &a));
  EXPECT_TRUE(dispatch.HasListener(3, &a));
  EXPECT_FALSE(dispatch.HasListener(3, &b)) << "the id maps to another object";
  dispatch.UnregisterListener(42);  // Unknown: nothing changes.
  EXPECT_EQ(dispatch.ListenerCount(), 2u);
}

TEST(EventDispatchDeathTest, NullListenerIsFatal) {
  ProbeDispatch dispatch;
  EXPECT_FATAL(dispatch.RegisterListener(nullptr),
               testing::Literal("expected t in RegisterListener at event_dispatch.h:109"));
}

TEST(EventDispatchTest, EmptyDispatchSendsNothing) {
  ProbeDispatch dispatch;
  dispatch.Send(&Probe::OnEvent, 1);
  EXPECT_EQ(dispatch.ListenerCount(), 0u);
}

TEST(EventDispatchTest, CallsListenersOldestRegistrationFirst) {
  auto dispatch = std::make_shared<ProbeDispatch>();
  std::vector<std::string> log;
  std::vector<std::unique_ptr<Recorder>> listeners;
  std::vector<std::string> expected;
  // More listeners than a small hash table has buckets, registered in an order that
  // differs from their names' order after some leave.
  for (int i = 0; i < 40; ++i) {
    listeners.push_back(std::make_unique<Recorder>(std::to_string(i), &log));
    listeners.back()->RegisterOnDispatch(dispatch);
  }
  for (int i = 0; i < 40; i += 3) listeners[i]->UnregisterFrom(dispatch);
  for (int i = 0; i < 40; ++i) {
    if (i % 3 != 0) expected.push_back(std::to_string(i) + ":7");
  }
  for (int i = 0; i < 40; i += 3) {
    listeners[i]->RegisterOnDispatch(dispatch);
    expected.push_back(std::to_string(i) + ":7");
  }
  dispatch->Send(&Probe::OnEvent, 7);
  EXPECT_THAT(log, ElementsAreArray(expected));
}

TEST(EventDispatchTest, EveryListenerReceivesTheSameArgumentValue) {
  auto dispatch = std::make_shared<ProbeDispatch>();
  std::vector<std::string> log;
  Recorder a("a", &log), b("b", &log), c("c", &log);
  for (Recorder* r : {&a, &b, &c}) r->RegisterOnDispatch(dispatch);
  // A temporary string passed to a by-value parameter must not be moved into the
  // first listener.
  dispatch->Send(&Probe::OnText, std::string("a long enough text to live on the heap"));
  EXPECT_THAT(log, ElementsAre("a:a long enough text to live on the heap",
                               "b:a long enough text to live on the heap",
                               "c:a long enough text to live on the heap"));
}

TEST(EventDispatchTest, PredicateSelectsListeners) {
  auto dispatch = std::make_shared<ProbeDispatch>();
  std::vector<std::string> log;
  Recorder a("a", &log), b("b", &log), c("c", &log);
  for (Recorder* r : {&a, &b, &c}) r->RegisterOnDispatch(dispatch);

  dispatch->Send([&](Probe* p) { return p != &b; }, &Probe::OnEvent, 1);
  EXPECT_THAT(log, ElementsAre("a:1", "c:1"));

  log.clear();
  dispatch->Send(ProbeDispatch::Predicate(), &Probe::OnEvent, 2);
  EXPECT_THAT(log, ElementsAre("a:2", "b:2", "c:2")) << "an empty predicate selects all";
}

// Listeners a, b and c are registered in that order; one of them acts during the first
// of two Sends.
TEST(EventDispatchTest, ListenersChangingTheDispatchDuringSend) {
  struct World {
    std::shared_ptr<ProbeDispatch> dispatch = std::make_shared<ProbeDispatch>();
    std::vector<std::string> log;
    std::unique_ptr<Recorder> a, b, c, d;
  };
  struct Case {
    const char* what;
    std::function<void(World*)> setup;
    std::vector<std::string> first_send;
    std::vector<std::string> second_send;
  } cases[] = {
      {"a unregisters itself",
       [](World* w) { w->a->set_action([w] { w->a->UnregisterFrom(w->dispatch); }); },
       {"a:1", "b:1", "c:1"},
       {"b:2", "c:2"}},
      {"a unregisters c, which comes later",
       [](World* w) { w->a->set_action([w] { w->c->UnregisterFrom(w->dispatch); }); },
       {"a:1", "b:1"},
       {"a:2", "b:2"}},
      {"a destroys b, which comes later",
       [](World* w) { w->a->set_action([w] { w->b.reset(); }); },
       {"a:1", "c:1"},
       {"a:2", "c:2"}},
      {"b destroys a, which was called already",
       [](World* w) { w->b->set_action([w] { w->a.reset(); }); },
       {"a:1", "b:1", "c:1"},
       {"b:2", "c:2"}},
      {"a registers d",
       [](World* w) { w->a->set_action([w] { w->d->RegisterOnDispatch(w->dispatch); }); },
       {"a:1", "b:1", "c:1"},
       {"a:2", "b:2", "c:2", "d:2"}},
      {"a re-registers c, which gets a new id",
       [](World* w) {
         w->a->set_action([w] {
           w->c->UnregisterFrom(w->dispatch);
           w->c->RegisterOnDispatch(w->dispatch);
         });
       },
       {"a:1", "b:1"},
       {"a:2", "b:2", "c:2"}},
      {"a unregisters all of them and registers them again in reverse",
       [](World* w) {
         w->a->set_action([w] {
           for (Recorder* r : {w->a.get(), w->b.get(), w->c.get()}) r->UnregisterFromAll();
           for (Recorder* r : {w->c.get(), w->b.get(), w->a.get()}) {
             r->RegisterOnDispatch(w->dispatch);
           }
         });
       },
       {"a:1"},
       {"c:2", "b:2", "a:2"}},
      {"b sends again from inside its call",
       [](World* w) { w->b->set_action([w] { w->dispatch->Send(&Probe::OnEvent, 9); }); },
       {"a:1", "b:1", "a:9", "b:9", "c:9", "c:1"},
       {"a:2", "b:2", "c:2"}},
  };
  for (const Case& c : cases) {
    World w;
    w.a = std::make_unique<Recorder>("a", &w.log);
    w.b = std::make_unique<Recorder>("b", &w.log);
    w.c = std::make_unique<Recorder>("c", &w.log);
    w.d = std::make_unique<Recorder>("d", &w.log);
    for (Recorder* r : {w.a.get(), w.b.get(), w.c.get()}) r->RegisterOnDispatch(w.dispatch);
    c.setup(&w);
    w.dispatch->Send(&Probe::OnEvent, 1);
    EXPECT_THAT(w.log, ElementsAreArray(c.first_send)) << c.what;
    w.log.clear();
    w.dispatch->Send(&Probe::OnEvent, 2);
    EXPECT_THAT(w.log, ElementsAreArray(c.second_send)) << c.what;
  }
}

TEST(EventListenerTest, RegistersOncePerDispatchAndLeavesAllWhenDestroyed) {
  auto first = std::make_shared<ProbeDispatch>();
  auto second = std::make_shared<ProbeDispatch>();
  std::vector<std::string> log;
  Recorder stays("stays", &log);
  stays.RegisterOnDispatch(first);
  {
    Recorder leaves("leaves", &log);
    leaves.RegisterOnDispatch(first);
    leaves.RegisterOnDispatch(first);
    leaves.RegisterOnDispatch(second);
    EXPECT_EQ(first->ListenerCount(), 2u);
    EXPECT_EQ(second->ListenerCount(), 1u);
    first->Send(&Probe::OnEvent, 1);
    EXPECT_THAT(log, ElementsAre("stays:1", "leaves:1"));
  }
  EXPECT_EQ(first->ListenerCount(), 1u);
  EXPECT_EQ(second->ListenerCount(), 0u);

  log.clear();
  first->Send(&Probe::OnEvent, 2);
  second->Send(&Probe::OnEvent, 2);
  EXPECT_THAT(log, ElementsAre("stays:2"));

  // Leaving a dispatch it never joined does nothing.
  stays.UnregisterFrom(second);
  EXPECT_TRUE(stays.IsRegisteredWith(first));
}

TEST(EventListenerTest, ObjectThatIsNotTheInterfaceIsNotRegistered) {
  class NotAProbe : public EventListener<Probe> {};
  auto dispatch = std::make_shared<ProbeDispatch>();
  NotAProbe object;
  object.RegisterOnDispatch(dispatch);
  EXPECT_EQ(dispatch->ListenerCount(), 0u);
  EXPECT_FALSE(object.IsRegisteredWith(dispatch));
}

TEST(EventListenerTest, CopyIsRegisteredNowhere) {
  auto dispatch = std::make_shared<ProbeDispatch>();
  std::vector<std::string> log;
  Recorder original("original", &log);
  original.RegisterOnDispatch(dispatch);
  {
    Recorder copy(original);
    EXPECT_FALSE(copy.IsRegisteredWith(dispatch));
  }
  dispatch->Send(&Probe::OnEvent, 1);
  EXPECT_THAT(log, ElementsAre("original:1")) << "destroying the copy kept the original";
}

TEST(EventListenerTest, DispatchOutlivesItsSourceWhileListenersHoldIt) {
  std::vector<std::string> log;
  auto a = std::make_unique<Recorder>("a", &log);
  auto b = std::make_unique<Recorder>("b", &log);
  std::weak_ptr<ProbeDispatch> weak;
  {
    auto source_dispatch = std::make_shared<ProbeDispatch>();
    weak = source_dispatch;
    a->RegisterOnDispatch(source_dispatch);
    b->RegisterOnDispatch(source_dispatch);
  }
  ASSERT_FALSE(weak.expired());
  a->UnregisterFrom(weak.lock());
  EXPECT_EQ(weak.lock()->ListenerCount(), 1u);
  b.reset();
  EXPECT_TRUE(weak.expired()) << "freed when the last listener left";
}

TEST(EventListenerTest, ListenerMayDropTheSourceAndEveryListenerDuringSend) {
  std::vector<std::string> log;
  auto source_dispatch = std::make_shared<ProbeDispatch>();
  std::weak_ptr<ProbeDispatch> weak = source_dispatch;
  auto a = std::make_unique<Recorder>("a", &log);
  auto b = std::make_unique<Recorder>("b", &log);
  a->RegisterOnDispatch(source_dispatch);
  b->RegisterOnDispatch(source_dispatch);
  ProbeDispatch* raw = source_dispatch.get();
  a->set_action([&] {
    b.reset();
    a->UnregisterFromAll();
    source_dispatch.reset();
  });
  raw->Send(&Probe::OnEvent, 1);
  EXPECT_THAT(log, ElementsAre("a:1"));
  EXPECT_TRUE(weak.expired());
}

}  // namespace
}  // namespace corvane
