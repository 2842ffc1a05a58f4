// Pins the exact results of tessellation and refinement on a fixed set of outlines:
// the triangles, their order, the vertex lists, `combined_idx`, the return values and
// every log text. Any change to the machinery behind the tessellator or the refinement
// must leave all of them bit for bit as they are.
//
// Each case is reduced to a 64-bit digest of everything it produced; the expected
// digests were recorded from the reference implementation in both builds. A failure
// prints the digest the code produced.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/geometry/line/fat_line.h"
#include "engine/geometry/line/tip/tip_model.h"
#include "engine/geometry/mesh/mesh.h"
#include "engine/geometry/tess/cdrefinement.h"
#include "engine/geometry/tess/tessellator.h"
#include "gtest/gtest.h"
#include "test_support/log_capture.h"
#include "test_support/pen_paths.h"

namespace corvane {
namespace {

using ::corvane::testing::LogCapture;
using Contour = std::vector<vertex>;

class Digest {
 public:
  void Bytes(const void* data, size_t n) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) {
      h_ ^= p[i];
      h_ *= 1099511628211ull;
    }
  }
  void U32(uint32_t v) { Bytes(&v, sizeof(v)); }
  void F(float f) { Bytes(&f, sizeof(f)); }
  void Text(const std::string& s) {
    U32(static_cast<uint32_t>(s.size()));
    Bytes(s.data(), s.size());
  }
  void Vertex(const vertex& v) {
    const glm::vec2* v2[] = {&v.position,       &v.texture_coords,    &v.position_from,
                             &v.texture_coords_from, &v.position_timings, &v.color_timings,
                             &v.texture_coords_timings};
    for (const glm::vec2* p : v2) {
      F(p->x);
      F(p->y);
    }
    for (const glm::vec4* p : {&v.color, &v.color_from}) {
      F(p->x);
      F(p->y);
      F(p->z);
      F(p->w);
    }
  }
  void Indices(const std::vector<uint16_t>& list) {
    U32(static_cast<uint32_t>(list.size()));
    Bytes(list.data(), list.size() * sizeof(uint16_t));
  }
  uint64_t value() const { return h_; }

 private:
  uint64_t h_ = 14695981039346656037ull;
};

vertex V(float x, float y, glm::vec4 color = glm::vec4(1, 1, 1, 1)) {
  vertex v(x, y);
  v.color = color;
  v.texture_coords = glm::vec2(x * 0.01f, y * 0.02f);
  return v;
}

// A ribbon of half-width 6 around a centre path, one closed contour of n vertices:
// wavy never crosses itself, looping (a trochoid) overlaps its own loops.
Contour Ribbon(int n, bool looping) {
  const int per_side = n / 2;
  Contour fwd, back;
  for (int i = 0; i < per_side; ++i) {
    const double t = 0.05 * i;
    double x, y, dx, dy;
    if (looping) {
      x = 8 * t + 30 * std::cos(t);
      y = 30 * std::sin(t);
      dx = 8 - 30 * std::sin(t);
      dy = 30 * std::cos(t);
    } else {
      x = 10 * t;
      y = 40 * std::sin(0.3 * t);
      dx = 10;
      dy = 12 * std::cos(0.3 * t);
    }
    const double len = std::sqrt(dx * dx + dy * dy);
    const double nx = -dy / len * 6, ny = dx / len * 6;
    fwd.push_back(V(static_cast<float>(x + nx), static_cast<float>(y + ny), glm::vec4(1, 0, 0, 1)));
    back.push_back(V(static_cast<float>(x - nx), static_cast<float>(y - ny), glm::vec4(0, 0, 1, 1)));
  }
  Contour contour(fwd);
  contour.insert(contour.end(), back.rbegin(), back.rend());
  return contour;
}

// n points on a circle: every four are (nearly) cocircular.
Contour Circle(int n, float radius, float cx, float cy) {
  Contour c;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * M_PI * i / n;
    c.push_back(V(cx + static_cast<float>(radius * std::cos(a)),
                  cy + static_cast<float>(radius * std::sin(a)), glm::vec4(i % 2, 0.5f, 0, 1)));
  }
  return c;
}

// A star polygon {n/k}: crosses itself everywhere.
Contour Star(int n, int k, float radius) {
  Contour c;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * M_PI * ((i * k) % n) / n;
    c.push_back(V(static_cast<float>(radius * std::cos(a)), static_cast<float>(radius * std::sin(a)),
                  glm::vec4(0, i % 3, 1, 1)));
  }
  return c;
}

// The boundary of a grid of integer points walked as a comb: many exactly
// cocircular quadruples and collinear runs.
Contour Comb(int teeth) {
  Contour c;
  for (int i = 0; i < teeth; ++i) {
    c.push_back(V(2.0f * i, 0));
    c.push_back(V(2.0f * i, 5));
    c.push_back(V(2.0f * i + 1, 5));
    c.push_back(V(2.0f * i + 1, 1));
  }
  c.push_back(V(2.0f * teeth, 1));
  c.push_back(V(2.0f * teeth, -1));
  c.push_back(V(0, -1));
  return c;
}

// A stroke outline from the extruder with one tip over one of the fixed pen paths.
FatLine Stroke(int tip, const testing::PenPath& path) {
  FatLine line(glm::vec2(12, 12), 20, tip);
  line.set_min_dist(1.0f);
  for (const testing::PenSample& s : path.samples) {
    line.set_radius(glm::vec2(s.radius, s.corner));
    line.set_orientation(s.orientation);
    line.Extrude(vertex(s.x, s.y), s.time, false, true);
  }
  line.BuildEndCap();
  return line;
}

struct Case {
  std::string name;
  // Runs the tessellator (a fresh one, or the one given) and returns its result.
  std::function<bool(Tessellator*)> tessellate;
};

std::vector<Case> Cases() {
  std::vector<Case> cases;
  auto add_contour = [&](const std::string& name, Contour c) {
    cases.push_back({name, [c](Tessellator* t) { return t->Tessellate(c); }});
  };
  auto add_contours = [&](const std::string& name, std::vector<Contour> c) {
    cases.push_back({name, [c](Tessellator* t) { return t->Tessellate(c); }});
  };

  const char* tip_names[] = {"", "round", "square", "chisel"};
  for (int tip : {kRoundTip, kSquareTip, kChiselTip}) {
    for (const testing::PenPath& path : testing::PenPaths()) {
      const FatLine line = Stroke(tip, path);
      const std::string name = std::string("stroke/") + tip_names[tip] + "/" + path.name;
      cases.push_back({name, [line](Tessellator* t) { return t->Tessellate(line, true); }});
      cases.push_back(
          {name + "/open", [line](Tessellator* t) { return t->Tessellate(line, false); }});
    }
  }
  // A dot: a single accepted point, the end cap a full circle.
  {
    FatLine dot(glm::vec2(4, 4), 24, kRoundTip);
    dot.Extrude(vertex(7, 9), 0, true, false);
    dot.BuildEndCap();
    cases.push_back({"stroke/dot", [dot](Tessellator* t) { return t->Tessellate(dot, true); }});
  }
  for (int n : {100, 1000, 4000}) {
    add_contour("ribbon/wavy/" + std::to_string(n), Ribbon(n, false));
    add_contour("ribbon/looping/" + std::to_string(n), Ribbon(n, true));
  }
  add_contour("loop/figure-eight", [] {
    Contour c;
    for (int i = 0; i < 64; ++i) {
      const double a = 2 * M_PI * i / 64;
      c.push_back(V(static_cast<float>(50 * std::sin(a)), static_cast<float>(25 * std::sin(2 * a)),
                    glm::vec4(i / 64.0f, 0, 0, 1)));
    }
    return c;
  }());
  add_contour("loop/star-7-3", Star(7, 3, 40));
  add_contour("loop/star-17-8", Star(17, 8, 1000));
  add_contours("loop/odd-holes", {Circle(40, 50, 0, 0), Circle(30, 20, 5, 3), Star(5, 2, 35)});
  add_contours("loop/many-contours", [] {
    std::vector<Contour> c;
    for (int i = 0; i < 12; ++i) {
      c.push_back(i % 2 ? Star(7, 2 + i % 3, 20.0f + i) : Circle(10 + i, 15.0f + i, 0, 0));
      for (vertex& v : c.back()) v.position += glm::vec2(4.0f * i, 2.5f * (i % 4));
    }
    return c;
  }());
  // Two calls without `Clear`: the second reuses the first's vertices where positions
  // meet (the shared side of two squares, and the first ribbon's points).
  cases.push_back({"append/two-calls", [](Tessellator* t) {
                     const Contour a = Ribbon(200, true);
                     Contour b = Ribbon(120, false);
                     b.insert(b.end(), a.begin() + 10, a.begin() + 30);
                     const bool first = t->Tessellate(a);
                     const bool second = t->Tessellate(b);
                     return first && second;
                   }});
  add_contour("degenerate/circle-96", Circle(96, 30, 0, 0));
  add_contour("degenerate/circle-far", Circle(48, 0.5f, 1.0e5f, -2.0e5f));
  add_contour("degenerate/comb", Comb(12));
  add_contour("degenerate/collinear-and-duplicates", [] {
    Contour c;
    for (int i = 0; i <= 10; ++i) c.push_back(V(static_cast<float>(i), 0));
    c.push_back(V(10, 0));
    c.push_back(V(10, 10));
    for (int i = 10; i >= 0; --i) c.push_back(V(static_cast<float>(i), 10));
    c.push_back(V(0, 10));
    c.push_back(V(5, 5));
    c.push_back(V(0, 5));
    return c;
  }());
  add_contour("degenerate/slivers", [] {
    Contour c;
    for (int i = 0; i < 40; ++i) c.push_back(V(0.25f * i, 0.001f * (i % 3)));
    for (int i = 39; i >= 0; --i) c.push_back(V(0.25f * i, 0.1f + 0.001f * (i % 2)));
    return c;
  }());
  add_contour("degenerate/tiny", [] {
    Contour c = Circle(32, 1e-3f, 0.5f, 0.25f);
    Contour s = Star(9, 4, 1e-3f);
    for (vertex& v : s) v.position += glm::vec2(0.5f, 0.25f);
    c.insert(c.end(), s.begin(), s.end());
    return c;
  }());
  add_contour("degenerate/nan", {V(0, 0), V(1, 0), V(NAN, 1)});
  add_contour("degenerate/empty", {});
  return cases;
}

struct Expected {
  const char* name;
  uint64_t tessellated;
  uint64_t refined;
};

// Recorded from the reference implementation. The two builds differ (the x86-32 GLU
// library and math library round differently), each is pinned to its own results.
const Expected kExpected[] = {
#if defined(__i386__)
#include "engine/geometry/tess/tess_pinned_output_x86_32.inc"
#else
#include "engine/geometry/tess/tess_pinned_output_x86_64.inc"
#endif
};

uint64_t DigestTessellation(bool ok, const Mesh& mesh, const LogCapture& log) {
  Digest d;
  d.U32(ok ? 1 : 0);
  d.U32(static_cast<uint32_t>(mesh.verts.size()));
  for (const vertex& v : mesh.verts) d.Vertex(v);
  d.Indices(mesh.idx);
  d.Indices(mesh.combined_idx);
  for (const std::string& m : log.Messages()) d.Text(m);
  return d.value();
}

uint64_t DigestRefinement(const Mesh& mesh, const LogCapture& log) {
  Digest d;
  d.Indices(mesh.idx);
  for (const std::string& m : log.Messages()) d.Text(m);
  return d.value();
}

TEST(TessPinnedOutputTest, EveryOutlineGivesTheRecordedTrianglesAndLogs) {
  const std::vector<Case> cases = Cases();
  std::string table;
  // One long-lived tessellator for all cases (as the line tool keeps one), and a fresh
  // one per case: both must give the same result.
  Tessellator reused;
  bool all_found = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mesh tessellated;
    uint64_t tess_digest;
    {
      LogCapture log;
      Tessellator fresh;
      const bool ok = c.tessellate(&fresh);
      tess_digest = DigestTessellation(ok, fresh.mesh(), log);
      tessellated = fresh.mesh();
    }
    {
      LogCapture log;
      reused.Clear();
      const bool ok = c.tessellate(&reused);
      EXPECT_EQ(DigestTessellation(ok, reused.mesh(), log), tess_digest) << "reused tessellator";
    }
    uint64_t refined_digest = 0;
    if (!tessellated.idx.empty()) {
      LogCapture log;
      CDR cdr(&tessellated);
      cdr.Refine();
      refined_digest = DigestRefinement(tessellated, log);
    }
    char line[160];
    std::snprintf(line, sizeof(line), "{\"%s\", 0x%016llxull, 0x%016llxull},\n", c.name.c_str(),
                  static_cast<unsigned long long>(tess_digest),
                  static_cast<unsigned long long>(refined_digest));
    table += line;
    const Expected* expected = nullptr;
    for (const Expected& e : kExpected) {
      if (c.name == e.name) expected = &e;
    }
    if (expected == nullptr) {
      all_found = false;
      ADD_FAILURE() << "no recorded result";
      continue;
    }
    EXPECT_EQ(tess_digest, expected->tessellated) << "tessellation changed";
    EXPECT_EQ(refined_digest, expected->refined) << "refinement changed";
  }
  if (HasFailure() || !all_found) std::printf("Produced:\n%s", table.c_str());
}

}  // namespace
}  // namespace corvane
