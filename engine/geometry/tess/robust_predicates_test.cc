#include "engine/geometry/tess/robust_predicates.h"

#include <boost/multiprecision/cpp_int.hpp>
#include <cmath>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "gtest/gtest.h"

namespace corvane {
namespace {

using boost::multiprecision::cpp_int;

struct P {
  float x, y;
};

// The sign of the exact in-circle determinant of four float points: every float is an
// integer times a power of two, so after scaling all eight coordinates by the same
// power of two they are integers and the determinant is computed without rounding.
int ExactInCircleSign(P a, P b, P c, P d) {
  const float coords[8] = {a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y};
  long long mantissa[8];
  int exponent[8];
  int min_exp = 0;
  bool any = false;
  for (int i = 0; i < 8; ++i) {
    int e = 0;
    const double m = std::frexp(static_cast<double>(coords[i]), &e);
    mantissa[i] = static_cast<long long>(std::ldexp(m, 24));
    exponent[i] = e - 24;
    if (mantissa[i] != 0 && (!any || exponent[i] < min_exp)) {
      min_exp = exponent[i];
      any = true;
    }
  }
  cpp_int v[8];
  for (int i = 0; i < 8; ++i) {
    v[i] = mantissa[i];
    if (mantissa[i] != 0) v[i] <<= (exponent[i] - min_exp);
  }
  const cpp_int adx = v[0] - v[6], ady = v[1] - v[7];
  const cpp_int bdx = v[2] - v[6], bdy = v[3] - v[7];
  const cpp_int cdx = v[4] - v[6], cdy = v[5] - v[7];
  const cpp_int det = (adx * adx + ady * ady) * (bdx * cdy - cdx * bdy) +
                      (bdx * bdx + bdy * bdy) * (cdx * ady - adx * cdy) +
                      (cdx * cdx + cdy * cdy) * (adx * bdy - bdx * ady);
  return det.sign();
}

// The sign of the exact orientation determinant of three float points, scaled to
// integers as above.
int ExactOrientationSign(P a, P b, P c) {
  const float coords[6] = {a.x, a.y, b.x, b.y, c.x, c.y};
  long long mantissa[6];
  int exponent[6];
  int min_exp = 0;
  bool any = false;
  for (int i = 0; i < 6; ++i) {
    int e = 0;
    const double m = std::frexp(static_cast<double>(coords[i]), &e);
    mantissa[i] = static_cast<long long>(std::ldexp(m, 24));
    exponent[i] = e - 24;
    if (mantissa[i] != 0 && (!any || exponent[i] < min_exp)) {
      min_exp = exponent[i];
      any = true;
    }
  }
  cpp_int v[6];
  for (int i = 0; i < 6; ++i) {
    v[i] = mantissa[i];
    if (mantissa[i] != 0) v[i] <<= (exponent[i] - min_exp);
  }
  const cpp_int det = (v[0] - v[4]) * (v[3] - v[5]) - (v[1] - v[5]) * (v[2] - v[4]);
  return det.sign();
}

int Orient(P a, P b, P c) {
  const float pa[2] = {a.x, a.y}, pb[2] = {b.x, b.y}, pc[2] = {c.x, c.y};
  return RobustPredicates::orient2d_sign(pa, pb, pc);
}

int InCircleSign(P a, P b, P c, P d) {
  const float pa[2] = {a.x, a.y}, pb[2] = {b.x, b.y}, pc[2] = {c.x, c.y}, pd[2] = {d.x, d.y};
  return RobustPredicates::incircle_sign(pa, pb, pc, pd);
}

float InCircle(P a, P b, P c, P d) {
  const float pa[2] = {a.x, a.y}, pb[2] = {b.x, b.y}, pc[2] = {c.x, c.y}, pd[2] = {d.x, d.y};
  return RobustPredicates::incircle(pa, pb, pc, pd);
}

int Sign(float v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

std::string Describe(P a, P b, P c, P d) {
  char buf[256];
  snprintf(buf, sizeof(buf), "(%a, %a) (%a, %a) (%a, %a) (%a, %a)", a.x, a.y, b.x, b.y, c.x, c.y,
           d.x, d.y);
  return buf;
}

class RobustPredicatesTest : public ::testing::Test {
 protected:
  void SetUp() override { RobustPredicates::Init(); }

  // Checks the predicate's sign against the exact one, for the points in the given
  // order and for every order of a, b, c (each swap reverses the sign).
  void ExpectExactSign(P a, P b, P c, P d) {
    const P orders[6][3] = {{a, b, c}, {b, c, a}, {c, a, b}, {b, a, c}, {a, c, b}, {c, b, a}};
    const int exact = ExactInCircleSign(a, b, c, d);
    for (int i = 0; i < 6; ++i) {
      const int expected = i < 3 ? exact : -exact;
      const P* o = orders[i];
      ASSERT_EQ(Sign(InCircle(o[0], o[1], o[2], d)), expected) << Describe(o[0], o[1], o[2], d);
      // The filtered sign (double precision first) agrees everywhere.
      ASSERT_EQ(InCircleSign(o[0], o[1], o[2], d), expected) << Describe(o[0], o[1], o[2], d);
    }
    // Each triple of the four points, in both orders, through the orientation test.
    const P q[4] = {a, b, c, d};
    for (int skip = 0; skip < 4; ++skip) {
      P t[3];
      for (int i = 0, j = 0; i < 4; ++i) {
        if (i != skip) t[j++] = q[i];
      }
      const int orient = ExactOrientationSign(t[0], t[1], t[2]);
      ASSERT_EQ(Orient(t[0], t[1], t[2]), orient) << Describe(t[0], t[1], t[2], t[2]);
      ASSERT_EQ(Orient(t[1], t[0], t[2]), -orient) << Describe(t[1], t[0], t[2], t[2]);
    }
  }
};

TEST_F(RobustPredicatesTest, ConstantsAreTheSinglePrecisionOnes) {
  const RobustPredicateConstants& k = RobustPredicates::constants();
  const double e = std::ldexp(1.0, -24);
  EXPECT_EQ(k.epsilon, std::ldexp(1.0f, -24));
  EXPECT_EQ(k.splitter, 4097.0f);
  EXPECT_EQ(k.resulterrbound, static_cast<float>(3 * e + 8 * e * e));
  EXPECT_EQ(k.iccerrboundA, static_cast<float>(10 * e + 96 * e * e));
  EXPECT_EQ(k.iccerrboundB, static_cast<float>(4 * e + 48 * e * e));
  EXPECT_EQ(k.iccerrboundC, static_cast<float>(44 * e * e + 576 * e * e * e));
  // The rules give exactly representable floats.
  EXPECT_EQ(static_cast<double>(k.iccerrboundC), 44 * e * e + 576 * e * e * e);
  EXPECT_NEAR(k.iccerrboundA, 5.960468e-7f, 1e-13f);
  EXPECT_NEAR(k.iccerrboundC, 1.5631952e-13f, 1e-19f);
}

TEST_F(RobustPredicatesTest, InitRunsOnceAcrossThreads) {
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) threads.emplace_back([] { RobustPredicates::Init(); });
  for (auto& t : threads) t.join();
  RobustPredicates::Init();
  EXPECT_EQ(RobustPredicates::exactinit_runs(), 1);
}

TEST_F(RobustPredicatesTest, UnitSquareGoldens) {
  const P a{0, 0}, b{1, 0}, c{1, 1};
  struct Case {
    P d;
    int sign;
  } cases[] = {{{0, 1}, 0}, {{0.5f, 0.5f}, 1}, {{2, 2}, -1}, {{1, 0}, 0}, {{-1e-7f, 1}, -1}};
  for (const Case& k : cases) {
    const float ccw = InCircle(a, b, c, k.d);
    const float cw = InCircle(a, c, b, k.d);
    EXPECT_EQ(Sign(ccw), k.sign) << k.d.x << ", " << k.d.y;
    EXPECT_EQ(Sign(cw), -k.sign) << k.d.x << ", " << k.d.y;
    if (k.sign == 0) {
      EXPECT_EQ(ccw, 0.0f);
      EXPECT_EQ(cw, 0.0f);
    }
  }
}

// Coordinates are multiples of 2^-20 below 2^12, so no exact step underflows.
float RandomCoordinate(std::mt19937& rng, float range) {
  std::uniform_real_distribution<double> u(-range, range);
  return static_cast<float>(std::ldexp(std::round(std::ldexp(u(rng), 20)), -20));
}

float Ulps(float v, int k) {
  while (k > 0) {
    v = std::nextafter(v, INFINITY);
    --k;
  }
  while (k < 0) {
    v = std::nextafter(v, -INFINITY);
    ++k;
  }
  return v;
}

// A float with a random 24-bit significand and an exponent in [-6, 6].
float RandomFloat(std::mt19937& rng) {
  std::uniform_int_distribution<int> significand(1 << 23, (1 << 24) - 1);
  std::uniform_int_distribution<int> exponent(-6 - 23, 6 - 23);
  std::uniform_int_distribution<int> sign(0, 1);
  const float v = std::ldexp(static_cast<float>(significand(rng)), exponent(rng));
  return sign(rng) ? -v : v;
}

// The corners of an isosceles trapezoid are cocircular. Symmetric about an axis, or
// about the diagonal y = x, with coordinates of different magnitudes, the corners are
// exact floats but their differences are rounded: the plain float determinant is
// roundoff, the exact one is zero, and about the diagonal every difference has a tail.
void Trapezoid(std::mt19937& rng, int kind, P* out) {
  const float s = RandomFloat(rng), t = RandomFloat(rng);
  const float u = RandomFloat(rng), v = RandomFloat(rng);
  switch (kind % 3) {
    case 0:  // about the y axis
      out[0] = {-s, u}, out[1] = {s, u}, out[2] = {t, v}, out[3] = {-t, v};
      break;
    case 1:  // about the x axis
      out[0] = {u, -s}, out[1] = {v, -t}, out[2] = {v, t}, out[3] = {u, s};
      break;
    default:  // about the diagonal
      out[0] = {s, t}, out[1] = {u, v}, out[2] = {v, u}, out[3] = {t, s};
      break;
  }
}

TEST_F(RobustPredicatesTest, CocircularPointsWithRoundedDifferencesGiveExactlyZero) {
  std::mt19937 rng(7);
  int roundoff_cases = 0;
  for (int round = 0; round < 600; ++round) {
    P on[4];
    Trapezoid(rng, round, on);
    const P pa = on[round % 4], pb = on[(round + 1) % 4], pc = on[(round + 2) % 4],
            pd = on[(round + 3) % 4];
    ASSERT_EQ(ExactInCircleSign(pa, pb, pc, pd), 0) << Describe(pa, pb, pc, pd);
    ASSERT_EQ(InCircle(pa, pb, pc, pd), 0.0f) << Describe(pa, pb, pc, pd);
    ASSERT_EQ(InCircle(pb, pa, pc, pd), 0.0f) << Describe(pb, pa, pc, pd);
    const float adx = pa.x - pd.x, ady = pa.y - pd.y, bdx = pb.x - pd.x, bdy = pb.y - pd.y,
                cdx = pc.x - pd.x, cdy = pc.y - pd.y;
    const float naive = (adx * adx + ady * ady) * (bdx * cdy - cdx * bdy) +
                        (bdx * bdx + bdy * bdy) * (cdx * ady - adx * cdy) +
                        (cdx * cdx + cdy * cdy) * (adx * bdy - bdx * ady);
    if (naive != 0.0f) ++roundoff_cases;
  }
  // The cases must include ones that the plain float determinant gets wrong.
  EXPECT_GT(roundoff_cases, 0);
}

// Trapezoids as above with the fourth point, or every point, moved by a few ulps:
// decided by the exact stages, and the sign must be the exact one.
TEST_F(RobustPredicatesTest, UlpPerturbedCocircularPointsAgreeWithExactSign) {
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> ulps(-2, 2);
  for (int round = 0; round < 600; ++round) {
    P p[4];
    Trapezoid(rng, round, p);
    for (int i = (round % 2 ? 0 : 3); i < 4; ++i) {
      p[i].x = Ulps(p[i].x, ulps(rng));
      p[i].y = Ulps(p[i].y, ulps(rng));
    }
    ExpectExactSign(p[0], p[1], p[2], p[3]);
  }
}

TEST_F(RobustPredicatesTest, RandomPointsAgreeWithExactSign) {
  std::mt19937 rng(11);
  const float ranges[] = {1.0f, 100.0f, 4000.0f};
  for (int i = 0; i < 1500; ++i) {
    const float r = ranges[i % 3];
    const P a{RandomCoordinate(rng, r), RandomCoordinate(rng, r)};
    const P b{RandomCoordinate(rng, r), RandomCoordinate(rng, r)};
    const P c{RandomCoordinate(rng, r), RandomCoordinate(rng, r)};
    const P d{RandomCoordinate(rng, r), RandomCoordinate(rng, r)};
    ExpectExactSign(a, b, c, d);
  }
}

TEST_F(RobustPredicatesTest, NearDegenerateCasesAgreeWithExactSign) {
  std::mt19937 rng(23);
  std::uniform_int_distribution<int> ulps(-3, 3);
  std::uniform_real_distribution<double> angle(0, 2 * M_PI);
  std::uniform_int_distribution<int> center(-2000 * 64, 2000 * 64);
  int zeros = 0, nonzeros = 0;
  for (int i = 0; i < 1500; ++i) {
    P p[4];
    switch (i % 3) {
      case 0: {
        // Exactly cocircular (integer circle, translated), then d moved a few ulps.
        const float cx = center(rng) / 64.0f, cy = center(rng) / 64.0f;
        const P on[] = {{cx + 3, cy + 4}, {cx - 4, cy + 3}, {cx - 5, cy},    {cx + 4, cy - 3},
                        {cx, cy - 5},     {cx + 5, cy},     {cx - 3, cy - 4}};
        for (int j = 0; j < 4; ++j) p[j] = on[(i / 3 + 2 * j) % 7];
        p[3].x = Ulps(p[3].x, ulps(rng));
        p[3].y = Ulps(p[3].y, ulps(rng));
        break;
      }
      case 1: {
        // Rounded points of a circle: cocircular only to float precision.
        const double cx = RandomCoordinate(rng, 1000), cy = RandomCoordinate(rng, 1000);
        const double r = std::ldexp(1.0, i % 12 - 4);
        for (P& q : p) {
          const double t = angle(rng);
          q = {static_cast<float>(cx + r * std::cos(t)), static_cast<float>(cy + r * std::sin(t))};
        }
        p[3].x = Ulps(p[3].x, ulps(rng));
        break;
      }
      case 2: {
        // a, b, c nearly collinear.
        const P a{RandomCoordinate(rng, 500), RandomCoordinate(rng, 500)};
        const P b{RandomCoordinate(rng, 500), RandomCoordinate(rng, 500)};
        const double t = angle(rng) / (2 * M_PI);
        P c{static_cast<float>(a.x + t * (b.x - a.x)), static_cast<float>(a.y + t * (b.y - a.y))};
        c.y = Ulps(c.y, ulps(rng));
        p[0] = a;
        p[1] = b;
        p[2] = c;
        p[3] = {RandomCoordinate(rng, 500), RandomCoordinate(rng, 500)};
        break;
      }
    }
    ExpectExactSign(p[0], p[1], p[2], p[3]);
    if (ExactInCircleSign(p[0], p[1], p[2], p[3]) == 0) {
      ++zeros;
    } else {
      ++nonzeros;
    }
  }
  // Both outcomes must have been exercised.
  EXPECT_GT(zeros, 0);
  EXPECT_GT(nonzeros, 0);
}

// Orientation on nearly collinear points: the third point on the segment between the
// first two, rounded, then moved by a few ulps, at several magnitudes; and exactly
// collinear integer points.
TEST_F(RobustPredicatesTest, NearlyCollinearOrientationAgreesWithExactSign) {
  std::mt19937 rng(31);
  std::uniform_int_distribution<int> ulps(-2, 2);
  std::uniform_real_distribution<double> u(0, 1);
  int zeros = 0, nonzeros = 0;
  for (int i = 0; i < 3000; ++i) {
    const float scale = std::ldexp(1.0f, i % 20 - 4);
    const P a{RandomCoordinate(rng, 500) * scale, RandomCoordinate(rng, 500) * scale};
    const P b{RandomCoordinate(rng, 500) * scale, RandomCoordinate(rng, 500) * scale};
    const double t = u(rng);
    P c{static_cast<float>(a.x + t * (double(b.x) - a.x)),
        static_cast<float>(a.y + t * (double(b.y) - a.y))};
    if (i % 3 == 0) c.x = Ulps(c.x, ulps(rng));
    if (i % 5 == 0) {
      const int k = i % 37;
      c = {a.x + static_cast<float>(k) * (i % 2 ? 1.0f : -1.0f), a.y};
      const P b2{a.x + 64.0f, a.y};
      const int exact = ExactOrientationSign(a, b2, c);
      ASSERT_EQ(Orient(a, b2, c), exact) << Describe(a, b2, c, c);
      (exact == 0 ? zeros : nonzeros)++;
      continue;
    }
    const int exact = ExactOrientationSign(a, b, c);
    for (const auto& order : {std::make_tuple(a, b, c), std::make_tuple(b, c, a),
                              std::make_tuple(c, b, a)}) {
      const P p0 = std::get<0>(order), p1 = std::get<1>(order), p2 = std::get<2>(order);
      ASSERT_EQ(Orient(p0, p1, p2), ExactOrientationSign(p0, p1, p2)) << Describe(p0, p1, p2, p2);
    }
    (exact == 0 ? zeros : nonzeros)++;
  }
  EXPECT_GT(zeros, 0);
  EXPECT_GT(nonzeros, 0);
}

TEST_F(RobustPredicatesTest, ExpansionSumAndScaleAreExact) {
  // 2^30 + 1 and 2^-30 are not one float; their sum and product keep every bit.
  const float e[2] = {1.0f, std::ldexp(1.0f, 30)};
  const float f[1] = {std::ldexp(1.0f, -30)};
  float h[4];
  const int n = RobustPredicates::fast_expansion_sum_zeroelim(2, e, 1, f, h);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(h[0], std::ldexp(1.0f, -30));
  EXPECT_EQ(h[1], 1.0f);
  EXPECT_EQ(h[2], std::ldexp(1.0f, 30));

  // (2^24 + 1) * 3 = 3 * 2^24 + 3: the rounded product and its exact tail.
  const float g[2] = {1.0f, std::ldexp(1.0f, 24)};
  float s[4];
  const int m = RobustPredicates::scale_expansion_zeroelim(2, g, 3.0f, s);
  double total = 0;
  for (int i = 0; i < m; ++i) total += s[i];
  EXPECT_EQ(total, 3.0 * (std::ldexp(1.0, 24) + 1));
  for (int i = 1; i < m; ++i) EXPECT_LT(std::fabs(s[i - 1]), std::fabs(s[i]));

  // Cancellation to zero leaves one zero component.
  const float x[1] = {5.0f}, y[1] = {-5.0f};
  float z[2];
  ASSERT_EQ(RobustPredicates::fast_expansion_sum_zeroelim(1, x, 1, y, z), 1);
  EXPECT_EQ(z[0], 0.0f);
}

}  // namespace
}  // namespace corvane
