// The tessellator and the constrained-Delaunay refinement beside their peers, on the
// same outlines in one run:
//   GLU/<outline>         a bare GLU tessellator call (same settings, callbacks that only
//                         record the vertex pointers) — the floor under `Tessellator`;
//   Tessellator/<outline> `Tessellator::Tessellate` on a long-lived instance;
//   TessRefine/<outline>  tessellation plus `CDR::Refine` on the result;
//   Refine/<outline>      `CDR::Refine` alone on the tessellated outline (the index list
//                         copied back each time);
//   CGAL_CDT/<outline>    CGAL's constrained Delaunay triangulation of the outline's
//                         points with every outline edge a constraint (only when CGAL was
//                         found at configure time: x86-64 builds).
// After the runs a table of ratios per outline is printed: Tessellator / GLU,
// TessRefine / CGAL_CDT, and for reading it GLU / CGAL_CDT (the part of the second
// ratio that is the GLU sweep itself) and Refine / CGAL_CDT.
//
//   build/x86-64/tessellation_peers [--benchmark_filter=ribbon] [--benchmark_repetitions=3]
//
// Outlines: stroke outlines from the extruder for each tip over the fixed pen paths and
// over long synthetic strokes, smooth ribbons and self-crossing (looping) ribbons of 100
// to 20,000 vertices. Refinements of the largest ribbons reach the iteration cap and
// log "unbounded interations in CDR!".

#include <GL/glu.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/geometry/line/fat_line.h"
#include "engine/geometry/line/tip/tip_model.h"
#include "engine/geometry/mesh/mesh.h"
#include "engine/geometry/tess/cdrefinement.h"
#include "engine/geometry/tess/tessellator.h"
#include "test_support/pen_paths.h"

#if defined(CORVANE_HAVE_CGAL)
#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#endif

namespace corvane {
namespace {

using Contour = std::vector<vertex>;

struct Outline {
  std::string name;
  Contour contour;
};

Contour Ribbon(int n, bool looping) {
  const int per_side = n / 2;
  Contour fwd, back;
  for (int i = 0; i < per_side; ++i) {
    const double t = 0.05 * i;
    double x, y, dx, dy;
    if (looping) {
      // A trochoid: the path loops back over itself once per turn.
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
    vertex a(static_cast<float>(x + nx), static_cast<float>(y + ny));
    vertex b(static_cast<float>(x - nx), static_cast<float>(y - ny));
    a.color = glm::vec4(1, 0, 0, 1);
    b.color = glm::vec4(0, 0, 1, 1);
    fwd.push_back(a);
    back.push_back(b);
  }
  Contour contour(fwd);
  contour.insert(contour.end(), back.rbegin(), back.rend());
  return contour;
}

// The outline ring of a line: start cap, forward side, end cap, backward side reversed.
Contour OutlineOf(const FatLine& line) {
  Contour c(line.start_cap());
  c.insert(c.end(), line.fwd().begin(), line.fwd().end());
  c.insert(c.end(), line.end_cap().begin(), line.end_cap().end());
  c.insert(c.end(), line.back().rbegin(), line.back().rend());
  return c;
}

Contour PenStroke(int tip, const testing::PenPath& path) {
  FatLine line(glm::vec2(12, 12), 20, tip);
  line.set_min_dist(1.0f);
  for (const testing::PenSample& s : path.samples) {
    line.set_radius(glm::vec2(s.radius, s.corner));
    line.set_orientation(s.orientation);
    line.Extrude(vertex(s.x, s.y), s.time, false, true);
  }
  line.BuildEndCap();
  return OutlineOf(line);
}

// A long handwriting-like stroke of `samples` input points: loops, a swelling radius.
Contour LongStroke(int tip, int samples) {
  FatLine line(glm::vec2(8, 8), 20, tip);
  line.set_min_dist(1.0f);
  for (int i = 0; i < samples; ++i) {
    const double t = 0.04 * i;
    const float x = static_cast<float>(6 * t * 4 + 25 * std::cos(1.3 * t));
    const float y = static_cast<float>(40 * std::sin(0.7 * t) + 18 * std::sin(1.3 * t));
    line.set_radius(glm::vec2(static_cast<float>(5 + 2 * std::sin(0.2 * t)), 2.0f));
    line.set_orientation(static_cast<float>(0.5 * std::sin(0.1 * t)));
    line.Extrude(vertex(x, y), i / 120.0, false, true);
  }
  line.BuildEndCap();
  return OutlineOf(line);
}

std::vector<Outline> Outlines() {
  std::vector<Outline> out;
  const char* tip_names[] = {"", "round", "square", "chisel"};
  for (int tip : {kRoundTip, kSquareTip, kChiselTip}) {
    for (const testing::PenPath& path : testing::PenPaths()) {
      out.push_back({std::string("stroke/") + tip_names[tip] + "/" + path.name,
                     PenStroke(tip, path)});
    }
    for (int samples : {300, 1500, 6000}) {
      out.push_back({std::string("stroke/") + tip_names[tip] + "/long" + std::to_string(samples),
                     LongStroke(tip, samples)});
    }
  }
  for (int n : {100, 1000, 4000, 20000}) {
    out.push_back({"ribbon/wavy/" + std::to_string(n), Ribbon(n, false)});
    out.push_back({"ribbon/looping/" + std::to_string(n), Ribbon(n, true)});
  }
  // Every name carries the vertex count.
  for (Outline& o : out) o.name += "/v" + std::to_string(o.contour.size());
  return out;
}

// A bare GLU tessellator with the tessellator's settings; the callbacks only record.
class BareGlu {
 public:
  BareGlu() {
    tess_ = gluNewTess();
    gluTessNormal(tess_, 0, 0, 1);
    gluTessProperty(tess_, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
    gluTessProperty(tess_, GLU_TESS_TOLERANCE, 0.002);
    gluTessCallback(tess_, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(&OnBegin));
    gluTessCallback(tess_, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(&OnEdgeFlag));
    gluTessCallback(tess_, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(&OnVertex));
    gluTessCallback(tess_, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(&OnCombine));
    gluTessCallback(tess_, GLU_TESS_END_DATA, reinterpret_cast<_GLUfuncptr>(&OnEnd));
    made_.resize(1 << 16);
  }
  ~BareGlu() { gluDeleteTess(tess_); }

  size_t Run(const Contour& contour) {
    out_.clear();
    next_made_ = 0;
    gluTessBeginPolygon(tess_, this);
    gluTessBeginContour(tess_);
    GLdouble coords[3] = {0, 0, 0};
    for (const vertex& v : contour) {
      coords[0] = v.position.x;
      coords[1] = v.position.y;
      gluTessVertex(tess_, coords, const_cast<vertex*>(&v));
    }
    gluTessEndContour(tess_);
    gluTessEndPolygon(tess_);
    return out_.size();
  }

 private:
  static void OnBegin(GLenum, void*) {}
  static void OnEdgeFlag(GLboolean, void*) {}
  static void OnEnd(void*) {}
  static void OnVertex(void* data, void* self) {
    static_cast<BareGlu*>(self)->out_.push_back(static_cast<const vertex*>(data));
  }
  static void OnCombine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* self) {
    BareGlu* glu = static_cast<BareGlu*>(self);
    vertex& v = glu->made_[glu->next_made_++ % glu->made_.size()];
    v.position = glm::vec2(static_cast<float>(coords[0]), static_cast<float>(coords[1]));
    *out = &v;
  }

  GLUtesselator* tess_;
  std::vector<const vertex*> out_;
  std::vector<vertex> made_;
  size_t next_made_ = 0;
};

void BM_Glu(benchmark::State& state, const Contour* contour) {
  BareGlu glu;
  size_t n = 0;
  for (auto _ : state) {
    n = glu.Run(*contour);
    benchmark::ClobberMemory();
  }
  state.counters["triangles"] = static_cast<double>(n / 3);
}

void BM_Tessellator(benchmark::State& state, const Contour* contour) {
  Tessellator tess;  // one long-lived instance, as for the live stroke
  for (auto _ : state) {
    tess.Clear();
    if (!tess.Tessellate(*contour)) state.SkipWithError("tessellation failed");
    benchmark::DoNotOptimize(tess.mesh().idx.data());
  }
  state.counters["triangles"] = static_cast<double>(tess.mesh().idx.size() / 3);
}

void BM_TessRefine(benchmark::State& state, const Contour* contour) {
  Tessellator tess;
  Mesh mesh;
  for (auto _ : state) {
    tess.Clear();
    if (!tess.Tessellate(*contour)) state.SkipWithError("tessellation failed");
    mesh.verts = tess.mesh().verts;
    mesh.idx = tess.mesh().idx;
    CDR cdr(&mesh);
    cdr.Refine();
    benchmark::DoNotOptimize(mesh.idx.data());
  }
  state.counters["triangles"] = static_cast<double>(mesh.idx.size() / 3);
}

void BM_Refine(benchmark::State& state, const Contour* contour) {
  Tessellator tess;
  if (!tess.Tessellate(*contour)) state.SkipWithError("tessellation failed");
  Mesh mesh;
  mesh.verts = tess.mesh().verts;
  for (auto _ : state) {
    mesh.idx = tess.mesh().idx;
    CDR cdr(&mesh);
    cdr.Refine();
    benchmark::DoNotOptimize(mesh.idx.data());
  }
}

#if defined(CORVANE_HAVE_CGAL)
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
// Exact predicates with crossing constraints allowed (self-crossing outlines).
using Cdt = CGAL::Constrained_Delaunay_triangulation_2<Kernel, CGAL::Default,
                                                       CGAL::Exact_predicates_tag>;

void BM_CgalCdt(benchmark::State& state, const Contour* contour) {
  std::vector<Kernel::Point_2> points;
  std::vector<std::pair<size_t, size_t>> edges;
  for (const vertex& v : *contour) points.emplace_back(v.position.x, v.position.y);
  for (size_t i = 0; i < points.size(); ++i) edges.emplace_back(i, (i + 1) % points.size());
  size_t faces = 0;
  for (auto _ : state) {
    Cdt cdt;
    cdt.insert_constraints(points.begin(), points.end(), edges.begin(), edges.end());
    faces = cdt.number_of_faces();
    benchmark::DoNotOptimize(faces);
  }
  state.counters["triangles"] = static_cast<double>(faces);
}
#endif

// Prints the per-outline ratios after the console output.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // With repetitions, the median (reported after the single runs) is the figure.
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.error_occurred || (run.run_type != Run::RT_Iteration && !median)) continue;
      const std::string name = run.run_name.str();
      const size_t slash = name.find('/');
      if (slash == std::string::npos) continue;
      times_[name.substr(slash + 1)][name.substr(0, slash)] = run.GetAdjustedRealTime();
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-34s %16s %20s %15s %18s\n", "outline", "Tessellator/GLU",
                "TessRefine/CGAL_CDT", "GLU/CGAL_CDT", "Refine/CGAL_CDT");
    for (const auto& [outline, by_kind] : times_) {
      std::printf("%-34s %16s %20s %15s %18s\n", outline.c_str(),
                  Ratio(by_kind, "Tessellator", "GLU").c_str(),
                  Ratio(by_kind, "TessRefine", "CGAL_CDT").c_str(),
                  Ratio(by_kind, "GLU", "CGAL_CDT").c_str(),
                  Ratio(by_kind, "Refine", "CGAL_CDT").c_str());
    }
  }

 private:
  static std::string Ratio(const std::map<std::string, double>& t, const char* a, const char* b) {
    const auto ia = t.find(a);
    const auto ib = t.find(b);
    if (ia == t.end() || ib == t.end() || ib->second <= 0) return "-";
    char buf[32];
    std::snprintf(buf, sizeof(buf), "%.2fx", ia->second / ib->second);
    return buf;
  }

  std::map<std::string, std::map<std::string, double>> times_;
};

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) {
  using namespace corvane;
  static const std::vector<Outline> outlines = Outlines();
  for (const Outline& o : outlines) {
    benchmark::RegisterBenchmark(("GLU/" + o.name).c_str(), BM_Glu, &o.contour)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("Tessellator/" + o.name).c_str(), BM_Tessellator, &o.contour)
        ->Unit(benchmark::kMicrosecond);
#if defined(CORVANE_HAVE_CGAL)
    benchmark::RegisterBenchmark(("CGAL_CDT/" + o.name).c_str(), BM_CgalCdt, &o.contour)
        ->Unit(benchmark::kMicrosecond);
#endif
    benchmark::RegisterBenchmark(("TessRefine/" + o.name).c_str(), BM_TessRefine, &o.contour)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("Refine/" + o.name).c_str(), BM_Refine, &o.contour)
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
