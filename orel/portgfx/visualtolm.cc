/*
 * Implements a Visual over a host 3D context, which it gets in one of two ways. WrapCurrent adopts
 * the context already current on the thread, while CreateShared allocates an owned Visual and has
 * Create ask the host for a new context. Both end in SetIds, which ties the Visual's numbers to
 * the context handle. Switching the current context goes through the GL binding and swapping
 * through the Graphics3D interface, so a wrapped Visual without a module can be made current but
 * its swap does nothing. GetProcAddress works from a static table and reads no Visual state.
 */
#include "orel/portgfx/visualtolm.h"

#include <cstring>
#include <string>

#include "orel/base/allocationmanager.h"
#include "orel/base/logobserver.h"
#include "platform/gles2/kxapi.h"
#include "platform/kx/module.h"

namespace orel {
namespace portgfx {
namespace {

// One argument yields both the string and the address, so an entry's name cannot drift from its
// function. Stringizing does not expand the argument, so the string stays as written even where a
// header defines that name as a macro. The cast erases the signature; a caller must cast back to
// the right one before calling.
#define OREL_TOLM_FUNCTION(name) {#name, reinterpret_cast<void*>(&name)}

// The OpenGL ES 2.0 commands and the binding's six extension functions.
const VisualTolm::GlFunction kGlFunctionTable[] = {
    OREL_TOLM_FUNCTION(glActiveTexture),
    OREL_TOLM_FUNCTION(glAttachShader),
    OREL_TOLM_FUNCTION(glBindAttribLocation),
    OREL_TOLM_FUNCTION(glBindBuffer),
    OREL_TOLM_FUNCTION(glBindFramebuffer),
    OREL_TOLM_FUNCTION(glBindRenderbuffer),
    OREL_TOLM_FUNCTION(glBindTexture),
    OREL_TOLM_FUNCTION(glBlendColor),
    OREL_TOLM_FUNCTION(glBlendEquation),
    OREL_TOLM_FUNCTION(glBlendEquationSeparate),
    OREL_TOLM_FUNCTION(glBlendFunc),
    OREL_TOLM_FUNCTION(glBlendFuncSeparate),
    OREL_TOLM_FUNCTION(glBufferData),
    OREL_TOLM_FUNCTION(glBufferSubData),
    OREL_TOLM_FUNCTION(glCheckFramebufferStatus),
    OREL_TOLM_FUNCTION(glClear),
    OREL_TOLM_FUNCTION(glClearColor),
    OREL_TOLM_FUNCTION(glClearDepthf),
    OREL_TOLM_FUNCTION(glClearStencil),
    OREL_TOLM_FUNCTION(glColorMask),
    OREL_TOLM_FUNCTION(glCompileShader),
    OREL_TOLM_FUNCTION(glCompressedTexImage2D),
    OREL_TOLM_FUNCTION(glCompressedTexSubImage2D),
    OREL_TOLM_FUNCTION(glCopyTexImage2D),
    OREL_TOLM_FUNCTION(glCopyTexSubImage2D),
    OREL_TOLM_FUNCTION(glCreateProgram),
    OREL_TOLM_FUNCTION(glCreateShader),
    OREL_TOLM_FUNCTION(glCullFace),
    OREL_TOLM_FUNCTION(glDeleteBuffers),
    OREL_TOLM_FUNCTION(glDeleteFramebuffers),
    OREL_TOLM_FUNCTION(glDeleteProgram),
    OREL_TOLM_FUNCTION(glDeleteRenderbuffers),
    OREL_TOLM_FUNCTION(glDeleteShader),
    OREL_TOLM_FUNCTION(glDeleteTextures),
    OREL_TOLM_FUNCTION(glDepthFunc),
    OREL_TOLM_FUNCTION(glDepthMask),
    OREL_TOLM_FUNCTION(glDepthRangef),
    OREL_TOLM_FUNCTION(glDetachShader),
    OREL_TOLM_FUNCTION(glDisable),
    OREL_TOLM_FUNCTION(glDisableVertexAttribArray),
    OREL_TOLM_FUNCTION(glDrawArrays),
    OREL_TOLM_FUNCTION(glDrawElements),
    OREL_TOLM_FUNCTION(glEnable),
    OREL_TOLM_FUNCTION(glEnableVertexAttribArray),
    OREL_TOLM_FUNCTION(glFinish),
    OREL_TOLM_FUNCTION(glFlush),
    OREL_TOLM_FUNCTION(glFramebufferRenderbuffer),
    OREL_TOLM_FUNCTION(glFramebufferTexture2D),
    OREL_TOLM_FUNCTION(glFrontFace),
    OREL_TOLM_FUNCTION(glGenBuffers),
    OREL_TOLM_FUNCTION(glGenerateMipmap),
    OREL_TOLM_FUNCTION(glGenFramebuffers),
    OREL_TOLM_FUNCTION(glGenRenderbuffers),
    OREL_TOLM_FUNCTION(glGenTextures),
    OREL_TOLM_FUNCTION(glGetActiveAttrib),
    OREL_TOLM_FUNCTION(glGetActiveUniform),
    OREL_TOLM_FUNCTION(glGetAttachedShaders),
    OREL_TOLM_FUNCTION(glGetAttribLocation),
    OREL_TOLM_FUNCTION(glGetBooleanv),
    OREL_TOLM_FUNCTION(glGetBufferParameteriv),
    OREL_TOLM_FUNCTION(glGetError),
    OREL_TOLM_FUNCTION(glGetFloatv),
    OREL_TOLM_FUNCTION(glGetFramebufferAttachmentParameteriv),
    OREL_TOLM_FUNCTION(glGetIntegerv),
    OREL_TOLM_FUNCTION(glGetProgramiv),
    OREL_TOLM_FUNCTION(glGetProgramInfoLog),
    OREL_TOLM_FUNCTION(glGetRenderbufferParameteriv),
    OREL_TOLM_FUNCTION(glGetShaderiv),
    OREL_TOLM_FUNCTION(glGetShaderInfoLog),
    OREL_TOLM_FUNCTION(glGetShaderPrecisionFormat),
    OREL_TOLM_FUNCTION(glGetShaderSource),
    OREL_TOLM_FUNCTION(glGetString),
    OREL_TOLM_FUNCTION(glGetTexParameterfv),
    OREL_TOLM_FUNCTION(glGetTexParameteriv),
    OREL_TOLM_FUNCTION(glGetUniformfv),
    OREL_TOLM_FUNCTION(glGetUniformiv),
    OREL_TOLM_FUNCTION(glGetUniformLocation),
    OREL_TOLM_FUNCTION(glGetVertexAttribfv),
    OREL_TOLM_FUNCTION(glGetVertexAttribiv),
    OREL_TOLM_FUNCTION(glGetVertexAttribPointerv),
    OREL_TOLM_FUNCTION(glHint),
    OREL_TOLM_FUNCTION(glIsBuffer),
    OREL_TOLM_FUNCTION(glIsEnabled),
    OREL_TOLM_FUNCTION(glIsFramebuffer),
    OREL_TOLM_FUNCTION(glIsProgram),
    OREL_TOLM_FUNCTION(glIsRenderbuffer),
    OREL_TOLM_FUNCTION(glIsShader),
    OREL_TOLM_FUNCTION(glIsTexture),
    OREL_TOLM_FUNCTION(glLineWidth),
    OREL_TOLM_FUNCTION(glLinkProgram),
    OREL_TOLM_FUNCTION(glPixelStorei),
    OREL_TOLM_FUNCTION(glPolygonOffset),
    OREL_TOLM_FUNCTION(glReadPixels),
    OREL_TOLM_FUNCTION(glReleaseShaderCompiler),
    OREL_TOLM_FUNCTION(glRenderbufferStorage),
    OREL_TOLM_FUNCTION(glSampleCoverage),
    OREL_TOLM_FUNCTION(glScissor),
    OREL_TOLM_FUNCTION(glShaderBinary),
    OREL_TOLM_FUNCTION(glShaderSource),
    OREL_TOLM_FUNCTION(glStencilFunc),
    OREL_TOLM_FUNCTION(glStencilFuncSeparate),
    OREL_TOLM_FUNCTION(glStencilMask),
    OREL_TOLM_FUNCTION(glStencilMaskSeparate),
    OREL_TOLM_FUNCTION(glStencilOp),
    OREL_TOLM_FUNCTION(glStencilOpSeparate),
    OREL_TOLM_FUNCTION(glTexImage2D),
    OREL_TOLM_FUNCTION(glTexParameterf),
    OREL_TOLM_FUNCTION(glTexParameterfv),
    OREL_TOLM_FUNCTION(glTexParameteri),
    OREL_TOLM_FUNCTION(glTexParameteriv),
    OREL_TOLM_FUNCTION(glTexSubImage2D),
    OREL_TOLM_FUNCTION(glUniform1f),
    OREL_TOLM_FUNCTION(glUniform1fv),
    OREL_TOLM_FUNCTION(glUniform1i),
    OREL_TOLM_FUNCTION(glUniform1iv),
    OREL_TOLM_FUNCTION(glUniform2f),
    OREL_TOLM_FUNCTION(glUniform2fv),
    OREL_TOLM_FUNCTION(glUniform2i),
    OREL_TOLM_FUNCTION(glUniform2iv),
    OREL_TOLM_FUNCTION(glUniform3f),
    OREL_TOLM_FUNCTION(glUniform3fv),
    OREL_TOLM_FUNCTION(glUniform3i),
    OREL_TOLM_FUNCTION(glUniform3iv),
    OREL_TOLM_FUNCTION(glUniform4f),
    OREL_TOLM_FUNCTION(glUniform4fv),
    OREL_TOLM_FUNCTION(glUniform4i),
    OREL_TOLM_FUNCTION(glUniform4iv),
    OREL_TOLM_FUNCTION(glUniformMatrix2fv),
    OREL_TOLM_FUNCTION(glUniformMatrix3fv),
    OREL_TOLM_FUNCTION(glUniformMatrix4fv),
    OREL_TOLM_FUNCTION(glUseProgram),
    OREL_TOLM_FUNCTION(glValidateProgram),
    OREL_TOLM_FUNCTION(glVertexAttrib1f),
    OREL_TOLM_FUNCTION(glVertexAttrib1fv),
    OREL_TOLM_FUNCTION(glVertexAttrib2f),
    OREL_TOLM_FUNCTION(glVertexAttrib2fv),
    OREL_TOLM_FUNCTION(glVertexAttrib3f),
    OREL_TOLM_FUNCTION(glVertexAttrib3fv),
    OREL_TOLM_FUNCTION(glVertexAttrib4f),
    OREL_TOLM_FUNCTION(glVertexAttrib4fv),
    OREL_TOLM_FUNCTION(glVertexAttribPointer),
    OREL_TOLM_FUNCTION(glViewport),
    OREL_TOLM_FUNCTION(glBindVertexArrayOES),
    OREL_TOLM_FUNCTION(glDeleteVertexArraysOES),
    OREL_TOLM_FUNCTION(glGenVertexArraysOES),
    OREL_TOLM_FUNCTION(glIsVertexArrayOES),
    OREL_TOLM_FUNCTION(glRenderbufferStorageMultisampleEXT),
    OREL_TOLM_FUNCTION(glBlitFramebufferEXT),
};

#undef OREL_TOLM_FUNCTION

// Derived from the array, so the loops and the reported count follow the table by themselves.
constexpr size_t kGlFunctionCount = sizeof(kGlFunctionTable) / sizeof(kGlFunctionTable[0]);
// Adding or dropping an entry stops the build until this number is changed too: 142 core commands
// plus 6 extension functions. The table test expects the same 148.
static_assert(kGlFunctionCount == 148, "the binding's table has 148 functions");

// The order is the precedence: a name that matches as given wins over its suffixed forms, and OES
// wins over EXT.
const char* const kSuffixes[] = {"", "OES", "EXT"};

}  // namespace

// Key and value pairs closed by a lone end key: three pairs and the terminator make the seven
// elements. Colour sizes and surface size are not named, so they are left to the host.
const int32_t VisualTolm::kContextAttributes[7] = {
    KX_GRAPHICS3DATTRIB_ALPHA_SIZE,   8, KX_GRAPHICS3DATTRIB_DEPTH_SIZE, 24,
    KX_GRAPHICS3DATTRIB_STENCIL_SIZE, 8, KX_GRAPHICS3DATTRIB_NONE};

VisualTolm::~VisualTolm() = default;

// `count` may be null when only the pointer is wanted. The array is static, so the result stays
// valid for the whole run and must not be freed.
const VisualTolm::GlFunction* VisualTolm::GetFunctionTable(size_t* count) {
  if (count) *count = kGlFunctionCount;
  return kGlFunctionTable;
}

// Compares whole names, case included, and returns null when no form matches. "glGenVertexArrays"
// misses in the first pass and matches "glGenVertexArraysOES" in the second; "glClearDepthf"
// matches in the first. A miss costs three passes over 148 entries, so callers do well to keep the
// result.
void* VisualTolm::GetProcAddress(const char* name, uint32_t /*flags*/) const {
  if (!name) return nullptr;
  // The suffix loop is the outer one, so an exact match anywhere in the table is found before a
  // suffixed match is tried.
  for (const char* suffix : kSuffixes) {
    const std::string full = std::string(name) + suffix;
    for (const GlFunction& f : kGlFunctionTable) {
      if (full == f.name) return f.function;
    }
  }
  return nullptr;
}

void VisualTolm::SwapBuffers() {
  // A Visual wrapped without a module has no interface pointer, so the call quietly does nothing
  // for it.
  if (module_ && graphics3d_interface_ && context_) {
    // The callback holds no function, so nothing here learns when the swap completes, and the
    // returned code is dropped.
    graphics3d_interface_->SwapBuffers(context_, KX_CompletionCallback{nullptr, nullptr});
  }
}

// The answer comes from reading the binding back after the switch, so a switch that did not take
// effect is reported as false.
bool VisualTolm::MakeContextCurrent() {
  glSetCurrentContextKXAPI(context_);
  return glGetCurrentContextKXAPI() == context_;
}

// Zero stands for no context. This clears whatever is current, even when that context belongs to
// another Visual.
void VisualTolm::ClearCurrent() { glSetCurrentContextKXAPI(0); }

// The Visual is marked as not owned, because the context existed before it.
base::ReferentPtr<VisualTolm> VisualTolm::WrapCurrent() {
  base::ReferentPtr<VisualTolm> visual = Allocate(false);
  visual->context_ = glGetCurrentContextKXAPI();
  // Leaves before SetIds, so a failed wrap uses up no Visual or share group number.
  if (visual->context_ == 0) {
    base::WriteLibraryLog(base::kError, "No current context.");
    return base::ReferentPtr<VisualTolm>();
  }
  // The module is optional here: without one the wrap still succeeds and only SwapBuffers loses
  // its effect. Create, in contrast, fails without it.
  visual->module_ = kx::Module::Get();
  if (visual->module_) {
    visual->graphics3d_interface_ = static_cast<const KXB_Graphics3D_1_0*>(
        visual->module_->GetBrowserInterface(KXB_GRAPHICS3D_INTERFACE_1_0));
  }
  // A wrapped context starts a share group of its own, since nothing here tells which contexts it
  // shares with. The context handle doubles as the GL context id.
  visual->SetIds(TakeNextId(), TakeNextShareGroupId(),
                 static_cast<uint32_t>(visual->context_));
  return visual;
}

// Passes itself as the share parent. When Create fails it has already logged the reason, and the
// half-made Visual is dropped for an empty pointer.
base::ReferentPtr<Visual> VisualTolm::CreateShared() const {
  base::ReferentPtr<VisualTolm> visual = Allocate(true);
  if (!visual->Create(this)) return base::ReferentPtr<Visual>();
  return visual;
}

// Each step needs the one before it: the module supplies the browser interface getter, the binding
// and the Graphics3D lookup use it, and the context needs a running instance. The first step that
// fails logs one error and returns false, before any number is taken.
bool VisualTolm::Create(const VisualTolm* share) {
  module_ = kx::Module::Get();
  if (!module_) {
    base::WriteLibraryLog(base::kError, "Unable to initialize GL KXAPI.");
    return false;
  }
  // Logs the same text as a missing module, so the log alone does not tell these two failures
  // apart.
  if (!glInitializeKXAPI(module_->get_browser_interface())) {
    base::WriteLibraryLog(base::kError, "Unable to initialize GL KXAPI.");
    return false;
  }
  graphics3d_interface_ = static_cast<const KXB_Graphics3D_1_0*>(
      module_->GetBrowserInterface(KXB_GRAPHICS3D_INTERFACE_1_0));
  if (!graphics3d_interface_) {
    base::WriteLibraryLog(base::kError, "Unable to initialize KX Graphics3D interface.");
    return false;
  }
  // A zero handle asks the host for a context that shares with no other.
  const KX_Resource share_context = share ? share->context_ : 0;
  // Kept apart from `instance`, so the check below does not depend on zero being an unusable
  // instance number.
  bool found = false;
  KX_Instance instance = 0;
  // Takes the first entry with a non-null instance object; entries without one are skipped. With
  // several live instances the context goes to whichever the map lists first.
  for (const auto& entry : module_->current_instances()) {
    if (entry.second) {
      instance = entry.first;
      found = true;
      break;
    }
  }
  if (!found) {
    base::WriteLibraryLog(base::kError, "No KX module instance found.");
    return false;
  }
  context_ = graphics3d_interface_->Create(instance, share_context, kContextAttributes);
  // A shared Visual takes a new id but its parent's share group: a parent numbered 1 in group 1
  // gives a child numbered 2 in group 1. Only an unshared one opens a new group.
  SetIds(TakeNextId(), share ? share->GetShareGroupId() : TakeNextShareGroupId(),
         static_cast<uint32_t>(context_));
  return true;
}

// Placement new draws the memory from the default allocator, and the returned pointer holds the
// first reference, so the caller never deletes the object directly.
base::ReferentPtr<VisualTolm> VisualTolm::Allocate(bool is_owned) {
  return base::ReferentPtr<VisualTolm>(
      new (base::AllocationManager::GetInstance()->GetDefaultAllocator()) VisualTolm(is_owned));
}

}  // namespace portgfx
}  // namespace orel
