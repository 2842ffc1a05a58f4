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
  std::vector<uint32_t> next(first_.begin(), first_.end() - 1);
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

void SeededShuffle(std::vector<uint16_t>* list) {
  const size_t n = list->size();
  if (n < 2) return;
  std::mt19937 generator(5489u);
  for (size_t i = 0; i + 1 < n; ++i) {
    const uint32_t range = static_cast<uint32_t>(n - 1 - i) + 1;
    uint32_t mask = 1;
    while (mask < range) mask <<= 1;
    --mask;  // 2^w - 1 with 2^w the smallest power of two >= range
    uint32_t j;
    do {
      j = static_cast<uint32_t>(generator()) & mask;
    } while (j >= range);
    if (j != 0) std::swap((*list)[i], (*list)[i + j]);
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
  std::vector<uint16_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = static_cast<uint16_t>(i);
  for (int pass = 0; pass < kAllPasses; ++pass) {
    SeededShuffle(&order);
    SmoothPass(order, kAllFactor);
  }
}

void ColorLinearizer::SmoothPass(const std::vector<uint16_t>& order, float factor) {
  std::vector<float> distances;
  std::vector<glm::vec4> colors;
  for (const uint16_t v : order) {
    vertex& self = mesh_->verts[v];
    const glm::vec4 own = RGBtoHSV(self.color);
    const uint32_t begin = first_[v];
    const uint32_t end = first_[v + 1];
    if (begin == end) continue;
    distances.clear();
    colors.clear();
    float total = 0.0f;
    for (uint32_t i = begin; i < end; ++i) {
      const vertex& other = mesh_->verts[neighbours_[i]];
      const float dx = other.position.x - self.position.x;
      const float dy = other.position.y - self.position.y;
      const float d = std::sqrt(dx * dx + dy * dy);
      distances.push_back(d);
      total += d;
      glm::vec4 c = RGBtoHSV(other.color);
      // The neighbour's hue as seen from this vertex along the shorter arc.
      float delta = c.x - own.x;
      delta -= std::floor(delta + 0.5f);
      c.x = own.x + delta;
      colors.push_back(c);
    }
    // Every neighbour at this vertex's own position: no direction to move in.
    if (!(total > 0.0f)) continue;
    glm::vec4 mean(0.0f);
    for (size_t i = 0; i < distances.size(); ++i) mean += (distances[i] / total) * colors[i];
    const glm::vec4 blended = (1.0f - factor) * own + factor * mean;
    self.color = HSVtoRGB(blended);
  }
}

}  // namespace corvane
