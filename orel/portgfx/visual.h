#ifndef OREL_PORTGFX_VISUAL_H_
#define OREL_PORTGFX_VISUAL_H_

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "orel/base/allocatable.h"
#include "orel/base/referentptr.h"
#include "orel/base/threadlocalobject.h"
#include "orel/base/weakreferent.h"

namespace orel {
namespace portgfx {

// One GL context. Visuals are registered by their GL context id, and each thread
// caches the Visual it last found current.
class Visual : public base::WeakReferent {
 public:
  // Bits of the flags word of GetProcAddress.
  enum LookupFlags : uint32_t {
    kLookupCore = 1,
    kLookupHint = 2,
  };

  ~Visual() override;

  virtual bool IsValid() const = 0;
  // The address of the GL function `name` (with its "gl" prefix), or null.
  virtual void* GetProcAddress(const char* name, uint32_t flags) const = 0;
  virtual void SwapBuffers() = 0;
  virtual bool MakeContextCurrent() = 0;
  virtual void ClearCurrent() = 0;
  virtual void Hook1() {}
  virtual void Hook2() {}
  // A new Visual whose context shares GL objects with this one; empty on failure.
  virtual base::ReferentPtr<Visual> CreateShared() const = 0;
  virtual bool IsOwned() const = 0;
  // Whether this Visual's context is the calling thread's current host context.
  virtual bool IsCurrent() const;
  // Marks the context as this Visual's with a shader holding the Visual's identity.
  virtual void CreateDummyShader();
  // Whether the current context still holds this Visual's marker (true without one).
  virtual bool IsDummyShaderValid();

  // The Visual of the calling thread's current GL context, made and registered when
  // the context has none; empty when no context is current.
  static base::ReferentPtr<Visual> GetCurrent(bool validate = false);
  // The id of the Visual GetCurrent(false) returns, or 0.
  static uint32_t GetCurrentGlContextId();

  uint32_t GetId() const { return id_; }
  uint32_t GetShareGroupId() const { return share_group_id_; }
  uint32_t GetGlContextId() const { return gl_context_id_; }
  uint32_t GetDummyShaderId() const { return dummy_shader_id_; }

  // Stores the ids and registers this Visual under `gl_context_id` (unless 0),
  // replacing any Visual registered under it.
  void SetIds(uint32_t id, uint32_t share_group_id, uint32_t gl_context_id);

 protected:
  Visual() = default;

  // The process-wide Visual and share group numbers, each starting at 1.
  static uint32_t TakeNextId();
  static uint32_t TakeNextShareGroupId();

 private:
  uint32_t id_ = 0;
  uint32_t share_group_id_ = 0;
  uint32_t gl_context_id_ = 0;
  uint32_t dummy_shader_id_ = 0;
};

using VisualPtr = base::ReferentPtr<Visual>;

// The process-wide registry of Visuals by GL context id, with each thread's cache of
// its current Visual.
class StaticVisualData : public base::Allocatable {
 public:
  ~StaticVisualData() override;

  // The registry, made on first use and destroyed at process exit.
  static StaticVisualData* GetInstance();

 private:
  friend class Visual;
  StaticVisualData();

  std::mutex mutex_;
  std::unordered_map<uint32_t, base::WeakReferentPtr<Visual>> visuals_;
  std::unique_ptr<base::ThreadLocalObject<VisualPtr>> current_visual_;
};

// Whether the current context lists the extension `name` (without its GL_ and vendor
// prefix, for example "rgb8_rgba8").
bool IsExtensionSupported(const std::string& name);

// Whether the space-separated extension list `list` has a token that ends with
// `name` after a prefix of upper-case letters and underscores (such as GL_OES_).
bool IsExtensionInString(const std::string& name, const std::string& list);

}  // namespace portgfx
}  // namespace orel

#endif  // OREL_PORTGFX_VISUAL_H_
