/*
 * Collects the frame rates that locks ask for in a multiset and passes the largest to the
 * platform. Acquiring or releasing a lock edits the multiset, then goes through UpdateFramerate,
 * which drops unchanged rates, and PushFramerate, which is silent inside a frame. EndFrame closes
 * the frame and pushes directly, so changes made while drawing reach the host there. A lock calls
 * back through a raw pointer when destroyed, so the FrameState has to outlive the locks it gives
 * out.
 */
#include "engine/scene/frame_state/frame_state.h"

#include <utility>

#include "engine/util/dbg/errors.h"
#include "engine/util/dbg/log.h"

namespace corvane {

namespace {
constexpr uint32_t kPokeRate = 30;
constexpr int kReleaseCheckLine = 93;
}  // namespace

// Only stores the request. AcquireFramerateLock has already inserted the rate; a lock built
// without that step would release an entry it never added.
FramerateLock::FramerateLock(FrameState* frame_state, uint32_t rate, std::string reason)
    : frame_state_(frame_state), rate_(rate), reason_(std::move(reason)) {}

FramerateLock::~FramerateLock() { Release(); }

FramerateLock::FramerateLock(FramerateLock&& other) noexcept
    : frame_state_(other.frame_state_), rate_(other.rate_), reason_(std::move(other.reason_)) {
  // Otherwise both destructors would release the same rate, and the second would erase another
  // holder's entry or fail the check.
  other.frame_state_ = nullptr;
}

FramerateLock& FramerateLock::operator=(FramerateLock&& other) noexcept {
  // Without this test a self-move would hand the request to the local lock below and release it on
  // return.
  if (this == &other) return *this;
  // Take the new request first, release the old one after.
  FramerateLock old(std::move(*this));
  frame_state_ = other.frame_state_;
  rate_ = other.rate_;
  reason_ = std::move(other.reason_);
  other.frame_state_ = nullptr;
  return *this;
}

void FramerateLock::Release() {
  if (frame_state_ == nullptr) return;
  FrameState* frame_state = frame_state_;
  frame_state_ = nullptr;
  frame_state->ReleaseFramerateLock(rate_, std::string(reason_));
}

FrameState::FrameState(std::shared_ptr<IPlatform> platform,
                       std::shared_ptr<IEngineListener> engine_listener)
    : platform_(std::move(platform)),
      engine_listener_(std::move(engine_listener)),
      dispatch_(std::make_shared<EventDispatch<FrameStateListener>>()) {}

FrameState::~FrameState() = default;

void FrameState::FrameStart(double time) {
  thread_checker_.CheckCalledOnValidThread();
  in_frame_ = true;
  ++frame_number_;
  last_frame_time_ = frame_time_;
  frame_time_ = time;
  // Inside the frame, so the release does not reach the host.
  poke_lock_.reset();
}

void FrameState::EndFrame(std::shared_ptr<const Camera> camera) {
  thread_checker_.CheckCalledOnValidThread();
  // Cleared before the listeners run, so a lock taken or dropped in OnFrameEnd reaches the host at
  // once and is sent again by the push below.
  in_frame_ = false;
  last_frame_camera_ = std::move(camera);
  dispatch_->Send(&FrameStateListener::OnFrameEnd);
  PushFramerate();
  // Take the list first: a listener may queue further points while it is told; those
  // wait for the next frame end.
  std::vector<int32_t> reached;
  reached.swap(pending_sequence_points_);
  for (int32_t id : reached) engine_listener_->SequencePointReached(id);
}

std::unique_ptr<FramerateLock> FrameState::AcquireFramerateLock(uint32_t rate,
                                                                const std::string& reason) {
  thread_checker_.CheckCalledOnValidThread();
  min_framerate_locks_.insert(rate);
  UpdateFramerate();
  SLOG(kLogFrameState, "acquiring framerate for %s: %u -- current min is: %u -- (%zu locks)",
       reason.c_str(), rate, GetMinFramerate(), min_framerate_locks_.size());
  return std::unique_ptr<FramerateLock>(new FramerateLock(this, rate, reason));
}

void FrameState::ReleaseFramerateLock(uint32_t rate, const std::string& reason) {
  thread_checker_.CheckCalledOnValidThread();
  auto f = min_framerate_locks_.find(rate);
  Expect(f != min_framerate_locks_.end(), "f != min_framerate_locks_.end()",
         "ReleaseFramerateLock", __FILE__, kReleaseCheckLine);
  // Erasing by iterator removes one entry; erasing by value would drop every holder of that rate.
  min_framerate_locks_.erase(f);
  UpdateFramerate();
  SLOG(kLogFrameState,
       "releasing framerate taken for %s: %u -- current min is: %u -- (%zu locks)",
       reason.c_str(), rate, GetMinFramerate(), min_framerate_locks_.size());
}

void FrameState::Poke() {
  thread_checker_.CheckCalledOnValidThread();
  if (poke_lock_) return;
  poke_lock_ = AcquireFramerateLock(kPokeRate, "poke");
  UpdateFramerate();
}

void FrameState::UpdateFramerate() {
  thread_checker_.CheckCalledOnValidThread();
  // The initial last_sent_rate_ of 0xFFFFFFFF makes the first update send even a 0.
  if (GetMinFramerate() != last_sent_rate_) PushFramerate();
}

void FrameState::PushFramerate() {
  if (in_frame_) return;
  uint32_t rate = GetMinFramerate();
  platform_->SetTargetFPS(rate);
  last_sent_rate_ = rate;
}

uint32_t FrameState::GetMinFramerate() const {
  // The multiset sorts ascending, so with 30 and 60 held the last element, 60, is the answer.
  return min_framerate_locks_.empty() ? 0 : *min_framerate_locks_.rbegin();
}

void FrameState::AddSequencePoint(int32_t id) {
  thread_checker_.CheckCalledOnValidThread();
  pending_sequence_points_.push_back(id);
}

void FrameState::AddListener(FrameStateListener* listener) {
  listener->RegisterOnDispatch(dispatch_);
}

}  // namespace corvane
