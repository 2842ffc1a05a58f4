/*
 * Resolves GL functions through the thread's current Visual, then works out which optional feature
 * groups the context offers and which limits must be fixed because their group is absent. The
 * constructor fills the entry table and hands over to Init, which looks up the functions and
 * starts detection only if the three needed for it resolved. Detection reads the version, renderer
 * and extension strings, matches them against a table indexed by FeatureId, and sets the flags
 * that IsFeatureAvailable combines. The order matters: the version decides whether extensions can
 * be read by index, and the limits depend on the finished flags.
 */
#include "orel/gfx/graphicsmanager.h"

#include <new>
#include <utility>

#include "orel/base/allocationmanager.h"
#include "orel/base/logging.h"
#include "orel/base/logobserver.h"
#include "orel/base/stringutils.h"
#include "orel/gfx/capabilities.h"
#include "orel/portgfx/visual.h"

namespace orel {
namespace gfx {
namespace {

// One row of the detection table: version thresholds (times ten; 0 when the version
// never suffices) of desktop GL, ES and WebGL, then extension names and renderer
// fragments, both comma-separated.
struct FeatureSpec {
  // Compared with gl_version_, so 43 stands for version 4.3. Only the column of the context's own
  // flavor is read.
  uint32_t desktop;
  uint32_t es;
  uint32_t webgl;
  const char* extensions;
  // Fragments are searched for as substrings of the renderer text. A match turns the feature off
  // whatever the version or the extensions say.
  const char* renderer_exclusions;
};

// Shared by the three buffer mapping rows, so the same renderers lose all of them together.
const char kNoMapping[] = "Vivante GC1000,VideoCore IV HW";

// Rows are found by FeatureId value, and the names beside them are only comments. A new feature
// needs its row at the same position as its enumerator, otherwise every later feature is judged by
// its neighbour's thresholds. Example: on ES 2.0 the version is 20, so kCore (es 20) passes while
// kSync (es 30) needs its extension.
const FeatureSpec kFeatureSpecs[GraphicsManager::kNumFeatureIds] = {
    /* kBindBufferIndexed */ {0, 0, 0, "", ""},
    /* kBlendMinMax */ {14, 30, 20, "EXT_blend_minmax", ""},
    /* kClipDistance */ {31, 0, 0, "clip_distance,EXT_clip_cull_distance", ""},
    /* kComputeShader */ {43, 31, 0, "ARB_compute_shader", ""},
    /* kCopyBuffer */ {31, 30, 0, "copy_buffer", ""},
    /* kCore */ {10, 20, 10, "", ""},
    /* kDebugLabel */ {0, 0, 0, "EXT_debug_label", ""},
    /* kDebugMarker */ {0, 0, 0, "EXT_debug_marker", ""},
    /* kDebugOutput */ {43, 32, 0, "ARB_debug_output,KHR_debug,WEBGL_debug", ""},
    /* kTessellationShaderDesktop */ {40, 0, 0, "ARB_tessellation_shader", ""},
    /* kDepthTexture */ {14, 0, 0, "depth_texture", ""},
    /* kDiscardFramebuffer */ {0, 0, 0, "EXT_discard_framebuffer", ""},
    /* kDrawBuffer */ {10, 0, 0, "", ""},
    /* kDrawBuffers */ {30, 30, 20, "draw_buffers", ""},
    /* kDrawInstanced */ {33, 30, 20, "draw_instanced,instanced_arrays", ""},
    /* kEglImage */ {0, 0, 0, "EGL_image", ""},
    /* kElementIndexUint */ {12, 30, 0, "element_index_uint", ""},
    /* kFramebufferBlit */ {20, 30, 20, "framebuffer_blit", ""},
    /* kFramebufferFoveated */ {0, 0, 0, "QCOM_framebuffer_foveated", ""},
    /* kVersion31Group */ {31, 30, 20, "", ""},
    /* kFramebufferTextureLayer */ {30, 30, 20, "geometry_shader4,geometry_program4", ""},
    /* kGeometryShader */ {32, 32, 0, "ARB_geometry_shader4", ""},
    /* kGetStringIndexed */ {30, 30, 0, "", ""},
    /* kGpuShader4 */ {30, 30, 0, "gpu_shader4", ""},
    /* kMultisampledRenderToTexture */ {0, 0, 0, "EXT_multisampled_render_to_texture", ""},
    /* kInstancedArrays */ {33, 30, 20, "instanced_arrays", ""},
    /* kInvalidateFramebuffer */ {43, 30, 0, "", ""},
    /* kMapBuffer */ {15, 0, 0, "mapbuffer,vertex_buffer_object", kNoMapping},
    /* kBufferMapping */ {15, 30, 0, "mapbuffer,vertex_buffer_object", kNoMapping},
    /* kMapBufferRange */ {30, 30, 0, "map_buffer_range", kNoMapping},
    /* kFboColorAttachments */ {31, 30, 20, "NV_fbo_color_attachments", ""},
    /* kMultisample */ {13, 0, 0, "ARB_multisample,EXT_multisample_compatibility", ""},
    /* kResolveMultisampleFramebuffer */ {0, 0, 0, "APPLE_framebuffer_multisample", ""},
    /* kMultiview */ {0, 0, 0, "multiview2", ""},
    /* kMultiviewMultisampledRenderToTexture */
    {0, 0, 0, "multiview_multisampled_render_to_texture", ""},
    /* kPointSize */ {10, 0, 0, "", ""},
    /* kProtectedTextures */ {0, 0, 0, "protected_textures", ""},
    /* kTransformFeedbackFlag */ {30, 30, 0, "transform_feedback", ""},
    /* kNeverDetected */ {0, 0, 0, "", ""},
    /* kReadBuffer */ {10, 30, 20, "", ""},
    /* kFramebufferMultisample */ {20, 30, 20, "framebuffer_multisample", ""},
    /* kSamplerObjects */ {33, 30, 20, "sampler_objects", "Mali ,Mali-,Glasrend"},
    /* kSampleShading */ {40, 32, 0, "sample_shading", ""},
    /* kShaderFramebufferFetch */ {0, 0, 0, "EXT_shader_framebuffer_fetch", ""},
    /* kStandardDerivatives */ {20, 30, 0, "OES_standard_derivatives", ""},
    /* kSync */ {32, 30, 20, "sync", ""},
    /* kTessellationShader */ {40, 32, 0, "tessellation_shader", ""},
    /* kTexture3d */ {13, 30, 20, "texture_3d", ""},
    /* kTextureArrayDesktop */ {30, 0, 0, "texture_array", ""},
    /* kTextureArray */ {30, 30, 20, "texture_array", ""},
    /* kTextureBarrier */ {45, 0, 0, "texture_barrier", ""},
    /* kTextureCubeMapArray */ {40, 32, 0, "texture_cube_map_array", ""},
    /* kTextureFilterAnisotropic */ {46, 0, 0, "EXT_texture_filter_anisotropic", ""},
    /* kVersion32Group */ {32, 30, 20, "", ""},
    /* kTextureMultisample */ {32, 31, 0, "texture_multisample", ""},
    /* kTextureStorage */ {42, 30, 20, "texture_storage", ""},
    /* kTextureStorageMultisample */ {42, 31, 0, "texture_storage_multisample", ""},
    /* kTextureSwizzle */ {33, 30, 0, "texture_swizzle", ""},
    /* kTiledRendering */ {0, 0, 0, "QCOM_tiled_rendering", ""},
    /* kTransformFeedback */ {30, 30, 0, "transform_feedback", ""},
    /* kVertexArrays */ {30, 30, 20, "vertex_array_object", "Internet Explorer"},
};

// Expanded from the same list as EntryIndex, so an entry's index and its row always agree. The
// function pointers start null, and each manager works on its own copy.
const GraphicsManager::FunctionEntry kInitialEntries[GraphicsManager::kEntryCount] = {
#define OREL_GL_FUNCTION(feature, ret, name, params, args) \
  {nullptr, #name, GraphicsManager::feature},
#include "orel/gfx/glfunctionlist.h"
};

// The limits fixed at a default when their feature group is unavailable.
struct FixedLimits {
  // The capabilities below are fixed only while IsFeatureAvailable is false for this feature.
  GraphicsManager::FeatureId feature;
  std::vector<CapabilityTable::Capability> capabilities;
};

const int32_t kZeroTriple[3] = {0, 0, 0};

// The text must not be null. Callers test the result of GetString or GetStringi first.
std::string ToText(const GLubyte* text) { return reinterpret_cast<const char*>(text); }

}  // namespace

// The feature records must exist before Init, which appends missing names to them, and the report
// must come last because it reads the flags that detection sets. A manager built directly may turn
// out unusable; Create is the way to have that checked.
GraphicsManager::GraphicsManager(bool lookup_hint) {
  for (int i = 0; i < kEntryCount; ++i) entries_[i] = kInitialEntries[i];
  features_allocator_ = GetAllocator();
  // Falls back to the default allocator when the object has none of its own. The pointer is kept
  // because the destructor must return the memory to the same allocator.
  if (!features_allocator_) {
    features_allocator_ = base::AllocationManager::GetInstance()->GetDefaultAllocator();
  }
  void* memory = features_allocator_->AllocateMemory(sizeof(FeatureRecord) * kNumFeatureIds);
  features_ = static_cast<FeatureRecord*>(memory);
  // The allocator hands out raw memory, so each record is constructed in place before its vector
  // or flags are touched.
  for (int i = 0; i < static_cast<int>(kNumFeatureIds); ++i) new (&features_[i]) FeatureRecord();
  Init(lookup_hint);
  ReportMissingFunctions();
}

// Makes no GL call of its own. The records are destroyed by hand because they were constructed in
// place, and this must precede freeing their memory. The allocator reference is dropped last, as
// it is needed for that freeing.
GraphicsManager::~GraphicsManager() {
  gl_renderer_.clear();
  gl_extensions_.clear();
  capabilities_.reset();
  for (int i = 0; i < static_cast<int>(kNumFeatureIds); ++i) features_[i].~FeatureRecord();
  features_allocator_->DeallocateMemory(features_);
  features_ = nullptr;
  features_allocator_.Reset();
}

// Reads the constant table, so it works without a manager. The index is not checked and must lie
// in 0 to kEntryCount - 1.
const char* GraphicsManager::GetEntryName(int index) { return kInitialEntries[index].name; }

// The constructor cannot report failure by a return value, so usability is tested afterwards and
// an unusable manager is released here.
base::ReferentPtr<GraphicsManager> GraphicsManager::Create(bool lookup_hint) {
  base::ReferentPtr<GraphicsManager> manager(new GraphicsManager(lookup_hint));
  if (!manager->IsUsable()) manager.Reset();
  return manager;
}

// Looks up each entry once, in table order, then glGetError, and runs detection if the essentials
// are there.
void GraphicsManager::Init(bool lookup_hint) {
  portgfx::VisualPtr visual = portgfx::Visual::GetCurrent(false);
  if (!visual) {
    base::LogMessage(__FILE__, __LINE__, base::kFatal).GetStream()
        << base::BuildCheckMessage("CHECK", "\"visual\"")
        << "GraphicsManager created without a valid GL context " << "or MockVisual";
    // Keeps the null visual from being used below should the log call return.
    return;
  }
  // The hint bit goes into every lookup, including the one for glGetError.
  const uint32_t hint = lookup_hint ? static_cast<uint32_t>(portgfx::Visual::kLookupHint) : 0u;
  for (int i = 0; i < kEntryCount; ++i) {
    FunctionEntry& entry = entries_[i];
    const std::string full_name = std::string("gl") + entry.name;
    // Core entries carry an extra bit. With the hint a core entry is looked up with both bits and
    // an optional one with the hint alone; without it an optional entry gets 0.
    const uint32_t flags =
        (entry.feature == kCore ? static_cast<uint32_t>(portgfx::Visual::kLookupCore) : 0u) | hint;
    entry.function = visual->GetProcAddress(full_name.c_str(), flags);
    // A failed lookup is charged to the entry's group, and one missing name is enough to make the
    // whole group unavailable.
    if (!entry.function) features_[entry.feature].missing_functions.push_back(entry.name);
  }
  // glGetError has no row in the table, so a failure here shows up in usable_ and not in a
  // missing_functions list.
  get_error_function_ = reinterpret_cast<GLenum(GL_APIENTRY*)()>(
      visual->GetProcAddress("glGetError", portgfx::Visual::kLookupCore | hint));

  // Detection relies on these three; a context without them gets no manager.
  usable_ = get_error_function_ && entries_[kEntryGetString].function &&
            entries_[kEntryGetIntegerv].function;
  // When this is false no GL call is made, the detected flags stay false and capabilities_ stays
  // null.
  if (usable_) {
    InitFeatures();
  } else {
    base::WriteLibraryLog(base::kError,
                          "***OREL: glGetError, glGetString or glGetIntegerv could not be "
                          "found; the graphics manager cannot be used.");
  }
}

// Must run after detection, since availability also needs the detected and enabled flags. The list
// can be empty: a context of version 1.1 gives 11, below the ES threshold of 20, so only the
// heading is logged although every function resolved.
void GraphicsManager::ReportMissingFunctions() {
  if (IsFeatureAvailable(kCore)) return;
  base::WriteLibraryLog(base::kError,
                        std::string("***OREL: Some required OpenGL functions could not be "
                                    "found. ") +
                            "The following functions are missing from your OpenGL " +
                            "installation:");
  for (const std::string& name : features_[kCore].missing_functions) {
    base::WriteLibraryLog(base::kError, "  " + name);
  }
}

// Without a resolved glGetError it answers GL_NO_ERROR instead of calling through a null pointer.
// It bypasses tracked_error_, which lets detection read GL directly.
GLenum GraphicsManager::CallGetError() const {
  return get_error_function_ ? get_error_function_() : GL_NO_ERROR;
}

GLenum GraphicsManager::GetError() {
  // A kept error is older than anything GL still holds, so it is handed out first, once, and
  // without a GL call.
  if (tracked_error_ != GL_NO_ERROR) {
    const GLenum error = tracked_error_;
    tracked_error_ = GL_NO_ERROR;
    return error;
  }
  return CallGetError();
}

const char* GraphicsManager::ErrorString(GLenum code) {
  switch (code) {
    case GL_INVALID_ENUM: return "invalid enumerant";
    case GL_INVALID_VALUE: return "invalid value";
    case GL_INVALID_OPERATION: return "invalid operation";
    case GL_OUT_OF_MEMORY: return "out of memory";
    case GL_INVALID_FRAMEBUFFER_OPERATION: return "invalid framebuffer operation";
    // GL_NO_ERROR lands here too, so test for it before asking for a text.
    default: return "unknown error";
  }
}

bool GraphicsManager::IsFeatureAvailable(FeatureId feature) const {
  const FeatureRecord& record = features_[feature];
  return record.detected && record.missing_functions.empty() && record.enabled;
}

// Changes only one of the three conditions: enabling a group that was not detected, or that lacks
// functions, does not make it available.
void GraphicsManager::EnableFeature(FeatureId feature, bool enable) {
  features_[feature].enabled = enable;
}

// Reads one digit on each side of the first full stop and ignores the rest: "4.5.0" gives 4 * 10 +
// 5 = 45.
int32_t GraphicsManager::ParseGlVersion(const std::string& text) {
  const size_t dot = text.find('.');
  // Rejects a full stop at either end, so that both neighbours read below exist.
  if (dot == std::string::npos || dot == 0 || dot + 1 >= text.size()) return 0;
  const int major = text[dot - 1] - '0';
  const int minor = text[dot + 1] - '0';
  // Characters next to the full stop that are not digits make no version.
  if (major < 0 || major > 9 || minor < 0 || minor > 9) return 0;
  return major * 10 + minor;
}

// Applies the row in a fixed order: a renderer exclusion beats everything, then the version, then
// the extensions. A "Mali-" renderer on ES 3.0 is refused kSamplerObjects although 30 reaches the
// threshold. Needs gl_flavor_, gl_version_, gl_renderer_ and gl_extensions_ to be set already.
// Missing functions are not considered here.
bool GraphicsManager::CheckFeature(FeatureId feature) const {
  const FeatureSpec& spec = kFeatureSpecs[feature];
  for (const std::string& fragment : base::SplitString(spec.renderer_exclusions, ",")) {
    if (gl_renderer_.find(fragment) != std::string::npos) return false;
  }
  const uint32_t threshold =
      gl_flavor_ == kDesktop ? spec.desktop : gl_flavor_ == kEs ? spec.es : spec.webgl;
  // Zero has to be ruled out first, because any version would reach it. kTextureBarrier has 0 for
  // ES, so there only the extension counts.
  if (threshold != 0 && static_cast<uint32_t>(gl_version_) >= threshold) return true;
  for (const std::string& name : base::SplitString(spec.extensions, ",")) {
    if (portgfx::IsExtensionInString(name, gl_extensions_)) return true;
  }
  return false;
}

// Runs once from Init, after the lookups, and needs GetString and GetIntegerv to be resolved.
void GraphicsManager::InitFeatures() {
  const bool error_checking = error_checking_enabled_;
  error_checking_enabled_ = false;
  // Saves an error left by earlier GL work before the queries can add their own. The read at the
  // end would otherwise discard it, and the caller would never see it.
  if (tracked_error_ == GL_NO_ERROR) tracked_error_ = CallGetError();

  capabilities_.reset();

  // A null version string keeps the defaults of the fields: version 20 and ES.
  if (const GLubyte* version = GetString(GL_VERSION)) {
    std::string text = ToText(version);
    // Tested first because a WebGL version text can also contain "GL ES". Replacing the text makes
    // the version 20 whatever number the context gave.
    if (text.find("WebGL") != std::string::npos) {
      text = "2.0";
      gl_flavor_ = kWebGl;
    } else if (text.find("GL ES") != std::string::npos ||
               text.find("GL/ES") != std::string::npos ||
               text.find("GL / ES") != std::string::npos) {
      gl_flavor_ = kEs;
    } else {
      gl_flavor_ = kDesktop;
    }
    gl_version_ = ParseGlVersion(text);
    // A text without a readable version is treated as 2.0.
    if (gl_version_ == 0) gl_version_ = 20;
  }
  if (const GLubyte* renderer = GetString(GL_RENDERER)) gl_renderer_ = ToText(renderer);

  // Decided ahead of the others because reading the extensions may depend on it. That works
  // because its row names no extensions and rests on the version alone.
  features_[kGetStringIndexed].detected = CheckFeature(kGetStringIndexed);

  if (const GLubyte* extensions = GetString(GL_EXTENSIONS)) gl_extensions_ = ToText(extensions);
  // Desktop core profiles give no single extension string, so the names are fetched one by one.
  // The missing list is checked as well, since the call operations do not test their pointer for
  // null.
  if (gl_extensions_.empty() && features_[kGetStringIndexed].detected &&
      features_[kGetStringIndexed].missing_functions.empty()) {
    // Starts at 0 so that a query that writes nothing leads to an empty loop.
    GLint count = 0;
    GetIntegerv(GL_NUM_EXTENSIONS, &count);
    std::string joined;
    for (GLint i = 0; i < count; ++i) {
      const GLubyte* name = GetStringi(GL_EXTENSIONS, static_cast<GLuint>(i));
      if (!name) continue;
      // Separated by spaces to match the form of the single string that CheckFeature searches.
      if (!joined.empty()) joined += ' ';
      joined += ToText(name);
    }
    gl_extensions_ = joined;
  }

  for (int i = 0; i < static_cast<int>(kNumFeatureIds); ++i) {
    const FeatureId feature = static_cast<FeatureId>(i);
    // kGetStringIndexed is already decided, and kBindBufferIndexed keeps its initial false.
    if (feature == kBindBufferIndexed || feature == kGetStringIndexed) continue;
    features_[i].detected = CheckFeature(feature);
  }

  // Tries the feature out: a context that hands back no name is treated as lacking it.
  // IsFeatureAvailable cannot be used yet because enabled is still false.
  if (features_[kVertexArrays].detected && features_[kVertexArrays].missing_functions.empty()) {
    GLuint name = 0;
    GenVertexArrays(1, &name);
    if (name != 0) {
      DeleteVertexArrays(1, &name);
    } else {
      features_[kVertexArrays].detected = false;
    }
  }

  // Comes after the probe, so a failed probe also leaves the group disabled, and before
  // InitCapabilities, which asks IsFeatureAvailable.
  for (int i = 0; i < static_cast<int>(kNumFeatureIds); ++i) {
    EnableFeature(static_cast<FeatureId>(i),
                  features_[i].detected && features_[i].missing_functions.empty());
  }

  InitCapabilities();

  CallGetError();  // Whatever the queries and the probe raised.
  error_checking_enabled_ = error_checking;
}

// Presets the limits of unavailable groups. Asking GL for an enumerant the context does not know
// would raise GL_INVALID_ENUM.
void GraphicsManager::InitCapabilities() {
  using C = CapabilityTable;
  static const FixedLimits kFixedLimits[] = {
      {kClipDistance, {C::kMaxClipDistances}},
      {kComputeShader,
       {C::kMaxCombinedComputeUniformComponents, C::kMaxComputeImageUniforms,
        C::kMaxComputeSharedMemorySize, C::kMaxComputeTextureImageUnits,
        C::kMaxComputeUniformBlocks, C::kMaxComputeUniformComponents,
        C::kMaxComputeWorkGroupCount, C::kMaxComputeWorkGroupInvocations,
        C::kMaxComputeWorkGroupSize}},
      {kDebugOutput, {C::kMaxDebugLoggedMessages, C::kMaxDebugMessageLength}},
      {kDrawBuffers, {C::kMaxDrawBuffers}},
      {kFboColorAttachments, {C::kMaxColorAttachments}},
      {kMultiview, {C::kMaxViews}},
      {kTexture3d, {C::kMax3dTextureSize}},
      {kTextureArray, {C::kMaxArrayTextureLayers}},
      {kTextureFilterAnisotropic, {C::kMaxTextureMaxAnisotropy}},
      {kTransformFeedback,
       {C::kMaxTransformFeedbackInterleavedComponents, C::kMaxTransformFeedbackSeparateAttribs,
        C::kMaxTransformFeedbackSeparateComponents, C::kTransformFeedbackVaryingMaxLength}},
  };

  capabilities_.reset(new CapabilityTable);
  for (const FixedLimits& fixed : kFixedLimits) {
    // Limits of an available group are left as the new table holds them.
    if (IsFeatureAvailable(fixed.feature)) continue;
    for (CapabilityTable::Capability capability : fixed.capabilities) {
      CapabilityRecord* record = &capabilities_->GetRecord(capability);
      // These two limits have one value per axis, so they need three zeros.
      if (capability == C::kMaxComputeWorkGroupCount ||
          capability == C::kMaxComputeWorkGroupSize) {
        CapabilityTable::SetIntTripleCapability(record, kZeroTriple);
      } else {
        // Without the attachments group one colour attachment still remains, hence 1 and not 0.
        CapabilityTable::SetIntCapability(record, capability == C::kMaxColorAttachments ? 1 : 0);
      }
    }
  }
}

}  // namespace gfx
}  // namespace orel
