/*
 * Turns document notifications into text entries appended to whatever vector log_ points at,
 * either the recorder's own or one handed in by the test, and reads and clears them through that
 * same pointer.
 */
#ifndef CORVANE_TEST_SUPPORT_RECORDING_DOCUMENT_LISTENER_H_
#define CORVANE_TEST_SUPPORT_RECORDING_DOCUMENT_LISTENER_H_

#include <string>
#include <vector>

#include "public/document/document.h"

namespace corvane {
namespace testing {

// An IDocumentListener that names every call in a log:
//   "UndoRedoStateChanged(1, 0)", "EmptyStatusChanged(0)".
class RecordingDocumentListener : public IDocumentListener {
 public:
  // Here log_ points into this very object, so a copy of the recorder would go on writing to the
  // original's own_log_.
  RecordingDocumentListener() : log_(&own_log_) {}
  explicit RecordingDocumentListener(std::vector<std::string>* log) : log_(log) {}

  void UndoRedoStateChanged(bool can_undo, bool can_redo) override {
    // std::to_string has no bool overload, so the flags are promoted to int and print as 1 or 0,
    // not true or false.
    log_->push_back("UndoRedoStateChanged(" + std::to_string(can_undo) + ", " +
                    std::to_string(can_redo) + ")");
  }
  void EmptyStatusChanged(bool is_empty) override {
    log_->push_back("EmptyStatusChanged(" + std::to_string(is_empty) + ")");
  }

  const std::vector<std::string>& log() const { return *log_; }
  // With a log passed in, this also drops the entries other writers put there.
  void clear() { log_->clear(); }

 private:
  std::vector<std::string> own_log_;
  std::vector<std::string>* log_;
};

}  // namespace testing
}  // namespace corvane

#endif  // CORVANE_TEST_SUPPORT_RECORDING_DOCUMENT_LISTENER_H_
