#ifndef CORVANE_PUBLIC_TOLM_PAGE_MESSAGES_H_
#define CORVANE_PUBLIC_TOLM_PAGE_MESSAGES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/input/input_predictor.h"
#include "engine/rendering/baseGL/client_bitmap.h"
#include "platform/kx/var.h"
#include "proto/document.pb.h"
#include "proto/elements.pb.h"
#include "proto/vengine.pb.h"

namespace corvane {

// What the page's messages reach: the engine, its current document (the one last
// attached), the snapshot functions and the plug-in instance itself. The instance
// implements it over its VEngine; tests use a recording one. Everything runs on the
// plug-in's main thread.
class PageMessageTarget {
 public:
  virtual ~PageMessageTarget() = default;

  // The engine.
  virtual void HandleCommand(const proto::Command& command) = 0;
  // Every element leaves the scene (origin Host); the document is not changed.
  virtual void Clear() = 0;
  virtual void SetToolParams(const proto::ToolParams& params) = 0;
  // `bitmap` is used only during the call.
  virtual void AddImageData(const proto::ImageInfo& info, const ClientBitmap& bitmap) = 0;
  // The engine's input predictor service.
  virtual input::InputPredictor* InputPredictor() = 0;

  // The current document.
  virtual void AddElement(const proto::ElementBundle& bundle, const std::string& below_uuid) = 0;
  virtual void ApplyMutation(const proto::ElementMutation& mutation) = 0;
  virtual void RemoveElements(const std::vector<std::string>& uuids) = 0;
  virtual void RemoveAll() = 0;
  // The document's snapshot with its undo and redo data.
  virtual void GetSnapshot(proto::Snapshot* snapshot) = 0;
  // Attaches a new single-user document over a new in-memory storage filled from
  // `snapshot` (its elements, undo and redo stacks); the engine replays it.
  virtual void LoadDocumentFromSnapshot(const proto::Snapshot& snapshot) = 0;
  // The same for a snapshot the caller gives up, whose element bundles the document may
  // take. Default: the form above.
  virtual void LoadDocumentFromSnapshot(proto::Snapshot&& snapshot) {
    const proto::Snapshot& read_only = snapshot;
    LoadDocumentFromSnapshot(read_only);
  }

  // Mutation packets of a snapshot the page stored.
  virtual bool HasPendingMutations(const proto::Snapshot& snapshot) = 0;
  virtual bool ExtractMutationPacket(const proto::Snapshot& snapshot,
                                     proto::MutationPacket* packet) = 0;
  virtual bool ClearPendingMutations(const proto::Snapshot& snapshot,
                                     proto::Snapshot* cleared) = 0;

  // The instance.
  virtual void SetFullscreen(bool fullscreen) = 0;
  virtual int32_t target_fps() const = 0;
  virtual void set_target_fps(int32_t fps) = 0;
  virtual void DrawFrame() = 0;
  virtual void PostMessage(const kx::Var& message) = 0;
};

// The instance's message entry: one page message ([name, parameter]) is checked,
// converted and carried out; bad input is logged and the message dropped with nothing
// applied. The five snapshot requests answer with a reply posted before this returns.
void HandlePageMessage(const kx::Var& message, PageMessageTarget* target);

// Selects the line tool with the page's brush: tool 1, the colour, the brush type and
// a line size of the width in `units` with the large-range flag.
void ApplyBrushUpdate(PageMessageTarget* engine, const proto::ToolParams::BrushType& brush,
                      uint32_t rgba, float stroke_width, proto::LineSize::SizeUnits units,
                      bool flag);

// An RGBA image whose pixels are the bytes of a page byte buffer. Holds a reference to
// the buffer, maps it on the first access to the pixels and unmaps it when destroyed.
// It claims no more bytes than the buffer has: a caller builds one only after
// FitsImageBuffer said yes, and pixelDataSize() is the buffer's real length.
class ArrayBufferClientBitmap : public ClientBitmap {
 public:
  ArrayBufferClientBitmap(const kx::VarArrayBuffer& buffer, int32_t width, int32_t height);
  ~ArrayBufferClientBitmap() override;
  ArrayBufferClientBitmap(const ArrayBufferClientBitmap&) = delete;
  ArrayBufferClientBitmap& operator=(const ArrayBufferClientBitmap&) = delete;

  const void* pixelData() const override;
  void* mutablePixelData() override;
  size_t pixelDataSize() const override;

  // Whether an image of width x height RGBA pixels fits in `byte_length` bytes: both
  // sides positive and width * height * 4 (in 64 bits) at most the length.
  static bool FitsImageBuffer(int32_t width, int32_t height, uint64_t byte_length);

 private:
  void* Map() const;

  mutable kx::VarArrayBuffer buffer_;
  mutable void* mapped_ = nullptr;
};

namespace page_values {

// Numbers from the page, checked before any integer conversion: a number (integer or
// double) that is finite and whose value truncated toward zero lies in the target's
// range. False for anything else.
bool ToInt32(const kx::Var& value, int32_t* out);
bool ToInt64(const kx::Var& value, int64_t* out);

}  // namespace page_values

}  // namespace corvane

#endif  // CORVANE_PUBLIC_TOLM_PAGE_MESSAGES_H_
