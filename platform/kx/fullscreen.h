#ifndef PLATFORM_KX_FULLSCREEN_H_
#define PLATFORM_KX_FULLSCREEN_H_

namespace kx {

class Instance;

// Full-screen mode of an instance.
class Fullscreen {
 public:
  explicit Fullscreen(const Instance* instance) : instance_(instance) {}

  bool IsFullscreen() const;
  // True when the host accepted the request.
  bool SetFullscreen(bool fullscreen);

 private:
  const Instance* instance_;
};

}  // namespace kx

#endif  // PLATFORM_KX_FULLSCREEN_H_
