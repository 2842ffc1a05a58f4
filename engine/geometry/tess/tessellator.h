#ifndef CORVANE_ENGINE_GEOMETRY_TESS_TESSELLATOR_H_
#define CORVANE_ENGINE_GEOMETRY_TESS_TESSELLATOR_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/geometry/mesh/mesh.h"
#include "engine/geometry/mesh/vertex.h"

struct GLUtesselator;

namespace corvane {

class FatLine;

// Turns closed outlines into an indexed triangle list (three indices per triangle) by
// driving the GLU tessellator. Each distinct (x, y) position occurs once in the result's
// vertices; vertices the GLU tessellator makes itself (where edges cross, where it merges
// coincident points) carry attributes interpolated from their sources, and those that
// land on a point the tessellator was asked to make are listed in `combined_idx`.
//
// One instance owns one GLU tessellator for its whole life and is reused: call `Clear`
// between polygons and read the result through `mesh()` after a successful call. A
// second call without `Clear` appends to the same result, reusing the indices (and the
// attributes) of positions already present.
//
// A result holds at most 65536 distinct positions (16-bit indices): a call that would
// need more fails, and its result must be dropped. An outline with a coordinate that is
// not finite is refused (false, nothing added), and so is a call in which the GLU
// tessellator makes a vertex that is not finite.
//
// Used by one thread at a time; instances share nothing.
class Tessellator {
 public:
  struct Position {
    float x;
    float y;
  };
  // Zero (of either sign) hashes to 0, any other coordinate to its IEEE bit pattern; the
  // position's hash is the wrapping 32-bit sum of its coordinates' hashes. (The position
  // table below spreads the same bit patterns with a multiplicative hash.)
  struct PositionHash {
    size_t operator()(const Position& p) const;
  };
  // Float comparison: 0 and -0 are one key, NaN never matches.
  struct PositionEqual {
    bool operator()(const Position& a, const Position& b) const { return a.x == b.x && a.y == b.y; }
  };

  Tessellator();
  ~Tessellator();
  Tessellator(const Tessellator&) = delete;
  Tessellator& operator=(const Tessellator&) = delete;

  // One contour: the start cap, the forward side, the end cap when asked for, then the
  // backward side from its last vertex to its first; non-zero winding. True when the GLU
  // tessellator reported no error (and the result fits 16-bit indices).
  bool Tessellate(const FatLine& line, bool with_end_cap);
  // One closed contour, non-zero winding.
  bool Tessellate(const std::vector<vertex>& contour);
  // Each list one contour of one polygon, odd winding (holes come out empty).
  bool Tessellate(const std::vector<std::vector<vertex>>& contours);

  // Empties the result and drops the vertices made by the tessellator; the capacity of
  // the result and of the working tables is kept for the next polygon.
  void Clear();

  const Mesh& mesh() const { return mesh_; }

  // The winding rules set on the GLU tessellator for each kind of call.
  static constexpr unsigned kWindingNonZero = 100131;
  static constexpr unsigned kWindingOdd = 100130;

 private:
  void Setup();
  // Logs the refusal of an outline with a coordinate that is not finite; false.
  bool RefuseNonFinite(bool nan);
  void BeginCall(unsigned winding_rule);
  bool EndCall();
  template <typename It>
  void AddVertices(It begin, It end);

  // GLU callbacks; `self` is the polygon data.
  static void OnBegin(unsigned type, void* self);
  static void OnEdgeFlag(unsigned char flag, void* self);
  static void OnVertex(void* vertex_data, void* self);
  static void OnCombine(double coords[3], void* vertex_data[4], float weight[4], void** out_data,
                        void* self);
  static void OnEnd(void* self);
  static void OnError(unsigned error, void* self);

  // Appends the index of v's position (a new vertex when the position is new) and
  // returns it; kNoIndex when the call has run out of indices.
  int32_t AddVertex(const vertex& v);
  // The same for a vertex whose position is known to be position `pos`.
  int32_t AddVertexAt(const vertex& v, uint32_t pos);
  vertex* NewCombineVertex();
  // Records one input list of this call, so that the vertex callback can tell the
  // caller's own vertices by address and go straight to their positions.
  void NoteInput(const std::vector<vertex>& list);
  // Finds (or makes) the position of every noted input vertex, after the last
  // `NoteInput` of a call.
  void LookUpInputs();

  static constexpr int32_t kNoIndex = -1;
  // The position number of (x, y), a new one (with no index, not combined) when missing.
  uint32_t FindOrAddPosition(float x, float y);
  size_t SlotOf(float x, float y) const;
  void GrowTable();

  Mesh mesh_;
  // Every position seen in this result gets a number, in order of first sight; per
  // number its vertex index (kNoIndex while only the tessellator has made a vertex
  // there) and whether the tessellator made a vertex there. Dense, so the sweep's
  // callbacks touch little memory; emptied by `Clear`, capacity kept.
  std::vector<int32_t> position_index_;
  std::vector<uint8_t> position_combined_;
  // Flat open-addressing table from (x, y) to the position number (linear probing,
  // power-of-two size, at most half full). A slot is live only while its `stamp` equals
  // `stamp_`, so `Clear` empties the table without touching it; memory is kept.
  struct Slot {
    float x;
    float y;
    uint32_t stamp;
    uint32_t position;
  };
  std::vector<Slot> slots_;
  uint32_t stamp_ = 1;
  int table_bits_ = 0;
  // The input lists of the current call (address ranges, and the offset of each one's
  // first vertex in `inputs_`), and per input vertex its position number and the index
  // it got (kNoIndex before it has been seen): an index never changes once given, so
  // later occurrences read only their own entry.
  struct InputRange {
    uintptr_t begin;
    uintptr_t end;
    size_t offset;
  };
  static constexpr size_t kMaxInputRanges = 8;
  std::vector<InputRange> input_ranges_;
  struct Input {
    uint32_t position;
    int32_t index;
  };
  std::vector<Input> inputs_;
  bool input_lookup_off_ = false;
  // The vertices the GLU tessellator makes during one polygon, in fixed-size blocks
  // kept across polygons (their addresses stay put while the polygon runs).
  static constexpr size_t kCombineBlock = 64;
  std::vector<std::unique_ptr<vertex[]>> combine_blocks_;
  size_t combine_used_ = 0;
  GLUtesselator* glu_tess_ = nullptr;
  bool failed_ = false;
  // Set when a call ran out of 16-bit indices; the rest of that call is ignored.
  bool out_of_indices_ = false;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_GEOMETRY_TESS_TESSELLATOR_H_
