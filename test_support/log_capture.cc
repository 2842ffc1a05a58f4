/*
 * Swaps itself in as the console sink and stores each record with its prefix split off. Captures
 * must be destroyed in reverse order of creation, since each restores the sink it replaced. A
 * mutex guards the records, and readers get copies.
 */
#include "test_support/log_capture.h"

#include <algorithm>

namespace corvane {
namespace testing {

LogCapture::LogCapture() : previous_(orel::port::SetConsoleSink(this)) {}

LogCapture::~LogCapture() { orel::port::SetConsoleSink(previous_); }

void LogCapture::WriteToConsoles(orel::base::LogSeverity severity, const std::string& text) {
  std::string message = text;
  // "[a.cc:7] hello" gives the message "hello"; text without a leading bracket or a "] " is kept
  // whole.
  if (!text.empty() && text[0] == '[') {
    size_t end = text.find("] ");
    if (end != std::string::npos) message = text.substr(end + 2);
  }
  std::lock_guard<std::mutex> lock(mutex_);
  records_.push_back({severity, text, message});
}

std::vector<LogCapture::Record> LogCapture::Records() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // The copy is made before the lock is released, so later writes cannot alter it.
  return records_;
}

std::vector<std::string> LogCapture::Messages(orel::base::LogSeverity severity) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> out;
  for (const auto& r : records_) {
    if (r.severity == severity) out.push_back(r.message);
  }
  return out;
}

std::vector<std::string> LogCapture::Messages() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> out;
  for (const auto& r : records_) out.push_back(r.message);
  return out;
}

bool LogCapture::Contains(const std::string& message) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Compares whole messages: "open" does not match "open failed".
  return std::any_of(records_.begin(), records_.end(),
                     [&](const Record& r) { return r.message == message; });
}

void LogCapture::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  records_.clear();
}

}  // namespace testing
}  // namespace corvane
