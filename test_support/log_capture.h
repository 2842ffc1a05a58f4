#ifndef CORVANE_TEST_SUPPORT_LOG_CAPTURE_H_
#define CORVANE_TEST_SUPPORT_LOG_CAPTURE_H_

#include <mutex>
#include <string>
#include <vector>

#include "orel/base/logseverity.h"
#include "orel/port/logentrywriter.h"

namespace corvane {
namespace testing {

// Captures every log record written while it exists (records still go to standard
// error too). Installs itself as the console sink and restores the previous one.
class LogCapture : public orel::port::ConsoleSink {
 public:
  struct Record {
    orel::base::LogSeverity severity;
    std::string text;     // The whole record, "[file:line] " prefix included.
    std::string message;  // The text after the prefix.
  };

  LogCapture();
  ~LogCapture() override;
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  void WriteToConsoles(orel::base::LogSeverity severity, const std::string& text) override;

  std::vector<Record> Records() const;
  // The messages (without prefix) of the records at `severity`, in order.
  std::vector<std::string> Messages(orel::base::LogSeverity severity) const;
  // All messages, in order.
  std::vector<std::string> Messages() const;
  bool Contains(const std::string& message) const;
  void Clear();

 private:
  orel::port::ConsoleSink* previous_;
  mutable std::mutex mutex_;
  std::vector<Record> records_;
};

}  // namespace testing
}  // namespace corvane

#endif  // CORVANE_TEST_SUPPORT_LOG_CAPTURE_H_
