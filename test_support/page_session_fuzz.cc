#include "test_support/page_session_fuzz.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <string>
#include <utility>
#include <vector>

#include "engine/public/vengine.h"
#include "platform/host/headless_host.h"
#include "platform/host/script_line.h"
#include "platform/host/value_tree.h"
#include "platform/kx/module.h"
#include "platform/kx/var.h"
#include "proto/document.pb.h"
#include "proto/elements.pb.h"
#include "proto/vengine.pb.h"
#include "public/document/document.h"
#include "public/tolm/orv_tolm.h"
#include "test_support/page_message_fuzz.h"
#include "test_support/scene_agreement.h"

namespace corvane {
namespace testing {
namespace {

using kxhost::ValueTree;

// Bounds that keep one session quick, also under emulation.
constexpr size_t kMaxLines = 128;
constexpr size_t kStepsPerWait = 150;
constexpr size_t kStepsPerSession = 1500;
constexpr int kMaxFramesPerLine = 8;
constexpr int32_t kMaxSide = 256;
constexpr double kInputInterval = 0.01;
constexpr std::chrono::milliseconds kWorkerGrace(3000);
// A line starting with this byte is the bytes of a placement message
// (PlacementMessageFromBytes) over the document's live elements.
constexpr char kPlacementLine = '~';

bool Broken(const std::string& what) {
  std::fprintf(stderr, "page session broke a promise: %s\n", what.c_str());
  return false;
}

// What the page has heard, kept as events arrive (on any thread).
class PageView {
 public:
  void OnEvent(const ValueTree& event) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!event.is_object() || !event.contains("event_type") ||
        !event["event_type"].is_string()) {
      return;
    }
    const std::string type = event["event_type"].get<std::string>();
    if (!checking_) {
      // Nothing to hold the page to while some source changes elements unheard.
    } else if (type == "element_added" && event.contains("uuid") &&
               event["uuid"].is_string()) {
      removed_.erase(event["uuid"].get<std::string>());
    } else if (type == "elements_removed" && event.contains("uuids") &&
               event["uuids"].is_array()) {
      for (const ValueTree& uuid : event["uuids"]) {
        if (!uuid.is_string()) continue;
        if (!removed_.insert(uuid.get<std::string>()).second) {
          fault_ = "element " + uuid.get<std::string>() + " reported removed twice";
        }
      }
    }
    if (type != "image_export") last_[type] = event;
  }

  // Whether every source of element changes is reported to the page. The removals
  // are checked only while it is, counted from the moment it became so.
  void SetChecking(bool checking) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (checking && !checking_) removed_.clear();
    checking_ = checking;
  }

  // A load brings elements the page is not told about again.
  void Loaded() {
    std::lock_guard<std::mutex> lock(mutex_);
    removed_.clear();
  }

  bool Last(const std::string& type, ValueTree* event) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = last_.find(type);
    if (it == last_.end()) return false;
    *event = it->second;
    return true;
  }
  void Forget(const std::string& type) {
    std::lock_guard<std::mutex> lock(mutex_);
    last_.erase(type);
  }
  std::string fault() {
    std::lock_guard<std::mutex> lock(mutex_);
    return fault_;
  }

 private:
  std::mutex mutex_;
  bool checking_ = false;
  std::set<std::string> removed_;
  std::map<std::string, ValueTree> last_;
  std::string fault_;
};

class Session {
 public:
  Session() : host_(&kx::CreateModule) {
    host_.set_capture_presented(false);
    host_.set_event_writer([this](const ValueTree& event) { page_.OnEvent(event); });
  }
  ~Session() {
    if (instance_ != 0) host_.DestroyInstance(instance_);
    host_.set_step_limit(kStepsPerWait);
    host_.RunUntilIdle();
    host_.set_event_writer(nullptr);
  }

  void Line(const std::string& text) {
    idle_ = false;
    ++line_number_;
    if (text[0] == kPlacementLine) {
      if (!Ensure({})) return;
      Send(PlacementMessageFromBytes(reinterpret_cast<const uint8_t*>(text.data()) + 1,
                                     text.size() - 1, KnownElements()));
      return;
    }
    kxhost::ScriptLine line;
    std::string error;
    if (!kxhost::ParseScriptLine(text, &line, &error)) {
      const kx::Var message = PageValueFromBytes(
          reinterpret_cast<const uint8_t*>(text.data()), text.size());
      if (Ensure({})) Send(message);
      return;
    }
    switch (line.command) {
      case kxhost::ScriptCommand::kNone:
      case kxhost::ScriptCommand::kImageExportTo:
        return;
      case kxhost::ScriptCommand::kAttributes:
        Ensure(line.attributes);
        return;
      default:
        break;
    }
    if (!Ensure({})) return;
    switch (line.command) {
      case kxhost::ScriptCommand::kView:
        host_.ChangeView(instance_, std::min(line.width, kMaxSide),
                         std::min(line.height, kMaxSide), std::min(line.scale, 2.0f));
        return;
      case kxhost::ScriptCommand::kMessage: {
        ValueTree message = line.message;
        if (line.has_references && !Resolve(&message)) return;
        Send(kxhost::FromValueTree(message));
        return;
      }
      case kxhost::ScriptCommand::kInput: {
        auto data = std::make_shared<kx::InputEventData>(line.input);
        time_ = line.has_time ? line.input.time_stamp : time_ + kInputInterval;
        data->time_stamp = time_;
        host_.SendInputEvent(instance_, kx::InputEvent(std::move(data)));
        return;
      }
      case kxhost::ScriptCommand::kFrames:
        Wait(std::min(line.count, kMaxFramesPerLine));
        return;
      case kxhost::ScriptCommand::kIdle:
        Wait(0);
        if (fault_.empty() && !SceneAgrees("at the idle line " + std::to_string(line_number_))) {
          fault_ = "the scene left the document at line " + std::to_string(line_number_);
        }
        return;
      case kxhost::ScriptCommand::kSaveFrame: {
        kxhost::Frame frame;
        host_.ReadPresentedPixels(instance_, &frame);
        return;
      }
      default:
        return;
    }
  }

  // Once the loop is idle, the scene holds every live element of the document, in the
  // document's order, drawn or without a shape, each placed where a fresh load of the
  // document's snapshot places it.
  bool SceneAgrees(const std::string& when) {
    // The page's "clear" empties the scene and leaves the document as it is.
    if (instance_ == 0 || !idle_ || scene_cleared_) return true;
    auto* instance = static_cast<OrvInstance*>(host_.GetInstance(instance_));
    if (instance == nullptr || instance->engine() == nullptr) return true;
    VEngine* engine = instance->engine()->vengine();
    const std::vector<std::string> expected = LiveOrder(engine->document().get());
    std::vector<std::string> shown = SceneOrder(*engine);
    // Work the engine's worker threads finish wakes the loop: give it time (a loaded
    // machine or an emulator may be slow).
    const auto deadline = std::chrono::steady_clock::now() + kWorkerGrace;
    while (expected != shown && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      host_.RunUntilIdle();
      shown = SceneOrder(*engine);
    }
    if (expected.size() != shown.size()) {
      return Broken(when + ": the scene holds " + std::to_string(shown.size()) +
                    " elements, the document " + std::to_string(expected.size()));
    }
    if (expected != shown) {
      return Broken(when + ": the scene's order of its elements is not the document's");
    }
    const std::vector<std::string> misplaced =
        PlacementDisagreements(engine->document().get(), *engine);
    if (!misplaced.empty()) return Broken(when + ": " + misplaced.front());
    return true;
  }

  // Saves the document, loads what was saved and saves again: the same bytes.
  bool SnapshotRoundTrip() {
    if (instance_ == 0) return true;
    Wait(0, true);
    if (!SceneAgrees("at the end of the session")) return false;
    ValueTree first, second;
    page_.Forget("snapshot_gotten");
    Send(Message("getSnapshot"));
    if (!page_.Last("snapshot_gotten", &first) || !first.contains("snapshot")) {
      return Broken("getSnapshot gave no snapshot");
    }
    kx::VarArray load = Message("loadFromSnapshot");
    load.Set(1, kxhost::FromValueTree(first["snapshot"]));
    Send(load);
    Wait(0, true);
    if (!SceneAgrees("after the reload")) return false;
    page_.Forget("snapshot_gotten");
    Send(Message("getSnapshot"));
    if (!page_.Last("snapshot_gotten", &second) || !second.contains("snapshot")) {
      return Broken("getSnapshot after the reload gave no snapshot");
    }
    if (kxhost::DecodeBytes(first["snapshot"]) != kxhost::DecodeBytes(second["snapshot"])) {
      return Broken("snapshot -> loadFromSnapshot -> snapshot changed the bytes");
    }
    return true;
  }

  std::string fault() { return fault_.empty() ? page_.fault() : fault_; }

 private:
  static kx::VarArray Message(const char* name) {
    kx::VarArray message;
    message.Set(0, kx::Var(name));
    return message;
  }

  // The document's live elements, bottom first (none before the engine is there).
  std::vector<std::shared_ptr<const proto::ElementBundle>> KnownElements() {
    auto* instance = static_cast<OrvInstance*>(host_.GetInstance(instance_));
    if (instance == nullptr || instance->engine() == nullptr) return {};
    return instance->engine()->vengine()->document()->GetLiveElements();
  }

  bool Ensure(kxhost::HeadlessHost::Attributes attributes) {
    if (instance_ != 0 || failed_) return instance_ != 0;
    // A small instance: the page may ask for any size, the session need not draw it.
    bool has_width = false, has_height = false;
    for (auto& [name, value] : attributes) {
      if (name == "width" || name == "height") {
        (name == "width" ? has_width : has_height) = true;
        char* end = nullptr;
        const long parsed = std::strtol(value.c_str(), &end, 10);
        if (end != value.c_str() && parsed > kMaxSide) value = std::to_string(kMaxSide);
      }
    }
    if (!has_width) attributes.emplace_back("width", "64");
    if (!has_height) attributes.emplace_back("height", "48");
    instance_ = host_.CreateInstance(attributes);
    failed_ = instance_ == 0;
    return !failed_;
  }

  void Send(const kx::Var& message) {
    std::string name;
    kx::Var param;
    if (message.is_array()) {
      name = kx::VarArray(message).Get(0).AsString();
      param = kx::VarArray(message).Get(1);
    }
    host_.SendMessage(instance_, message);
    if (name == "loadFromSnapshot") {
      proto::Snapshot snapshot;
      if (Parse(param, &snapshot)) {
        page_.Loaded();
        scene_cleared_ = false;
      }
    } else if (name == "clear") {
      scene_cleared_ = true;
    } else if (name == "handleCommand") {
      proto::Command command;
      if (!Parse(param, &command)) return;
      if (command.has_clear()) scene_cleared_ = true;
      if (command.has_set_callback_flags()) {
        const proto::SetCallbackFlags& set = command.set_callback_flags();
        const proto::CallbackFlags& flags = set.callback_flags();
        reporting_[{set.source_details().origin(), set.source_details().host_data()}] =
            flags.include_compressed() || flags.include_uncompressed() ||
            flags.include_input_points();
        bool all = true;
        for (const auto& entry : reporting_) all = all && entry.second;
        page_.SetChecking(all);
      }
    }
  }

  // Whether `value` is a byte buffer holding such a message, as the page messages read
  // it.
  template <typename Message>
  static bool Parse(const kx::Var& value, Message* message) {
    if (!value.is_array_buffer()) return false;
    kx::VarArrayBuffer buffer(value);
    if (buffer.ByteLength() == 0) return true;
    const void* data = buffer.Map();
    const bool ok =
        data != nullptr && message->ParseFromArray(data, static_cast<int>(buffer.ByteLength()));
    buffer.Unmap();
    return ok;
  }

  // frames 0: until idle. The session's waits share its step budget; the closing
  // checks have their own.
  void Wait(int frames, bool closing = false) {
    idle_ = false;
    if (!closing && steps_ >= kStepsPerSession) return;
    const size_t limit =
        closing ? kStepsPerWait : std::min(kStepsPerWait, kStepsPerSession - steps_);
    host_.set_step_limit(limit);
    const size_t ran = frames > 0 ? static_cast<size_t>(host_.RunFrames(frames))
                                  : host_.RunUntilIdle();
    if (!closing) steps_ += host_.step_limit_reached() ? limit : ran + 1;
    idle_ = frames == 0 && !host_.step_limit_reached() && host_.pending_tasks() == 0;
  }

  bool Resolve(ValueTree* tree) {
    if (tree->is_object() && tree->contains("from_event")) {
      ValueTree event;
      const std::string key = (*tree)["key"].get<std::string>();
      if (!page_.Last((*tree)["from_event"].get<std::string>(), &event) ||
          !event.contains(key)) {
        return false;
      }
      *tree = event[key];
      return true;
    }
    if (tree->is_object() || tree->is_array()) {
      for (ValueTree& element : *tree) {
        if (!Resolve(&element)) return false;
      }
    }
    return true;
  }

  PageView page_;
  std::string fault_;  // a promise broken within the session
  size_t line_number_ = 0;  // of the lines run, from 1
  kxhost::HeadlessHost host_;
  KX_Instance instance_ = 0;
  bool failed_ = false;
  double time_ = 0.0;
  size_t steps_ = 0;
  bool idle_ = false;  // the last wait ran until nothing was queued
  bool scene_cleared_ = false;  // the scene was cleared since the document was loaded
  // Whether the engine reports the element changes of a source, by origin and host
  // data: as the engine starts (the engine and host 1 reported, host 0 not), then as the
  // page set it.
  std::map<std::pair<int, uint32_t>, bool> reporting_ = {
      {{proto::SourceDetails::ENGINE, 0}, true},
      {{proto::SourceDetails::HOST, 0}, false},
      {{proto::SourceDetails::HOST, 1}, true}};
};

}  // namespace

bool RunPageSessionKeepsPromises(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  Session session;
  size_t start = 0, lines = 0;
  while (start <= input.size() && lines < kMaxLines) {
    size_t end = input.find('\n', start);
    if (end == std::string::npos) end = input.size();
    std::string text = input.substr(start, end - start);
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (!text.empty()) {
      session.Line(text);
      ++lines;
    }
    start = end + 1;
  }
  if (!session.fault().empty()) return Broken(session.fault());
  if (!session.SnapshotRoundTrip()) return false;
  if (!session.fault().empty()) return Broken(session.fault());
  return true;
}

}  // namespace testing
}  // namespace corvane
