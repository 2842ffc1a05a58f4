#ifndef CORVANE_ENGINE_GEOMETRY_TESS_ROBUST_PREDICATES_H_
#define CORVANE_ENGINE_GEOMETRY_TESS_ROBUST_PREDICATES_H_

namespace corvane {

// The error-bound constants of the adaptive in-circle test, in single precision.
struct RobustPredicateConstants {
  float epsilon = 0;
  float splitter = 0;
  float resulterrbound = 0;
  float iccerrboundA = 0;
  float iccerrboundB = 0;
  float iccerrboundC = 0;
};

// Adaptive-precision in-circle test on single-precision points (x, y): the sign of its
// result is the sign of the exact determinant of the float inputs. Every operation is
// carried out in IEEE single precision with round-to-nearest (no contraction, no wider
// intermediates), which the exact sum and product steps depend on.
//
// The constants are process-wide, computed once by `Init` (thread-safe); `incircle`
// must not be called before `Init` has run.
class RobustPredicates {
 public:
  RobustPredicates() = delete;

  // Runs `exactinit` once per process; later calls only wait for the first to finish.
  static void Init();
  static const RobustPredicateConstants& constants();
  // How many times `exactinit` has run (0 or 1).
  static int exactinit_runs();

  // Positive when pd lies inside the circle through pa, pb, pc (counter-clockwise),
  // negative when outside, exactly zero when the four points are cocircular. A
  // clockwise pa, pb, pc reverses every sign.
  static float incircle(const float* pa, const float* pb, const float* pc, const float* pd);
  // The exact sign (1, 0 or -1) of `incircle`, and of the orientation of pa, pb, pc
  // (positive when counter-clockwise). Both first evaluate the determinant in double
  // precision and return its sign when it exceeds a proven error bound; otherwise they
  // fall through to the exact adaptive stages.
  static int incircle_sign(const float* pa, const float* pb, const float* pc, const float* pd);
  static int orient2d_sign(const float* pa, const float* pb, const float* pc);

  static float incircleadapt(const float* pa, const float* pb, const float* pc, const float* pd,
                             float permanent);

  // h = e + f and h = e * b over nonoverlapping expansions of increasing magnitude,
  // zero components removed. Return the length of h.
  static int fast_expansion_sum_zeroelim(int elen, const float* e, int flen, const float* f,
                                         float* h);
  static int scale_expansion_zeroelim(int elen, const float* e, float b, float* h);

 private:
  static void exactinit();
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_GEOMETRY_TESS_ROBUST_PREDICATES_H_
