#include "engine/scene/data/common/input_points.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/util/dbg/log.h"
#include "engine/util/security.h"

namespace corvane {
namespace {

constexpr int kMaxStoredPoints = 100000;  // Exclusive.

// Stored coordinates stay within +-2^30, so that no difference of two of them leaves
// the signed 32-bit range the reader sums them in.
constexpr double kMaxStoredCoordinate = 1073741823.0;   // 2^30 - 1
constexpr double kMinStoredCoordinate = -1073741824.0;  // -2^30
// The start time leaves room for the largest time delta sum within a signed 64-bit
// millisecond count.
constexpr double kMaxStartMs = 9223372034707292160.0;  // 2^63 - 2^31

// Rounds half away from zero and saturates into [lo, hi]; NaN gives 0.
double RoundSaturated(double v, double lo, double hi) {
  if (std::isnan(v)) return 0.0;
  const double r = std::round(v);
  if (r < lo) return lo;
  if (r > hi) return hi;
  return r;
}

int32_t StoredCoordinate(float v) {
  return static_cast<int32_t>(
      RoundSaturated(static_cast<double>(v), kMinStoredCoordinate, kMaxStoredCoordinate));
}

// Mean of the lengths of the images of the unit x and y vectors.
float GetAverageScale(const glm::mat4& m) {
  const glm::vec2 p0(m * glm::vec4(0, 0, 0, 1));
  const glm::vec2 p1(m * glm::vec4(1, 0, 0, 1));
  const glm::vec2 p2(m * glm::vec4(0, 1, 0, 1));
  return (glm::length(p1 - p0) + glm::length(p2 - p0)) * 0.5f;
}

uint32_t WrappingDelta(int32_t value, int32_t previous) {
  return static_cast<uint32_t>(value) - static_cast<uint32_t>(previous);
}

bool AddOverflows(int32_t sum, int32_t delta) {
  int32_t result;
  return __builtin_add_overflow(sum, delta, &result);
}

}  // namespace

void InputPoints::AddInputSample(glm::vec2 position, double time) {
  if (!points.empty() && points.back().x == position.x && points.back().y == position.y) {
    return;
  }
  points.push_back(position);
  times.push_back(time);
}

void InputPoints::AddModelerOutput(glm::vec2 position, double time, float size) {
  modeled_points.push_back(position);
  modeled_times.push_back(time);
  modeled_sizes.push_back(size);
}

void InputPoints::Clear() {
  points.clear();
  times.clear();
}

void InputPoints::Transform(const glm::mat4& matrix) {
  for (glm::vec2& p : points) p = glm::vec2(matrix * glm::vec4(p, 0, 1));
  for (glm::vec2& p : modeled_points) p = glm::vec2(matrix * glm::vec4(p, 0, 1));
  const float scale = GetAverageScale(matrix);
  for (float& size : modeled_sizes) size *= scale;
}

void InputPoints::WriteCompressed(proto::Stroke* stroke, const InputPoints& input) {
  const size_t n = input.points.size();
  if (n == 0) return;
  // A negative (or NaN) start would not fit the unsigned start field: it becomes 0 and
  // the times are taken relative to that.
  double t0 = input.times[0];
  if (!(t0 >= 0.0)) t0 = 0.0;
  const double start_ms = RoundSaturated(t0 * 1000.0, 0.0, kMaxStartMs);
  stroke->set_start_time_ms(static_cast<uint64_t>(start_ms));

  auto* xs = stroke->mutable_x_deltas();
  auto* ys = stroke->mutable_y_deltas();
  auto* ts = stroke->mutable_time_deltas_ms();
  xs->Reserve(xs->size() + static_cast<int>(n));
  ys->Reserve(ys->size() + static_cast<int>(n));
  ts->Reserve(ts->size() + static_cast<int>(n));
  int32_t previous_x = 0;
  int32_t previous_y = 0;
  int32_t previous_t = 0;
  for (size_t i = 0; i < n; ++i) {
    const int32_t x = StoredCoordinate(input.points[i].x);
    const int32_t y = StoredCoordinate(input.points[i].y);
    int32_t t = static_cast<int32_t>(RoundSaturated((input.times[i] - t0) * 1000.0,
                                                    std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
    // Time never runs backwards in the stored form: a negative delta is unreadable.
    if (t < previous_t) t = previous_t;
    xs->Add(static_cast<int32_t>(WrappingDelta(x, previous_x)));
    ys->Add(static_cast<int32_t>(WrappingDelta(y, previous_y)));
    ts->Add(WrappingDelta(t, previous_t));
    previous_x = x;
    previous_y = y;
    previous_t = t;
  }
}

bool InputPoints::ReadCompressed(const proto::Stroke& stroke, InputPoints* out) {
  const int nx = stroke.x_deltas_size();
  const int ny = stroke.y_deltas_size();
  const int nt = stroke.time_deltas_ms_size();
  if (nx != ny || nx != nt) {
    SLOG(kLogError,
         "Could not decode midpoint data, num x points, num y points, and num times should "
         "be equal, but found x=%d, y=%d, and t=%d.",
         nx, ny, nt);
    return false;
  }
  if (!util::BoundsCheckUpperExclusive(nx, 0, kMaxStoredPoints)) {
    SLOG(kLogError, "Cannot decompress (x,y,t) data, found more than 100k points.");
    return false;
  }
  *out = InputPoints();

  // One pass. A start time that overflows at some point ends the list there, but is
  // reported only when every delta has been checked, as a bad delta anywhere is the
  // error that counts (and leaves no points).
  const size_t n = static_cast<size_t>(nx);
  const int32_t* xs = stroke.x_deltas().data();
  const int32_t* ys = stroke.y_deltas().data();
  const uint32_t* ts = stroke.time_deltas_ms().data();
  const uint64_t start = stroke.start_time_ms();
  out->points.resize(n);
  out->times.resize(n);
  glm::vec2* points = out->points.data();
  double* times = out->times.data();
  size_t kept = 0;
  int start_overflow_at = -1;
  int32_t x = 0;
  int32_t y = 0;
  int32_t t = 0;
  for (int i = 0; i < nx; ++i) {
    const int32_t dt = static_cast<int32_t>(ts[i]);
    if (dt < 0) {
      SLOG(kLogError,
           "Cannot decompress (x,y,t) data, found a time that was too large to be a signed "
           "int.");
      out->Clear();
      return false;
    }
    const int32_t dx = xs[i];
    const int32_t dy = ys[i];
    if (AddOverflows(x, dx) || AddOverflows(y, dy) || AddOverflows(t, dt)) {
      SLOG(kLogError, "Cannot decompress (x,y,t) data, overflowed when removing delta encoding.");
      out->Clear();
      return false;
    }
    x += dx;
    y += dy;
    t += dt;
    if (start_overflow_at >= 0) continue;
    const uint64_t r = static_cast<uint64_t>(static_cast<int64_t>(t));
    if (r != 0 && r > std::numeric_limits<uint64_t>::max() - start) {
      start_overflow_at = i;
      continue;
    }
    // As AddInputSample: a sample at exactly the position of the last one is skipped.
    const glm::vec2 position(static_cast<float>(x), static_cast<float>(y));
    if (kept != 0 && points[kept - 1].x == position.x && points[kept - 1].y == position.y) {
      continue;
    }
    points[kept] = position;
    times[kept] = static_cast<double>(static_cast<int64_t>(start + r)) / 1000.0;
    ++kept;
  }
  if (kept < n) {
    // The lists go with the line: no room is kept past its points.
    out->points.resize(kept);
    out->points.shrink_to_fit();
    out->times.resize(kept);
    out->times.shrink_to_fit();
  }
  if (start_overflow_at >= 0) {
    SLOG(kLogError,
         "Cannot decompress (x,y,t) data, overflowed when adding start time to time at "
         "position %d.",
         start_overflow_at);
    return false;
  }
  return true;
}

}  // namespace corvane
