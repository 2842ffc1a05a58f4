/*
 * Checks the particle emitter against a real particle manager and frame clock, without GL. Strokes
 * are emitted in batches, then the pending mesh is read vertex by vertex and compared with the
 * samples, and after Commit the manager's live meshes are examined. Since start times and sideways
 * speeds are random, the tests check ranges and not exact values.
 */
#include "engine/realtime/line_particle_emitter.h"

#include <cmath>
#include <memory>
#include <vector>

#include "engine/rendering/particle_manager.h"
#include "engine/scene/frame_state/frame_state.h"
#include "engine/util/random.h"
#include "gtest/gtest.h"
#include "test_support/fake_platform.h"
#include "test_support/recording_engine_listener.h"

namespace corvane {
namespace {

// The manager and the emitter are built from the members declared above them, so the declaration
// order matters. The emitter gets null GL resources, which makes Emit skip the upload.
class LineParticleEmitterTest : public ::testing::Test {
 protected:
  LineParticleEmitterTest()
      : frame_state_(std::make_shared<FrameState>(
            std::make_shared<testing::FakePlatform>(),
            std::make_shared<testing::RecordingEngineListener>())),
        manager_(std::make_shared<ParticleManager>(nullptr, frame_state_)),
        emitter_(manager_, frame_state_, nullptr) {
    // A fixed seed gives each test the same random sequence, so a failure can be repeated.
    SeedRandom(7);
  }

  static std::vector<ModeledInput> Samples(int n, double t0) {
    std::vector<ModeledInput> out;
    for (int i = 0; i < n; ++i) {
      ModeledInput s;
      s.position = glm::vec2(100 + 10 * i, 50);
      s.time = t0 + 0.01 * i;
      out.push_back(s);
    }
    return out;
  }

  std::shared_ptr<FrameState> frame_state_;
  std::shared_ptr<ParticleManager> manager_;
  LineParticleEmitter emitter_;
};

TEST_F(LineParticleEmitterTest, OneSquarePerSampleWithTimingsAndVelocity) {
  // The frame clock stands at 10 while the samples start at 5, so mixing up the two clocks would
  // show in the expiry.
  frame_state_->FrameStart(10.0);
  const glm::vec4 colour(0.2f, 0.4f, 0.6f, 1.0f);
  emitter_.Start(colour);
  emitter_.SetStartTime(10.0);
  const auto first = Samples(3, 5.0);
  // The second batch starts 0.5 s after the first; its offsets must still count from 5.0, giving
  // 0, 0.01, 0.02, 0.5 and 0.51 in all.
  const auto second = Samples(2, 5.5);
  emitter_.Emit(first);
  emitter_.Emit(second);
  // An empty batch must add nothing, so the counts below stay at five squares.
  emitter_.Emit({});
  const Mesh* mesh = emitter_.pending_mesh();
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->verts.size(), 5u * 4);
  EXPECT_EQ(mesh->idx.size(), 5u * 6);
  EXPECT_TRUE(mesh->shader_metadata.is_particle);
  EXPECT_EQ(mesh->shader_metadata.init_time, 10.0);

  // Squares are appended in sample order, so sample q owns the vertices 4q to 4q + 3.
  std::vector<ModeledInput> all = first;
  all.insert(all.end(), second.begin(), second.end());
  double latest_end = 0;
  for (size_t q = 0; q < all.size(); ++q) {
    SCOPED_TRACE(q);
    const double offset = all[q].time - 5.0;  // From the stroke's first sample.
    const vertex& v0 = mesh->verts[4 * q];
    for (int k = 0; k < 4; ++k) {
      const vertex& v = mesh->verts[4 * q + k];
      EXPECT_LE(std::abs(v.position.x - all[q].position.x), 5.0f + 1e-4f);
      EXPECT_LE(std::abs(v.position.y - all[q].position.y), 5.0f + 1e-4f);
      EXPECT_EQ(v.color, glm::vec4(0));
      EXPECT_EQ(v.color_from, colour);
      EXPECT_EQ(v.position_from, v0.position_from);  // One velocity per square.
      EXPECT_EQ(v.position_timings, v0.position_timings);
      EXPECT_EQ(v.color_timings, v0.position_timings);
    }
    EXPECT_EQ(v0.position_from.y, 350.0f);
    EXPECT_GE(v0.position_from.x, -100.0f);
    EXPECT_LE(v0.position_from.x, 100.0f);
    EXPECT_GE(v0.position_timings.x, offset - 1e-5);
    // The random delay is at most half the 2 s lifetime, hence 1.0 past the offset.
    EXPECT_LE(v0.position_timings.x, offset + 1.0 + 1e-5);
    EXPECT_NEAR(v0.position_timings.y - v0.position_timings.x, 2.0f, 1e-5);
    // Taken as a maximum because the random delays can let an earlier sample's particle end last.
    latest_end = std::max(latest_end, static_cast<double>(v0.position_timings.y));
  }
  // The latest expiry is on the frame clock: the last particle's end plus the frame time.
  EXPECT_NEAR(emitter_.latest_expiry(), latest_end + 10.0, 1e-5);

  // The committed mesh expires after its last particle, also with the particle flag
  // set, so the manager can drop it and release its frame rate.
  emitter_.Commit();
  EXPECT_FALSE(emitter_.active());
  EXPECT_EQ(emitter_.pending_mesh(), nullptr);
  ASSERT_EQ(manager_->live_meshes().size(), 1u);
  EXPECT_TRUE(std::isfinite(manager_->live_meshes()[0].first));
  EXPECT_NEAR(manager_->live_meshes()[0].first, latest_end + 10.0, 1e-5);
  EXPECT_EQ(manager_->live_meshes()[0].second->verts.size(), 20u);
}

TEST_F(LineParticleEmitterTest, ResetDropsTheStrokeAndInactiveCallsDoNothing) {
  // Before Start both calls must return early; no mesh may reach the manager.
  emitter_.Emit(Samples(2, 1.0));
  emitter_.Commit();
  EXPECT_TRUE(manager_->live_meshes().empty());

  emitter_.Start(glm::vec4(1));
  emitter_.Emit(Samples(2, 1.0));
  emitter_.Reset();
  EXPECT_FALSE(emitter_.active());
  // After Reset the emitter is inactive again, so these samples have nowhere to go.
  emitter_.Emit(Samples(2, 1.0));
  emitter_.Commit();
  EXPECT_TRUE(manager_->live_meshes().empty());

  // The next stroke starts afresh: its own first time, its own colour.
  emitter_.Start(glm::vec4(0, 1, 0, 1));
  emitter_.Emit(Samples(1, 9.0));
  const vertex& v = emitter_.pending_mesh()->verts[0];
  EXPECT_EQ(v.color_from, glm::vec4(0, 1, 0, 1));
  // Measured from its own first sample at 9.0, the offset is 0 and the start at most 1. Had the
  // first time of 1.0 survived the Reset, the offset would be 8 and this would fail.
  EXPECT_LE(v.position_timings.x, 1.0f);
  emitter_.Commit();
  ASSERT_EQ(manager_->live_meshes().size(), 1u);
  EXPECT_EQ(manager_->live_meshes()[0].second->verts.size(), 4u);
}

}  // namespace
}  // namespace corvane
