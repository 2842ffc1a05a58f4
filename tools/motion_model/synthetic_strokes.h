#ifndef CORVANE_TOOLS_MOTION_MODEL_SYNTHETIC_STROKES_H_
#define CORVANE_TOOLS_MOTION_MODEL_SYNTHETIC_STROKES_H_

// Synthetic pen strokes for making and checking the motion model: lines, arcs,
// spirals and sine curves drawn with changing speed, sampled at 80 to 240 Hz with
// timing and position jitter. Positions are screen pixels of a 1000 x 1000 screen.
// Everything is derived from a seed through std::mt19937 (whose output sequence is
// fixed by the C++ standard) and plain arithmetic, so a seed gives the same strokes
// everywhere.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace corvane {
namespace motion_model {

class Random {
 public:
  explicit Random(uint32_t seed) : engine_(seed) {}
  // Uniform in (0, 1).
  double Uniform() { return (static_cast<double>(engine_()) + 0.5) / 4294967296.0; }
  double Uniform(double lo, double hi) { return lo + (hi - lo) * Uniform(); }
  // Standard normal (Box-Muller).
  double Normal() {
    const double u1 = Uniform();
    const double u2 = Uniform();
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
  }
  uint32_t Index(uint32_t n) { return engine_() % n; }

 private:
  std::mt19937 engine_;
};

struct StrokeSample {
  double time;
  double x;
  double y;
};

enum class Shape { kLine, kArc, kSpiral, kSine };

// One stroke: its noise-free path as a function of time, and its samples.
class SyntheticStroke {
 public:
  SyntheticStroke(Random* rng, double start_time) {
    shape_ = static_cast<Shape>(rng->Index(4));
    heading_ = rng->Uniform(0, 6.283185307179586);
    turn_ = rng->Uniform() < 0.5 ? -1.0 : 1.0;
    radius_ = rng->Uniform(50, 400);
    growth_ = rng->Uniform(-0.25, 0.4);
    sine_amp_ = rng->Uniform(0.3, 1.2);
    sine_length_ = rng->Uniform(80, 400);
    // Speed in px/s: log-uniform, changing over the stroke, ramping up from rest.
    v0_ = std::exp(rng->Uniform(std::log(80.0), std::log(1500.0)));
    speed_amp_ = rng->Uniform(0, 0.7);
    speed_freq_ = rng->Uniform(2, 14);
    speed_phase_ = rng->Uniform(0, 6.283185307179586);
    ramp_ = rng->Uniform(0.005, 0.08);
    duration_ = rng->Uniform(0.35, 1.4);
    start_time_ = start_time;
    x0_ = rng->Uniform(200, 800);
    y0_ = rng->Uniform(200, 800);
    const double hz_choices[] = {80, 90, 100, 120, 133, 180, 240};
    const double hz = hz_choices[rng->Index(7)];
    const double jitter_px = rng->Uniform(0.1, 0.6);

    // Path length against time, then position against path length, on fine grids that
    // reach 0.15 s past the last sample.
    const double end = duration_ + 0.15;
    const size_t nt = static_cast<size_t>(end / kDt) + 2;
    u_.resize(nt);
    u_[0] = 0;
    for (size_t i = 1; i < nt; ++i) {
      const double t = (static_cast<double>(i) - 0.5) * kDt;
      u_[i] = u_[i - 1] + Speed(t) * kDt;
    }
    const size_t nu = static_cast<size_t>(u_.back() / kDu) + 2;
    px_.resize(nu);
    py_.resize(nu);
    px_[0] = x0_;
    py_[0] = y0_;
    for (size_t i = 1; i < nu; ++i) {
      const double h = Heading((static_cast<double>(i) - 0.5) * kDu);
      px_[i] = px_[i - 1] + std::cos(h) * kDu;
      py_[i] = py_[i - 1] + std::sin(h) * kDu;
    }

    double t = 0;
    while (t <= duration_) {
      double x, y;
      Position(start_time_ + t, &x, &y);
      samples_.push_back({start_time_ + t, x + jitter_px * rng->Normal(),
                          y + jitter_px * rng->Normal()});
      t += (1.0 / hz) * rng->Uniform(0.93, 1.07);
    }
  }

  Shape shape() const { return shape_; }
  const std::vector<StrokeSample>& samples() const { return samples_; }

  // The noise-free position at `time` (input clock); clamped to the ends of the path.
  void Position(double time, double* x, double* y) const {
    const double t = std::clamp(time - start_time_, 0.0, duration_ + 0.15);
    const double u = Interp(u_, t / kDt);
    *x = Interp(px_, u / kDu);
    *y = Interp(py_, u / kDu);
  }

 private:
  static constexpr double kDt = 0.0005;
  static constexpr double kDu = 0.25;

  static double Interp(const std::vector<double>& v, double f) {
    f = std::clamp(f, 0.0, static_cast<double>(v.size() - 1));
    const size_t i = std::min(static_cast<size_t>(f), v.size() - 2);
    const double a = f - static_cast<double>(i);
    return v[i] + (v[i + 1] - v[i]) * a;
  }

  double Speed(double t) const {
    return v0_ * (1.0 + speed_amp_ * std::sin(speed_freq_ * t + speed_phase_)) *
           (1.0 - std::exp(-t / ramp_));
  }

  double Heading(double u) const {
    switch (shape_) {
      case Shape::kLine:
        return heading_;
      case Shape::kArc:
        return heading_ + turn_ * u / radius_;
      case Shape::kSpiral: {
        // Radius r + g u: the heading integrates 1 / radius.
        const double g = std::fabs(growth_) < 1e-3 ? 1e-3 : growth_;
        const double r = std::max(radius_ + g * u, 20.0);
        return heading_ + turn_ * std::log(r / radius_) / g;
      }
      case Shape::kSine:
        return heading_ + sine_amp_ * std::sin(6.283185307179586 * u / sine_length_);
    }
    return heading_;
  }

  Shape shape_;
  double heading_, turn_, radius_, growth_, sine_amp_, sine_length_;
  double v0_, speed_amp_, speed_freq_, speed_phase_, ramp_, duration_, start_time_;
  double x0_, y0_;
  std::vector<double> u_, px_, py_;
  std::vector<StrokeSample> samples_;
};

// `count` strokes from `seed`, one after another on the input clock from time 1.
inline std::vector<SyntheticStroke> MakeStrokes(uint32_t seed, int count) {
  Random rng(seed);
  std::vector<SyntheticStroke> strokes;
  strokes.reserve(static_cast<size_t>(count));
  double t = 1.0;
  for (int i = 0; i < count; ++i) {
    strokes.emplace_back(&rng, t);
    t += 3.0;
  }
  return strokes;
}

}  // namespace motion_model
}  // namespace corvane

#endif  // CORVANE_TOOLS_MOTION_MODEL_SYNTHETIC_STROKES_H_
