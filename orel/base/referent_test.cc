/*
 * Exercises counted pointers, weak pointers and allocator-aware objects together. Test objects
 * report their destruction to a Tracker, and the test allocators count the blocks they hand out
 * and take back, so the checks can compare reference counts with what was really destroyed or
 * freed. Two tests use threads: one races for the allocation manager's singleton, the other holds
 * threads at a gate inside the allocator so that they must build competing proxies.
 */
#include <atomic>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "orel/base/allocatable.h"
#include "orel/base/allocationmanager.h"
#include "orel/base/referent.h"
#include "orel/base/referentptr.h"
#include "orel/base/weakreferent.h"
#include "test_support/orel_log_capture.h"

namespace orel {
namespace base {
namespace {

// Counts what it hands out and takes back.
class CountingAllocator : public Allocator {
 public:
  int allocations = 0;
  int deallocations = 0;

 protected:
  void* Allocate(size_t size) override {
    ++allocations;
    return malloc(size);
  }
  void Deallocate(void* memory) override {
    ++deallocations;
    free(memory);
  }
};

// Lives outside the tracked object, so the count can still be read after that object is gone.
struct Tracker {
  int destroyed = 0;
};

class Counted : public Referent {
 public:
  explicit Counted(Tracker* tracker) : tracker_(tracker) {}
  ~Counted() override { ++tracker_->destroyed; }

  // Lets one object own another, which the parent and child test needs to build a chain.
  ReferentPtr<Counted> child;

 private:
  Tracker* tracker_;
};

// A class whose Allocatable part does not start the object.
struct Padding {
  virtual ~Padding() = default;
  char bytes[40] = {};
};
class Offset : public Padding, public Referent {
 public:
  explicit Offset(Tracker* tracker) : tracker_(tracker) {}
  ~Offset() override { ++tracker_->destroyed; }

 private:
  Tracker* tracker_;
};

class Watched : public WeakReferent {
 public:
  explicit Watched(Tracker* tracker) : tracker_(tracker) {}
  ~Watched() override { ++tracker_->destroyed; }

 private:
  Tracker* tracker_;
};

// Follows the count through construction, copy, self-assignment and move. The raw object starts at
// 0, and the first ReferentPtr takes it to 1.
TEST(ReferentPtrTest, CountsAndDestroysOnce) {
  Tracker tracker;
  auto* object = new Counted(&tracker);
  EXPECT_EQ(object->GetRefCount(), 0);
  {
    ReferentPtr<Counted> a(object);
    EXPECT_EQ(object->GetRefCount(), 1);
    ReferentPtr<Counted> b = a;
    EXPECT_EQ(object->GetRefCount(), 2);
    a = b;  // The object already held: nothing changes.
    EXPECT_EQ(object->GetRefCount(), 2);
    a.Reset(object);
    EXPECT_EQ(object->GetRefCount(), 2);
    // A move hands over the reference without touching the count, so it stays at 2 and the source
    // is left empty.
    ReferentPtr<Counted> moved(std::move(b));
    EXPECT_EQ(object->GetRefCount(), 2);
    EXPECT_FALSE(b);
  }
  // a and moved held the two references and b held none. Leaving the scope releases both, and only
  // the step from 1 to 0 deletes the object.
  EXPECT_EQ(tracker.destroyed, 1);
}

TEST(ReferentPtrTest, ReplacingTheLastPointerDestroysTheOldObjectAfterTheNewGainsItsReference) {
  Tracker first_tracker, second_tracker;
  auto* second = new Counted(&second_tracker);
  ReferentPtr<Counted> keep_second_alive(second);
  ReferentPtr<Counted> p(new Counted(&first_tracker));
  p = keep_second_alive;
  EXPECT_EQ(first_tracker.destroyed, 1);
  // The two holders are keep_second_alive and p, so second survives until both have been reset.
  EXPECT_EQ(second->GetRefCount(), 2);
  keep_second_alive.Reset();
  p.Reset();
  EXPECT_EQ(second_tracker.destroyed, 1);
}

TEST(ReferentPtrTest, ReplacingAnObjectWithItsOwnLastChildKeepsTheChild) {
  // The old object holds the only other reference to the new one: releasing the old
  // object before the new one gains its reference would destroy the new one too.
  Tracker parent_tracker, child_tracker;
  auto* parent = new Counted(&parent_tracker);
  parent->child = new Counted(&child_tracker);
  ReferentPtr<Counted> p(parent);
  // The right side is a member of the object being released. Reset receives the raw pointer by
  // value, raises the child to 2, then destroys the parent, whose own child pointer brings it back
  // to 1.
  p = parent->child;
  EXPECT_EQ(parent_tracker.destroyed, 1);
  EXPECT_EQ(child_tracker.destroyed, 0);
  EXPECT_EQ(p->GetRefCount(), 1);
  p.Reset();
  EXPECT_EQ(child_tracker.destroyed, 1);
}

TEST(AllocatableTest, ObjectIsFreedThroughTheAllocatorItWasMadeWith) {
  ReferentPtr<CountingAllocator> allocator(new CountingAllocator);
  Tracker tracker;
  {
    ReferentPtr<Offset> object(new (AllocatorPtr(allocator.Get())) Offset(&tracker));
    EXPECT_EQ(object->GetAllocator().Get(), allocator.Get());
    // Padding sits in front of the Referent part, so the Allocatable address differs from the
    // start of the block. Freeing through that address would hand the allocator a pointer it never
    // returned.
    EXPECT_NE(static_cast<const void*>(static_cast<Allocatable*>(object.Get())),
              object->GetMemory());
    EXPECT_EQ(allocator->allocations, 1);
  }
  EXPECT_EQ(tracker.destroyed, 1);
  EXPECT_EQ(allocator->deallocations, 1);
  Allocatable::Helper* helper = Allocatable::GetHelper();
  // Both counts must be back at zero, so that making this object leaves no entry behind for a
  // later one.
  EXPECT_EQ(helper->GetPlacementCount(), 0u);
  EXPECT_EQ(helper->GetAllocationCount(), 0u);
}

TEST(AllocatableTest, DefaultAllocatorIsTheManagersMallocAllocator) {
  AllocationManager* manager = AllocationManager::GetInstance();
  EXPECT_EQ(manager->GetDefaultAllocationLifetime(), 1);
  for (int i = 0; i < AllocationManager::kLifetimeCount; ++i) {
    EXPECT_EQ(manager->GetDefaultAllocatorForLifetime(i), manager->GetMallocAllocator());
  }
  Tracker tracker;
  ReferentPtr<Counted> object(new Counted(&tracker));
  EXPECT_EQ(object->GetAllocator(), manager->GetMallocAllocator());
}

TEST(AllocatableTest, InPlaceObjectTakesThePlacementAllocatorAndNoMemory) {
  ReferentPtr<CountingAllocator> allocator(new CountingAllocator);
  Tracker tracker;
  Allocatable::SetPlacementAllocator(allocator.Get());
  {
    Counted in_place(&tracker);
    // Cleared as soon as the object is built, so that later objects do not pick it up. The object
    // must have kept the allocator by itself, which the next check confirms.
    Allocatable::SetPlacementAllocator(nullptr);
    EXPECT_EQ(in_place.GetAllocator().Get(), allocator.Get());
    EXPECT_EQ(in_place.GetMemory(), nullptr);
    in_place.Ref();  // Keep the count from reaching zero on a stack object.
  }
  EXPECT_EQ(Allocatable::GetHelper()->GetAllocationCount(), 0u);
  // The destructor has run by now. With no memory recorded for the object, there was nothing to
  // give back.
  EXPECT_EQ(allocator->deallocations, 0);
}

TEST(AllocationManagerTest, RacingThreadsSeeOneManager) {
  std::vector<AllocationManager*> seen(8);
  std::vector<std::thread> threads;
  // Each thread writes only its own slot and the vector is not resized, so no lock is needed; the
  // joins come before the reads.
  for (auto& slot : seen) threads.emplace_back([&slot] { slot = AllocationManager::GetInstance(); });
  for (auto& t : threads) t.join();
  for (auto* m : seen) EXPECT_EQ(m, AllocationManager::GetInstance());
}

TEST(WeakReferentTest, AcquireFollowsTheReferentsLife) {
  Tracker tracker;
  ReferentPtr<Watched> strong(new Watched(&tracker));
  WeakReferentPtr<Watched> weak(strong);
  // The strong pointer from Acquire is a temporary that dies with this statement, so the next line
  // sees a count of 1 again.
  EXPECT_EQ(weak.Acquire().Get(), strong.Get());
  EXPECT_EQ(strong->GetRefCount(), 1);
  WeakReferentPtr<Watched> copy = weak;  // The proxy outlives the referent.
  // Taking the count to zero clears the proxy's referent, so both weak pointers, which share that
  // proxy, now yield nothing.
  strong.Reset();
  EXPECT_EQ(tracker.destroyed, 1);
  EXPECT_FALSE(weak.Acquire());
  EXPECT_FALSE(copy.Acquire());
}

TEST(WeakReferentTest, UnownedObjectIsDestroyedAndYieldsNothing) {
  corvane::testing::OrelLogCapture log;
  Tracker tracker;
  // The object arrives with count 0, so Reset logs the error. Its temporary reference then goes
  // from 1 to 0 and destroys the object, while weak keeps the detached proxy.
  WeakReferentPtr<Watched> weak(new Watched(&tracker));
  EXPECT_EQ(tracker.destroyed, 1);
  EXPECT_FALSE(weak.Acquire());
  EXPECT_EQ(log.Records(),
            (std::vector<corvane::testing::OrelLogCapture::Record>{
                {kError, "Input pointer was not owned by a ReferentPtr and will be deleted"}}));

  // An owned object logs nothing.
  log.Clear();
  ReferentPtr<Watched> strong(new Watched(&tracker));
  weak.Reset(strong.Get());
  EXPECT_TRUE(log.Records().empty());
}

TEST(WeakReferentTest, AcquireDuringDestructionYieldsNothing) {
  struct Dying : public WeakReferent {
    WeakReferentPtr<Dying>* weak = nullptr;
    bool acquired_while_dying = true;
    int* destroyed = nullptr;
    ~Dying() override {
      // OnZeroRefCount detaches the proxy before it deletes the object, so Acquire finds no
      // referent here and cannot revive a half-destroyed one.
      acquired_while_dying = static_cast<bool>(weak->Acquire());
      ++*destroyed;
      EXPECT_FALSE(acquired_while_dying);
      EXPECT_EQ(GetRefCount(), 0);
    }
  };
  int destroyed = 0;
  auto* object = new Dying;
  object->destroyed = &destroyed;
  ReferentPtr<Dying> strong(object);
  WeakReferentPtr<Dying> weak(strong);
  object->weak = &weak;
  // Must run while weak is in scope, because the destructor calls Acquire through the pointer to
  // it.
  strong.Reset();
  EXPECT_EQ(destroyed, 1);
}

// While a gate is set, each allocation waits until that many callers are inside
// Allocate, so threads that allocate are sure to overlap.
class GateAllocator : public Allocator {
 public:
  std::atomic<int> gate{0};
  std::atomic<int> inside{0};
  std::atomic<int> allocations{0};
  std::atomic<int> deallocations{0};

 protected:
  void* Allocate(size_t size) override {
    ++allocations;
    // Read once, so that a caller waits for a fixed number. inside is never lowered, so the gate
    // serves a single round of callers.
    const int wanted = gate.load();
    if (wanted > 0) {
      ++inside;
      while (inside.load() < wanted) std::this_thread::yield();
    }
    return malloc(size);
  }
  void Deallocate(void* memory) override {
    ++deallocations;
    free(memory);
  }
};

TEST(WeakReferentTest, RacingFirstWeakPointersShareOneProxy) {
  constexpr int kThreads = 4;
  ReferentPtr<GateAllocator> allocator(new GateAllocator);
  Tracker tracker;
  // Made while the gate is still 0; with the gate set, this lone allocation would wait forever for
  // three more callers.
  ReferentPtr<Watched> strong(new (AllocatorPtr(allocator.Get())) Watched(&tracker));
  // No proxy can be published before every thread has allocated its own.
  allocator->gate = kThreads;
  std::vector<WeakReferent::Proxy*> proxies(kThreads);
  std::vector<std::thread> threads;
  for (auto& slot : proxies) {
    threads.emplace_back([&slot, &strong] { slot = strong->GetProxy(); });
  }
  for (auto& t : threads) t.join();
  allocator->gate = 0;
  for (auto* p : proxies) EXPECT_EQ(p, proxies[0]);
  // The referent's block and one proxy per thread, made with the referent's allocator;
  // every proxy but the installed one is gone again.
  EXPECT_EQ(allocator->allocations.load(), 1 + kThreads);
  // All four threads found no proxy before allocating, so three lose the exchange and free theirs:
  // 5 blocks made, 3 returned.
  EXPECT_EQ(allocator->deallocations.load(), kThreads - 1);
  WeakReferentPtr<Watched> weak(strong);
  EXPECT_EQ(weak.Acquire().Get(), strong.Get());
  strong.Reset();
  // The referent's block is the fourth one returned. The proxy stays until weak lets go, which
  // makes five out of five.
  EXPECT_EQ(allocator->deallocations.load(), kThreads);
  weak.Reset();
  EXPECT_EQ(allocator->deallocations.load(), kThreads + 1);
}

}  // namespace
}  // namespace base
}  // namespace orel
