#include "engine/geometry/tess/tessellator.h"

#include <GL/glu.h>
#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "engine/geometry/line/fat_line.h"
#include "engine/geometry/tess/glu_memory.h"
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

enum class Coordinates { kFinite, kNaN, kInfinite };

// NaN wins over an infinity anywhere in the list.
Coordinates Classify(const std::vector<vertex>& list) {
  Coordinates worst = Coordinates::kFinite;
  for (const vertex& v : list) {
    if (std::isnan(v.position.x) || std::isnan(v.position.y)) return Coordinates::kNaN;
    if (!std::isfinite(v.position.x) || !std::isfinite(v.position.y)) {
      worst = Coordinates::kInfinite;
    }
  }
  return worst;
}

Coordinates Worse(Coordinates a, Coordinates b) {
  if (a == Coordinates::kNaN || b == Coordinates::kNaN) return Coordinates::kNaN;
  if (a == Coordinates::kInfinite || b == Coordinates::kInfinite) return Coordinates::kInfinite;
  return Coordinates::kFinite;
}

constexpr size_t kVertexFloats = sizeof(vertex) / sizeof(float);

template <typename F>
_GLUfuncptr Callback(F* f) {
  return reinterpret_cast<_GLUfuncptr>(f);
}

}  // namespace

size_t Tessellator::PositionHash::operator()(const Position& p) const {
  return static_cast<uint32_t>(CoordinateHash(p.x) + CoordinateHash(p.y));
}

Tessellator::Tessellator() { Setup(); }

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

void Tessellator::NoteInput(const std::vector<vertex>& list) {
  if (list.empty() || input_lookup_off_) return;
  if (input_ranges_.size() == kMaxInputRanges) {
    // Many contours: looking addresses up would cost more than it saves.
    input_lookup_off_ = true;
    input_ranges_.clear();
    return;
  }
  const uintptr_t begin = reinterpret_cast<uintptr_t>(list.data());
  input_ranges_.push_back(
      InputRange{begin, begin + list.size() * sizeof(vertex), inputs_.size()});
  inputs_.resize(inputs_.size() + list.size(), Input{0, kNoIndex});
}

void Tessellator::LookUpInputs() {
  // A fresh result grows once, not step by step: about one vertex per input vertex and
  // three indices per vertex.
  const size_t inputs = std::min<size_t>(inputs_.size(), Mesh::kMaxVertices);
  mesh_.verts.reserve(mesh_.verts.size() + inputs);
  mesh_.idx.reserve(mesh_.idx.size() + 3 * inputs);
  if (input_lookup_off_) return;
  if (inputs_.size() > Mesh::kMaxVertices) {
    // Beyond that many the call cannot succeed anyway; the sweep finds the positions.
    input_lookup_off_ = true;
    input_ranges_.clear();
    return;
  }
  // Every position of the call's input gets its number now, in one tight pass, rather
  // than one at a time between the sweep's own steps. Room is made first.
  while (2 * (position_index_.size() + inputs_.size()) > slots_.size()) GrowTable();
  for (const InputRange& range : input_ranges_) {
    const vertex* first = reinterpret_cast<const vertex*>(range.begin);
    const size_t n = (range.end - range.begin) / sizeof(vertex);
    Input* out = inputs_.data() + range.offset;
    for (size_t i = 0; i < n; ++i) {
      out[i].position = FindOrAddPosition(first[i].position.x, first[i].position.y);
    }
  }
}

void Tessellator::BeginCall(unsigned winding_rule) {
  input_ranges_.clear();
  inputs_.clear();
  input_lookup_off_ = false;
  failed_ = false;
  out_of_indices_ = false;
  // Set on every call, so one kind of call never changes how the next one fills.
  gluTessProperty(glu_tess_, GLU_TESS_WINDING_RULE, winding_rule);
  // The polygon's mesh lives in the thread's pool until EndCall.
  GluMemory::Begin();
  gluTessBeginPolygon(glu_tess_, this);
}

bool Tessellator::EndCall() {
  gluTessEndPolygon(glu_tess_);
  if (GluMemory::Failed()) {
    // Out of memory: GLU may still point into the pool. It lets go of everything it
    // holds while the pool still stands, and a fresh one is made outside it.
    SLOG(kLogError, "tessellation error: out of memory");
    failed_ = true;
    gluDeleteTess(glu_tess_);
    glu_tess_ = nullptr;
    GluMemory::End();
    Setup();
    return false;
  }
  GluMemory::End();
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

bool Tessellator::RefuseNonFinite(bool nan) {
  // The GLU sweep cannot order a point that is not a number (it crashes), and an
  // infinite one makes it emit points that are not numbers; such an outline is refused
  // before it reaches the sweep.
  if (nan) {
    SLOG(kLogError, "tessellation error: NaN coordinate");
  } else {
    SLOG(kLogError, "tessellation error: infinite coordinate");
  }
  failed_ = true;
  return false;
}

bool Tessellator::Tessellate(const FatLine& line, bool with_end_cap) {
  Coordinates c = Worse(Classify(line.start_cap()), Classify(line.fwd()));
  if (with_end_cap) c = Worse(c, Classify(line.end_cap()));
  c = Worse(c, Classify(line.back()));
  if (c != Coordinates::kFinite) return RefuseNonFinite(c == Coordinates::kNaN);
  BeginCall(GLU_TESS_WINDING_NONZERO);
  NoteInput(line.start_cap());
  NoteInput(line.fwd());
  if (with_end_cap) NoteInput(line.end_cap());
  NoteInput(line.back());
  LookUpInputs();
  gluTessBeginContour(glu_tess_);
  AddVertices(line.start_cap().begin(), line.start_cap().end());
  AddVertices(line.fwd().begin(), line.fwd().end());
  if (with_end_cap) AddVertices(line.end_cap().begin(), line.end_cap().end());
  AddVertices(line.back().rbegin(), line.back().rend());
  gluTessEndContour(glu_tess_);
  return EndCall();
}

bool Tessellator::Tessellate(const std::vector<vertex>& contour) {
  const Coordinates c = Classify(contour);
  if (c != Coordinates::kFinite) return RefuseNonFinite(c == Coordinates::kNaN);
  BeginCall(GLU_TESS_WINDING_NONZERO);
  NoteInput(contour);
  LookUpInputs();
  gluTessBeginContour(glu_tess_);
  AddVertices(contour.begin(), contour.end());
  gluTessEndContour(glu_tess_);
  return EndCall();
}

bool Tessellator::Tessellate(const std::vector<std::vector<vertex>>& contours) {
  Coordinates c = Coordinates::kFinite;
  for (const std::vector<vertex>& contour : contours) c = Worse(c, Classify(contour));
  if (c != Coordinates::kFinite) return RefuseNonFinite(c == Coordinates::kNaN);
  BeginCall(GLU_TESS_WINDING_ODD);
  for (const std::vector<vertex>& contour : contours) NoteInput(contour);
  LookUpInputs();
  for (const std::vector<vertex>& contour : contours) {
    gluTessBeginContour(glu_tess_);
    AddVertices(contour.begin(), contour.end());
    gluTessEndContour(glu_tess_);
  }
  return EndCall();
}

void Tessellator::Clear() {
  mesh_.Clear();
  combine_used_ = 0;
  position_index_.clear();
  position_combined_.clear();
  if (++stamp_ == 0) {
    // The stamp wrapped: stale slots could look live again.
    for (Slot& slot : slots_) slot.stamp = 0;
    stamp_ = 1;
  }
}

size_t Tessellator::SlotOf(float x, float y) const {
  // 0 and -0 are one key: adding +0 turns -0 into +0 and leaves every other value.
  const float kx = x + 0.0f;
  const float ky = y + 0.0f;
  uint32_t bx, by;
  std::memcpy(&bx, &kx, sizeof(bx));
  std::memcpy(&by, &ky, sizeof(by));
  const uint64_t key = (static_cast<uint64_t>(bx) << 32) | by;
  return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - table_bits_));
}

uint32_t Tessellator::FindOrAddPosition(float x, float y) {
  if (2 * (position_index_.size() + 1) > slots_.size()) GrowTable();
  const size_t mask = slots_.size() - 1;
  for (size_t i = SlotOf(x, y);; i = (i + 1) & mask) {
    Slot& slot = slots_[i];
    if (slot.stamp != stamp_) {
      const uint32_t position = static_cast<uint32_t>(position_index_.size());
      slot = Slot{x, y, stamp_, position};
      position_index_.push_back(kNoIndex);
      position_combined_.push_back(0);
      return position;
    }
    if (slot.x == x && slot.y == y) return slot.position;
  }
}

void Tessellator::GrowTable() {
  std::vector<Slot> old;
  old.swap(slots_);
  const uint32_t old_stamp = stamp_;
  table_bits_ = table_bits_ == 0 ? 8 : table_bits_ + 1;
  slots_.assign(size_t{1} << table_bits_, Slot{0, 0, 0, 0});
  stamp_ = 1;
  const size_t mask = slots_.size() - 1;
  for (const Slot& s : old) {
    if (s.stamp != old_stamp) continue;
    size_t i = SlotOf(s.x, s.y);
    while (slots_[i].stamp == stamp_) i = (i + 1) & mask;
    slots_[i] = s;
    slots_[i].stamp = stamp_;
  }
}

vertex* Tessellator::NewCombineVertex() {
  const size_t block = combine_used_ / kCombineBlock;
  if (block == combine_blocks_.size()) {
    combine_blocks_.push_back(std::make_unique<vertex[]>(kCombineBlock));
  }
  vertex* v = &combine_blocks_[block][combine_used_ % kCombineBlock];
  ++combine_used_;
  *v = vertex();
  return v;
}

int32_t Tessellator::AddVertex(const vertex& v) {
  if (out_of_indices_) return kNoIndex;
  if (!std::isfinite(v.position.x) || !std::isfinite(v.position.y)) {
    // A finite outline can still overflow inside the sweep. Such a vertex never reaches
    // the position table (NaN matches no slot, so every one would pile onto one probe
    // chain): the call fails and the rest of it is ignored.
    if (!failed_) SLOG(kLogError, "tessellation error: non-finite vertex");
    failed_ = true;
    out_of_indices_ = true;
    mesh_.idx.resize(mesh_.idx.size() - mesh_.idx.size() % 3);
    return kNoIndex;
  }
  return AddVertexAt(v, FindOrAddPosition(v.position.x, v.position.y));
}

int32_t Tessellator::AddVertexAt(const vertex& v, uint32_t pos) {
  if (out_of_indices_) return kNoIndex;
  int32_t& known = position_index_[pos];
  if (known != kNoIndex) {
    mesh_.idx.push_back(static_cast<uint16_t>(known));
    return known;
  }
  if (mesh_.verts.size() >= Mesh::kMaxVertices) {
    // A 16-bit index would wrap and point at the wrong vertex: fail the call instead.
    SLOG(kLogError, "tessellation error: more than %u distinct positions",
         static_cast<unsigned>(Mesh::kMaxVertices));
    failed_ = true;
    out_of_indices_ = true;
    // Keep whole triangles only.
    mesh_.idx.resize(mesh_.idx.size() - mesh_.idx.size() % 3);
    return kNoIndex;
  }
  const uint16_t index = static_cast<uint16_t>(mesh_.verts.size());
  mesh_.verts.push_back(v);
  known = index;
  if (position_combined_[pos] != 0) mesh_.combined_idx.push_back(index);
  mesh_.idx.push_back(index);
  return index;
}

void Tessellator::OnBegin(unsigned, void*) {}

void Tessellator::OnEdgeFlag(unsigned char, void*) {}

void Tessellator::OnVertex(void* vertex_data, void* self) {
  Tessellator* tess = static_cast<Tessellator*>(self);
  const vertex& v = *static_cast<const vertex*>(vertex_data);
  const uintptr_t address = reinterpret_cast<uintptr_t>(vertex_data);
  for (const InputRange& range : tess->input_ranges_) {
    if (address - range.begin >= range.end - range.begin) continue;
    // One of the caller's vertices (finite, checked before the call): its position is
    // known.
    const size_t input = range.offset + (address - range.begin) / sizeof(vertex);
    Input& entry = tess->inputs_[input];
    if (entry.index != kNoIndex && !tess->out_of_indices_) {
      tess->mesh_.idx.push_back(static_cast<uint16_t>(entry.index));
    } else {
      entry.index = tess->AddVertexAt(v, entry.position);
    }
    return;
  }
  tess->AddVertex(v);
}

void Tessellator::OnCombine(double coords[3], void* vertex_data[4], float weight[4],
                            void** out_data, void* self) {
  Tessellator* tess = static_cast<Tessellator*>(self);
  vertex* made = tess->NewCombineVertex();
  // Field by field, in place: made = made + source * weight for each source, the same
  // arithmetic as the vertex operators without their temporaries.
  // (Four lanes at a time: the same single-precision products and sums, lane by lane.)
  static_assert(sizeof(vertex) == kVertexFloats * sizeof(float), "vertex is all floats");
  float* out = reinterpret_cast<float*>(made);
  for (int i = 0; i < 4; ++i) {
    if (vertex_data[i] == nullptr) continue;
    const float* in = static_cast<const float*>(vertex_data[i]);
    const float w = weight[i];
    const __m128 w4 = _mm_set1_ps(w);
    size_t k = 0;
    for (; k + 4 <= kVertexFloats; k += 4) {
      _mm_storeu_ps(out + k, _mm_add_ps(_mm_loadu_ps(out + k), _mm_mul_ps(_mm_loadu_ps(in + k), w4)));
    }
    for (; k < kVertexFloats; ++k) out[k] = out[k] + in[k] * w;
  }
  const float x = static_cast<float>(coords[0]);
  const float y = static_cast<float>(coords[1]);
  // A point that is not finite never enters the position table; AddVertex fails the call
  // when the sweep hands it back.
  if (std::isfinite(x) && std::isfinite(y)) tess->position_combined_[tess->FindOrAddPosition(x, y)] = 1;
  *out_data = made;
}

void Tessellator::OnEnd(void* self) { static_cast<Tessellator*>(self)->combine_used_ = 0; }

void Tessellator::OnError(unsigned error, void* self) {
  SLOG(kLogError, "tessellation error: 0x%x", error);
  static_cast<Tessellator*>(self)->failed_ = true;
}

}  // namespace corvane
