/*
 * Runs a page script against a headless host, one line at a time, and turns what comes back into
 * JSON lines, PNG files and a result. Run reads and parses a line, Execute carries it out, and
 * WriteImageExports then saves the images that arrived meanwhile. Events take the opposite path:
 * the host calls OnEvent, which prints them and keeps under mutex_ what later lines need. The
 * instance is made by the first line that needs one, so attributes have to come earlier.
 * RunPageScriptProgram wraps this in a command line and must destroy the runner before closing the
 * event file.
 */
#include "platform/host/script_runner.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <utility>

#include "platform/host/png_file.h"
#include "platform/kx/kx_types.h"

namespace kxhost {
namespace {

namespace fs = std::filesystem;

// Reads one line without its line break (and a '\r' before it). A line longer than
// kMaxScriptLineBytes is read to its end but not kept: `too_long` is set. False at the
// end of the input.
bool ReadScriptLine(std::istream& in, std::string* text, bool* too_long) {
  // Both outputs are reset here because the caller passes the same variables for each line.
  text->clear();
  *too_long = false;
  // Reading through the buffer leaves the stream's own state flags alone, so the end of input is
  // reported only by the return value.
  std::streambuf* buffer = in.rdbuf();
  // Tells an empty line from the end of the input: a lone '\n' sets it and returns true with empty
  // text. A last line without a line break is also returned, and the call after it returns false.
  bool any = false;
  for (;;) {
    // The result stays an int until it has been compared with eof(), otherwise a byte 0xFF in the
    // script could be taken for the end.
    const int c = buffer->sbumpc();
    if (c == std::char_traits<char>::eof()) break;
    any = true;
    if (c == '\n') break;
    // A line of exactly the limit is kept and the next byte marks it too long. Reading goes on up
    // to the line break, so that the following call starts on a new line rather than in the rest
    // of this one. A '\r' counts towards the limit.
    if (text->size() >= kMaxScriptLineBytes) {
      *too_long = true;
      continue;
    }
    text->push_back(static_cast<char>(c));
  }
  if (!text->empty() && text->back() == '\r') text->pop_back();
  if (*too_long) text->clear();
  return any;
}

}  // namespace

PageScriptRunner::PageScriptRunner(HeadlessHost::ModuleFactory module_factory,
                                   ScriptRunnerOptions options)
    : options_(std::move(options)), host_(std::make_unique<HeadlessHost>(module_factory)) {
  // Read from options_, since the parameter has been moved from. The writer below is set before an
  // instance exists, so events posted while one is being created are caught as well. It captures
  // this, so the runner must stay at its address as long as the host lives.
  host_->set_step_limit(options_.step_limit);
  host_->set_keep_history(options_.keep_events);
  host_->set_event_writer([this](const ValueTree& event) { OnEvent(event); });
}

// The host goes first, while the members OnEvent uses still exist. Events from this stage are
// printed, but the result has been returned by then, so they are not in its count, and images
// among them are not written.
PageScriptRunner::~PageScriptRunner() {
  // Events posted while the instance goes away still reach the output.
  host_.reset();
}

// Takes the script to its end or to the line that stops it, lets the remaining work finish, then
// saves the final frame. Bad lines and failed writes end up in result_ instead of being thrown.
ScriptRunResult PageScriptRunner::Run(std::istream& script) {
  std::string text;
  bool too_long;
  size_t number = 0;
  for (;;) {
    bool more;
    try {
      more = ReadScriptLine(script, &text, &too_long);
    } catch (const std::exception& e) {
      // A stream that throws on a failed read (a directory, an I/O error).
      Error("line " + std::to_string(number + 1) + ": cannot read the script: " + e.what());
      result_.stopped = true;
      break;
    }
    if (!more) break;
    // Counted only after a successful read, which is why the read error above reports number + 1.
    ++number;
    // A byte-order mark, as some editors write at the start of a UTF-8 file.
    if (number == 1 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    ++result_.lines;
    ScriptLine line;
    std::string error;
    bool fatal = false;
    bool ok;
    // Checked before parsing, because the text of an overlong line has been cleared and would pass
    // as a blank one.
    if (too_long) {
      ok = false;
      error = "longer than " + std::to_string(kMaxScriptLineBytes) + " bytes";
    } else {
      // Parsing and execution share one error string. Execute sees only accepted lines, so it can
      // rely on the ranges the parser checked.
      ok = ParseScriptLine(text, &line, &error) && Execute(line, &error, &fatal);
    }
    // Done after bad lines too, so images that have already arrived take their paths before a
    // later line can queue more.
    WriteImageExports();
    if (ok) continue;
    ++result_.bad_lines;
    Error("line " + std::to_string(number) + ": " + error);
    // keep_going covers lines that are wrong in themselves. Without an instance the later lines
    // have nothing to act on, so a fatal error stops the run regardless.
    if (fatal || !options_.keep_going) {
      result_.stopped = true;
      Note("stopped at line " + std::to_string(number) +
           (fatal ? "" : " (--keep-going goes on past bad lines)"));
      break;
    }
  }
  // A stopped script is not run to idle, and without an instance there is no work to wait for.
  if (!result_.stopped && instance_ != 0) {
    result_.pointers_down = PointersDown();
    if (!result_.pointers_down.empty()) {
      // The module keeps asking for frames while a pointer is down: the loop would run
      // to the step limit. It gets a bounded number of frames instead.
      host_->RunFrames(kFramesForPointersDown);
      std::string names;
      for (const std::string& name : result_.pointers_down) {
        names += (names.empty() ? "" : ", ") + name;
      }
      Note("end of script with pointers still down (" + names + "): ran at most " +
           std::to_string(kFramesForPointersDown) +
           " more frames without waiting for them to lift");
    } else {
      host_->RunUntilIdle();
      if (host_->step_limit_reached()) {
        Note("end of script: the loop stopped at the step limit with work still queued");
      }
    }
    WriteImageExports();
  }
  // Also tried after a stop, so a failed script still leaves its last presented frame. If nothing
  // was presented, that is recorded as an error.
  if (!options_.final_frame_path.empty()) {
    std::string error;
    if (!SaveFrame(options_.final_frame_path, &error)) Error("final frame: " + error);
  }
  {
    // OnEvent changes event_count_ under the same mutex.
    std::lock_guard<std::mutex> lock(mutex_);
    result_.events = event_count_;
  }
  return result_;
}

// Carries out one parsed line. The first switch handles commands that must not create a default
// instance, and what passes it gets one before the second switch. False makes the line a bad one,
// and fatal is set only when the module gives no instance.
bool PageScriptRunner::Execute(const ScriptLine& line, std::string* error, bool* fatal) {
  switch (line.command) {
    case ScriptCommand::kNone:
      return true;
    case ScriptCommand::kAttributes:
      // Attributes are used only in creating the instance. Once an earlier line has caused that,
      // they could no longer take effect, so the line is refused, though not fatally.
      if (instance_ != 0) {
        *error = "expected \"attributes\" before any line that needs the instance";
        return false;
      }
      if (!EnsureInstance(line.attributes, error)) return (*fatal = true), false;
      return true;
    case ScriptCommand::kImageExportTo:
      // Paths wait in a queue and exports take them in order, so this line has to come before the
      // one that triggers the export. It needs no instance, and attributes may still follow it.
      image_export_paths_.push_back(line.path);
      return true;
    default:
      break;
  }
  // Creates an instance without attributes if no line has made one yet, otherwise does nothing.
  if (!EnsureInstance({}, error)) return (*fatal = true), false;
  switch (line.command) {
    case ScriptCommand::kView:
      host_->ChangeView(instance_, line.width, line.height, line.scale);
      return true;
    case ScriptCommand::kMessage: {
      // A copy, because resolving replaces parts of the tree in place and may fail halfway. In
      // that case the copy is dropped and nothing is sent.
      ValueTree message = line.message;
      if (line.has_references && !ResolveReferences(&message, error)) return false;
      host_->SendMessage(instance_, FromValueTree(message));
      return true;
    }
    case ScriptCommand::kInput: {
      auto data = std::make_shared<kx::InputEventData>(line.input);
      // A given time also becomes the base for the lines after it: with "time" 1.5, the next input
      // line without one gets 1.5 + kDefaultInputInterval.
      last_time_ = line.has_time ? line.input.time_stamp : last_time_ + kDefaultInputInterval;
      data->time_stamp = last_time_;
      // Has to come before the send, which moves data away and leaves the pointer null.
      TrackPointers(*data);
      host_->SendInputEvent(instance_, kx::InputEvent(std::move(data)));
      return true;
    }
    case ScriptCommand::kFrames: {
      const int frames = host_->RunFrames(line.count);
      // Fewer frames than asked for is not an error. Running out of work is noted only when
      // verbose, while hitting the step limit is noted in any case, since work may have been cut
      // short.
      if (frames < line.count && (options_.verbose || host_->step_limit_reached())) {
        Note("ran " + std::to_string(frames) + " of " + std::to_string(line.count) +
             " frames: " +
             (host_->step_limit_reached() ? "the step limit was reached"
                                          : "nothing was left to run"));
      }
      return true;
    }
    case ScriptCommand::kIdle:
      host_->RunUntilIdle();
      // The limit ends the wait but not the script: the line succeeds and the next one runs with
      // the tasks still queued.
      if (host_->step_limit_reached()) {
        Note("the loop stopped at the step limit of " + std::to_string(options_.step_limit) +
             " tasks with work still queued");
      }
      return true;
    case ScriptCommand::kSaveFrame:
      return SaveFrame(line.path, error);
    default:
      return true;
  }
}

// An id of 0 means there is no instance. The attributes count only in the call that creates it,
// and later calls return at once.
bool PageScriptRunner::EnsureInstance(const HeadlessHost::Attributes& attributes,
                                      std::string* error) {
  if (instance_ != 0) return true;
  instance_ = host_->CreateInstance(attributes);
  if (instance_ == 0) {
    *error = "the module made no instance";
    return false;
  }
  return true;
}

// Replaces each {"from_event", "key"} object in the tree with that field of the latest event of
// the type. It stops at the first one it can't find, leaving earlier replacements in place. A
// value put in is not searched for further references.
bool PageScriptRunner::ResolveReferences(ValueTree* tree, std::string* error) {
  if (tree->is_object() && tree->contains("from_event")) {
    // get<std::string>() needs both fields to be strings. The parser refuses a param whose
    // reference lacks its key.
    const std::string type = (*tree)["from_event"].get<std::string>();
    const std::string key = (*tree)["key"].get<std::string>();
    // Locked only in this branch, which does not recurse. A lock held across the recursion below
    // would be taken twice by one thread, which std::mutex does not allow.
    std::lock_guard<std::mutex> lock(mutex_);
    // Only the newest event of a type is kept, and "image_export" events go to a queue instead, so
    // a reference to one of those is never found.
    const auto it = last_event_.find(type);
    if (it == last_event_.end() || !it->second.contains(key)) {
      *error = "expected an earlier \"" + type + "\" event with the key \"" + key + "\"";
      return false;
    }
    *tree = it->second[key];
    return true;
  }
  if (tree->is_object() || tree->is_array()) {
    for (ValueTree& element : *tree) {
      if (!ResolveReferences(&element, error)) return false;
    }
  }
  return true;
}

// Saves the last presented frame. The output folder is made only after pixels were read, so a
// failure for lack of a frame leaves nothing on disk.
bool PageScriptRunner::SaveFrame(const std::string& path, std::string* error) {
  Frame frame;
  if (instance_ == 0 || !host_->ReadPresentedPixels(instance_, &frame)) {
    *error = "no frame has been presented";
    return false;
  }
  const std::string out = OutputPath(path);
  if (!WritePngFile(out, frame.width, frame.height, frame.rgba, error)) return false;
  result_.written.push_back(out);
  Note("frame written to " + out);
  return true;
}

// Writes the exports that have arrived since the last call. A bad one is recorded and skipped, so
// it does not hold up those behind it or turn the script line into a bad one.
void PageScriptRunner::WriteImageExports() {
  std::deque<ValueTree> exports;
  {
    // The queue is swapped out so that the lock is not held while files are written, and OnEvent
    // can go on adding.
    std::lock_guard<std::mutex> lock(mutex_);
    exports.swap(pending_exports_);
  }
  for (const ValueTree& event : exports) {
    // Counts refused and malformed exports too, so default names may skip numbers: if the second
    // of three is refused, the files are image_export_1.png and image_export_3.png.
    ++image_exports_;
    std::string path;
    // The path is taken before the event is checked, which keeps paths and requests in step even
    // when an export yields no file.
    if (!image_export_paths_.empty()) {
      path = image_export_paths_.front();
      image_export_paths_.pop_front();
    } else {
      path = "image_export_" + std::to_string(image_exports_) + ".png";
    }
    const std::string what = "image_export " + std::to_string(image_exports_);
    // Static, so that field can return a reference to it. A missing field then reads as null and
    // fails the type checks below like a wrong one.
    static const ValueTree kNull;
    const auto field = [&event](const char* key) -> const ValueTree& {
      const auto it = event.find(key);
      return it == event.end() ? kNull : *it;
    };
    const ValueTree& width = field("width");
    const ValueTree& height = field("height");
    const ValueTree& bytes = field("bytes");
    if (!width.is_number_integer() || !height.is_number_integer() || !bytes.is_binary()) {
      Error(what + ": expected an integer \"width\" and \"height\" and a byte buffer \"bytes\"");
      continue;
    }
    // The module answers a request it refuses with an export without pixels: that
    // request's path stays unwritten, and the next export takes the next path.
    if (width.get<int64_t>() == 0 && height.get<int64_t>() == 0 && bytes.get_binary().empty()) {
      // ResolvePath and not OutputPath, because naming the file in the note should not create its
      // folder.
      Note(what + ": refused (no pixels); nothing written to " + ResolvePath(path));
      continue;
    }
    const std::string out = OutputPath(path);
    std::string error;
    if (!WritePngFile(out, width.get<int64_t>(), height.get<int64_t>(), bytes.get_binary(),
                      &error)) {
      Error(what + ": " + error);
      continue;
    }
    result_.written.push_back(out);
    Note(what + " written to " + out);
  }
}

// An absolute path is kept, and a relative one goes below output_dir: "a/b.png" with "out" gives
// "out/a/b.png".
std::string PageScriptRunner::ResolvePath(const std::string& path) const {
  const fs::path p(path);
  return (p.is_absolute() ? p : fs::path(options_.output_dir) / p).string();
}

// Unlike ResolvePath, this touches the disk by making the missing folders. A failure there is
// ignored, as writing the file then fails and reports it.
std::string PageScriptRunner::OutputPath(const std::string& path) const {
  const fs::path out(ResolvePath(path));
  std::error_code ignored;
  if (out.has_parent_path()) fs::create_directories(out.parent_path(), ignored);
  return out.string();
}

// Called by the host for each page event. Prints it first, then stores what later lines may need.
void PageScriptRunner::OnEvent(const ValueTree& event) {
  if (options_.events) {
    // Indent -1 keeps the event on one line. With the replace handler, text that is not valid
    // UTF-8 gets a replacement character, where the default handler would throw.
    const std::string text =
        ToScriptJson(event).dump(-1, ' ', false, ValueTree::error_handler_t::replace);
    std::fprintf(options_.events, "%s\n", text.c_str());
    // Flushed per event, so a reader of the output sees it at once and loses little if the process
    // dies.
    std::fflush(options_.events);
  }
  std::lock_guard<std::mutex> lock(mutex_);
  // Counted before the shape is checked, so the total includes events without a usable type, which
  // are printed but not stored.
  ++event_count_;
  if (!event.is_object() || !event.contains("event_type") || !event["event_type"].is_string()) {
    return;
  }
  const std::string type = event["event_type"].get<std::string>();
  // Each export needs a file of its own and is queued. For other types the newest event replaces
  // the one before, which is what references look up.
  if (type == "image_export") {
    pending_exports_.push_back(event);
  } else {
    last_event_[type] = event;
  }
}

// Mirrors which pointers the module regards as down, so that the end of Run can tell whether
// waiting for idle would end. It has to follow the module's own rules, or the wait there is chosen
// wrongly.
void PageScriptRunner::TrackPointers(const kx::InputEventData& input) {
  switch (input.type) {
    case KX_INPUTEVENT_TYPE_MOUSEDOWN:
      // The module holds the first button pressed and ignores the others until it is
      // released (or the mouse leaves with it).
      if (mouse_button_down_ == -1) mouse_button_down_ = input.button;
      return;
    case KX_INPUTEVENT_TYPE_MOUSEUP:
    case KX_INPUTEVENT_TYPE_MOUSELEAVE:
      // Only the held button's release counts. After left down, right down and right up, the left
      // button is still held.
      if (input.button == mouse_button_down_) mouse_button_down_ = -1;
      return;
    case KX_INPUTEVENT_TYPE_TOUCHSTART:
    case KX_INPUTEVENT_TYPE_TOUCHMOVE:
    case KX_INPUTEVENT_TYPE_TOUCHEND:
    case KX_INPUTEVENT_TYPE_TOUCHCANCEL:
      break;
    default:
      return;
  }
  // As the module reads a touch event, it walks the instance's touches (list 2). One it
  // does not hold goes down only on a touch start that has it among the touches down
  // (list 0); a move, end or cancel of a touch whose start it never saw is ignored. One
  // it holds stays down while list 0 has it, else it has lifted, whatever the type.
  const char* kind = (input.modifiers & KX_INPUTEVENT_MODIFIER_ERASER) != 0 ? "eraser"
                     : (input.modifiers & KX_INPUTEVENT_MODIFIER_PEN) != 0  ? "pen"
                                                                            : "touch";
  const auto& down_now = input.touch_lists[KX_TOUCHLIST_TYPE_TOUCHES];
  // The module looks the touch up in list 0 by id (the first point with it) and takes
  // an all-zero point for one the list lacks.
  const auto listed_down = [&down_now](uint32_t id) {
    for (const kx::TouchPoint& p : down_now) {
      // Only the first point with the id decides. A point with id 0 and every other field zero
      // counts as absent, but the same point with pressure 1 counts as down.
      if (p.id != id) continue;
      return p.id != 0 || p.position.x() != 0 || p.position.y() != 0 || p.radius.x() != 0 ||
             p.radius.y() != 0 || p.rotation_angle != 0 || p.pressure != 0;
    }
    return false;
  };
  // With 1 and 2 held, an end event with touches {2} and targets {2, 1} keeps 2 and drops 1. A
  // held touch that the targets leave out is not visited and stays down.
  for (const kx::TouchPoint& point : input.touch_lists[KX_TOUCHLIST_TYPE_TARGETTOUCHES]) {
    const bool down = listed_down(point.id);
    const auto it = touches_down_.find(point.id);
    if (it == touches_down_.end()) {
      if (input.type == KX_INPUTEVENT_TYPE_TOUCHSTART && down) {
        // The kind is fixed when the touch goes down, and later modifiers do not rename it.
        touches_down_.emplace(point.id, kind);
      }
    } else if (!down) {
      touches_down_.erase(it);
    }
  }
}

// Names for the end-of-script note, such as "pen 4" or "mouse left button". An empty list tells
// Run that it can wait for idle.
std::vector<std::string> PageScriptRunner::PointersDown() const {
  std::vector<std::string> names;
  for (const auto& touch : touches_down_) {
    names.push_back(touch.second + " " + std::to_string(touch.first));
  }
  // Only the left and the right button reach the engine; another button the module
  // holds draws nothing, so the loop can be run until idle.
  if (mouse_button_down_ == KX_INPUTEVENT_MOUSEBUTTON_LEFT) {
    names.push_back("mouse left button");
  } else if (mouse_button_down_ == KX_INPUTEVENT_MOUSEBUTTON_RIGHT) {
    names.push_back("mouse right button");
  }
  return names;
}

// Errors and notes are kept in the result even when there is no diagnostics stream. Only notes get
// a prefix when printed.
void PageScriptRunner::Error(const std::string& text) {
  result_.errors.push_back(text);
  if (options_.diagnostics) std::fprintf(options_.diagnostics, "%s\n", text.c_str());
}

void PageScriptRunner::Note(const std::string& text) {
  result_.notes.push_back(text);
  if (options_.diagnostics) std::fprintf(options_.diagnostics, "note: %s\n", text.c_str());
}

namespace {

// This is a printf format whose one argument is the program name, so a literal percent sign added
// to the text would have to be doubled.
constexpr char kUsage[] =
    "usage: %s [--events FILE] [--out-dir DIR] [--frame FILE] [--keep-going]\n"
    "          [--step-limit N] [--verbose] SCRIPT\n"
    "Runs the page script SCRIPT (\"-\" for standard input) in the headless host and\n"
    "writes every page event as a JSON line (to standard output unless --events).\n"
    "  --events FILE     write the page events to FILE (its folder is made when missing)\n"
    "  --out-dir DIR     where PNG files with relative paths go (default .)\n"
    "  --frame FILE      save the presented frame as PNG after the script\n"
    "  --keep-going      report a bad line and go on (default: stop there)\n"
    "  --step-limit N    most tasks one wait may run (default 100000)\n"
    "  --verbose         also note \"frames\" lines that ended early with nothing left to run\n"
    "  -h, --help        show this text\n"
    "Exit status: 0 every line ran, 1 a bad line or a file not written, 2 a bad command\n"
    "line or a script that cannot be read.\n";

// An empty message prints the usage alone, as for a call without a script. The return value is the
// exit status for a bad command line.
int UsageError(const char* program, const std::string& message) {
  if (!message.empty()) std::fprintf(stderr, "%s: %s\n", program, message.c_str());
  std::fprintf(stderr, kUsage, program);
  return 2;
}

}  // namespace

// Arguments are handled in order, so a bad one before --help still ends with status 2. Options may
// stand before or after the script name.
int RunPageScriptProgram(int argc, char** argv, HeadlessHost::ModuleFactory module_factory) {
  const char* program = argc > 0 ? argv[0] : "corvane_engine";
  ScriptRunnerOptions options;
  options.diagnostics = stderr;
  std::string events_path, script_path;
  bool have_script = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::fprintf(stdout, kUsage, program);
      return 0;
    } else if (arg == "--keep-going") {
      options.keep_going = true;
    } else if (arg == "--verbose") {
      options.verbose = true;
    } else if (arg == "--events" || arg == "--out-dir" || arg == "--frame" ||
               arg == "--step-limit") {
      if (i + 1 >= argc) return UsageError(program, "option " + arg + " needs a value");
      // The next argument is taken as the value whatever it looks like, even if it starts with a
      // dash.
      const std::string value = argv[++i];
      if (arg == "--events") events_path = value;
      if (arg == "--out-dir") options.output_dir = value;
      if (arg == "--frame") options.final_frame_path = value;
      if (arg == "--step-limit") {
        char* end = nullptr;
        const unsigned long long steps = std::strtoull(value.c_str(), &end, 10);
        // The end pointer catches trailing text such as "12x". A number too large for the type
        // comes back as ULLONG_MAX, which the upper bound refuses.
        if (value.empty() || *end != '\0' || steps == 0 || steps > 1000000000ull) {
          std::fprintf(stderr, "%s: --step-limit expects a number from 1 to 1000000000\n",
                       program);
          return 2;
        }
        options.step_limit = static_cast<size_t>(steps);
      }
    } else if (arg != "-" && arg.rfind("-", 0) == 0) {
      return UsageError(program, "unknown option " + arg);
    } else if (have_script) {
      return UsageError(program, "one SCRIPT only; " + arg + " is a second one");
    } else {
      // A lone "-" also ends up here and stands for standard input.
      script_path = arg;
      have_script = true;
    }
  }
  if (!have_script) return UsageError(program, "");
  // Declared outside the block that opens it, because script points to it until Run returns.
  std::ifstream file;
  std::istream* script = &std::cin;
  if (script_path != "-") {
    std::error_code ignored;
    // On some systems a directory opens without an error and fails only when read. Checking first
    // gives a plain message and status 2.
    if (fs::is_directory(script_path, ignored)) {
      std::fprintf(stderr, "%s: cannot read %s: %s\n", program, script_path.c_str(),
                   std::strerror(EISDIR));
      return 2;
    }
    // Binary mode passes the bytes through unchanged, and ReadScriptLine removes the '\r' itself.
    file.open(script_path, std::ios::binary);
    if (!file) {
      std::fprintf(stderr, "%s: cannot read %s: %s\n", program, script_path.c_str(),
                   std::strerror(errno));
      return 2;
    }
    script = &file;
  }
  // Opened only after the script was, because "w" empties an existing file and an unreadable
  // script should not cost the user the old events.
  std::FILE* events = stdout;
  if (!events_path.empty()) {
    const fs::path parent = fs::path(events_path).parent_path();
    std::error_code ignored;  // fopen reports what went wrong
    if (!parent.empty()) fs::create_directories(parent, ignored);
    events = std::fopen(events_path.c_str(), "w");
    if (!events) {
      std::fprintf(stderr, "%s: cannot write %s: %s\n", program, events_path.c_str(),
                   std::strerror(errno));
      return 2;
    }
  }
  options.events = events;
  ScriptRunResult result;
  {
    // The block ends the runner's life before the file is closed, since its destructor can still
    // write events.
    PageScriptRunner runner(module_factory, options);
    result = runner.Run(*script);
  }
  // Only a file opened here is closed, and stdout is left to the process.
  if (events != stdout) std::fclose(events);
  return result.ok() ? 0 : 1;
}

}  // namespace kxhost
