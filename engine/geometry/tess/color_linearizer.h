#ifndef CORVANE_ENGINE_GEOMETRY_TESS_COLOR_LINEARIZER_H_
#define CORVANE_ENGINE_GEOMETRY_TESS_COLOR_LINEARIZER_H_

#include <cstdint>
#include <vector>

#include "engine/geometry/mesh/mesh.h"

namespace corvane {

// Shuffles `list` in place with the output sequence of a 32-bit Mersenne Twister seeded
// 5489, read from its start on every call: forward swaps, each index drawn by bit-mask
// rejection. The same list always gets the same order. Lists of fewer than two entries
// are left alone. Safe to call from several threads.
void SeededShuffle(std::vector<uint16_t>* list);

// Evens out the vertex colours of a triangle mesh: each visited vertex's colour moves,
// in HSV with alpha, towards the edge-length-weighted mean colour of its neighbours.
// Hue is blended along the shorter arc of the hue circle. Vertices are visited in a
// seeded pseudo-random order, so a mesh always gives the same result.
class ColorLinearizer {
 public:
  // The mesh must outlive the linearizer, and its index list must not change while the
  // linearizer is used. Its index count must be a multiple of three (fatal otherwise).
  explicit ColorLinearizer(Mesh* mesh);
  ~ColorLinearizer();
  ColorLinearizer(const ColorLinearizer&) = delete;
  ColorLinearizer& operator=(const ColorLinearizer&) = delete;

  // Three passes with factor 0.1 over the mesh's `combined_idx`, which is shuffled in
  // place before each pass (and keeps the last order).
  void LinearizeListed();
  // Two passes with factor 0.35 over all vertices, in a private order list shuffled
  // before each pass.
  void LinearizeAll();
  // One pass over `order`, in place: colours rewritten earlier in the pass are read as
  // they now are.
  void SmoothPass(const std::vector<uint16_t>& order, float factor);

  static constexpr float kListedFactor = 0.1f;
  static constexpr int kListedPasses = 3;
  static constexpr float kAllFactor = 0.35f;
  static constexpr int kAllPasses = 2;

 private:
  // The lists below for a small mesh are the thread's, lent for the linearizer's life
  // and given back with their room, so that live meshes smoothed frame after frame
  // allocate nothing.
  struct Buffers;
  static Buffers& ThreadBuffers();
  static constexpr size_t kBorrowedVertexLimit = 4096;
  void Borrow(size_t vertex_count);

  Mesh* mesh_;
  const uint16_t* idx_;
  size_t tri_count_;
  // Neighbours of each vertex in insertion order: those of vertex v are
  // neighbours_[first_[v]] up to neighbours_[first_[v + 1]]. A neighbour is entered once
  // per valid triangle that holds both vertices.
  std::vector<uint32_t> first_;
  std::vector<uint16_t> neighbours_;
  std::vector<uint32_t> next_;
  // Working space of the passes, kept between them.
  std::vector<uint16_t> order_;
  std::vector<glm::vec4> hsv_;
  std::vector<uint8_t> hsv_known_;
  std::vector<float> distances_;
  std::vector<glm::vec4> colors_;
  bool borrowed_ = false;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_GEOMETRY_TESS_COLOR_LINEARIZER_H_
