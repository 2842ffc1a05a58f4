#include "engine/geometry/tess/tessellator.h"

#include <GL/glu.h>

#include <cmath>
#include <cstring>
#include <iterator>

#include "engine/geometry/line/fat_line.h"
#include "engine/util/dbg/errors.h"
#include "engine/util/dbg/log.h"

namespace corvane {
namespace {

uint32_t CoordinateHash(float c) {
  if (c == 0.0f) return 0;
  uint32_t bits;
  std::memcpy(&bits, &c, sizeof(bits));
  return bits;
}

bool HasNaN(const std::vector<vertex>& list) {
  for (const vertex& v : list) {
    if (std::isnan(v.position.x) || std::isnan(v.position.y)) return true;
  }
  return false;
}

template <typename F>
_GLUfuncptr Callback(F* f) {
  return reinterpret_cast<_GLUfuncptr>(f);
}

}  // namespace

size_t Tessellator::PositionHash::operator()(const Position& p) const {
  return static_cast<uint32_t>(CoordinateHash(p.x) + CoordinateHash(p.y));
}

Tessellator::Tessellator() {
  index_by_position_.max_load_factor(1.0f);
  combine_positions_.max_load_factor(1.0f);
  Setup();
}

Tessellator::~Tessellator() {
  if (glu_tess_ != nullptr) gluDeleteTess(glu_tess_);
}

void Tessellator::Setup() {
  glu_tess_ = gluNewTess();
  CV_EXPECT(glu_tess_ != nullptr);
  gluTessProperty(glu_tess_, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
  gluTessNormal(glu_tess_, 0, 0, 1);
  gluTessCallback(glu_tess_, GLU_TESS_BEGIN_DATA, Callback(&OnBegin));
  gluTessCallback(glu_tess_, GLU_TESS_EDGE_FLAG_DATA, Callback(&OnEdgeFlag));
  gluTessCallback(glu_tess_, GLU_TESS_VERTEX_DATA, Callback(&OnVertex));
  gluTessCallback(glu_tess_, GLU_TESS_COMBINE_DATA, Callback(&OnCombine));
  gluTessCallback(glu_tess_, GLU_TESS_END_DATA, Callback(&OnEnd));
  gluTessCallback(glu_tess_, GLU_TESS_ERROR_DATA, Callback(&OnError));
  gluTessProperty(glu_tess_, GLU_TESS_TOLERANCE, 0.002);
}

void Tessellator::BeginCall(unsigned winding_rule) {
  failed_ = false;
  out_of_indices_ = false;
  // Set on every call, so one kind of call never changes how the next one fills.
  gluTessProperty(glu_tess_, GLU_TESS_WINDING_RULE, winding_rule);
  gluTessBeginPolygon(glu_tess_, this);
}

bool Tessellator::EndCall() {
  gluTessEndPolygon(glu_tess_);
  return !failed_;
}

template <typename It>
void Tessellator::AddVertices(It begin, It end) {
  GLdouble coords[3] = {0, 0, 0};
  for (It it = begin; it != end; ++it) {
    const vertex& v = *it;
    coords[0] = v.position.x;
    coords[1] = v.position.y;
    coords[2] = 0;
    gluTessVertex(glu_tess_, coords, const_cast<vertex*>(&v));
  }
}

bool Tessellator::RefuseNaN() {
  // The GLU sweep cannot order a point that is not a number (it crashes); such an
  // outline is refused before it reaches it.
  SLOG(kLogError, "tessellation error: NaN coordinate");
  failed_ = true;
  return false;
}

bool Tessellator::Tessellate(const FatLine& line, bool with_end_cap) {
  if (HasNaN(line.start_cap()) || HasNaN(line.fwd()) || (with_end_cap && HasNaN(line.end_cap())) ||
      HasNaN(line.back())) {
    return RefuseNaN();
  }
  BeginCall(GLU_TESS_WINDING_NONZERO);
  gluTessBeginContour(glu_tess_);
  AddVertices(line.start_cap().begin(), line.start_cap().end());
  AddVertices(line.fwd().begin(), line.fwd().end());
  if (with_end_cap) AddVertices(line.end_cap().begin(), line.end_cap().end());
  AddVertices(line.back().rbegin(), line.back().rend());
  gluTessEndContour(glu_tess_);
  return EndCall();
}

bool Tessellator::Tessellate(const std::vector<vertex>& contour) {
  if (HasNaN(contour)) return RefuseNaN();
  BeginCall(GLU_TESS_WINDING_NONZERO);
  gluTessBeginContour(glu_tess_);
  AddVertices(contour.begin(), contour.end());
  gluTessEndContour(glu_tess_);
  return EndCall();
}

bool Tessellator::Tessellate(const std::vector<std::vector<vertex>>& contours) {
  for (const std::vector<vertex>& contour : contours) {
    if (HasNaN(contour)) return RefuseNaN();
  }
  BeginCall(GLU_TESS_WINDING_ODD);
  for (const std::vector<vertex>& contour : contours) {
    gluTessBeginContour(glu_tess_);
    AddVertices(contour.begin(), contour.end());
    gluTessEndContour(glu_tess_);
  }
  return EndCall();
}

void Tessellator::Clear() {
  mesh_.Clear();
  combine_verts_.clear();
  index_by_position_.clear();
  combine_positions_.clear();
}

void Tessellator::AddVertex(const vertex& v) {
  if (out_of_indices_) return;
  const Position key{v.position.x, v.position.y};
  auto found = index_by_position_.find(key);
  if (found != index_by_position_.end()) {
    mesh_.idx.push_back(found->second);
    return;
  }
  if (mesh_.verts.size() >= Mesh::kMaxVertices) {
    // A 16-bit index would wrap and point at the wrong vertex: fail the call instead.
    SLOG(kLogError, "tessellation error: more than %u distinct positions",
         static_cast<unsigned>(Mesh::kMaxVertices));
    failed_ = true;
    out_of_indices_ = true;
    // Keep whole triangles only.
    mesh_.idx.resize(mesh_.idx.size() - mesh_.idx.size() % 3);
    return;
  }
  const uint16_t index = static_cast<uint16_t>(mesh_.verts.size());
  mesh_.verts.push_back(v);
  index_by_position_.emplace(key, index);
  if (combine_positions_.count(key) != 0) mesh_.combined_idx.push_back(index);
  mesh_.idx.push_back(index);
}

void Tessellator::OnBegin(unsigned, void*) {}

void Tessellator::OnEdgeFlag(unsigned char, void*) {}

void Tessellator::OnVertex(void* vertex_data, void* self) {
  static_cast<Tessellator*>(self)->AddVertex(*static_cast<const vertex*>(vertex_data));
}

void Tessellator::OnCombine(double coords[3], void* vertex_data[4], float weight[4],
                            void** out_data, void* self) {
  Tessellator* tess = static_cast<Tessellator*>(self);
  const Position key{static_cast<float>(coords[0]), static_cast<float>(coords[1])};
  auto made = std::make_unique<vertex>();
  for (int i = 0; i < 4; ++i) {
    if (vertex_data[i] == nullptr) continue;
    *made = *made + *static_cast<const vertex*>(vertex_data[i]) * weight[i];
  }
  tess->combine_positions_.insert(key);
  *out_data = made.get();
  tess->combine_verts_.push_back(std::move(made));
}

void Tessellator::OnEnd(void* self) { static_cast<Tessellator*>(self)->combine_verts_.clear(); }

void Tessellator::OnError(unsigned error, void* self) {
  SLOG(kLogError, "tessellation error: 0x%x", error);
  static_cast<Tessellator*>(self)->failed_ = true;
}

}  // namespace corvane
