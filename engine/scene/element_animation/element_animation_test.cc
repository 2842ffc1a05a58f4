/*
 * Runs element animations against a real scene graph and checks every mutation they cause. A test
 * adds elements, starts a message and then calls FrameAt with rising times; each call returns the
 * mutations of that frame alone, as StepRecorder saw them. RecordingElementListener shows what
 * also reaches the host. A finished animation usually takes one more frame to leave its queue, so
 * tests add a short extra frame before they expect nothing to be running. The last test drives
 * ParallelAnimation directly, without a scene.
 */
#include "engine/scene/element_animation/element_animation.h"

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/public/host/public_events.h"
#include "engine/scene/element_animation/composite_animations.h"
#include "engine/scene/element_animation/element_animation_controller.h"
#include "engine/scene/frame_state/frame_state.h"
#include "engine/scene/graph/scene_graph.h"
#include "glm/gtc/matrix_transform.hpp"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "proto/animations.pb.h"
#include "test_support/fake_clock.h"
#include "test_support/fake_platform.h"
#include "test_support/fake_spatial_index.h"
#include "test_support/log_capture.h"
#include "test_support/recording_element_listener.h"
#include "test_support/recording_engine_listener.h"
#include "test_support/scene_builders.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// One mutation record as a scene-graph listener sees it.
struct Step {
  // The values are copied at the moment of the call, so later frames do not change what was
  // recorded.
  std::string uuid;
  ElementMutationType type;
  glm::vec4 color;
  glm::mat4 transform;
};

class StepRecorder : public SceneGraphListener {
 public:
  void OnElementAdded(SceneGraph*, ElementId) override {}
  void OnElementsRemoved(SceneGraph*, const std::vector<ElementId>&) override {}
  void OnElementsMutated(SceneGraph* graph,
                         const std::vector<ElementMutationInfo>& mutations) override {
    for (const ElementMutationInfo& m : mutations) {
      // The transform comes with the record, while the colour is asked of the graph during the
      // call.
      steps.push_back(
          Step{m.after.uuid, m.type, graph->GetColor(m.after.id), m.after.transform});
    }
    // Called after the records are stored, so the step that triggers the callback is still
    // counted.
    if (on_mutated) on_mutated();
  }

  std::vector<Step> TakeSteps() {
    std::vector<Step> out;
    // The swap leaves the recorder empty, ready for the next frame.
    out.swap(steps);
    return out;
  }

  std::vector<Step> steps;
  std::function<void()> on_mutated;
};

// Interpolated colours are floats with rounding errors, so they are compared with a tolerance; all
// four components are checked.
void ExpectColorNear(const glm::vec4& got, const glm::vec4& want) {
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 1e-5f) << "component " << i;
}

void ExpectMatrixNear(const glm::mat4& got, const glm::mat4& want) {
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) EXPECT_NEAR(got[c][r], want[c][r], 1e-4f) << c << "," << r;
  }
}

// A message with a colour part only. Tests combine parts by copying the scale part of a second
// message into it.
proto::ElementAnimation Color(const std::string& uuid, double duration, uint32_t rgba) {
  proto::ElementAnimation message;
  message.set_uuid(uuid);
  message.mutable_color_animation()->set_duration(duration);
  message.mutable_color_animation()->set_rgba(rgba);
  return message;
}

proto::ElementAnimation Scale(const std::string& uuid, double duration, float sx, float sy) {
  proto::ElementAnimation message;
  message.set_uuid(uuid);
  message.mutable_scale_animation()->set_duration(duration);
  message.mutable_scale_animation()->set_scale_x(sx);
  message.mutable_scale_animation()->set_scale_y(sy);
  return message;
}

// A scene graph without GL reporting to the public event hub, with frames driven by a
// fake clock as the update loop drives them.
class ElementAnimationTest : public ::testing::Test {
 protected:
  // Each object is built from the ones declared before it: the scene graph needs the hub, the
  // animation controller the frame state, and the element controller the animations.
  ElementAnimationTest()
      : hub_(std::make_shared<PublicEvents>()),
        host_(std::make_shared<testing::RecordingElementListener>()),
        factory_(std::make_shared<testing::FakeSpatialIndexFactory>()),
        scene_(std::make_shared<SceneGraph>(nullptr, hub_, factory_)),
        frame_state_(std::make_shared<FrameState>(
            std::make_shared<testing::FakePlatform>(),
            std::make_shared<testing::RecordingEngineListener>())),
        animations_(std::make_shared<AnimationController>(frame_state_)),
        controller_(std::make_shared<ElementAnimationController>(animations_)) {
    hub_->AddElementListener(host_.get());
    scene_->AddListener(&recorder_);
  }

  // An element in the scene whose index is `shape` in its own space.
  ElementId Add(const std::string& uuid, const rect& shape = rect(0, 0, 2, 2),
                const glm::mat4& transform = glm::mat4(1.0f)) {
    ElementId id;
    EXPECT_TRUE(scene_->GetNextPolyId(uuid, &id));
    // The extent is given in the element's own space and decides the bounds, hence the centre that
    // a scale keeps fixed.
    factory_->SetShape(id, shape);
    scene_->AddStroke(testing::MakeLine(id, {1.0f}, transform),
                      testing::MakeSerialized(uuid, id), ElementId());
    // Forgets the report of the addition itself, so only what comes after the setup remains.
    host_->added.clear();
    return id;
  }

  void Start(const proto::ElementAnimation& message) {
    StartElementAnimation(message, scene_, controller_);
  }

  // Runs the animations of one frame at `seconds` after the clock's start.
  std::vector<Step> FrameAt(double seconds) {
    clock_.SetTime(kStart + seconds);
    // The frame state gets the new time before the animations are updated, as they take their time
    // from it.
    frame_state_->FrameStart(clock_.CurrentTime());
    animations_->UpdateAnimations();
    return recorder_.TakeSteps();
  }

  // A large start value on purpose makes times demanding: doubles near it are less than a
  // microsecond apart, but floats are 512 apart, so times narrowed to float would break the
  // half-way checks.
  static constexpr double kStart = 4294967296.0;
  testing::FakeClock clock_;
  std::shared_ptr<PublicEvents> hub_;
  std::shared_ptr<testing::RecordingElementListener> host_;
  std::shared_ptr<testing::FakeSpatialIndexFactory> factory_;
  std::shared_ptr<SceneGraph> scene_;
  StepRecorder recorder_;
  std::shared_ptr<FrameState> frame_state_;
  std::shared_ptr<AnimationController> animations_;
  std::shared_ptr<ElementAnimationController> controller_;
};

TEST_F(ElementAnimationTest, ColourAndScaleRunToTheirEndThenStop) {
  const ElementId id = Add("a");
  const glm::vec4 start = scene_->GetColor(id);
  // Red 255, alpha 128: premultiplied to (0.502, 0, 0, 0.502).
  proto::ElementAnimation message = Color("a", 1.0, 0xFF000080);
  *message.mutable_scale_animation() = Scale("a", 1.0, 2, 3).scale_animation();
  // Both parts are in one link, so they become children of the same ParallelAnimation and run in
  // the same frames.
  Start(message);
  const glm::vec4 target(128 / 255.0f, 0, 0, 128 / 255.0f);
  // About the centre (1, 1) of the element's bounds.
  const glm::mat4 end(glm::vec4(2, 0, 0, 0), glm::vec4(0, 3, 0, 0), glm::vec4(0, 0, 1, 0),
                      glm::vec4(-1, -2, 0, 1));
  // The lock is held from the moment of queueing, before the first frame has run.
  EXPECT_TRUE(animations_->HoldsFramerateLock());

  std::vector<Step> steps = FrameAt(0);  // Progress 0.
  ASSERT_EQ(steps.size(), 2u);
  // The colour comes first because it was added to the parallel animation first.
  EXPECT_EQ(steps[0].type, kColor);
  ExpectColorNear(steps[0].color, start);
  EXPECT_EQ(steps[1].type, kTransform);
  ExpectMatrixNear(steps[1].transform, glm::mat4(1.0f));

  steps = FrameAt(0.5);  // The smooth step is 0.5 half-way.
  ASSERT_EQ(steps.size(), 2u);
  ExpectColorNear(steps[0].color, start + (target - start) * 0.5f);
  // Matrices are interpolated entry by entry, so half-way is the plain mean of start and end.
  ExpectMatrixNear(steps[1].transform, (glm::mat4(1.0f) + end) * 0.5f);
  EXPECT_THAT(host_->mutated, IsEmpty());  // Intermediate steps stay inside.

  steps = FrameAt(1.0);  // Last step, then each completion.
  // Two records per part: the step at full progress and the completion that sets the target again.
  ASSERT_EQ(steps.size(), 4u);
  EXPECT_EQ(steps[0].type, kColor);
  EXPECT_EQ(steps[1].type, kColor);
  ExpectColorNear(steps[1].color, target);
  EXPECT_EQ(steps[2].type, kTransform);
  EXPECT_EQ(steps[3].type, kTransform);
  // Compared exactly, since the completion writes the end matrix itself and not an interpolated
  // one.
  EXPECT_EQ(steps[3].transform, end);
  // Only the scale's completion, with origin Engine, leaves the engine.
  ASSERT_EQ(host_->mutated.size(), 1u);
  EXPECT_EQ(host_->mutated[0].source.origin(), proto::SourceDetails::ENGINE);
  const proto::ElementMutation& reported = host_->mutated[0].mutation;
  ASSERT_EQ(reported.uuids_size(), 1);
  EXPECT_EQ(reported.uuids(0), "a");
  EXPECT_FLOAT_EQ(reported.transforms(0).scale_x(), 2);
  EXPECT_FLOAT_EQ(reported.transforms(0).scale_y(), 3);
  // The centre (1, 1) stays in place: 1 - 2 * 1 = -1 here and 1 - 3 * 1 = -2 for y.
  EXPECT_FLOAT_EQ(reported.transforms(0).tx(), -1);
  EXPECT_FLOAT_EQ(reported.transforms(0).ty(), -2);

  EXPECT_THAT(FrameAt(1.1), IsEmpty());  // Only removes the finished link.
  EXPECT_FALSE(animations_->HoldsFramerateLock());
  EXPECT_EQ(animations_->RunningCount(), 0u);
  // A later frame finds nothing left to run, and the host hears nothing more.
  EXPECT_THAT(FrameAt(2), IsEmpty());
  EXPECT_EQ(host_->mutated.size(), 1u);
}

TEST_F(ElementAnimationTest, ScaleKeepsTheWorldCentreOfARotatedElement) {
  // Rotation and shift together make the element's own axes and origin differ from those of the
  // world, so mixing up the two spaces would move the centre.
  const glm::mat4 m0 = glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(10, 5, 0)), 0.7f,
                                   glm::vec3(0, 0, 1));
  const ElementId id = Add("r", rect(0, 0, 4, 2), m0);
  // Taken before the animation starts, as the bounds change with it.
  const glm::vec2 centre = scene_->GetBounds({id}).Center();
  Start(Scale("r", 0.25, 0.5f, 3));
  // The first frame starts the animation's time and the second, a full duration later, ends it.
  FrameAt(0);
  FrameAt(0.25);
  const glm::mat4 end = scene_->GetElementMetadata(id).transform;
  // The centre in the element's own space. Sending this same point through the end transform must
  // give the old world position.
  const glm::vec4 p = glm::inverse(m0) * glm::vec4(centre, 0, 1);
  const glm::vec4 moved = end * p;
  EXPECT_NEAR(moved.x, centre.x, 1e-4f);
  EXPECT_NEAR(moved.y, centre.y, 1e-4f);
  // Along the element's own axes: its x axis shrinks, its y axis grows.
  EXPECT_NEAR(glm::length(glm::vec2(end[0])), 0.5f, 1e-5f);
  // The columns of the matrix are the images of the axes. The start is a rotation with columns of
  // length 1, so the lengths now are the factors themselves.
  EXPECT_NEAR(glm::length(glm::vec2(end[1])), 3.0f, 1e-5f);
}

TEST_F(ElementAnimationTest, ChainQueuesPerElement) {
  Add("a");
  Add("b");
  // a (colour), then b (colour), then a again (colour).
  proto::ElementAnimation chain = Color("a", 0.5, 0x00FF00FF);
  *chain.mutable_next_animation() = Color("b", 0.5, 0x0000FFFF);
  *chain.mutable_next_animation()->mutable_next_animation() = Color("a", 0.5, 0xFFFFFFFF);
  Start(chain);
  // Only the two links of a are counted; the link of b went to a queue of its own.
  EXPECT_EQ(controller_->QueuedCount(scene_->UuidToElementId("a")), 2u);

  auto uuids = [](const std::vector<Step>& steps) {
    std::vector<std::string> out;
    for (const Step& s : steps) out.push_back(s.uuid);
    return out;
  };
  // The link of b starts in the same frame as the first link of a.
  EXPECT_THAT(uuids(FrameAt(0)), ElementsAre("a", "b"));
  // Each element appears twice, once for the last step and once for the completion.
  EXPECT_THAT(uuids(FrameAt(0.5)), ElementsAre("a", "a", "b", "b"));
  EXPECT_THAT(uuids(FrameAt(0.6)), IsEmpty());  // Finished links are removed.
  // The second link of a starts from the first one's target.
  std::vector<Step> steps = FrameAt(0.7);
  // The second link of a waited for the first to be removed, so its time starts only with this
  // frame.
  ASSERT_THAT(uuids(steps), ElementsAre("a"));
  // Opaque green is the target of the first link: the start colour is read when a link begins and
  // not when it is queued.
  ExpectColorNear(steps[0].color, glm::vec4(0, 1, 0, 1));
  // The queue of b became empty in the frame before and is no longer registered.
  EXPECT_EQ(animations_->RunningCount(), 1u);
  // Started at 0.7 with a duration of 0.5, so it ends at 1.2.
  EXPECT_THAT(uuids(FrameAt(1.2)), ElementsAre("a", "a"));
  EXPECT_THAT(uuids(FrameAt(1.3)), IsEmpty());
  EXPECT_EQ(animations_->RunningCount(), 0u);
}

TEST_F(ElementAnimationTest, RefusedDurationsAreLoggedAndSkipped) {
  Add("a");
  // One of the two durations is bad in each case, so exactly one error is expected and one part
  // remains.
  struct Case {
    const char* name;
    double color_duration;
    double scale_duration;
  } cases[] = {
      {"colour 0", 0, 1},        {"colour -1", -1, 1},     {"colour NaN", kNaN, 1},
      {"colour +inf", kInf, 1},  {"scale NaN", 1, kNaN},   {"scale +inf", 1, kInf},
      {"scale -inf", 1, -kInf},
  };
  double t = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The scale factors are 1, so the element keeps its transform through the cases; its part
    // still reports steps.
    proto::ElementAnimation message = Color("a", c.color_duration, 0x00FF00FF);
    *message.mutable_scale_animation() = Scale("a", c.scale_duration, 1, 1).scale_animation();
    testing::LogCapture log;
    Start(message);
    EXPECT_THAT(log.Messages(orel::base::kError), ElementsAre("corrupted or negative duration"));
    std::vector<Step> steps = FrameAt(t);
    // One record for the one part left; its completion comes only in the frame after.
    ASSERT_EQ(steps.size(), 1u);
    // The other part still runs.
    EXPECT_EQ(steps[0].type, std::isfinite(c.color_duration) && c.color_duration > 0
                                 ? kColor
                                 : kTransform);
    // Run it out so that the next case starts on an idle element.
    FrameAt(t + 1);
    // The previous frame finished the animation, this one takes it out of the queue.
    FrameAt(t + 1.1);
    EXPECT_EQ(animations_->RunningCount(), 0u);
    // Later than the last frame of this case, so the clock keeps moving forward.
    t += 2;
  }
}

TEST_F(ElementAnimationTest, ScaleOfZeroDurationEndsInItsFirstFrame) {
  const ElementId id = Add("a");
  Start(Scale("a", 0, 2, 2));
  std::vector<Step> steps = FrameAt(0);
  // The step and the completion fall into the same frame.
  ASSERT_EQ(steps.size(), 2u);
  const glm::mat4 end = scene_->GetElementMetadata(id).transform;
  EXPECT_FLOAT_EQ(end[0][0], 2);
  // The centre (1, 1) stays fixed: 1 - 2 * 1 = -1.
  EXPECT_FLOAT_EQ(end[3][0], -1);
  // Only the completion is reported to the host; the step before it has an internal origin.
  ASSERT_EQ(host_->mutated.size(), 1u);
  EXPECT_THAT(FrameAt(0.01), IsEmpty());
  EXPECT_EQ(animations_->RunningCount(), 0u);
}

TEST_F(ElementAnimationTest, RefusedScalePartsLeaveTheRestRunning) {
  Add("a");
  ElementId pending;
  ASSERT_TRUE(scene_->GetNextPolyId("p", &pending));  // Known, not in the scene yet.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Each case has a good colour part and a scale part that is refused, for its factors or for its
  // element.
  struct Case {
    const char* name;
    std::string uuid;
    float sx, sy;
    bool absent;  // No factors in the message.
    const char* error;
  } cases[] = {
      {"factors absent", "a", 0, 0, true, "invalid scale factors"},
      {"x zero", "a", 0, 2, false, "invalid scale factors"},
      {"y NaN", "a", 2, nan, false, "invalid scale factors"},
      {"x infinite", "a", std::numeric_limits<float>::infinity(), 1, false,
       "invalid scale factors"},
      {"pending element", "p", 2, 2, false, "cannot animate unknown id"},
      {"unknown uuid", "nobody", 2, 2, false, "cannot animate unknown id"},
  };
  double t = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    proto::ElementAnimation message = Color(c.uuid, 0.5, 0x00FF00FF);
    *message.mutable_scale_animation() = Scale(c.uuid, 0.5, c.sx, c.sy).scale_animation();
    if (c.absent) {
      // Cleared fields read as the defaults of the message, and those are refused as well.
      message.mutable_scale_animation()->clear_scale_x();
      message.mutable_scale_animation()->clear_scale_y();
    }
    testing::LogCapture log;
    Start(message);
    const std::vector<std::string> errors = log.Messages(orel::base::kError);
    ASSERT_FALSE(errors.empty());
    // Only the last error is compared, so messages logged earlier for the same case do not matter.
    EXPECT_EQ(errors.back(), c.error);
    // The colour part is queued all the same and runs for its time.
    EXPECT_EQ(controller_->QueuedCount(scene_->UuidToElementId(c.uuid)), 1u);
    FrameAt(t);
    FrameAt(t + 0.5);
    // The colour lasts 0.5; this extra frame clears the queue, and the next case begins at t + 1.
    FrameAt(t + 0.6);
    EXPECT_EQ(animations_->RunningCount(), 0u);
    t += 1;
  }
  // The scale parts never ran, and colour changes are not reported here, so the host has seen no
  // mutation.
  EXPECT_THAT(host_->mutated, IsEmpty());
  // No refused scale left a trace on the element, whichever case it came from.
  EXPECT_EQ(scene_->GetElementMetadata(scene_->UuidToElementId("a")).transform,
            glm::mat4(1.0f));
}

TEST_F(ElementAnimationTest, EmptyLinkIsRegisteredForOneFrame) {
  Add("a");
  proto::ElementAnimation message;
  message.set_uuid("a");
  Start(message);
  // The queue holds a link without parts and so is not empty; that is enough to register it.
  EXPECT_EQ(animations_->RunningCount(), 1u);
  // The link counts as done from the start, so this frame only removes it, and with it the
  // framerate lock.
  EXPECT_THAT(FrameAt(0), IsEmpty());
  EXPECT_EQ(animations_->RunningCount(), 0u);
  EXPECT_FALSE(animations_->HoldsFramerateLock());
}

TEST_F(ElementAnimationTest, RemovingTheElementErasesItsQueue) {
  const ElementId a = Add("a");
  const ElementId b = Add("b");
  // Two separate messages for two elements, which gives two queues that do not depend on each
  // other.
  Start(Scale("a", 1, 2, 2));
  Start(Color("b", 1, 0x00FF00FF));
  FrameAt(0);
  EXPECT_EQ(controller_->QueueCount(), 2u);
  // Captured from before the removal on, so that a step for the missing element would show up as a
  // message.
  testing::LogCapture log;
  scene_->RemoveElements(a, SourceDetails::FromEngine());
  // The removal reached the controller as a listener, without a frame in between.
  EXPECT_EQ(controller_->QueueCount(), 1u);
  EXPECT_EQ(controller_->QueuedCount(a), 0u);
  // The rest runs on untouched; the removed element is not animated any more.
  std::vector<Step> steps = FrameAt(0.5);
  // A leftover step of the removed element would make this two.
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].uuid, "b");
  EXPECT_THAT(log.Messages(orel::base::kError), IsEmpty());
  EXPECT_THAT(log.Messages(orel::base::kWarning), IsEmpty());
  FrameAt(1);
  FrameAt(1.1);
  EXPECT_EQ(animations_->RunningCount(), 0u);
  // An idle queue keeps its entry in the map until its element is removed; only then does the
  // count drop to 0.
  scene_->RemoveElements(b, SourceDetails::FromEngine());
  EXPECT_EQ(controller_->QueueCount(), 0u);
}

TEST_F(ElementAnimationTest, ElementRemovedFromInsideItsOwnStep) {
  const ElementId a = Add("a");
  // Two links, so there is still something queued when the element disappears during the first.
  proto::ElementAnimation chain = Color("a", 1, 0x00FF00FF);
  *chain.mutable_next_animation() = Color("a", 1, 0xFF0000FF);
  Start(chain);
  // A scene listener removes the element while its animation is stepping it.
  recorder_.on_mutated = [&] {
    recorder_.on_mutated = nullptr;
    scene_->RemoveElements(a, SourceDetails::FromEngine());
  };
  // The one record is the step during which the removal happened.
  EXPECT_EQ(FrameAt(0).size(), 1u);
  EXPECT_EQ(controller_->QueueCount(), 0u);
  // The queue was taken off the animation controller even though it was in the middle of its step,
  // and the second link went with it.
  EXPECT_EQ(animations_->RunningCount(), 0u);
  EXPECT_THAT(FrameAt(0.5), IsEmpty());
  // A later animation of another element frees what was left behind.
  Add("b");
  Start(Color("b", 1, 0x00FF00FF));
  // Queueing for another element works as before, and only its own step is seen.
  EXPECT_EQ(FrameAt(0.6).size(), 1u);
}

TEST_F(ElementAnimationTest, SceneGraphDestroyedFirst) {
  Add("a");
  Start(Color("a", 1, 0x00FF00FF));
  // The closures hold the graph weakly, so nothing queued keeps it alive past this line.
  scene_.reset();  // Getters answer zero, setters and completions do nothing.
  FrameAt(0);
  // The animation runs its full time without a scene and then leaves its queue in the normal way.
  FrameAt(1);
  FrameAt(1.1);
  EXPECT_EQ(animations_->RunningCount(), 0u);
}

TEST(CompositeAnimationTest, ParallelStepsUnfinishedChildrenOnly) {
  // Finishes after a given number of updates and ignores the time, so the test can count steps
  // exactly.
  struct Counting : public Animation {
    explicit Counting(int frames) : frames_left(frames) {}
    bool IsDone() const override { return frames_left <= 0; }
    void UpdateImpl(double) override {
      --frames_left;
      ++updates;
    }
    int frames_left;
    int updates = 0;
  };
  ParallelAnimation parallel;
  EXPECT_TRUE(parallel.IsDone());  // No children.
  auto one = std::make_unique<Counting>(1);
  auto three = std::make_unique<Counting>(3);
  // The parallel animation takes ownership below; these pointers stay valid because it keeps
  // finished children too.
  Counting* one_ptr = one.get();
  Counting* three_ptr = three.get();
  int completions = 0;
  one->SetCallback([&] { ++completions; });
  parallel.Add(std::move(one));
  parallel.Add(std::move(three));
  // Five frames are more than either child needs, so an update after the end would raise the
  // counts.
  for (int frame = 0; frame < 5; ++frame) parallel.Update(frame);
  EXPECT_EQ(one_ptr->updates, 1);
  EXPECT_EQ(three_ptr->updates, 3);
  // The completion belongs to the single update that finished the child and is not repeated in
  // later frames.
  EXPECT_EQ(completions, 1);
  EXPECT_TRUE(parallel.IsDone());
}

}  // namespace
}  // namespace corvane
