#include "engine/geometry/tess/color_linearizer.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>

#include "engine/colors/colors.h"
#include "engine/geometry/tess/cdrefinement.h"
#include "engine/util/dbg/errors.h"

namespace corvane {

// The adjacency is built once, from the triangles the mesh has now; passes only read it
// and rewrite vertex colours.
ColorLinearizer::ColorLinearizer(Mesh* mesh)
    : mesh_(mesh), idx_(mesh->idx.data()), tri_count_(mesh->idx.size() / 3) {
  // The index list comes in whole triangles (a broken invariant ends the process).
  CV_EXPECT(mesh_->idx.size() % 3 == 0);
  const size_t vertex_count = mesh_->verts.size();
  Borrow(vertex_count);
  first_.assign(vertex_count + 1, 0);
  // Count, then fill in triangle order so each vertex keeps its insertion order.
  for (size_t t = 0; t < tri_count_; ++t) {
    const uint16_t* tri = idx_ + 3 * t;
    if (!IsValidTri(tri)) continue;
    for (int k = 0; k < 3; ++k) {
      const Seg seg = GetSeg(tri, k);
      CV_EXPECT(seg.first < vertex_count && seg.second < vertex_count);
      ++first_[seg.first + 1];
      ++first_[seg.second + 1];
    }
  }
  for (size_t v = 0; v < vertex_count; ++v) first_[v + 1] += first_[v];
  neighbours_.resize(first_[vertex_count]);
  std::vector<uint32_t>& next = next_;
  next.assign(first_.begin(), first_.end() - 1);
  for (size_t t = 0; t < tri_count_; ++t) {
    const uint16_t* tri = idx_ + 3 * t;
    if (!IsValidTri(tri)) continue;
    for (int k = 0; k < 3; ++k) {
      const Seg seg = GetSeg(tri, k);
      neighbours_[next[seg.first]++] = seg.second;
      neighbours_[next[seg.second]++] = seg.first;
    }
  }
}

struct ColorLinearizer::Buffers {
  std::vector<uint32_t> first;
  std::vector<uint16_t> neighbours;
  std::vector<uint32_t> next;
  std::vector<uint16_t> order;
  std::vector<glm::vec4> hsv;
  std::vector<uint8_t> hsv_known;
  std::vector<float> distances;
  std::vector<glm::vec4> colors;
  bool lent = false;

  void Swap(ColorLinearizer* l) {
    first.swap(l->first_);
    neighbours.swap(l->neighbours_);
    next.swap(l->next_);
    order.swap(l->order_);
    hsv.swap(l->hsv_);
    hsv_known.swap(l->hsv_known_);
    distances.swap(l->distances_);
    colors.swap(l->colors_);
  }
};

ColorLinearizer::Buffers& ColorLinearizer::ThreadBuffers() {
  thread_local Buffers buffers;
  return buffers;
}

void ColorLinearizer::Borrow(size_t vertex_count) {
  Buffers& buffers = ThreadBuffers();
  if (vertex_count > kBorrowedVertexLimit || buffers.lent) return;
  buffers.Swap(this);
  buffers.lent = true;
  borrowed_ = true;
}

ColorLinearizer::~ColorLinearizer() {
  if (!borrowed_) return;
  Buffers& buffers = ThreadBuffers();
  buffers.Swap(this);
  buffers.lent = false;
}

namespace {

// The outputs of a 32-bit Mersenne Twister seeded 5489, in order, kept per thread: every
// shuffle reads the same sequence from its start, so it is generated once and only
// extended when a longer list needs more of it (at most about two outputs per entry
// of the longest list shuffled on the thread).
class SeededDraws {
 public:
  const uint32_t* Extend(size_t count) {
    if (draws_.size() < count) {
      const size_t target = std::max(count, 2 * draws_.size());
      draws_.reserve(target);
      while (draws_.size() < target) draws_.push_back(static_cast<uint32_t>(generator_()));
    }
    return draws_.data();
  }
  size_t size() const { return draws_.size(); }

 private:
  std::mt19937 generator_{5489u};
  std::vector<uint32_t> draws_;
};

// 2^w - 1 with 2^w the smallest power of two >= range (range >= 1).
uint32_t MaskFor(uint32_t range) {
  uint32_t m = range - 1;
  m |= m >> 1;
  m |= m >> 2;
  m |= m >> 4;
  m |= m >> 8;
  m |= m >> 16;
  return m;
}

}  // namespace

void SeededShuffle(std::vector<uint16_t>* list) {
  const size_t n = list->size();
  if (n < 2) return;
  thread_local SeededDraws draws;
  // Two draws per swap cover nearly every shuffle; more are made when needed.
  const uint32_t* d = draws.Extend(2 * n);
  size_t available = draws.size();
  size_t k = 0;
  uint16_t* data = list->data();
  for (size_t i = 0; i + 1 < n; ++i) {
    const uint32_t range = static_cast<uint32_t>(n - i);
    const uint32_t mask = MaskFor(range);
    uint32_t j;
    do {
      if (k == available) {
        d = draws.Extend(available + 1);
        available = draws.size();
      }
      j = d[k++] & mask;
    } while (j >= range);
    if (j != 0) std::swap(data[i], data[i + j]);
  }
}

void ColorLinearizer::LinearizeListed() {
  for (int pass = 0; pass < kListedPasses; ++pass) {
    SeededShuffle(&mesh_->combined_idx);
    SmoothPass(mesh_->combined_idx, kListedFactor);
  }
}

void ColorLinearizer::LinearizeAll() {
  // 16-bit indices reach at most 65536 vertices; any beyond have no neighbours.
  const size_t n = std::min<size_t>(mesh_->verts.size(), 65536);
  order_.resize(n);
  for (size_t i = 0; i < n; ++i) order_[i] = static_cast<uint16_t>(i);
  for (int pass = 0; pass < kAllPasses; ++pass) {
    SeededShuffle(&order_);
    SmoothPass(order_, kAllFactor);
  }
}

void ColorLinearizer::SmoothPass(const std::vector<uint16_t>& order, float factor) {
  // The HSV form of each vertex colour is computed once per pass and again only when
  // the pass rewrites that colour.
  const size_t vertex_count = mesh_->verts.size();
  hsv_.resize(vertex_count);
  hsv_known_.assign(vertex_count, 0);
  auto hsv = [this](uint16_t v) -> const glm::vec4& {
    if (!hsv_known_[v]) {
      hsv_[v] = RGBtoHSV(mesh_->verts[v].color);
      hsv_known_[v] = 1;
    }
    return hsv_[v];
  };
  for (const uint16_t v : order) {
    const uint32_t begin = first_[v];
    const uint32_t end = first_[v + 1];
    if (begin == end) continue;
    vertex& self = mesh_->verts[v];
    const glm::vec4 own = hsv(v);
    distances_.clear();
    colors_.clear();
    float total = 0.0f;
    for (uint32_t i = begin; i < end; ++i) {
      const uint16_t n = neighbours_[i];
      const vertex& other = mesh_->verts[n];
      const float dx = other.position.x - self.position.x;
      const float dy = other.position.y - self.position.y;
      const float d = std::sqrt(dx * dx + dy * dy);
      distances_.push_back(d);
      total += d;
      glm::vec4 c = hsv(n);
      // The neighbour's hue as seen from this vertex along the shorter arc.
      float delta = c.x - own.x;
      delta -= std::floor(delta + 0.5f);
      c.x = own.x + delta;
      colors_.push_back(c);
    }
    // Every neighbour at this vertex's own position: no direction to move in.
    if (!(total > 0.0f)) continue;
    glm::vec4 mean(0.0f);
    for (size_t i = 0; i < distances_.size(); ++i) mean += (distances_[i] / total) * colors_[i];
    const glm::vec4 blended = (1.0f - factor) * own + factor * mean;
    self.color = HSVtoRGB(blended);
    hsv_known_[v] = 0;
  }
}

}  // namespace corvane
