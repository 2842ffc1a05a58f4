#ifndef CORVANE_ENGINE_UTIL_TIME_WALL_CLOCK_H_
#define CORVANE_ENGINE_UTIL_TIME_WALL_CLOCK_H_

namespace corvane {

// The engine's time source. All engine times are seconds as double.
class WallClockInterface {
 public:
  virtual ~WallClockInterface() = default;
  virtual double CurrentTime() const = 0;
};

// The monotonic clock, moved so that a new clock reads 2^32 seconds: engine times are
// never near 0 and never decrease. Has no mutable state; any thread may read it.
class WallClock : public WallClockInterface {
 public:
  WallClock();

  // Seconds of the platform's monotonic clock. A failing platform call is fatal.
  static double SystemTime();

  double CurrentTime() const override;

 private:
  const double start_;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_UTIL_TIME_WALL_CLOCK_H_
