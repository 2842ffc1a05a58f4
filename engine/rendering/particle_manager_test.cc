/*
 * Checks when particle meshes come and go, and what reaches the screen. The first fixture passes
 * null GL resources, so its tests see only the live list and the framerate that the shared
 * FrameState reports. The second draws through real GL resources and reads pixels back. In the
 * timing tests each mesh carries a number as the x of its only vertex, which lets a test name the
 * survivors and their order.
 */
#include "engine/rendering/particle_manager.h"

#include <limits>
#include <memory>
#include <vector>

#include "engine/scene/frame_state/frame_state.h"
#include "gtest/gtest.h"
#include "test_support/fake_platform.h"
#include "test_support/gl_resources_testing.h"
#include "test_support/recording_engine_listener.h"
#include "test_support/scene_rendering_testing.h"

namespace corvane {
namespace {

// Timing and the framerate lock, without GL.
class ParticleManagerTest : public ::testing::Test {
 protected:
  // frame_state_ is declared before manager_, so it is already built when the manager takes it
  // here.
  ParticleManagerTest()
      : frame_state_(
            std::make_shared<FrameState>(std::make_shared<testing::FakePlatform>(),
                                         std::make_shared<testing::RecordingEngineListener>())),
        manager_(nullptr, frame_state_) {}

  // Starts and commits a mesh with one vertex marked by its x.
  void Commit(double expiry, float mark) {
    Mesh* mesh = manager_.StartParticleMesh();
    mesh->verts.push_back(vertex(mark, 0));
    manager_.CommitParticleMesh(expiry);
  }
  // Reads the first vertex of each live mesh, so a test that calls this must not commit an empty
  // mesh.
  std::vector<float> Live() const {
    std::vector<float> marks;
    for (const auto& entry : manager_.live_meshes())
      marks.push_back(entry.second->verts[0].position.x);
    return marks;
  }
  // The tests read 0 as no lock held and 60 as the particle lock in force.
  uint32_t Rate() const { return frame_state_->GetMinFramerate(); }

  std::shared_ptr<FrameState> frame_state_;
  ParticleManager manager_;
};

TEST_F(ParticleManagerTest, EachEntryLeavesAfterItsExpiryAndTheLockWithTheLast) {
  EXPECT_EQ(Rate(), 0u);
  Commit(11.0, 1);
  EXPECT_EQ(Rate(), 60u);
  Commit(12.0, 2);
  EXPECT_EQ(Rate(), 60u);

  manager_.Update(11.0);  // Expiring exactly now: still there this frame.
  EXPECT_EQ(Live(), (std::vector<float>{1, 2}));
  // 11.0 is now less than 11.5, so the first mesh goes, while the one expiring at 12.0 still keeps
  // the lock.
  manager_.Update(11.5);
  EXPECT_EQ(Live(), (std::vector<float>{2}));
  EXPECT_EQ(Rate(), 60u);
  manager_.Update(12.0);
  EXPECT_EQ(Live(), (std::vector<float>{2}));
  // Just past the last expiry the list empties, and the same Update call gives up the lock.
  manager_.Update(12.01);
  EXPECT_TRUE(Live().empty());
  EXPECT_EQ(Rate(), 0u);
  EXPECT_FALSE(manager_.HoldsFramerateLock());

  // A later commit takes the lock again.
  Commit(20.0, 3);
  EXPECT_EQ(Rate(), 60u);
}

TEST_F(ParticleManagerTest, RemovalKeepsTheCommitOrderOfTheRest) {
  Commit(5.0, 1);
  Commit(1.0, 2);
  Commit(6.0, 3);
  Commit(2.0, 4);
  // Expiries 1 and 2 lie before 3.0, so marks 2 and 4 go; the gap in the middle must close without
  // swapping marks 1 and 3.
  manager_.Update(3.0);
  EXPECT_EQ(Live(), (std::vector<float>{1, 3}));
}

TEST_F(ParticleManagerTest, ParticlesThatStayKeepTheirFramesForever) {
  // The largest float is about 3.4e38, far above the 1e30 used as the time below, so the entry
  // cannot expire here.
  Commit(static_cast<double>(std::numeric_limits<float>::max()), 1);
  manager_.Update(1e30);
  EXPECT_EQ(Live().size(), 1u);
  EXPECT_EQ(Rate(), 60u);
}

TEST_F(ParticleManagerTest, PendingMeshHoldsNoLockAndASecondStartDiscardsTheFirst) {
  Mesh* first = manager_.StartParticleMesh();
  first->verts.push_back(vertex(1, 0));
  EXPECT_EQ(Rate(), 0u);
  // The second start frees the first mesh, so `first` dangles from here on and is not used again.
  Mesh* second = manager_.StartParticleMesh();
  EXPECT_TRUE(second->verts.empty());
  EXPECT_EQ(manager_.pending_mesh(), second);
  manager_.CommitParticleMesh(3.0);
  EXPECT_EQ(manager_.pending_mesh(), nullptr);
  ASSERT_EQ(manager_.live_meshes().size(), 1u);
  // The commit hands over ownership without copying the mesh, so the address stays the same.
  EXPECT_EQ(manager_.live_meshes()[0].second.get(), second);

  // A commit without a start has nothing to move.
  manager_.CommitParticleMesh(9.0);
  EXPECT_EQ(manager_.live_meshes().size(), 1u);
}

TEST_F(ParticleManagerTest, DestroyingTheManagerReleasesTheLock) {
  // The fixture's own manager commits nothing in this test, so the rate comes from this second
  // manager alone.
  auto manager = std::make_unique<ParticleManager>(nullptr, frame_state_);
  manager->StartParticleMesh()->verts.push_back(vertex(0, 0));
  manager->CommitParticleMesh(1.0);
  EXPECT_EQ(Rate(), 60u);
  // No Update runs before this, so it is the destruction that releases the lock, not the expiry.
  manager.reset();
  EXPECT_EQ(Rate(), 0u);
}

// Drawing for real: particle meshes come without GPU buffers.
class ParticleManagerGlTest : public testing::SceneGlTest {
 protected:
  // A resting particle square: no velocity, its flight and colour ramp periods 1 s.
  static void FillSquare(Mesh* mesh, const rect& r, const glm::vec4& color, double start) {
    *mesh = testing::RectMesh(r, color);
    for (vertex& v : mesh->verts) {
      // Both ends of the colour ramp are equal, so the expected pixels do not depend on how far
      // the ramp has run.
      v.color_from = color;
      v.position_timings = glm::vec2(0, 1);
      v.color_timings = glm::vec2(0, 1);
    }
    // Set after the assignment above, which replaces the whole mesh including its metadata.
    mesh->shader_metadata.is_particle = true;
    mesh->shader_metadata.init_time = start;
  }
};

TEST_F(ParticleManagerGlTest, LiveAndPendingMeshesAreDrawnWithBuffersMadeForThem) {
  ParticleManager manager(gl_, frame_state_);
  FillSquare(manager.StartParticleMesh(), rect(0, 0, 16, 16), glm::vec4(1, 0, 0, 1), 0.0);
  manager.CommitParticleMesh(10.0);
  Mesh* pending = manager.StartParticleMesh();
  FillSquare(pending, rect(32, 32, 48, 48), glm::vec4(0, 0, 1, 1), 0.0);
  // A mesh still empty is skipped quietly.
  manager.Draw(camera_, 0.0);
  // Both sampled points are the centres of their squares, well away from edges: (8, 8) in the
  // committed one and (40, 40) in the pending one.
  EXPECT_EQ(Pixel(8, 8), (testing::Rgba{255, 0, 0, 255}));
  EXPECT_EQ(Pixel(40, 40), (testing::Rgba{0, 0, 255, 255}));

  // The pending mesh grows while it is filled: the next frame shows the new part.
  Mesh more = testing::RectMesh(rect(48, 0, 64, 16), glm::vec4(0, 0, 1, 1));
  for (vertex& v : more.verts) {
    v.color_from = v.color;
    v.position_timings = glm::vec2(0, 1);
    v.color_timings = glm::vec2(0, 1);
  }
  // The pointer is still good here because this mesh has not been committed or replaced by another
  // start.
  ASSERT_TRUE(pending->Append(more));
  // Without the reset, the blue at (40, 40) could be left over from the first draw.
  ResetScreen();
  manager.Draw(camera_, 0.0);
  EXPECT_EQ(Pixel(56, 8), (testing::Rgba{0, 0, 255, 255}));
  EXPECT_EQ(Pixel(40, 40), (testing::Rgba{0, 0, 255, 255}));

  // A separate manager whose only mesh has no vertices: (8, 8), red in the first frame, must stay
  // clear.
  ParticleManager empty(gl_, frame_state_);
  empty.StartParticleMesh();
  ResetScreen();
  empty.Draw(camera_, 0.0);
  EXPECT_EQ(Pixel(8, 8), (testing::Rgba{0, 0, 0, 0}));
}

}  // namespace
}  // namespace corvane
