#ifndef CORVANE_ENGINE_SCENE_FRAME_STATE_FRAME_STATE_H_
#define CORVANE_ENGINE_SCENE_FRAME_STATE_FRAME_STATE_H_

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/public/host/iengine_listener.h"
#include "engine/public/host/iplatform.h"
#include "engine/scene/types/event_dispatch.h"
#include "engine/util/thread_checker.h"

namespace corvane {

class Camera;
class FrameState;

// One held request for a minimum frame rate. Destroying it releases the request.
// Move-only: a moved-from lock releases nothing; assigning a lock to another stores the
// new request before the old one is released.
class FramerateLock {
 public:
  FramerateLock(FrameState* frame_state, uint32_t rate, std::string reason);
  ~FramerateLock();
  FramerateLock(FramerateLock&& other) noexcept;
  FramerateLock& operator=(FramerateLock&& other) noexcept;
  FramerateLock(const FramerateLock&) = delete;
  FramerateLock& operator=(const FramerateLock&) = delete;

  uint32_t rate() const { return rate_; }
  const std::string& reason() const { return reason_; }
  // False for a moved-from lock.
  bool held() const { return frame_state_ != nullptr; }

 private:
  void Release();

  FrameState* frame_state_;  // Not owned; outlives the lock. Null once moved from.
  uint32_t rate_;
  std::string reason_;
};

// Told at the end of every frame.
class FrameStateListener : public EventListener<FrameStateListener> {
 public:
  ~FrameStateListener() override = default;
  virtual void OnFrameEnd() = 0;
};

// The current frame and how fast frames must come. Frames are drawn only on demand:
// every component that needs frames holds a FramerateLock, and the highest rate held
// goes to the host through IPlatform::SetTargetFPS (0: no frame needed). Outside a
// frame a change of the rate reaches the host at once; inside one, at its end.
// Main thread only.
class FrameState {
 public:
  FrameState(std::shared_ptr<IPlatform> platform, std::shared_ptr<IEngineListener> engine_listener);
  ~FrameState();
  FrameState(const FrameState&) = delete;
  FrameState& operator=(const FrameState&) = delete;

  // Starts a frame at `time` (seconds); drops a pending poke.
  void FrameStart(double time);

  // Ends the frame drawn with `camera` and keeps a copy of the camera: the frame
  // listeners run, the required rate goes to the host (changed or not), then the
  // pending sequence points are reported in arrival order.
  // (A template only so that this header needs no complete Camera; the argument is
  // always a Camera.)
  template <typename CameraT>
  void FrameEnd(const CameraT& camera) {
    static_assert(std::is_same<CameraT, Camera>::value, "FrameEnd takes the frame's Camera");
    EndFrame(std::make_shared<CameraT>(camera));
  }

  std::unique_ptr<FramerateLock> AcquireFramerateLock(uint32_t rate, const std::string& reason);
  // Called by FramerateLock's destructor only. Releasing a rate not held is fatal.
  void ReleaseFramerateLock(uint32_t rate, const std::string& reason);

  // Asks for at least one more frame: holds a 30 fps "poke" lock until the next frame
  // starts.
  void Poke();

  // Sends the required rate to the host when it differs from the rate last sent.
  void UpdateFramerate();

  // The largest rate held, 0 when no lock is held.
  uint32_t GetMinFramerate() const;

  uint32_t GetFrameNumber() const { return frame_number_; }
  double GetFrameTime() const { return frame_time_; }
  double GetLastFrameTime() const { return last_frame_time_; }
  // The camera of the last finished frame; null before the first frame end.
  const Camera* GetLastFrameCamera() const { return last_frame_camera_.get(); }
  bool IsInFrame() const { return in_frame_; }

  // Queues the page's sequence point `id`; it is reported at the end of the current
  // or the next frame.
  void AddSequencePoint(int32_t id);

  // A listener leaves when it is destroyed.
  void AddListener(FrameStateListener* listener);

 private:
  void EndFrame(std::shared_ptr<const Camera> camera);
  // Sends the required rate to the host, unless inside a frame.
  void PushFramerate();

  bool in_frame_ = false;
  uint32_t frame_number_ = 0;
  double frame_time_ = 0;
  double last_frame_time_ = 0;
  std::shared_ptr<IPlatform> platform_;
  std::shared_ptr<IEngineListener> engine_listener_;
  std::shared_ptr<const Camera> last_frame_camera_;
  std::multiset<uint32_t> min_framerate_locks_;
  uint32_t last_sent_rate_ = 0xFFFFFFFF;
  std::vector<int32_t> pending_sequence_points_;
  std::shared_ptr<EventDispatch<FrameStateListener>> dispatch_;
  ThreadChecker thread_checker_;
  // Last, so that a pending poke is released while the rest is still whole.
  std::unique_ptr<FramerateLock> poke_lock_;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_SCENE_FRAME_STATE_FRAME_STATE_H_
