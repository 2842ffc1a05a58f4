#ifndef CORVANE_ENGINE_GEOMETRY_TESS_ROBUST_PREDICATES_H_
#define CORVANE_ENGINE_GEOMETRY_TESS_ROBUST_PREDICATES_H_

#include <cmath>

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

  // The exact stages behind the filters of `incircle_sign` and `orient2d_sign`.
  static int incircle_sign_exact(const float* pa, const float* pb, const float* pc,
                                 const float* pd);
  static int orient2d_sign_exact(const float* pa, const float* pb, const float* pc);

  static constexpr double kDoubleEpsilon = 1.1102230246251565e-16;  // 2^-53
  static constexpr double kOrientErrBound = (3.0 + 16.0 * kDoubleEpsilon) * kDoubleEpsilon;
  static constexpr double kInCircleErrBound = (10.0 + 96.0 * kDoubleEpsilon) * kDoubleEpsilon;
};

// The double-precision filters below.
//
// Every float is a double, so the determinants are evaluated on exact inputs. With
// unit roundoff e = 2^-53, the error bounds of the double-precision adaptive
// predicates apply: |computed - exact| <= (3 + 16e) e (|detleft| + |detright|) for the
// orientation and <= (10 + 96e) e * permanent for the in-circle test, the sums of
// absolute terms being the computed ones. Those bounds hold when no operation
// overflows or underflows, which float inputs guarantee: differences stay below 2^129
// and fourth powers below 2^516; and every float is an integer multiple of 2^-149, a
// grid that rounding to double preserves, so every value formed is an integer multiple
// of 2^-596 (2^-298 for the orientation) and a nonzero one never comes near the
// subnormal range. So when the computed value exceeds the bound in magnitude, its sign
// is the exact sign.
// (The filters are inline: the refinement calls them once per examined pair.)
inline int RobustPredicates::orient2d_sign(const float* pa, const float* pb, const float* pc) {
  const double acx = static_cast<double>(pa[0]) - pc[0];
  const double bcx = static_cast<double>(pb[0]) - pc[0];
  const double acy = static_cast<double>(pa[1]) - pc[1];
  const double bcy = static_cast<double>(pb[1]) - pc[1];
  const double detleft = acx * bcy;
  const double detright = acy * bcx;
  const double det = detleft - detright;
  const double errbound = kOrientErrBound * (std::fabs(detleft) + std::fabs(detright));
  if (det > errbound) return 1;
  if (-det > errbound) return -1;
  return orient2d_sign_exact(pa, pb, pc);
}

inline int RobustPredicates::incircle_sign(const float* pa, const float* pb, const float* pc,
                                           const float* pd) {
  const double adx = static_cast<double>(pa[0]) - pd[0];
  const double bdx = static_cast<double>(pb[0]) - pd[0];
  const double cdx = static_cast<double>(pc[0]) - pd[0];
  const double ady = static_cast<double>(pa[1]) - pd[1];
  const double bdy = static_cast<double>(pb[1]) - pd[1];
  const double cdy = static_cast<double>(pc[1]) - pd[1];

  const double bdxcdy = bdx * cdy;
  const double cdxbdy = cdx * bdy;
  const double alift = adx * adx + ady * ady;
  const double cdxady = cdx * ady;
  const double adxcdy = adx * cdy;
  const double blift = bdx * bdx + bdy * bdy;
  const double adxbdy = adx * bdy;
  const double bdxady = bdx * ady;
  const double clift = cdx * cdx + cdy * cdy;

  const double det =
      alift * (bdxcdy - cdxbdy) + blift * (cdxady - adxcdy) + clift * (adxbdy - bdxady);
  const double permanent = (std::fabs(bdxcdy) + std::fabs(cdxbdy)) * alift +
                           (std::fabs(cdxady) + std::fabs(adxcdy)) * blift +
                           (std::fabs(adxbdy) + std::fabs(bdxady)) * clift;
  const double errbound = kInCircleErrBound * permanent;
  if (det > errbound) return 1;
  if (-det > errbound) return -1;
  return incircle_sign_exact(pa, pb, pc, pd);
}

}  // namespace corvane

#endif  // CORVANE_ENGINE_GEOMETRY_TESS_ROBUST_PREDICATES_H_
