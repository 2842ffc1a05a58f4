#ifndef CORVANE_ENGINE_PROCESSING_RUNNER_TASK_RUNNER_H_
#define CORVANE_ENGINE_PROCESSING_RUNNER_TASK_RUNNER_H_

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace corvane {

class FrameState;
class FramerateLock;

// A unit of background work in two halves: Execute runs on the task runner's worker
// thread, OnPostExecute later on the main thread. Tasks are made and destroyed on the
// main thread. Execute may touch only the task's own data; everything that belongs to
// the main thread (scene graph, frame state, GL, listeners) waits for OnPostExecute.
class Task {
 public:
  Task();
  virtual ~Task();
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;

  // Worker thread.
  virtual void Execute() = 0;
  // Main thread, after Execute has returned.
  virtual void OnPostExecute() = 0;

  // The number of tasks alive in the process.
  static uint32_t LiveCount();
};

// Reports the page's sequence point `id` once every task pushed before it has completed.
class SequencePointTask : public Task {
 public:
  SequencePointTask(int32_t id, const std::shared_ptr<FrameState>& frame_state);

  void Execute() override {}
  void OnPostExecute() override;

 private:
  int32_t id_;
  std::weak_ptr<FrameState> frame_state_;
};

class ITaskRunner {
 public:
  virtual ~ITaskRunner() = default;
  // Main thread only. Queues the task and keeps it alive until both halves have run.
  virtual void PushTask(std::shared_ptr<Task> task) = 0;
  // Main thread only, once a frame: runs the main-thread half of every finished task.
  virtual void ServiceMainThreadTasks() = 0;
};

// Runs worker halves one at a time in push order on its one worker thread, and
// main-thread halves in push order inside ServiceMainThreadTasks. While any pushed task
// has not completed it holds a 30 fps framerate lock, since main-thread halves only run
// inside frames.
class TaskRunner : public ITaskRunner {
 public:
  explicit TaskRunner(std::shared_ptr<FrameState> frame_state);
  // Stops the worker after the worker half it is running, if any, and joins it. Tasks
  // still queued are destroyed without running their remaining half.
  ~TaskRunner() override;
  TaskRunner(const TaskRunner&) = delete;
  TaskRunner& operator=(const TaskRunner&) = delete;

  void PushTask(std::shared_ptr<Task> task) override;
  void ServiceMainThreadTasks() override;

 private:
  void WorkerLoop();
  std::shared_ptr<Task> PopFinished();

  int32_t pending_ = 0;  // Main thread only.
  std::mutex mutex_;     // Guards the two queues and stop_.
  std::condition_variable cond_;
  std::deque<std::shared_ptr<Task>> incoming_;
  std::deque<std::shared_ptr<Task>> finished_;
  std::thread worker_;
  bool stop_ = false;
  std::shared_ptr<FrameState> frame_state_;
  std::unique_ptr<FramerateLock> framerate_lock_;  // Main thread only.
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_PROCESSING_RUNNER_TASK_RUNNER_H_
