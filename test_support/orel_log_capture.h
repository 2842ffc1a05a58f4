/*
 * Collects library log records for a test by installing itself as the log observer on construction
 * and putting back the observer it got in return on destruction. The callback appends under a
 * mutex, and readers copy under the same mutex, so other threads may log while a test reads.
 * Captures that overlap must be destroyed in reverse order of creation, or an outdated observer is
 * put back.
 */
#ifndef CORVANE_TEST_SUPPORT_OREL_LOG_CAPTURE_H_
#define CORVANE_TEST_SUPPORT_OREL_LOG_CAPTURE_H_

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "orel/base/logobserver.h"

namespace corvane {
namespace testing {

// Captures the texts of the graphics base library's own records (which its null
// logger drops) while it exists.
class OrelLogCapture : public orel::base::LogObserver {
 public:
  struct Record {
    orel::base::LogSeverity severity;
    std::string text;
    bool operator==(const Record& other) const {
      return severity == other.severity && text == other.text;
    }
  };

  OrelLogCapture() : previous_(orel::base::SetLogObserver(this)) {}
  ~OrelLogCapture() override { orel::base::SetLogObserver(previous_); }
  OrelLogCapture(const OrelLogCapture&) = delete;
  OrelLogCapture& operator=(const OrelLogCapture&) = delete;

  void OnLibraryLog(orel::base::LogSeverity severity, const std::string& text) override {
    std::lock_guard<std::mutex> lock(mutex_);
    records_.push_back({severity, text});
  }

  std::vector<Record> Records() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // The copy is made while the lock is held, so later records don't change what the caller got.
    return records_;
  }
  // The texts at `severity`, in order.
  std::vector<std::string> Texts(orel::base::LogSeverity severity) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> texts;
    for (const Record& r : records_) {
      if (r.severity == severity) texts.push_back(r.text);
    }
    return texts;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    records_.clear();
  }

 private:
  orel::base::LogObserver* previous_;
  // Mutable so that the const readers can lock it.
  mutable std::mutex mutex_;
  std::vector<Record> records_;
};

}  // namespace testing
}  // namespace corvane

#endif  // CORVANE_TEST_SUPPORT_OREL_LOG_CAPTURE_H_
