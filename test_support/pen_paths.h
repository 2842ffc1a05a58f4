#ifndef CORVANE_TEST_SUPPORT_PEN_PATHS_H_
#define CORVANE_TEST_SUPPORT_PEN_PATHS_H_

#include <vector>

namespace corvane {
namespace testing {

// One pen sample in screen pixels: position, stroke radius, the tip's second extent
// (the chisel nib's corner radius), the stylus orientation (radians) and the input
// time (seconds, 120 samples a second).
struct PenSample {
  float x, y;
  float radius;
  float corner;
  float orientation;
  double time;
};

struct PenPath {
  const char* name;
  std::vector<PenSample> samples;
};

// Fixed pen paths for extrusion tests and benchmarks:
//   "smooth"  160 samples of a fast S-curve with a loop and a swelling radius;
//   "zigzag"  120 samples of ten sharp reversals;
//   "slow"    240 samples of slow drawing with hand jitter and a wobbling radius,
//             most of them nearer than a pixel to the one before.
const std::vector<PenPath>& PenPaths();

}  // namespace testing
}  // namespace corvane

#endif  // CORVANE_TEST_SUPPORT_PEN_PATHS_H_
