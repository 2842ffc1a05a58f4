#ifndef OREL_PORTGFX_VISUALTOLM_H_
#define OREL_PORTGFX_VISUALTOLM_H_

#include <cstddef>
#include <cstdint>

#include "orel/portgfx/visual.h"
#include "platform/kx/graphics3d_interface.h"
#include "platform/kx/kx_types.h"

namespace kx {
class Module;
}

namespace orel {
namespace portgfx {

// The Visual of a host 3D graphics context. Entry points resolve only through the
// host GL binding's fixed table of functions.
class VisualTolm : public Visual {
 public:
  struct GlFunction {
    const char* name;
    void* function;
  };

  // The attribute list of a context this Visual makes itself.
  static const int32_t kContextAttributes[7];

  ~VisualTolm() override;

  // A new Visual over the calling thread's current host context, registered under
  // it; empty when no context is current.
  static base::ReferentPtr<VisualTolm> WrapCurrent();

  // Gives this (freshly made) Visual a host context of its own, sharing with `share`
  // (may be null). False when the host cannot make one.
  bool Create(const VisualTolm* share);

  bool IsValid() const override { return context_ != 0; }
  // Looks `name`, then `name` + "OES", then `name` + "EXT" up in the fixed table. The
  // flags word plays no part.
  void* GetProcAddress(const char* name, uint32_t flags) const override;
  void SwapBuffers() override;
  bool MakeContextCurrent() override;
  void ClearCurrent() override;
  base::ReferentPtr<Visual> CreateShared() const override;
  bool IsOwned() const override { return is_owned_; }

  KX_Resource GetContext() const { return context_; }

  // The binding's fixed table.
  static const GlFunction* GetFunctionTable(size_t* count);

 private:
  explicit VisualTolm(bool is_owned) : is_owned_(is_owned) {}
  // A new Visual from the default allocator, held by the returned pointer.
  static base::ReferentPtr<VisualTolm> Allocate(bool is_owned);

  KX_Resource context_ = 0;
  bool is_owned_;
  kx::Module* module_ = nullptr;
  const KXB_Graphics3D_1_0* graphics3d_interface_ = nullptr;
};

}  // namespace portgfx
}  // namespace orel

#endif  // OREL_PORTGFX_VISUALTOLM_H_
