/*
 * Runs a module without a browser: it plays the page's part for the module's instances and keeps
 * what they post, log and draw so that a caller can look at it. Calls from the module arrive
 * through the host backend, the console sink and a table of static graphics functions, which find
 * the one live host through a global pointer. Posted work and finished buffer swaps wait in one
 * first-in, first-out queue, and nothing in it runs until the owner calls RunUntilIdle or
 * RunFrames, or destroys the host. Mutexes cover the queue, the posted events and the console
 * records; the instance and context tables have no lock, so calls that touch them belong on one
 * thread.
 */
#include "platform/host/headless_host.h"

#include <GLES2/gl2.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/gles2/eglcontext.h"
#include "platform/gles2/graphics3d_egl.h"
#include "platform/gles2/hostcontext.h"
#include "platform/gles2/kxapi.h"
#include "platform/kx/graphics3d_interface.h"
#include "platform/kx/view.h"

namespace kxhost {
namespace {

// The graphics functions are plain C function pointers with no object argument, so they reach the
// host through this pointer. It is null when no host exists, and they check for that.
std::atomic<HeadlessHost*> g_host{nullptr};

// The largest default framebuffer the host makes, in pixels a side.
constexpr int32_t kMaxSurfaceSide = 16384;

// Maps an event type to the class bits an instance asks for. There is no default case, so an
// undefined or unlisted type ends up as 0, which matches no mask and keeps the event from being
// delivered.
uint32_t EventClass(KX_InputEvent_Type type) {
  switch (type) {
    case KX_INPUTEVENT_TYPE_MOUSEDOWN:
    case KX_INPUTEVENT_TYPE_MOUSEUP:
    case KX_INPUTEVENT_TYPE_MOUSEMOVE:
    case KX_INPUTEVENT_TYPE_MOUSEENTER:
    case KX_INPUTEVENT_TYPE_MOUSELEAVE:
    case KX_INPUTEVENT_TYPE_CONTEXTMENU:
      return KX_INPUTEVENT_CLASS_MOUSE;
    case KX_INPUTEVENT_TYPE_WHEEL:
      return KX_INPUTEVENT_CLASS_WHEEL;
    case KX_INPUTEVENT_TYPE_RAWKEYDOWN:
    case KX_INPUTEVENT_TYPE_KEYDOWN:
    case KX_INPUTEVENT_TYPE_KEYUP:
    case KX_INPUTEVENT_TYPE_CHAR:
      return KX_INPUTEVENT_CLASS_KEYBOARD;
    case KX_INPUTEVENT_TYPE_IME_COMPOSITION_START:
    case KX_INPUTEVENT_TYPE_IME_COMPOSITION_UPDATE:
    case KX_INPUTEVENT_TYPE_IME_COMPOSITION_END:
    case KX_INPUTEVENT_TYPE_IME_TEXT:
      return KX_INPUTEVENT_CLASS_IME;
    case KX_INPUTEVENT_TYPE_TOUCHSTART:
    case KX_INPUTEVENT_TYPE_TOUCHMOVE:
    case KX_INPUTEVENT_TYPE_TOUCHEND:
    case KX_INPUTEVENT_TYPE_TOUCHCANCEL:
      // Touch events carry two bits, so an instance that asked for either class gets them.
      return KX_INPUTEVENT_CLASS_TOUCH | KX_INPUTEVENT_CLASS_COALESCED_TOUCH;
    case KX_INPUTEVENT_TYPE_UNDEFINED:
      break;
  }
  return 0;
}

}  // namespace

// Packs a pixel as 0xRRGGBBAA, with row 0 at the top. In a frame 4 pixels wide, pixel (1, 2)
// starts at byte (2 * 4 + 1) * 4 = 36. The result 0 means either a point outside the frame or a
// pixel whose four bytes are all zero.
uint32_t Frame::PixelAt(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return 0;
  const size_t offset = (static_cast<size_t>(y) * static_cast<size_t>(width) +
                         static_cast<size_t>(x)) * 4;
  // Guards against a frame whose buffer is shorter than its width and height claim.
  if (offset + 4 > rgba.size()) return 0;
  return (uint32_t{rgba[offset]} << 24) | (uint32_t{rgba[offset + 1]} << 16) |
         (uint32_t{rgba[offset + 2]} << 8) | uint32_t{rgba[offset + 3]};
}

HeadlessHost::HeadlessHost(ModuleFactory module_factory) : module_factory_(module_factory) {
  HeadlessHost* expected = nullptr;
  // The exchange succeeds only when the pointer was null, so two hosts cannot both register, even
  // when built on different threads. It comes before the backend and sink are replaced, as those
  // are process-wide too.
  if (!g_host.compare_exchange_strong(expected, this)) {
    fprintf(stderr, "HeadlessHost: a host is already running\n");
    abort();
  }
  previous_backend_ = kx::SetHostBackend(this);
  previous_sink_ = orel::port::SetConsoleSink(this);
}

HeadlessHost::~HeadlessHost() {
  // Instances first, in creation order, as the page goes away.
  while (!instances_.empty()) DestroyInstance(instances_.begin()->first);
  // Work still queued is dropped: each callback runs once, with KX_ERROR_ABORTED.
  for (size_t guard = 0; guard < step_limit_; ++guard) {
    Task task;
    {
      std::lock_guard<std::mutex> lock(queue_mutex_);
      if (queue_.empty()) break;
      task = queue_.front();
      queue_.pop_front();
    }
    // The lock is released by now, because a callback that posts work takes the same mutex.
    task.callback.Run(KX_ERROR_ABORTED);
  }
  // The module goes only after its instances and the queued callbacks, since both may run its
  // code.
  module_.reset();
  kxgl::SetInitializeRefused(false);
  orel::port::SetConsoleSink(previous_sink_);
  kx::SetHostBackend(previous_backend_);
  // Cleared last, so graphics calls made while instances, callbacks and the module are torn down
  // still find the host.
  g_host.store(nullptr);
}

HeadlessHost* HeadlessHost::Get() { return g_host.load(); }

// --- Instances ---------------------------------------------------------------------

KX_Instance HeadlessHost::CreateInstance(const Attributes& attributes) {
  // The module is made on the first call and shared by later instances. A failed start is
  // remembered: later calls return 0 without trying the factory again.
  if (!module_ && !module_failed_) {
    module_.reset(module_factory_ ? module_factory_() : nullptr);
    // The order matters: InternalInit hands over the interface lookup before Init runs, and a
    // failure in either drops the module.
    if (!module_ || !module_->InternalInit(1, &HeadlessHost::GetInterface) ||
        !module_->Init()) {
      module_.reset();
      module_failed_ = true;
    }
  }
  if (!module_) return 0;

  // Numbers are not reused, even when creation fails, so an old handle does not come to mean a
  // newer instance.
  const KX_Instance handle = next_instance_++;
  // The handle is known before the constructor runs: it may already ask for input
  // events or post.
  InstanceState& state = instances_[handle];
  kx::Instance* instance = module_->CreateInstance(handle);
  if (!instance) {
    instances_.erase(handle);
    return 0;
  }
  state.instance.reset(instance);
  module_->AddInstance(handle, instance);

  // The arrays point into the strings of the attributes argument, so they hold only for the
  // duration of Init.
  std::vector<const char*> names;
  std::vector<const char*> values;
  for (const auto& attribute : attributes) {
    names.push_back(attribute.first.c_str());
    values.push_back(attribute.second.c_str());
  }
  const bool ok = instance->Init(static_cast<uint32_t>(attributes.size()), names.data(),
                                 values.data());
  if (!ok) {
    // The instance is fully registered by now, so it is taken down the same way as any other.
    DestroyInstance(handle);
    return 0;
  }
  return handle;
}

kx::Instance* HeadlessHost::GetInstance(KX_Instance instance) const {
  const InstanceState* state = FindInstance(instance);
  return state ? state->instance.get() : nullptr;
}

void HeadlessHost::DestroyInstance(KX_Instance instance) {
  auto it = instances_.find(instance);
  if (it == instances_.end()) return;
  if (module_) module_->RemoveInstance(instance);
  // Out of the table before the destructor runs, so that nothing reaches a half
  // destroyed instance; the destructor may still post and release contexts.
  std::unique_ptr<kx::Instance> doomed = std::move(it->second.instance);
  instances_.erase(it);
  doomed.reset();
  // The contexts outlive the instance until they are released. With the owner set to 0, they can
  // no longer be bound for the old handle or captured as its picture.
  for (auto& context : contexts_) {
    if (context.second.instance == instance) context.second.instance = 0;
  }
}

HeadlessHost::InstanceState* HeadlessHost::FindInstance(KX_Instance instance) {
  auto it = instances_.find(instance);
  return it == instances_.end() ? nullptr : &it->second;
}

const HeadlessHost::InstanceState* HeadlessHost::FindInstance(KX_Instance instance) const {
  auto it = instances_.find(instance);
  return it == instances_.end() ? nullptr : &it->second;
}

// --- Delivery ----------------------------------------------------------------------

void HeadlessHost::ChangeView(KX_Instance instance, int32_t width, int32_t height,
                              float device_scale) {
  InstanceState* state = FindInstance(instance);
  if (!state || !state->instance) return;
  state->instance->DidChangeView(kx::View(kx::Rect(0, 0, width, height), device_scale));
}

// Delivers an event only if its class was requested, with or without filtering. False can mean
// that the event was not delivered or that the instance did not handle it; the delivered count
// rises only in the second case.
bool HeadlessHost::SendInputEvent(KX_Instance instance, const kx::InputEvent& event) {
  InstanceState* state = FindInstance(instance);
  if (!state || !state->instance || event.is_null()) return false;
  const uint32_t wanted = state->input_events | state->filtering_input_events;
  if ((EventClass(event.GetType()) & wanted) == 0) return false;
  ++delivered_input_events_;
  return state->instance->HandleInputEvent(event);
}

void HeadlessHost::SendMessage(KX_Instance instance, const kx::Var& message) {
  InstanceState* state = FindInstance(instance);
  if (state && state->instance) state->instance->HandleMessage(message);
}

uint32_t HeadlessHost::requested_input_events(KX_Instance instance) const {
  const InstanceState* state = FindInstance(instance);
  return state ? state->input_events : 0;
}

uint32_t HeadlessHost::requested_filtering_input_events(KX_Instance instance) const {
  const InstanceState* state = FindInstance(instance);
  return state ? state->filtering_input_events : 0;
}

// --- Main loop ---------------------------------------------------------------------

void HeadlessHost::Enqueue(Task task) {
  std::lock_guard<std::mutex> lock(queue_mutex_);
  queue_.push_back(task);
}

// Runs the oldest task, if there is one. The lock is held only to take the task out, so the
// callback can post more work, which goes to the back of the queue. When the queue is empty,
// was_swap is left as it was.
bool HeadlessHost::RunOneTask(bool* was_swap) {
  Task task;
  {
    std::lock_guard<std::mutex> lock(queue_mutex_);
    if (queue_.empty()) return false;
    task = queue_.front();
    queue_.pop_front();
  }
  task.callback.Run(task.result);
  // Counted after the callback returns, so the callback does not yet see its own swap in the
  // total.
  if (task.is_swap) ++completed_swaps_;
  if (was_swap) *was_swap = task.is_swap;
  return true;
}

// Runs tasks, including those queued along the way, until none is left or the step limit is hit,
// and returns how many ran.
size_t HeadlessHost::RunUntilIdle() {
  step_limit_reached_ = false;
  size_t steps = 0;
  while (steps < step_limit_) {
    if (!RunOneTask(nullptr)) return steps;
    ++steps;
  }
  // Using up all steps is not enough to set the flag. With a limit of 3, exactly 3 tasks leave it
  // false, while a callback that keeps reposting itself leaves one pending and sets it.
  step_limit_reached_ = pending_tasks() > 0;
  return steps;
}

// Runs tasks until the given number of swaps has completed, and returns how many did. With work,
// swap, work queued, RunFrames(1) runs two tasks, returns 1 and leaves the last one queued. Fewer
// frames come back when the queue runs dry or the step limit stops the loop.
int HeadlessHost::RunFrames(int frames) {
  step_limit_reached_ = false;
  int done = 0;
  size_t steps = 0;
  while (done < frames) {
    if (steps >= step_limit_) {
      step_limit_reached_ = pending_tasks() > 0;
      break;
    }
    bool was_swap = false;
    if (!RunOneTask(&was_swap)) break;
    ++steps;
    if (was_swap) ++done;
  }
  return done;
}

size_t HeadlessHost::pending_tasks() const {
  std::lock_guard<std::mutex> lock(queue_mutex_);
  return queue_.size();
}

// --- Page events -------------------------------------------------------------------

void HeadlessHost::set_keep_history(bool keep) {
  {
    std::lock_guard<std::mutex> lock(events_mutex_);
    keep_events_ = keep;
    // Swapping with an empty vector gives the memory back, which clear() would not. The count of
    // posted events is kept.
    if (!keep) std::vector<PostedEvent>().swap(events_);
  }
  std::lock_guard<std::mutex> lock(console_mutex_);
  keep_console_ = keep;
  if (!keep) std::vector<ConsoleRecord>().swap(console_);
}

size_t HeadlessHost::posted_events() const {
  std::lock_guard<std::mutex> lock(events_mutex_);
  return posted_events_;
}

std::vector<PostedEvent> HeadlessHost::Events() const {
  std::lock_guard<std::mutex> lock(events_mutex_);
  return events_;
}

// Returns copies of the events whose "event_type" is a string equal to the given one, oldest
// first. Events that are not objects, or lack such a string, are passed over.
std::vector<ValueTree> HeadlessHost::FindEvents(const std::string& event_type) const {
  std::vector<ValueTree> found;
  std::lock_guard<std::mutex> lock(events_mutex_);
  for (const PostedEvent& event : events_) {
    if (!event.value.is_object()) continue;
    auto it = event.value.find("event_type");
    if (it != event.value.end() && it->is_string() && it->get<std::string>() == event_type) {
      found.push_back(event.value);
    }
  }
  return found;
}

// Gives one entry per kept event, in order, with an empty string where there is no usable type, so
// that positions match those in Events().
std::vector<std::string> HeadlessHost::EventTypes() const {
  std::vector<std::string> types;
  std::lock_guard<std::mutex> lock(events_mutex_);
  for (const PostedEvent& event : events_) {
    std::string type;
    if (event.value.is_object()) {
      auto it = event.value.find("event_type");
      if (it != event.value.end() && it->is_string()) type = it->get<std::string>();
    }
    types.push_back(type);
  }
  return types;
}

// Drops the kept events only; posted_events() goes on counting from where it was.
void HeadlessHost::ClearEvents() {
  std::lock_guard<std::mutex> lock(events_mutex_);
  events_.clear();
}

// --- Console -----------------------------------------------------------------------

void HeadlessHost::WriteToConsoles(orel::base::LogSeverity severity, const std::string& text) {
  {
    std::lock_guard<std::mutex> lock(console_mutex_);
    if (keep_console_) console_.push_back(ConsoleRecord{static_cast<int32_t>(severity), text});
  }
  // Passed on outside the lock, so the earlier sink can be slow or read the records back without
  // blocking on this mutex.
  if (previous_sink_) previous_sink_->WriteToConsoles(severity, text);
}

std::vector<ConsoleRecord> HeadlessHost::ConsoleRecords() const {
  std::lock_guard<std::mutex> lock(console_mutex_);
  return console_;
}

// --- GL ----------------------------------------------------------------------------

bool HeadlessHost::ReadPresentedPixels(KX_Instance instance, Frame* frame) {
  InstanceState* state = FindInstance(instance);
  if (!state) return false;
  // What a single-buffered context draws is on screen at once.
  if (state->bound_context != 0 && IsSingleBuffered(state->bound_context)) {
    // Read into a local frame, so a failed read leaves the caller's frame untouched.
    Frame live;
    if (!ReadSurface(state->bound_context, &live)) return false;
    if (frame) *frame = std::move(live);
    return true;
  }
  if (!state->has_presented) return false;
  if (frame) *frame = state->presented;
  return true;
}

KX_Resource HeadlessHost::bound_context(KX_Instance instance) const {
  const InstanceState* state = FindInstance(instance);
  return state ? state->bound_context : 0;
}

bool HeadlessHost::GetContextSize(KX_Resource context, int32_t* width, int32_t* height) const {
  auto* egl_context = dynamic_cast<kxgl::EglContext*>(kxgl::FindContext(context));
  if (!egl_context) return false;
  if (width) *width = egl_context->width();
  if (height) *height = egl_context->height();
  return true;
}

bool HeadlessHost::IsSingleBuffered(KX_Resource context) const {
  auto it = contexts_.find(context);
  return it != contexts_.end() && it->second.single_buffer;
}

void HeadlessHost::set_fail_gl_binding(bool fail) { kxgl::SetInitializeRefused(fail); }

// Queues a result for a coming swap. Each swap on a valid context takes one, in order, whichever
// context it is; once they run out, swaps give KX_OK.
void HeadlessHost::InjectSwapResult(int32_t result) { injected_swap_results_.push_back(result); }

// Copies the default framebuffer of a context into the frame, top row first. The context is made
// current for the read and the earlier one is put back. If it cannot be made current, the result
// is false and the frame is not changed.
bool HeadlessHost::ReadSurface(KX_Resource context, Frame* frame) {
  auto* egl_context = dynamic_cast<kxgl::EglContext*>(kxgl::FindContext(context));
  if (!egl_context) return false;
  const KX_Resource previous = glGetCurrentContextKXAPI();
  if (previous != context) glSetCurrentContextKXAPI(context);
  const bool current = glGetCurrentContextKXAPI() == context;
  if (current) {
    const int32_t width = egl_context->width();
    const int32_t height = egl_context->height();
    // The module's bindings are put back as they were; no GL error is left behind.
    GLint framebuffer = 0;
    GLint alignment = 4;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    // Binding 0 selects the default framebuffer, since the module may have one of its own bound.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Rows must be packed without gaps to fit the buffer. With an alignment of 8, a row of 3
    // pixels would take 16 bytes instead of 12 and the read would run past the end.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    const size_t row = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> bottom_up(row * static_cast<size_t>(height));
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
    frame->width = width;
    frame->height = height;
    frame->rgba.resize(bottom_up.size());
    // GL returns the bottom row first, so the rows are turned over: at height 3, row 0 of the
    // frame comes from row 2 of the buffer.
    for (int32_t y = 0; y < height; ++y) {
      memcpy(&frame->rgba[static_cast<size_t>(y) * row],
             &bottom_up[static_cast<size_t>(height - 1 - y) * row], row);
    }
  }
  if (previous != context) glSetCurrentContextKXAPI(previous);
  return current;
}

void HeadlessHost::CapturePresented(KX_Resource context) {
  auto context_it = contexts_.find(context);
  if (context_it == contexts_.end()) return;
  InstanceState* state = FindInstance(context_it->second.instance);
  if (!state || state->bound_context != context) return;  // not on screen
  // A failed read keeps the earlier picture and its flag.
  if (ReadSurface(context, &state->presented)) state->has_presented = true;
}

// --- kx::HostBackend ---------------------------------------------------------------

int32_t HeadlessHost::RequestInputEvents(KX_Instance instance, uint32_t event_classes,
                                         bool filtering) {
  // Classes add up over calls: each request is or-ed into the filtering or the plain mask, and
  // earlier ones stay in force.
  InstanceState* state = FindInstance(instance);
  if (!state) return KX_ERROR_BADARGUMENT;
  (filtering ? state->filtering_input_events : state->input_events) |= event_classes;
  return KX_OK;
}

void HeadlessHost::PostMessage(KX_Instance instance, const kx::Var& message) {
  ValueTree tree = ToValueTree(message);
  // Held through the output, the writer and the record, so posts from several threads keep one
  // order in all three. The writer must therefore not call methods that take this mutex, such as
  // Events().
  std::lock_guard<std::mutex> lock(events_mutex_);
  if (event_output_) {
    // An indent of -1 puts the whole value on one line. The replace handler substitutes invalid
    // UTF-8, where the default one would throw.
    const std::string line =
        tree.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    fprintf(event_output_, "%s\n", line.c_str());
    // Flushed per event, so a reader of the stream sees it at once.
    fflush(event_output_);
  }
  if (event_writer_) event_writer_(tree);
  ++posted_events_;
  // The tree is moved from here, so this stays after the output and the writer.
  if (keep_events_) events_.push_back(PostedEvent{instance, std::move(tree)});
}

// Puts a context on screen for an instance. It must have been created for that same instance and
// still exist; a refused call leaves the earlier binding in place.
bool HeadlessHost::BindGraphics(KX_Instance instance, KX_Resource context) {
  InstanceState* state = FindInstance(instance);
  if (!state || fail_bind_graphics_) return false;
  auto it = contexts_.find(context);
  if (it == contexts_.end() || it->second.instance != instance) return false;
  if (!kxgl::FindContext(context)) return false;
  state->bound_context = context;
  return true;
}

// Queues the callback to run with KX_OK. The delay is checked for its sign but not waited for:
// work posted with 100 ms runs before work posted after it with 0. Blocking callbacks are refused.
int32_t HeadlessHost::PostWork(const kx::CompletionCallback& callback, int64_t delay_ms) {
  if (callback.is_blocking() || delay_ms < 0) return KX_ERROR_BADARGUMENT;
  Task task;
  task.callback = callback;
  Enqueue(task);
  return KX_OK_COMPLETIONPENDING;
}

bool HeadlessHost::SetFullscreen(KX_Instance instance, bool fullscreen) {
  InstanceState* state = FindInstance(instance);
  if (!state) return false;
  state->fullscreen = fullscreen;
  return true;
}

bool HeadlessHost::IsFullscreen(KX_Instance instance) { return IsFullscreenMode(instance); }

bool HeadlessHost::IsFullscreenMode(KX_Instance instance) const {
  const InstanceState* state = FindInstance(instance);
  return state && state->fullscreen;
}

void HeadlessHost::SetTextInputType(KX_Instance instance, KX_TextInput_Type type) {
  InstanceState* state = FindInstance(instance);
  if (state) state->text_input_type = type;
}

// An unknown instance gives -1.
int32_t HeadlessHost::text_input_type(KX_Instance instance) const {
  const InstanceState* state = FindInstance(instance);
  return state ? state->text_input_type : -1;
}

// --- The Graphics3D interface ------------------------------------------------------

const void* HeadlessHost::GetInterface(const char* interface_name) {
  if (interface_name && strcmp(interface_name, KXB_GRAPHICS3D_INTERFACE_1_0) == 0) {
    return GraphicsInterface();
  }
  return nullptr;
}

KX_Resource HeadlessHost::GraphicsCreate(KX_Instance instance, KX_Resource share,
                                         const int32_t attrib_list[]) {
  HeadlessHost* host = Get();
  if (!host) return 0;
  // Counted before the checks, so refused requests are included.
  ++host->context_requests_;
  if (!host->FindInstance(instance)) return 0;
  const kxgl::ContextAttributes attributes = kxgl::ParseContextAttributes(attrib_list);
  if (host->refuse_all_contexts_) return 0;
  if (attributes.single_buffer && host->refuse_single_buffer_) return 0;
  if (attributes.width > kMaxSurfaceSide || attributes.height > kMaxSurfaceSide) return 0;
  const kxgl::EglContext* share_context = nullptr;
  if (share != 0) {
    share_context = dynamic_cast<const kxgl::EglContext*>(kxgl::FindContext(share));
    // A share handle that names no usable context fails the call, rather than giving a context
    // that shares nothing.
    if (!share_context) return 0;
  }
  std::unique_ptr<kxgl::EglContext> context =
      kxgl::EglContext::Create(share_context, attributes);
  if (!context) return 0;
  // The handle is entered in two tables: kxgl owns the context, and contexts_ notes its instance
  // and buffering. GraphicsRelease clears both.
  const KX_Resource handle = kxgl::AddContext(std::move(context));
  host->contexts_[handle] = ContextState{instance, attributes.single_buffer};
  return handle;
}

// Swaps at once but reports completion through the queue. With a callback, the return value is
// KX_OK_COMPLETIONPENDING even when an error was injected, and the callback receives that error.
// Without one, the result is returned directly and no task is queued, so RunFrames does not count
// the swap.
int32_t HeadlessHost::GraphicsSwapBuffers(KX_Resource context, KX_CompletionCallback callback) {
  HeadlessHost* host = Get();
  auto* egl_context = dynamic_cast<kxgl::EglContext*>(kxgl::FindContext(context));
  if (!host || !egl_context) return KX_ERROR_BADRESOURCE;
  // Captured before the swap, because EGL does not promise the back buffer's contents after it.
  if (host->capture_presented_) host->CapturePresented(context);
  egl_context->SwapBuffers();
  int32_t result = KX_OK;
  if (!host->injected_swap_results_.empty()) {
    result = host->injected_swap_results_.front();
    host->injected_swap_results_.pop_front();
  }
  if (!callback.func) return result;
  Task task;
  task.callback = kx::CompletionCallback(callback.func, callback.user_data);
  task.result = result;
  task.is_swap = true;
  host->Enqueue(task);
  return KX_OK_COMPLETIONPENDING;
}

int32_t HeadlessHost::GraphicsResizeBuffers(KX_Resource context, int32_t width,
                                            int32_t height) {
  auto* egl_context = dynamic_cast<kxgl::EglContext*>(kxgl::FindContext(context));
  if (!egl_context) return KX_ERROR_BADRESOURCE;
  // Sizes below 1 are a caller's error, while sizes over the limit are reported as lack of memory:
  // 16384 passes this check and 16385 does not.
  if (width < 1 || height < 1) return KX_ERROR_BADARGUMENT;
  if (width > kMaxSurfaceSide || height > kMaxSurfaceSide) return KX_ERROR_NOMEMORY;
  return egl_context->Resize(width, height) ? KX_OK : KX_ERROR_NOMEMORY;
}

void HeadlessHost::GraphicsRelease(KX_Resource context) {
  HeadlessHost* host = Get();
  if (host) {
    // Bindings are cleared before the context is destroyed, so no instance is left with the handle
    // of a dead context.
    for (auto& instance : host->instances_) {
      if (instance.second.bound_context == context) instance.second.bound_context = 0;
    }
    host->contexts_.erase(context);
  }
  kxgl::DestroyContext(context);
}

const KXB_Graphics3D_1_0* HeadlessHost::GraphicsInterface() {
  // Static, so the pointer given to the module stays valid after the call. The functions must
  // stand in the order of the struct's members.
  static const KXB_Graphics3D_1_0 kInterface = {&GraphicsCreate, &GraphicsSwapBuffers,
                                                &GraphicsResizeBuffers, &GraphicsRelease};
  return &kInterface;
}

}  // namespace kxhost
