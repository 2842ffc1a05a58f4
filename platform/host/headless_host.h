#ifndef PLATFORM_HOST_HEADLESS_HOST_H_
#define PLATFORM_HOST_HEADLESS_HOST_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "orel/port/logentrywriter.h"
#include "platform/host/value_tree.h"
#include "platform/kx/completion_callback.h"
#include "platform/kx/graphics3d_interface.h"
#include "platform/kx/host_backend.h"
#include "platform/kx/input_event.h"
#include "platform/kx/kx_types.h"
#include "platform/kx/module.h"
#include "platform/kx/var.h"

namespace kxhost {

// One record the engine wrote to the page console.
struct ConsoleRecord {
  int32_t severity;  // orel::base::LogSeverity
  std::string text;
};

// One event the module posted to the page.
struct PostedEvent {
  KX_Instance instance;
  ValueTree value;
};

// The pixels of a presented frame, RGBA, rows from the top.
struct Frame {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgba;

  // The pixel at column x of row y (0 = top); zeros outside the frame.
  uint32_t PixelAt(int32_t x, int32_t y) const;  // 0xRRGGBBAA
};

// The headless host runtime: loads a module through its factory, makes instances with
// embedding attributes, and runs a single-threaded main loop. Posted work and swap
// completions are queued and run only by RunUntilIdle / RunFrames, never inside the
// call that made them. GL contexts are EGL contexts with a pbuffer surface (the
// default framebuffer) on the software renderer. Posted page events are captured as
// value trees; console records are collected. One host exists at a time; it must be
// made and driven on one thread (the main thread), though events may be posted from
// any thread.
class HeadlessHost : public kx::HostBackend, public orel::port::ConsoleSink {
 public:
  using ModuleFactory = kx::Module* (*)();
  using Attributes = std::vector<std::pair<std::string, std::string>>;
  static constexpr size_t kDefaultStepLimit = 100000;

  explicit HeadlessHost(ModuleFactory module_factory);
  // Deletes every instance, then runs the callbacks still queued with
  // KX_ERROR_ABORTED, then deletes the module.
  ~HeadlessHost() override;
  HeadlessHost(const HeadlessHost&) = delete;
  HeadlessHost& operator=(const HeadlessHost&) = delete;

  // The running host, or null.
  static HeadlessHost* Get();

  // --- Instances -------------------------------------------------------------------
  // Loads the module on first use, makes an instance and calls its Init with the
  // attributes. 0 when the module or the instance cannot be made or Init returns false
  // (the instance is deleted then).
  KX_Instance CreateInstance(const Attributes& attributes);
  kx::Instance* GetInstance(KX_Instance instance) const;
  // The host deletes the instance through its virtual destructor. Queued callbacks
  // stay queued.
  void DestroyInstance(KX_Instance instance);
  kx::Module* module() const { return module_.get(); }

  // --- Delivery (call between loop steps, as the host's own tasks) ------------------
  // DidChangeView with the rectangle (0, 0, width, height) and the device scale.
  void ChangeView(KX_Instance instance, int32_t width, int32_t height, float device_scale);
  // HandleInputEvent when the instance asked for the event's class; the handled
  // result, false when not delivered.
  bool SendInputEvent(KX_Instance instance, const kx::InputEvent& event);
  // HandleMessage.
  void SendMessage(KX_Instance instance, const kx::Var& message);
  uint32_t requested_input_events(KX_Instance instance) const;
  uint32_t requested_filtering_input_events(KX_Instance instance) const;
  size_t delivered_input_events() const { return delivered_input_events_; }

  // --- Main loop -------------------------------------------------------------------
  // Runs queued tasks until none is left or the step limit is reached; the number run.
  size_t RunUntilIdle();
  // Runs queued tasks until `frames` swap completions have run, the queue is empty or
  // the step limit is reached; the number of swap completions run.
  int RunFrames(int frames);
  void set_step_limit(size_t steps) { step_limit_ = steps; }
  // True when the last run stopped at the step limit with work still queued.
  bool step_limit_reached() const { return step_limit_reached_; }
  size_t pending_tasks() const;
  size_t completed_swaps() const { return completed_swaps_; }

  // --- Page events -----------------------------------------------------------------
  // Whether posted events and console records are kept for Events, FindEvents,
  // EventTypes and ConsoleRecords (on by default). Off, an event only reaches the event
  // output and writer and a console record only the console that was there before the
  // host, so a long run keeps no history.
  void set_keep_history(bool keep);
  // Events posted since the host was made, kept or not.
  size_t posted_events() const;
  std::vector<PostedEvent> Events() const;
  // The events whose "event_type" is `event_type`, in posting order.
  std::vector<ValueTree> FindEvents(const std::string& event_type) const;
  // The "event_type" of every event, in posting order.
  std::vector<std::string> EventTypes() const;
  void ClearEvents();
  // Each posted event is also written to `out` as one JSON line (flushed), so that it
  // survives a process that ends; null for none.
  void set_event_output(std::FILE* out) { event_output_ = out; }
  // Called with each posted event as it is posted (on the posting thread, one call at
  // a time); empty for none.
  using EventWriter = std::function<void(const ValueTree&)>;
  void set_event_writer(EventWriter writer) {
    std::lock_guard<std::mutex> lock(events_mutex_);
    event_writer_ = std::move(writer);
  }

  // --- Console ---------------------------------------------------------------------
  std::vector<ConsoleRecord> ConsoleRecords() const;

  // --- GL --------------------------------------------------------------------------
  // What the instance shows: for a double-buffered context the frame it presented
  // last (read when it swapped); for a single-buffered one the default framebuffer as
  // it is now, since its drawing shows without a swap. False when nothing is shown.
  bool ReadPresentedPixels(KX_Instance instance, Frame* frame);
  // The context bound to the instance, 0 for none.
  KX_Resource bound_context(KX_Instance instance) const;
  // Size of a context's default framebuffer; false for an unknown context.
  bool GetContextSize(KX_Resource context, int32_t* width, int32_t* height) const;
  // Whether swaps read the presented frame back (on by default). Off spares the copy
  // of every frame, for runs that only measure.
  void set_capture_presented(bool capture) { capture_presented_ = capture; }
  // Whether a context was made with the single-buffer request.
  bool IsSingleBuffered(KX_Resource context) const;
  // How many contexts were asked for and how many were made.
  int context_requests() const { return context_requests_; }

  // --- Switches --------------------------------------------------------------------
  void set_refuse_single_buffer(bool refuse) { refuse_single_buffer_ = refuse; }
  void set_refuse_all_contexts(bool refuse) { refuse_all_contexts_ = refuse; }
  void set_fail_bind_graphics(bool fail) { fail_bind_graphics_ = fail; }
  // Makes glInitializeKXAPI fail.
  void set_fail_gl_binding(bool fail);
  // The next swaps complete with these results, in order (then with KX_OK).
  void InjectSwapResult(int32_t result);

  bool IsFullscreenMode(KX_Instance instance) const;
  // -1 before the instance set one.
  int32_t text_input_type(KX_Instance instance) const;

  // --- kx::HostBackend -------------------------------------------------------------
  int32_t RequestInputEvents(KX_Instance instance, uint32_t event_classes,
                             bool filtering) override;
  void PostMessage(KX_Instance instance, const kx::Var& message) override;
  bool BindGraphics(KX_Instance instance, KX_Resource context) override;
  int32_t PostWork(const kx::CompletionCallback& callback, int64_t delay_ms) override;
  bool SetFullscreen(KX_Instance instance, bool fullscreen) override;
  bool IsFullscreen(KX_Instance instance) override;
  void SetTextInputType(KX_Instance instance, KX_TextInput_Type type) override;

  // --- orel::port::ConsoleSink -----------------------------------------------------
  void WriteToConsoles(orel::base::LogSeverity severity, const std::string& text) override;

  // The host's interface getter, handed to the module.
  static const void* GetInterface(const char* interface_name);

 private:
  struct Task {
    kx::CompletionCallback callback;
    int32_t result = KX_OK;
    bool is_swap = false;
  };
  struct InstanceState {
    std::unique_ptr<kx::Instance> instance;
    uint32_t input_events = 0;
    uint32_t filtering_input_events = 0;
    KX_Resource bound_context = 0;
    bool fullscreen = false;
    int32_t text_input_type = -1;
    Frame presented;
    bool has_presented = false;
  };
  struct ContextState {
    KX_Instance instance = 0;
    bool single_buffer = false;
  };

  // The Graphics3D interface of this host.
  static const KXB_Graphics3D_1_0* GraphicsInterface();
  static KX_Resource GraphicsCreate(KX_Instance instance, KX_Resource share,
                                    const int32_t attrib_list[]);
  static int32_t GraphicsSwapBuffers(KX_Resource context, KX_CompletionCallback callback);
  static int32_t GraphicsResizeBuffers(KX_Resource context, int32_t width, int32_t height);
  static void GraphicsRelease(KX_Resource context);

  void Enqueue(Task task);
  bool RunOneTask(bool* was_swap);
  InstanceState* FindInstance(KX_Instance instance);
  const InstanceState* FindInstance(KX_Instance instance) const;
  void CapturePresented(KX_Resource context);
  // Reads the context's default framebuffer; false when it cannot be made current.
  static bool ReadSurface(KX_Resource context, Frame* frame);

  ModuleFactory module_factory_;
  std::unique_ptr<kx::Module> module_;
  bool module_failed_ = false;
  KX_Instance next_instance_ = 1;
  std::map<KX_Instance, InstanceState> instances_;
  std::map<KX_Resource, ContextState> contexts_;

  mutable std::mutex queue_mutex_;
  std::deque<Task> queue_;
  size_t step_limit_ = kDefaultStepLimit;
  bool step_limit_reached_ = false;
  size_t completed_swaps_ = 0;
  size_t delivered_input_events_ = 0;

  mutable std::mutex events_mutex_;
  std::vector<PostedEvent> events_;
  size_t posted_events_ = 0;
  bool keep_events_ = true;
  std::FILE* event_output_ = nullptr;
  EventWriter event_writer_;

  mutable std::mutex console_mutex_;
  std::vector<ConsoleRecord> console_;
  bool keep_console_ = true;
  orel::port::ConsoleSink* previous_sink_ = nullptr;
  kx::HostBackend* previous_backend_ = nullptr;

  bool refuse_single_buffer_ = false;
  bool refuse_all_contexts_ = false;
  bool fail_bind_graphics_ = false;
  std::deque<int32_t> injected_swap_results_;
  int context_requests_ = 0;
  bool capture_presented_ = true;
};

}  // namespace kxhost

#endif  // PLATFORM_HOST_HEADLESS_HOST_H_
