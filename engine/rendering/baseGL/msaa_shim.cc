/*
 * Finds the two multisampling entry points through the current context and owns the single
 * MsaaState that the decision code shares. A loader records that it has tried, apart from the
 * pointer it got, so a null result is kept and not looked up again.
 */
#include "engine/rendering/baseGL/msaa_shim.h"

#include "engine/rendering/baseGL/msaa_state.h"
#include "orel/portgfx/visual.h"

namespace corvane {

namespace {

void* LoadEntryPoint(const char* name) {
  orel::base::ReferentPtr<orel::portgfx::Visual> visual = orel::portgfx::Visual::GetCurrent();
  // Without a current context nothing is looked up, yet the callers still mark the attempt as
  // made.
  if (!visual) return nullptr;
  void* function = visual->GetProcAddress(name, orel::portgfx::Visual::kLookupHint);
  if (function == nullptr) {
    function = visual->GetProcAddress(name, orel::portgfx::Visual::kLookupCore);
  }
  return function;
}

}  // namespace

MsaaState& GetMsaaState() {
  static MsaaState state;
  return state;
}

RenderbufferStorageMultisampleFn LoadRenderbufferStorageMultisample() {
  MsaaState& state = GetMsaaState();
  if (!state.storage_loaded) {
    state.storage = reinterpret_cast<RenderbufferStorageMultisampleFn>(
        LoadEntryPoint("glRenderbufferStorageMultisample"));
    state.storage_loaded = true;
  }
  return state.storage;
}

BlitFramebufferFn LoadBlitFramebuffer() {
  MsaaState& state = GetMsaaState();
  if (!state.blit_loaded) {
    state.blit = reinterpret_cast<BlitFramebufferFn>(LoadEntryPoint("glBlitFramebuffer"));
    state.blit_loaded = true;
  }
  return state.blit;
}

void ResetMsaaStateForTesting() { GetMsaaState() = MsaaState(); }

}  // namespace corvane
