/*
 * Checks which listeners a dispatch calls, in what order, and how long both sides live, by letting
 * listeners write to a shared log and comparing it with an expected sequence. Hand-written cases
 * use Recorder, whose one-shot action changes the dispatch from inside a call. Random cases use
 * ModelWorld, which applies each change to the real dispatch and to its own list of registrations,
 * then marks calls that the list does not predict. A listener also leaves its dispatches when it
 * is destroyed, so several tests remove one simply by resetting its owner.
 */
#include "engine/scene/types/event_dispatch.h"

#include <functional>
#include <memory>
#include <random>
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
  // The text is taken by value so that a send which moved its argument into the first listener
  // would leave the later ones with an emptied string.
  virtual void OnText(std::string text) = 0;
};

using ProbeDispatch = EventDispatch<Probe>;

// Logs "name:value" for every call, then runs its action once, if it has one.
class Recorder : public Probe {
 public:
  // The log is borrowed and must outlive the recorder. Several recorders share one log, which
  // makes the order of its lines the order of the calls.
  Recorder(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}

  void OnEvent(int value) override {
    // Logged before the action runs, so the calls of a nested send appear after the call that
    // started it.
    log_->push_back(name_ + ":" + std::to_string(value));
    if (action_) {
      // The action leaves the member before it runs, since it may send again and reach this same
      // recorder. With the member still set, that inner call would run the action once more, and
      // so on without end.
      auto action = std::move(action_);
      // A moved-from std::function has an unspecified content, so it is emptied explicitly for the
      // test of action_ in later calls.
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
  // Id 1 is free from here on, yet the next registration gets 3: an old id can never come to mean
  // a newer registration.
  dispatch.UnregisterListener(1);
  EXPECT_EQ(dispatch.RegisterListener(&a), 3u);

  // Listener a is registered at this point, but under id 3. A lookup has to match the id and the
  // object together.
  EXPECT_FALSE(dispatch.HasListener(1, &a));
  EXPECT_TRUE(dispatch.HasListener(3, &a));
  EXPECT_FALSE(dispatch.HasListener(3, &b)) << "the id maps to another object";
  dispatch.UnregisterListener(42);  // Unknown: nothing changes.
  // What remains is b under id 2 and a under id 3.
  EXPECT_EQ(dispatch.ListenerCount(), 2u);
}

TEST(EventDispatchDeathTest, NullListenerIsFatal) {
  ProbeDispatch dispatch;
  // The expected text contains the position of the check in the header, so moving that check means
  // updating this string.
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
  // Takes out 0, 3, ... 39, which is 14 of the 40 listeners, and so leaves gaps throughout the
  // registrations.
  for (int i = 0; i < 40; i += 3) listeners[i]->UnregisterFrom(dispatch);
  // The 26 that stayed come first, as 1, 2, 4, 5, ... 38. Those that return are appended below as
  // 0, 3, ... 39, because coming back counts as a new registration and does not restore the old
  // place.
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

  // Skipping b leaves its registration alone: the second send, whose predicate is empty, reaches
  // it again.
  dispatch->Send([&](Probe* p) { return p != &b; }, &Probe::OnEvent, 1);
  EXPECT_THAT(log, ElementsAre("a:1", "c:1"));

  log.clear();
  dispatch->Send(ProbeDispatch::Predicate(), &Probe::OnEvent, 2);
  EXPECT_THAT(log, ElementsAre("a:2", "b:2", "c:2")) << "an empty predicate selects all";
}

// Listeners a, b and c are registered in that order; one of them acts during the first
// of two Sends.
TEST(EventDispatchTest, ListenersChangingTheDispatchDuringSend) {
  // Members are destroyed in reverse order, so the recorders go before the log they write to.
  // Recorder d exists from the start but is registered only by the case that asks for it.
  struct World {
    std::shared_ptr<ProbeDispatch> dispatch = std::make_shared<ProbeDispatch>();
    std::vector<std::string> log;
    std::unique_ptr<Recorder> a, b, c, d;
  };
  // The setup arms the action of one recorder. The two lists are the complete logs of Send with 1
  // and then Send with 2; as an action runs once, the second list shows the state that the first
  // send left behind.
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
         // The running send knows c by its old registration, which is gone, and the new one was
         // made after the send started. So c misses value 1 and is called with value 2.
         w->a->set_action([w] {
           w->c->UnregisterFrom(w->dispatch);
           w->c->RegisterOnDispatch(w->dispatch);
         });
       },
       {"a:1", "b:1"},
       {"a:2", "b:2", "c:2"}},
      {"a unregisters all of them and registers them again in reverse",
       [](World* w) {
         // None of the registrations the first send started with survives the turn of a, so b and
         // c are passed over although both are registered again when the send goes on. The next
         // send follows the new ids: c, b, a.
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
  // Each case gets a fresh world, so ids and actions do not carry over. In the nested case, the
  // inner send of 9 runs to its end before the outer one moves on: a:1, b:1, then a:9, b:9, c:9,
  // and last c:1.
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

// Listeners that, at their turn, register, unregister or destroy others (or leave
// themselves) and send again, checked against a model of the promise: a send calls,
// oldest registration first, each listener registered when it starts and still
// registered at its turn, once. Enough leave and come back that the table is compacted
// between sends, while the positions of sends in progress must stay valid.
class ModelWorld;

// Passes each call on to the world together with its name. The name is the actor's index in the
// world's vectors, so a replacement built with the same name takes over the same slot.
class Actor : public Probe {
 public:
  Actor(int name, ModelWorld* world) : name_(name), world_(world) {}
  // The value sent is the nesting depth of the send: 0 from the test itself, and at most 2 from
  // inside calls.
  void OnEvent(int depth) override;
  void OnText(std::string) override {}

 private:
  int name_;
  ModelWorld* world_;
};

// Keeps the model in entries_, which only grows: leaving marks an entry dead and coming back adds
// a new one. Indices into it therefore stay valid whatever listeners do, and a frame can hold
// plain positions. An actor is registered exactly when its live_entry_ is not -1.
class ModelWorld {
 public:
  static constexpr int kActors = 40;

  ModelWorld() {
    for (int i = 0; i < kActors; ++i) {
      actors_.push_back(std::make_unique<Actor>(i, this));
      live_entry_.push_back(-1);
    }
  }

  void Register(int name) {
    // Registering twice with one dispatch adds nothing there, so the model must not add a second
    // entry either.
    if (live_entry_[name] >= 0) return;
    actors_[name]->RegisterOnDispatch(dispatch_);
    // Taken before the push, so the size is the index that the new entry is about to get.
    live_entry_[name] = static_cast<int>(entries_.size());
    entries_.push_back({name, true});
  }
  void Unregister(int name, bool destroy) {
    if (destroy) {
      // The new actor is built first, then the assignment destroys the old one, whose destruction
      // ends its registration. The replacement stays unregistered until a later Register picks it.
      actors_[name] = std::make_unique<Actor>(name, this);  // The old one leaves.
    } else {
      actors_[name]->UnregisterFrom(dispatch_);
    }
    if (live_entry_[name] >= 0) entries_[live_entry_[name]].live = false;
    live_entry_[name] = -1;
  }

  void Send(int depth) {
    // The end is fixed when the send starts. With 20 entries, a registration made during the send
    // gets index 20 and lies outside this frame.
    frames_.push_back({0, entries_.size()});
    dispatch_->Send(&Probe::OnEvent, depth);
    // Nested sends have popped their own frames by now, so the last frame is again the one pushed
    // above.
    const Frame f = frames_.back();
    frames_.pop_back();
    // Act moved next past each entry it was called for. An entry from there to the end that is
    // still live should have had its turn and did not get one.
    for (size_t i = f.next; i < f.end; ++i) {
      if (entries_[i].live) log_.push_back("missed " + std::to_string(entries_[i].name));
    }
  }

  // The dispatch calls `name`: it must be the model's next live entry of this send.
  void Act(int name, int depth) {
    // Do not use this reference after the nested Send below: that pushes onto frames_, which may
    // move the frames in memory.
    Frame& f = frames_.back();
    while (f.next < f.end && !entries_[f.next].live) ++f.next;
    const bool due = f.next < f.end && entries_[f.next].name == name;
    log_.push_back((due ? "" : "unexpected ") + std::to_string(name));
    ++f.next;
    ++calls_;
    // About half of the calls change nothing. The branches fall through: a roll of 32 replaces
    // another actor, but if the actor drew itself it takes the next branch and only unregisters. A
    // roll from 42 to 49 at depth 2 does nothing, which bounds the nesting.
    const int roll = static_cast<int>(rng_() % 100);
    const int other = static_cast<int>(rng_() % kActors);
    if (roll < 15) {
      Register(other);
    } else if (roll < 30) {
      Unregister(other, false);
    } else if (roll < 35 && other != name) {
      Unregister(other, true);
    } else if (roll < 42) {
      Unregister(name, false);  // Leaves during its own call.
    } else if (roll < 50 && depth < 2) {
      Send(depth + 1);
    }
  }

  const std::vector<std::string>& log() const { return log_; }
  int calls() const { return calls_; }

 private:
  struct Entry {
    int name;
    bool live;
  };
  struct Frame {
    size_t next;
    size_t end;
  };
  std::shared_ptr<ProbeDispatch> dispatch_ = std::make_shared<ProbeDispatch>();
  std::vector<std::unique_ptr<Actor>> actors_;
  std::vector<Entry> entries_;    // Every registration, oldest first.
  std::vector<int> live_entry_;   // Each actor's live entry, or -1.
  std::vector<Frame> frames_;     // The sends in progress, innermost last.
  std::vector<std::string> log_;  // Each call, and each registration a send missed.
  // The fixed seed gives the same sequence of changes on every run, so a failure can be repeated.
  std::mt19937 rng_{37};
  int calls_ = 0;
};

// Nothing of the actor may be read after Act returns: a nested send can have replaced, and so
// destroyed, the actor whose call is still on the stack.
void Actor::OnEvent(int depth) { world_->Act(name_, depth); }

TEST(EventDispatchTest, RandomChangesDuringSendsKeepTheOrderPromise) {
  ModelWorld world;
  // Half of the actors start registered, so registering and unregistering both find something to
  // change from the first round.
  for (int i = 0; i < ModelWorld::kActors; i += 2) world.Register(i);
  for (int round = 0; round < 80; ++round) world.Send(0);
  for (const std::string& entry : world.log()) {
    // A predicted call is logged as digits alone, while "missed 3" and "unexpected 3" contain
    // letters.
    ASSERT_EQ(entry.find_first_not_of("0123456789"), std::string::npos) << entry;
  }
  // If all actors had left early, the log would be nearly empty and the check above would pass
  // without having tested much.
  EXPECT_GT(world.calls(), 500) << "the sends reached many listeners";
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
    // The repeated registration has no effect: the count below is 2, for both recorders, and the
    // send calls this one once.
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
  // Has the listener base without being a Probe, so there is no object on which the dispatch could
  // call the Probe methods.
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
    // The copy takes over the name and the log pointer but no registration. If it did, its
    // destruction at the end of this block could end the registration of the original.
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
  // The only named owner went out of scope above; the registrations of a and b now keep the
  // dispatch alive.
  ASSERT_FALSE(weak.expired());
  // The temporary from lock() holds a share during the call, so the dispatch cannot go away in the
  // middle of it.
  a->UnregisterFrom(weak.lock());
  EXPECT_EQ(weak.lock()->ListenerCount(), 1u);
  b.reset();
  EXPECT_TRUE(weak.expired()) << "freed when the last listener left";
}

TEST(EventListenerTest, ListenerMayDropTheSourceAndEveryListenerDuringSend) {
  // A dispatch of its own allocation, so that its memory goes when it is destroyed.
  class ObservedDispatch : public ProbeDispatch {
   public:
    explicit ObservedDispatch(bool* destroyed) : destroyed_(destroyed) {}
    ~ObservedDispatch() { *destroyed_ = true; }

   private:
    bool* destroyed_;
  };
  bool destroyed = false;
  std::vector<std::string> log;
  // With make_shared the object would share one block with the reference counts, and a remaining
  // weak_ptr would keep that memory allocated. The shared_ptr is built from the derived pointer
  // and remembers it, so the derived destructor runs and sets the flag.
  std::shared_ptr<ProbeDispatch> source_dispatch(new ObservedDispatch(&destroyed));
  auto a = std::make_unique<Recorder>("a", &log);
  auto b = std::make_unique<Recorder>("b", &log);
  a->RegisterOnDispatch(source_dispatch);
  b->RegisterOnDispatch(source_dispatch);
  ProbeDispatch* raw = source_dispatch.get();
  // Drops the shares of b, of a and of the source while Send is still on the stack. The send was
  // started through a raw pointer, so the test itself holds nothing that would keep the dispatch
  // alive until Send is done with it.
  a->set_action([&] {
    b.reset();
    a->UnregisterFromAll();
    source_dispatch.reset();
  });
  raw->Send(&Probe::OnEvent, 1);
  EXPECT_THAT(log, ElementsAre("a:1"));
  EXPECT_TRUE(destroyed);
}

}  // namespace
}  // namespace corvane
