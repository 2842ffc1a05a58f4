/*
 * Checks how a line filters points, drives its tip model, fills its lists, continues another line,
 * copies itself and is joined into an outline. Most of the control-flow tests swap in a recording
 * tip model, which logs its calls and emits vertices chosen by the test, so list contents can be
 * predicted without real tip geometry. The remaining tests use the real tips and check distances,
 * joins and fatal contract checks. In the recorder tests the minimum distance stays 0 unless a
 * test sets it, so the distance filter refuses nothing there.
 */
#include "engine/geometry/line/fat_line.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/geometry/line/tip/chisel_tip_model.h"
#include "engine/geometry/line/tip/tip_test_util.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "test_support/death_check.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::Pt;

vertex V(float x, float y) { return vertex(x, y); }

// Drops colour and the other vertex fields, so list comparisons built on this say nothing about
// them; tests that care check those fields separately.
std::vector<glm::vec2> Positions(const std::vector<vertex>& vs) {
  std::vector<glm::vec2> out;
  for (const vertex& v : vs) out.push_back(v.position);
  return out;
}

// A tip model that records every call and emits what the test sets up.
class RecordingTipModel : public TipModel {
 public:
  // The three vectors grow together in Record, so one index describes the same call in each of
  // them.
  struct Log {
    std::vector<std::string> calls;
    std::vector<std::vector<glm::vec2>> call_points;  // the points of each call
    std::vector<int> arc_segments;
  };

  // The log is borrowed, not owned, and has to stay alive for as long as the model can still be
  // called.
  explicit RecordingTipModel(Log* log) : log_(log) {}

  void Reset() override { Record("Reset", {}, 0); }
  // Sends the prepared vertices through the sinks it is given, so they take the line's own
  // AddVertex path, modifier included. Forward vertices go out before backward ones.
  void ExtendTurn(const FatLinePoint& p0, const FatLinePoint& p1, const FatLinePoint& p2,
                  int n, VertexSink forward, VertexSink backward) override {
    Record("ExtendTurn", {p0.position(), p1.position(), p2.position()}, n);
    for (const vertex& v : turn_forward) forward(v);
    for (const vertex& v : turn_backward) backward(v);
  }
  // Matches the default round tip, so SetTipType(1) leaves a recorder in place. Copying a line
  // that holds a recorder gives the copy a factory-made model of type 1, not a second recorder.
  int TypeId() const override { return 1; }
  std::vector<vertex> StartCap(const FatLinePoint& a, const FatLinePoint& b, int n) override {
    Record("StartCap", {a.position(), b.position()}, n);
    return start_cap;
  }
  std::vector<vertex> EndCap(const FatLinePoint& a, const FatLinePoint& b, int n) override {
    Record("EndCap", {a.position(), b.position()}, n);
    return end_cap;
  }
  // Logs the accepted points with the candidate appended as the last entry. The interface makes
  // this method const, hence the cast to reach Record; it is well defined because the recorders
  // here are created as non-const objects.
  bool ShouldRestart(const std::vector<FatLinePoint>& points,
                     const FatLinePoint& candidate) const override {
    std::vector<glm::vec2> ps;
    for (const auto& p : points) ps.push_back(p.position());
    ps.push_back(candidate.position());
    const_cast<RecordingTipModel*>(this)->Record("ShouldRestart", ps, 0);
    return restart;
  }
  bool ShouldDiscard(const FatLinePoint& last, const FatLinePoint& candidate) const override {
    const_cast<RecordingTipModel*>(this)->Record("ShouldDiscard",
                                                 {last.position(), candidate.position()}, 0);
    return discard;
  }

  std::vector<vertex> start_cap;
  std::vector<vertex> end_cap;
  std::vector<vertex> turn_forward;
  std::vector<vertex> turn_backward;
  // Both answers default to false, so a line accepts each point until a test flips one of them.
  bool restart = false;
  bool discard = false;

 private:
  // Calls that carry no segment count pass 0 for n, which keeps the three vectors the same length.
  void Record(const char* name, std::vector<glm::vec2> points, int n) {
    log_->calls.push_back(name);
    log_->call_points.push_back(std::move(points));
    log_->arc_segments.push_back(n);
  }
  Log* log_;
};

// Ownership of the model moves into line_, while tip_ stays as a plain pointer for changing its
// answers later. It remains valid only while line_ keeps this model, so a test must not switch to
// another tip type. log_ is destroyed before line_, so the model must not record anything from its
// destructor.
class FatLineWithRecorder : public ::testing::Test {
 protected:
  FatLineWithRecorder() {
    auto model = std::make_unique<RecordingTipModel>(&log_);
    tip_ = model.get();
    line_.SetTipModelForTesting(std::move(model));
  }
  FatLine line_;
  RecordingTipModel::Log log_;
  RecordingTipModel* tip_;
};

TEST(FatLineTest, DefaultsAndReservedCapacity) {
  FatLine line;
  EXPECT_EQ(line.radius(), glm::vec2(30, 30));
  EXPECT_EQ(line.arc_segments(), 20);
  EXPECT_EQ(line.tip_type(), 1);
  EXPECT_EQ(line.min_dist(), 0);
  EXPECT_EQ(line.pressure(), -1);
  EXPECT_EQ(line.tilt(), 0);
  EXPECT_EQ(line.orientation(), 0);
  EXPECT_FALSE(line.vertex_modifier());
  EXPECT_EQ(line.last_time(), 0);
  EXPECT_TRUE(testing::OnlyPositionSet(line.last_vertex()));
  EXPECT_EQ(line.last_vertex().position, glm::vec2(0, 0));
  EXPECT_TRUE(line.pts().empty() && line.fwd().empty() && line.back().empty());
  // The capacity is compared with GE because reserve may allocate more than was asked for.
  EXPECT_GE(line.pts().capacity(), 500u);
  EXPECT_GE(line.fwd().capacity(), 500u);
  EXPECT_GE(line.back().capacity(), 500u);
  EXPECT_GE(line.end_cap().capacity(), 20u);

  // Values that all differ from the defaults show that each constructor argument reaches its own
  // setting.
  FatLine chisel(glm::vec2(4, 1), 33, 3);
  EXPECT_EQ(chisel.radius(), glm::vec2(4, 1));
  EXPECT_EQ(chisel.arc_segments(), 33);
  EXPECT_EQ(chisel.tip_type(), 3);
}

// The tip model is asked nothing for the first point, discard then restart for every
// later one, the start cap at the second and a turn over the last three from the third.
TEST_F(FatLineWithRecorder, CallsTheTipModelInOrder) {
  // 17 differs from the default of 20, so finding it in the log proves that the setting is passed
  // on.
  line_.set_arc_segments(17);
  EXPECT_TRUE(line_.Extrude(V(0, 0), 1, false, false));
  EXPECT_TRUE(log_.calls.empty());
  EXPECT_TRUE(line_.Extrude(V(1, 0), 2, false, false));
  EXPECT_TRUE(line_.Extrude(V(2, 1), 3, false, false));
  EXPECT_TRUE(line_.Extrude(V(3, 3), 4, false, false));
  EXPECT_THAT(log_.calls, ElementsAre("ShouldDiscard", "ShouldRestart", "StartCap",
                                      "ShouldDiscard", "ShouldRestart", "ExtendTurn",
                                      "ShouldDiscard", "ShouldRestart", "ExtendTurn"));
  using P = glm::vec2;
  // Each point after the first adds three log entries: the second point fills indices 0 to 2, the
  // third 3 to 5 and the fourth 6 to 8. Index 4 is therefore a restart query with every accepted
  // point plus the candidate, and index 8 is a turn that has moved on by one point.
  EXPECT_THAT(log_.call_points[0], ElementsAre(P(0, 0), P(1, 0)));
  EXPECT_THAT(log_.call_points[1], ElementsAre(P(0, 0), P(1, 0)));
  EXPECT_THAT(log_.call_points[2], ElementsAre(P(0, 0), P(1, 0)));
  EXPECT_EQ(log_.arc_segments[2], 17);
  EXPECT_THAT(log_.call_points[4], ElementsAre(P(0, 0), P(1, 0), P(2, 1)));
  EXPECT_THAT(log_.call_points[5], ElementsAre(P(0, 0), P(1, 0), P(2, 1)));
  EXPECT_THAT(log_.call_points[8], ElementsAre(P(1, 0), P(2, 1), P(3, 3)));
  EXPECT_EQ(log_.arc_segments[8], 17);
}

TEST_F(FatLineWithRecorder, StartCapIsSplitOverBackStartCapAndForward) {
  struct Case {
    const char* name;
    std::vector<vertex> cap;
    std::vector<glm::vec2> back, start_cap, fwd;
  } cases[] = {
      {"empty cap", {}, {}, {}, {}},
      {"one vertex goes to both sides", {V(1, 1)}, {{1, 1}}, {}, {{1, 1}}},
      {"two vertices", {V(1, 1), V(2, 2)}, {{1, 1}}, {{2, 2}}, {{2, 2}}},
      {"four vertices",
       {V(1, 1), V(2, 2), V(3, 3), V(4, 4)},
       {{1, 1}},
       {{2, 2}, {3, 3}, {4, 4}},
       {{4, 4}}},
  };
  for (const auto& c : cases) {
    // Needed before each case, because building a start cap appends to the start cap list and
    // would otherwise add to the previous case's vertices.
    line_.ClearSides();
    tip_->start_cap = c.cap;
    line_.Extrude(V(0, 0), 0, false, false);
    line_.Extrude(V(5, 0), 0, false, false);
    EXPECT_THAT(Positions(line_.back()), ElementsAreArray(c.back)) << c.name;
    EXPECT_THAT(Positions(line_.start_cap()), ElementsAreArray(c.start_cap)) << c.name;
    EXPECT_THAT(Positions(line_.fwd()), ElementsAreArray(c.fwd)) << c.name;
  }
}

TEST_F(FatLineWithRecorder, TurnVerticesGoToTheirSides) {
  tip_->turn_forward = {V(1, 1), V(1, 2)};
  tip_->turn_backward = {V(-1, -1)};
  // Four points make two turns, at the third and the fourth point. The recorder's start cap is
  // empty and simplification is off, so fwd holds the forward pair twice and back holds the single
  // backward vertex twice.
  for (float x : {0.0f, 10.0f, 20.0f, 30.0f}) line_.Extrude(V(x, 0), 0, false, false);
  EXPECT_THAT(Positions(line_.fwd()),
              ElementsAre(glm::vec2(1, 1), glm::vec2(1, 2), glm::vec2(1, 1), glm::vec2(1, 2)));
  EXPECT_THAT(Positions(line_.back()), ElementsAre(glm::vec2(-1, -1), glm::vec2(-1, -1)));
}

TEST_F(FatLineWithRecorder, DistanceFilterAndForce) {
  // The minimum distance is 10. (3, 4) lies 5 away and is refused unless forced; (6, 8) lies
  // exactly 10 away and passes, since the comparison is strict. (0.0003, 0.0004) lies 0.0005 away,
  // under the 0.001 limit, so it is replaced by the last point plus 0.001 * 10 on x, and its own y
  // offset is lost.
  struct Case {
    const char* name;
    glm::vec2 second;
    bool force;
    bool accepted;
    glm::vec2 stored;  // position of the second point when accepted
  } cases[] = {
      {"nearer than min_dist, no force", {3, 4}, false, false, {}},
      {"at min_dist", {6, 8}, false, true, {6, 8}},
      {"nearer with force keeps its place", {3, 4}, true, true, {3, 4}},
      {"almost on top with force moves along +x", {0.0003f, 0.0004f}, true, true, {0.01f, 0}},
      {"on top with force moves along +x", {0, 0}, true, true, {0.01f, 0}},
  };
  for (const auto& c : cases) {
    line_.ClearSides();
    line_.set_min_dist(10);
    ASSERT_TRUE(line_.Extrude(V(0, 0), 1.0, false, true));
    vertex second = V(c.second.x, c.second.y);
    second.color = glm::vec4(0.5f);
    EXPECT_EQ(line_.Extrude(second, 2.0, c.force, true), c.accepted) << c.name;
    // The vertex of every call is remembered as given, before any shift.
    EXPECT_EQ(line_.last_vertex().position, c.second) << c.name;
    EXPECT_EQ(line_.last_vertex().color, glm::vec4(0.5f)) << c.name;
    if (c.accepted) {
      ASSERT_EQ(line_.pts().size(), 2u) << c.name;
      EXPECT_NEAR(line_.pts()[1].position().x, c.stored.x, 1e-7) << c.name;
      EXPECT_NEAR(line_.pts()[1].position().y, c.stored.y, 1e-7) << c.name;
      EXPECT_EQ(line_.last_time(), 2.0) << c.name;
    } else {
      // A refusal for distance leaves both the points and the accepted time of the first call,
      // 1.0, in place.
      EXPECT_EQ(line_.pts().size(), 1u) << c.name;
      EXPECT_EQ(line_.last_time(), 1.0) << c.name;
    }
  }
}

TEST_F(FatLineWithRecorder, DiscardKeepsTheLineButTakesTheTime) {
  line_.Extrude(V(0, 0), 1, false, false);
  line_.Extrude(V(5, 0), 2, false, false);
  tip_->discard = true;
  log_.calls.clear();
  EXPECT_FALSE(line_.Extrude(V(6, 0), 3, false, false));
  // ShouldRestart is missing from the log because a discard returns before it is asked.
  EXPECT_THAT(log_.calls, ElementsAre("ShouldDiscard"));
  EXPECT_EQ(line_.pts().size(), 2u);
  // The time moves to 3 although the point was dropped: Extrude stores it after the distance
  // filter but before asking the tip model.
  EXPECT_EQ(line_.last_time(), 3);
  EXPECT_EQ(line_.last_vertex().position, glm::vec2(6, 0));
}

TEST_F(FatLineWithRecorder, RestartKeepsOnlyTheNewPointAndTheEndCap) {
  tip_->start_cap = {V(1, 1), V(2, 2), V(3, 3)};
  tip_->turn_forward = {V(7, 7)};
  tip_->end_cap = {V(9, 9)};
  for (float x : {0.0f, 10.0f, 20.0f}) line_.Extrude(V(x, 0), 0, false, false);
  line_.BuildEndCap();
  // By now every list has content, so the empty checks below prove that the restart cleared them.
  // The end cap keeps its vertex, because only BuildEndCap and ClearSides empty that list.
  tip_->restart = true;
  EXPECT_TRUE(line_.Extrude(V(30, 0), 0, false, false));
  ASSERT_EQ(line_.pts().size(), 1u);
  EXPECT_EQ(line_.pts()[0].position(), glm::vec2(30, 0));
  EXPECT_TRUE(line_.fwd().empty());
  EXPECT_TRUE(line_.back().empty());
  EXPECT_TRUE(line_.start_cap().empty());
  EXPECT_THAT(Positions(line_.end_cap()), ElementsAre(glm::vec2(9, 9)));
  // The next point starts the line again.
  tip_->restart = false;
  log_.calls.clear();
  line_.Extrude(V(40, 0), 0, false, false);
  // With a single point left after the restart, the next one counts as the second point again and
  // gets a start cap, not a turn.
  EXPECT_EQ(log_.calls.back(), "StartCap");
}

TEST_F(FatLineWithRecorder, PointsCarryTheCurrentSettings) {
  // Each setting gets a different value, so a mix-up between two fields of the stored point would
  // show.
  line_.set_radius(glm::vec2(3, 1));
  line_.set_pressure(0.25f);
  line_.set_tilt(0.5f);
  line_.set_orientation(1.5f);
  vertex v = V(2, 3);
  v.color = glm::vec4(1, 0, 0, 1);
  line_.Extrude(v, 7.5, false, false);
  const FatLinePoint& p = line_.pts()[0];
  EXPECT_EQ(p.vertex.position, glm::vec2(2, 3));
  EXPECT_EQ(p.vertex.color, glm::vec4(1, 0, 0, 1));
  EXPECT_EQ(p.radius, glm::vec2(3, 1));
  EXPECT_EQ(p.time, 7.5);
  EXPECT_EQ(p.pressure, 0.25f);
  EXPECT_EQ(p.tilt, 0.5f);
  EXPECT_EQ(p.orientation, 1.5f);
}

// The modifier sees the latest input, not the point at which the vertex lies, and
// the list it is about to join without the vertex; cap vertices pass in the order
// back, start cap, forward.
TEST_F(FatLineWithRecorder, ModifierSeesTheLatestInputBeforeTheAppend) {
  // Keeps the address and the size of the target list at the moment of the call. The address can
  // be compared later because the line's accessors return references to the lists themselves.
  struct Seen {
    glm::vec2 last_input;
    float radius;
    double time;
    float pressure;
    glm::vec2 v;
    const std::vector<vertex>* side;
    size_t side_size;
  };
  std::vector<Seen> seen;
  line_.set_vertex_modifier([&seen](const vertex& last, float radius, double time,
                                    float pressure, vertex* v, std::vector<vertex>* side) {
    seen.push_back({last.position, radius, time, pressure, v->position, side, side->size()});
    v->color = glm::vec4(0, 1, 0, 1);
  });
  tip_->start_cap = {V(1, 1), V(2, 2), V(3, 3)};
  line_.set_radius(glm::vec2(4, 2));
  line_.set_pressure(0.75f);
  line_.Extrude(V(0, 0), 1, false, false);
  // The radius changes between the two points. The cap is built during the second Extrude, so each
  // call should report 6, not the 4 stored with the first point.
  line_.set_radius(glm::vec2(6, 2));
  line_.Extrude(V(5, 0), 2, false, false);
  // Three cap vertices make four calls, since the last one enters both the start cap and the
  // forward side.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].side, &line_.back());
  EXPECT_EQ(seen[1].side, &line_.start_cap());
  EXPECT_EQ(seen[2].side, &line_.start_cap());
  EXPECT_EQ(seen[3].side, &line_.fwd());
  // The second start cap vertex arrives while the list holds just the first, which shows that the
  // modifier runs before the append.
  EXPECT_EQ(seen[2].side_size, 1u);
  for (const Seen& s : seen) {
    EXPECT_EQ(s.last_input, glm::vec2(5, 0));
    EXPECT_EQ(s.radius, 6);
    EXPECT_EQ(s.time, 2);
    EXPECT_EQ(s.pressure, 0.75f);
  }
  for (const auto* list : {&line_.back(), &line_.start_cap(), &line_.fwd()}) {
    for (const vertex& v : *list) EXPECT_EQ(v.color, glm::vec4(0, 1, 0, 1));
  }
}

TEST_F(FatLineWithRecorder, SimplifyRunsOnBothSidesWhenAsked) {
  // Each turn adds a point on a straight line to each side.
  for (bool simplify : {false, true}) {
    line_.ClearSides();
    for (int i = 0; i < 6; ++i) {
      tip_->turn_forward = {V(i, 1)};
      tip_->turn_backward = {V(i, -1)};
      line_.Extrude(V(10.0f * i, 0), 0, false, simplify);
    }
    // Six points give four turns, with x running from 2 to 5 on each side. Simplifying after every
    // point drops the middle vertex as soon as there are three, so the side goes {2, 3}, {2, 4},
    // {2, 5} and ends with two vertices; without it all four remain.
    EXPECT_EQ(line_.fwd().size(), simplify ? 2u : 4u);
    EXPECT_EQ(line_.back().size(), simplify ? 2u : 4u);
  }
}

TEST_F(FatLineWithRecorder, ClearSidesKeepsSettingsAndResetsStylusAndModel) {
  line_.set_min_dist(2);
  line_.set_radius(glm::vec2(5, 6));
  line_.set_arc_segments(40);
  line_.set_pressure(0.5f);
  line_.set_tilt(0.3f);
  line_.set_orientation(0.2f);
  line_.set_vertex_modifier([](const vertex&, float, double, float, vertex*,
                               std::vector<vertex>*) {});
  tip_->start_cap = {V(1, 1), V(2, 2)};
  tip_->end_cap = {V(3, 3)};
  line_.Extrude(V(0, 0), 1, false, false);
  line_.Extrude(V(5, 0), 2, false, false);
  line_.BuildEndCap();
  // Emptied here so that the check below sees just what ClearSides itself calls.
  log_.calls.clear();
  line_.ClearSides();
  EXPECT_THAT(log_.calls, ElementsAre("Reset"));
  EXPECT_TRUE(line_.pts().empty() && line_.fwd().empty() && line_.back().empty() &&
              line_.start_cap().empty() && line_.end_cap().empty());
  EXPECT_GE(line_.pts().capacity(), 500u);
  EXPECT_EQ(line_.min_dist(), 2);
  EXPECT_EQ(line_.radius(), glm::vec2(5, 6));
  EXPECT_EQ(line_.arc_segments(), 40);
  EXPECT_TRUE(line_.vertex_modifier());
  // The same address shows that the model was reset in place and not replaced.
  EXPECT_EQ(&line_.tip_model(), tip_);
  EXPECT_EQ(line_.pressure(), -1);
  EXPECT_EQ(line_.tilt(), 0);
  EXPECT_EQ(line_.orientation(), 0);
  // ClearSides leaves the last time and the last input vertex alone, so both still describe the
  // stroke before it.
  EXPECT_EQ(line_.last_time(), 2);
  EXPECT_EQ(line_.last_vertex().position, glm::vec2(5, 0));
}

TEST_F(FatLineWithRecorder, EndCapOfOnePointIsACircleAndOfMoreTheTipModels) {
  // The two radius components differ on purpose: the circle of a single point must use x, 2, and
  // ignore y, 9.
  line_.set_radius(glm::vec2(2, 9));
  line_.Extrude(V(10, 10), 0, false, false);
  line_.BuildEndCap();
  ASSERT_EQ(line_.end_cap().size(), 20u);
  EXPECT_NEAR(line_.end_cap()[0].position.x, 12, 1e-5);
  EXPECT_NEAR(line_.end_cap()[0].position.y, 10, 1e-5);
  EXPECT_LT(line_.end_cap()[1].position.y, 10);  // from 0 towards -2pi: clockwise
  for (const vertex& v : line_.end_cap()) {
    EXPECT_NEAR(glm::length(v.position - glm::vec2(10, 10)), 2, 1e-5);
  }
  // The circle is built without the tip model, so nothing is logged for the single point.
  EXPECT_TRUE(log_.calls.empty());

  tip_->end_cap = {V(1, 2), V(3, 4)};
  line_.Extrude(V(20, 10), 0, false, false);
  line_.Extrude(V(30, 10), 0, false, false);
  line_.BuildEndCap();
  EXPECT_EQ(log_.calls.back(), "EndCap");
  // There are three points by now, and the cap is asked for with the last two of them, not the
  // first two.
  EXPECT_THAT(log_.call_points.back(), ElementsAre(glm::vec2(20, 10), glm::vec2(30, 10)));
  EXPECT_THAT(Positions(line_.end_cap()), ElementsAre(glm::vec2(1, 2), glm::vec2(3, 4)));
  // A second call replaces the first.
  tip_->end_cap = {V(5, 6)};
  line_.BuildEndCap();
  EXPECT_THAT(Positions(line_.end_cap()), ElementsAre(glm::vec2(5, 6)));
}

// A straight stroke of constant radius: every side vertex of the round and square
// tips lies exactly one radius from the centre line, and the simplification keeps
// the straight sides short. The chisel tip has no start cap; its sides come from the
// turns, offset from the nib corners by the corner radius.
TEST(FatLineTest, StraightStrokeSidesSitOneRadiusOff) {
  struct Case {
    int tip;
    float fwd_y, back_y;
    bool start_cap;
  } cases[] = {
      {1, 4, -4, true},
      {2, 4, -4, true},
      {3, 2 * 4 + 0.5f, -0.5f, false},  // nib pointing up (+y), corner radius 0.5
  };
  for (const auto& c : cases) {
    FatLine line(glm::vec2(4, 0.5f), 20, c.tip);
    line.set_min_dist(1);
    // 41 points, 3 apart and so beyond the minimum distance of 1, are all accepted. Radius and
    // orientation are set before each Extrude because a point takes its copy of them there.
    for (int i = 0; i <= 40; ++i) {
      line.set_radius(glm::vec2(4, 0.5f));
      line.set_orientation(1.5707964f);
      line.Extrude(V(3.0f * i, 0), i / 120.0, false, true);
    }
    EXPECT_EQ(line.pts().size(), 41u) << c.tip;
    EXPECT_EQ(line.start_cap().empty(), !c.start_cap) << c.tip;
    ASSERT_FALSE(line.fwd().empty()) << c.tip;
    ASSERT_FALSE(line.back().empty()) << c.tip;
    // Simplification after every point is what keeps these counts low; a straight side otherwise
    // grows with each turn.
    EXPECT_LE(line.fwd().size(), 4u) << c.tip;
    EXPECT_LE(line.back().size(), 4u) << c.tip;
    for (const vertex& v : line.fwd()) EXPECT_NEAR(v.position.y, c.fwd_y, 4e-4) << c.tip;
    for (const vertex& v : line.back()) EXPECT_NEAR(v.position.y, c.back_y, 4e-4) << c.tip;
  }
}

// The numbers in the expected messages are the check-line constants from fat_line.cc, not the
// places where the checks now stand, so changing one of those constants means changing the text
// here too.
TEST(FatLineDeathTest, ContractChecksAreFatal) {
  EXPECT_FATAL(FatLine().BuildEndCap(),
               ::corvane::testing::Literal(
                   "expected !pts_.empty() in BuildEndCap at fat_line.cc:144"));
  // Two points are one short of the three that a turn needs.
  EXPECT_FATAL(
      {
        FatLine line;
        line.Extrude(V(0, 0), 0, false, false);
        line.Extrude(V(5, 0), 0, false, false);
        line.ExtendLine();
      },
      ::corvane::testing::Literal("expected n_points >= 3 in ExtendLine at fat_line.cc:307"));
  EXPECT_FATAL(
      {
        FatLine line;
        line.Extrude(V(0, 0), 0, false, false);
        line.BuildStartCap();
      },
      ::corvane::testing::Literal(
          "expected pts_.size() >= 2 in BuildStartCap at fat_line.cc:286"));
  // The source line needs two points so that it has sides; otherwise the call would return false
  // before reaching a check. The target has two points as well, and of the three checks the one on
  // fwd_ comes first, so it is the one reported.
  EXPECT_FATAL(
      {
        FatLine other;
        other.Extrude(V(0, 0), 0, false, false);
        other.Extrude(V(5, 0), 0, false, false);
        FatLine line;
        line.Extrude(V(0, 0), 0, false, false);
        line.Extrude(V(5, 0), 0, false, false);
        line.SetStartCapToLineBack(other);
      },
      ::corvane::testing::Literal(
          "expected fwd_.empty() in SetStartCapToLineBack at fat_line.cc:193"));
  EXPECT_FATAL(FatLine(glm::vec2(1, 1), 20, 7),
               ::corvane::testing::Literal(
                   "expected false in CreateTipModel at tip_model_factory.cc:21"));
}

// Three-point lines of the round tip to continue from.
FatLine ThreePointLine() {
  FatLine line;
  line.set_radius(glm::vec2(2, 2));
  line.set_pressure(0.4f);
  line.set_tilt(0.1f);
  line.set_orientation(0.7f);
  line.Extrude(V(0, 0), 1, false, false);
  line.Extrude(V(10, 0), 2, false, false);
  // Changes the radius for the last point alone, so a test can tell that a continuation takes 3
  // from the shared point and not the earlier 2.
  line.set_radius(glm::vec2(3, 3));
  line.Extrude(V(20, 5), 3, false, false);
  return line;
}

TEST(FatLineContinuationTest, RefusesALineWithAnEmptyListAndChangesNothing) {
  FatLine one_point;
  // Sides first appear with the second point, so this line has a point to offer but no side ends
  // to continue from.
  one_point.Extrude(V(0, 0), 0, false, false);  // points, but no sides
  FatLine empty;
  for (const FatLine* other : {&one_point, &empty}) {
    FatLine line;
    // A radius unlike the default lets the check below notice if a refused continuation had copied
    // the other line's settings.
    line.set_radius(glm::vec2(7, 7));
    EXPECT_FALSE(line.SetStartCapToLineBack(*other));
    EXPECT_TRUE(line.pts().empty() && line.fwd().empty() && line.back().empty());
    EXPECT_FALSE(line.start_from_line_back());
    EXPECT_EQ(line.radius(), glm::vec2(7, 7));
  }
}

TEST(FatLineContinuationTest, StartsAtTheOtherLinesBackAndJoinsWithATurn) {
  const FatLine other = ThreePointLine();
  FatLine line;
  line.set_min_dist(0.5f);
  // Segment count and minimum distance are not taken from the other line; the checks further down
  // expect 30 and 0.5 to remain.
  line.set_arc_segments(30);
  int modified = 0;
  line.set_vertex_modifier(
      [&modified](const vertex&, float, double, float, vertex* v, std::vector<vertex>*) {
        ++modified;
        v->color = glm::vec4(1);
      });
  ASSERT_TRUE(line.SetStartCapToLineBack(other));
  EXPECT_EQ(modified, 0);  // the copied side ends bypass the modifier
  ASSERT_EQ(line.pts().size(), 1u);
  EXPECT_EQ(line.pts()[0].position(), glm::vec2(20, 5));
  EXPECT_EQ(line.pts()[0].time, 3);
  EXPECT_EQ(line.radius(), glm::vec2(3, 3));
  EXPECT_EQ(line.pressure(), 0.4f);
  EXPECT_EQ(line.tilt(), 0.1f);
  EXPECT_EQ(line.orientation(), 0.7f);
  EXPECT_EQ(line.min_dist(), 0.5f);
  EXPECT_EQ(line.arc_segments(), 30);
  // The second-to-last point of the source is kept as the start of the joining turn, because the
  // new line holds just the shared point (20, 5).
  EXPECT_EQ(line.line_back_point().position(), glm::vec2(10, 0));
  ASSERT_EQ(line.fwd().size(), 1u);
  ASSERT_EQ(line.back().size(), 1u);
  EXPECT_EQ(line.fwd()[0].position, other.fwd().back().position);
  EXPECT_EQ(line.back()[0].position, other.back().back().position);
  EXPECT_TRUE(line.start_cap().empty());

  // The next point makes the turn at (20, 5) from (10, 0), exactly as the other line
  // would have made it, and no start cap.
  FatLine reference = other;
  // The copy brought over the source's 20 segments, so it needs 30 as well for the two turns to
  // match vertex for vertex.
  reference.set_arc_segments(30);
  reference.Extrude(V(30, 5), 4, false, false);
  line.Extrude(V(30, 5), 4, false, false);
  EXPECT_TRUE(line.start_cap().empty());
  // The new line holds the one copied side end plus the vertices of the turn, and the reference
  // gained that same number of vertices. Index i here therefore matches index other.fwd().size() -
  // 1 + i there: i = 1 is the first vertex that the turn added to each.
  ASSERT_EQ(line.fwd().size(), 1u + (reference.fwd().size() - other.fwd().size()));
  for (size_t i = 1; i < line.fwd().size(); ++i) {
    EXPECT_EQ(line.fwd()[i].position, reference.fwd()[other.fwd().size() - 1 + i].position);
  }
  EXPECT_GT(modified, 0);
}

// A line that was itself just continued holds one point; continuing from it uses that
// point as the point before the shared one.
TEST(FatLineContinuationTest, FromAOnePointContinuationUsesThatPoint) {
  const FatLine first = ThreePointLine();
  FatLine second;
  // This succeeds although second ends up with one point, because the copied side ends leave
  // neither of its sides empty.
  ASSERT_TRUE(second.SetStartCapToLineBack(first));
  FatLine third;
  ASSERT_TRUE(third.SetStartCapToLineBack(second));
  // The point before the join and the join itself are now both (20, 5), so the turn starts from a
  // segment of zero length. The finite check below guards against a division by that length ending
  // up in the outline.
  EXPECT_EQ(third.line_back_point().position(), glm::vec2(20, 5));
  EXPECT_TRUE(third.Extrude(V(30, 5), 4, false, true));
  for (const vertex& v : third.fwd()) EXPECT_TRUE(std::isfinite(v.position.x));
}

TEST(FatLineContinuationTest, RestartKeepsTheContinuation) {
  const FatLine other = ThreePointLine();
  FatLine line;
  ASSERT_TRUE(line.SetStartCapToLineBack(other));
  // A circle of radius 100 at (21, 5) contains the one of radius 3 at (20, 5), whose farthest edge
  // is just 4 away.
  line.set_radius(glm::vec2(100, 100));
  line.Extrude(V(21, 5), 4, false, false);  // swallows the first circle: restart
  ASSERT_EQ(line.pts().size(), 1u);
  EXPECT_TRUE(line.start_from_line_back());
  line.set_radius(glm::vec2(3, 3));
  // 179 away from the remaining point and so outside its circle of radius 100, which makes this an
  // ordinary second point. It joins with a turn because the restart kept the continuation flag,
  // hence the empty start cap.
  line.Extrude(V(200, 5), 5, false, false);
  EXPECT_TRUE(line.start_cap().empty());
}

TEST(FatLineCopyTest, CopiesListsAndSettingsButNotTheNibState) {
  FatLine source(glm::vec2(2, 0.5f), 20, 3);
  source.set_min_dist(0.25f);
  source.set_orientation(0.8f);
  // Six points run the chisel model through several turns, so the source's nib has state that
  // could be copied by mistake.
  for (int i = 0; i < 6; ++i) source.Extrude(V(10.0f * i, 0), i, false, false);
  source.BuildEndCap();

  FatLine copy(source);
  EXPECT_EQ(copy.tip_type(), 3);
  EXPECT_NE(&copy.tip_model(), &source.tip_model());
  EXPECT_EQ(copy.min_dist(), 0.25f);
  EXPECT_EQ(copy.orientation(), 0.8f);
  EXPECT_EQ(copy.last_time(), source.last_time());
  EXPECT_EQ(Positions(copy.fwd()), Positions(source.fwd()));
  EXPECT_EQ(Positions(copy.back()), Positions(source.back()));
  EXPECT_EQ(copy.pts().size(), source.pts().size());
  // The cast relies on the copy having tip type 3, as checked above. A radius of -1 in the slot
  // shows that the copy's nib has not taken part in a stroke.
  const auto& nib = static_cast<const ChiselTipModel&>(copy.tip_model());
  EXPECT_EQ(nib.left_track().trail.slots[0].radius, -1);

  // Assignment keeps the destination's model when the type matches.
  FatLine dest(glm::vec2(1, 1), 20, 3);
  const TipModel* own = &dest.tip_model();
  dest = source;
  EXPECT_EQ(&dest.tip_model(), own);
  // Here the types differ, 1 against 3, so the assignment has to replace the model.
  FatLine round;
  round = source;
  EXPECT_EQ(round.tip_type(), 3);

  // Self-assignment leaves the lists as they are.
  const auto fwd = Positions(source.fwd());
  // Both names refer to one object, so the assignment skips its list copies and keeps the tip
  // model, whose type matches itself.
  FatLine& alias = source;
  source = alias;
  EXPECT_EQ(Positions(source.fwd()), fwd);
}

TEST(SimplifyTest, ReducesOnlyTheTrailingWindow) {
  const FatLine::SimplifyParams params;  // window 15, tolerance 0.1
  // Distances are measured from the line through the end vertices. The collinear middle is 0 away
  // and is dropped; the bend is 1 away, far over the tolerance of 0.1, and stays. Two vertices are
  // below the three that a reduction needs.
  struct Case {
    const char* name;
    std::vector<glm::vec2> in;
    std::vector<glm::vec2> out;
  } cases[] = {
      {"two vertices stay", {{0, 0}, {1, 0}}, {{0, 0}, {1, 0}}},
      {"collinear middle goes", {{0, 0}, {1, 0}, {2, 0}}, {{0, 0}, {2, 0}}},
      {"bend stays", {{0, 0}, {1, 1}, {2, 0}}, {{0, 0}, {1, 1}, {2, 0}}},
  };
  for (const auto& c : cases) {
    std::vector<vertex> side;
    for (glm::vec2 p : c.in) side.push_back(vertex(p));
    FatLine::Simplify(params, &side);
    EXPECT_THAT(Positions(side), ElementsAreArray(c.out)) << c.name;
  }
  // 20 collinear vertices: only the last 15 are looked at, so the first 5 stay.
  std::vector<vertex> side;
  for (int i = 0; i < 20; ++i) {
    vertex v(static_cast<float>(i), 0);
    // The colour repeats the index, so a vertex that is moved forward can be recognised by more
    // than its position.
    v.color = glm::vec4(static_cast<float>(i));
    side.push_back(v);
  }
  FatLine::Simplify(params, &side);
  // Five untouched vertices plus the two ends of the window, 5 and 19, make seven.
  ASSERT_EQ(side.size(), 7u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(side[i].position.x, i);
  EXPECT_EQ(side[5].position.x, 5);
  EXPECT_EQ(side[6].position.x, 19);
  EXPECT_EQ(side[6].color, glm::vec4(19));  // kept vertices keep every field
}

TEST(LinesToOutlineTest, JoinsTheChainInRingOrder) {
  // An empty chain has no first line to take a camera from, so it has to return before front() is
  // used.
  EXPECT_TRUE(LinesToOutline({}, glm::mat4(1)).empty());

  // Lines with hand-made lists, through recorders that emit fixed vertices.
  RecordingTipModel::Log log;
  std::vector<FatLine> lines(3);
  for (int i = 0; i < 3; ++i) {
    auto model = std::make_unique<RecordingTipModel>(&log);
    // The hundreds of each x tell the line and the units tell the vertex: 204 is the forward turn
    // vertex of the second line. Three points per line give one start cap and one turn.
    const float b = 100.0f * (i + 1);
    model->start_cap = {V(b + 1, 0), V(b + 2, 0), V(b + 3, 0)};
    model->turn_forward = {V(b + 4, 0)};
    model->turn_backward = {V(b + 5, 0)};
    model->end_cap = {V(b + 6, 0), V(b + 7, 0)};
    lines[i].SetTipModelForTesting(std::move(model));
    for (int k = 0; k < 3; ++k) lines[i].Extrude(V(10.0f * k, 0), 0, false, false);
    lines[i].BuildEndCap();
  }
  // Every vertex goes through the first line's camera.
  Camera first_camera;
  first_camera.Scale(2, glm::vec2(10, 20));
  first_camera.Translate(glm::vec2(30, -40));
  lines[0].set_camera(first_camera);
  // The later lines get a different camera, so any position converted with a line's own camera
  // would miss the expected value.
  Camera other_camera;
  other_camera.Translate(glm::vec2(-300, 70));
  lines[1].set_camera(other_camera);
  lines[2].set_camera(other_camera);
  // Line i: start cap [b+2, b+3], fwd [b+3, b+4], end cap [b+6, b+7], back [b+1, b+5].
  const glm::mat4 m = glm::translate(glm::mat4(1), glm::vec3(1, 2, 0)) *
                      glm::scale(glm::mat4(1), glm::vec3(2, 3, 1));
  const Camera& camera = first_camera;
  // Repeats the expected mapping by hand: the matrix scales first and then translates, so x
  // becomes 2x + 1 and y becomes 3y + 2 after the conversion to world.
  auto mapped = [&](float x) {
    const glm::vec2 w = camera.ConvertPoint(glm::vec2(x, 0), CoordType::kScreenPosition,
                                            CoordType::kWorldPosition);
    return glm::vec2(2 * w.x + 1, 3 * w.y + 2);
  };
  std::vector<glm::vec2> expected_one;
  // Start cap 102, 103, forward 103, 104, end cap 106, 107, then the backward side 101, 105 in
  // reverse. 103 appears twice because the last start cap vertex also opens the forward side.
  for (float x : {102, 103, 103, 104, 106, 107, 105, 101}) expected_one.push_back(mapped(x));
  EXPECT_THAT(LinesToOutline({lines[0]}, m), ElementsAreArray(expected_one));

  std::vector<glm::vec2> expected_three;
  // Of the caps, only the first line's start and the last line's end appear; 202 and 206, for
  // example, must be absent. The three forward sides run first to last and the backward sides last
  // to first, which gives 2 + 6 + 2 + 6 = 16 points.
  for (float x : {102, 103, 103, 104, 203, 204, 303, 304, 306, 307, 305, 301, 205, 201, 105,
                  101}) {
    expected_three.push_back(mapped(x));
  }
  EXPECT_THAT(LinesToOutline(lines, m), ElementsAreArray(expected_three));
}

}  // namespace
}  // namespace corvane
