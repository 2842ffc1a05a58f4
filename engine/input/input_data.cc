/*
 * Compares each pointer sample with the previous sample of the same pointer, repairs it in place
 * or rejects it, and renders samples as text for the log. CorrectPacket first settles what depends
 * on the previous contact state, then contradictions inside the sample, then time order. Only
 * after these repairs does it compare the result with its starting copy and with the previous
 * sample. The equality operator serves both comparisons, and FlagsToString supplies the flag text
 * for the messages.
 */
#include "engine/input/input_data.h"

#include <cmath>

#include "engine/util/dbg/log.h"
#include "engine/util/stringprintf.h"

namespace corvane {
namespace input {

namespace {

std::string VecString(const glm::vec2& v) { return StringPrintf("(%.2f, %.2f)", v.x, v.y); }

bool IsFinite(const glm::vec2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

}  // namespace

void InputData::SetLastData(const InputData* last) {
  if (last != nullptr) {
    last_screen_pos = last->screen_pos;
    last_world_pos = last->world_pos;
    last_cm_pos = last->cm_pos;
    last_time = last->time;
    // Overwrites the sample's own Primary bit in both directions, so a set bit is cleared when the
    // previous sample lacks it. With no previous sample the bit stays as it came.
    Set(Primary, last->Get(Primary));
  } else {
    last_screen_pos = screen_pos;
    last_world_pos = world_pos;
    last_cm_pos = cm_pos;
    last_time = time;
  }
}

InputData InputData::CancelFrom(const InputData& sample) {
  InputData cancel = sample;
  // Get tests for either bit, and the assignment replaces the whole word: InContact|Left|Primary
  // becomes just TUp|Cancel. Position, time and pressure stay those of the sample.
  if (sample.Get(InContact | TUp)) cancel.flags = TUp | Cancel;
  return cancel;
}

bool InputData::operator==(const InputData& other) const {
  // The comparison is exact, with no tolerance, and leaves out world_pos, cm_pos and pressure.
  return type == other.type && id == other.id && flags == other.flags &&
         screen_pos.x == other.screen_pos.x && screen_pos.y == other.screen_pos.y &&
         time == other.time;
}

std::string InputData::ToString() const {
  return StringPrintf(
      "id: %d, flags: %s, screenPos: %s, worldPos: %s, pressure: %f, time: (%s)",
      static_cast<int>(id), FlagsToString(flags).c_str(), VecString(screen_pos).c_str(),
      VecString(world_pos).c_str(), pressure, StringPrintf("%.2g", time).c_str());
}

std::string InputData::IdAndFlagsString() const {
  return StringPrintf("id: %d, flags: %s", static_cast<int>(id), FlagsToString(flags).c_str());
}

std::string FlagsToString(uint32_t flags) {
  static const struct {
    uint32_t bit;
    const char* name;
  } kNames[] = {
      {InContact, "InContact"}, {Left, "Left"},           {Right, "Right"},
      {TDown, "TDown"},         {TUp, "TUp"},             {WheelUp, "WheelUp"},
      {WheelDown, "WheelDown"}, {Cancel, "Cancel"},       {Primary, "Primary"},
  };
  std::string out;
  for (const auto& n : kNames) {
    // Bits without a table entry add nothing, so a nonzero word such as 0x500 can give an empty
    // string.
    if ((flags & n.bit) == 0) continue;
    if (!out.empty()) out += "|";
    out += n.name;
  }
  return out;
}

void CheckFlagPersisted(Flag flag, const std::string& name, InputData* data,
                        const InputData* last) {
  // A null previous sample counts as not having the flag.
  const bool last_has = last != nullptr && last->Get(flag);
  if (data->Get(flag) && !last_has) {
    SLOG(kLogWarning, "Flag %s added midstream. data: %s, last: %s", name.c_str(),
         data->IdAndFlagsString().c_str(),
         last != nullptr ? last->IdAndFlagsString().c_str() : "");
    data->Set(flag, false);
  }
  // Cannot follow the branch above in the same call, since that one needs last_has false. last_has
  // being true also means last is not null here.
  if (!data->Get(flag) && last_has) {
    SLOG(kLogWarning, "Flag %s not persisted. data: %s, last: %s", name.c_str(),
         data->IdAndFlagsString().c_str(), last->IdAndFlagsString().c_str());
    data->Set(flag, true);
  }
}

bool CorrectPacket(InputData* data, const InputData* last) {
  // A sample that is not a finite point in time and space cannot be repaired; it would
  // poison every consumer's arithmetic.
  if (!std::isfinite(data->time) || !IsFinite(data->screen_pos) ||
      !IsFinite(data->world_pos) || !IsFinite(data->cm_pos)) {
    SLOG(kLogWarning, "Dropping packet with non-finite time or position. data: %s",
         data->ToString().c_str());
    return false;
  }

  // Kept so that the end of the function can tell whether a repair changed anything and log both
  // states.
  const InputData original = *data;
  bool unusable = false;

  if (last == nullptr || !last->Get(InContact)) {
    if (data->Get(TUp)) {
      SLOG(kLogWarning, "Up without prior data. data: %s", data->IdAndFlagsString().c_str());
      unusable = true;
    }
    // Also applies to a sample already marked unusable: InContact|TUp gains TDown here and loses
    // InContact further down, ending as TDown|TUp.
    if (data->Get(InContact) && !data->Get(TDown)) {
      SLOG(kLogWarning, "Missing down. data: %s", data->IdAndFlagsString().c_str());
      data->Set(TDown, true);
    }
  } else {
    if (data->Get(TDown)) {
      SLOG(kLogWarning, "Duplicate down detected. data: %s, last: %s",
           data->IdAndFlagsString().c_str(), last->IdAndFlagsString().c_str());
      data->Set(TDown, false);
    }
    CheckFlagPersisted(Right, "Right", data, last);
    CheckFlagPersisted(Left, "Left", data, last);
    CheckFlagPersisted(Eraser, "Eraser", data, last);
    // Up wins over contact. The missing-up test below relies on one of the two bits being left
    // set.
    if (data->Get(InContact) && data->Get(TUp)) {
      SLOG(kLogWarning, "InContact and Up set. (Should be either/or) data: %s, last: %s",
           data->IdAndFlagsString().c_str(), last->IdAndFlagsString().c_str());
      data->Set(InContact, false);
    }
    if (!data->Get(InContact) && !data->Get(TUp)) {
      SLOG(kLogWarning, "Missing up. data: %s, last: %s", data->IdAndFlagsString().c_str(),
           last->IdAndFlagsString().c_str());
      data->Set(TUp, true);
    }
  }

  // Reached with TDown set only when the previous sample was absent or not in contact, because the
  // other branch clears TDown.
  if (data->Get(TDown) && !data->Get(InContact)) {
    SLOG(kLogWarning, "Down not in contact. data: %s", data->IdAndFlagsString().c_str());
    data->Set(InContact, true);
  }
  if (data->Get(InContact) && data->Get(TUp)) {
    SLOG(kLogWarning, "Up in contact. data: %s", data->IdAndFlagsString().c_str());
    data->Set(InContact, false);
  }
  // Time is clamped so it never runs backwards: a sample at 4 after one at 5 is moved to 5.
  if (last != nullptr && data->time < last->time) {
    SLOG(kLogWarning, "Out of order input. data: %s, lastData: %s",
         data->IdAndFlagsString().c_str(), last->IdAndFlagsString().c_str());
    data->time = last->time;
  }

  bool result = true;
  if (unusable) {
    SLOG(kLogError, "Couldn't correct or cancel packet %s. Ignoring",
         data->IdAndFlagsString().c_str());
    result = false;
  }
  // Flags and time are the only fields changed above, and the operator compares both, so no repair
  // escapes this message.
  if (!(*data == original)) {
    SLOG(kLogError, "Packet had to be corrected! original: %s, corrected: %s",
         original.IdAndFlagsString().c_str(), data->IdAndFlagsString().c_str());
  }
  // Tested after the repairs, because clamping the time can turn a late sample into an exact
  // repeat.
  if (last != nullptr && *last == *data) {
    SLOG(kLogInput, "Duplicate packet, data: %s, lastData: %s",
         data->IdAndFlagsString().c_str(), last->IdAndFlagsString().c_str());
    result = false;
  }
  return result;
}

}  // namespace input
}  // namespace corvane
