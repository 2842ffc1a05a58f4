/*
 * Answers the engine's host calls from plain fields and keeps a trace for tests to read. No call
 * here touches GL or loads an image.
 */
#ifndef CORVANE_TEST_SUPPORT_FAKE_PLATFORM_H_
#define CORVANE_TEST_SUPPORT_FAKE_PLATFORM_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/public/host/iplatform.h"

namespace corvane {
namespace testing {

// An IPlatform that records what the engine asks of its host.
class FakePlatform : public IPlatform {
 public:
  explicit FakePlatform(std::string platform_id = "Fake/NoMSAA")
      : platform_id_(std::move(platform_id)) {}

  // Repeated rates are kept: after 60, 60, 0 the history holds all three entries and GetTargetFPS
  // returns 0.
  void SetTargetFPS(uint32_t fps) override {
    target_fps_ = fps;
    sent_rates_.push_back(fps);
  }
  uint32_t GetTargetFPS() const override { return target_fps_; }
  void BindScreen() override { ++bind_screen_count_; }
  // Repeated URIs are recorded again, and no image is delivered in reply.
  void RequestImage(const std::string& uri) override { requested_images_.push_back(uri); }
  std::string GetPlatformId() const override { return platform_id_; }

  // Every rate passed to SetTargetFPS, in order.
  const std::vector<uint32_t>& sent_rates() const { return sent_rates_; }
  // Drops only the history; GetTargetFPS still returns the last rate set.
  void ClearSentRates() { sent_rates_.clear(); }
  int bind_screen_count() const { return bind_screen_count_; }
  const std::vector<std::string>& requested_images() const { return requested_images_; }
  void set_platform_id(const std::string& id) { platform_id_ = id; }

 private:
  std::string platform_id_;
  uint32_t target_fps_ = 0;
  std::vector<uint32_t> sent_rates_;
  int bind_screen_count_ = 0;
  std::vector<std::string> requested_images_;
};

}  // namespace testing
}  // namespace corvane

#endif  // CORVANE_TEST_SUPPORT_FAKE_PLATFORM_H_
