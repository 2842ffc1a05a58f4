#ifndef CORVANE_TEST_SUPPORT_MANUAL_TASK_RUNNER_H_
#define CORVANE_TEST_SUPPORT_MANUAL_TASK_RUNNER_H_

#include <deque>
#include <memory>

#include "engine/processing/runner/task_runner.h"

namespace corvane {
namespace testing {

// A task runner without a thread: the test runs the worker halves and the main-thread
// halves itself, in push order, so it can act between the two.
class ManualTaskRunner : public ITaskRunner {
 public:
  void PushTask(std::shared_ptr<Task> task) override {
    ++pushed_;
    incoming_.push_back(std::move(task));
  }
  // Runs the main-thread halves of the tasks whose worker half has run.
  void ServiceMainThreadTasks() override { RunMainHalves(); }

  // The worker half of every waiting task.
  void RunWorkerHalves() {
    while (!incoming_.empty()) {
      std::shared_ptr<Task> task = std::move(incoming_.front());
      incoming_.pop_front();
      task->Execute();
      finished_.push_back(std::move(task));
    }
  }
  void RunMainHalves() {
    while (!finished_.empty()) {
      std::shared_ptr<Task> task = std::move(finished_.front());
      finished_.pop_front();
      task->OnPostExecute();
    }
  }
  void RunAll() {
    RunWorkerHalves();
    RunMainHalves();
  }

  int pushed() const { return pushed_; }
  size_t waiting() const { return incoming_.size(); }

 private:
  int pushed_ = 0;
  std::deque<std::shared_ptr<Task>> incoming_;
  std::deque<std::shared_ptr<Task>> finished_;
};

}  // namespace testing
}  // namespace corvane

#endif  // CORVANE_TEST_SUPPORT_MANUAL_TASK_RUNNER_H_
