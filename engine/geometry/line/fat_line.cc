/*
 * Turns input points into the vertex lists that form a stroke's outline. Extrude drives the work:
 * it filters a point, stores it with the current radius and stylus settings, then has the tip
 * model supply a start cap at the second point and a turn from the third on. Those vertices reach
 * the lists through AddVertex, where the modifier may change them first. BuildEndCap is a separate
 * call once the points are in, and LinesToOutline walks the lists of a chain of lines into one
 * ring. Settings must be in place before the Extrude they are meant for.
 */
#include "engine/geometry/line/fat_line.h"

#include <algorithm>
#include <cmath>

#include "engine/geometry/algorithms/arc.h"
#include "engine/geometry/algorithms/simplify.h"
#include "engine/geometry/line/tip/tip_model_factory.h"
#include "engine/util/dbg/errors.h"

namespace corvane {
namespace {
// The source lines that the fatal reports of the contract checks name.
constexpr int kExtendLineCheckLine = 307;
constexpr int kBuildStartCapCheckLine = 286;
constexpr int kBuildEndCapCheckLine = 144;
constexpr int kClearedFwdCheckLine = 193;
constexpr int kClearedBackCheckLine = 194;
constexpr int kClearedPtsCheckLine = 195;


// Clearing a vector keeps its capacity, so a line reused through ClearSides does not allocate
// again until a list outgrows this.
constexpr size_t kReservedPoints = 500;
constexpr size_t kReservedEndCap = 20;

}  // namespace

FatLine::FatLine() : FatLine(glm::vec2(30, 30), 20, kRoundTip) {}

FatLine::FatLine(glm::vec2 radius, int arc_segments, int tip_type)
    : radius_(radius), arc_segments_(arc_segments) {
  fwd_.reserve(kReservedPoints);
  back_.reserve(kReservedPoints);
  pts_.reserve(kReservedPoints);
  end_cap_.reserve(kReservedEndCap);
  // Must precede ClearSides, which calls Reset on the model; the pointer is null until this line.
  SetTipType(tip_type);
  ClearSides();
}

// The new object has no tip model yet, so SetTipType inside the assignment creates one of the same
// type.
FatLine::FatLine(const FatLine& other) { *this = other; }

FatLine::~FatLine() = default;

FatLine& FatLine::operator=(const FatLine& other) {
  vertex_modifier_ = other.vertex_modifier_;
  min_dist_ = other.min_dist_;
  camera_ = other.camera_;
  radius_ = other.radius_;
  pressure_ = other.pressure_;
  tilt_ = other.tilt_;
  orientation_ = other.orientation_;
  arc_segments_ = other.arc_segments_;
  last_vertex_ = other.last_vertex_;
  start_from_line_back_ = other.start_from_line_back_;
  // A copy continuing another line's back needs the point before the shared one, and
  // the modifier of its next vertices sees the latest accepted time.
  line_back_point_ = other.line_back_point_;
  last_time_ = other.last_time_;
  // The tip model's per-stroke state is never copied.
  SetTipType(other.tip_model_->TypeId());
  if (this != &other) {
    fwd_ = other.fwd_;
    back_ = other.back_;
    start_cap_ = other.start_cap_;
    end_cap_ = other.end_cap_;
    pts_ = other.pts_;
  }
  return *this;
}

// An equal type returns early and leaves the model's per-stroke state as it was; ClearSides is
// what resets that state.
void FatLine::SetTipType(int tip_type) {
  if (tip_model_ != nullptr && tip_model_->TypeId() == tip_type) return;
  tip_model_ = CreateTipModel(tip_type);
}

void FatLine::ClearSides() {
  fwd_.clear();
  back_.clear();
  pts_.clear();
  start_cap_.clear();
  end_cap_.clear();
  start_from_line_back_ = false;
  pressure_ = -1;
  tilt_ = 0;
  orientation_ = 0;
  tip_model_->Reset();
}

bool FatLine::Extrude(vertex v, double time, bool force, bool simplify) {
  // Stored before any filter, so even a refused point becomes the input that the modifier sees
  // next.
  last_vertex_ = v;
  if (!pts_.empty()) {
    const glm::vec2 last = pts_.back().position();
    const double dx = static_cast<double>(v.position.x) - static_cast<double>(last.x);
    const double dy = static_cast<double>(v.position.y) - static_cast<double>(last.y);
    const double d = std::sqrt(dx * dx + dy * dy);
    if (d < static_cast<double>(min_dist_)) {
      if (!force) return false;
      // A forced point on top of the last one would give a segment without direction, so it is
      // moved along +x: with min_dist_ 10 it lands 0.01 to the right of the last point.
      if (d < 0.001) v.position = last + glm::vec2(0.001f * min_dist_, 0);
    }
  }
  // Set ahead of the tip model's checks, so a point that ShouldDiscard drops still advances the
  // time, while one refused for distance does not.
  last_time_ = time;

  FatLinePoint point;
  point.vertex = v;
  point.radius = radius_;
  point.time = time;
  point.pressure = pressure_;
  point.tilt = tilt_;
  point.orientation = orientation_;

  if (!pts_.empty()) {
    if (tip_model_->ShouldDiscard(pts_.back(), point)) return false;
    if (tip_model_->ShouldRestart(pts_, point)) {
      // The end cap and start_from_line_back_ survive a restart, so a continued line still joins
      // with a turn, not a start cap, at its next point.
      start_cap_.clear();
      back_.clear();
      fwd_.clear();
      pts_.clear();
    }
  }
  pts_.push_back(point);

  const size_t n = pts_.size();
  if (n == 2) {
    if (start_from_line_back_) {
      // The turn at the shared first point joins this line to the one it continues.
      ExtendTurn(line_back_point_, pts_[0], pts_[1]);
    } else {
      BuildStartCap();
    }
  } else if (n >= 3) {
    ExtendLine();
  }

  if (simplify) {
    const SimplifyParams params;
    Simplify(params, &fwd_);
    Simplify(params, &back_);
  }
  return true;
}

void FatLine::ExtendLine() {
  const size_t n_points = pts_.size();
  Expect(n_points >= 3, "n_points >= 3", "ExtendLine", __FILE__, kExtendLineCheckLine);
  ExtendTurn(pts_[n_points - 3], pts_[n_points - 2], pts_[n_points - 1]);
}

void FatLine::ExtendTurn(const FatLinePoint& p0, const FatLinePoint& p1,
                         const FatLinePoint& p2) {
  tip_model_->ExtendTurn(
      p0, p1, p2, arc_segments_, [this](const vertex& v) { AddVertex(&fwd_, v); },
      [this](const vertex& v) { AddVertex(&back_, v); });
}

void FatLine::AddVertex(std::vector<vertex>* side, vertex v) {
  if (vertex_modifier_) {
    vertex_modifier_(last_vertex_, radius_.x, last_time_, pressure_, &v, side);
  }
  side->push_back(v);
}

void FatLine::BuildStartCap() {
  Expect(pts_.size() >= 2, "pts_.size() >= 2", "BuildStartCap", __FILE__, kBuildStartCapCheckLine);
  fwd_.clear();
  back_.clear();
  // The cap runs from the back side round to the forward side. Its first vertex opens back_, the
  // rest fill start_cap_, and the last is repeated to open fwd_; a cap of one vertex goes to both
  // sides and leaves start_cap_ empty. Vertices are appended to start_cap_, which must already be
  // empty.
  const std::vector<vertex> cap = tip_model_->StartCap(pts_[0], pts_[1], arc_segments_);
  const size_t k = cap.size();
  if (k == 0) return;
  AddVertex(&back_, cap[0]);
  for (size_t i = 1; i < k; ++i) AddVertex(&start_cap_, cap[i]);
  AddVertex(&fwd_, cap[k - 1]);
}

void FatLine::Simplify(const SimplifyParams& params, std::vector<vertex>* side) {
  const size_t n = side->size();
  if (n < 2 || params.window <= 0) return;
  // With the default window of 15, a side of 20 vertices gives m = 15 and first = 5, so indices 0
  // to 4 are untouched. Below three vertices there is no middle one to drop.
  const size_t m = std::min(static_cast<size_t>(params.window), n);
  if (m < 3 || params.tolerance < 0) return;
  const size_t first = n - m;

  constexpr size_t kInlineKeep = 64;
  bool inline_keep[kInlineKeep];
  std::unique_ptr<bool[]> heap_keep;
  bool* keep = inline_keep;
  if (m > kInlineKeep) {
    heap_keep.reset(new bool[m]);
    keep = heap_keep.get();
  }
  const vertex* tail = side->data() + first;
  RamerDouglasPeuckerKeep(
      m, [tail](size_t i) { return tail[i].position; }, params.tolerance, keep);

  // Compact the kept vertices over the tail; every write lands at or before its read.
  size_t out = first;
  for (size_t i = 0; i < m; ++i) {
    if (!keep[i]) continue;
    if (out != first + i) (*side)[out] = (*side)[first + i];
    ++out;
  }
  side->resize(out);
}

void FatLine::BuildEndCap() {
  Expect(!pts_.empty(), "!pts_.empty()", "BuildEndCap", __FILE__, kBuildEndCapCheckLine);
  std::vector<vertex> cap;
  const size_t n = pts_.size();
  if (n == 1) {
    const FatLinePoint& p = pts_[0];
    // A single point has no direction for the tip model to work with, so a full clockwise turn at
    // radius.x stands in. A negative segment count is raised to 0 because the unsigned cast would
    // wrap it to a huge number.
    cap = BuildArc(p.radius.x, 0, -6.2831855f, p.position(),
                   static_cast<uint32_t>(std::max(arc_segments_, 0)));
  } else {
    cap = tip_model_->EndCap(pts_[n - 2], pts_[n - 1], arc_segments_);
  }
  end_cap_.clear();
  for (const vertex& v : cap) AddVertex(&end_cap_, v);
}

bool FatLine::SetStartCapToLineBack(const FatLine& other) {
  if (other.fwd_.empty() || other.back_.empty() || other.pts_.empty()) return false;
  Expect(fwd_.empty(), "fwd_.empty()", "SetStartCapToLineBack", __FILE__, kClearedFwdCheckLine);
  Expect(back_.empty(), "back_.empty()", "SetStartCapToLineBack", __FILE__, kClearedBackCheckLine);
  Expect(pts_.empty(), "pts_.empty()", "SetStartCapToLineBack", __FILE__, kClearedPtsCheckLine);
  start_from_line_back_ = true;
  // A line that holds a single point (itself just continued from another line) has
  // no second-to-last point: its one point stands in.
  const size_t n = other.pts_.size();
  line_back_point_ = other.pts_[n >= 2 ? n - 2 : 0];
  // Pushed directly, not through AddVertex: these vertices already passed through the other line
  // on their way in.
  fwd_.push_back(other.fwd_.back());
  back_.push_back(other.back_.back());
  const FatLinePoint last = other.pts_.back();
  radius_ = last.radius;
  pressure_ = other.pressure_;
  tilt_ = other.tilt_;
  orientation_ = other.orientation_;
  // The settings above must be copied first, since Extrude stamps them into the point. With pts_
  // still empty, neither the distance filter nor the tip model can refuse it.
  Extrude(last.vertex, last.time, true, true);
  return true;
}

std::vector<glm::vec2> LinesToOutline(const std::vector<FatLine>& lines,
                                      const glm::mat4& transform) {
  std::vector<glm::vec2> out;
  if (lines.empty()) return out;
  const Camera& camera = lines.front().camera();
  size_t total = lines.front().start_cap().size() + lines.back().end_cap().size();
  for (const FatLine& line : lines) total += line.fwd().size() + line.back().size();
  out.reserve(total);
  auto add = [&](const vertex& v) {
    const glm::vec2 p =
        camera.ConvertPoint(v.position, CoordType::kScreenPosition, CoordType::kWorldPosition);
    const glm::vec4 q = transform * glm::vec4(p.x, p.y, 0, 1);
    out.emplace_back(q.x, q.y);
  };
  for (const vertex& v : lines.front().start_cap()) add(v);
  for (const FatLine& line : lines) {
    for (const vertex& v : line.fwd()) add(v);
  }
  for (const vertex& v : lines.back().end_cap()) add(v);
  // Going back along the backward sides, last line first, brings the ring round to where the first
  // start cap begins.
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    for (auto v = line->back().rbegin(); v != line->back().rend(); ++v) add(*v);
  }
  return out;
}

}  // namespace corvane
