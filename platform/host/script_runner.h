#ifndef PLATFORM_HOST_SCRIPT_RUNNER_H_
#define PLATFORM_HOST_SCRIPT_RUNNER_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <istream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/host/headless_host.h"
#include "platform/host/script_line.h"

namespace kxhost {

struct ScriptRunnerOptions {
  // Go on after a bad line (it is reported and skipped); otherwise the run stops there.
  bool keep_going = false;
  // Where PNG files with relative paths go; made when missing.
  std::string output_dir = ".";
  // Every posted page event as one JSON line; null for none.
  std::FILE* events = nullptr;
  // Errors and notes, one per line; null for none (they are still in the result).
  std::FILE* diagnostics = nullptr;
  size_t step_limit = HeadlessHost::kDefaultStepLimit;
  // When not empty, the presented frame is saved here after the script.
  std::string final_frame_path;
  // Also report what is no fault ("frames" that ended early because nothing was left to
  // run).
  bool verbose = false;
  // Keep every posted event and console record in the host (HeadlessHost::Events) for
  // a caller that reads them afterwards. Off, only what a later line can refer to is
  // kept (the latest event of each type), so memory stays flat over a long script.
  bool keep_events = false;
};

struct ScriptRunResult {
  size_t lines = 0;      // lines read
  size_t bad_lines = 0;  // lines refused
  bool stopped = false;  // the run ended before the end of the script
  // Pointers still down at the end of the script as the module counts them ("pen 1",
  // "touch 7", "mouse left button"), in id order with the mouse last.
  std::vector<std::string> pointers_down;
  // Errors ("line 3: expected ...") and notes, in order.
  std::vector<std::string> errors;
  std::vector<std::string> notes;
  // Files written (image exports and frames), in order.
  std::vector<std::string> written;
  size_t events = 0;  // page events posted
  bool ok() const { return errors.empty(); }
};

// Drives a headless host with the module from `module_factory` over a page script
// (docs/page-script.md). One runner (one host) at a time.
class PageScriptRunner {
 public:
  // Time between input lines that give no "time", in seconds.
  static constexpr double kDefaultInputInterval = 0.01;
  // A script that ends with pointers still down gets at most this many more frames: the
  // module keeps drawing while a pointer is down, so waiting for idle would not end.
  static constexpr int kFramesForPointersDown = 60;

  PageScriptRunner(HeadlessHost::ModuleFactory module_factory, ScriptRunnerOptions options);
  ~PageScriptRunner();
  PageScriptRunner(const PageScriptRunner&) = delete;
  PageScriptRunner& operator=(const PageScriptRunner&) = delete;

  ScriptRunResult Run(std::istream& script);

  HeadlessHost& host() { return *host_; }
  KX_Instance instance() const { return instance_; }

 private:
  // Carries out one parsed line; false with `error` set when it cannot be done. Sets
  // `fatal` when the run cannot go on whatever the options say.
  bool Execute(const ScriptLine& line, std::string* error, bool* fatal);
  bool EnsureInstance(const HeadlessHost::Attributes& attributes, std::string* error);
  bool ResolveReferences(ValueTree* tree, std::string* error);
  bool SaveFrame(const std::string& path, std::string* error);
  // Writes the PNG files of the image exports posted since the last call.
  void WriteImageExports();
  // `path` as a file name: relative ones go in the output folder.
  std::string ResolvePath(const std::string& path) const;
  // The same, with the missing folders on the way made.
  std::string OutputPath(const std::string& path) const;
  void OnEvent(const ValueTree& event);
  // Follows which pointers are down, as the module sees them.
  void TrackPointers(const kx::InputEventData& input);
  std::vector<std::string> PointersDown() const;
  void Error(const std::string& text);
  void Note(const std::string& text);

  ScriptRunnerOptions options_;
  std::unique_ptr<HeadlessHost> host_;
  KX_Instance instance_ = 0;
  double last_time_ = 0.0;
  size_t image_exports_ = 0;
  std::deque<std::string> image_export_paths_;
  ScriptRunResult result_;
  // Touches and pens down by id ("pen", "eraser" or "touch"), and the mouse button the
  // module holds (-1 for none).
  std::map<uint32_t, std::string> touches_down_;
  int mouse_button_down_ = -1;

  // Filled by OnEvent, which may run on any thread.
  std::mutex mutex_;
  std::map<std::string, ValueTree> last_event_;
  std::deque<ValueTree> pending_exports_;
  size_t event_count_ = 0;
};

// The command line of the engine program:
//   PROGRAM [--events FILE] [--out-dir DIR] [--frame FILE] [--keep-going]
//           [--step-limit N] [--verbose] SCRIPT
// SCRIPT "-" reads standard input; events go to standard output unless --events.
// Returns the process status: 0 when every line ran, 1 when a line was bad or a file
// could not be written, 2 for a bad command line or a script that cannot be read.
int RunPageScriptProgram(int argc, char** argv, HeadlessHost::ModuleFactory module_factory);

}  // namespace kxhost

#endif  // PLATFORM_HOST_SCRIPT_RUNNER_H_
