#ifndef CORVANE_ENGINE_PUBLIC_HOST_IPLATFORM_H_
#define CORVANE_ENGINE_PUBLIC_HOST_IPLATFORM_H_

#include <cstdint>
#include <string>

namespace corvane {

// What the engine needs from its host. The host controller implements it; the root
// controller provides the host to the service registry under this interface.
class IPlatform {
 public:
  virtual ~IPlatform() = default;

  // The frame rate the engine needs now, in frames per second; 0 means no frames are
  // needed. While it is not 0 the host keeps drawing frames.
  virtual void SetTargetFPS(uint32_t fps) = 0;
  // The rate last set.
  virtual uint32_t GetTargetFPS() const = 0;

  // Binds, for reading and writing, the framebuffer that the page shows.
  virtual void BindScreen() = 0;

  // Asks the host for the image of `uri`, which drawing needed and did not find.
  virtual void RequestImage(const std::string& uri) = 0;

  // The host's platform id text, for instance "Tolm/MSAA".
  virtual std::string GetPlatformId() const = 0;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_PUBLIC_HOST_IPLATFORM_H_
