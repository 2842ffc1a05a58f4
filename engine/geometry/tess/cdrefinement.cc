#include "engine/geometry/tess/cdrefinement.h"

#include <utility>

#include "engine/geometry/tess/robust_predicates.h"
#include "engine/util/dbg/errors.h"
#include "engine/util/dbg/log.h"
#include "engine/util/stringprintf.h"

namespace corvane {
namespace {

// Exact a - b as an expansion of one or two components (zero tail dropped).
int ExactDiff(float a, float b, float* e) {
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

// The exact sign of the orientation of (a, b, c): positive when counter-clockwise.
int OrientationSign(const float* a, const float* b, const float* c) {
  float d[2], t1[4], t2[4], t3[4], s12[8], s[12];
  int n = ExactDiff(b[1], c[1], d);
  const int n1 = RobustPredicates::scale_expansion_zeroelim(n, d, a[0], t1);
  n = ExactDiff(c[1], a[1], d);
  const int n2 = RobustPredicates::scale_expansion_zeroelim(n, d, b[0], t2);
  n = ExactDiff(a[1], b[1], d);
  const int n3 = RobustPredicates::scale_expansion_zeroelim(n, d, c[0], t3);
  const int n12 = RobustPredicates::fast_expansion_sum_zeroelim(n1, t1, n2, t2, s12);
  const int len = RobustPredicates::fast_expansion_sum_zeroelim(n12, s12, n3, t3, s);
  const float top = s[len - 1];
  return top > 0.0f ? 1 : (top < 0.0f ? -1 : 0);
}

}  // namespace

bool SegEqual::operator()(const Seg& a, const Seg& b) const {
  const uint16_t a_lo = a.first < a.second ? a.first : a.second;
  const uint16_t a_hi = a.first < a.second ? a.second : a.first;
  const uint16_t b_lo = b.first < b.second ? b.first : b.second;
  const uint16_t b_hi = b.first < b.second ? b.second : b.first;
  return a_lo == b_lo && a_hi == b_hi;
}

Seg GetSeg(const uint16_t* tri, int k) { return Seg{tri[k], tri[(k + 1) % 3]}; }

bool IsValidTri(const uint16_t* tri) {
  return tri[0] != tri[1] && tri[1] != tri[2] && tri[2] != tri[0];
}

bool SameTri(const uint16_t* a, const uint16_t* b) {
  for (int i = 0; i < 3; ++i) {
    if (a[i] != b[0] && a[i] != b[1] && a[i] != b[2]) return false;
  }
  return true;
}

bool FindVertex(const uint16_t* tri, uint16_t v, int* k) {
  for (int i = 0; i < 3; ++i) {
    if (tri[i] == v) {
      *k = i;
      return true;
    }
  }
  *k = 3;
  return false;
}

std::string TriToString(const uint16_t* tri) {
  return StringPrintf("(%i, %i, %i)", tri[0], tri[1], tri[2]);
}

CDR::CDR(Mesh* mesh) : mesh_(mesh) {
  seg_to_tri_.max_load_factor(1.0f);
  segs_to_check_.max_load_factor(1.0f);
  CV_EXPECT(!mesh_->idx.empty());
  CV_EXPECT(mesh_->idx.size() % 3 == 0);
  ntris_ = static_cast<uint32_t>(mesh_->idx.size() / 3);
  seg_to_tri_.reserve(mesh_->idx.size());
  indices_ = mesh_->idx.data();
  Init();
  RobustPredicates::Init();
}

const float* CDR::Position(uint16_t v) const { return &mesh_->verts[v].position.x; }

void CDR::Init() {
  for (uint32_t n = 0; n < ntris_; ++n) {
    if (IsValidTri(indices_ + 3 * n)) AddTri(indices_ + 3 * n, n);
  }
  for (const auto& entry : seg_to_tri_) segs_to_check_.insert(entry.first);
}

void CDR::AddTri(uint16_t* tri, uint32_t n) {
  for (int k = 0; k < 3; ++k) {
    auto it = seg_to_tri_.find(GetSeg(tri, k));
    if (it != seg_to_tri_.end() && it->second.count >= 2) return;
  }
  const float* a = Position(tri[0]);
  const float* b = Position(tri[1]);
  const float* c = Position(tri[2]);
  const float p1 = (b[0] - a[0]) * (c[1] - b[1]);
  const float p2 = (b[1] - a[1]) * (c[0] - b[0]);
  const float cross = p1 - p2;
  if (!(cross > 0.01f)) return;
  for (int k = 0; k < 3; ++k) {
    Entries& entries = seg_to_tri_[GetSeg(tri, k)];
    if (entries.count >= 2) {
      // Cannot happen: the loop above refused segments that are full.
      RuntimeError(FormatErrorLocation("Unable to complete triangle for segment.", "GetTrisForSeg",
                                       __FILE__, __LINE__));
    }
    entries.tri[entries.count++] = n;
  }
}

uint32_t CDR::RemoveTri(uint16_t* tri) {
  uint32_t n = ntris_;
  auto first = seg_to_tri_.find(GetSeg(tri, 0));
  CV_EXPECT(first != seg_to_tri_.end());
  for (uint32_t i = 0; i < first->second.count; ++i) {
    if (SameTri(indices_ + 3 * first->second.tri[i], tri)) {
      n = first->second.tri[i];
      break;
    }
  }
  CV_EXPECT(n < ntris_);
  for (int k = 0; k < 3; ++k) {
    auto it = seg_to_tri_.find(GetSeg(tri, k));
    if (it == seg_to_tri_.end()) continue;
    Entries& entries = it->second;
    uint32_t kept = 0;
    for (uint32_t i = 0; i < entries.count; ++i) {
      if (entries.tri[i] != n) entries.tri[kept++] = entries.tri[i];
    }
    entries.count = kept;
    if (kept == 0) seg_to_tri_.erase(it);
  }
  return n;
}

int CDR::GetTrisForSeg(const Seg& seg, uint16_t** a, uint16_t** b) {
  auto it = seg_to_tri_.find(seg);
  if (it == seg_to_tri_.end() || it->second.count == 0) return 0;
  const Entries& entries = it->second;
  for (uint32_t i = 0; i < entries.count; ++i) {
    Expect(entries.tri[i] < ntris_, "ai->second < ntris_", "GetTrisForSeg", __FILE__, __LINE__);
    uint16_t* tri = indices_ + 3 * entries.tri[i];
    if (i == 0) {
      *a = tri;
    } else {
      *b = tri;
    }
  }
  if (entries.count == 1) return 1;
  if (SameTri(*a, *b)) {
    SLOG(kLogError, "found duplicate tris %s, %s\n", TriToString(*a).c_str(),
         TriToString(*b).c_str());
    return 0;
  }
  return 2;
}

bool CDR::ShouldFlip_Circle(const uint16_t* a, const uint16_t* b) const {
  int corner = 3;
  for (int i = 0; i < 3; ++i) {
    int k;
    if (!FindVertex(a, b[i], &k)) {
      corner = i;
      break;
    }
  }
  if (corner == 3) Expect(false, "false", "ShouldFlip_Circle", __FILE__, __LINE__);
  return RobustPredicates::incircle(Position(a[0]), Position(a[1]), Position(a[2]),
                                    Position(b[corner])) > 0.0f;
}

// The two triangles run along their shared segment in opposite directions and their
// far vertices lie strictly on opposite sides of it (exactly decided). Only then does
// a flip change them; a flip is never made otherwise.
bool CDR::OnOppositeSides(const uint16_t* a, const uint16_t* b) const {
  int k;
  int p = 3;
  for (int i = 0; i < 3; ++i) {
    if (!FindVertex(b, a[i], &k)) {
      p = i;
      break;
    }
  }
  int q = 3;
  for (int i = 0; i < 3; ++i) {
    if (!FindVertex(a, b[i], &k)) {
      q = i;
      break;
    }
  }
  if (p == 3 || q == 3) return false;
  const uint16_t s1 = a[(p + 1) % 3];
  const uint16_t s2 = a[(p + 2) % 3];
  // In b the far vertex must follow s1, as it does when b runs s2 -> s1.
  int s1_in_b;
  if (!FindVertex(b, s1, &s1_in_b) || (s1_in_b + 1) % 3 != q) return false;
  const float* ps1 = Position(s1);
  const float* ps2 = Position(s2);
  const int side_p = OrientationSign(ps1, ps2, Position(a[p]));
  const int side_q = OrientationSign(ps1, ps2, Position(b[q]));
  return side_p != 0 && side_q != 0 && side_p != side_q;
}

void CDR::Flip(uint16_t* a, uint16_t* b) {
  int k;
  int p = 3;
  for (int i = 0; i < 3; ++i) {
    if (!FindVertex(b, a[i], &k)) {
      p = i;
      break;
    }
  }
  if (p == 3) return;
  const uint16_t vp = a[p];
  const uint16_t vs1 = a[(p + 1) % 3];
  int s1_in_b;
  if (!FindVertex(b, vs1, &s1_in_b)) return;
  const uint16_t vq = b[(s1_in_b + 1) % 3];
  const uint16_t vs2 = b[(s1_in_b + 2) % 3];
  // b runs along the segment in a's direction: both lie on one side; nothing to do.
  int unused;
  if (FindVertex(a, vq, &unused)) return;
  a[0] = vp;
  a[1] = vs1;
  a[2] = vq;
  b[0] = vq;
  b[1] = vs2;
  b[2] = vp;
}

void CDR::Refine() {
  uint32_t count = 0;
  while (!segs_to_check_.empty()) {
    ++count;
    const Seg seg = *segs_to_check_.begin();
    segs_to_check_.erase(segs_to_check_.begin());
    uint16_t* a = nullptr;
    uint16_t* b = nullptr;
    if (GetTrisForSeg(seg, &a, &b) != 2) continue;
    if (ShouldFlip_Circle(a, b) && OnOppositeSides(a, b)) {
      const uint32_t na = RemoveTri(a);
      const uint32_t nb = RemoveTri(b);
      Flip(a, b);
      AddTri(a, na);
      AddTri(b, nb);
      for (int k = 0; k < 3; ++k) {
        segs_to_check_.insert(GetSeg(a, k));
        segs_to_check_.insert(GetSeg(b, k));
      }
    }
    if (count > kMaxIterations) {
      SLOG(kLogError, "unbounded interations in CDR!");
      return;
    }
  }
}

}  // namespace corvane
