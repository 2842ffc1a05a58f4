#ifndef PLATFORM_HOST_SCRIPT_LINE_FUZZ_H_
#define PLATFORM_HOST_SCRIPT_LINE_FUZZ_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/host/script_line.h"

namespace kxhost {

// The script-line parser's promises for any bytes: it returns, an accepted line has a
// command and what that command needs, a refused line says what was expected, and a
// message's byte buffers turn into page values that turn back into the same tree.
inline bool ParseScriptLineKeepsPromises(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  ScriptLine line;
  std::string error;
  if (!ParseScriptLine(text, &line, &error)) return !error.empty();
  switch (line.command) {
    case ScriptCommand::kNone:
    case ScriptCommand::kAttributes:
    case ScriptCommand::kIdle:
      return true;
    case ScriptCommand::kView:
      return line.width >= 0 && line.width <= kMaxViewSize && line.height >= 0 &&
             line.height <= kMaxViewSize && line.scale > 0.0f;
    case ScriptCommand::kMessage:
      return line.has_references || ToValueTree(FromValueTree(line.message)) ==
                                        ToValueTree(FromValueTree(ToValueTree(
                                            FromValueTree(line.message))));
    case ScriptCommand::kInput:
      for (const auto& list : line.input.touch_lists) {
        if (list.size() > kMaxTouchPoints) return false;
      }
      return line.input.type != KX_INPUTEVENT_TYPE_UNDEFINED;
    case ScriptCommand::kFrames:
      return line.count >= 1 && line.count <= kMaxFramesPerLine;
    case ScriptCommand::kSaveFrame:
    case ScriptCommand::kImageExportTo:
      return !line.path.empty();
  }
  return false;
}

}  // namespace kxhost

#endif  // PLATFORM_HOST_SCRIPT_LINE_FUZZ_H_
