#include "engine/processing/runner/task_runner.h"

#include <utility>

#include "engine/scene/frame_state/frame_state.h"
#include "engine/util/dbg/log.h"

namespace corvane {
namespace {

// Changed only where tasks are made and destroyed, which is the main thread.
uint32_t live_task_count = 0;

}  // namespace

Task::Task() {
  ++live_task_count;
  SLOG(kLogTasks, "task ctor (%u instances)", live_task_count);
}

Task::~Task() {
  --live_task_count;
  SLOG(kLogTasks, "task dtor (%u instances)", live_task_count);
}

uint32_t Task::LiveCount() { return live_task_count; }

SequencePointTask::SequencePointTask(int32_t id, const std::shared_ptr<FrameState>& frame_state)
    : id_(id), frame_state_(frame_state) {}

void SequencePointTask::OnPostExecute() {
  if (auto frame_state = frame_state_.lock()) frame_state->AddSequencePoint(id_);
}

TaskRunner::TaskRunner(std::shared_ptr<FrameState> frame_state)
    : frame_state_(std::move(frame_state)) {
  worker_ = std::thread([this] { WorkerLoop(); });
}

TaskRunner::~TaskRunner() {
  SLOG(kLogTasks, "workqueue dtor");
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  cond_.notify_all();
  worker_.join();
  // The members go in reverse order: the framerate lock first, then the queues, whose
  // tasks are destroyed here on the main thread without running their remaining half.
}

void TaskRunner::WorkerLoop() {
  for (;;) {
    std::shared_ptr<Task> task;
    {
      // The stop flag is tested and the next task taken in one critical section, so
      // that no worker half starts once the destructor has set the flag.
      std::lock_guard<std::mutex> lock(mutex_);
      if (stop_) break;
      if (!incoming_.empty()) {
        task = std::move(incoming_.front());
        incoming_.pop_front();
      }
    }
    if (task) {
      task->Execute();
      std::lock_guard<std::mutex> lock(mutex_);
      finished_.push_back(std::move(task));
    }
    std::unique_lock<std::mutex> lock(mutex_);
    if (stop_) break;
    // One wait without re-testing: whatever woke the worker, it goes round again, and
    // the queue is tested under the same lock as the wait so no push is missed.
    if (incoming_.empty()) cond_.wait(lock);
  }
  SLOG(kLogTasks, "taskrunner thread exit");
}

void TaskRunner::PushTask(std::shared_ptr<Task> task) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    incoming_.push_back(std::move(task));
  }
  ++pending_;
  // The new lock is in place before the old one goes, so the requested rate never
  // drops to zero in between.
  std::unique_ptr<FramerateLock> old = std::move(framerate_lock_);
  framerate_lock_ = frame_state_->AcquireFramerateLock(30, "task runner pushing a task");
  old.reset();
  cond_.notify_all();
}

std::shared_ptr<Task> TaskRunner::PopFinished() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (finished_.empty()) return nullptr;
  std::shared_ptr<Task> task = std::move(finished_.front());
  finished_.pop_front();
  return task;
}

void TaskRunner::ServiceMainThreadTasks() {
  for (std::shared_ptr<Task> task = PopFinished(); task; task = PopFinished()) {
    task->OnPostExecute();
    --pending_;
    task.reset();  // Normally the last reference: the task dies here, on the main thread.
  }
  if (pending_ == 0) framerate_lock_.reset();
}

}  // namespace corvane
