/*
 * Finds the sign of the in-circle determinant and of the orientation determinant for float points,
 * using float expansions: arrays of floats whose exact sum is the value, smallest magnitude first.
 * incircle tries plain arithmetic with an error bound and passes near-ties to incircleadapt, which
 * adds the missing roundoff in stages and stops at the first one that settles the sign. The
 * orientation test goes straight to expansions. Splitting and the bounds both read g_constants, so
 * Init has to finish before a predicate is called. After that the predicates share no state that
 * changes, and their work arrays live on the stack.
 */
#include "engine/geometry/tess/robust_predicates.h"

#include <atomic>
#include <cmath>
#include <mutex>

namespace corvane {
namespace {

// Written by exactinit and read without a lock. With a splitter of zero, Split would put the whole
// value in the high half, and every product tail would silently come out as zero.
RobustPredicateConstants g_constants;
std::once_flag g_init_once;
// Counts entries to exactinit. Through Init alone it never passes 1, however many threads call.
std::atomic<int> g_exactinit_runs{0};

// The exact building blocks. Each keeps every operation in float; the results are
// exact as long as nothing overflows or underflows.

inline float Absolute(float a) { return a >= 0.0f ? a : -a; }

// Gives x + y == a + b exactly, provided a is at least as large as b in magnitude, or is zero.
// Example: a = 16777216, b = 1 rounds to x = 16777216, so bvirt = 0 and y = 1. By algebra y would
// be zero, so compiling with float reassociation would destroy it.
inline void FastTwoSum(float a, float b, float& x, float& y) {
  x = a + b;
  const float bvirt = x - a;
  y = b - bvirt;
}

// Same result as FastTwoSum with no condition on which operand is larger, for three more
// operations. Example: a = 1, b = 16777218 rounds to x = 16777220; bround = -2 and around = 1 give
// the true error y = -1, where FastTwoSum would give -2.
inline void TwoSum(float a, float b, float& x, float& y) {
  x = a + b;
  const float bvirt = x - a;
  const float avirt = x - bvirt;
  const float bround = b - bvirt;
  const float around = a - avirt;
  y = around + bround;
}

// Recovers the error of a subtraction already done: x must be the rounded a - b of these same
// operands. It is separate from TwoDiff so that incircleadapt can ask for the tails of its
// differences only when it needs them.
inline void TwoDiffTail(float a, float b, float x, float& y) {
  const float bvirt = a - x;
  const float avirt = x + bvirt;
  const float bround = bvirt - b;
  const float around = a - avirt;
  y = around + bround;
}

inline void TwoDiff(float a, float b, float& x, float& y) {
  x = a - b;
  TwoDiffTail(a, b, x, y);
}

// Cuts a into two halves of at most 12 significant bits, so that products of halves are exact in a
// 24-bit float. Example with splitter 4097 and a = 4097: c rounds to 16785408, abig to 16781312,
// hence ahi = 4096 and alo = 1. The product c must not overflow, which limits a to about 8e34.
inline void Split(float a, float& ahi, float& alo) {
  const float c = g_constants.splitter * a;
  const float abig = c - a;
  ahi = c - abig;
  alo = a - ahi;
}

// Finds the roundoff of a * b by taking the four partial products away from x, largest first, so
// that each difference is exact. Example: 4097 * 4097 rounds to x = 16785408; err1 = 8192, err2 =
// 4096, err3 = 0, and y = 1 restores 16785409. The halves of b are passed in so that scaling a
// whole expansion splits b once.
inline void TwoProductPresplit(float a, float b, float bhi, float blo, float& x, float& y) {
  x = a * b;
  float ahi, alo;
  Split(a, ahi, alo);
  const float err1 = x - ahi * bhi;
  const float err2 = err1 - alo * bhi;
  const float err3 = err2 - ahi * blo;
  y = alo * blo - err3;
}

inline void TwoProduct(float a, float b, float& x, float& y) {
  float bhi, blo;
  Split(b, bhi, blo);
  TwoProductPresplit(a, b, bhi, blo, x, y);
}

// TwoProduct for equal factors: the two cross products are the same, so one subtraction of the
// doubled term replaces two. Doubling is exact.
inline void Square(float a, float& x, float& y) {
  x = a * a;
  float ahi, alo;
  Split(a, ahi, alo);
  const float err1 = x - ahi * ahi;
  const float err3 = err1 - (ahi + ahi) * alo;
  y = alo * alo - err3;
}

inline void TwoOneSum(float a1, float a0, float b, float& x2, float& x1, float& x0) {
  float i;
  TwoSum(a0, b, i, x0);
  TwoSum(a1, i, x2, x1);
}

// Only the low step subtracts. Its rounded result i already carries the sign of the difference, so
// it is added to a1.
inline void TwoOneDiff(float a1, float a0, float b, float& x2, float& x1, float& x0) {
  float i;
  TwoDiff(a0, b, i, x0);
  TwoSum(a1, i, x2, x1);
}

// x[0..3] = (a1 + a0) + (b1 + b0), least significant first.
inline void TwoTwoSum(float a1, float a0, float b1, float b0, float* x) {
  // b0 goes in first and settles x[0]; b1 then ripples through the two upper parts. All four
  // components are written even when some are zero, which is why callers pass a fixed length of 4.
  float j, z;
  TwoOneSum(a1, a0, b0, j, z, x[0]);
  TwoOneSum(j, z, b1, x[3], x[2], x[1]);
}

// x[0..3] = (a1 + a0) - (b1 + b0), least significant first.
inline void TwoTwoDiff(float a1, float a0, float b1, float b0, float* x) {
  float j, z;
  TwoOneDiff(a1, a0, b0, j, z, x[0]);
  TwoOneDiff(j, z, b1, x[3], x[2], x[1]);
}

// Adds from the smallest component up, to keep the rounding error small. The length must be at
// least 1.
float Estimate(int elen, const float* e) {
  float q = e[0];
  for (int i = 1; i < elen; ++i) q += e[i];
  return q;
}

// The work arrays of the last stage add one term at a time into the other array.
struct FinalSum {
  // 1152 is the largest possible length: 96 components from stage B, 6 * 48 from the first-order
  // terms, 3 * (48 + 16 + 16 + 64) from the higher-order x tails and 3 * (48 + 64) from the y
  // tails. A new term in stage D needs more room here. The pointers below refer to this object's
  // own arrays, so a copied FinalSum would still point into the original.
  float fin1[1152];
  float fin2[1152];
  float* now = fin1;
  float* other = fin2;
  int length = 0;

  void Add(int len, const float* terms) {
    // The sum cannot be formed in place, since output could overwrite components of now not yet
    // read. The first expansion has to be stored through now and length beforehand, because the
    // merge reads now[0] even when the length is 0.
    length = RobustPredicates::fast_expansion_sum_zeroelim(length, now, len, terms, other);
    float* swap = now;
    now = other;
    other = swap;
  }
};

}  // namespace

// Threads that arrive during the first run wait for it, so the constants are complete and visible
// once any call returns.
void RobustPredicates::Init() {
  std::call_once(g_init_once, [] { exactinit(); });
}

const RobustPredicateConstants& RobustPredicates::constants() { return g_constants; }

int RobustPredicates::exactinit_runs() { return g_exactinit_runs.load(); }

// Measures the arithmetic instead of assuming it. For 24-bit floats with round-to-nearest the loop
// runs 24 times, giving epsilon = 2^-24; splitter doubles on every other pass, 12 times, so it
// ends as 4096 + 1 = 4097.
void RobustPredicates::exactinit() {
  g_exactinit_runs.fetch_add(1);
  float epsilon = 1.0f;
  float splitter = 1.0f;
  float check = 1.0f;
  float lastcheck;
  bool every_other = true;
  do {
    lastcheck = check;
    epsilon *= 0.5f;
    if (every_other) splitter *= 2.0f;
    every_other = !every_other;
    // The second condition of the loop ends it under rounding modes where 1 + epsilon never falls
    // back to exactly 1 but stops changing.
    check = 1.0f + epsilon;
  } while (check != 1.0f && check != lastcheck);
  splitter += 1.0f;

  // The bounds are worked out in double and rounded to float once, since sums such as 10 + 96 * e
  // would lose the small term in float.
  const double e = epsilon;
  g_constants.epsilon = epsilon;
  g_constants.splitter = splitter;
  g_constants.resulterrbound = static_cast<float>((3.0 + 8.0 * e) * e);
  g_constants.iccerrboundA = static_cast<float>((10.0 + 96.0 * e) * e);
  g_constants.iccerrboundB = static_cast<float>((4.0 + 48.0 * e) * e);
  g_constants.iccerrboundC = static_cast<float>((44.0 + 576.0 * e) * e * e);
}

// Merges two expansions by magnitude, carrying a running sum q upward and emitting each nonzero
// roundoff. Both lengths must be at least 1, h needs room for elen + flen components, and h must
// not overlap e or f. Example: {1} and {16777216} give q = 1, then a sum of 16777216 with roundoff
// 1, so h = {1, 16777216}.
int RobustPredicates::fast_expansion_sum_zeroelim(int elen, const float* e, int flen,
                                                  const float* f, float* h) {
  // Components are read only below their expansion's length.
  int eindex = 0;
  int findex = 0;
  float enow = e[0];
  float fnow = f[0];
  float q;
  // True when enow is the smaller in magnitude, without taking absolute values. For e = 3, f = -5
  // both comparisons are false, so e is taken; for e = -5, f = 3 they differ, so f is taken. Equal
  // magnitudes may go either way.
  if ((fnow > enow) == (fnow > -enow)) {
    q = enow;
    if (++eindex < elen) enow = e[eindex];
  } else {
    q = fnow;
    if (++findex < flen) fnow = f[findex];
  }
  int hindex = 0;
  float qnew;
  float hh;
  if (eindex < elen && findex < flen) {
    if ((fnow > enow) == (fnow > -enow)) {
      // The cheap sum is allowed for this one step, because q is still a single component and the
      // next one is no smaller, or is zero. Afterwards q is an accumulated sum that may exceed the
      // next component, so TwoSum is needed.
      FastTwoSum(enow, q, qnew, hh);
      if (++eindex < elen) enow = e[eindex];
    } else {
      FastTwoSum(fnow, q, qnew, hh);
      if (++findex < flen) fnow = f[findex];
    }
    q = qnew;
    if (hh != 0.0f) h[hindex++] = hh;
    while (eindex < elen && findex < flen) {
      if ((fnow > enow) == (fnow > -enow)) {
        TwoSum(q, enow, qnew, hh);
        if (++eindex < elen) enow = e[eindex];
      } else {
        TwoSum(q, fnow, qnew, hh);
        if (++findex < flen) fnow = f[findex];
      }
      q = qnew;
      if (hh != 0.0f) h[hindex++] = hh;
    }
  }
  while (eindex < elen) {
    TwoSum(q, enow, qnew, hh);
    if (++eindex < elen) enow = e[eindex];
    q = qnew;
    if (hh != 0.0f) h[hindex++] = hh;
  }
  while (findex < flen) {
    TwoSum(q, fnow, qnew, hh);
    if (++findex < flen) fnow = f[findex];
    q = qnew;
    if (hh != 0.0f) h[hindex++] = hh;
  }
  // A sum of zero is stored as one zero component. The result therefore has a length of at least
  // 1, and its last component can be read as the most significant.
  if (q != 0.0f || hindex == 0) h[hindex++] = q;
  return hindex;
}

// Multiplies an expansion by b exactly. Each input component yields up to two output components,
// so h needs room for 2 * elen and must be separate from e; elen must be at least 1.
int RobustPredicates::scale_expansion_zeroelim(int elen, const float* e, float b, float* h) {
  float bhi, blo;
  Split(b, bhi, blo);
  float q, hh;
  TwoProductPresplit(e[0], b, bhi, blo, q, hh);
  int hindex = 0;
  if (hh != 0.0f) h[hindex++] = hh;
  for (int eindex = 1; eindex < elen; ++eindex) {
    float product1, product0, sum;
    TwoProductPresplit(e[eindex], b, bhi, blo, product1, product0);
    TwoSum(q, product0, sum, hh);
    if (hh != 0.0f) h[hindex++] = hh;
    // The high part of the new product outweighs the carry from the smaller components, so the
    // cheap sum holds here. Reversing its arguments would break that condition.
    FastTwoSum(product1, sum, q, hh);
    if (hh != 0.0f) h[hindex++] = hh;
  }
  if (q != 0.0f || hindex == 0) h[hindex++] = q;
  return hindex;
}

namespace {


// Exact a - b as an expansion of one or two components (zero tail dropped).
int ExactDiff(float a, float b, float* e) {
  // Example: a = 16777216, b = -1 gives x = 16777216 and y = 1, stored as {1, 16777216}. Equal
  // inputs give the single component 0, which keeps the length valid for scaling.
  const float x = a - b;
  const float bvirt = a - x;
  const float avirt = x + bvirt;
  const float bround = bvirt - b;
  const float around = a - avirt;
  const float y = around + bround;
  if (y == 0.0f) {
    e[0] = x;
    return 1;
  }
  e[0] = y;
  e[1] = x;
  return 2;
}

// The exact orientation sign from float expansions.
int ExactOrientationSign(const float* a, const float* b, const float* c) {
  // Evaluates ax(by - cy) + bx(cy - ay) + cx(ay - by). Each difference has up to 2 components,
  // each scaled product 4, and the sums 8 and 12, which fixes the array sizes. For a = (0,0), b =
  // (1,0), c = (0,1) only the middle term remains, 1 * (1 - 0), so the sign is 1: counterclockwise
  // with y pointing up.
  float d[2], t1[4], t2[4], t3[4], s12[8], s[12];
  int n = ExactDiff(b[1], c[1], d);
  const int n1 = RobustPredicates::scale_expansion_zeroelim(n, d, a[0], t1);
  n = ExactDiff(c[1], a[1], d);
  const int n2 = RobustPredicates::scale_expansion_zeroelim(n, d, b[0], t2);
  n = ExactDiff(a[1], b[1], d);
  const int n3 = RobustPredicates::scale_expansion_zeroelim(n, d, c[0], t3);
  const int n12 = RobustPredicates::fast_expansion_sum_zeroelim(n1, t1, n2, t2, s12);
  const int len = RobustPredicates::fast_expansion_sum_zeroelim(n12, s12, n3, t3, s);
  // The components do not overlap, so the smaller ones together cannot outweigh the last, and its
  // sign is that of the whole sum.
  const float top = s[len - 1];
  return top > 0.0f ? 1 : (top < 0.0f ? -1 : 0);
}

}  // namespace

int RobustPredicates::orient2d_sign_exact(const float* pa, const float* pb, const float* pc) {
  return ExactOrientationSign(pa, pb, pc);
}

int RobustPredicates::incircle_sign_exact(const float* pa, const float* pb, const float* pc,
                                          const float* pd) {
  // The value returned may be rounded, but each stage returns only once the sign is settled, so
  // the sign is exact.
  const float exact = incircle(pa, pb, pc, pd);
  return exact > 0.0f ? 1 : (exact < 0.0f ? -1 : 0);
}

// Positive when pd is inside the circle through pa, pb, pc taken counterclockwise; reversing their
// order flips the sign. Example: (1,0), (0,1), (-1,0) with pd = (0,0) gives lifts of 1 and minors
// 1, 0, 1, so det = 2. Here permanent is also 2, the bound is about 1.2e-6, and the rounded value
// is returned at once.
float RobustPredicates::incircle(const float* pa, const float* pb, const float* pc,
                                 const float* pd) {
  const float adx = pa[0] - pd[0];
  const float bdx = pb[0] - pd[0];
  const float cdx = pc[0] - pd[0];
  const float ady = pa[1] - pd[1];
  const float bdy = pb[1] - pd[1];
  const float cdy = pc[1] - pd[1];

  const float bdxcdy = bdx * cdy;
  const float cdxbdy = cdx * bdy;
  const float alift = adx * adx + ady * ady;

  const float cdxady = cdx * ady;
  const float adxcdy = adx * cdy;
  const float blift = bdx * bdx + bdy * bdy;

  const float adxbdy = adx * bdy;
  const float bdxady = bdx * ady;
  const float clift = cdx * cdx + cdy * cdy;

  const float det =
      alift * (bdxcdy - cdxbdy) + blift * (cdxady - adxcdy) + clift * (adxbdy - bdxady);

  // The same sum as det with absolute values, so nothing cancels: it measures how large the
  // rounding errors can be.
  const float permanent = (Absolute(bdxcdy) + Absolute(cdxbdy)) * alift +
                          (Absolute(cdxady) + Absolute(adxcdy)) * blift +
                          (Absolute(adxbdy) + Absolute(bdxady)) * clift;
  const float errbound = g_constants.iccerrboundA * permanent;
  // The comparisons are strict. When pd equals pa, det and permanent are both 0 and the call goes
  // on to incircleadapt, whose >= test returns 0 at its first check.
  if (det > errbound || -det > errbound) return det;
  return incircleadapt(pa, pb, pc, pd, permanent);
}

// Expects the permanent that incircle computed for these same points, since every bound here
// scales with it. Each stage reuses the expansions of the one before.
float RobustPredicates::incircleadapt(const float* pa, const float* pb, const float* pc,
                                      const float* pd, float permanent) {
  const RobustPredicateConstants& k = g_constants;
  const float adx = pa[0] - pd[0];
  const float bdx = pb[0] - pd[0];
  const float cdx = pc[0] - pd[0];
  const float ady = pa[1] - pd[1];
  const float bdy = pb[1] - pd[1];
  const float cdy = pc[1] - pd[1];

  // Stage B: the exact determinant of the rounded differences.
  float bc[4], ca[4], ab[4];
  float hi, lo, hi2, lo2;
  // bc, ca and ab are the 2x2 minors that multiply the lifts of a, b and c, each held exactly in
  // four components.
  TwoProduct(bdx, cdy, hi, lo);
  TwoProduct(cdx, bdy, hi2, lo2);
  TwoTwoDiff(hi, lo, hi2, lo2, bc);
  TwoProduct(cdx, ady, hi, lo);
  TwoProduct(adx, cdy, hi2, lo2);
  TwoTwoDiff(hi, lo, hi2, lo2, ca);
  TwoProduct(adx, bdy, hi, lo);
  TwoProduct(bdx, ady, hi2, lo2);
  TwoTwoDiff(hi, lo, hi2, lo2, ab);

  // Multiplying by adx twice, and by ady twice, then adding gives (adx^2 + ady^2) * bc. Each
  // scaling doubles the room needed, 4 to 8 to 16, and the sum takes 32.
  float axbc[8], axxbc[16], aybc[8], ayybc[16], adet[32];
  const int axbclen = scale_expansion_zeroelim(4, bc, adx, axbc);
  const int axxbclen = scale_expansion_zeroelim(axbclen, axbc, adx, axxbc);
  const int aybclen = scale_expansion_zeroelim(4, bc, ady, aybc);
  const int ayybclen = scale_expansion_zeroelim(aybclen, aybc, ady, ayybc);
  const int alen = fast_expansion_sum_zeroelim(axxbclen, axxbc, ayybclen, ayybc, adet);

  float bxca[8], bxxca[16], byca[8], byyca[16], bdet[32];
  const int bxcalen = scale_expansion_zeroelim(4, ca, bdx, bxca);
  const int bxxcalen = scale_expansion_zeroelim(bxcalen, bxca, bdx, bxxca);
  const int bycalen = scale_expansion_zeroelim(4, ca, bdy, byca);
  const int byycalen = scale_expansion_zeroelim(bycalen, byca, bdy, byyca);
  const int blen = fast_expansion_sum_zeroelim(bxxcalen, bxxca, byycalen, byyca, bdet);

  float cxab[8], cxxab[16], cyab[8], cyyab[16], cdet[32];
  const int cxablen = scale_expansion_zeroelim(4, ab, cdx, cxab);
  const int cxxablen = scale_expansion_zeroelim(cxablen, cxab, cdx, cxxab);
  const int cyablen = scale_expansion_zeroelim(4, ab, cdy, cyab);
  const int cyyablen = scale_expansion_zeroelim(cyablen, cyab, cdy, cyyab);
  const int clen = fast_expansion_sum_zeroelim(cxxablen, cxxab, cyyablen, cyyab, cdet);

  float abdet[64];
  const int ablen = fast_expansion_sum_zeroelim(alen, adet, blen, bdet, abdet);
  FinalSum fin;
  fin.length = fast_expansion_sum_zeroelim(ablen, abdet, clen, cdet, fin.now);

  float det = Estimate(fin.length, fin.now);
  float errbound = k.iccerrboundB * permanent;
  // The only error left beyond the estimate's own rounding comes from the coordinate differences,
  // so this bound is tighter than the first.
  if (det >= errbound || -det >= errbound) return det;

  // Stage C: the roundoff of the differences, to first order.
  float adxtail, adytail, bdxtail, bdytail, cdxtail, cdytail;
  TwoDiffTail(pa[0], pd[0], adx, adxtail);
  TwoDiffTail(pa[1], pd[1], ady, adytail);
  TwoDiffTail(pb[0], pd[0], bdx, bdxtail);
  TwoDiffTail(pb[1], pd[1], bdy, bdytail);
  TwoDiffTail(pc[0], pd[0], cdx, cdxtail);
  TwoDiffTail(pc[1], pd[1], cdy, cdytail);
  // With no tails the differences were exact, so stage B already had the true determinant.
  if (adxtail == 0.0f && bdxtail == 0.0f && cdxtail == 0.0f && adytail == 0.0f && bdytail == 0.0f &&
      cdytail == 0.0f) {
    return det;
  }

  // The terms left out below contain at least two tails, so their bound scales with epsilon
  // squared. The second part covers the rounding of det itself.
  errbound = k.iccerrboundC * permanent + k.resulterrbound * Absolute(det);
  // The factor 2.0 is a double: each group, their sum and det's update are formed in
  // double precision, and det is rounded to float once.
  det += ((adx * adx + ady * ady) *
              ((bdx * cdytail + cdy * bdxtail) - (bdy * cdxtail + cdx * bdytail)) +
          2.0 * (adx * adxtail + ady * adytail) * (bdx * cdy - bdy * cdx)) +
         ((bdx * bdx + bdy * bdy) *
              ((cdx * adytail + ady * cdxtail) - (cdy * adxtail + adx * cdytail)) +
          2.0 * (bdx * bdxtail + bdy * bdytail) * (cdx * ady - cdy * adx)) +
         ((cdx * cdx + cdy * cdy) *
              ((adx * bdytail + bdy * adxtail) - (ady * bdxtail + bdx * adytail)) +
          2.0 * (cdx * cdxtail + cdy * cdytail) * (adx * bdy - ady * bdx));
  if (det >= errbound || -det >= errbound) return det;

  // Stage D: every remaining term, exactly.
  float aa[4] = {}, bb[4] = {}, cc[4] = {};
  // A point's squared length is multiplied only by tails of the other two points, so it is built
  // only if one of those is nonzero. These conditions must cover each later use of aa, bb and cc.
  if (bdxtail != 0.0f || bdytail != 0.0f || cdxtail != 0.0f || cdytail != 0.0f) {
    Square(adx, hi, lo);
    Square(ady, hi2, lo2);
    TwoTwoSum(hi, lo, hi2, lo2, aa);
  }
  if (cdxtail != 0.0f || cdytail != 0.0f || adxtail != 0.0f || adytail != 0.0f) {
    Square(bdx, hi, lo);
    Square(bdy, hi2, lo2);
    TwoTwoSum(hi, lo, hi2, lo2, bb);
  }
  if (adxtail != 0.0f || adytail != 0.0f || bdxtail != 0.0f || bdytail != 0.0f) {
    Square(cdx, hi, lo);
    Square(cdy, hi2, lo2);
    TwoTwoSum(hi, lo, hi2, lo2, cc);
  }

  // Scratch space shared by the lambdas below through reference capture. A result stays valid only
  // until the next step that writes the same array, so each is passed to fin.Add before reuse.
  float temp8[8], temp16a[16], temp16b[16], temp16c[16];
  float temp32a[32], temp32b[32], temp48[48], temp64[64];
  int temp8len, temp16alen, temp16blen, temp16clen, temp32alen, temp32blen, temp48len, temp64len;

  // Adds tail * 2 * d * minor + tail * lift1 * s1 + tail * lift2 * s2 for one tail.
  auto add_first_order = [&](const float* x16a, int x16alen, const float* lift1, float tail,
                             float s1, const float* lift2, float s2) {
    float t8a[8], t8b[8];
    // x16a points at temp16a in every call, so this lambda must leave temp16a untouched until it
    // has been added.
    const int t8alen = scale_expansion_zeroelim(4, lift1, tail, t8a);
    temp16blen = scale_expansion_zeroelim(t8alen, t8a, s1, temp16b);
    const int t8blen = scale_expansion_zeroelim(4, lift2, tail, t8b);
    temp16clen = scale_expansion_zeroelim(t8blen, t8b, s2, temp16c);
    temp32alen = fast_expansion_sum_zeroelim(x16alen, x16a, temp16blen, temp16b, temp32a);
    temp48len = fast_expansion_sum_zeroelim(temp16clen, temp16c, temp32alen, temp32a, temp48);
    fin.Add(temp48len, temp48);
  };

  float axtbc[8], aytbc[8], bxtca[8], bytca[8], cxtab[8], cytab[8];
  int axtbclen = 0, aytbclen = 0, bxtcalen = 0, bytcalen = 0, cxtablen = 0, cytablen = 0;
  // The factors are the partial derivative of the determinant by adx: 2 * adx * bc + cc * bdy - bb
  // * cdy. The five blocks after it do the same for the other coordinates. axtbc is kept, as the
  // higher-order step multiplies it by the tail again.
  if (adxtail != 0.0f) {
    axtbclen = scale_expansion_zeroelim(4, bc, adxtail, axtbc);
    temp16alen = scale_expansion_zeroelim(axtbclen, axtbc, 2.0f * adx, temp16a);
    add_first_order(temp16a, temp16alen, cc, adxtail, bdy, bb, -cdy);
  }
  if (adytail != 0.0f) {
    aytbclen = scale_expansion_zeroelim(4, bc, adytail, aytbc);
    temp16alen = scale_expansion_zeroelim(aytbclen, aytbc, 2.0f * ady, temp16a);
    add_first_order(temp16a, temp16alen, bb, adytail, cdx, cc, -bdx);
  }
  if (bdxtail != 0.0f) {
    bxtcalen = scale_expansion_zeroelim(4, ca, bdxtail, bxtca);
    temp16alen = scale_expansion_zeroelim(bxtcalen, bxtca, 2.0f * bdx, temp16a);
    add_first_order(temp16a, temp16alen, aa, bdxtail, cdy, cc, -ady);
  }
  if (bdytail != 0.0f) {
    bytcalen = scale_expansion_zeroelim(4, ca, bdytail, bytca);
    temp16alen = scale_expansion_zeroelim(bytcalen, bytca, 2.0f * bdy, temp16a);
    add_first_order(temp16a, temp16alen, cc, bdytail, adx, aa, -cdx);
  }
  if (cdxtail != 0.0f) {
    cxtablen = scale_expansion_zeroelim(4, ab, cdxtail, cxtab);
    temp16alen = scale_expansion_zeroelim(cxtablen, cxtab, 2.0f * cdx, temp16a);
    add_first_order(temp16a, temp16alen, bb, cdxtail, ady, aa, -bdy);
  }
  if (cdytail != 0.0f) {
    cytablen = scale_expansion_zeroelim(4, ab, cdytail, cytab);
    temp16alen = scale_expansion_zeroelim(cytablen, cytab, 2.0f * cdy, temp16a);
    add_first_order(temp16a, temp16alen, aa, cdytail, bdx, bb, -adx);
  }

  // The minor of the two other points with their tails: t = (x1 + x1tail)(y2 + y2tail)
  // - (x2 + x2tail)(y1 + y1tail) minus the rounded-difference minor, split into the
  // first-order part `t1` and the tail-by-tail part `t2`.
  auto tail_minor = [&](float x1, float x1tail, float y1, float y1tail, float x2, float x2tail,
                        float y2, float y2tail, float* t1, int& t1len, float* t2, int& t2len) {
    float u[4], v[4];
    float ti1, ti0, tj1, tj0;
    TwoProduct(x1tail, y2, ti1, ti0);
    TwoProduct(x1, y2tail, tj1, tj0);
    TwoTwoSum(ti1, ti0, tj1, tj0, u);
    // Negating a factor is exact, so the subtracted products can go through the same summing steps
    // as the added ones.
    TwoProduct(x2tail, -y1, ti1, ti0);
    TwoProduct(x2, -y1tail, tj1, tj0);
    TwoTwoSum(ti1, ti0, tj1, tj0, v);
    t1len = fast_expansion_sum_zeroelim(4, u, 4, v, t1);
    TwoProduct(x1tail, y2tail, ti1, ti0);
    TwoProduct(x2tail, y1tail, tj1, tj0);
    TwoTwoDiff(ti1, ti0, tj1, tj0, t2);
    t2len = 4;
  };

  // The second- and third-order terms of one point's tail d (x or y): with xt the
  // tail-by-minor product of the first-order step, `t1`/`t2` the tail minor.
  auto add_higher_order = [&](const float* xt, int xtlen, float tail, float d, const float* t1,
                              int t1len, const float* t2, int t2len, const float* lift1,
                              float tail1, const float* lift2, float tail2) {
    float xtt[16], xttt[8];
    // Expanding (d + tail)^2 times the full minor leaves tail^2 times the rounded minor, and (2 *
    // d * tail + tail^2) times t1 and t2. The first of these and 2 * d * tail * t1 are added here,
    // the rest at the end of the lambda.
    temp16alen = scale_expansion_zeroelim(xtlen, xt, tail, temp16a);
    const int xttlen = scale_expansion_zeroelim(t1len, t1, tail, xtt);
    temp32alen = scale_expansion_zeroelim(xttlen, xtt, 2.0f * d, temp32a);
    temp48len = fast_expansion_sum_zeroelim(temp16alen, temp16a, temp32alen, temp32a, temp48);
    fin.Add(temp48len, temp48);
    // Products of two tails with a squared length, such as cc * adxtail * bdytail. The second lift
    // enters with a minus sign, as in the determinant.
    if (tail1 != 0.0f) {
      temp8len = scale_expansion_zeroelim(4, lift1, tail, temp8);
      temp16alen = scale_expansion_zeroelim(temp8len, temp8, tail1, temp16a);
      fin.Add(temp16alen, temp16a);
    }
    if (tail2 != 0.0f) {
      temp8len = scale_expansion_zeroelim(4, lift2, -tail, temp8);
      temp16alen = scale_expansion_zeroelim(temp8len, temp8, tail2, temp16a);
      fin.Add(temp16alen, temp16a);
    }
    temp32alen = scale_expansion_zeroelim(xttlen, xtt, tail, temp32a);
    const int xtttlen = scale_expansion_zeroelim(t2len, t2, tail, xttt);
    temp16alen = scale_expansion_zeroelim(xtttlen, xttt, 2.0f * d, temp16a);
    temp16blen = scale_expansion_zeroelim(xtttlen, xttt, tail, temp16b);
    temp32blen = fast_expansion_sum_zeroelim(temp16alen, temp16a, temp16blen, temp16b, temp32b);
    temp64len = fast_expansion_sum_zeroelim(temp32alen, temp32a, temp32blen, temp32b, temp64);
    fin.Add(temp64len, temp64);
  };

  float t1[8], t2[4];
  int t1len, t2len;
  if (adxtail != 0.0f || adytail != 0.0f) {
    if (bdxtail != 0.0f || bdytail != 0.0f || cdxtail != 0.0f || cdytail != 0.0f) {
      tail_minor(bdx, bdxtail, bdy, bdytail, cdx, cdxtail, cdy, cdytail, t1, t1len, t2, t2len);
    } else {
      // Neither of the other points has a tail, so their minor has no correction. One zero
      // component stands for it, because the expansion routines read the first element regardless.
      t1[0] = 0.0f;
      t1len = 1;
      t2[0] = 0.0f;
      t2len = 1;
    }
    if (adxtail != 0.0f) {
      add_higher_order(axtbc, axtbclen, adxtail, adx, t1, t1len, t2, t2len, cc, bdytail, bb,
                       cdytail);
    }
    if (adytail != 0.0f) {
      // Each lift-times-two-tails product pairs an x tail with a y tail, and the three x calls
      // already add all six. The y calls pass zero tails, so the null lifts are never read and
      // nothing is counted twice.
      add_higher_order(aytbc, aytbclen, adytail, ady, t1, t1len, t2, t2len, nullptr, 0.0f, nullptr,
                       0.0f);
    }
  }
  if (bdxtail != 0.0f || bdytail != 0.0f) {
    if (cdxtail != 0.0f || cdytail != 0.0f || adxtail != 0.0f || adytail != 0.0f) {
      tail_minor(cdx, cdxtail, cdy, cdytail, adx, adxtail, ady, adytail, t1, t1len, t2, t2len);
    } else {
      t1[0] = 0.0f;
      t1len = 1;
      t2[0] = 0.0f;
      t2len = 1;
    }
    // The same steps with the points rotated a to b to c to a, which leaves the determinant's sign
    // unchanged. t1 and t2 now hold the minor of c and a.
    if (bdxtail != 0.0f) {
      add_higher_order(bxtca, bxtcalen, bdxtail, bdx, t1, t1len, t2, t2len, aa, cdytail, cc,
                       adytail);
    }
    if (bdytail != 0.0f) {
      add_higher_order(bytca, bytcalen, bdytail, bdy, t1, t1len, t2, t2len, nullptr, 0.0f, nullptr,
                       0.0f);
    }
  }
  if (cdxtail != 0.0f || cdytail != 0.0f) {
    if (adxtail != 0.0f || adytail != 0.0f || bdxtail != 0.0f || bdytail != 0.0f) {
      tail_minor(adx, adxtail, ady, adytail, bdx, bdxtail, bdy, bdytail, t1, t1len, t2, t2len);
    } else {
      t1[0] = 0.0f;
      t1len = 1;
      t2[0] = 0.0f;
      t2len = 1;
    }
    if (cdxtail != 0.0f) {
      add_higher_order(cxtab, cxtablen, cdxtail, cdx, t1, t1len, t2, t2len, bb, adytail, aa,
                       bdytail);
    }
    if (cdytail != 0.0f) {
      add_higher_order(cytab, cytablen, cdytail, cdy, t1, t1len, t2, t2len, nullptr, 0.0f, nullptr,
                       0.0f);
    }
  }

  // The largest component carries the exact sign and approximates the value. Zero elimination
  // ensures it is zero only when the whole determinant is.
  return fin.now[fin.length - 1];
}

}  // namespace corvane
