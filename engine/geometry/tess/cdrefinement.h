#ifndef CORVANE_ENGINE_GEOMETRY_TESS_CDREFINEMENT_H_
#define CORVANE_ENGINE_GEOMETRY_TESS_CDREFINEMENT_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/geometry/mesh/mesh.h"

namespace corvane {

// A triangle side: two vertex indices. Segment k of a triangle is (corner k, corner
// (k + 1) mod 3).
struct Seg {
  uint16_t first = 0;
  uint16_t second = 0;
};

// Undirected: (a, b) and (b, a) are one segment.
struct SegHash {
  size_t operator()(const Seg& s) const { return static_cast<uint16_t>(s.first + s.second); }
};
struct SegEqual {
  bool operator()(const Seg& a, const Seg& b) const;
};

// Triangle utilities on index triples (a pointer to three consecutive indices).
Seg GetSeg(const uint16_t* tri, int k);
// The three indices are pairwise different.
bool IsValidTri(const uint16_t* tri);
// Each index of a occurs among those of b.
bool SameTri(const uint16_t* a, const uint16_t* b);
// Whether v is a corner of tri; *k receives the first corner holding it, or 3.
bool FindVertex(const uint16_t* tri, uint16_t v, int* k);
// "(%i, %i, %i)" of the three indices in corner order.
std::string TriToString(const uint16_t* tri);

// Constrained-Delaunay refinement of a tessellated mesh by edge flips, in place: where
// two triangles share a segment and the far vertex of one lies strictly inside the
// circumcircle of the other (and the two lie strictly on opposite sides of the
// segment), the segment is replaced by the other diagonal. Only the index list
// changes. Segments with a single registered triangle (the outline) never change.
//
// Triangles are registered only when counter-clockwise (y up) with a doubled area above
// 0.01; clockwise, degenerate and sliver triangles, and a third triangle on a segment,
// are left out and never changed.
class CDR {
 public:
  // The mesh must have a non-empty index list whose length is a multiple of three
  // (fatal otherwise), and its index list must keep its size while the CDR exists.
  explicit CDR(Mesh* mesh);
  CDR(const CDR&) = delete;
  CDR& operator=(const CDR&) = delete;
  ~CDR();

  void Refine();

  // At most this many segments with two triangles are examined per Refine.
  static constexpr uint32_t kMaxIterations = 500000;

 private:
  // The registered triangles of one segment, oldest first, in a flat open-addressing
  // table keyed by the segment's ordered vertex pair (linear probing, deletion by
  // backward shift). A key is present exactly while the segment has a triangle.
  struct SegSlot {
    uint32_t key;
    uint32_t count;
    uint32_t tri[2];
  };
  static constexpr uint32_t kEmptyKey = 0xFFFFFFFFu;
  class WorkList;
  // The working buffers of a refinement of a small mesh, kept per thread between
  // refinements so that live meshes refined frame after frame allocate nothing.
  struct Buffers;
  static Buffers& ThreadBuffers();
  // Meshes with at most this many indices borrow the thread's buffers.
  static constexpr size_t kBorrowedIndexLimit = 12288;

  void Init();
  void AddTri(uint16_t* tri, uint32_t n);
  // The number of triangles registered on seg (0 for a duplicate pair), *slot its table
  // slot or nullptr.
  int GetTrisForSeg(const Seg& seg, uint16_t** a, uint16_t** b, SegSlot** slot);
  // Counter-clockwise with a doubled area above 0.01.
  bool Registrable(const uint16_t* tri) const;
  // Flips the pair a, b (both registered on `shared`) and registers the result.
  void FlipRegistered(uint16_t* a, uint16_t* b, int p, int q, SegSlot* shared);
  // The corner of tri that is not on seg (tri holds both of seg's vertices).
  static int FarCorner(const uint16_t* tri, const Seg& seg);
  // For two triangles a, b registered on one segment, p and q their corners off it.
  bool ShouldFlip_Circle(const uint16_t* a, const uint16_t* b, int q) const;
  bool OnOppositeSides(const uint16_t* a, const uint16_t* b, int p, int q) const;
  void Flip(uint16_t* a, uint16_t* b, int p, int q);
  const float* Position(uint16_t v) const;

  static uint32_t KeyOf(const Seg& seg);
  size_t HomeOf(uint32_t key) const;
  SegSlot* FindSeg(const Seg& seg);
  SegSlot* FindKey(uint32_t key);
  // The slot of `seg`, made empty (count 0) when missing.
  SegSlot* FindOrAddSeg(const Seg& seg);
  void EraseSeg(SegSlot* slot);
  // Fills the work list with every registered segment in the order a node-based hash
  // table (one bucket per index, as reserved for the index list, hash `SegHash`) keeps
  // after the insertions of `Init`; the flip sequence depends on it.
  void QueueInitialSegments();

  Mesh* mesh_;
  uint16_t* indices_ = nullptr;
  uint32_t ntris_ = 0;
  // x, y of every vertex.
  std::vector<float> positions_;
  std::vector<SegSlot> seg_slots_;
  int seg_bits_ = 0;
  // The segments `Init` registered, in the order they were first registered.
  std::vector<Seg> init_segs_;
  bool initializing_ = false;
  // The segments still to examine.
  std::unique_ptr<WorkList> segs_to_check_;
  // Working space of QueueInitialSegments.
  std::vector<uint32_t> newest_;
  std::vector<uint32_t> older_;
  std::vector<uint32_t> bucket_of_;
  // The buffers above are the thread's, given back at destruction.
  bool borrowed_ = false;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_GEOMETRY_TESS_CDREFINEMENT_H_
