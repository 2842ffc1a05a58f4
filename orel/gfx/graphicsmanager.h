#ifndef OREL_GFX_GRAPHICSMANAGER_H_
#define OREL_GFX_GRAPHICSMANAGER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "orel/base/allocator.h"
#include "orel/base/referent.h"
#include "orel/base/referentptr.h"
#include "orel/gfx/gltypes.h"

namespace orel {
namespace gfx {

class CapabilityTable;

// The engine's only path to GL: a table of named GL entry points resolved through
// the calling thread's current Visual when the manager is built, the optional
// feature groups the context offers, the table of GL limits, and error reading.
// Built and used on the GL thread only.
class GraphicsManager : public base::Referent {
 public:
  // The optional GL feature groups.
  enum FeatureId : uint32_t {
    kBindBufferIndexed = 0,
    kBlendMinMax,
    kClipDistance,
    kComputeShader,
    kCopyBuffer,
    kCore,
    kDebugLabel,
    kDebugMarker,
    kDebugOutput,
    kTessellationShaderDesktop,
    kDepthTexture,
    kDiscardFramebuffer,
    kDrawBuffer,
    kDrawBuffers,
    kDrawInstanced,
    kEglImage,
    kElementIndexUint,
    kFramebufferBlit,
    kFramebufferFoveated,
    kVersion31Group,
    kFramebufferTextureLayer,
    kGeometryShader,
    kGetStringIndexed,
    kGpuShader4,
    kMultisampledRenderToTexture,
    kInstancedArrays,
    kInvalidateFramebuffer,
    kMapBuffer,
    kBufferMapping,
    kMapBufferRange,
    kFboColorAttachments,
    kMultisample,
    kResolveMultisampleFramebuffer,
    kMultiview,
    kMultiviewMultisampledRenderToTexture,
    kPointSize,
    kProtectedTextures,
    kTransformFeedbackFlag,
    kNeverDetected,
    kReadBuffer,
    kFramebufferMultisample,
    kSamplerObjects,
    kSampleShading,
    kShaderFramebufferFetch,
    kStandardDerivatives,
    kSync,
    kTessellationShader,
    kTexture3d,
    kTextureArrayDesktop,
    kTextureArray,
    kTextureBarrier,
    kTextureCubeMapArray,
    kTextureFilterAnisotropic,
    kVersion32Group,
    kTextureMultisample,
    kTextureStorage,
    kTextureStorageMultisample,
    kTextureSwizzle,
    kTiledRendering,
    kTransformFeedback,
    kVertexArrays,
    kNumFeatureIds
  };

  enum GlFlavor : uint32_t { kDesktop = 0, kEs = 1, kWebGl = 2 };

  // The positions of the entries in the table.
  enum EntryIndex : int {
#define OREL_GL_FUNCTION(feature, ret, name, params, args) kEntry##name,
#include "orel/gfx/glfunctionlist.h"
    kEntryCount
  };

  // One row of the entry table.
  struct FunctionEntry {
    void* function;    // Null until resolved; stays null when the context lacks it.
    const char* name;  // The GL name without its "gl" prefix.
    FeatureId feature;
  };

  struct FeatureRecord {
    bool detected = false;
    bool enabled = false;
    // Names (without "gl") of the group's entries that did not resolve, in table order.
    std::vector<std::string> missing_functions;
  };

  // Resolves every entry through the current Visual and detects the feature groups.
  // Stops the program when the thread has no current GL context.
  explicit GraphicsManager(bool lookup_hint = true);

  // A new manager, or an empty pointer when the context cannot supply glGetError,
  // glGetString or glGetIntegerv (the manager then refuses to work, logged).
  static base::ReferentPtr<GraphicsManager> Create(bool lookup_hint = true);

  // One call operation per entry, with the GL signature: a plain call through the
  // resolved function.
#define OREL_GL_FUNCTION(feature, ret, name, params, args) \
  ret name params {                                        \
    return reinterpret_cast<ret(GL_APIENTRY*) params>(entries_[kEntry##name].function) args; \
  }
#include "orel/gfx/glfunctionlist.h"

  // The pending GL error: the one kept across the manager's own queries, else glGetError.
  GLenum GetError();
  // The text of a GL error code.
  static const char* ErrorString(GLenum code);

  // Detected, none of the group's entries missing, and enabled.
  bool IsFeatureAvailable(FeatureId feature) const;
  void EnableFeature(FeatureId feature, bool enable);
  const FeatureRecord& GetFeatureRecord(FeatureId feature) const { return features_[feature]; }

  const FunctionEntry& GetEntry(int index) const { return entries_[index]; }
  // The name (without "gl") of the entry at `index`.
  static const char* GetEntryName(int index);
  // Whether glGetError, glGetString and glGetIntegerv resolved; without them the
  // manager skips detection and every feature stays unavailable.
  bool IsUsable() const { return usable_; }

  int32_t GetGlVersion() const { return gl_version_; }
  GlFlavor GetGlFlavor() const { return gl_flavor_; }
  const std::string& GetGlRenderer() const { return gl_renderer_; }
  const std::string& GetGlExtensions() const { return gl_extensions_; }

  // The table of GL limits; null before detection.
  CapabilityTable* GetCapabilities() const { return capabilities_.get(); }

  // The version times ten of a GL version text ("3.1" gives 31), 0 without a usable
  // full stop.
  static int32_t ParseGlVersion(const std::string& text);

 protected:
  ~GraphicsManager() override;

 private:
  friend class CapabilityTable;

  void Init(bool lookup_hint);
  void ReportMissingFunctions();
  void InitFeatures();
  bool CheckFeature(FeatureId feature) const;
  void InitCapabilities();
  GLenum CallGetError() const;

  FunctionEntry entries_[kEntryCount];
  GLenum(GL_APIENTRY* get_error_function_)() = nullptr;
  FeatureRecord* features_ = nullptr;
  base::AllocatorPtr features_allocator_;
  std::unique_ptr<CapabilityTable> capabilities_;
  std::string gl_extensions_;
  bool error_checking_enabled_ = false;
  GLenum tracked_error_ = GL_NO_ERROR;
  std::string gl_renderer_;
  int32_t gl_version_ = 20;
  GlFlavor gl_flavor_ = kEs;
  bool usable_ = false;
};

using GraphicsManagerPtr = base::ReferentPtr<GraphicsManager>;

}  // namespace gfx
}  // namespace orel

#endif  // OREL_GFX_GRAPHICSMANAGER_H_
