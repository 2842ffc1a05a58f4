/*
 * Decides whether off-screen targets may be multisampled, builds the multisampled framebuffer and
 * resolves it into another one. The decision, the two entry points and the colour format live in
 * one process-wide MsaaState, so each is settled at its first use and then reused. IsMsaaAvailable
 * comes first, because generating and resolving call the entry points that the decision has found
 * present.
 */
#include "engine/rendering/baseGL/msaa.h"

#include <algorithm>
#include <regex>

#include "engine/rendering/baseGL/msaa_shim.h"
#include "engine/rendering/baseGL/msaa_state.h"
#include "engine/rendering/gl_managers/gl_resource_manager.h"
#include "engine/util/dbg/log.h"
#include "orel/portgfx/visual.h"

namespace corvane {

namespace {

// Platform ids that must not use multisampling, compared exactly.
const char* const kPlatformBlacklist[] = {
    "Pelor/14", "Pelor/15", "Pelor/16", "Pelor/17", "Pelor/18", "Tolm/NoMSAA",
};

// Patterns searched anywhere in the GL_RENDERER text.
const std::vector<std::regex>& GpuBlacklist() {
  // Function-local, so the expressions are compiled once, at the first call. A match needs two
  // more characters after "Mali-T6": "ARM Mali-T628 MP6" matches, "Mali-T760" and "Mali-400 MP" do
  // not.
  static const std::vector<std::regex> patterns = {std::regex("Mali-T6..")};
  return patterns;
}

// These are labels in the switch of FramebufferStatusMessage, so their values must stay different
// from the other statuses handled there or the switch will not compile.
constexpr GLenum kFramebufferIncompleteFormats = 0x8CDA;
constexpr GLenum kFramebufferIncompleteDrawBuffer = 0x8CDB;
constexpr GLenum kFramebufferIncompleteReadBuffer = 0x8CDC;

// How many stale errors are taken off before new work; a context reports one per
// kind, so a handful suffices.
constexpr int kMaxPendingErrors = 16;

}  // namespace

bool IsMsaaAvailable(const std::shared_ptr<GLResourceManager>& gl_resources) {
  MsaaState& state = GetMsaaState();
  // A separate flag marks the decision as made, so a refusal is remembered as firmly as a yes and
  // the rules, with their logging, run once.
  if (!state.decided) {
    const std::string platform_id = gl_resources->platform_id;
    state.available = DecideMsaaSupport(gl_resources->graphics_manager.Get(), platform_id);
    state.decided = true;
  }
  return state.available;
}

bool DecideMsaaSupport(orel::gfx::GraphicsManager* graphics_manager,
                       const std::string& platform_id) {
  if (LoadRenderbufferStorageMultisample() == nullptr) {
    SLOG(kLogHost,
         "MSAA not supported because could not dynamically load "
         "glRenderbufferStorageMultisample function.");
    return false;
  }
  if (LoadBlitFramebuffer() == nullptr) {
    SLOG(kLogHost,
         "MSAA not supported because could not dynamically load glBlitFramebuffer function.");
    return false;
  }
  SLOG(kLogHost, "platform_id = %s", platform_id.c_str());
  for (const char* excluded : kPlatformBlacklist) {
    // Compares text, not pointers, because the left side is a std::string. "Pelor/18" is refused
    // while "Pelor/19" goes on.
    if (platform_id == excluded) {
      SLOG(kLogHost, "MSAA blacklisted explicitly for this model");
      return false;
    }
  }
  const GLubyte* renderer = graphics_manager->GetString(GL_RENDERER);
  // A null renderer string skips the GPU patterns instead of refusing, so the extensions below
  // still decide.
  if (renderer != nullptr) {
    const std::string gpu_name(reinterpret_cast<const char*>(renderer));
    SLOG(kLogHost, "gpuName = %s", gpu_name.c_str());
    for (const std::regex& pattern : GpuBlacklist()) {
      if (std::regex_search(gpu_name, pattern)) {
        SLOG(kLogHost, "MSAA blacklisted for this gpu");
        return false;
      }
    }
  }
  SLOG(kLogHost, "MSAA not blacklisted for this gpu or platform");
  const GLubyte* version = graphics_manager->GetString(GL_VERSION);
  SLOG(kLogHost, "GL version %s [%d]",
       version != nullptr ? reinterpret_cast<const char*>(version) : "(null)", 2);
  // Either extension is enough. The names leave out the vendor part, so
  // GL_ANGLE_framebuffer_multisample satisfies the second check.
  if (orel::portgfx::IsExtensionSupported("multisampled_render_to_texture") ||
      orel::portgfx::IsExtensionSupported("framebuffer_multisample")) {
    SLOG(kLogHost, "MSAA extension supported");
    // A multisampled RGBA4 buffer cannot be resolved into an RGBA8 texture on ES 3,
    // which would leave the resolved picture blank.
    if (MsaaColorFormat() != GL_RGBA8) {
      SLOG(kLogHost, "Not using MSAA since GL_RGBA8 renderbuffers are not supported");
      return false;
    }
    return true;
  }
  SLOG(kLogHost, "Not using MSAA since it is not supported");
  return false;
}

GLenum MsaaColorFormat() {
  MsaaState& state = GetMsaaState();
  // The format is cached separately from the decision, so GenerateMsaaBuffers later allocates with
  // the very format DecideMsaaSupport accepted.
  if (!state.format_known) {
    if (orel::portgfx::IsExtensionSupported("rgb8_rgba8")) {
      state.color_format = GL_RGBA8;
      SLOG(kLogHost, "GL_RGBA8 supported via GL_OES_rgb8_rgba8.");
    } else {
      state.color_format = GL_RGBA4;
      SLOG(kLogHost, "GL_RGBA8 not supported.");
    }
    state.format_known = true;
  }
  return state.color_format;
}

bool GenerateMsaaBuffers(const std::shared_ptr<GLResourceManager>& gl_resources,
                         GLuint* framebuffer, GLuint* renderbuffer, glm::ivec2 size) {
  orel::gfx::GraphicsManager* gm = gl_resources->graphics_manager.Get();
  GLint max_samples = 0;
  gm->GetIntegerv(GL_MAX_SAMPLES, &max_samples);
  // Caps at four without exceeding what the context reports: 8 gives 4, 2 gives 2.
  const GLint samples = std::min(max_samples, 4);
  // Only what the calls below raise may decide: errors left by earlier work are
  // taken off first.
  for (int i = 0; i < kMaxPendingErrors && gm->GetError() != GL_NO_ERROR; ++i) {
  }
  *framebuffer = 0;
  *renderbuffer = 0;
  // Both objects are bound as soon as they are named, because the storage call acts on the bound
  // renderbuffer and the attachment call on the bound framebuffer.
  gm->GenFramebuffers(1, framebuffer);
  gm->BindFramebuffer(GL_FRAMEBUFFER, *framebuffer);
  gm->GenRenderbuffers(1, renderbuffer);
  gm->BindRenderbuffer(GL_RENDERBUFFER, *renderbuffer);
  LoadRenderbufferStorageMultisample()(GL_RENDERBUFFER, samples, MsaaColorFormat(), size.x,
                                       size.y);
  gm->FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                              *renderbuffer);
  // Read before the completeness check, so that a failed allocation is logged as the GL error it
  // raised. On failure both objects stay bound and are not deleted here; the caller has their
  // names and must free them.
  const GLenum error = gm->GetError();
  if (error != GL_NO_ERROR) {
    SLOG(kLogError, "Error trying to generate MSAA buffers (%s)",
         orel::gfx::GraphicsManager::ErrorString(error));
    return false;
  }
  return IsFramebufferComplete(gm);
}

void ResolveMsaaFramebuffer(const std::shared_ptr<GLResourceManager>& gl_resources,
                            GLuint destination, GLuint source, glm::ivec2 size) {
  orel::gfx::GraphicsManager* gm = gl_resources->graphics_manager.Get();
  // Reading and drawing are bound separately, as binding GL_FRAMEBUFFER would set both to the same
  // object.
  gm->BindFramebuffer(GL_READ_FRAMEBUFFER, source);
  gm->BindFramebuffer(GL_DRAW_FRAMEBUFFER, destination);
  // Source and destination rectangles are identical, as ES 3 requires when the source is
  // multisampled.
  LoadBlitFramebuffer()(0, 0, size.x, size.y, 0, 0, size.x, size.y, GL_COLOR_BUFFER_BIT,
                        GL_NEAREST);
}

const char* FramebufferStatusMessage(GLenum status) {
  switch (status) {
    case GL_FRAMEBUFFER_UNSUPPORTED:
      return "Framebuffer object format is unsupported by the video hardware. "
             "(GL_FRAMEBUFFER_UNSUPPORTED)";
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT:
      return "Incomplete attachment. (GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT)";
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT:
      return "Incomplete missing attachment. (GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT)";
    case GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS:
      return "Incomplete dimensions. (GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS)";
    case kFramebufferIncompleteFormats:
      return "Incomplete formats. (GL_FRAMEBUFFER_INCOMPLETE_FORMATS)";
    case kFramebufferIncompleteDrawBuffer:
      return "Incomplete draw buffer. (GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER)";
    case kFramebufferIncompleteReadBuffer:
      return "Incomplete read buffer. (GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER)";
    case GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE:
      return "Incomplete multisample buffer. (GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE)";
    // Catches statuses without a case of their own, such as 0x8CD8, so the caller still gets a
    // printable string.
    default:
      return "Some video driver error or programming error occurred. Framebuffer object "
             "status is invalid.";
  }
}

bool IsFramebufferComplete(orel::gfx::GraphicsManager* graphics_manager) {
  const GLenum status = graphics_manager->CheckFramebufferStatus(GL_FRAMEBUFFER);
  if (status == GL_FRAMEBUFFER_COMPLETE) return true;
  SLOG(kLogError, "%s", FramebufferStatusMessage(status));
  return false;
}

bool IsFramebufferComplete(const std::shared_ptr<GLResourceManager>& gl_resources) {
  return IsFramebufferComplete(gl_resources->graphics_manager.Get());
}

}  // namespace corvane
