#ifndef PLATFORM_HOST_SCRIPT_LINE_H_
#define PLATFORM_HOST_SCRIPT_LINE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/value_tree.h"
#include "platform/kx/input_event.h"

namespace kxhost {

// One line of a page script (docs/page-script.md): a JSON object whose "cmd" says what
// the host does.
enum class ScriptCommand {
  kNone,           // a blank line or a comment: nothing to do
  kAttributes,     // make the instance with these embedding attributes
  kView,           // a view change
  kMessage,        // a page message
  kInput,          // a mouse, wheel, touch or pen event
  kFrames,         // run the loop until `count` frames were presented
  kIdle,           // run the loop until nothing is queued
  kSaveFrame,      // write the presented frame as PNG to `path`
  kImageExportTo,  // the next "image_export" event's PNG goes to `path`
};

struct ScriptLine {
  ScriptCommand command = ScriptCommand::kNone;
  // kAttributes: name and value pairs, in order.
  std::vector<std::pair<std::string, std::string>> attributes;
  // kView.
  int32_t width = 0;
  int32_t height = 0;
  float scale = 1.0f;
  // kMessage: the whole message; byte buffers are binary values already. Objects
  // {"from_event": type, "key": key} are left in the tree for the runner to resolve.
  ValueTree message;
  bool has_references = false;
  // kInput: the event; its time stamp is `time` when `has_time`, else the runner's.
  kx::InputEventData input;
  bool has_time = false;
  // kFrames.
  int32_t count = 0;
  // kSaveFrame, kImageExportTo.
  std::string path;
};

// Limits on what a line may hold.
constexpr size_t kMaxScriptLineBytes = 64u << 20;
constexpr int kMaxScriptNesting = 64;
constexpr size_t kMaxTouchPoints = 32;
constexpr int32_t kMaxViewSize = 100000;
constexpr int32_t kMaxFramesPerLine = 100000;
constexpr double kMaxCoordinate = 1.0e6;

// Parses one line (without its line break). False with `error` set to what was expected
// when the line is not a valid script line; `line` is then unspecified.
bool ParseScriptLine(const std::string& text, ScriptLine* line, std::string* error);

// Standard Base64 with '=' padding. Decoding refuses anything else.
std::string EncodeBase64(const uint8_t* data, size_t size);
bool DecodeBase64(const std::string& text, std::vector<uint8_t>* bytes);

// A copy of `tree` for a JSON line: binary values become {"base64": "..."}.
ValueTree ToScriptJson(const ValueTree& tree);

}  // namespace kxhost

#endif  // PLATFORM_HOST_SCRIPT_LINE_H_
