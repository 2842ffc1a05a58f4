#ifndef CORVANE_ENGINE_GEOMETRY_LINE_FAT_LINE_H_
#define CORVANE_ENGINE_GEOMETRY_LINE_FAT_LINE_H_

#include <functional>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/geometry/line/line_deps.h"
#include "engine/geometry/line/tip/tip_model.h"

namespace corvane {

// Extrudes a sequence of input points (position and radius) into the outline of one
// stroke: a forward and a backward side list that run along either side of the
// centre line, a start cap and an end cap, shaped by the line's tip model. Works in
// whatever plane its caller feeds it (the line tool feeds screen pixels of the line's
// camera).
//
// The outline ring of one line is: start_cap() in order, fwd() in order, end_cap() in
// order (when wanted), then back() in reverse order.
//
// A plain value used by one thread at a time.
class FatLine {
 public:
  // Called for every vertex that enters a side or cap list, before it is appended,
  // with the latest input vertex, the radius (x), the latest accepted input time, the
  // pressure, the vertex to change and the list it is about to join.
  using VertexModifier =
      std::function<void(const vertex& last_input, float radius, double time, float pressure,
                         vertex* v, std::vector<vertex>* side)>;

  // The parameters of Simplify.
  struct SimplifyParams {
    int window = 15;
    float tolerance = 0.1f;
  };

  FatLine();
  FatLine(glm::vec2 radius, int arc_segments, int tip_type);
  FatLine(const FatLine& other);
  FatLine& operator=(const FatLine& other);
  ~FatLine();

  // Back to an empty line with the same settings; pressure, tilt and orientation
  // become -1, 0, 0 and the tip model forgets its per-stroke state.
  void ClearSides();

  // Offers one input point; true when it was accepted. A point nearer than the
  // minimum distance to the last one is refused unless `force` is set. With
  // `simplify`, the newest vertices of both sides are reduced afterwards.
  bool Extrude(vertex v, double time, bool force, bool simplify);

  // The turn at the second-to-last point. Needs at least three points.
  void ExtendLine();

  // Runs the modifier on `v` and appends it to `side`.
  void AddVertex(std::vector<vertex>* side, vertex v);

  // Fills the start of the outline from the first two points.
  void BuildStartCap();

  // Reduces the last `window` vertices of `side` in place.
  static void Simplify(const SimplifyParams& params, std::vector<vertex>* side);

  // Replaces the end cap with the cap at the last point (a full circle for a single
  // point). Needs at least one point.
  void BuildEndCap();

  // Starts this cleared line as the seamless continuation of `other`'s back. False,
  // with nothing changed, when `other` has no points or an empty side.
  bool SetStartCapToLineBack(const FatLine& other);

  // Replaces the tip model unless it already has `tip_type`. Unknown types are fatal.
  void SetTipType(int tip_type);

  // Settings, changed by the owner between Extrude calls.
  void set_vertex_modifier(VertexModifier modifier) { vertex_modifier_ = std::move(modifier); }
  const VertexModifier& vertex_modifier() const { return vertex_modifier_; }
  void set_min_dist(float d) { min_dist_ = d; }
  float min_dist() const { return min_dist_; }
  void set_camera(const Camera& camera) { camera_ = camera; }
  const Camera& camera() const { return camera_; }
  void set_radius(glm::vec2 radius) { radius_ = radius; }
  glm::vec2 radius() const { return radius_; }
  void set_pressure(float pressure) { pressure_ = pressure; }
  float pressure() const { return pressure_; }
  void set_tilt(float tilt) { tilt_ = tilt; }
  float tilt() const { return tilt_; }
  void set_orientation(float orientation) { orientation_ = orientation; }
  float orientation() const { return orientation_; }
  void set_arc_segments(int n) { arc_segments_ = n; }
  int arc_segments() const { return arc_segments_; }

  const TipModel& tip_model() const { return *tip_model_; }
  int tip_type() const { return tip_model_->TypeId(); }

  // What the line has built.
  const std::vector<FatLinePoint>& pts() const { return pts_; }
  const std::vector<vertex>& fwd() const { return fwd_; }
  const std::vector<vertex>& back() const { return back_; }
  const std::vector<vertex>& start_cap() const { return start_cap_; }
  const std::vector<vertex>& end_cap() const { return end_cap_; }
  const vertex& last_vertex() const { return last_vertex_; }
  double last_time() const { return last_time_; }
  bool start_from_line_back() const { return start_from_line_back_; }
  const FatLinePoint& line_back_point() const { return line_back_point_; }

 private:
  void ExtendTurn(const FatLinePoint& p0, const FatLinePoint& p1, const FatLinePoint& p2);

  VertexModifier vertex_modifier_;
  float min_dist_ = 0;
  Camera camera_;
  glm::vec2 radius_{30, 30};
  double last_time_ = 0;
  float pressure_ = -1;
  float tilt_ = 0;
  float orientation_ = 0;
  std::unique_ptr<TipModel> tip_model_;
  std::vector<vertex> fwd_;
  std::vector<vertex> back_;
  std::vector<vertex> start_cap_;
  std::vector<vertex> end_cap_;
  std::vector<FatLinePoint> pts_;
  int arc_segments_ = 20;
  vertex last_vertex_;
  bool start_from_line_back_ = false;
  FatLinePoint line_back_point_;
};

// Joins a chain of lines (consecutive pieces of one stroke, each later piece
// continuing the back of the one before) into one closed polygon: the first line's
// start cap, every line's forward side, the last line's end cap, then every line's
// backward side reversed, from the last line to the first. Each position is converted
// from screen to world with the first line's camera, then mapped by `transform` as
// (x, y, 0, 1) without a division by w.
std::vector<glm::vec2> LinesToOutline(const std::vector<FatLine>& lines,
                                      const glm::mat4& transform);

}  // namespace corvane

#endif  // CORVANE_ENGINE_GEOMETRY_LINE_FAT_LINE_H_
