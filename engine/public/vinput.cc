/*
 * Turns a page's protobuf input sample into a VInput, refusing samples with no type or an unusable
 * time or position, and measures how far a transform stretches lengths. A false return can leave
 * the output partly filled, so callers must drop it.
 */
#include "engine/public/vinput.h"

#include <cmath>

#include "engine/util/dbg/log.h"

namespace corvane {

bool ReadFromProto(const proto::VInput& in, VInput* out) {
  *out = VInput();
  switch (in.type()) {
    case proto::VInput::MOUSE:
      out->type = input::InputType::Mouse;
      break;
    case proto::VInput::TOUCH:
      out->type = input::InputType::Touch;
      break;
    case proto::VInput::PEN:
      out->type = input::InputType::Pen;
      break;
    case proto::VInput::ERASER:
      SLOG(kLogError, "Eraser not implemented; using Pen.");
      out->type = input::InputType::Pen;
      break;
    default:
      SLOG(kLogError, "VInput must specify an input type");
      out->type = input::InputType::Invalid;
      return false;
  }
  out->id = in.pointer_id();
  out->flags = in.flags();
  out->time = in.time_s();
  // Negative infinity ends here; NaN compares false and positive infinity is not negative, so both
  // go on to the finite check.
  if (out->time < 0) {
    SLOG(kLogError, "VInput must specify time >= 0");
    return false;
  }
  // A time or position that is not a finite number would reach the modelled strokes
  // and the document.
  if (!std::isfinite(out->time)) {
    SLOG(kLogError, "VInput must specify a finite time");
    return false;
  }
  out->screen_pos = glm::vec2(in.screen_x(), in.screen_y());
  if (!std::isfinite(out->screen_pos.x) || !std::isfinite(out->screen_pos.y)) {
    SLOG(kLogError, "VInput must specify a finite position");
    return false;
  }
  out->pressure = in.pressure();
  out->wheel_delta = in.wheel_delta();
  out->tilt = in.tilt();
  out->orientation = in.orientation();
  return true;
}

float GetAverageScale(const glm::mat4& m) {
  // Subtracting the mapped origin cancels the translation: scales of 2 and 4 give lengths 2 and 4,
  // and a mean of 3.
  const glm::vec2 p0(m * glm::vec4(0, 0, 0, 1));
  const glm::vec2 p1(m * glm::vec4(1, 0, 0, 1));
  const glm::vec2 p2(m * glm::vec4(0, 1, 0, 1));
  return (glm::length(p1 - p0) + glm::length(p2 - p0)) * 0.5f;
}

}  // namespace corvane
