#include "engine/processing/runner/task_runner.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/camera/camera.h"
#include "engine/scene/frame_state/frame_state.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "test_support/fake_platform.h"
#include "test_support/recording_engine_listener.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A one-shot gate: Wait blocks until Open.
class Latch {
 public:
  void Open() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      open_ = true;
    }
    cond_.notify_all();
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    cond_.wait(lock, [this] { return open_; });
  }
  bool IsOpen() {
    std::lock_guard<std::mutex> lock(mutex_);
    return open_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cond_;
  bool open_ = false;
};

// Everything the tasks of one test did, in order, from both threads.
class EventLog {
 public:
  void Add(std::string event) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(std::move(event));
  }
  std::vector<std::string> Events() {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }
  std::vector<std::string> WithSuffix(const std::string& suffix) {
    std::vector<std::string> out;
    for (const std::string& e : Events()) {
      if (e.size() >= suffix.size() && e.compare(e.size() - suffix.size(), suffix.size(), suffix) == 0)
        out.push_back(e);
    }
    return out;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> events_;
};

// Its worker half records that it started, blocks on its latch, then records its end.
class LatchTask : public Task {
 public:
  LatchTask(std::string name, EventLog* log, Latch* gate)
      : name_(std::move(name)), log_(log), gate_(gate) {}
  ~LatchTask() override { log_->Add(name_ + " dtor on " + ThreadName()); }
  void Execute() override {
    started.Open();
    log_->Add(name_ + " exec");
    if (gate_) gate_->Wait();
  }
  void OnPostExecute() override {
    log_->Add(name_ + " post");
    if (on_post) on_post();
  }
  static std::string ThreadName() {
    return std::this_thread::get_id() == main_thread ? "main" : "other";
  }

  Latch started;
  std::function<void()> on_post;
  static std::thread::id main_thread;

 private:
  std::string name_;
  EventLog* log_;
  Latch* gate_;
};

std::thread::id LatchTask::main_thread;

class TaskRunnerTest : public ::testing::Test {
 protected:
  TaskRunnerTest()
      : platform_(std::make_shared<testing::FakePlatform>()),
        listener_(std::make_shared<testing::RecordingEngineListener>()),
        frame_state_(std::make_shared<FrameState>(platform_, listener_)),
        runner_(std::make_unique<TaskRunner>(frame_state_)) {
    LatchTask::main_thread = std::this_thread::get_id();
  }

  std::shared_ptr<LatchTask> Push(const std::string& name, Latch* gate) {
    auto task = std::make_shared<LatchTask>(name, &log_, gate);
    runner_->PushTask(task);
    return task;
  }

  // Services the runner until `done` holds; the worker finishes on its own time, so
  // this keeps offering completion passes (bounded, so a broken runner fails the test).
  void ServiceUntil(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "tasks never completed";
      runner_->ServiceMainThreadTasks();
      std::this_thread::yield();
    }
  }
  bool Logged(const std::string& event) {
    for (const std::string& e : log_.Events())
      if (e == event) return true;
    return false;
  }

  std::shared_ptr<testing::FakePlatform> platform_;
  std::shared_ptr<testing::RecordingEngineListener> listener_;
  std::shared_ptr<FrameState> frame_state_;
  std::unique_ptr<TaskRunner> runner_;
  EventLog log_;
};

TEST_F(TaskRunnerTest, HalvesRunInPushOrderAndTheFrameLockLastsUntilTheLastCompletes) {
  const uint32_t live_before = Task::LiveCount();
  Latch gate_a, gate_b, gate_c;
  std::weak_ptr<LatchTask> a = Push("a", &gate_a);
  Push("b", &gate_b);
  Push("c", &gate_c);
  EXPECT_EQ(frame_state_->GetMinFramerate(), 30u);
  EXPECT_EQ(Task::LiveCount(), live_before + 3);

  // Nothing finished yet: the pass runs no main-thread half and keeps the lock.
  a.lock()->started.Wait();
  runner_->ServiceMainThreadTasks();
  EXPECT_THAT(log_.WithSuffix(" post"), IsEmpty());
  EXPECT_EQ(frame_state_->GetMinFramerate(), 30u);

  gate_a.Open();
  ServiceUntil([&] { return Logged("a post"); });
  EXPECT_EQ(frame_state_->GetMinFramerate(), 30u) << "b and c are still outstanding";
  EXPECT_TRUE(Logged("a dtor on main"));

  gate_b.Open();
  gate_c.Open();
  ServiceUntil([&] { return Logged("c post"); });
  EXPECT_EQ(frame_state_->GetMinFramerate(), 0u);

  EXPECT_THAT(log_.WithSuffix(" exec"), ElementsAre("a exec", "b exec", "c exec"));
  EXPECT_THAT(log_.WithSuffix(" post"), ElementsAre("a post", "b post", "c post"));
  EXPECT_THAT(log_.WithSuffix(" dtor on main"),
              ElementsAre("a dtor on main", "b dtor on main", "c dtor on main"));
  EXPECT_THAT(log_.WithSuffix(" dtor on other"), IsEmpty());
  // Each main-thread half comes after its own worker half.
  std::vector<std::string> all = log_.Events();
  for (const char* name : {"a", "b", "c"}) {
    auto exec = std::find(all.begin(), all.end(), std::string(name) + " exec");
    auto post = std::find(all.begin(), all.end(), std::string(name) + " post");
    EXPECT_LT(exec, post) << name;
  }
  EXPECT_EQ(Task::LiveCount(), live_before);
  // The host heard 30 fps while work was outstanding and 0 once it was done.
  EXPECT_EQ(platform_->GetTargetFPS(), 0u);
  EXPECT_THAT(platform_->sent_rates(), ::testing::Contains(30u));
}

TEST_F(TaskRunnerTest, AnIdlePassChangesNothing) {
  runner_->ServiceMainThreadTasks();
  EXPECT_EQ(frame_state_->GetMinFramerate(), 0u);
  EXPECT_THAT(platform_->sent_rates(), IsEmpty());
}

TEST_F(TaskRunnerTest, ATaskPushedFromAMainThreadHalfKeepsTheLock) {
  Latch gate_b;
  auto a = Push("a", nullptr);
  a->on_post = [&] { Push("b", &gate_b); };
  a.reset();
  ServiceUntil([&] { return Logged("a post"); });
  runner_->ServiceMainThreadTasks();
  EXPECT_FALSE(Logged("b post"));
  EXPECT_EQ(frame_state_->GetMinFramerate(), 30u);
  gate_b.Open();
  ServiceUntil([&] { return Logged("b post"); });
  EXPECT_EQ(frame_state_->GetMinFramerate(), 0u);
}

TEST_F(TaskRunnerTest, SequencePointIsReportedAfterEarlierTasksComplete) {
  Latch gate_a;
  Push("a", &gate_a);
  runner_->PushTask(std::make_shared<SequencePointTask>(7, frame_state_));

  frame_state_->FrameStart(1.0);
  runner_->ServiceMainThreadTasks();
  frame_state_->FrameEnd(Camera());
  EXPECT_THAT(listener_->log(), IsEmpty()) << "the element task has not completed";

  gate_a.Open();
  ServiceUntil([&] { return frame_state_->GetMinFramerate() == 0; });
  frame_state_->FrameStart(2.0);
  frame_state_->FrameEnd(Camera());
  EXPECT_THAT(listener_->log(), ElementsAre("SequencePointReached(7)"));
}

TEST_F(TaskRunnerTest, SequencePointWithoutFrameStateIsDropped) {
  auto task = std::make_shared<SequencePointTask>(3, frame_state_);
  std::weak_ptr<FrameState> weak = frame_state_;
  runner_.reset();
  frame_state_.reset();
  ASSERT_TRUE(weak.expired());
  task->Execute();
  task->OnPostExecute();  // Nothing to report to, nothing fails.
  EXPECT_THAT(listener_->log(), IsEmpty());
}

TEST_F(TaskRunnerTest, DestructionWithABlockedTaskJoinsAndStartsNoFurtherWorkerHalf) {
  const uint32_t live_before = Task::LiveCount();
  // A task that has completed its worker half but not its main-thread half: no pass
  // runs here, so its main-thread half never comes (a is taken only after it).
  Push("done", nullptr);
  Latch gate_a;
  auto a = Push("a", &gate_a);
  Push("b", nullptr);
  Push("c", nullptr);
  a->started.Wait();
  a.reset();

  // The blocked worker half is let go only once the destructor is under way; the
  // destructor must then wait for it, and start neither b nor c.
  std::atomic<bool> destroying{false};
  std::thread opener([&] {
    while (!destroying.load()) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    gate_a.Open();
  });
  destroying.store(true);
  runner_.reset();
  opener.join();

  EXPECT_TRUE(gate_a.IsOpen());
  EXPECT_THAT(log_.WithSuffix(" exec"), ElementsAre("done exec", "a exec"));
  EXPECT_THAT(log_.WithSuffix(" post"), IsEmpty());
  EXPECT_THAT(log_.WithSuffix(" dtor on other"), IsEmpty());
  EXPECT_EQ(log_.WithSuffix(" dtor on main").size(), 4u);
  EXPECT_EQ(Task::LiveCount(), live_before);
  EXPECT_EQ(frame_state_->GetMinFramerate(), 0u) << "the framerate lock is released";
}

TEST_F(TaskRunnerTest, DestructionOfAnIdleRunnerReturns) {
  runner_.reset();
  EXPECT_EQ(frame_state_->GetMinFramerate(), 0u);
}

}  // namespace
}  // namespace corvane
