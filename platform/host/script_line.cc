/*
 * Parses one line of a page script, a JSON object whose "cmd" picks the kind, into a ScriptLine.
 * ParseScriptLine lets blank and comment lines pass, limits size and nesting, parses the JSON,
 * then hands a LineReader over the object to the parser of that command. Those parsers refuse
 * unknown keys first, then read the values with type and range checks; the first failure sets the
 * shared error string and returns false up the chain. Message values also go through
 * ConvertMessageValue, which turns Base64 objects into binary values; ToScriptJson goes the other
 * way.
 */
#include "platform/host/script_line.h"

#include <cmath>
#include <cstdio>
#include <set>

#include "absl/strings/escaping.h"
#include "absl/strings/string_view.h"

namespace kxhost {
namespace {

using Json = nlohmann::ordered_json;

// Adds quotes without escaping the text, so the result suits error messages, not JSON.
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The deepest nesting of arrays and objects, counted without parsing, so that the
// parser never sees more than kMaxScriptNesting levels.
int NestingDepth(const std::string& text) {
  // Brackets inside strings do not count: {"a": [1, "]"]} gives 2. Unbalanced text is not refused
  // here; the JSON parser reports it.
  int depth = 0, deepest = 0;
  bool in_string = false, escaped = false;
  for (const char c : text) {
    if (in_string) {
      if (escaped) {
        // The character after a backslash is skipped, so the escaped quote in "a\"[" does not end
        // the string and the bracket after it is not counted.
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > deepest) deepest = depth;
      // One level past the limit is enough to know, since the caller only compares the result with
      // kMaxScriptNesting.
      if (deepest > kMaxScriptNesting) return deepest;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

// Reads the keys of one line and says what was expected of them.
class LineReader {
 public:
  // `where` ends the text of an unknown key, e.g. " in a \"pen\" line".
  LineReader(const Json& object, const std::string& where, std::string* error)
      : object_(object), where_(where), error_(error) {}

  bool Has(const char* key) const { return object_.contains(key); }

  // The value of `key`; null when it is absent.
  const Json& operator[](const char* key) const {
    // Static because a reference to it is returned. A key written as null looks the same as an
    // absent one here; only Has tells them apart.
    static const Json kNull;
    const auto it = object_.find(key);
    return it == object_.end() ? kNull : *it;
  }

  // Every key of the line must be one of `allowed` (besides "cmd").
  bool OnlyKeys(std::initializer_list<const char*> allowed) {
    std::set<std::string> keys(allowed.begin(), allowed.end());
    keys.insert("cmd");
    for (auto it = object_.begin(); it != object_.end(); ++it) {
      if (keys.count(it.key()) == 0) {
        return Fail("unknown key " + Quoted(it.key()) + where_);
      }
    }
    return true;
  }

  // Accepts a whole number however it is written: 3 and 3.0 both give 3, while 3.5, an absent key
  // or a number outside `min` to `max` fails and leaves `value` alone. The branches follow how
  // nlohmann stores a parsed number: signed for a negative integer, unsigned for one from zero up,
  // double for the rest.
  bool Int(const char* key, int64_t min, int64_t max, int64_t* value) {
    const Json& v = (*this)[key];
    if (v.is_number()) {
      const double d = v.get<double>();
      // is_number_integer is true for unsigned values too, hence the second test.
      if (v.is_number_integer() && !v.is_number_unsigned()) {
        const int64_t i = v.get<int64_t>();
        if (i >= min && i <= max) return (*value = i), true;
      } else if (v.is_number_unsigned()) {
        const uint64_t u = v.get<uint64_t>();
        // A negative `max` would become a huge number in the unsigned cast, so it is ruled out
        // first. Once `u` is at most `max` it fits in int64_t, which makes the cast for the `min`
        // test exact.
        if (max >= 0 && u <= static_cast<uint64_t>(max) && static_cast<int64_t>(u) >= min) {
          return (*value = static_cast<int64_t>(u)), true;
        }
      } else if (std::isfinite(d) && d == std::trunc(d) && d >= static_cast<double>(min) &&
                 d <= static_cast<double>(max)) {
        return (*value = static_cast<int64_t>(d)), true;
      }
    }
    return Fail("expected " + Quoted(key) + " to be an integer from " + std::to_string(min) +
                " to " + std::to_string(max));
  }

  // Both limits are inclusive. An absent key fails, as null is not a number, so callers guard an
  // optional key with Has and keep their default.
  bool Number(const char* key, double min, double max, double* value) {
    const Json& v = (*this)[key];
    if (v.is_number()) {
      const double d = v.get<double>();
      if (std::isfinite(d) && d >= min && d <= max) return (*value = d), true;
    }
    return Fail("expected " + Quoted(key) + " to be a number from " + Format(min) + " to " +
                Format(max));
  }

  bool String(const char* key, std::string* value) {
    const Json& v = (*this)[key];
    if (v.is_string() && !v.get_ref<const std::string&>().empty()) {
      *value = v.get<std::string>();
      return true;
    }
    return Fail("expected " + Quoted(key) + " to be a non-empty string");
  }

  bool Bool(const char* key, bool* value) {
    const Json& v = (*this)[key];
    if (v.is_boolean()) return (*value = v.get<bool>()), true;
    return Fail("expected " + Quoted(key) + " to be true or false");
  }

  // One of `names`; its index in `index`.
  bool Choice(const char* key, const std::vector<const char*>& names, size_t* index) {
    const Json& v = (*this)[key];
    if (v.is_string()) {
      // Callers add the index to the first value of an enum range, so the order of `names` carries
      // meaning and must match that enum.
      for (size_t i = 0; i < names.size(); ++i) {
        if (v.get_ref<const std::string&>() == names[i]) return (*index = i), true;
      }
    }
    std::string list;
    // Joins the names as a sentence would: three of them read "start", "move" or "end".
    for (size_t i = 0; i < names.size(); ++i) {
      list += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + Quoted(names[i]);
    }
    return Fail("expected " + Quoted(key) + " to be " + list);
  }

  // Returns false so that a caller can set the error and leave in one statement.
  bool Fail(const std::string& what) {
    *error_ = what;
    return false;
  }

 private:
  // Keeps limits short in messages: %g prints 0.01 as 0.01 and 1.0e9 as 1e+09, where
  // std::to_string would print 0.010000 and 1000000000.000000.
  static std::string Format(double d) {
    char buffer[32];
    snprintf(buffer, sizeof buffer, "%g", d);
    return buffer;
  }

  // Held by reference, so the JSON object must outlive the reader and whatever operator[] returned
  // from it.
  const Json& object_;
  std::string where_;
  std::string* error_;
};

// Byte buffers ({"base64": "..."}) become binary values; references
// ({"from_event": type, "key": key}) are checked and kept.
bool ConvertMessageValue(const Json& in, Json* out, bool* has_references, std::string* error) {
  if (in.is_object()) {
    // Only an object with "base64" as its sole key is a byte buffer; with a second key it falls
    // through to the checks below.
    if (in.size() == 1 && in.contains("base64")) {
      const Json& text = in["base64"];
      std::vector<uint8_t> bytes;
      if (!text.is_string() || !DecodeBase64(text.get<std::string>(), &bytes)) {
        *error = "expected \"base64\" to be a string of standard Base64";
        return false;
      }
      *out = Json::binary(std::move(bytes));
      return true;
    }
    // The key "from_event" reserves the object: any other shape that holds it is an error rather
    // than a plain object.
    if (in.contains("from_event")) {
      if (in.size() != 2 || !in["from_event"].is_string() || !in.contains("key") ||
          !in["key"].is_string()) {
        *error = "expected {\"from_event\": event type, \"key\": key}, both strings";
        return false;
      }
      *has_references = true;
      *out = in;
      return true;
    }
    *out = Json::object();
    // The recursion goes no deeper than the nesting of the line, which ParseScriptLine limits
    // before parsing. `has_references` is set but never cleared on the way, so one reference at
    // any depth marks the whole message.
    for (auto it = in.begin(); it != in.end(); ++it) {
      Json value;
      if (!ConvertMessageValue(it.value(), &value, has_references, error)) return false;
      (*out)[it.key()] = std::move(value);
    }
    return true;
  }
  if (in.is_array()) {
    *out = Json::array();
    for (const Json& element : in) {
      Json value;
      if (!ConvertMessageValue(element, &value, has_references, error)) return false;
      out->push_back(std::move(value));
    }
    return true;
  }
  *out = in;
  return true;
}

bool ParseAttributes(LineReader& reader, ScriptLine* line) {
  if (!reader.OnlyKeys({"values"})) return false;
  const Json& values = reader["values"];
  const char* expected = "expected \"values\" to be an array of [name, value] string pairs";
  if (!values.is_array()) return reader.Fail(expected);
  // Pairs are appended as they are checked, so a bad pair fails with the earlier ones already in
  // `line`. The content of a line counts only when its parser returned true.
  for (const Json& pair : values) {
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
      return reader.Fail(expected);
    }
    line->attributes.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
  }
  line->command = ScriptCommand::kAttributes;
  return true;
}

bool ParseView(LineReader& reader, ScriptLine* line) {
  if (!reader.OnlyKeys({"width", "height", "scale"})) return false;
  int64_t width, height;
  double scale = 1.0;
  // Testing Has before an optional key keeps the default when the key is absent. A key that is
  // present must be valid, so "scale": null fails instead of meaning 1.0.
  if (!reader.Int("width", 0, kMaxViewSize, &width) ||
      !reader.Int("height", 0, kMaxViewSize, &height) ||
      (reader.Has("scale") && !reader.Number("scale", 0.01, 100.0, &scale))) {
    return false;
  }
  line->command = ScriptCommand::kView;
  line->width = static_cast<int32_t>(width);
  line->height = static_cast<int32_t>(height);
  line->scale = static_cast<float>(scale);
  return true;
}

// Takes the message either whole from "raw", which may be any JSON value, or as an array built
// from "name" and "param". Both forms then go through the same conversion of byte buffers and
// references.
bool ParseMessage(LineReader& reader, ScriptLine* line, std::string* error) {
  if (!reader.OnlyKeys({"name", "param", "raw"})) return false;
  Json message;
  if (reader.Has("raw")) {
    if (reader.Has("name") || reader.Has("param")) {
      return reader.Fail("expected either \"name\" (with an optional \"param\") or \"raw\"");
    }
    message = reader["raw"];
  } else {
    std::string name;
    if (!reader.Has("name") || !reader["name"].is_string()) {
      return reader.Fail("expected \"name\" to be a string, or \"raw\"");
    }
    // The name "a" with param 5 gives ["a", 5], and without a param ["a"]. A param written as null
    // is still present, so it gives ["a", null].
    message = Json::array({reader["name"]});
    if (reader.Has("param")) message.push_back(reader["param"]);
  }
  // ConvertMessageValue only ever turns this to true, so it has to start as false.
  line->has_references = false;
  if (!ConvertMessageValue(message, &line->message, &line->has_references, error)) return false;
  line->command = ScriptCommand::kMessage;
  return true;
}

// Reads the keys the input commands share and marks the line as input. It overwrites the
// modifiers, so a parser that adds bits of its own must do so after this call. `has_time` keeps a
// written time of 0 apart from no time at all.
bool ParseCommon(LineReader& reader, ScriptLine* line) {
  int64_t modifiers = 0;
  double time = 0.0;
  if (reader.Has("modifiers") && !reader.Int("modifiers", 0, 0xFFFFFFFFll, &modifiers)) {
    return false;
  }
  if (reader.Has("time") && !reader.Number("time", 0.0, 1.0e9, &time)) return false;
  line->input.modifiers = static_cast<uint32_t>(modifiers);
  line->input.time_stamp = time;
  line->has_time = reader.Has("time");
  line->command = ScriptCommand::kInput;
  return true;
}

bool ParseMouse(LineReader& reader, ScriptLine* line) {
  if (!reader.OnlyKeys({"type", "x", "y", "button", "modifiers", "time"})) return false;
  static const std::vector<const char*> kTypes = {"down", "up", "move", "enter", "leave"};
  static const std::vector<const char*> kButtons = {"none", "left", "middle", "right"};
  size_t type, button = 0;
  int64_t x, y;
  const int64_t limit = static_cast<int64_t>(kMaxCoordinate);
  if (!reader.Choice("type", kTypes, &type) || !reader.Int("x", -limit, limit, &x) ||
      !reader.Int("y", -limit, limit, &y) ||
      (reader.Has("button") && !reader.Choice("button", kButtons, &button)) ||
      !ParseCommon(reader, line)) {
    return false;
  }
  // Relies on kTypes having the order of the enum from KX_INPUTEVENT_TYPE_MOUSEDOWN on: "move" has
  // index 2 and becomes that value plus 2.
  line->input.type = static_cast<KX_InputEvent_Type>(KX_INPUTEVENT_TYPE_MOUSEDOWN + type);
  // The button values start one below the index: "none" becomes -1, "left" 0 and "right" 2.
  // Without a "button" key the index stays 0, which means "none".
  line->input.button = static_cast<KX_InputEvent_MouseButton>(
      static_cast<int>(button) - 1);
  line->input.position = kx::Point(static_cast<int32_t>(x), static_cast<int32_t>(y));
  line->input.click_count = type == 0 ? 1 : 0;
  return true;
}

// Both deltas are optional, so a line with neither is a valid wheel event with a zero delta.
bool ParseWheel(LineReader& reader, ScriptLine* line) {
  if (!reader.OnlyKeys({"dx", "dy", "modifiers", "time"})) return false;
  double dx = 0.0, dy = 0.0;
  if ((reader.Has("dx") && !reader.Number("dx", -kMaxCoordinate, kMaxCoordinate, &dx)) ||
      (reader.Has("dy") && !reader.Number("dy", -kMaxCoordinate, kMaxCoordinate, &dy)) ||
      !ParseCommon(reader, line)) {
    return false;
  }
  line->input.type = KX_INPUTEVENT_TYPE_WHEEL;
  line->input.delta = kx::FloatPoint(static_cast<float>(dx), static_cast<float>(dy));
  return true;
}

bool ReadTouchPoint(LineReader& reader, kx::TouchPoint* point);

bool ParseTouchPoint(const Json& json, const char* list, kx::TouchPoint* point,
                     std::string* error) {
  if (!json.is_object()) {
    *error = std::string("expected every point of \"") + list + "\" to be an object";
    return false;
  }
  LineReader reader(json, "", error);
  const bool ok = ReadTouchPoint(reader, point);
  // Failures of the reader come through here and gain the name of the list, as in: in a point of
  // "touches": expected "x" to be a number. ReadTouchPoint can thus return early without knowing
  // which list it serves.
  if (!ok) *error = std::string("in a point of \"") + list + "\": " + *error;
  return ok;
}

bool ReadTouchPoint(LineReader& reader, kx::TouchPoint* point) {
  if (!reader.OnlyKeys({"id", "x", "y", "pressure", "radius_x", "radius_y", "angle"})) {
    return false;
  }
  int64_t id;
  double x, y, pressure = 1.0, radius_x = 1.0, radius_y = 1.0, angle = 0.0;
  // Only "id", "x" and "y" are required; the others default to pressure 1, radius 1 and angle 0.
  // The upper limit on "id" is the largest uint32_t, so the cast below loses nothing.
  if (!reader.Int("id", 0, 0xFFFFFFFFll, &id) ||
      !reader.Number("x", -kMaxCoordinate, kMaxCoordinate, &x) ||
      !reader.Number("y", -kMaxCoordinate, kMaxCoordinate, &y) ||
      (reader.Has("pressure") && !reader.Number("pressure", 0.0, 1.0e3, &pressure)) ||
      (reader.Has("radius_x") && !reader.Number("radius_x", 0.0, kMaxCoordinate, &radius_x)) ||
      (reader.Has("radius_y") && !reader.Number("radius_y", 0.0, kMaxCoordinate, &radius_y)) ||
      (reader.Has("angle") && !reader.Number("angle", -1.0e3, 1.0e3, &angle))) {
    return false;
  }
  point->id = static_cast<uint32_t>(id);
  point->position = kx::FloatPoint(static_cast<float>(x), static_cast<float>(y));
  point->pressure = static_cast<float>(pressure);
  point->radius = kx::FloatPoint(static_cast<float>(radius_x), static_cast<float>(radius_y));
  point->rotation_angle = static_cast<float>(angle);
  return true;
}

bool ParseTouchList(LineReader& reader, const char* key, std::vector<kx::TouchPoint>* points,
                    std::string* error) {
  const Json& list = reader[key];
  // An empty array is valid, as when the last touch has lifted. An absent key reads as null and
  // fails here, so optional lists are guarded with Has.
  if (!list.is_array() || list.size() > kMaxTouchPoints) {
    return reader.Fail("expected " + Quoted(key) + " to be an array of at most " +
                       std::to_string(kMaxTouchPoints) + " touch points");
  }
  for (const Json& json : list) {
    kx::TouchPoint point;
    if (!ParseTouchPoint(json, key, &point, error)) return false;
    points->push_back(point);
  }
  return true;
}

// The order must match the touch event types from KX_INPUTEVENT_TYPE_TOUCHSTART on, since the
// index is added to that value. ParsePen also relies on "start" and "move" being the two indexes
// below 2.
const std::vector<const char*> kTouchTypes = {"start", "move", "end", "cancel"};

bool ParseTouch(LineReader& reader, ScriptLine* line, std::string* error) {
  if (!reader.OnlyKeys({"type", "touches", "targets", "changed", "modifiers", "time"})) {
    return false;
  }
  size_t type;
  auto& lists = line->input.touch_lists;
  if (!reader.Choice("type", kTouchTypes, &type)) return false;
  if (!reader.Has("touches")) return reader.Fail("expected \"touches\"");
  if (!ParseTouchList(reader, "touches", &lists[KX_TOUCHLIST_TYPE_TOUCHES], error)) {
    return false;
  }
  if (reader.Has("changed") &&
      !ParseTouchList(reader, "changed", &lists[KX_TOUCHLIST_TYPE_CHANGEDTOUCHES], error)) {
    return false;
  }
  if (reader.Has("targets")) {
    if (!ParseTouchList(reader, "targets", &lists[KX_TOUCHLIST_TYPE_TARGETTOUCHES], error)) {
      return false;
    }
  } else {
    // The touches that are down and the ones that changed (a lifted touch is still this
    // instance's, though no longer down).
    auto& targets = lists[KX_TOUCHLIST_TYPE_TARGETTOUCHES];
    // Starts from a copy of the touches that are down, then adds each changed one whose id is not
    // yet listed: touches 1 and 2 with changed 2 and 3 give 1, 2 and 3. The loop walks a different
    // list from the one that grows, so push_back does not disturb it.
    targets = lists[KX_TOUCHLIST_TYPE_TOUCHES];
    for (const kx::TouchPoint& changed : lists[KX_TOUCHLIST_TYPE_CHANGEDTOUCHES]) {
      bool listed = false;
      for (const kx::TouchPoint& target : targets) listed |= target.id == changed.id;
      if (!listed) targets.push_back(changed);
    }
  }
  if (!ParseCommon(reader, line)) return false;
  line->input.type = static_cast<KX_InputEvent_Type>(KX_INPUTEVENT_TYPE_TOUCHSTART + type);
  return true;
}

bool ParsePen(LineReader& reader, ScriptLine* line) {
  if (!reader.OnlyKeys({"type", "id", "x", "y", "pressure", "eraser", "modifiers", "time"})) {
    return false;
  }
  size_t type;
  int64_t id = 1;
  double x, y, pressure = 1.0;
  bool eraser = false;
  if (!reader.Choice("type", kTouchTypes, &type) ||
      (reader.Has("id") && !reader.Int("id", 0, 0xFFFFFFFFll, &id)) ||
      !reader.Number("x", -kMaxCoordinate, kMaxCoordinate, &x) ||
      !reader.Number("y", -kMaxCoordinate, kMaxCoordinate, &y) ||
      (reader.Has("pressure") && !reader.Number("pressure", 0.0, 1.0e3, &pressure)) ||
      (reader.Has("eraser") && !reader.Bool("eraser", &eraser)) || !ParseCommon(reader, line)) {
    return false;
  }
  kx::TouchPoint point;
  point.id = static_cast<uint32_t>(id);
  point.position = kx::FloatPoint(static_cast<float>(x), static_cast<float>(y));
  point.radius = kx::FloatPoint(1.0f, 1.0f);
  point.pressure = static_cast<float>(pressure);
  auto& lists = line->input.touch_lists;
  // The pen is always one of this instance's touches; one that lifts (or is cancelled)
  // is no longer among the touches that are down, which is how the end shows.
  if (type < 2) lists[KX_TOUCHLIST_TYPE_TOUCHES] = {point};
  lists[KX_TOUCHLIST_TYPE_CHANGEDTOUCHES] = {point};
  lists[KX_TOUCHLIST_TYPE_TARGETTOUCHES] = {point};
  line->input.type = static_cast<KX_InputEvent_Type>(KX_INPUTEVENT_TYPE_TOUCHSTART + type);
  // Added after ParseCommon, which assigns the modifiers outright; set any earlier, these bits
  // would be lost. Modifiers written in the line are kept beside them.
  line->input.modifiers |= KX_INPUTEVENT_MODIFIER_PEN;
  if (eraser) line->input.modifiers |= KX_INPUTEVENT_MODIFIER_ERASER;
  return true;
}

// Checks only that the path is a non-empty string; no file is touched while parsing.
bool ParsePath(LineReader& reader, ScriptLine* line, ScriptCommand command) {
  if (!reader.OnlyKeys({"path"}) || !reader.String("path", &line->path)) return false;
  line->command = command;
  return true;
}

}  // namespace

bool ParseScriptLine(const std::string& text, ScriptLine* line, std::string* error) {
  *line = ScriptLine();
  // A blank line or a # comment succeeds with `line` at its defaults, whatever its length, as the
  // size limit is tested later.
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos || text[first] == '#') return true;
  if (text.size() > kMaxScriptLineBytes) {
    *error = "longer than " + std::to_string(kMaxScriptLineBytes) + " bytes";
    return false;
  }
  if (NestingDepth(text) > kMaxScriptNesting) {
    *error = "nested deeper than " + std::to_string(kMaxScriptNesting) + " levels";
    return false;
  }
  Json object;
  // parse_error derives from exception, so it has to be caught first for a syntax error to name
  // its byte.
  try {
    object = Json::parse(text);
  } catch (const Json::parse_error& e) {
    *error = "expected a JSON object (syntax error at byte " + std::to_string(e.byte) + ")";
    return false;
  } catch (const Json::exception&) {
    // A number past the range of a double.
    *error = "expected a JSON object (a number out of range)";
    return false;
  }
  if (!object.is_object()) {
    *error = "expected a JSON object";
    return false;
  }
  if (!object.contains("cmd") || !object["cmd"].is_string()) {
    *error = "expected \"cmd\" to be a string";
    return false;
  }
  const std::string command = object["cmd"].get<std::string>();
  LineReader reader(object, " in a " + Quoted(command) + " line", error);
  if (command == "attributes") return ParseAttributes(reader, line);
  if (command == "view") return ParseView(reader, line);
  if (command == "message") return ParseMessage(reader, line, error);
  if (command == "mouse") return ParseMouse(reader, line);
  if (command == "wheel") return ParseWheel(reader, line);
  if (command == "touch") return ParseTouch(reader, line, error);
  if (command == "pen") return ParsePen(reader, line);
  if (command == "frames") {
    int64_t count;
    if (!reader.OnlyKeys({"count"}) || !reader.Int("count", 1, kMaxFramesPerLine, &count)) {
      return false;
    }
    line->command = ScriptCommand::kFrames;
    line->count = static_cast<int32_t>(count);
    return true;
  }
  if (command == "idle") {
    // The empty list still admits "cmd", which OnlyKeys adds itself.
    if (!reader.OnlyKeys({})) return false;
    line->command = ScriptCommand::kIdle;
    return true;
  }
  if (command == "save_frame") return ParsePath(reader, line, ScriptCommand::kSaveFrame);
  if (command == "image_export_to") {
    return ParsePath(reader, line, ScriptCommand::kImageExportTo);
  }
  *error = "unknown \"cmd\" " + Quoted(command) +
           "; expected attributes, view, message, mouse, wheel, touch, pen, frames, idle, "
           "save_frame or image_export_to";
  return false;
}

// Gives the padded standard form that DecodeBase64 accepts: the single byte 0x41 becomes QQ==, and
// each further group of up to three bytes adds four characters.
std::string EncodeBase64(const uint8_t* data, size_t size) {
  return absl::Base64Escape(
      absl::string_view(reinterpret_cast<const char*>(data), size));
}

bool DecodeBase64(const std::string& text, std::vector<uint8_t>* bytes) {
  // Only the standard alphabet, with its padding: Abseil's decoder also takes a
  // missing padding, which a page never sends.
  if (text.size() % 4 != 0) return false;
  // Abseil's decoder would also skip white space and take '.' as padding, so this loop refuses
  // both beforehand. Whether '=' stands only where padding may be is left to the decoder.
  for (const char c : text) {
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
          c == '+' || c == '/' || c == '=')) {
      return false;
    }
  }
  // Decoded into a local first, so `bytes` keeps its old content when the text is refused.
  std::string decoded;
  if (!absl::Base64Unescape(text, &decoded)) return false;
  bytes->assign(decoded.begin(), decoded.end());
  return true;
}

// Copies the tree with every binary value replaced by a "base64" object, as JSON text has no
// binary type. ConvertMessageValue turns such an object back into the same bytes when it is used
// in a message line.
ValueTree ToScriptJson(const ValueTree& tree) {
  if (tree.is_binary()) {
    const auto& bytes = tree.get_binary();
    // The outer braces hold one pair that starts with a string, which nlohmann builds as an object
    // with one key, not as an array.
    return ValueTree{{"base64", EncodeBase64(bytes.data(), bytes.size())}};
  }
  if (tree.is_object()) {
    ValueTree out = ValueTree::object();
    for (auto it = tree.begin(); it != tree.end(); ++it) out[it.key()] = ToScriptJson(it.value());
    return out;
  }
  if (tree.is_array()) {
    ValueTree out = ValueTree::array();
    for (const ValueTree& element : tree) out.push_back(ToScriptJson(element));
    return out;
  }
  return tree;
}

}  // namespace kxhost
