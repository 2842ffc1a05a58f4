#ifndef CORVANE_ENGINE_INPUT_INPUT_DATA_H_
#define CORVANE_ENGINE_INPUT_INPUT_DATA_H_

#include <cstdint>
#include <string>

#include <glm/glm.hpp>

namespace corvane {
namespace input {

// The kind of pointer.
enum class InputType : int32_t {
  Invalid = 0,
  Mouse = 1,
  Touch = 2,
  Pen = 3,
};

// The bits of a sample's flag word. Bit 0x100 has no name.
enum Flag : uint32_t {
  InContact = 0x1,
  Left = 0x2,
  Right = 0x4,
  TDown = 0x8,
  TUp = 0x10,
  WheelUp = 0x20,
  WheelDown = 0x40,
  Cancel = 0x80,
  Primary = 0x200,
  Eraser = 0x400,
};

// One sample of one pointer at one moment. Positions on the screen are pixels from the
// lower-left corner, y upwards.
struct InputData {
  InputType type = InputType::Invalid;
  uint32_t id = 0;
  uint32_t flags = 0;
  // Pointers in contact once this sample is taken into account; set by the dispatch.
  int32_t pointers_down = 0;
  glm::vec2 world_pos{0, 0};
  glm::vec2 last_world_pos{0, 0};
  glm::vec2 screen_pos{0, 0};
  glm::vec2 last_screen_pos{0, 0};
  glm::vec2 cm_pos{0, 0};
  glm::vec2 last_cm_pos{0, 0};
  double time = 0;
  double last_time = 0;
  double wheel_delta = 0;
  // -1 for sources without pressure.
  float pressure = 0;
  float tilt = 0;
  // Radians in [0, 2pi).
  float orientation = 0;

  InputData() = default;

  // True when any bit of `flag` is set.
  bool Get(uint32_t flag) const { return (flags & flag) != 0; }
  void Set(uint32_t flag, bool on) {
    if (on) {
      flags |= flag;
    } else {
      flags &= ~flag;
    }
  }

  glm::vec2 DeltaCm() const { return cm_pos - last_cm_pos; }
  double DeltaTime() const { return time - last_time; }

  // Takes the previous positions and time (and the Primary bit) from `last`; without a
  // previous sample the deltas become zero.
  void SetLastData(const InputData* last);

  // The cancel sample of a pointer whose last sample is `sample`: flags TUp | Cancel
  // when that sample was in contact or an up, otherwise an unchanged copy.
  static InputData CancelFrom(const InputData& sample);

  // Duplicate-packet test: type, id, flags, screen position and time.
  bool operator==(const InputData& other) const;
  bool operator!=(const InputData& other) const { return !(*this == other); }

  std::string ToString() const;
  std::string IdAndFlagsString() const;
};

// The names of the set flags in bit order, joined by "|".
std::string FlagsToString(uint32_t flags);

// Validates and repairs `data` against `last`, the previous sample of the same pointer
// (or null). False means the sample must be dropped; `data` keeps its repairs.
bool CorrectPacket(InputData* data, const InputData* last);

// Forces `flag` of `data` to its value in `last`, with a warning when it differed.
void CheckFlagPersisted(Flag flag, const std::string& name, InputData* data,
                        const InputData* last);

}  // namespace input

using input::InputData;

}  // namespace corvane

#endif  // CORVANE_ENGINE_INPUT_INPUT_DATA_H_
